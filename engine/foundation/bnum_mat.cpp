/*
 * Builds a triangular table of doubles in which each row is computed from the one above, so rows
 * have to be filled in rising order. A build first frees the previous table, then allocates the
 * rows, then fills them.
 */
#include "foundation/bnum_mat.h"

#include <algorithm>
#include <new>

#include "foundation/errors.h"

namespace ombrecalc {

BnumMat::~BnumMat() { release(); }

void BnumMat::release() {
    for (int i = 0; i < _allocated_rows; ++i) delete[] _matrix[i];
    delete[] _matrix;
    _matrix = nullptr;
    _allocated_rows = 0;
}

int BnumMat::re_allocate_matrix(const int& rows, const int& cols) {
    release();
    if (rows > max_rows || cols > max_cols) return 0;
    _rows = rows;
    _cols = cols;
    if (rows < 0 || cols < 0 || (rows > 0 && (_matrix = new (std::nothrow) double*[rows]()) == nullptr)) {
        E.error(MEMORY, "BnumMat::allocate_matrix()", 0);
        return 0;
    }
    for (int i = 1; i <= rows; ++i) {
        double* row = new (std::nothrow) double[std::min(i, cols)]();
        if (row == nullptr) {
            // Freed before reporting, because E.error throws for MEMORY while the log is open and
            // the return below is then not reached.
            release();
            E.error(MEMORY, "BnumMat::allocate_matrix()", 0);
            return 0;
        }
        _matrix[i - 1] = row;
        // Kept in step with the rows obtained, so that release() frees exactly those.
        _allocated_rows = i;
    }
    for (int i = 1; i <= rows; ++i) {
        double* row = _matrix[i - 1];
        const double* previous = i > 1 ? _matrix[i - 2] : nullptr;
        for (int k = 1; k <= std::min(i, cols); ++k) {
            if (k == i)
                row[k - 1] = 1.0;
            else if (k == 1)
                row[0] = 1.0 / i;
            else
                row[k - 1] = (k * previous[k - 2] + (i - 1) * previous[k - 1]) / i;
        }
    }
    return 1;
}

}  // namespace ombrecalc
