#ifndef TARNWICK_MIGRATION_MATRIX_H
#define TARNWICK_MIGRATION_MATRIX_H

#include <iosfwd>

namespace tarnwick {

// A square matrix of doubles, made as the migration matrix of the island
// model: one rate off the diagonal, 0 on it. Element (i, j) is rows[i][j],
// both 0-based. A matrix that could not be allocated holds no data: rows
// null and size 0.
class TMigrationMatrix {
public:
    TMigrationMatrix(const int& n, const float& rate);
    ~TMigrationMatrix();
    TMigrationMatrix(const TMigrationMatrix&) = delete;
    TMigrationMatrix& operator=(const TMigrationMatrix&) = delete;

    double** rows = nullptr;
    int size = 0;

    double& operator()(int i, int j) { return rows[i][j]; }
    double operator()(int i, int j) const { return rows[i][j]; }

    // size rows of size zeros; false, with a log line and nothing kept,
    // when they cannot be had (or size is below 0).
    bool allocate_matrix();
    // Every entry 0.
    void reset();
    // No data any more. Always true.
    bool free_matrix();
    // A line per row, each entry fixed with 4 decimals right-aligned in 10
    // characters and followed by a blank; "Matrix contains no data" without
    // data. Always true.
    bool print(std::ostream& out) const;
};

// Prints the matrix and ends one more line.
std::ostream& operator<<(std::ostream& out, const TMigrationMatrix& m);

// Running sums of matrices over `count` values each, turned into means or
// standard deviations.
class TMeanMat : public TMigrationMatrix {
public:
    TMeanMat(const int& n, const float& rate) : TMigrationMatrix(n, rate) {}

    int count = 0;

    // count = n; each entry divided by n. False for n = 0 (entries kept).
    bool computeMean(const int& n);
    // Each entry, a sum of n squares, becomes the standard deviation
    // sqrt((s - n mean^2) / (n - 1)) by the same entry of the mean. False for
    // n below 2 (entries and count kept). Rounding below 0 gives not a
    // number.
    bool computeStdDev(const int& n, const TMeanMat& mean);
};

}  // namespace tarnwick

#endif
