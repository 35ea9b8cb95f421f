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

// The molecular-diversity row of allele data, which has no prefix: its
// first part (precision 3), the columns that only DNA data fill written
// "none"; its end, fixed with the point shown, precision 6, and the line
// end.
void write_allele_diversity_start(std::ostream& out, double allowedMissingLevel, int polymorphicLoci,
                                  int usableLoci);
void write_diversity_end(std::ostream& out, double meanPairwiseDiff, double meanGeneDiversity);

}  // namespace ombrecalc

#endif
