#ifndef OMBRECALC_BATCH_ROWS_H
#define OMBRECALC_BATCH_ROWS_H

#include <fstream>
#include <ostream>

#include "foundation/my_string.h"

namespace ombrecalc {

// The batch summary stream of a switch, or null while it is off.
inline std::ofstream* batch_row(int on, std::ofstream* stream) { return on != 0 ? stream : nullptr; }

// The start of every sample's row: the project file name and the sample
// name, each in double quotes and followed by a tab.
void write_row_prefix(std::ostream& out, const my_string& sampleName);

// The column of a DNA distance method in the batch rows ("#Diff\t" for the
// pairwise difference and any unknown method), then the gamma shape and a
// tab, " inf\t" without gamma correction.
void write_distance_columns(std::ostream& out, int distanceMethod, double gammaA);

}  // namespace ombrecalc

#endif
