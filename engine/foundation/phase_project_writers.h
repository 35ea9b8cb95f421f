#ifndef OMBRECALC_PHASE_PROJECT_WRITERS_H
#define OMBRECALC_PHASE_PROJECT_WRITERS_H

#include <ostream>

#include "foundation/data_type.h"
#include "foundation/my_string.h"

namespace ombrecalc {

// The fixed parts of a project file of phased genotypes, as the phase
// estimation writes them: the profile and data opening, and the opening and
// closing of each sample block. The caller writes the data lines between a
// sample's opening and its closing, and whatever follows the samples.

// The profile declares genotypic data of known phase without recessive
// alleles, of the given type: DNA and RFLP without locus separator,
// MICROSAT and STANDARD with tabs, FREQUENCY without one (its data need
// none).
std::ostream& write_Ombrelin_header_gibbs(my_string title, const int& sample_count, const TDataType& type,
                                          std::ostream& out);
std::ostream& write_Ombrelin_sample_header_gibbs(const my_string& name, const int& size, std::ostream& out);
// Ends the block and flushes the stream.
void write_Ombrelin_sample_footer_gibbs(std::ostream& out);

}  // namespace ombrecalc

#endif
