/*
 * Keeps a lower triangle as separately allocated rows, row i holding i + 1 doubles; allocation and
 * release go through allocate_rows and free_rows, which leave the dimension at 0 whenever they
 * leave no rows.
 */
#include "foundation/tri_mat.h"

#include <new>

#include "foundation/errors.h"

namespace ombrecalc {

TriMat::TriMat(const int& dim) : _n(dim) { allocate_rows("TriMat::TriMat(const int& dim"); }

TriMat::~TriMat() { free_rows(); }

void TriMat::free_rows() {
    if (_rows != nullptr) {
        for (int i = 0; i < _n; ++i) delete[] _rows[i];
        delete[] _rows;
        _rows = nullptr;
    }
    _n = 0;
}

void TriMat::destroy() { free_rows(); }

void TriMat::delete_matrix() { free_rows(); }

int TriMat::allocate_rows(const char* where) {
    if (_n == 0) return 1;
    if (_n < 0 || (_rows = new (std::nothrow) double*[_n]()) == nullptr) {
        // Emptied before the report, because E.error can throw.
        _n = 0;
        E.error(MEMORY, where, 0);
        return 0;
    }
    for (int i = 0; i < _n; ++i) {
        _rows[i] = new (std::nothrow) double[i + 1]();
        if (_rows[i] == nullptr) {
            // Rows not yet made are null from the zeroed pointer array, and delete[] passes over
            // them.
            free_rows();
            E.error(MEMORY, where, 0);
            return 0;
        }
    }
    return 1;
}

int TriMat::allocate_matrix() {
    if (_rows != nullptr) {  // never leak rows made before
        // free_rows sets _n to 0, so the dimension is carried across.
        int n = _n;
        free_rows();
        _n = n;
    }
    return allocate_rows("TriMat::allocate_matrix()");
}

void TriMat::create(const int& dim) {
    free_rows();
    _n = dim;
    allocate_matrix();
}

void TriMat::initialize() {
    if (_rows == nullptr) return;
    for (int i = 0; i < _n; ++i)
        for (int j = 0; j <= i; ++j) _rows[i][j] = 0.0;
}

const double& TriMat::out_of_range() const {
    E.error(WARNING, "TriMat::operator()", 1);
    // Refilled on each call, so a value written through an earlier bad index is not read back.
    _scratch = _diagonal;
    return _scratch;
}

}  // namespace ombrecalc
