/*
 * Tests whether samples differ in their haplotype or genotype frequencies by a Markov chain over
 * contingency tables with fixed row and column totals. make_all_tests runs one test over all
 * samples, then one for each pair, and prints the results through report. Both kinds go through
 * run_test, which rebuilds the observed table for each batch, walks from it by random switches and
 * counts the tables no more probable than the observed one. Results travel in members: p_value,
 * p_sd and steps_done are overwritten by the next test, so they are copied out after each.
 */
#include "comparisons/diff_inter_pop.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <new>
#include <ostream>
#include <unordered_map>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "project/samples.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

namespace {

constexpr const char* diffWhere = "DiffInterPop::make_diff_test()";

std::vector<Population*> every_sample(const Samples& samples) {
    std::vector<Population*> rows;
    for (long i = 0; i < samples.count(); ++i) rows.push_back(samples[i]);
    return rows;
}

// A uniform index in 0 .. n - 1: a draw that truncates to n is drawn again.
long index_below(long n, long& seed) {
    long i;
    do i = static_cast<long>(ran3(&seed) * static_cast<double>(n));
    while (i == n);
    return i;
}

// The ratio of the table after moving one count from (r1, c1) and (r2, c2)
// to (r1, c2) and (r2, c1), and the move when accepted. Products of two
// cells are formed in 64 bits.
double switch_counts(std::vector<int>& row1, std::vector<int>& row2, long c1, long c2, long& seed) {
    // The ratio of the two tables' probabilities under fixed totals. With row1 (3, 1) and row2 (2,
    // 4), moving from the first column to the second gives 3 * 4 / (2 * 3) = 2; the move is taken
    // and leaves (2, 2) and (3, 3).
    const std::int64_t up = static_cast<std::int64_t>(row1[c1]) * row2[c2];
    const std::int64_t down = (static_cast<std::int64_t>(row1[c2]) + 1) * (static_cast<std::int64_t>(row2[c1]) + 1);
    const double w = static_cast<double>(up) / static_cast<double>(down);
    if (w < 1.0 && ran3(&seed) > w) return 1.0;
    // A zero cell gives w = 0, which a draw of exactly 0 would let through above; this line keeps
    // counts from going negative.
    if (!(w > 0.0)) return 1.0;
    --row1[c1];
    --row2[c2];
    ++row1[c2];
    ++row2[c1];
    return w;
}

}  // namespace

DiffInterPop::DiffInterPop(settings* run, Samples* collection) : the_settings(run), samples(collection) {}

DiffInterPop::BatchPlan DiffInterPop::batch_plan(long n) {
    if (n < 1) return {};
    // The number asked for is rounded to whole batches: anything from 1 to 19999 runs 10 batches
    // of 2000, 27000 runs 5 of 5000, and 60000 runs 6 of 10000.
    if (n < 20000) return {10, 2000};
    if (n <= 50000) return {static_cast<int>(n / 5000), 5000};
    return {static_cast<int>(n / 10000), 10000};
}

bool DiffInterPop::genotype_tables() const {
    return samples->profile.GenotypicData && !samples->profile.GameticPhase;
}

void DiffInterPop::make_all_tests() {
    if (samples == nullptr || the_settings == nullptr) {
        E.error(ERROR, "DiffInterPop::make_all_tests()", 59);
        return;
    }
    if (genotype_tables() && samples->profile.RecessiveData) return;
    const long S = samples->count();
    if (S < 2) return;
    settings::message = "Making population differentiation test...";
    // run_test divides its hits by steps_done and does not reset it, so it must be 0 before every
    // test.
    steps_done = 0;
    if (!make_sample_test()) return;
    global_p = p_value;
    global_sd = p_sd;
    global_steps = steps_done;
    // One slot for each pair with j < i, row after row: for 4 samples there are 6, and the pair i
    // = 3, j = 1 is in slot 3 + 1 = 4.
    pair_p.assign(static_cast<std::size_t>(S * (S - 1) / 2), 0.0);
    pair_sd.assign(pair_p.size(), 0.0);
    for (int i = 0; i < S; ++i)
        for (int j = 0; j < i; ++j) {
            first_pop = i;
            second_pop = j;
            steps_done = 0;
            // A return of 0 means the user asked to stop, and the report is then left out. A pair
            // that cannot be tested returns 1, so the loop goes on with its p_value of -1.
            if (!make_diff_test()) return;
            pair_p[static_cast<std::size_t>(i * (i - 1) / 2 + j)] = p_value;
            pair_sd[static_cast<std::size_t>(i * (i - 1) / 2 + j)] = p_sd;
        }
    report();
    if (impossible) E.error(ERROR, diffWhere, 58);
}

int DiffInterPop::make_sample_test() {
    return run_test(every_sample(*samples), false, true);
}

int DiffInterPop::make_diff_test() {
    return run_test({(*samples)[first_pop], (*samples)[second_pop]}, true, false);
}

// Returns 0 only on a stop request, before p_value is set; an impossible table or failed
// allocation returns 1. twoRows picks the cheaper move that needs no row draws, and stopAtEqual
// decides whether a p_sd equal to the wanted precision is enough.
int DiffInterPop::run_test(const std::vector<Population*>& rows, bool twoRows, bool stopAtEqual) {
    const BatchPlan plan = batch_plan(the_settings->NumPermutPopDiff);
    if (plan.batches == 0) return 1;
    std::vector<double> estimates;
    try {
        estimates.assign(static_cast<std::size_t>(plan.batches), 0.0);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, twoRows ? diffWhere : "DiffInterPop::make_sample_test()", 0);
        return 1;
    }
    const bool genotypes = genotype_tables();
    // One seed variable serves all batches, so each continues the random sequence where the last
    // one ended.
    long seed = 1;
    long hits = 0;
    double P = 0.0;
    auto step = [&] { return twoRows ? swap_in_table(seed, num_cols) : swap_in_table2(seed, num_cols); };
    for (int b = 0; b < plan.batches; ++b) {
        // Every batch starts again from the observed table, which is why L can start at 0 and
        // still be relative to it. Fewer than two columns leave nothing to switch, and -1 marks
        // the result.
        if (!build(rows, genotypes)) {
            p_value = -1.0;
            p_sd = 1.0;
            impossible = 1;
            return 1;
        }
        // The logarithm of the current table's probability relative to the
        // observed one; a rejected move (ratio 1) leaves it as it is.
        long double L = 0.0L;
        // These first steps only carry the chain away from its start; they move L along but enter
        // neither the hits nor steps_done.
        for (long d = 0; d < the_settings->NumDememoPopDiff; ++d) {
            const double ratio = step();
            if (ratio != 1.0) L += std::log(ratio);
        }
        long batchHits = 0;
        for (long s = 0; s < plan.length; ++s) {
            const double ratio = step();
            if (ratio != 1.0) L += std::log(ratio);
            // The small margin lets tables as probable as the observed one count despite rounding
            // in the summed logarithms. The observed table itself counts whenever the chain is on
            // it.
            if (L <= 1e-6L) ++batchHits;
        }
        estimates[static_cast<std::size_t>(b)] = static_cast<double>(batchHits) / static_cast<double>(plan.length);
        steps_done += plan.length;
        hits += batchHits;
        P = static_cast<double>(hits) / static_cast<double>(steps_done);
        bool precise = false;
        // The spread of the batch estimates around the running P gives p_sd. The divisor b * (b -
        // 1) is 0 for b = 0 and b = 1, so the earliest stop on precision is after the third batch.
        if (b >= 2) {
            double sum = 0.0;
            for (int l = 0; l < b; ++l) {
                const double d = estimates[static_cast<std::size_t>(l)] - P;
                sum += d * d;
            }
            p_sd = std::sqrt(sum / (static_cast<double>(b) * (b - 1)));
            precise = stopAtEqual ? p_sd <= the_settings->PrecProbPopDiff : p_sd < the_settings->PrecProbPopDiff;
        }
        settings::global_work_done += 0.001 * static_cast<double>(plan.length);
        settings::print_message();
        table.clear();
        // Looked at before the stop request, so a test that has just reached its precision still
        // delivers its result.
        if (precise) break;
        if (the_settings->stopRequested) return 0;
    }
    p_value = P;
    return 1;
}

int DiffInterPop::build(const std::vector<Population*>& rows, bool genotypes) {
    // A global test over exactly two samples takes the pair's builder too, which gives the same
    // table.
    if (genotypes) return rows.size() == 2 ? build_pheno_table(rows[0], rows[1]) : build_pheno_table();
    return rows.size() == 2 ? build_all_table(rows[0], rows[1]) : build_all_table();
}

namespace {

// The genotype columns of the rows' phenotype lists: one per distinct
// genotype, numbered as first met, and each row's cells.
long genotype_columns(const std::vector<Population*>& rows, std::vector<std::vector<int>>& table) {
    // Points into the phenotype lists of the rows, so these must stay unchanged while the columns
    // are collected.
    std::vector<const TPhenotype*> kinds;
    std::vector<std::vector<std::pair<long, int>>> cells(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TPhenDB& list = rows[r]->phenotypes;
        for (long e = 0; e < list.count(); ++e) {
            const TPhenotype* p = list[e];
            if (p == nullptr) continue;
            // A linear search by value: equal genotypes held as separate objects in different
            // samples must fall into the same column.
            long c = 0;
            while (c < static_cast<long>(kinds.size()) && !(*kinds[static_cast<std::size_t>(c)] == *p)) ++c;
            if (c == static_cast<long>(kinds.size())) kinds.push_back(p);
            cells[r].emplace_back(c, static_cast<int>(p->abs_freq));
        }
    }
    const long cols = static_cast<long>(kinds.size());
    // With fewer than two columns the table stays empty; the builders turn this into a 0.
    if (cols < 2) return cols;
    table.assign(rows.size(), std::vector<int>(static_cast<std::size_t>(cols + 2), 0));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const auto& [c, count] : cells[r]) table[r][static_cast<std::size_t>(c)] += count;
    return cols;
}

// The same by haplotype definition.
long haplotype_columns(const std::vector<Population*>& rows, std::vector<std::vector<int>>& table) {
    std::unordered_map<const HaploDef*, long> column;
    std::vector<std::vector<std::pair<long, int>>> cells(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const HaplotypeList& list = rows[r]->haplotypes;
        for (long e = 0; e < list.count(); ++e) {
            const PHaploDef* entry = list[e];
            if (entry == nullptr) continue;
            // Columns are told apart by the address of the definition, not its content. A new
            // address gets the map's size before insertion as its number, and a known one keeps
            // its column.
            const auto at = column.try_emplace(entry->haploDef, static_cast<long>(column.size())).first;
            cells[r].emplace_back(at->second, entry->count);
        }
    }
    const long cols = static_cast<long>(column.size());
    if (cols < 2) return cols;
    table.assign(rows.size(), std::vector<int>(static_cast<std::size_t>(cols + 2), 0));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const auto& [c, count] : cells[r]) table[r][static_cast<std::size_t>(c)] += count;
    return cols;
}

}  // namespace

int DiffInterPop::build_all_table() {
    table.clear();
    num_cols = haplotype_columns(every_sample(*samples), table);
    return num_cols < 2 ? 0 : 1;
}

int DiffInterPop::build_all_table(Population* first, Population* second) {
    table.clear();
    num_cols = haplotype_columns({first, second}, table);
    return num_cols < 2 ? 0 : 1;
}

int DiffInterPop::build_pheno_table() {
    table.clear();
    num_cols = genotype_columns(every_sample(*samples), table);
    return num_cols < 2 ? 0 : 1;
}

int DiffInterPop::build_pheno_table(Population* first, Population* second) {
    table.clear();
    num_cols = genotype_columns({first, second}, table);
    return num_cols < 2 ? 0 : 1;
}

// Draws a row and a column, then a second row and column different from them. Needs at least two
// of each, or the redraw loops would not end: make_all_tests leaves with fewer than two samples,
// and build refuses fewer than two columns.
double DiffInterPop::swap_in_table2(long& seed, const long& cols) {
    const long S = static_cast<long>(table.size());
    const long r1 = index_below(S, seed);
    const long c1 = index_below(cols, seed);
    long r2, c2;
    do r2 = static_cast<long>(ran3(&seed) * static_cast<double>(S));
    while (r2 == r1 || r2 == S);
    do c2 = static_cast<long>(static_cast<double>(cols) * ran3(&seed));
    while (c2 == c1 || c2 == cols);
    if (r1 >= S || c1 >= cols || r2 >= S || c2 >= cols) {
        E.error(ERROR, "DiffInterPop::swap_in_table2()", 60);
        return 1.0;
    }
    return switch_counts(table[static_cast<std::size_t>(r1)], table[static_cast<std::size_t>(r2)], c1, c2, seed);
}

// With two rows the row choice is fixed; either direction of a move can still occur, because c1
// and c2 are drawn in either order.
double DiffInterPop::swap_in_table(long& seed, const long& cols) {
    const long c1 = index_below(cols, seed);
    long c2;
    do c2 = static_cast<long>(static_cast<double>(cols) * ran3(&seed));
    while (c2 == c1 || c2 == cols);
    if (table.size() < 2 || c1 >= cols || c2 >= cols) {
        E.error(ERROR, "DiffInterPop::swap_in_table()", 60);
        return 1.0;
    }
    return switch_counts(table[0], table[1], c1, c2, seed);
}

void DiffInterPop::clean_big_table() { table.clear(); }

void DiffInterPop::report() const {
    std::fstream* out = the_settings->resultStream;
    if (out == nullptr) return;
    const long S = samples->count();
    *out << "\n== Exact test of population differentiation ("
         << (genotype_tables() ? "genotype" : "haplotype") << " frequencies)\n\nSamples:\n";
    for (long i = 0; i < S; ++i) *out << "  " << (i + 1) << ": " << (*samples)[i]->name.c_str() << '\n';
    *out << "\nGlobal test: P = " << global_p << " +- " << global_sd << " (" << global_steps << " steps)\n"
         << "Markov chain length: " << the_settings->NumPermutPopDiff
         << ", dememorisation steps: " << the_settings->NumDememoPopDiff << "\n\nPairwise P-values (s.d.):\n";
    // Prints the lower triangle with samples numbered from 1, so the line of sample 3 holds its
    // pairs with samples 1 and 2.
    for (long i = 1; i < S; ++i) {
        *out << std::setw(4) << (i + 1);
        for (long j = 0; j < i; ++j) {
            const std::size_t k = static_cast<std::size_t>(i * (i - 1) / 2 + j);
            *out << "  " << pair_p[k] << " (" << pair_sd[k] << ')';
        }
        *out << '\n';
    }
    if (impossible) *out << "(-1: no test possible, the two samples share a single column)\n";
    if (!the_settings->PrintHistoPopDiff) return;
    const double level = the_settings->SignLevelPopDiff;
    *out << "\nPairs differing at the level " << level << ":\n";
    std::vector<int> differing(static_cast<std::size_t>(S), 0);
    for (long i = 1; i < S; ++i) {
        *out << std::setw(4) << (i + 1);
        for (long j = 0; j < i; ++j) {
            const double p = pair_p[static_cast<std::size_t>(i * (i - 1) / 2 + j)];
            // The first condition keeps the -1 of an untestable pair from passing as significant.
            const bool sign = p >= 0.0 && p < level;
            *out << ' ' << (sign ? '+' : '-');
            // A differing pair counts for both samples, so each row of stars covers partners
            // before and after it in the list.
            if (sign) ++differing[static_cast<std::size_t>(i)], ++differing[static_cast<std::size_t>(j)];
        }
        *out << '\n';
    }
    *out << "\nNumber of samples each sample differs from:\n";
    for (long i = 0; i < S; ++i)
        *out << std::setw(4) << (i + 1) << ' ' << std::string(static_cast<std::size_t>(differing[static_cast<std::size_t>(i)]), '*')
             << ' ' << differing[static_cast<std::size_t>(i)] << '\n';
}

}  // namespace ombrecalc
