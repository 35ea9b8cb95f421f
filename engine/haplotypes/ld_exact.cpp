// The exact test of linkage disequilibrium between two loci of known
// haplotypes: the probability, under independence with the margins of the
// two-locus table fixed, of a table no more probable than the observed one,
// estimated by a Markov chain over the tables of those margins.

#include <cmath>
#include <new>
#include <ostream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "foundation/tri_mat.h"
#include "haplotypes/ld_tables.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

// The number of counted steps in each restart of the chain in calc_gam_des_prob3.
constexpr long long_batch = 20000;

// A table is counted as no more probable than the observed one up to this
// log ratio: a walk back to the observed table leaves a rounding residue of
// either sign, and both chains must count that table.
constexpr long double tie_tolerance = 1e-6L;

// The sample's table for the pair, rows and columns in order of first
// appearance of the alleles; why it could not be had.
TableBuild build_table(PopGenetics& sample, int* pair) {
    // The pair brings the loci in at [1] and [2] and takes the table's size out at [0] and [1]. It
    // is written only on success, so a caller that needs the loci afterwards must keep them
    // itself.
    const int a = pair[1], b = pair[2];
    const char missing[2] = {sample.profile.MissingData, '\0'};
    // Alleles are told apart by address, so haplotypes that carry the same allele must point to
    // the same TAllele. Two objects with equal names would make two rows.
    std::vector<const TAllele*> rows, columns;
    auto index_of = [](std::vector<const TAllele*>& list, const TAllele* allele, bool add) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == allele) return static_cast<int>(i);
        if (!add) return -1;
        list.push_back(allele);
        return static_cast<int>(list.size() - 1);
    };
    // Gives -1 for an entry without a definition or a locus outside its haplotype, 0 when either
    // allele is missing, and 1 when the entry belongs in the table.
    auto counted = [&](const PHaploDef& entry, const TAllele*& x, const TAllele*& y) {
        const HaploDef* def = entry.haploDef;
        if (def == nullptr || a < 0 || b < 0 || a >= def->alleles.count() || b >= def->alleles.count()) return -1;
        x = def->alleles[a];
        y = def->alleles[b];
        if (x == nullptr || y == nullptr) return 0;
        return x->name == missing || y->name == missing ? 0 : 1;
    };
    // A first pass finds the alleles, since the table's size must be known before it is allocated.
    // The second pass repeats the same choice and looks up indices without adding any.
    for (long i = 0; i < sample.haplotypes.count(); ++i) {
        const TAllele *x = nullptr, *y = nullptr;
        const int c = counted(*sample.haplotypes[i], x, y);
        if (c < 0) {
            E.error(ERROR, "PopGenetics::make_all_table()", 60);
            return TableBuild::failed;
        }
        if (c == 0) continue;
        // The entry's count is not looked at, so an allele with zero copies still gets its row or
        // column.
        index_of(rows, x, true);
        index_of(columns, y, true);
    }
    // With one row or column the margins allow a single table. swap_in_table would also never
    // return, as it draws until it has two different rows and two different columns.
    if (rows.size() < 2 || columns.size() < 2) return TableBuild::too_small;
    const int R = static_cast<int>(rows.size()), K = static_cast<int>(columns.size());
    try {
        sample.allocate_table(R + 2, K + 2);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "PopGenetics::make_all_table()", 0);
        return TableBuild::failed;
    }
    for (long i = 0; i < sample.haplotypes.count(); ++i) {
        const TAllele *x = nullptr, *y = nullptr;
        if (counted(*sample.haplotypes[i], x, y) != 1) continue;
        // Entries that differ at other loci can share this cell, so counts are added. That relies
        // on the cells starting at zero.
        sample.contingencyTable[index_of(rows, x, false)][index_of(columns, y, false)] += sample.haplotypes[i]->count;
    }
    pair[0] = R;
    pair[1] = K;
    return TableBuild::built;
}

double uniform() {
    // A negative seed restarts ran3, and a positive one lets its sequence go on. This is why
    // swap_in_table can ignore the seed it is handed.
    long seed = 1;
    return ran3(&seed);
}

void add_work(double units) {
    // One unit is a thousand chain steps: the short chain adds B * 0.001 after B steps, and the
    // long one adds 20 per batch of 20000.
    settings::global_work_done += units;
    settings::print_message();
}

// The P-value and its standard deviation of an untestable or tested pair.
double deliver(settings& run, double P, double sd) {
    run.ldPValue = P;
    // The field is also the precision at which calc_gam_des_prob3 stops. Delivering a result
    // overwrites that input, so calc_all_gam_des puts it back after every pair.
    run.PrecisionOnPValueLD = sd;
    return P;
}

}  // namespace

TableBuild make_table(PopGenetics& sample, int* pair) { return build_table(sample, pair); }

void free_table(PopGenetics& sample, int rows) {
    int last = rows;
    sample.clear_table(&last);
}

int PopGenetics::make_all_table(int* pair) { return build_table(*this, pair) == TableBuild::built ? 1 : 0; }

// One Metropolis step. It takes a copy from (r1, c1) and from (r2, c2) and puts one in (r1, c2)
// and in (r2, c1), so the margins stay fixed. The return value is the probability of the new table
// over the old, or 1 when nothing moved, so the logs of successive returns add up to the log ratio
// to the starting table.
double PopGenetics::swap_in_table(int* dims, long&) {
    const int R = dims[0], K = dims[1];
    auto draw = [](int n) {
        int i;
        // Drawn again if the product reaches n, which would index past the last row or column.
        do i = static_cast<int>(uniform() * n);
        while (i == n);
        return i;
    };
    const int r1 = draw(R);
    const int c1 = draw(K);
    int r2, c2;
    do r2 = draw(R);
    while (r2 == r1);
    do c2 = draw(K);
    while (c2 == c1);
    int** n = contingencyTable;
    // For the counts 6, 2 / 1, 3 with r1 = c1 = 0 the ratio is 6 * 3 / (3 * 2) = 3, and the move
    // to 5, 3 / 2, 2 is taken without a draw. The products are formed in 64 bits because two int
    // counts can exceed the int range.
    const long long up = static_cast<long long>(n[r1][c1]) * n[r2][c2];
    const long long down = static_cast<long long>(n[r1][c2] + 1) * (n[r2][c1] + 1);
    const double t = static_cast<double>(up) / static_cast<double>(down);
    if (t < 1.0 && uniform() > t) return 1.0;
    // A zero ratio means that a source cell is empty. A draw of exactly 0 would pass the test
    // above, and the move would make a count negative and the caller's log infinite.
    if (!(t > 0.0)) return 1.0;
    --n[r1][c1];
    --n[r2][c2];
    ++n[r1][c2];
    ++n[r2][c1];
    return t;
}

// The short chain: one table, one run of B * S steps, and the P-value as the share of steps spent
// on tables no more probable than the observed one. The pair is handed back as it came on every
// path.
double PopGenetics::calc_gam_des_prob2(int* pair, long& chainLength, settings& run, long& stepsDone) {
    const int kept0 = pair[0], kept1 = pair[1];
    const long N = chainLength;
    stepsDone = 0;
    // The length is tested first, so no table is built for a chain without steps.
    const bool built = N >= 1 && make_all_table(pair) == 1;
    if (!built) {
        // Not testable (also a chain shorter than one step).
        add_work(static_cast<double>(N / 1000));
        clear_table(nullptr);
        pair[0] = kept0;
        pair[1] = kept1;
        return deliver(run, 1.0, 0.0);
    }
    int dims[2] = {pair[0], pair[1]};
    // The steps are split into about as many batches as each has steps, and rounded up beyond N. N
    // = 100000 gives B = 316, S = 317 and 100172 steps.
    const long B = static_cast<long>(std::sqrt(static_cast<double>(N)));
    const long S = N / B + 1;
    std::vector<long> batchHits(static_cast<std::size_t>(B) + 2, 0);
    long seed = 1;
    long double A = 0.0L;
    // The burn-in steps are not counted, but their logs must be: A has to stay the log ratio of
    // the current table to the observed one.
    for (long i = 0; i < run.MarkovChainDememorisationStepsLD; ++i) A += std::log(static_cast<long double>(swap_in_table(dims, seed)));
    long hits = 0;
    // A stopped run does not go through deliver, so the P-value and precision in run keep their
    // earlier values.
    auto stop = [&]() {
        free_table(*this, dims[0]);
        pair[0] = kept0;
        pair[1] = kept1;
        stepsDone = 0;
        return stopped_ld;
    };
    const long total = B * S;
    for (long k = 0; k < total; ++k) {
        if (run.stopRequested != 0) return stop();
        // A step that stays put adds log 1 = 0, and its table is counted again, as the method
        // requires.
        A += std::log(static_cast<long double>(swap_in_table(dims, seed)));
        // Batch k / S: each batch a stretch of S consecutive steps, so that
        // the spread of the batches measures the chain's own correlation.
        if (A <= tie_tolerance) {
            ++hits;
            ++batchHits[static_cast<std::size_t>(k / S)];
        }
        // Progress goes by stretches of B steps, which do not line up with the batches of S steps.
        if ((k + 1) % B == 0) {
            add_work(static_cast<double>(B) * 0.001);
            if (run.stopRequested != 0) return stop();
        }
    }
    free_table(*this, dims[0]);
    pair[0] = kept0;
    pair[1] = kept1;
    const double P = static_cast<double>(hits) / static_cast<double>(total);
    double sd = 0.0;
    // One batch has no spread. This happens for N from 1 to 3, and the standard deviation is then
    // given as 0.
    if (B >= 2) {
        double sum = 0.0;
        for (long b = 0; b < B; ++b) {
            const double value = static_cast<double>(batchHits[static_cast<std::size_t>(b)]) / static_cast<double>(S);
            sum += (value - P) * (value - P);
        }
        // The standard error of the mean of B batch values, hence the division by B as well as by
        // B - 1.
        sd = std::sqrt(sum / (static_cast<double>(B) * static_cast<double>(B - 1)));
    }
    stepsDone = total;
    return deliver(run, P, sd);
}

// The long chain: up to M separate chains, each started from the observed table with its own
// burn-in and 20000 counted steps. It ends early once the standard error of P falls below the
// precision asked for in run.
double PopGenetics::calc_gam_des_prob3(int* pair, long& chainLength, settings& run, long& stepsDone) {
    const int kept0 = pair[0], kept1 = pair[1];
    stepsDone = 0;
    if (chainLength < 1) return deliver(run, 1.0, 0.0);
    // The configured length for every pair: the caller's value stays.
    const long M = chainLength / long_batch + 1;
    double s = 1.0, P = 1.0;
    long hits = 0, counted = 0;
    std::vector<double> batchValues;
    long seed = 1;
    for (long i = 0; i < M; ++i) {
        if (run.stopRequested != 0) {
            clear_table(nullptr);
            stepsDone = 0;
            return stopped_ld;
        }
        // The steps change the table in place, so the observed one is built again for each batch.
        // A can then start from 0.
        const TableBuild built = build_table(*this, pair);
        if (built != TableBuild::built) {
            clear_table(nullptr);
            if (built != TableBuild::too_small) E.error(ERROR, "PopGenetics::calc_gam_des_prob3()", 155);
            pair[0] = pair[1] = 1;
            stepsDone = 0;
            return deliver(run, 1.0, 0.0);
        }
        int dims[2] = {pair[0], pair[1]};
        long double A = 0.0L;
        for (long b = 0; b < run.MarkovChainDememorisationStepsLD; ++b)
            A += std::log(static_cast<long double>(swap_in_table(dims, seed)));
        long batchHits = 0;
        for (long k = 0; k < long_batch; ++k) {
            A += std::log(static_cast<long double>(swap_in_table(dims, seed)));
            if (A <= tie_tolerance) ++batchHits;
        }
        batchValues.push_back(static_cast<double>(batchHits) / static_cast<double>(long_batch));
        hits += batchHits;
        counted += long_batch;
        P = static_cast<double>(hits) / static_cast<double>(counted);
        bool last = false;
        // The spread is tried from the third batch on. Until then s keeps its starting value of 1,
        // which is also what a run of one or two batches delivers.
        if (i >= 2) {
            double sum = 0.0;
            for (long l = 0; l < i; ++l) sum += (batchValues[static_cast<std::size_t>(l)] - P) * (batchValues[static_cast<std::size_t>(l)] - P);
            s = std::sqrt(sum / (static_cast<double>(i) * static_cast<double>(i - 1)));
            // A precision of 0 is never greater than s, so it makes the chain run its full length.
            last = run.PrecisionOnPValueLD > s;
        }
        add_work(20);
        free_table(*this, dims[0]);
        // The table's size has taken the place of the first locus, and the next batch needs the
        // locus numbers again.
        pair[0] = kept0;
        pair[1] = kept1;
        if (run.stopRequested != 0) {
            stepsDone = 0;
            return stopped_ld;
        }
        if (last) break;
    }
    stepsDone = counted;
    return deliver(run, P, s);
}

// Tests all pairs of polymorphic loci and prints the histogram of the P-values if the exact test
// is asked for. A second pass over the same pairs then gives the coefficients, with or without the
// test.
void PopGenetics::calc_all_gam_des(std::fstream& result, long chainLength, settings& run) {
    const double precision = run.PrecisionOnPValueLD;
    if (haplotypes.count() == 0) {
        E.error(ERROR, "PopGenetics::calc_all_gam_des()", 108);
        return;
    }
    const HaploDef* first = haplotypes[0]->haploDef;
    // The first haplotype sets the number of loci for the whole sample.
    const int loci = first != nullptr ? static_cast<int>(first->alleles.count()) : 0;
    std::vector<int> polymorphic;
    for (int i = 0; i < loci; ++i)
        if (static_cast<std::size_t>(i) < polymorphicLoci.size() && polymorphicLoci[static_cast<std::size_t>(i)] != 0)
            polymorphic.push_back(i);
    const int P = static_cast<int>(polymorphic.size());
    if (P < 2) {
        E.error(WARNING, "PopGenetics::calc_all_gam_des()", 167);
        return;
    }
    if (run.MakeExactTestLD != 0) {
        TriMat pValues(P);
        // The pairs run by the higher locus: (0,1), (0,2), (1,2). After a stop request the inner
        // loop ends at once for every further j.
        for (int j = 1; j < P; ++j)
            for (int k = 0; k < j && run.stopRequested == 0; ++k) {
                int pair[3] = {2, polymorphic[static_cast<std::size_t>(k)], polymorphic[static_cast<std::size_t>(j)]};
                long steps = 0;
                // A length of exactly 100000 still takes the short chain.
                if (chainLength > 100000)
                    calc_gam_des_prob3(pair, chainLength, run, steps);
                else
                    calc_gam_des_prob2(pair, chainLength, run, steps);
                // Rows and columns are places in the list of polymorphic loci, not locus numbers.
                pValues(j, k) = run.ldPValue;
                if (_LINKAGE_DISEQUILIBRIUM_ && ofs_link_dis_pro != nullptr)
                    *ofs_link_dis_pro << "\"" << settings::input_file << "\"\t\"" << name << "\"\t"
                                      << polymorphic[static_cast<std::size_t>(k)] << "\t"
                                      << polymorphic[static_cast<std::size_t>(j)] << "\t" << steps << "\t"
                                      << run.ldPValue << "\t" << run.PrecisionOnPValueLD << "\n";
                run.PrecisionOnPValueLD = precision;
            }
        // A flag of 3 is kept, and every other value becomes 2 before printing.
        if (run.PrintFlagHistogramLD != 3) run.PrintFlagHistogramLD = 2;
        print_ld_histo(P, polymorphic.data(), pValues, run, result);
    }
    for (int j = 1; j < P; ++j)
        for (int k = 0; k < j && run.stopRequested == 0; ++k) {
            // A new pair is made for each call because calc_d_sd_values changes its entries.
            int pair[3] = {2, polymorphic[static_cast<std::size_t>(k)], polymorphic[static_cast<std::size_t>(j)]};
            calc_d_sd_values(pair, run);
        }
}

}  // namespace ombrecalc
