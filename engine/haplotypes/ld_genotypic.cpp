// The linkage-disequilibrium test of unphased genotypes: for every pair of
// loci, the likelihood of the two-locus phenotypes under free haplotype
// frequencies (EM) against their likelihood under linkage equilibrium,
// judged against permutations of one locus's alleles, or, with recessive
// alleles, against samples drawn under equilibrium.

#include <cmath>
#include <fstream>
#include <new>
#include <ostream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "haplotypes/em_estimator.h"
#include "haplotypes/ld_tables.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

namespace {

// Runs one shared test routine in two variants. null_test checks the pair, computes the observed
// statistic, then lets a draw functor refill the working phenotypes and counts the null samples at
// least as extreme; deliver turns the batch fractions into the P value kept in the settings.
// calc_link_dis_prob passes a functor that permutes alleles, calc_link_dis_recess one that
// resamples from tables estimated locus by locus. calc_all_link_dis applies one of them to every
// pair, reads the P value back from the settings and counts significant partners per locus for
// make_xl_file. A locus outside polymorphicLoci counts as monomorphic.
bool polymorphic(const Population& sample, int locus) {
    return locus >= 0 && static_cast<std::size_t>(locus) < sample.polymorphicLoci.size() &&
           sample.polymorphicLoci[static_cast<std::size_t>(locus)] != 0;
}

// -2 (lnL with free haplotype frequencies - lnL under equilibrium) of the
// phenotypes, from an emptied working database.
struct Statistic {
    // The better free haplotype frequencies fit, the more negative value gets: withLD = -40 and
    // atEquilibrium = -46 give -12.
    double value, withLD, atEquilibrium;
};

Statistic statistic(Population& sample, TPhenDB& phenotypes, TPopHaploDB& work, settings& run, int maxIterations,
                    double epsilon) {
    work.empty();
    int maxima = 0;
    double F = 0.0;
    const double withLD = sample.calc_ML_hapl_freq_hill95_LD(phenotypes, work, run, maxima, 0, F, nullptr, nullptr, 0,
                                                             run.InitialCondEMLD, maxIterations, epsilon);
    const double atEquilibrium = phenotypes.link_equil_ln_likelihood();
    return {-2.0 * (withLD - atEquilibrium), withLD, atEquilibrium};
}

// The negated comparison also catches NaN, for which a plain "greater or equal" would be false.
bool impossible(double ln) { return !(std::fabs(ln) < 3.4028234663852886e38); }

// The permutations or replicates come in B batches of S: B the integer part
// of the square root of the number asked for, S that number over B, plus 1.
struct Batches {
    long B, S;
};

// Needs n of at least 1, or n / B divides by zero. B * S always exceeds n: 1000 gives B = 31 and S
// = 32 + 1 = 33, so 1023 samples.
Batches batches_of(long n) {
    const long B = static_cast<long>(std::sqrt(static_cast<double>(n)));
    return {B, n / B + 1};
}

// The mean of the batch values and its standard deviation into the settings.
double deliver(settings& run, const std::vector<double>& values) {
    const double B = static_cast<double>(values.size());
    double P = 0.0;
    for (double v : values) P += v;
    P /= B;
    double sd = 0.0;
    if (values.size() >= 2) {
        double sum = 0.0;
        for (double v : values) sum += (v - P) * (v - P);
        // This is the error of the mean, not the spread of single batches: 0.1 and 0.3 have mean
        // 0.2, sum 0.02 and sd 0.1. A single batch shows no spread, so sd stays 0.
        sd = std::sqrt(sum / (B * (B - 1)));
    }
    run.ldPValue = P;
    run.PrecisionOnPValueLD = sd;
    return P;
}

// What both tests share: the checks of the pair, the observed statistic, and
// the batches of null samples that `draw` makes into the working phenotypes.
template <class Prepare, class Draw>
double null_test(Population& sample, int* pair, const TPhenDB& phenotypes, settings& run, long& done, double& chi,
                 double& lnLD, double& lnLE, long numPermutations, int maxIterations, double epsilon,
                 const char* where, bool (*skip)(const Population&, int, int), Prepare prepare, Draw draw) {
    done = 0;
    // pair holds its length first, then the two locus indices. The 0.0 returned here is not a P
    // value: ldPValue, chi and the likelihoods keep what they held.
    if (pair[0] != 2) {
        E.error(ERROR, where, 118);
        return 0.0;
    }
    // Has to precede batches_of, which cannot take a number below 1, and spares a skipped pair
    // every EM run. chi keeps the caller's value.
    if (numPermutations < 1 || skip(sample, pair[1], pair[2])) {
        // Not testable: nothing to compare with.
        run.ldPValue = 1.0;
        run.PrecisionOnPValueLD = 0.0;
        lnLD = lnLE = 0.0;
        return 1.0;
    }
    const Batches b = batches_of(numPermutations);
    sample.update_allele_freq();
    TPhenDB work;
    TPopHaploDB haplotypes;
    work.create_temp_PhenDB(pair, phenotypes);
    const Statistic observed = statistic(sample, work, haplotypes, run, maxIterations, epsilon);
    lnLD = observed.withLD;
    lnLE = observed.atEquilibrium;
    chi = std::fabs(observed.value);
    // Read while work still holds the observed phenotypes, before the draws replace them.
    const int n = work.nb_individuals();
    // Must run before the first draw, because the resampling functor reads the tables that this
    // step fills.
    prepare(n);
    std::vector<double> values;
    try {
        // Reserving here reports a lack of memory before the long sampling starts; the later
        // push_back calls stay within this capacity.
        values.reserve(static_cast<std::size_t>(b.B));
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, where, 0);
        return 0.0;
    }
    for (long batch = 0; batch < b.B; ++batch) {
        long atLeast = 0;
        for (long s = 0; s < b.S; ++s) {
            // Polled before each sample, so the one in progress is finished first. Completed
            // batches are dropped and ldPValue is not written.
            if (run.stopRequested != 0) {
                done = 0;
                return stopped_ld;
            }
            draw(work, n);
            const Statistic T = statistic(sample, work, haplotypes, run, maxIterations, epsilon);
            // With the resampling functor, a sample without a usable likelihood counts as extreme,
            // which can only raise P. With the permuting functor the flag is false, and a NaN
            // value fails both comparisons below, so it is not counted.
            if (draw.counts_impossible && (impossible(T.withLD) || impossible(T.atEquilibrium)))
                ++atLeast;
            else if (observed.value > T.value || std::fabs(T.value - observed.value) < 1e-10)
                ++atLeast;
        }
        values.push_back(static_cast<double>(atLeast) / static_cast<double>(b.S));
    }
    done = b.B * b.S;
    return deliver(run, values);
}

bool either_monomorphic(const Population& sample, int a, int b) { return !polymorphic(sample, a) || !polymorphic(sample, b); }
bool both_monomorphic(const Population& sample, int a, int b) { return !polymorphic(sample, a) && !polymorphic(sample, b); }

}  // namespace

double Population::calc_link_dis_prob(int* pair, const TPhenDB& phenotypes, settings& run, long& permutationsDone,
                                      double& chiSquare, double& lnLikelihoodLD, double& lnLikelihoodLE, const int&,
                                      const long& numPermutations, const int& maxIterations, const double& epsilon) {
    // null_test reads counts_impossible, so a draw functor needs that member besides its call
    // operator.
    struct Permute {
        const TPhenDB& source;
        const int* pair;
        bool counts_impossible = false;
        void operator()(TPhenDB& work, int) const {
            // Starting again from the source keeps one permutation from building on the alleles
            // shuffled by the one before.
            work.create_temp_PhenDB(pair, source);
            work.explode_base();
            long seed = 1;
            work.permute_alleles(pair, seed);
        }
    } permute{phenotypes, pair};
    return null_test(*this, pair, phenotypes, run, permutationsDone, chiSquare, lnLikelihoodLD, lnLikelihoodLE,
                     numPermutations, maxIterations, epsilon, "Population::calc_link_dis_prob()", either_monomorphic,
                     [](int) {}, permute);
}

double Population::calc_link_dis_recess(int* pair, const TPhenDB& phenotypes, settings& run, long& permutationsDone,
                                        double& chiSquare, double& lnLikelihoodLD, double& lnLikelihoodLE, const int&,
                                        const long& numPermutations, const int& maxIterations,
                                        const double& epsilon) {
    TPopHaploDB first, second;
    // Each locus gets its own EM run and its own table, so neither table carries any association
    // between the two loci, as the null hypothesis demands.
    auto estimate_loci = [&](int) {
        for (int which = 0; which < 2; ++which) {
            // Same layout as pair: the count, here 1, then the locus index.
            const int locus[2] = {1, pair[1 + which]};
            TPhenDB one;
            one.create_temp_PhenDB(locus, phenotypes);
            TPopHaploDB& db = which == 0 ? first : second;
            int maxima = 0;
            double F = 0.0;
            calc_ML_hapl_freq_hill95_LD(one, db, run, maxima, 0, F, nullptr, nullptr, 0, run.InitialCondEMLD,
                                        maxIterations, epsilon);
        }
    };
    // Holds references because both tables are still empty when this object is built;
    // estimate_loci fills them inside null_test.
    struct Resample {
        TPopHaploDB& first;
        TPopHaploDB& second;
        TAlleleDB* alleles;
        bool counts_impossible = true;
        void operator()(TPhenDB& work, int n) const {
            long seed = 1;
            work.resample(n, first, second, seed, alleles);
            work.convert_freq_to_real();
        }
    } resample{first, second, alleleDB};
    // Skips only when both loci are monomorphic, while the permutation test skips as soon as one
    // is.
    return null_test(*this, pair, phenotypes, run, permutationsDone, chiSquare, lnLikelihoodLD, lnLikelihoodLE,
                     numPermutations, maxIterations, epsilon, "Population::calc_link_dis_recess()", both_monomorphic,
                     estimate_loci, resample);
}

void Population::make_xl_file(const char* fileName, int numLoci, const int* linkedCounts) {
    // Append mode lets successive populations add their blocks to one file.
    std::ofstream out(fileName, std::ios::app);
    out << "Histogram for population : " << name << "\n\n";
    out << "Loci \t  Number of linked loci\t Polymorphic Locus" << "\n";
    for (int i = 0; i < numLoci; ++i)
        out << i << "\t" << linkedCounts[i] << "\t" << (polymorphic(*this, i) ? "1" : "0") << "\n";
    out << "\n\n";
}

void Population::calc_all_link_dis(std::fstream&, const TPhenDB& phenotypes, settings& run, const int& initialConditions,
                                   const long& numPermutations, const int& maxIterations, const double& epsilon) {
    const int L = phenotypes.num_loci();
    std::vector<int> linked(static_cast<std::size_t>(L > 0 ? L : 0), 0);
    // Visits each unordered pair once: three loci give (0,1), (0,2) and (1,2).
    for (int j = 1; j < L; ++j)
        for (int k = 0; k < j; ++k) {
            int pair[3] = {2, k, j};
            // Reset for each pair because the error and stop paths leave it unwritten; the
            // comparison below would otherwise judge the previous pair's P value.
            run.ldPValue = 1.0;
            long done = 0;
            double chi = 0.0, lnLD = 0.0, lnLE = 0.0;
            if (run.RecessiveAllelesEM != 0)
                calc_link_dis_recess(pair, phenotypes, run, done, chi, lnLD, lnLE, initialConditions, numPermutations,
                                     maxIterations, epsilon);
            else
                calc_link_dis_prob(pair, phenotypes, run, done, chi, lnLD, lnLE, initialConditions, numPermutations,
                                   maxIterations, epsilon);
            // Reads the settings, not the return value, which is 0.0 after an error. The
            // comparison is strict, so a P value equal to the level is not linked.
            if (run.SignificanceLevelLD > run.ldPValue) {
                ++linked[static_cast<std::size_t>(j)];
                ++linked[static_cast<std::size_t>(k)];
            }
        }
    if (run.PrintFlagHistogramLD != 0 && !run.ldHistoFileName.is_null())
        make_xl_file(run.ldHistoFileName.c_str(), L, linked.data());
    // Any flag but 3 becomes 2, so a call that starts at 0 writes nothing and the next one with
    // these settings does.
    if (run.PrintFlagHistogramLD != 3) run.PrintFlagHistogramLD = 2;
}

}  // namespace ombrecalc
