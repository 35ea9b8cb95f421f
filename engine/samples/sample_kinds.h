#ifndef OMBRECALC_SAMPLE_KINDS_H
#define OMBRECALC_SAMPLE_KINDS_H

#include "samples/population.h"

namespace ombrecalc {

// The sample class of a data type: DNA, RFLP, MICROSAT, and the standard
// sample for STANDARD, FREQUENCY and any other value. Empty, or made from a
// sample just read.
Population* new_sample_of_type(int dataType);
Population* new_sample_of_type(int dataType, const Population& source);

}  // namespace ombrecalc

#endif
