// The DNA driver's sections of the mismatch fits and the neutrality tests,
// until those analyses bring their own: nothing is computed, and Fu's
// fields are reset as when the test does not run.
#include "samples/driver_call.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

bool PopulDNA::mismatch_section(DriverCall&) { return true; }
bool PopulDNA::tajima_section(DriverCall&) { return true; }
bool PopulDNA::ewens_watterson_section(DriverCall&) { return true; }
bool PopulDNA::chakraborty_section(DriverCall&) { return true; }

bool PopulDNA::fu_section(DriverCall&) {
    fuFs = 0.0;
    fuFsPValue = -1.0;
    return true;
}

}  // namespace ombrecalc
