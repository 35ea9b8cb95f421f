#include "haplotypes/em_estimator.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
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
        // Each haplotype's position lends its listing number for the time
        // the resolutions are read.
        std::vector<int> listed(static_cast<std::size_t>(H));
        for (long i = 0; i < H; ++i) {
            listed[static_cast<std::size_t>(i)] = haplotypes[i]->out_number;
            haplotypes[i]->out_number = static_cast<int>(i);
        }
        freq.assign(static_cast<std::size_t>(H), 0.0);
        share.assign(static_cast<std::size_t>(H), 0.0);
        acc.assign(static_cast<std::size_t>(H), 0.0);
        const long P = phenotypes.count();
        long R = 0;
        for (long p = 0; p < P; ++p) R += phenotypes[p]->genotypes.count();
        phen.reserve(static_cast<std::size_t>(P));
        prob.reserve(static_cast<std::size_t>(P));
        pairs.reserve(static_cast<std::size_t>(R));
        exp.reserve(static_cast<std::size_t>(R));
        for (long p = 0; p < P; ++p) {
            const TPhenotype& ph = *phenotypes[p];
            const long n = ph.genotypes.count();
            const Kind kind = n == 0 ? none : ph.single_genotype != 0 ? homozygous : n == 1 ? one : several;
            phen.push_back(Phen{static_cast<long>(pairs.size()), static_cast<long>(pairs.size()) + n, ph.abs_freq, kind});
            prob.push_back(ph.prob);
            for (long g = 0; g < n; ++g) {
                const TGenotype& r = *ph.genotypes[g];
                pairs.push_back(Pair{r.hapl1->out_number, r.hapl2->out_number});
                exp.push_back(r.exp_freq);
            }
        }
        for (long i = 0; i < H; ++i) haplotypes[i]->out_number = listed[static_cast<std::size_t>(i)];
    }

    // The random start the database was given (its old frequencies equal its
    // frequencies).
    void take_start() {
        for (std::size_t i = 0; i < freq.size(); ++i) freq[i] = _haplotypes[static_cast<long>(i)]->freq;
    }

    // Autozygous shares of the homozygous phenotypes under F; their total.
    double inbred_shares(double F) {
        std::fill(share.begin(), share.end(), 0.0);
        double total = 0.0;
        for (const Phen& p : phen) {
            if (p.kind != homozygous) continue;
            const int h = pairs[static_cast<std::size_t>(p.begin)].h1;
            const double s = F * p.n / ((1.0 - F) * freq[static_cast<std::size_t>(h)] + F);
            share[static_cast<std::size_t>(h)] += s;
            total += s;
        }
        return total;
    }

    // E-step and M-step, phenotype by phenotype: the expected resolution
    // frequencies from the current frequencies, then each phenotype's share
    // of its haplotypes into the accumulators.
    // The accumulators start at 0 (update leaves them so).
    template <bool Inbred>
    void expect_and_maximise(double F) {
        const double* __restrict f = freq.data();
        double* __restrict a = acc.data();
        const Pair* __restrict pr = pairs.data();
        double* __restrict e_ = exp.data();
        const std::size_t P = phen.size();
        for (std::size_t p = 0; p < P; ++p) {
            const Phen& ph = phen[p];
            const long begin = ph.begin, end = ph.end;
            switch (ph.kind) {
                case none:  // probability 0, nothing to share
                    prob[p] = 0.0;
                    continue;
                case homozygous: {
                    const int h = pr[begin].h1;
                    const double x = f[h];
                    const double P1 = Inbred ? F * x + (1.0 - F) * x * x : x * x;
                    e_[begin] = P1;
                    prob[p] = P1;
                    a[h] += 2.0 * ph.n;
                    continue;
                }
                default: break;
            }
            double sum = 0.0;
            for (long r = begin; r < end; ++r) {
                const int x = pr[r].h1;
                const int y = pr[r].h2;
                const double p1 = f[x];
                double e;
                if (x == y) {
                    e = Inbred ? F * p1 + (1.0 - F) * p1 * p1 : p1 * p1;
                } else {
                    // 2 p1 p2, the doubling exact at either end
                    e = Inbred ? 2.0 * (1.0 - F) * p1 * f[y] : (p1 * f[y]) * 2.0;
                }
                e_[r] = e;
                sum += e;
            }
            prob[p] = sum;
            if (ph.kind == one) {
                a[pr[begin].h2] += ph.n;
                a[pr[begin].h1] += ph.n;
                continue;
            }
            // Each resolution's share of the phenotype's individuals.
            const double perProbability = ph.n / sum;
            for (long r = begin; r < end; ++r) {
                const double w = e_[r] * perProbability;
                a[pr[r].h2] += w;
                a[pr[r].h1] += w;
            }
        }
    }

    // New frequencies (each also the old one of the next iteration); the
    // summed absolute change. The accumulators go back to 0.
    template <bool Inbred>
    double update(double G, double A) {
        double d = 0.0;
        for (std::size_t i = 0; i < freq.size(); ++i) {
            const double next = Inbred ? (acc[i] - share[i]) / (G - A) : acc[i] / G;
            acc[i] = 0.0;
            d += std::fabs(next - freq[i]);
            freq[i] = next;
        }
        return d;
    }

    // The sum of n ln P over the phenotypes; impossible as soon as one P is
    // not positive.
    double ln_likelihood() const {
        double ln = 0.0;
        for (std::size_t p = 0; p < prob.size(); ++p) {
            if (!(prob[p] > 0.0)) return impossible_ln_likelihood;
            ln += phen[p].n * std::log(prob[p]);
        }
        return ln;
    }

    void give_back_frequencies(bool withShares) {
        for (std::size_t i = 0; i < freq.size(); ++i) {
            TPopHaplotype& h = *_haplotypes[static_cast<long>(i)];
            h.freq = freq[i];
            h.old_freq = freq[i];
            if (withShares) h.inbred_share = share[i];
        }
    }

    void give_back_probabilities() {
        for (std::size_t p = 0; p < phen.size(); ++p) {
            TPhenotype& ph = *_phenotypes[static_cast<long>(p)];
            ph.prob = prob[p];
            for (long g = 0; g < ph.genotypes.count(); ++g)
                ph.genotypes[g]->exp_freq = exp[static_cast<std::size_t>(phen[p].begin + g)];
        }
    }

    std::vector<double> freq, share, acc;

private:
    enum Kind : int { none, homozygous, one, several };
    struct Phen {
        long begin, end;
        double n;
        Kind kind;
    };
    struct Pair {
        int h1, h2;
    };
    TPhenDB& _phenotypes;
    TPopHaploDB& _haplotypes;
    std::vector<Phen> phen;
    std::vector<Pair> pairs;
    std::vector<double> exp;
    std::vector<double> prob;
};

// A phenotype whose gene copies are those of an earlier one, allele for
// allele, gets that one's resolutions again: the same passes would find the
// same entries. Each pass's two entries gain their weight as they would.
// Only where passes never repeat a pair (no recessive alleles), and not for
// a phenotype the builder refused (which reports each time).
class RepeatedPhenotypes {
public:
    explicit RepeatedPhenotypes(bool active) : _active(active) {}

    const TPhenotype* earlier(const TPhenotype& p, long position, TPhenDB& phenotypes) {
        if (!_active || p.hapl1 == nullptr || p.hapl2 == nullptr) return nullptr;
        const std::uint64_t key = TPopHaploDB::tuple_hash(*p.hapl1) * 0x9e3779b97f4a7c15ULL + TPopHaploDB::tuple_hash(*p.hapl2);
        const auto [at, fresh] = _first.emplace(key, position);
        if (fresh) return nullptr;
        const TPhenotype& q = *phenotypes[at->second];
        if (!(*q.hapl1 == *p.hapl1) || !(*q.hapl2 == *p.hapl2)) return nullptr;
        return &q;
    }

    static void copy(TPhenotype& p, const TPhenotype& source) {
        p.num_het_loci = source.num_het_loci;
        p.single_genotype = source.single_genotype;
        p.num_genotypes = source.num_genotypes;
        for (long g = 0; g < source.genotypes.count(); ++g) {
            const TGenotype& r = *source.genotypes[g];
            append_or_end(p.genotypes, new TGenotype{r.hapl1, r.hapl2, 0.0, 0.0}, "TPhenotype::build_genotypes()");
            r.hapl2->freq += 1.0;
            r.hapl1->freq += 1.0;
        }
    }

private:
    bool _active;
    std::unordered_map<std::uint64_t, long> _first;
};

void build_resolutions(TPhenDB& phenotypes, TPopHaploDB& haplotypes, const EMSample& sample,
                       const EMOptions& options) {
    const bool previousIndexed = options.previous != nullptr && options.previous->index_searching();
    haplotypes.index_search(true);
    if (options.previous != nullptr && !previousIndexed) options.previous->index_search(true);
    // Refused for a pass count beyond what the builders take: 2^(m - 1)
    // phase passes of m heterozygous loci.
    const long refusedAbove = options.previous != nullptr ? TPhenotype::max_pass_exponent + 1 : 32;
    RepeatedPhenotypes repeated(sample.recessive == 0);
    for (long p = 0; p < phenotypes.count(); ++p) {
        TPhenotype& ph = *phenotypes[p];
        const TPhenotype* same = repeated.earlier(ph, p, phenotypes);
        if (same != nullptr && same->num_het_loci <= refusedAbove)
            RepeatedPhenotypes::copy(ph, *same);
        else if (options.previous != nullptr)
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
            ++result.iterations;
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
