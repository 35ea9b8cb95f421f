// The sample's EM estimations: the estimator on the sample's own terms, the
// bootstrap of the estimated frequencies, and the estimations of every locus
// and every pair of loci.

#include <fstream>

#include "haplotypes/em_estimator.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

// Gathers what the estimator needs to know of the sample besides its phenotypes, so that a direct
// call of estimate_haplotype_frequencies works on the same terms as the Population method.
// sampleSize serves as the number of gene copies.
EMSample em_sample_of(const Population& sample) {
    EMSample s;
    s.alleles = sample.alleleDB;
    s.missing = sample.profile.MissingData;
    s.geneCopies = sample.sampleSize;
    s.recessive = sample.recessiveAlleles;
    return s;
}

// F is both input and output: its incoming value goes into the options as the coefficient to start
// from or keep.
double Population::calc_ML_hapl_freq_hill95_LD(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                               int& maxima, const int& inbreeding, double& F, TPopHaploDB* previous,
                                               int* previousMask, const int& compact, const int& runs,
                                               const int& maxIterations, const double& epsilon) {
    EMOptions options;
    options.inbreeding = inbreeding;
    options.inbreedingCoeff = F;
    options.previous = previous;
    options.previousMask = previousMask;
    options.compact = compact;
    options.runs = runs;
    options.maxIterations = maxIterations;
    options.epsilon = epsilon;
    const EMResult result = estimate_haplotype_frequencies(phenotypes, haplotypes, run, em_sample_of(*this), options);
    maxima = result.distinctMaxima;
    // Without a best run the caller's F stays as it was, whereas maxima is written in either case.
    if (result.bestRunFound) F = result.inbreedingCoeff;
    return result.lnLikelihood;
}

// Each round builds a replicate of n individuals from the estimates, estimates its frequencies
// into working and adds them to the sums kept in estimates. The unnamed parameter has no effect;
// the number of runs per replicate is run.NumInitCondBootstrapEM.
void Population::calc_sd_hapl_freq(TPhenDB& phenotypes, TPopHaploDB& estimates, settings& run, const int&,
                                   const int& numReplicates, const int& maxIterations, const double& epsilon) {
    const int n = phenotypes.nb_individuals();
    TPopHaploDB working;
    working = estimates;
    double everything = 2.0;
    for (int b = 0; b < numReplicates; ++b) {
        TPhenDB replicate(n, estimates);
        working.cleanDB(everything);
        replicate.convert_freq_to_real();
        int maxima = 0;
        double F = 0.0;
        calc_ML_hapl_freq_hill95_LD(replicate, working, run, maxima, 0, F, nullptr, nullptr, 0,
                                    run.NumInitCondBootstrapEM, maxIterations, epsilon);
        estimates.sums_hapl_frequencies(working, 1e-7);
    }
    // Must follow the loop, since it turns the sums of all replicates into standard deviations.
    estimates.calc_sd(numReplicates);
}

// loci[0] is the number of loci and their indexes follow, so {2, 0, 3} selects loci 0 and 3.
void Population::calc_subset_hapl_freq(std::fstream& report, const int* loci, const TPhenDB& phenotypes,
                                       settings& run, const int& runs, const int& numReplicates,
                                       const int& maxIterations, const double& epsilon) {
    TPhenDB subset;
    subset.create_temp_PhenDB(loci, phenotypes);
    TPopHaploDB estimate;
    int maxima = 0;
    double F = 0.0;
    calc_ML_hapl_freq_hill95_LD(subset, estimate, run, maxima, 0, F, nullptr, nullptr, 0, runs, maxIterations,
                                epsilon);
    // The bootstrap converges to a fixed 1e-7, not to the caller's epsilon, and has to finish
    // before printing so that the deviations are in estimate.
    calc_sd_hapl_freq(subset, estimate, run, runs, numReplicates, maxIterations, 1e-7);
    if (report.is_open()) estimate.print(report, 1, run.FrequencyThreshold);
}

void Population::calc_all_sites(std::fstream& report, const TPhenDB& phenotypes, settings& run, const int& runs,
                                const int& numReplicates, const int& maxIterations, const double& epsilon) {
    const int L = phenotypes.num_loci();
    for (int i = 0; i < L; ++i) {
        const int loci[2] = {1, i};
        calc_subset_hapl_freq(report, loci, phenotypes, run, runs, numReplicates, maxIterations, epsilon);
    }
}

void Population::calc_all_pairs(std::fstream& report, const TPhenDB& phenotypes, settings& run, const int& runs,
                                const int& numReplicates, const int& maxIterations, const double& epsilon) {
    const int L = phenotypes.num_loci();
    // Takes each unordered pair once with the smaller index first: for L = 3 the order is (0,1),
    // (0,2), (1,2). Fewer than two loci give no pairs.
    for (int i = 1; i < L; ++i)
        for (int j = 0; j < i; ++j) {
            const int loci[3] = {2, j, i};
            calc_subset_hapl_freq(report, loci, phenotypes, run, runs, numReplicates, maxIterations, epsilon);
        }
}

}  // namespace ombrecalc
