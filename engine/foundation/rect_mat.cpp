/*
 * Keeps a table of doubles as one heap array per row and computes on it the sums below the
 * diagonal that a Mantel test compares. A caller makes the index, permutes it as often as needed
 * and then asks for the cross-products; elements are looked up through the index and never moved.
 * The centred sum uses the means stored in both matrices, so compute_SSX must have run on each
 * beforehand. Failed storage goes through E and leaves a 0 by 0 matrix, while a sum refused for
 * its shape or index writes to _AOS_ and returns 0.
 */
#include "foundation/rect_mat.h"

#include <limits>
#include <new>
#include <ostream>
#include <utility>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"

namespace ombrecalc {

namespace {

constexpr const char* z_no_index =
    "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot be computed\n";

}  // namespace

RectMat::RectMat(const int& rows, const int& cols) : _nrows(rows), _ncols(cols) { allocate_matrix(); }

// Starts empty, with both pointers null, because copy_from overwrites them without freeing
// anything.
RectMat::RectMat(const RectMat& other) : _nrows(0), _ncols(0) { copy_from(other); }

RectMat& RectMat::operator=(const RectMat& other) {
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this matrix as it was. After the
        // swap the old storage goes away with the copy.
        RectMat copy(other);
        swap(copy);
    }
    return *this;
}

RectMat::~RectMat() {
    free_storage();
    delete[] _index;
}

// The scratch cell is left out: out_of_range sets it anew before each use.
void RectMat::swap(RectMat& other) {
    std::swap(_data, other._data);
    std::swap(_nrows, other._nrows);
    std::swap(_ncols, other._ncols);
    std::swap(_constant, other._constant);
    std::swap(_diagonal, other._diagonal);
    std::swap(_off_diagonal, other._off_diagonal);
    std::swap(_name, other._name);
    std::swap(_mean, other._mean);
    std::swap(_ssx, other._ssx);
    std::swap(_index, other._index);
    std::swap(_index_size, other._index_size);
    std::swap(_z, other._z);
}

void RectMat::copy_from(const RectMat& other) {
    _constant = other._constant;
    _diagonal = other._diagonal;
    _off_diagonal = other._off_diagonal;
    _name = other._name;
    _mean = other._mean;
    _ssx = other._ssx;
    _z = other._z;
    try {
        if (other._data != nullptr) {
            // The parentheses null all row pointers, so that the catch block can delete the rows
            // even when only some were made.
            _data = new double*[other._nrows]();
            _nrows = other._nrows;
            _ncols = other._ncols;
            for (int i = 0; i < _nrows; ++i) {
                _data[i] = new double[_ncols];
                for (int j = 0; j < _ncols; ++j) _data[i][j] = other._data[i][j];
            }
        }
        // Taken without storage too: a matrix of 0 rows and 3 columns has a null _data but still
        // reports 3 columns.
        _nrows = other._nrows;
        _ncols = other._ncols;
        if (other._index != nullptr) {
            _index = new int[other._index_size];
            _index_size = other._index_size;
            for (int k = 0; k < _index_size; ++k) _index[k] = other._index[k];
        }
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so both arrays must be
        // released here.
        free_storage();
        delete[] _index;
        throw;
    }
}

// Relies on _nrows still being the number of rows allocated, so callers reset the sizes only
// afterwards. The index is kept.
void RectMat::free_storage() {
    if (_data == nullptr) return;
    for (int i = 0; i < _nrows; ++i) delete[] _data[i];
    delete[] _data;
    _data = nullptr;
}

int RectMat::allocate_matrix() {
    if (_data != nullptr) return 1;
    if (_nrows < 0 || _ncols < 0 || (_nrows > 0 && (_data = new (std::nothrow) double*[_nrows]()) == nullptr)) {
        // The sizes are reset before the report because E.error can throw. A negative size ends
        // here as well; 0 rows need no storage and count as success.
        _nrows = _ncols = 0;
        E.error(MEMORY, "RectMat::allocate_matrix()", 0);
        return 0;
    }
    for (int i = 0; i < _nrows; ++i) {
        _data[i] = new (std::nothrow) double[_ncols]();
        if (_data[i] == nullptr) {
            free_storage();
            _nrows = _ncols = 0;
            E.error(MEMORY, "RectMat::allocate_matrix()", 0);
            return 0;
        }
    }
    return 1;
}

int RectMat::de_allocate_matrix() {
    free_storage();
    _nrows = _ncols = 0;
    return 1;
}

const double& RectMat::out_of_range() const {
    E.error(ERROR, "RectMat::operator()", 1);
    // Set again on each call, so a value written out of range earlier is not read back later.
    _scratch = _diagonal;
    return _scratch;
}

double& RectMat::operator()(const int& i, const int& j) {
    // No range check applies in this mode, and the reference is to the constant itself: writing to
    // (3,3) changes the whole diagonal.
    if (_constant) return i == j ? _diagonal : _off_diagonal;
    if (in_range(i, j)) return _data[i][j];
    out_of_range();
    return _scratch;
}

const double& RectMat::operator()(const int& i, const int& j) const {
    if (_constant) return i == j ? _diagonal : _off_diagonal;
    if (in_range(i, j)) return _data[i][j];
    return out_of_range();
}

int RectMat::create_index() {
    delete[] _index;
    _index_size = 0;
    // An array of length 0 is still not null, so null keeps meaning that there is no index.
    _index = new (std::nothrow) int[_nrows > 0 ? _nrows : 0];
    if (_index == nullptr) {
        *_AOS_ << "RectMat::RectMat::create_index() : not enough memory\n";
        return 0;
    }
    _index_size = _nrows > 0 ? _nrows : 0;
    for (int k = 0; k < _index_size; ++k) _index[k] = k;
    return 1;
}

int RectMat::permute_index() {
    if (_index == nullptr) return 0;
    // Shuffles from the end: position m - 1 is swapped with a random one among the first m, so h
    // must lie in 0 to m - 1. At m = 1 nothing can move, yet a number is still drawn.
    for (long m = _index_size; m >= 1; --m) {
        long h = rand_long(&m);
        std::swap(_index[h], _index[m - 1]);
    }
    return 1;
}

double RectMat::compute_SSX() {
    if (_nrows != _ncols) {
        *_AOS_ << "RectMat::compute_SSX() : unable to proceed on non-square matrix\n";
        return 0;
    }
    const int n = _nrows;
    double sum = 0.0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) sum += _data[i][j];
    const double pairs = n * (n - 1) / 2.0;
    // Elements 1, 2 and 3 give 6 / 3 = 2, and then an SSX of 1 + 0 + 1 = 2. A single row has no
    // pairs, hence NaN.
    _mean = pairs > 0 ? sum / pairs : std::numeric_limits<double>::quiet_NaN();
    double ssx = 0.0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
            double deviation = _data[i][j] - _mean;
            ssx += deviation * deviation;
        }
    _ssx = ssx;
    return _ssx;
}

// The index applies to rows and columns alike, so p[i] may be less than p[j] and elements above
// this matrix's diagonal are read too. Callers have checked sizes and index.
double RectMat::cross_products(const RectMat& M) const {
    double z = 0.0;
    for (int i = 1; i < _nrows; ++i)
        for (int j = 0; j < i; ++j) z += _data[_index[i]][_index[j]] * M._data[i][j];
    return z;
}

// A refusal returns 0 and leaves the stored Z unchanged.
double RectMat::computeZ(const RectMat& M) {
    if (_nrows != _ncols) {
        *_AOS_ << "RectMat::Z(const RectMat& M) : unable to proceed on non-square matrix\n";
        return 0;
    }
    if (_index == nullptr || _index_size < _nrows) {
        *_AOS_ << z_no_index;
        return 0;
    }
    // M is read below its diagonal only, but must reach that far.
    if (_nrows > 1 && (M._nrows < _nrows || M._ncols < _nrows - 1)) {
        *_AOS_ << "RectMat::Z(const RectMat& M) : unable to compute correlation between matrices of different size\n";
        return 0;
    }
    _z = cross_products(M);
    return _z;
}

double RectMat::sum_of_products(const RectMat& M) {
    if (_nrows != _ncols) {
        *_AOS_ << "RectMat::sum_of_products(const RectMat& M) : unable to proceed on non-square matrix\n";
        return 0;
    }
    // The last column read is n - 2, so n - 1 columns are enough: 2 for 3 rows.
    if (M._nrows != _nrows || (_nrows > 1 && M._ncols < _nrows - 1)) {
        *_AOS_ << "RectMat::sum_of_products(const RectMat& M) : unable to compute correlation between matrices of "
                  "different size\n";
        return 0;
    }
    if (_index == nullptr || _index_size < _nrows) {
        *_AOS_ << z_no_index;
        return 0;
    }
    _z = cross_products(M);
    const int n = _nrows;
    double pairs = n * (n - 1) / 2.0;
    // Equals the sum of the products of deviations when both means are current: Z = 32 with 3
    // pairs and means 2 and 5 gives 32 - 30 = 2.
    return _z - pairs * _mean * M._mean;
}

}  // namespace ombrecalc
