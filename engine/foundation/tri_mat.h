#ifndef OMBRECALC_TRI_MAT_H
#define OMBRECALC_TRI_MAT_H

namespace ombrecalc {

// A symmetric matrix of doubles stored as its lower triangle with the
// diagonal: (i,j) and (j,i) are one value. In constant mode the diagonal
// reads as one constant and every other element as a second one (0 and 1 by
// default).
class TriMat {
public:
    explicit TriMat(const int& dim);
    ~TriMat();
    TriMat(const TriMat&) = delete;
    TriMat& operator=(const TriMat&) = delete;

    // Frees the storage; the dimension becomes 0.
    void destroy();
    void delete_matrix();
    // Storage for the current dimension, every element 0. 0 when it cannot
    // be had: the matrix is then empty.
    int allocate_matrix();
    // A new dimension with every element 0; constants and mode stay.
    void create(const int& dim);
    // Every stored element 0.
    void initialize();

    // Element (i,j). An index outside the matrix is reported as a warning and
    // reaches a scratch cell holding the diagonal constant, so a write
    // through it changes nothing of the matrix.
    // Inline: the AMOVA's pair sums read it in their innermost loops.
    double& operator()(const int& i, const int& j) {
        if (_constant) return i == j ? _diagonal : _off_diagonal;
        if (i >= 0 && i < _n && j >= 0 && j < _n) return i >= j ? _rows[i][j] : _rows[j][i];
        out_of_range();
        return _scratch;
    }
    const double& operator()(const int& i, const int& j) const {
        if (_constant) return i == j ? _diagonal : _off_diagonal;
        if (i >= 0 && i < _n && j >= 0 && j < _n) return i >= j ? _rows[i][j] : _rows[j][i];
        return out_of_range();
    }

    // The stored row i, elements (i, 0) .. (i, i), for loops that index it
    // themselves; i must lie within the matrix, which must have storage and
    // not be in constant mode.
    const double* row(int i) const { return _rows[i]; }

    int dim() const { return _n; }
    int constant_mode() const { return _constant; }
    void set_constant_mode(int on) { _constant = on; }
    double diagonal_constant() const { return _diagonal; }
    double off_diagonal_constant() const { return _off_diagonal; }
    void set_constants(double diagonal, double off_diagonal) {
        _diagonal = diagonal;
        _off_diagonal = off_diagonal;
    }

private:
    int allocate_rows(const char* where);
    void free_rows();
    const double& out_of_range() const;

    int _n;
    double** _rows = nullptr;
    double _diagonal = 0.0;
    double _off_diagonal = 1.0;
    int _constant = 0;
    mutable double _scratch = 0.0;
};

}  // namespace ombrecalc

#endif
