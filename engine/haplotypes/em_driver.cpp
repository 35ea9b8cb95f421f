// The EM analyses of one sample of unphased genotypes.

#include "haplotypes/em_driver.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

#include "foundation/random_numbers.h"
#include "haplotypes/em_estimator.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// The upper limit is applied before the lower one, so a sample with no loci still gives 1: with 6
// loci a request of 9 becomes 6 and one of -3 becomes 1.
int zipper_width(int requested, int numLoci) {
    if (requested > numLoci) requested = numLoci;
    return requested < 1 ? 1 : requested;
}

// Integer division drops the incomplete window (7 loci by 2 give 3), and a width below 1 gives 0
// instead of a division by zero.
int zipper_window_count(int numLoci, int width) { return width < 1 ? 0 : numLoci / width; }

int zipper_order_count(int requested) { return requested < 1 ? 1 : requested; }

std::vector<int> zipper_order(int numLoci, bool shuffled) {
    // A negative count is raised to 0 first, since the cast to an unsigned size would turn it into
    // a huge one.
    std::vector<int> order(static_cast<std::size_t>(std::max(numLoci, 0)));
    for (int i = 0; i < numLoci; ++i) order[static_cast<std::size_t>(i)] = i;
    if (!shuffled) return order;
    long seed = 1;
    for (int i = numLoci - 1; i >= 1; --i) {
        // With a draw in [0, 1), j is at most i - 1, so position i is not swapped with itself: for
        // two loci the only step is i = 1, j = 0, which gives {1, 0}.
        const int j = static_cast<int>(i * ran3(&seed));
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
    }
    return order;
}

std::vector<int> zipper_window_mask(const std::vector<int>& order, int width, int window, int maskSize) {
    std::vector<int> mask(static_cast<std::size_t>(std::max(maskSize, 0)), 0);
    // Windows are cumulative: width 2 and window 1 reach the first 4 entries of the order. The
    // product is formed in long and cut to the order's length.
    const long loci = std::min<long>(static_cast<long>(window + 1) * width, static_cast<long>(order.size()));
    for (long k = 0; k < loci; ++k) {
        const int locus = order[static_cast<std::size_t>(k)];
        // Entries of the order are locus numbers and index the mask directly; one outside the mask
        // is skipped rather than written.
        if (locus >= 0 && locus < maskSize) mask[static_cast<std::size_t>(locus)] = 1;
    }
    return mask;
}

namespace {

void show(const char* text) {
    settings::message = text;
    settings::print_message();
}

struct EMKeys {
    int runs, maxIterations, inbreeding, compact;
    double epsilon;
};

// The braces fill EMKeys by position. Four neighbouring fields are ints, so a changed field order
// would still compile and swap their values.
EMKeys keys_of(const settings& run) {
    return {run.InitialConditionsEM, run.MaximumNumOfIterationsEM, run.EMEstimateInbreedingCoeff,
            run.CompactHaplotypeDataBaseEM, run.EpsilonValue};
}

// The steps depend on their order: the estimate fills haploFreqDB, the bootstrap adds deviations
// to it, and only then is it printed.
void conventional_em(PopGenetics& sample, settings& run, std::fstream& report, const EMKeys& k, double& F) {
    int maxima = 0;
    sample.calc_ML_hapl_freq_hill95_LD(sample.phenotypes, sample.haploFreqDB, run, maxima, k.inbreeding, F,
                                       nullptr, nullptr, k.compact, k.runs, k.maxIterations, k.epsilon);
    if (run.NumBootstrapReplicatesEM != 0) {
        show("Computing ML hapl. freq. standard deviations ...");
        // The replicates take a fixed 1e-7 here, not the run's own epsilon.
        sample.calc_sd_hapl_freq(sample.phenotypes, sample.haploFreqDB, run, k.runs, run.NumBootstrapReplicatesEM,
                                 k.maxIterations, 1e-7);
    }
    if (report.is_open()) sample.haploFreqDB.print(report, 1, run.FrequencyThreshold);
    if (run.ComputeAllSubHaplotypesEM != 0) {
        show("Computing bi-locus haplotype ML frequencies ...");
        sample.calc_all_pairs(report, sample.phenotypes, run, k.runs, run.NumBootstrapReplicatesEM, k.maxIterations,
                              k.epsilon);
    }
}

// Every order grows its windows from the sample's exploded phenotypes; each
// window's estimate constrains the next. Only the report would show the
// best order's estimate, so nothing of it outlives the call.
void zipper_em(PopGenetics& sample, settings& run, const EMKeys& k, double& F) {
    // This changes the sample itself: three phenotypes of two individuals each become six entries,
    // and a locus-by-locus analysis made afterwards works on the exploded list.
    sample.phenotypes.explode_base();
    const int L = sample.phenotypes.num_loci();
    if (L < 1) return;
    const int maskSize = std::max<int>(L, sample.alleleDB != nullptr ? static_cast<int>(sample.alleleDB->count()) : 0);
    const int w = zipper_width(run.EMWinSize, L);
    const int windows = zipper_window_count(L, w);
    const int orders = zipper_order_count(run.EMNumZipRandOrders);
    const bool shuffled = run.EMNumZipRandOrders > 0;
    double bestL = impossible_ln_likelihood;
    for (int o = 0; o < orders; ++o) {
        const std::vector<int> order = zipper_order(L, shuffled);
        TPhenDB firstPhenotypes;
        auto previous = std::make_unique<TPopHaploDB>();
        auto current = std::make_unique<TPopHaploDB>();
        TPhenDB currentPhenotypes;
        std::vector<int> mask = zipper_window_mask(order, w, 0, maskSize);
        firstPhenotypes.build_sub_PhenDB(mask.data(), sample.phenotypes);
        int maxima = 0;
        // The first window has no earlier estimate to constrain it. Compaction stays off whatever
        // the settings say, because the next window reads these haplotypes through a mask by locus
        // number.
        double orderL = sample.calc_ML_hapl_freq_hill95_LD(firstPhenotypes, *previous, run, maxima, k.inbreeding,
                                                           F, nullptr, nullptr, 0, k.runs, k.maxIterations, k.epsilon);
        for (int v = 1; v < windows; ++v) {
            // The old mask must be kept before the new one replaces it: it tells which loci
            // *previous covers, and the estimator reads it through a raw pointer during the call.
            std::vector<int> previousMask = std::move(mask);
            mask = zipper_window_mask(order, w, v, maskSize);
            currentPhenotypes.build_sub_PhenDB(mask.data(), sample.phenotypes);
            orderL = sample.calc_ML_hapl_freq_hill95_LD(currentPhenotypes, *current, run, maxima, k.inbreeding, F,
                                                        previous.get(), previousMask.data(), 0, k.runs,
                                                        k.maxIterations, k.epsilon);
            *previous = *current;
        }
        if (orderL > bestL) bestL = orderL;
    }
}

}  // namespace

int PopGenetics::comp_gam_phase_EM(settings& run) {
    // Stands in when the run has no result stream, so the analyses can take a reference; being
    // closed, it makes conventional_em skip its printing.
    std::fstream unopened;
    std::fstream& report = run.resultStream != nullptr ? *run.resultStream : unopened;
    const EMKeys k = keys_of(run);
    double F = run.EMInbreedingFixedVal;
    // Only the value 1 selects the zipper; another value, such as 2, falls through to the
    // conventional EM.
    if (run.EMUseZipper == 1 && run.ComputeAllHaplotypesEM != 0)
        zipper_em(*this, run, k, F);
    else if (run.ComputeAllHaplotypesEM != 0)
        conventional_em(*this, run, report, k, F);
    // Independent of the choice above, so it also runs when the estimation over all loci is
    // switched off.
    if (run.ComputeAllAllelesEM != 0)
        calc_all_sites(report, phenotypes, run, k.runs, run.NumBootstrapReplicatesEM, k.maxIterations, k.epsilon);
    return 1;
}

}  // namespace ombrecalc
