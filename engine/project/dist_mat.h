#ifndef OMBRECALC_DIST_MAT_H
#define OMBRECALC_DIST_MAT_H

#include <istream>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/tri_mat.h"
#include "project/profile_settings.h"

namespace ombrecalc {

// A symmetric matrix of distances between haplotypes, each row and column
// named by a label: the [[DistanceMatrix]] section of a project, or a matrix
// computed from the data.
class DistMat {
public:
    DistMat() : matrix(0) {}
    DistMat(const DistMat&) = delete;
    // Stored values of the other matrix (its constants where it is in
    // constant mode); this one's constant mode is off afterwards.
    DistMat& operator=(const DistMat& other);

    // Size n, every distance 0, n empty labels. Throws std::bad_alloc when
    // the storage cannot be had.
    void initializeMatrixAndArrays(const int& n);
    // The size a matrix block is to fill. Its storage is made when the block
    // has been read, so that a declared size never costs more memory than
    // the data that fills it.
    void declare_size(const int& n);
    // Size 0, no name and no labels, every stored distance 0, constant mode
    // off; the dimension and the label position stay.
    void reset();

    // Reads the matrix block of the declared size: with labels on a line of
    // their own (LINE) or in front of each row (COLUMN), every row in one
    // form: row r holding the distances to items 1 .. r, or (COLUMN only)
    // to items 1 .. r - 1 without the diagonal, or the full row of n. A
    // distance is a finite number from 0 on. An inline block ends with a
    // closing brace, and no line beyond the last row holds distances. False,
    // with a message and ERROR 12, 13 or 21, when it cannot be read; the
    // matrix then holds no storage.
    bool ReadDistanceMatrix(std::istream& in, bool external, int& lineCounter);

    TriMat matrix;
    ProfileSettings profile;
    // 0 LINE, 1 COLUMN.
    int labelPosition = 0;
    my_string name;
    int size = 0;
    // Label k names row and column k; none until the matrix is made.
    std::vector<my_string> labels;
};

}  // namespace ombrecalc

#endif
