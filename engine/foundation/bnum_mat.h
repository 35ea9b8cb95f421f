#ifndef OMBRECALC_BNUM_MAT_H
#define OMBRECALC_BNUM_MAT_H

namespace ombrecalc {

// Lower-triangular table of scaled unsigned Stirling numbers of the first
// kind, B(i,k) = |s(i,k)| k! / i!, for i = 1 .. rows and k = 1 .. min(i, cols).
// Row i (1-based) is data()[i - 1], with B(i,k) at position k - 1.
class BnumMat {
public:
    static constexpr int max_rows = 5000;
    static constexpr int max_cols = 1000;

    BnumMat() = default;
    ~BnumMat();
    BnumMat(const BnumMat&) = delete;
    BnumMat& operator=(const BnumMat&) = delete;

    // Rebuilds the table for the given size: 1 when built, 0 when the size
    // passes the limits (the counts keep their old values) or the storage
    // cannot be had; the table holds no storage after a 0.
    int re_allocate_matrix(const int& rows, const int& cols);

    int rows() const { return _rows; }
    int cols() const { return _cols; }
    const double* const* data() const { return _matrix; }

private:
    void release();

    double** _matrix = nullptr;
    int _rows = 0;
    int _cols = 0;
    int _allocated_rows = 0;
};

}  // namespace ombrecalc

#endif
