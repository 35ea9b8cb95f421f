#ifndef OMBRECALC_IND_LIKELIHOOD_H
#define OMBRECALC_IND_LIKELIHOOD_H

#include <vector>

namespace ombrecalc {

class Population;
class Samples;
class settings;

// The genotype assignment test: the log-likelihood of every individual's
// multi-locus genotype in each sample of the level, from allele frequencies
// estimated sample by sample and locus by locus with the EM estimator. The
// frequencies live in the alleles' per-sample arrays for the length of run;
// an allele absent from sample k counts with 1 - 0.95^(1 / (2 n_k)), n_k the
// sample's genotype entries. Only genotypic data are assessed (their phase
// treated as unknown by the caller); the results go to the report stream.
class IndLikelihood {
public:
    // replacement: the starting value of replacement_freq. Neither the
    // settings nor the samples are owned.
    IndLikelihood(double replacement, settings& run, Samples& samples);
    IndLikelihood(const IndLikelihood&) = delete;
    IndLikelihood& operator=(const IndLikelihood&) = delete;

    // The frequencies, every sample's log-likelihoods, then no allele keeps
    // a per-sample array. Always 1.
    int run();
    // The per-sample frequency of every allele, by EM on each sample's
    // genotypes cut to one locus at a time.
    void calc_alleles_freqs();
    // The log-likelihoods of pop's individuals in every sample, into
    // log_likelihoods and the report.
    void likelihood_in_a_pop(Population* pop);

    double replacement_freq;
    int column_width = 10;
    // Per sample evaluated, per individual in list order, per sample k.
    std::vector<std::vector<std::vector<double>>> log_likelihoods;

private:
    settings* the_settings;
    Samples* samples;
};

}  // namespace ombrecalc

#endif
