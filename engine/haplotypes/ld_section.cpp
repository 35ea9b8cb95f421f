// The linkage-disequilibrium section of every sample driver: the exact test
// of haplotypes, or the likelihood-ratio test of unphased genotypes.

#include "run/settings.h"
#include "samples/driver_call.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

bool PopGenetics::linkage_disequilibrium_section(DriverCall& call) {
    settings& s = call.run;
    const long steps = s.MarkovChainStepsLD;
    call.evaluate_polymorphism();
    if (call.phased_or_haploid())
        calc_all_gam_des(call.report(), steps, s);
    else if (s.MakeExactTestLD != 0)
        // Unphased data have no coefficients to compute: without the test
        // there is nothing to do.
        calc_all_link_dis(call.report(), phenotypes, s, s.InitialConditionsEM, steps, s.MaximumNumOfIterationsEM,
                          s.EpsilonValue);
    return true;
}

}  // namespace ombrecalc
