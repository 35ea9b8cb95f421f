// The linkage-disequilibrium section and the haplotype-frequency
// estimations of unphased genotypes, until those analyses bring their own:
// nothing is computed.
#include "samples/driver_call.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

bool PopGenetics::linkage_disequilibrium_section(DriverCall&) { return true; }
int PopGenetics::comp_gam_phase_Gibbs(settings&) { return 1; }
int PopGenetics::comp_gam_phase_EM(settings&) { return 1; }

}  // namespace ombrecalc
