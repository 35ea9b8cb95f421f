#ifndef OMBRECALC_RECT_MAT_H
#define OMBRECALC_RECT_MAT_H

#include "foundation/my_string.h"

namespace ombrecalc {

// A dense matrix of doubles. In constant mode every diagonal element reads as
// one constant and every other element as a second one (0 and 1 by default,
// the conventional distance matrix). For the Mantel test it carries a
// permutation of its rows and columns, the mean and sum of squared
// deviations of its elements below the diagonal, and the last sum of
// cross-products with a second matrix.
class RectMat {
public:
    RectMat(const int& rows, const int& cols);
    RectMat(const RectMat& other);
    RectMat& operator=(const RectMat& other);
    ~RectMat();

    // Makes the storage, all elements 0, unless it exists already. 0 when it
    // cannot be had: the matrix is then empty (0 by 0).
    int allocate_matrix();
    int de_allocate_matrix();

    // Element (i,j). An index outside the matrix is reported and reaches a
    // scratch cell holding the diagonal constant, so a write through it
    // changes nothing of the matrix. In constant mode: the constants.
    double& operator()(const int& i, const int& j);
    const double& operator()(const int& i, const int& j) const;

    // The identity permutation of the rows.
    int create_index();
    // A random permutation of the current index; 0 without an index.
    int permute_index();
    // Mean and sum of squared deviations of the elements below the diagonal
    // of a square matrix; returns the latter.
    double compute_SSX();
    // Sum over i > j of this(p[i], p[j]) * M(i, j), p the index; stored as Z.
    double computeZ(const RectMat& M);
    // Z as computeZ, minus the number of pairs times both stored means.
    double sum_of_products(const RectMat& M);

    int rows() const { return _nrows; }
    int cols() const { return _ncols; }
    int constant_mode() const { return _constant; }
    void set_constant_mode(int on) { _constant = on; }
    double diagonal_constant() const { return _diagonal; }
    double off_diagonal_constant() const { return _off_diagonal; }
    void set_constants(double diagonal, double off_diagonal) {
        _diagonal = diagonal;
        _off_diagonal = off_diagonal;
    }
    my_string& name() { return _name; }
    const my_string& name() const { return _name; }
    double mean() const { return _mean; }
    double SSX() const { return _ssx; }
    double Z() const { return _z; }
    const int* index() const { return _index; }

private:
    bool in_range(int i, int j) const { return i >= 0 && i < _nrows && j >= 0 && j < _ncols; }
    const double& out_of_range() const;
    void copy_from(const RectMat& other);
    void swap(RectMat& other);
    void free_storage();
    double cross_products(const RectMat& M) const;

    double** _data = nullptr;
    int _nrows;
    int _ncols;
    int _constant = 0;
    double _diagonal = 0.0;
    double _off_diagonal = 1.0;
    my_string _name;
    double _mean = 0.0;
    double _ssx = 0.0;
    int* _index = nullptr;
    int _index_size = 0;
    double _z = 0.0;
    mutable double _scratch = 0.0;
};

}  // namespace ombrecalc

#endif
