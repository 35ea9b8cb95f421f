// The Hardy-Weinberg section, until the exact test brings its own: nothing
// is computed.
#include "samples/driver_call.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

bool PopGenetics::hardy_weinberg_section(DriverCall&) { return true; }

}  // namespace ombrecalc
