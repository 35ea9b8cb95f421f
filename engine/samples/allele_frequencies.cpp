/*
 * Turns the haplotype and phenotype counts of a sample into allele frequencies, heterozygosity,
 * homozygosity and mean allele sizes. Population's methods gather a weight per distinct allele at
 * a locus, while the homozygosity and diversity methods of PopGenetics rest on sums of squared
 * haplotype frequencies. Entries of 1 or more are taken as counts and divided by sampleSize,
 * smaller ones as frequencies already. Many results are stored in members as well as returned,
 * some through a pointer to the member, so a later call changes what that pointer shows.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/errors.h"
#include "samples/allele_access.h"
#include "samples/allele_size.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

bool is_missing(const TAllele* allele, char missing) {
    return allele == nullptr || is_missing_name(allele->name, missing);
}

// Distinct alleles by identity, in order of first appearance, each with a
// weight.
template <class Weight>
struct AlleleWeights {
    std::vector<const TAllele*> alleles;
    std::vector<Weight> weights;

    // A linear search over pointers, so two allele objects of the same name stay apart. Both
    // vectors grow together, which keeps weights[i] the weight of alleles[i].
    void add(const TAllele* allele, Weight w) {
        for (std::size_t i = 0; i < alleles.size(); ++i)
            if (alleles[i] == allele) {
                weights[i] += w;
                return;
            }
        alleles.push_back(allele);
        weights.push_back(w);
    }
};

}  // namespace

// Genotypes of unknown phase are counted from the phenotypes, both copies of each, and other data
// from the haplotype list. Only absent alleles are skipped: one named by the missing-data
// character gets a frequency like the rest.
void Population::update_allele_freq() {
    if (alleleDB == nullptr) return;
    const long L = alleleDB->count();
    const bool fromPhenotypes = profile.GenotypicData != 0 && profile.GameticPhase == 0;
    for (long j = 0; j < L; ++j) {
        AlleleWeights<double> list;
        if (fromPhenotypes) {
            for (long p = 0; p < phenotypes.count(); ++p) {
                const TPhenotype* phenotype = phenotypes[p];
                for (const TPopHaplotype* copy : {phenotype->hapl1, phenotype->hapl2})
                    if (const TAllele* a = allele_at(copy, j)) list.add(a, phenotype->abs_freq);
            }
        } else {
            for (long i = 0; i < haplotypes.count(); ++i)
                if (const TAllele* a = allele_at(haplotypes[i]->haploDef, j)) list.add(a, haplotypes[i]->count);
        }
        double sum = 0.0;
        for (double w : list.weights) sum += w;
        // Avoids a division by zero, and the negated test also catches a sum that is not a number.
        // The return ends the whole update: earlier loci have their new frequencies, this one and
        // the later ones keep the old.
        if (list.alleles.empty() || !(sum > 0.0)) {
            E.error(ERROR, "Population::update_allele_freq()", 158);
            return;
        }
        // Weights 3 and 1 become 0.75 and 0.25. The result is written into the allele objects
        // themselves, which the list holds through const pointers.
        for (std::size_t a = 0; a < list.alleles.size(); ++a)
            const_cast<TAllele*>(list.alleles[a])->frequency = list.weights[a] / sum;
    }
}

// A phenotype lacking either allele is left out entirely, so typed counts individuals with both.
// For one AA and one AB individual the allele counts are 3 and 1: observed is 1/2 and expected is
// 4 * (1 - 10/16) / 3 = 0.5.
void Population::compute_locus_heterozygosity(const int& locus, double& observed, double& expected, int& typed) {
    const char missing = profile.MissingData;
    AlleleWeights<std::int64_t> counts;
    std::int64_t N = 0, heterozygotes = 0;
    for (long p = 0; p < phenotypes.count(); ++p) {
        const TPhenotype* phenotype = phenotypes[p];
        const TAllele* a1 = allele_at(phenotype->hapl1, locus);
        const TAllele* a2 = allele_at(phenotype->hapl2, locus);
        if (is_missing(a1, missing) || is_missing(a2, missing)) continue;
        const auto w = static_cast<std::int64_t>(phenotype->abs_freq);
        N += w;
        if (a1 != a2) heterozygotes += w;
        counts.add(a1, w);
        counts.add(a2, w);
    }
    typed = static_cast<int>(N);
    // Without typed individuals the divisions below would be by zero; from one individual on,
    // copies - 1 is at least 1.
    if (N == 0) {
        observed = expected = 0.0;
        return;
    }
    double sumSquares = 0.0;
    for (std::int64_t c : counts.weights) sumSquares += static_cast<double>(c * c);
    const double copies = 2.0 * static_cast<double>(N);
    observed = static_cast<double>(heterozygotes) / static_cast<double>(N);
    expected = copies * (1.0 - sumSquares / (copies * copies)) / (copies - 1.0);
}

// Sums p^2 and p^3 over the haplotype classes when these are marked, otherwise over the entries.
// With a sample size of 10, an entry of 3 and one of 0.3 both mean p = 0.3. The cubes are handed
// out only when the caller passes a pointer.
double PopGenetics::squared_frequencies(double* cubed) const {
    const double n = sampleSize;
    double s2 = 0.0, s3 = 0.0;
    auto add = [&](double c) {
        const double p = c >= 1.0 ? c / n : c;
        s2 += p * p;
        s3 += p * p * p;
    };
    if (haplotypeClassesMarked) {
        for (double c : haplotype_class_counts()) add(c);
    } else {
        for (long i = 0; i < haplotypes.count(); ++i) add(haplotypes[i]->count);
    }
    if (cubed != nullptr) *cubed = s3;
    return s2;
}

double* PopGenetics::calc_sample_homozygosity() {
    const double n = sampleSize;
    // One gene copy is also one distinct haplotype; it has no diversity.
    if (n <= 1.0) {
        geneDiversity = 0.0;
        homozygosity = 1.0;
        return &homozygosity;
    }
    // When all copies differ, the sum of squares is 1/n and the formula below would give exactly
    // 1, so the answer is set without rounding. This exit and the one above leave sumSquaredFreqs
    // as it was.
    if (distinct_haplotypes() == n) {
        homozygosity = 0.0;
        geneDiversity = 1.0;
        return &homozygosity;
    }
    sumSquaredFreqs = squared_frequencies();
    // Counts 3 and 2 give n = 5, a sum of squares of 0.52 and H = 1.25 * 0.48 = 0.6. The cap that
    // follows keeps the homozygosity from falling below 0.
    double H = n / (n - 1.0) * (1.0 - sumSquaredFreqs);
    if (H > 1.0) H = 1.0;
    geneDiversity = H;
    homozygosity = 1.0 - H;
    return &homozygosity;
}

namespace {

double list_squares(const FrequencyList& list, double n) {
    double F = 0.0;
    for (long i = 0; i < list.count(); ++i) {
        const double c = list[i]->frequency();
        const double p = c >= 1.0 ? c / n : c;
        F += p * p;
    }
    return F;
}

}  // namespace

// Leaves the stored gene diversity and homozygosity alone, but calc_F sets ewObservedF on the way,
// except when one of the two early returns is taken.
double PopGenetics::calc_sample_homozygosity(const FrequencyList& list) {
    const double n = sampleSize;
    if (n <= 1.0) return 1.0;
    if (list.count() == n) return 0.0;
    const double H = n / (n - 1.0) * (1.0 - calc_F(list));
    return H > 1.0 ? 0.0 : 1.0 - H;
}

double* PopGenetics::calc_sample_sd_heterozygosity() {
    const double n = sampleSize;
    double s3 = 0.0;
    const double s2 = squared_frequencies(&s3);
    sumSquaredFreqs = s2;
    if (n <= 1.0) {
        geneDiversitySd = 0.0;
        return &geneDiversitySd;
    }
    // For counts 3 and 2, s2 = 0.52 and s3 = 0.28, so v = 0.1 * (6 * 0.0096 + 0.2496) = 0.03072
    // and the s.d. is about 0.175. A v at or below zero is taken as 0 before the root.
    const double v = 2.0 / (n * (n - 1.0)) * (2.0 * (n - 2.0) * (s3 - s2 * s2) + s2 - s2 * s2);
    geneDiversitySd = v > 0.0 ? std::sqrt(v) : 0.0;
    return &geneDiversitySd;
}

double* PopGenetics::calc_F() {
    sumSquaredFreqs = squared_frequencies();
    return &sumSquaredFreqs;
}

double PopGenetics::calc_F(const FrequencyList& list) { return ewObservedF = list_squares(list, sampleSize); }

// Expected number of distinct alleles among n copies for a given theta, the sum of theta / (theta
// + i): theta 1 and n 3 give 1 + 1/2 + 1/3. The early return covers theta 0, whose first term
// would be 0/0.
double PopGenetics::k_est(const double& theta, const int& n) {
    if (theta <= 0.0) return expectedNumAlleles = 1.0;
    double e = 0.0;
    for (int i = 0; i < n; ++i) e += theta / (theta + i);
    return expectedNumAlleles = e;
}

// Adds one mean per locus, 0 where no allele is typed, so that positions in meanAlleleSizes match
// locus numbers. Phenotypes are preferred when there are individuals. Sizes 10 twice and 13 once
// give 33 / 3 = 11.
void PopGenetics::computeMeanAlleleSizes() {
    // Comes first because numLoci sizes the list and bounds the loop.
    settle_num_loci();
    meanAlleleSizes.Reallocate(numLoci > 0 ? numLoci : 0);
    const char missing = profile.MissingData;
    const bool fromPhenotypes = phenotypes.nb_individuals() > 0;
    for (int l = 0; l < numLoci; ++l) {
        double total = 0.0, sum = 0.0;
        auto add = [&](const TAllele* allele, double count) {
            if (is_missing(allele, missing)) return;
            total += count;
            sum += allele_size(allele->name) * count;
        };
        if (fromPhenotypes) {
            for (long p = 0; p < phenotypes.count(); ++p) {
                const TPhenotype* phenotype = phenotypes[p];
                add(allele_at(phenotype->hapl1, l), phenotype->abs_freq);
                add(allele_at(phenotype->hapl2, l), phenotype->abs_freq);
            }
        } else {
            for (long i = 0; i < haplotypes.count(); ++i)
                if (haplotypes[i]->count != 0) add(allele_at(haplotypes[i]->haploDef, l), haplotypes[i]->count);
        }
        meanAlleleSizes.Add(total != 0.0 ? sum / total : 0.0);
    }
}

}  // namespace ombrecalc
