// The pairwise comparisons of the samples of an AMOVA: for every pair the
// two-sample AMOVA of their pooled gene copies with its permutation test,
// the mean numbers of pairwise differences, delta-mu squared and the
// divergence times under unequal sizes.

#include "comparisons/pair_dist.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <iterator>
#include <new>
#include <ostream>
#include <tuple>

#include "comparisons/amova.h"
#include "comparisons/broyden.h"
#include "comparisons/mantel.h"
#include "foundation/errors.h"
#include "foundation/machine_memory.h"
#include "foundation/random_numbers.h"
#include "project/dist_mat.h"
#include "project/samples.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

// Place name given with error reports, from compare_pairs as well as CalcPairDist.
constexpr const char* where = "Amova::CalcPairDist()";

// Checks the size after create, so a matrix that did not reach n rows becomes a bad_alloc here
// rather than a bad index later.
void make(TriMat& m, int n) {
    m.create(n);
    if (m.dim() != n) throw std::bad_alloc();
}

// Returns null for an output that was not asked for, so code that uses the matrix must test the
// same setting first.
std::unique_ptr<TriMat> optional(bool wanted, int n) {
    if (!wanted) return nullptr;
    auto m = std::make_unique<TriMat>(0);
    make(*m, n);
    return m;
}

// The layout, its length and the counts must all come from this one list; mixing the two lists
// would make the array and its computed length disagree.
const HaplotypeList& list_of(const Population& p) {
    return p.profile.GenotypicData ? p.individualGametes : p.haplotypes;
}

// The gene copies a sample's list lays out.
int laid_out(const Population& p) {
    const HaplotypeList& list = list_of(p);
    long copies = 0;
    for (long e = 0; e < list.count(); ++e)
        if (list[e] != nullptr && list[e]->count > 0) copies += list[e]->count;
    // Capped at INT_MAX, so a sample that is too large still reaches refuse_layout and is reported
    // there.
    return copies < INT_MAX ? static_cast<int>(copies) : INT_MAX;
}

double draw() {
    // ran3 takes its seed argument by address, so a fresh positive one is passed on each call.
    long one = 1;
    return ran3(&one);
}

// The permutation test shuffles the gene copies of each pair laid out in
// one array of ints: refused, naming the larger sample, when a pair has
// more copies than an int counts or than this machine holds.
void refuse_layout(const std::vector<Population*>& byIndex, const std::vector<int>& length, long pairLength) {
    // The extra element matches the one added when genes is allocated. With 4-byte ints, 3000
    // copies need 12004 bytes.
    const double bytes = (static_cast<double>(pairLength) + 1.0) * sizeof(int);
    if (pairLength < INT_MAX && machine_can_hold(bytes)) return;
    const std::size_t largest =
        static_cast<std::size_t>(std::max_element(length.begin(), length.end()) - length.begin());
    report_bad_input("sample '" + std::string(byIndex[largest]->name.c_str()) + "' has " +
                     std::to_string(length[largest]) + " gene copies: the permutation test of NumPermutationsFST lays " +
                     std::to_string(pairLength) + " copies of a pair out, " +
                     std::to_string(static_cast<long long>(bytes / 1048576.0)) + " MB, more than " +
                     (pairLength < INT_MAX ? "the " + std::to_string(static_cast<long long>(machine_memory() / 1048576.0)) +
                                                 " MB of this machine"
                                           : std::string("2147483647 copies")));
    // CalcPairDist catches this, reports a memory error and throws it on.
    throw std::bad_alloc();
}

}  // namespace

// The matrices start empty and get their size in the body, where make can check it. R is a full
// square because its two halves hold different values: the mean differences between samples above
// the diagonal, the corrected ones below, and those within samples on it.
PairMatrices::PairMatrices(int size, bool withDeltaMu, bool divergence)
    : n(size), fst(0), va(0), fstP(0), fstPSd(0), piP(0), corP(0), R(size, size) {
    for (TriMat* m : {&fst, &va, &fstP, &fstPSd, &piP, &corP}) make(*m, n);
    if (R.rows() != n || R.cols() != n) throw std::bad_alloc();
    deltaMu = optional(withDeltaMu, n);
    tau = optional(divergence, n);
    notConverged = optional(divergence, n);
    tauP = optional(divergence, n);
    k = optional(divergence, n);
    kP = optional(divergence, n);
    theta0 = optional(divergence, n);
    theta0P = optional(divergence, n);
}

// Writes one id per gene copy, first sample then second, so the second begins at laid_out(first).
// Two copies of id 4 and one of id 7 become 4 4 7. genes must have room for both samples; there is
// no bounds check.
void fill_bipop_vector(Population* first, Population* second, int* genes) {
    int position = 0;
    for (const Population* p : {first, second}) {
        const HaplotypeList& list = list_of(*p);
        for (long e = 0; e < list.count(); ++e) {
            const PHaploDef* entry = list[e];
            if (entry == nullptr) continue;
            // An entry without a definition still takes its places, as -1, because laid_out
            // counted its copies.
            const int id = entry->haploDef != nullptr ? entry->haploDef->number : -1;
            for (int c = 0; c < entry->count; ++c) genes[position++] = id;
        }
    }
}

// -ln(1 - F): 0.5 gives 0.693. Negative estimates are raised to 0, and from 1 upward the result is
// HUGE_VAL.
double coancestry(double f) {
    if (f < 0) return 0;
    if (f < 1) return -std::log(1 - f);
    return HUGE_VAL;
}

// F / (1 - F): 0.2 gives 0.25. It grows without bound towards F = 1, hence HUGE_VAL there.
double slatkin_linearized(double f) {
    if (f < 0) return 0;
    if (f < 1) return f / (1 - f);
    return HUGE_VAL;
}

// (1 - F) / (2F): 0.2 gives 0.8 / 0.4 = 2. F = 0 fails the range test and gives HUGE_VAL instead
// of a division by zero.
double m_value(double f) {
    if (f < 0) return 0;
    if (f > 0 && f < 1) return (1 - f) / (2 * f);
    return HUGE_VAL;
}

// Orders the samples by index, lends that order to pops, has compare_pairs do the work and then
// passes the FST matrix to the Mantel test. Returns 0 for a bad index, a stop or a failed
// comparison, and 1 otherwise, including the recessive case in which no pair is compared. Lack of
// memory leaves as an exception.
int Amova::CalcPairDist() {
    settings& s = the_settings;
    try {
        const int n = static_cast<int>(samples->count());
        PairMatrices m(n, s.ComputeDeltaMuSqr != 0, s.UnequalPopSizeDiv != 0);
        const long requested = s.NumPermutationsFST;
        num_perm = requested;
        if (requested < 1) {
            // One, not zero, because compare_pairs divides by the square root of this count even
            // when the test is off.
            num_perm = 1;
            s.TestSignificancePairewiseFST = 0;
        } else {
            // The permutation test compares against the observed distances, so it is switched on
            // only when those are computed.
            s.TestSignificancePairewiseFST = s.ComputePairwiseFST || s.PrintMissIntermatchs ? 1 : 0;
        }
        const ProfileSettings& profile = samples->profile;
        if (profile.GenotypicData && !profile.GameticPhase && s.RecessiveAllelesEM) {
            if (s.resultStream != nullptr) *s.resultStream << "Population pairwise FSTs not possible with recessive Data\n";
            return 1;
        }
        std::vector<Population*> byIndex(static_cast<std::size_t>(n), nullptr);
        for (int i = 0; i < n; ++i) {
            Population* p = (*samples)[i];
            const int index = p->sampleIndex;
            // Each index must lie in 0 to n-1 and occur once. With three samples, indices 0, 2, 2
            // are refused at the third. Since n samples pass this check, no slot of byIndex stays
            // null.
            if (index < 0 || index >= n || byIndex[static_cast<std::size_t>(index)] != nullptr) {
                E.error(ERROR, where, 59);
                return 0;
            }
            byIndex[static_cast<std::size_t>(index)] = p;
        }
        if (s.stopRequested) return 0;
        settings::message = "Computing pairwise distances...";
        // The collection by index is pops for the call; the previous pops
        // and the samples without permutation vectors on every way out.
        struct Borrowed {
            std::vector<Population*>& pops;
            std::vector<Population*> previous;
            const std::vector<Population*>& samples;
            ~Borrowed() {
                // On the normal way out this is the second call for each sample, as compare_pairs
                // has already made one, so DeletePermutationVectors must bear being repeated.
                for (Population* p : samples) p->DeletePermutationVectors();
                pops.swap(previous);
            }
        } borrowed{pops, byIndex, byIndex};
        // previous starts as a copy of byIndex; after the swap pops holds that order and previous
        // the old contents, which the destructor swaps back.
        pops.swap(borrowed.previous);
        const int K = haplotype_ids();
        for (Population* p : byIndex) p->CreatePermutationVectors(K);
        const int compared = compare_pairs(byIndex, m);
        // A result of 2 passes too, so the Mantel test can still run when no pair was asked for.
        if (compared <= 0) return 0;
        if ((s.TaskNumber & task::mantel) && the_mantel != nullptr)
            the_mantel->do_mantel_test(m.fst, byIndex.data(), n, s.resultStream, static_cast<int>(s.NumPermMantel));
        return 1;
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, where, 0);
        throw;
    }
}

// The pairs and their outputs: 1 when done, 2 when no pair was asked for, 0
// when stopped early (nothing written).
int Amova::compare_pairs(std::vector<Population*>& byIndex, PairMatrices& m) {
    settings& s = the_settings;
    const int n = m.n;
    const bool distances = s.ComputePairwiseFST || s.PrintMissIntermatchs;
    const bool testing = s.TestSignificancePairewiseFST != 0;
    const bool deltaMu = s.ComputeDeltaMuSqr != 0;
    const bool divergence = s.UnequalPopSizeDiv != 0;
    const ProfileSettings& profile = samples->profile;
    const bool individuals = profile.GenotypicData && !profile.GameticPhase;

    // Blocks of the permutation test: s of them, q + 1 permutations each.
    const double root = std::sqrt(static_cast<double>(num_perm));
    // Written as a negation so that NaN is refused as well, before the cast to long.
    if (!(root < 2147483647.0)) throw std::bad_alloc();
    const long blocks = static_cast<long>(root);
    // For 1000 requested permutations the root is 31.6, so there are 31 blocks, q is 1000 / 31 =
    // 32, and the count becomes 33 * 31 = 1023.
    const long q = num_perm / blocks;
    // Keeps (q + 1) * blocks within a long.
    if (q >= LONG_MAX / blocks) throw std::bad_alloc();
    num_perm = (q + 1) * blocks;
    std::vector<double> B(static_cast<std::size_t>(blocks) + 2, 0.0);

    int longest = 0;
    std::vector<int> length(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) {
        length[static_cast<std::size_t>(a)] = laid_out(*byIndex[static_cast<std::size_t>(a)]);
        longest = std::max(longest, length[static_cast<std::size_t>(a)]);
    }
    // Only the permutation test lays the gene copies of a pair out; the
    // observed values come from the haplotype counts. The layout holds the
    // two largest samples at most.
    long pairLength = 0;
    if (testing && distances) {
        std::vector<int> sorted(length);
        std::sort(sorted.begin(), sorted.end(), std::greater<int>());
        // Lengths 40, 10 and 25 give 65, enough for whichever pair comes up, so one allocation
        // serves the whole loop.
        for (std::size_t i = 0; i < sorted.size() && i < 2; ++i) pairLength += sorted[i];
        refuse_layout(byIndex, length, pairLength);
    }
    // The extra element keeps the array non-empty when the test is off.
    std::vector<int> genes(static_cast<std::size_t>(pairLength) + 1, 0);
    // -1 in A marks a sample whose within-sample values are still to be computed; real values are
    // not negative.
    std::vector<double> A(static_cast<std::size_t>(n), -1.0), W(static_cast<std::size_t>(n), 0.0),
        PiX(static_cast<std::size_t>(n), -1.0);
    if (!(s.TaskNumber & task::pairwiseDistances) && !deltaMu) return 2;

    auto mean_sizes = [&](Population* p) -> const MY_TArrayAsVector<double>* {
        // A sample of another type yields null, which later gives zero shared loci and a delta-mu
        // squared of 0.
        auto* g = dynamic_cast<PopGenetics*>(p);
        if (g == nullptr) return nullptr;
        g->computeMeanAlleleSizes();
        return &g->meanAlleleSizes;
    };
    std::vector<int> pooled;
    for (int a = 0; a < n; ++a) {
        Population* X = byIndex[static_cast<std::size_t>(a)];
        const MY_TArrayAsVector<double>* muX = deltaMu ? mean_sizes(X) : nullptr;
        for (int b = a + 1; b < n; ++b) {
            Population* Y = byIndex[static_cast<std::size_t>(b)];
            const MY_TArrayAsVector<double>* muY = deltaMu ? mean_sizes(Y) : nullptr;
            const double na = X->sampleSize, nb = Y->sampleSize;
            const int la = length[static_cast<std::size_t>(a)], lb = length[static_cast<std::size_t>(b)];
            double N = na + nb, c = 0, nc = 0, Va = 0, PiXY = 0;
            if (distances) {
                if (testing) {
                    // Refilled for every pair, because the previous pair's permutations left their
                    // own ids in the array.
                    fill_bipop_vector(X, Y, genes.data());
                    X->SetUpVectorsAfterPermutation(genes.data(), la);
                    Y->SetUpVectorsAfterPermutation(genes.data() + la, lb);
                } else {
                    X->SetUpVectorsFromCounts(list_of(*X));
                    Y->SetUpVectorsFromCounts(list_of(*Y));
                }
                // Every arrangement of the pair holds these ids: the
                // permutations list their ids from them without sorting.
                pooled.clear();
                // set_union needs both id lists in ascending order; {1, 4} and {2, 4} give {1, 2,
                // 4}.
                std::set_union(X->permHaplotypeIds.begin(), X->permHaplotypeIds.begin() + X->permLength,
                               Y->permHaplotypeIds.begin(), Y->permHaplotypeIds.begin() + Y->permLength,
                               std::back_inserter(pooled));
                // One over the degrees of freedom within samples; two gene copies would divide by
                // zero, so a large constant takes its place.
                c = N > 2 ? 1.0 / (N - 2) : 100000.0;
                // For sizes 10 and 30 this is 40 - 1000/40 = 15. If one sample is empty it is 0,
                // and if both are it is NaN; either ends the whole comparison.
                nc = N - (na * na + nb * nb) / N;
                n_coef[0] = nc;
                if (nc == 0 || !(nc == nc)) {
                    E.error(ERROR, where, 72);
                    return 0;
                }
                for (auto [index, p, size] : {std::tuple{a, X, na}, std::tuple{b, Y, nb}}) {
                    const std::size_t i = static_cast<std::size_t>(index);
                    // The values within a sample do not depend on its partner, so they are
                    // computed at its first pair and reused.
                    if (A[i] >= 0) continue;
                    A[i] = *p->SSDWP_div_freq(*dist_mat);
                    W[i] = A[i] * size;
                    // A sum W over the n(n-1)/2 pairs of copies gives the mean difference: W = 6
                    // in a sample of 4 is 12 / 12 = 1. A is already divided by the size, so W
                    // multiplies it back.
                    PiX[i] = size > 1 ? 2 * W[i] / (size * (size - 1)) : 0.0;
                    m.R(index, index) = PiX[i];
                }
                const std::size_t ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
                const double S = A[ia] + A[ib];
                const double D = X->ComputeSSDAP(Y, *dist_mat);
                PiXY = na == 0 || nb == 0 ? 0.0 : D / (na * nb);
                // The total sum of squares less the part within samples is the part among them;
                // taking off c * S, the variance within, and dividing by nc leaves the variance
                // component among the two samples.
                Va = ((D + W[ia] + W[ib]) / N - S - c * S) / nc;
                const double Vw = c * S;
                // Without any variation Va is 0 and so is F, where the plain ratio would be 0/0.
                const double F = Va + Vw > 0 ? Va / (Va + Vw) : Va * 100000.0;
                m.fst(a, b) = F;
                m.va(a, b) = Va;
                m.R(a, b) = PiXY;
                // Needs both diagonal elements, set just above. A mean of 5 between samples with 2
                // and 4 within them gives 5 - 3 = 2.
                m.R(b, a) = PiXY - (m.R(a, a) + m.R(b, b)) / 2;
            }
            if (deltaMu) {
                // Over the loci both samples hold, each with data in both.
                const long L = muX != nullptr && muY != nullptr ? std::min(muX->count(), muY->count()) : 0;
                double sum = 0;
                int used = 0;
                for (long l = 0; l < L; ++l) {
                    const double x = (*muX)[l], y = (*muY)[l];
                    // A mean of exactly 0 marks a locus without data. Means 10, 0 against 12, 5
                    // use the first locus only: 4 / 1 = 4.
                    if (x == 0 || y == 0) continue;
                    sum += (x - y) * (x - y);
                    ++used;
                }
                (*m.deltaMu)(a, b) = used > 0 ? sum / used : 0.0;
            }
            if (divergence) {
                const my_float px = m.R(a, a), py = m.R(b, b), pxy = distances ? PiXY : 0.0;
                // The solver is given nonzero means only; a skipped pair keeps the values its
                // matrices were created with.
                if (px != 0 && py != 0 && pxy != 0) {
                    TSolveDivTimes solver(px, py, pxy);
                    // The estimates are stored even when solve reports failure, and notConverged
                    // marks that pair.
                    const int failed = solver.solve(50);
                    (*m.tau)(a, b) = static_cast<double>(solver.tau);
                    (*m.k)(a, b) = static_cast<double>(solver.k);
                    (*m.theta0)(a, b) = static_cast<double>(solver.theta0);
                    (*m.notConverged)(a, b) = failed ? 1 : 0;
                }
            }
            if (!testing) continue;

            // The permutation test of the pair.
            std::fill(B.begin(), B.end(), 0.0);
            long cVa = 0, cPi = 0, cCor = 0, ok = 0, cTau = 0, cK = 0, cTheta = 0;
            long t = 0;
            const int last = la + lb - 1;
            const double corrected = m.R(b, a);
            for (long p = 0; p < num_perm; ++p) {
                if (individuals) {
                    if (la + 1 < last) {
                        int j = last;
                        do {
                            int x = static_cast<int>(j * draw());
                            // Both copies of an individual sit next to each other and move
                            // together: x is made odd to name the second copy, so a draw of 4
                            // becomes 5 and copies 4 and 5 trade places with j - 1 and j.
                            if (x % 2 == 0) x += 1;
                            if (x > last) x -= 2;
                            std::swap(genes[static_cast<std::size_t>(j)], genes[static_cast<std::size_t>(x)]);
                            std::swap(genes[static_cast<std::size_t>(j - 1)], genes[static_cast<std::size_t>(x - 1)]);
                            j -= 2;
                        } while (la + 1 < j);
                    }
                } else if (la < last) {
                    for (int j = last; j >= la + 1; --j) {
                        // For a draw below 1, x falls in 0 to j - 1. Each permutation starts from
                        // the arrangement the last one left; genes is not reset between them.
                        const int x = static_cast<int>(j * draw());
                        std::swap(genes[static_cast<std::size_t>(j)], genes[static_cast<std::size_t>(x)]);
                    }
                }
                X->SetUpVectorsAfterPermutation(genes.data(), la, pooled.data(), static_cast<int>(pooled.size()));
                Y->SetUpVectorsAfterPermutation(genes.data() + la, lb, pooled.data(), static_cast<int>(pooled.size()));
                const double sx = *X->SSDWP_div_freq(*dist_mat), sy = *Y->SSDWP_div_freq(*dist_mat);
                const double S2 = sx + sy;
                // Read after SSDWP_div_freq has run on both samples for this arrangement.
                const double W2 = X->ssdWithin + Y->ssdWithin;
                const double D2 = X->ComputeSSDAP(Y, *dist_mat);
                ++t;
                // The same formula as the observed Va with its terms regrouped, so equal
                // arrangements can differ in the last digits.
                const double Va2 = ((W2 + D2) / N - S2) * (1 / nc) + (-c / nc) * S2;
                // The tolerance makes such near-equal values count as ties, and ties count towards
                // the P value.
                if (std::fabs(Va2 - Va) < 1e-10 || Va2 > Va) {
                    ++cVa;
                    B[static_cast<std::size_t>(t - 1)] += 1;
                }
                const double piXY2 = na == 0 || nb == 0 ? 0.0 : D2 / (na * nb);
                // sx is already divided by the sample size, so dividing by na - 1 is enough to
                // match PiX.
                const double piX2 = na > 1 ? 2 * sx / (na - 1) : 0.0;
                const double piY2 = nb > 1 ? 2 * sy / (nb - 1) : 0.0;
                if (piXY2 >= PiXY) ++cPi;
                if (piXY2 - (piX2 + piY2) / 2 >= corrected) ++cCor;
                if (divergence && piX2 != 0 && piY2 != 0 && piXY2 != 0) {
                    TSolveDivTimes solver(piX2, piY2, piXY2);
                    // Permutations whose solution fails are left out of the counts and of ok, the
                    // divisor of these P values.
                    if (solver.solve(20) == 0) {
                        ++ok;
                        if (solver.tau >= (*m.tau)(a, b)) ++cTau;
                        if (solver.k >= (*m.k)(a, b)) ++cK;
                        if (solver.theta0 >= (*m.theta0)(a, b)) ++cTheta;
                    }
                }
                // Reports progress at permutation 0 and each hundredth one after it; a stop seen
                // here abandons all pairs.
                if (p % 100 == 0) {
                    settings::global_work_done += 1;
                    settings::print_message();
                    if (s.stopRequested) return 0;
                }
                // t cycles through the blocks, so neighbouring permutations fall in different
                // ones. With 31 blocks, permutations 0, 31 and 62 share the first, and each block
                // ends with q + 1 of them.
                if (t == blocks) t = 0;
            }
            const double pVa = static_cast<double>(cVa) / static_cast<double>(num_perm + 1);
            double spread = 0;
            for (long i = 0; i < blocks; ++i) {
                const double share = B[static_cast<std::size_t>(i)] / static_cast<double>(q + 1);
                spread += (share - pVa) * (share - pVa);
            }
            m.fstP(a, b) = pVa;
            // Standard error from the scatter of the block shares around pVa; a single block has
            // no scatter, so 0 is stored.
            m.fstPSd(a, b) = blocks > 1 ? std::sqrt(spread / (static_cast<double>(blocks - 1) * blocks)) : 0.0;
            m.piP(a, b) = static_cast<double>(cPi) / static_cast<double>(num_perm);
            m.corP(a, b) = static_cast<double>(cCor) / static_cast<double>(num_perm);
            if (divergence) {
                (*m.tauP)(a, b) = ok > 0 ? static_cast<double>(cTau) / ok : 0.0;
                (*m.kP)(a, b) = ok > 0 ? static_cast<double>(cK) / ok : 0.0;
                (*m.theta0P)(a, b) = ok > 0 ? static_cast<double>(cTheta) / ok : 0.0;
            }
        }
    }
    // Gives the layout back before the outputs are written.
    genes = {};
    for (Population* p : byIndex) p->DeletePermutationVectors();
    // Receives the number of permutations really made, 1023 in the example above, rather than the
    // number requested.
    write_pair_outputs(s, m, num_perm);
    return 1;
}

}  // namespace ombrecalc
