/*
 * Computes how likely each individual's genotype is in every sample, from allele frequencies
 * estimated in those samples. run first has calc_alleles_freqs write the frequencies into arrays
 * held by the alleles, indexed by sample, then has likelihood_in_a_pop read them back through the
 * individuals' allele pointers, and finally drops the arrays. The two steps are linked through the
 * allele objects alone, so estimates and individuals must refer to the same ones.
 */
#include "comparisons/ind_likelihood.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include "foundation/errors.h"
#include "haplotypes/phenotype.h"
#include "haplotypes/pop_haplotype.h"
#include "project/allele_db.h"
#include "project/samples.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

namespace {

// The natural logarithm of 0.95, so that exp(ln095 / m) is the m-th root of 0.95.
constexpr double ln095 = -0.05129329438755058;

// The run's database takes precedence. Otherwise the first sample's is used for all samples, and
// the result is null when there is no sample.
TAlleleDB* allele_database(settings& run, Samples& samples) {
    if (run.alleleDatabase != nullptr) return run.alleleDatabase;
    return samples.count() > 0 ? samples[0]->alleleDB : nullptr;
}

bool genotypic(const Samples& samples) { return samples.profile.GenotypicData != 0; }

}  // namespace

// Keeps the addresses of both references, so the settings and the samples must outlive this
// object. The replacement value is overwritten as soon as a likelihood is computed.
IndLikelihood::IndLikelihood(double replacement, settings& run, Samples& collection)
    : replacement_freq(replacement), the_settings(&run), samples(&collection) {}

int IndLikelihood::run() {
    const long S = samples->count();
    // Emptied first because likelihood_in_a_pop appends one block per sample; a second run would
    // otherwise add to the first.
    log_likelihoods.clear();
    if (genotypic(*samples)) {
        calc_alleles_freqs();
        if (std::fstream* out = the_settings->resultStream) {
            *out << "\n== Genotype assignment test\n\nSamples:\n";
            for (long i = 0; i < S; ++i) *out << "  " << (i + 1) << ": " << (*samples)[i]->name.c_str() << '\n';
        }
        for (long i = 0; i < S; ++i) likelihood_in_a_pop((*samples)[i]);
    }
    // Done for data that are not genotypic as well, so arrays made before the call do not survive
    // it either.
    if (TAlleleDB* db = allele_database(*the_settings, *samples)) db->reset_all_pop_freqs();
    return 1;
}

void IndLikelihood::calc_alleles_freqs() {
    TAlleleDB* db = allele_database(*the_settings, *samples);
    if (db == nullptr) return;
    const int S = static_cast<int>(samples->count());
    db->create_pop_freq_vector(S);
    // Every allele must have its array before any estimation starts, since the results are written
    // straight into it.
    for (long l = 0; l < db->count(); ++l)
        for (long a = 0; a < (*db)[l]->count(); ++a)
            if (!(*(*db)[l])[a]->pop_freqs) {
                E.error(MEMORY, "IndLikelihood::calc_alleles_freqs()", 0);
                return;
            }
    const int L = static_cast<int>(db->count());
    settings& run = *the_settings;
    for (int j = 0; j < S; ++j) {
        Population& sample = *(*samples)[j];
        for (int l = 0; l < L; ++l) {
            const int locus[2] = {1, l};
            TPhenDB oneLocus;
            oneLocus.create_temp_PhenDB(locus, sample.phenotypes);
            TPopHaploDB estimate;
            int maxima = 0;
            double F = 0.0;
            sample.calc_ML_hapl_freq_hill95_LD(oneLocus, estimate, run, maxima, 0, F, nullptr, nullptr, 0,
                                               run.InitialConditionsEM, run.MaximumNumOfIterationsEM, 1e-7);
            // Each estimated haplotype spans one locus, so its frequency is that of its first
            // allele. An allele that does not occur in the estimate is not written here.
            for (long h = 0; h < estimate.count(); ++h) {
                const TPopHaplotype* haplotype = estimate[h];
                if (haplotype->alleles.count() < 1) continue;
                TAllele* allele = haplotype->alleles[0];
                if (allele != nullptr && allele->pop_freqs && static_cast<int>(allele->pop_freqs->size()) > j)
                    (*allele->pop_freqs)[static_cast<std::size_t>(j)] = haplotype->freq;
            }
            oneLocus.destroy();
        }
    }
}

void IndLikelihood::likelihood_in_a_pop(Population* pop) {
    const long S = samples->count();
    // The reference stays valid because nothing is appended to log_likelihoods until this method
    // returns.
    std::vector<std::vector<double>>& rows = log_likelihoods.emplace_back();
    std::fstream* out = the_settings->resultStream;
    if (out != nullptr)
        *out << "\nLog-likelihoods of the genotypes of sample " << pop->name.c_str() << " in every sample:\n";
    for (long i = 0; i < pop->phenotypes.count(); ++i) {
        const TPhenotype& individual = *pop->phenotypes[i];
        std::vector<double>& row = rows.emplace_back();
        for (long k = 0; k < S; ++k) {
            const double n = static_cast<double>((*samples)[k]->phenotypes.count());
            // The frequency whose chance of leaving an allele unseen in 2n gene copies is 0.95:
            // for n = 2 it is 1 - 0.95^(1/4), about 0.0127. For n = 0 the exponent is minus
            // infinity and the value becomes 1. The member keeps the value of the last sample
            // evaluated.
            replacement_freq = 1.0 - std::exp(ln095 / (2.0 * n));
            // A null allele, a missing array and a frequency below 1e-15 all give the replacement,
            // which keeps an unseen allele from turning the product into 0.
            auto frequency = [&](const TAllele* a) {
                const double f = a != nullptr && a->pop_freqs && static_cast<long>(a->pop_freqs->size()) > k
                                     ? (*a->pop_freqs)[static_cast<std::size_t>(k)]
                                     : 0.0;
                return f < 1e-15 ? replacement_freq : f;
            };
            double G = 1.0;
            const long loci = individual.hapl1 != nullptr ? individual.hapl1->alleles.count() : 0;
            for (long l = 0; l < loci; ++l) {
                const TAllele* a1 = individual.hapl1->alleles[l];
                const TAllele* a2 = individual.hapl2 != nullptr ? individual.hapl2->alleles[l] : nullptr;
                G = G * frequency(a1) * frequency(a2);
                // Two different alleles can be inherited in two ways, hence the factor 2: with
                // both at 0.5 the locus contributes 2 * 0.25 = 0.5. Alleles are compared by
                // address, so equal alleles must be one object.
                if (a1 != a2) G = 2.0 * G;
            }
            row.push_back(std::log(G));
        }
        if (out != nullptr) {
            *out << std::setw(column_width) << individual.name.c_str() << std::fixed << std::setprecision(3);
            for (double v : row) *out << ' ' << std::setw(column_width) << v;
            *out << std::defaultfloat << std::setprecision(6) << '\n';
        }
    }
}

}  // namespace ombrecalc
