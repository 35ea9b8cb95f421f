/*
 * Keeps a square matrix as an array of separately allocated rows; rows and size change together,
 * so null rows go with size 0. The constructor allocates first and fills only if that succeeds.
 * For statistics, the caller sums values in one TMeanMat and squares in another, calls computeMean
 * on the first, then passes it to computeStdDev of the second.
 */
#include "world/migration_matrix.h"

#include <cmath>
#include <iomanip>
#include <new>
#include <ostream>

#include "world/log_file.h"

namespace tarnwick {

TMigrationMatrix::TMigrationMatrix(const int& n, const float& rate) : size(n) {
    if (!allocate_matrix()) return;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) rows[i][j] = i == j ? 0.0 : static_cast<double>(rate);
}

TMigrationMatrix::~TMigrationMatrix() { free_matrix(); }

bool TMigrationMatrix::allocate_matrix() {
    const int n = size;
    // At least one pointer is requested, so a matrix of size 0 still has rows that are not null;
    // only a negative size or failed allocation gives null.
    rows = n >= 0 ? new (std::nothrow) double*[n > 0 ? n : 1]() : nullptr;
    for (int i = 0; rows && i < n; ++i) {
        rows[i] = new (std::nothrow) double[n];
        if (rows[i] == nullptr) {
            // Only the first i rows exist, so free_matrix must see that size; it nulls rows, which
            // ends this loop and leads into the failure branch.
            size = i;
            free_matrix();
        }
    }
    if (rows == nullptr) {
        logFile << "TMigrationMatrix::allocate_matrix(): memory error !" << std::endl;
        size = 0;
        return false;
    }
    reset();
    return true;
}

void TMigrationMatrix::reset() {
    for (int i = 0; rows && i < size; ++i)
        for (int j = 0; j < size; ++j) rows[i][j] = 0.0;
}

bool TMigrationMatrix::free_matrix() {
    if (rows)
        for (int i = 0; i < size; ++i) delete[] rows[i];
    delete[] rows;
    rows = nullptr;
    size = 0;
    return true;
}

bool TMigrationMatrix::print(std::ostream& out) const {
    if (rows == nullptr) {
        out << "Matrix contains no data" << std::endl;
        return true;
    }
    const std::ios_base::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out << std::fixed << std::showpoint << std::setprecision(4);
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) out << std::setw(10) << rows[i][j] << " ";
        out << "\n";
    }
    out.flags(flags);
    out.precision(precision);
    return true;
}

std::ostream& operator<<(std::ostream& out, const TMigrationMatrix& m) {
    m.print(out);
    return out << std::endl;
}

bool TMeanMat::computeMean(const int& n) {
    count = n;
    if (n == 0) return false;
    for (int i = 0; rows && i < size; ++i)
        for (int j = 0; j < size; ++j) rows[i][j] /= n;
    return true;
}

bool TMeanMat::computeStdDev(const int& n, const TMeanMat& mean) {
    if (n < 2) return false;
    count = n;
    for (int i = 0; rows && i < size && i < mean.size; ++i)
        for (int j = 0; j < size && j < mean.size; ++j) {
            // Must already be a mean, not a sum: values 1 and 3 have squares 10 and mean 2, giving
            // sqrt((10 - 8) / 1).
            const double m = mean.rows[i][j];
            rows[i][j] = std::sqrt((rows[i][j] - n * m * m) / (n - 1));
        }
    return true;
}

}  // namespace tarnwick
