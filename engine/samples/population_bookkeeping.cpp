// The sample's number of loci and its share of a run's work.

#include <cstdint>
#include <string_view>

#include "foundation/owned_append.h"
#include "foundation/tokeniser.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

namespace {

// Multiplies the first two factors in 64-bit integers and goes over to doubles if that overflows,
// giving up exactness but not range. For 10, 100000 and 100000 the first step gives 1000000 and
// the result is 1e11.
double product(std::int64_t a, std::int64_t b, std::int64_t c) {
    long long ab;
    if (__builtin_mul_overflow(a, b, &ab)) return static_cast<double>(a) * static_cast<double>(b) * static_cast<double>(c);
    return exact_product(ab, c);
}

double product(std::int64_t a, std::int64_t b) { return exact_product(a, b); }

}  // namespace

// Takes the first individual or the first haplotype as representative of the sample, which relies
// on all of them having the same number of loci. For gametic data the answer is 0 until the
// definition's allele vector has been built.
int Population::evaluate_nb_loci() {
    if (profile.GenotypicData != 0) {
        if (phenotypes.count() == 0) return 0;
        const my_string& reference = phenotypes[0]->data_lines[0];
        return count_loci(std::string_view(reference.c_str(), static_cast<std::size_t>(reference.length())),
                          profile.LocusSeparator);
    }
    if (haplotypes.count() == 0 || haplotypes[0]->haploDef == nullptr) return 0;
    return static_cast<int>(haplotypes[0]->haploDef->alleles.count());
}

// Adds this sample's estimated cost to a total shared by all samples, so calls accumulate and the
// caller sets the starting value. The bits of TaskNumber choose which terms count. The data must
// be loaded first, because many terms scale with the number of loci.
void Population::evaluate_work(settings* run) {
    if (run == nullptr) return;
    const settings& s = *run;
    recessiveAlleles = s.RecessiveAllelesEM;
    const std::int64_t L = evaluate_nb_loci();
    const long T = s.TaskNumber;
    const bool phase_known = profile.GenotypicData == 0 || profile.GameticPhase != 0;
    double w = 0.0;

    if ((T & 8) && profile.GenotypicData != 0 && profile.GameticPhase == 0) {
        if (s.ComputeAllHaplotypesEM) {
            if (s.EMUseZipper == 0) {
                w += product(100, s.InitialConditionsEM);
            } else if (s.EMUseZipper == 1) {
                // A window below one locus counts as one.
                const std::int64_t window = s.EMWinSize < 1 ? 1 : s.EMWinSize;
                const double runs = s.EMLociRandOrder ? product(s.InitialConditionsEM, s.EMNumZipRandOrders)
                                                      : static_cast<double>(s.InitialConditionsEM);
                // The division drops the remainder: 10 loci with a window of 3 count as 3, and a
                // window wider than the sample adds nothing.
                w += 100.0 * runs * static_cast<double>(L / window);
            }
        }
        if (s.GibbsInferGamPhase) w += product(30, s.GibbsNumSamples) + s.GibbsBurnIn / 5;
        w += 100.0 * product(L, s.NumBootstrapReplicatesEM, s.NumInitCondBootstrapEM);
        if (s.ComputeAllSubHaplotypesEM) {
            const double e = 2.718281828459045;
            const double e2 = 7.38905609893065;
            const double bootstrap = product(s.NumBootstrapReplicatesEM, s.NumInitCondBootstrapEM);
            // Number of locus pairs, L * (L - 1) / 2, weighted by e squared; 4 loci make 6 pairs,
            // about 44.3.
            const double pairs = static_cast<double>(L) * static_cast<double>(L - 1) * 0.5 * e2;
            w += e * static_cast<double>(L) * (s.InitialConditionsEM + bootstrap) + pairs * (bootstrap + s.InitialConditionsEM);
        }
    }
    if ((T & 4) && phase_known && (profile.DataType == DNA || profile.DataType == RFLP)) {
        if (s.MismatchDemogExp) w += s.NumBootExpDem;
        if (s.MismatchSpatialExp) w += s.NumBootExpDem;
    }
    if ((T & 16) && s.MakeExactTestLD) {
        if (phase_known)
            w += product(L, L - 1, s.MarkovChainStepsLD) * 0.5 / 1000;
        else
            w += 100.0 * static_cast<double>(L) * static_cast<double>(L - 1) * 0.5 * s.InitialCondEMLD *
                 (static_cast<double>(s.MarkovChainStepsLD) + 1);
    }
    if ((T & 32) && s.MakeHWExactTest) {
        // Counts whole thousands of steps, so 1999 steps weigh 1.
        auto per_thousand = [](double steps) { return static_cast<double>(static_cast<std::int64_t>(steps / 1000)); };
        const double all_loci = per_thousand(product(L, s.MarkovChainStepsHW));
        const double once = static_cast<double>(s.MarkovChainStepsHW / 1000);
        // Type 0 charges for each locus, type 2 for both tests, and other values for a single
        // chain. With 10 loci and 100000 steps, type 2 gives 100 + 1000 = 1100.
        w += s.TypeOfTestHW == 0 ? all_loci : s.TypeOfTestHW == 2 ? once + all_loci : once;
    }
    if (T & 1024) w += s.NumPermutationsFST / 100.0;
    if (T & 128) w += s.NumIterationsNeutralityTests / 100.0;
    if (T & 16384) w += s.NumSimulFuTest / 50.0;
    if (T & 64) w += s.NumSimulFuTest / 50.0;
    settings::global_work_to_do += w;
}

}  // namespace ombrecalc
