#include "haplotypes/em_estimator.h"

#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "run/settings.h"

namespace ombrecalc {

namespace {

constexpr int start_spread = 1000;

// Drops from every stored haplotype the alleles of the loci the reference
// haplotype marks monomorphic. Without marks nothing is dropped.
void compact_haplotypes(TPopHaploDB& haplotypes, const EMSample& sample) {
    haplotypes.build_reference_haplotype(sample.alleles, sample.missing);
    const std::vector<int>& marks = haplotypes.locus_marks();
    if (marks.empty()) return;
    for (long i = 0; i < haplotypes.count(); ++i) {
        MY_TIArrayAsVector<TAllele>& alleles = haplotypes[i]->alleles;
        long removed = 0;
        for (std::size_t locus = 0; locus < marks.size(); ++locus) {
            if (marks[locus] != 0) continue;
            const long at = static_cast<long>(locus) - removed;
            if (at < alleles.count()) {
                alleles.Remove(at);
                ++removed;
            }
        }
    }
}

// The iteration's working copy of the databases: haplotypes by position,
// resolutions as pairs of positions, phenotypes as runs of resolutions. The
// arithmetic is that of the databases' own fields, in their order; the
// objects get the values back after every run.
class Working {
public:
    Working(TPhenDB& phenotypes, TPopHaploDB& haplotypes) : _phenotypes(phenotypes), _haplotypes(haplotypes) {
        const long H = haplotypes.count();
        std::unordered_map<const TPopHaplotype*, int> position;
        position.reserve(static_cast<std::size_t>(H) * 2);
        for (long i = 0; i < H; ++i) position.emplace(haplotypes[i], static_cast<int>(i));
        freq.assign(static_cast<std::size_t>(H), 0.0);
        old.assign(static_cast<std::size_t>(H), 0.0);
        share.assign(static_cast<std::size_t>(H), 0.0);
        acc.assign(static_cast<std::size_t>(H), 0.0);
        const long P = phenotypes.count();
        first.reserve(static_cast<std::size_t>(P) + 1);
        for (long p = 0; p < P; ++p) {
            const TPhenotype& ph = *phenotypes[p];
            first.push_back(static_cast<long>(h1.size()));
            count.push_back(ph.abs_freq);
            single.push_back(static_cast<char>(ph.single_genotype != 0 && ph.genotypes.count() > 0));
            prob.push_back(ph.prob);
            for (long g = 0; g < ph.genotypes.count(); ++g) {
                const TGenotype& r = *ph.genotypes[g];
                h1.push_back(position.at(r.hapl1));
                h2.push_back(position.at(r.hapl2));
                exp.push_back(r.exp_freq);
            }
        }
        first.push_back(static_cast<long>(h1.size()));
    }

    void take_start() {
        for (std::size_t i = 0; i < freq.size(); ++i) {
            freq[i] = _haplotypes[static_cast<long>(i)]->freq;
            old[i] = _haplotypes[static_cast<long>(i)]->old_freq;
        }
    }

    // Autozygous shares of the homozygous phenotypes under F; their total.
    double inbred_shares(double F) {
        std::fill(share.begin(), share.end(), 0.0);
        double total = 0.0;
        for (std::size_t p = 0; p + 1 < first.size(); ++p) {
            if (!single[p]) continue;
            const int h = h1[static_cast<std::size_t>(first[p])];
            const double s = F * count[p] / ((1.0 - F) * freq[static_cast<std::size_t>(h)] + F);
            share[static_cast<std::size_t>(h)] += s;
            total += s;
        }
        return total;
    }

    // E-step and M-step, phenotype by phenotype: the expected resolution
    // frequencies from the current frequencies, then each phenotype's share
    // of its haplotypes into the accumulators.
    template <bool Inbred>
    void expect_and_maximise(double F) {
        std::fill(acc.begin(), acc.end(), 0.0);
        const double* f = freq.data();
        double* a = acc.data();
        const std::size_t P = first.size() - 1;
        for (std::size_t p = 0; p < P; ++p) {
            const long begin = first[p];
            const long end = first[p + 1];
            const double n = count[p];
            if (begin == end) {  // no resolution: probability 0, nothing to share
                prob[p] = 0.0;
                continue;
            }
            if (single[p]) {
                const int h = h1[static_cast<std::size_t>(begin)];
                const double ph = f[h];
                const double P1 = Inbred ? F * ph + (1.0 - F) * ph * ph : ph * ph;
                exp[static_cast<std::size_t>(begin)] = P1;
                prob[p] = P1;
                a[h] += 2.0 * n;
                continue;
            }
            double sum = 0.0;
            for (long r = begin; r < end; ++r) {
                const int x = h1[static_cast<std::size_t>(r)];
                const int y = h2[static_cast<std::size_t>(r)];
                const double p1 = f[x];
                double e;
                if (x == y) {
                    e = Inbred ? F * p1 + (1.0 - F) * p1 * p1 : p1 * p1;
                } else {
                    e = Inbred ? 2.0 * (1.0 - F) * p1 * f[y] : 2.0 * p1 * f[y];
                }
                exp[static_cast<std::size_t>(r)] = e;
                sum += e;
            }
            prob[p] = sum;
            if (end - begin == 1) {
                a[h2[static_cast<std::size_t>(begin)]] += n;
                a[h1[static_cast<std::size_t>(begin)]] += n;
                continue;
            }
            for (long r = begin; r < end; ++r) {
                const double w = exp[static_cast<std::size_t>(r)] * n / sum;
                a[h2[static_cast<std::size_t>(r)]] += w;
                a[h1[static_cast<std::size_t>(r)]] += w;
            }
        }
    }

    // New frequencies; the summed absolute change.
    template <bool Inbred>
    double update(double G, double A) {
        double d = 0.0;
        for (std::size_t i = 0; i < freq.size(); ++i) {
            const double next = Inbred ? (acc[i] - share[i]) / (G - A) : acc[i] / G;
            d += std::fabs(next - old[i]);
            freq[i] = next;
            old[i] = next;
        }
        return d;
    }

    // The sum of n ln P over the phenotypes; impossible as soon as one P is
    // not positive.
    double ln_likelihood() const {
        double ln = 0.0;
        for (std::size_t p = 0; p < prob.size(); ++p) {
            if (!(prob[p] > 0.0)) return impossible_ln_likelihood;
            ln += count[p] * std::log(prob[p]);
        }
        return ln;
    }

    void give_back_frequencies(bool withShares) {
        for (std::size_t i = 0; i < freq.size(); ++i) {
            TPopHaplotype& h = *_haplotypes[static_cast<long>(i)];
            h.freq = freq[i];
            h.old_freq = old[i];
            if (withShares) h.inbred_share = share[i];
        }
    }

    void give_back_probabilities() {
        for (std::size_t p = 0; p + 1 < first.size(); ++p) {
            TPhenotype& ph = *_phenotypes[static_cast<long>(p)];
            ph.prob = prob[p];
            for (long g = 0; g < ph.genotypes.count(); ++g)
                ph.genotypes[g]->exp_freq = exp[static_cast<std::size_t>(first[p] + g)];
        }
    }

    std::vector<double> freq, old, share, acc;

private:
    TPhenDB& _phenotypes;
    TPopHaploDB& _haplotypes;
    std::vector<int> h1, h2;
    std::vector<double> exp;
    std::vector<long> first;
    std::vector<double> count;
    std::vector<char> single;
    std::vector<double> prob;
};

void build_resolutions(TPhenDB& phenotypes, TPopHaploDB& haplotypes, const EMSample& sample,
                       const EMOptions& options) {
    const bool previousIndexed = options.previous != nullptr && options.previous->index_searching();
    haplotypes.index_search(true);
    if (options.previous != nullptr && !previousIndexed) options.previous->index_search(true);
    for (long p = 0; p < phenotypes.count(); ++p) {
        TPhenotype& ph = *phenotypes[p];
        if (options.previous != nullptr)
            ph.build_compatible_genotypes(*options.previous, options.previousMask, haplotypes, sample.alleles,
                                          sample.recessive, 0.0);
        else
            ph.build_genotypes(haplotypes, sample.alleles, sample.recessive, false);
    }
    haplotypes.index_search(false);
    if (options.previous != nullptr && !previousIndexed) options.previous->index_search(false);
}

}  // namespace

EMResult estimate_haplotype_frequencies(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run,
                                        const EMSample& sample, const EMOptions& options) {
    EMResult result;
    result.inbreedingCoeff = options.inbreedingCoeff;
    if (run.EMCheckPhenRedundancy != 0) phenotypes.check_pheno_redundancy();
    // Resolutions left from an estimation against another database would
    // point into it; every estimation builds its own.
    for (long p = 0; p < phenotypes.count(); ++p) {
        phenotypes[p]->genotypes.Flush();
        phenotypes[p]->num_genotypes = 0;
    }
    build_resolutions(phenotypes, haplotypes, sample, options);
    if (options.compact != 0) compact_haplotypes(haplotypes, sample);

    Working* work = nullptr;
    std::vector<double> best;
    try {
        work = new Working(phenotypes, haplotypes);
        best.assign(static_cast<std::size_t>(haplotypes.count()) + 2, 0.0);
    } catch (const std::bad_alloc&) {
        delete work;
        E.error(MEMORY, "Population::calc_ML_hapl_freq_hill95_LD()", 0);
        result.lnLikelihood = 0.0;
        return result;
    }

    const bool inbred = options.inbreeding != 0;
    const bool estimating = inbred && options.inbreedingCoeff == 0.0;
    const double N = phenotypes.nb_individuals();
    const double G = sample.geneCopies;
    double bestL = impossible_ln_likelihood;
    double bestF = 0.0;
    std::vector<double> maxima;
    long seed = 1;
    int made = 0;
    for (int r = 0; r < options.runs; ++r) {
        if (run.stopRequested != 0) {
            result.lnLikelihood = stopped_ln_likelihood;
            break;
        }
        haplotypes.assign_rand_init_freq(start_spread);
        work->take_start();
        double F = estimating ? ran3(&seed) / 3.0 : inbred ? options.inbreedingCoeff : 0.0;
        for (int it = 0; it < options.maxIterations; ++it) {
            double d;
            if (inbred) {
                const double A = work->inbred_shares(F);
                if (estimating && N > 0.0) F = A / N;
                work->expect_and_maximise<true>(F);
                d = work->update<true>(G, A);
            } else {
                work->expect_and_maximise<false>(F);
                d = work->update<false>(G, 0.0);
            }
            if (d < options.epsilon) break;
        }
        work->give_back_frequencies(inbred);
        ++made;
        const double L = work->ln_likelihood();
        if (L > bestL) {
            for (std::size_t i = 0; i < work->freq.size(); ++i) best[i] = work->freq[i];
            bestL = L;
            bestF = F;
            result.bestRunFound = true;
        }
        bool distinct = true;
        for (double e : maxima)
            if (std::fabs(e - L) < 1e-6) distinct = false;
        if (distinct) maxima.push_back(L);
        settings::global_work_done += 100;
        phenotypes.inbreeding_coeff = F;
        settings::print_message();
    }
    if (made > 0) {
        work->give_back_probabilities();
        phenotypes.calc_ln_likelihood();
    }
    delete work;

    result.distinctMaxima = static_cast<int>(maxima.size());
    if (result.bestRunFound) {
        for (long i = 0; i < haplotypes.count(); ++i) haplotypes[i]->freq = best[static_cast<std::size_t>(i)];
        if (estimating) result.inbreedingCoeff = bestF;
    }
    if (result.lnLikelihood != stopped_ln_likelihood) result.lnLikelihood = bestL;
    return result;
}

}  // namespace ombrecalc
