#ifndef OMBRECALC_EM_ESTIMATOR_H
#define OMBRECALC_EM_ESTIMATOR_H

#include "haplotypes/phenotype.h"
#include "haplotypes/pop_haplotype.h"
#include "project/allele_db.h"

namespace ombrecalc {

class Population;
class settings;

// Maximum-likelihood haplotype frequencies of unphased multi-locus genotypes
// by the EM algorithm, restarted from random frequencies. Every caller (the
// EM driver and its zipper, the bootstrap, the locus-by-locus and pair
// estimations, the linkage-disequilibrium tests, the AMOVA's and the genotype
// assignment's estimations) goes through estimate_haplotype_frequencies, or
// through Population::calc_ML_hapl_freq_hill95_LD, which fills the sample's
// part from the sample.

// What the estimator takes from the sample.
struct EMSample {
    TAlleleDB* alleles = nullptr;  // the sample's allele database (recessive alleles, locus marks)
    char missing = '?';            // the missing-data character
    double geneCopies = 0.0;       // G, the divisor of the frequency update
    int recessive = 0;             // hidden recessive alleles considered
};

struct EMOptions {
    // Genotype probabilities with an inbreeding coefficient F; with it on, a
    // given F of exactly 0 is estimated, any other stays fixed.
    int inbreeding = 0;
    double inbreedingCoeff = 0.0;
    // The zipper's previous estimate and the mask, by locus number, of the
    // loci it covers: only resolutions whose restrictions to those loci have
    // a positive frequency there are built.
    TPopHaploDB* previous = nullptr;
    const int* previousMask = nullptr;
    // Drops the monomorphic loci from the stored haplotypes once built.
    int compact = 0;
    int runs = 1;
    int maxIterations = 1000;
    // A run ends once the summed absolute change of the frequencies in one
    // iteration falls below it.
    double epsilon = 1e-7;
};

struct EMResult {
    // The best run's log-likelihood; impossible_ln_likelihood when no run
    // became the best, stopped_ln_likelihood after a stop request, 0 when the
    // working memory could not be had.
    double lnLikelihood = impossible_ln_likelihood;
    // The number of distinct final log-likelihoods (within 1e-6).
    int distinctMaxima = 0;
    // A run became the best: the database holds its frequencies and, when F
    // was estimated, inbreedingCoeff its F.
    bool bestRunFound = false;
    double inbreedingCoeff = 0.0;
    // Iterations made over all runs.
    long iterations = 0;
};

inline constexpr double stopped_ln_likelihood = -1000.0;

// The sample's part: its allele database, missing-data character, number of
// gene copies and recessive-alleles switch.
EMSample em_sample_of(const Population& sample);

// Builds the resolutions of every phenotype into `haplotypes` (each
// compatible haplotype once, in the order of first entry), makes the runs
// and leaves the best run's frequencies in the database. Each run adds 100
// to the run's work done and shows the progress line. Without a best run the
// database keeps the frequencies it holds. Every phenotype's resolutions and
// probability are those of the last E-step of the last run.
EMResult estimate_haplotype_frequencies(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                        const EMSample& sample, const EMOptions& options);

}  // namespace ombrecalc

#endif
