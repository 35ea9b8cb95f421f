#ifndef OMBRECALC_DISTANCE_MATRIX_ROWS_H
#define OMBRECALC_DISTANCE_MATRIX_ROWS_H

#include "foundation/rect_mat.h"

namespace ombrecalc {

class settings;

// What every member of the distance-matrix family does alike.

// A fresh k x k matrix of zeros; null (MEMORY reported from `where`) when
// its storage cannot be had.
RectMat* new_distance_matrix(long k, const char* where);

// The progress line after a row; true when the run must stop.
bool distance_row_done(const settings* run);

// The whole part of a distance for maxPairwiseDiff: the largest int for a
// distance beyond the int range.
int whole_distance(double d);

}  // namespace ombrecalc

#endif
