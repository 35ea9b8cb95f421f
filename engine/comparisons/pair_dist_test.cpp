/*
 * Runs the engine's pairwise comparisons on small samples and holds what they write against values
 * worked out independently: the textbook AMOVA, a full enumeration of the splits of a pair, or the
 * divergence solver run again from the same seed. Most tests fill a Pairs, change its settings,
 * seed the generator, run, and then read the batch files back as text or rows. The random
 * generator, SumStat, the batch file switches and the allocation countdown are global, so a test
 * has to seed or reset what it uses. The last test repeats a whole analysis with one allocation
 * after another failing.
 */
#include "comparisons/pair_dist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "comparisons/amova.h"
#include "comparisons/amova_for_tests.h"
#include "comparisons/broyden.h"
#include "comparisons/mantel.h"
#include "comparisons/pair_dist_for_tests.h"
#include "foundation/random_numbers.h"
#include "run/sum_stat.h"
#include "samples/popul_microsat.h"
#include "samples/samples_for_tests.h"
#include "support/nested_amova.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

// Every allocation of this test program goes through here: a test can make
// the k-th one from now fail.
namespace {
// Negative means off. Set to k, it lets k allocations through and fails the next: from 2, the
// calls see 2, 1 and 0, and the third throws. The counter is then -1, so a single failure happens
// per arming.
std::atomic<long> allocationsBeforeFailure{-1};
void* allocate(std::size_t size) {
    if (allocationsBeforeFailure.load() >= 0 && allocationsBeforeFailure.fetch_sub(1) == 0) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, whereas operator new has
    // to return a real pointer for size 0.
    if (void* p = std::malloc(size > 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms share the countdown but must report the failure as null, since an exception
// leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// Not inlined: the optimiser would otherwise see a free of memory from new
// and warn of a mismatch that these replacements make sound.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The deletes are replaced along with the news because the memory comes from malloc and has to go
// back through free, whichever form the caller uses.
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace ombrecalc;
using for_tests::AmovaInput;
using for_tests::differences;
using for_tests::next_ran3;
using for_tests::PairBatchFiles;
using for_tests::seed_ran3;
using test_support::GeneCopy;
using test_support::Hierarchy;
using test_support::ScratchDir;

// The pairwise comparisons alone over samples of gene copies (haplotype
// ids of the six haplotypes of `differences`), with the batch files on.
struct Pairs {
    // The order of the members matters: files opens its streams inside dir, so dir has to be built
    // before it and destroyed after it.
    ScratchDir dir;
    PairBatchFiles files{dir.path().string() + "/"};
    AmovaInput in{6, differences};

    explicit Pairs(const std::vector<std::vector<int>>& samples, bool genotypic = false, bool phaseKnown = true) {
        fill_input(in, samples, genotypic, phaseKnown);
    }
    // Static, so that an input can also be filled without a Pairs and its batch files.
    // pairwise_only comes last because it groups the samples that are in the input at that moment.
    static void fill_input(AmovaInput& in, const std::vector<std::vector<int>>& samples, bool genotypic, bool phaseKnown) {
        if (genotypic) in.genotypic(phaseKnown);
        for (std::size_t i = 0; i < samples.size(); ++i) in.add_sample(std::string("pop").append(std::to_string(i + 1)), samples[i]);
        for_tests::pairwise_only(in);
    }
    void run() { in.run_amova(); }
    std::string text(const std::string& name) { return files.text(name); }
    // The rows of a file's one call, without the file-name cell.
    std::vector<std::vector<double>> rows(const std::string& name) {
        // An empty line becomes an empty row, so row numbers match line numbers. A text line such
        // as the P value heading is not skipped: strtod makes a 0 of it.
        std::vector<std::vector<double>> r;
        for (const std::string& line : test_support::splitLines(text(name))) {
            std::vector<double> row;
            std::istringstream cells(line);
            std::string cell;
            while (std::getline(cells, cell, '\t'))
                if (!cell.empty() && cell[0] != '"') row.push_back(std::strtod(cell.c_str(), nullptr));
            r.push_back(row);
        }
        return r;
    }
};

// The variance among two samples of gene copies by the textbook AMOVA.
double va_of(const std::vector<int>& x, const std::vector<int>& y) {
    // The second number tells the two samples apart; var[0] is then the component among them.
    std::vector<GeneCopy> copies;
    for (int h : x) copies.push_back({0, 0, 0, h});
    for (int h : y) copies.push_back({0, 1, 0, h});
    return test_support::nested_amova(copies, differences, Hierarchy::populations).var[0];
}

// Both samples need at least one gene copy, or the mean is 0 / 0.
double mean_between(const std::vector<int>& x, const std::vector<int>& y) {
    double sum = 0;
    for (int a : x)
        for (int b : y) sum += differences(a, b);
    return sum / static_cast<double>(x.size() * y.size());
}

double mean_within(const std::vector<int>& x) {
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = i + 1; j < x.size(); ++j) sum += differences(x[i], x[j]);
    // Each unordered pair is summed once, hence the factor 2 over n(n - 1): three copies have
    // three pairs and the sum is multiplied by 2/6. A single copy has no pair and gives 0 rather
    // than a division by zero.
    return x.size() > 1 ? 2 * sum / static_cast<double>(x.size() * (x.size() - 1)) : 0.0;
}

// The share of the splits of the pooled units (gene copies, or
// individuals of two adjacent copies) into as many as x and y hold whose
// statistic reaches the observed one.
template <class Statistic>
double exact_share(const std::vector<int>& x, const std::vector<int>& y, Statistic statistic, double tie,
                   std::size_t unit = 1) {
    std::vector<int> pooled = x;
    pooled.insert(pooled.end(), y.begin(), y.end());
    const double observed = statistic(x, y);
    std::vector<bool> inX(pooled.size() / unit, false);
    // All the true marks stand in front, which is the last arrangement in lexicographic order, so
    // prev_permutation goes through every split exactly once before it returns false. Samples of 3
    // and 4 copies give 35 splits. The first one visited is the observed split itself, so the
    // share is never 0.
    std::fill(inX.begin(), inX.begin() + static_cast<long>(x.size() / unit), true);
    int reached = 0, splits = 0;
    do {
        std::vector<int> a, b;
        // Copies i with the same i / unit share a mark: with unit 2, copies 0 and 1 go to the same
        // side, as do 2 and 3.
        for (std::size_t i = 0; i < pooled.size(); ++i) (inX[i / unit] ? a : b).push_back(pooled[i]);
        const double v = statistic(a, b);
        ++splits;
        // Splits that are equal in theory can differ in the last digits because their sums run in
        // another order; the tolerance counts them as ties instead of losing them.
        if (std::fabs(v - observed) < tie || v > observed) ++reached;
    } while (std::prev_permutation(inX.begin(), inX.end()));
    return static_cast<double>(reached) / splits;
}

// The P value block of pairdist.sum for two samples: the value of the
// pair.
double fst_p_value(Pairs& p) {
    const std::vector<std::string> lines = test_support::splitLines(p.text("pairdist.sum"));
    // The block has no diagonal, so the line after the heading is the empty row 0 and the value of
    // pair (1, 0) stands two lines below the heading.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].rfind("p-Values matrix : No of permutations : ", 0) == 0) return std::strtod(lines[i + 2].c_str(), nullptr);
    ADD_FAILURE() << "no P values in " << p.text("pairdist.sum");
    // No share can be negative, so the comparisons made with this value by the caller cannot
    // mistake it for a P value.
    return -1;
}

TEST(PairwiseComparisons, PermutationPValuesAgainstEverySplitOfASmallPair) {
    const std::vector<int> x = {0, 1, 4}, y = {2, 3, 5, 5};
    Pairs p({x, y});
    p.in.run.NumPermutationsFST = 4000;
    seed_ran3(2024);
    p.run();
    // 4000 in 63 blocks of 64.
    const long made = 4032;
    const std::vector<std::string> lines = test_support::splitLines(p.text("pairdist.sum"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "p-Values matrix : No of permutations : 4032");
    const double pVa = fst_p_value(p);
    const double exactVa = exact_share(x, y, va_of, 1e-9);
    // The binomial standard error of a share estimated from 4032 permutations; four of them are
    // allowed, and the fixed seed makes the outcome repeatable.
    const double se = std::sqrt(exactVa * (1 - exactVa) / made);
    EXPECT_LT(std::fabs(pVa - exactVa), 4 * se) << pVa << " against " << exactVa;
    // Counts over P' + 1 for FST, over P' for the mean differences.
    EXPECT_NEAR(pVa * (made + 1), std::round(pVa * (made + 1)), 1e-6 * made);
    const std::vector<std::vector<double>> diffs = p.rows("pairdiff.sum");
    ASSERT_GE(diffs.size(), 6u);
    // Rows 0 and 1 are the matrix R. Each P value block then takes two rows, an empty one and the
    // pair's value, so the values are in rows 3 and 5.
    const double pPi = diffs[3][0], pCorrected = diffs[5][0];
    EXPECT_NEAR(pPi * made, std::round(pPi * made), 1e-6 * made);
    const double exactPi = exact_share(x, y, mean_between, 1e-12);
    // The small addition matters when the exact share is 1: the standard error is then 0 and
    // nothing would be less than it.
    EXPECT_LT(std::fabs(pPi - exactPi), 4 * std::sqrt(exactPi * (1 - exactPi) / made) + 1e-12);
    const auto corrected = [](const std::vector<int>& a, const std::vector<int>& b) {
        return mean_between(a, b) - (mean_within(a) + mean_within(b)) / 2;
    };
    const double exactCorrected = exact_share(x, y, corrected, 1e-12);
    EXPECT_LT(std::fabs(pCorrected - exactCorrected), 4 * std::sqrt(exactCorrected * (1 - exactCorrected) / made) + 1e-12);

    // One draw for every gene copy of Y but its first, per permutation; the
    // same seed, the same values.
    const double next = next_ran3();
    seed_ran3(2024);
    // With 4 copies in Y that is 4032 * 3 = 12096 draws. Equal next values show that the run took
    // exactly this many from the generator, so one more draw anywhere would fail here.
    for (long k = 0; k < made * static_cast<long>(y.size() - 1); ++k) next_ran3();
    EXPECT_EQ(next_ran3(), next);
    const std::string first = p.text("pairdist.sum") + p.text("pairdiff.sum");
    // The files are emptied first, or the second run's rows would be appended to the first's and
    // the texts would differ.
    p.files.reopen();
    seed_ran3(2024);
    p.run();
    EXPECT_EQ(p.text("pairdist.sum") + p.text("pairdiff.sum"), first);
}

TEST(PairwiseComparisons, PermutationCountsAndTheirBlocks) {
    struct Case {
        long requested, made;
        int test;
    };
    // A request of 0 or less still leaves a count of 2, but with the test switched off, so no P
    // value block is written.
    const Case cases[] = {{100, 110, 1}, {1000, 1023, 1}, {1, 2, 1}, {0, 2, 0}, {-3, 2, 0}};
    for (const Case& c : cases) {
        Pairs p({{0, 1, 1}, {2, 3}});
        p.in.run.NumPermutationsFST = c.requested;
        // Starts at the opposite of what is expected, so that the check below can pass only if the
        // analysis sets it.
        p.in.run.TestSignificancePairewiseFST = 1 - c.test;
        // The constructor does the whole analysis, output included. It is called here directly
        // because num_perm is read from the object.
        Amova analysis(p.in.run, &p.in.structure, &p.in.samples, &p.in.matrix, &p.in.list, nullptr, nullptr, 1, 0,
                       &p.in.record);
        EXPECT_EQ(analysis.num_perm, c.made) << c.requested;
        EXPECT_EQ(p.in.run.TestSignificancePairewiseFST, c.test) << c.requested;
        EXPECT_EQ(p.text("pairdist.sum").find("p-Values") != std::string::npos, c.test == 1) << c.requested;
    }
    // Without FST or mean differences asked for, there is nothing to test.
    Pairs p({{0, 1, 1}, {2, 3}});
    p.in.run.NumPermutationsFST = 100;
    p.in.run.ComputePairwiseFST = 0;
    p.in.run.PrintMissIntermatchs = 0;
    p.run();
    EXPECT_EQ(p.in.run.TestSignificancePairewiseFST, 0);
}

TEST(PairwiseComparisons, UnphasedGenotypesMoveWholeIndividuals) {
    // Two homozygotes against two other homozygotes and a heterozygote: of
    // the ten splits of the individuals two are as extreme as the observed
    // one (it and its mirror image); of the 210 splits of the gene copies,
    // ten are.
    const std::vector<int> x = {0, 0, 0, 0}, y = {1, 1, 1, 1, 0, 1};
    struct Case {
        bool phaseKnown;
        std::size_t unit;
        int drawsPerPermutation;  // the units of Y but its first
    };
    // Y holds three individuals, so two draws when individuals move whole, and six gene copies, so
    // five draws when the phase is known.
    for (const Case& c : {Case{false, 2, 2}, Case{true, 1, 5}}) {
        Pairs p({x, y}, true, c.phaseKnown);
        p.in.run.NumPermutationsFST = 1000;
        seed_ran3(6);
        p.run();
        const double exact = exact_share(x, y, va_of, 1e-9, c.unit);
        // Checks the reference itself before the engine is compared with it: 2 of 10 splits, or 10
        // of 210.
        EXPECT_DOUBLE_EQ(exact, c.unit == 2 ? 0.2 : 10.0 / 210);
        EXPECT_LT(std::fabs(fst_p_value(p) - exact), 4 * std::sqrt(exact * (1 - exact) / 1023)) << c.unit;
        const double next = next_ran3();
        seed_ran3(6);
        for (int k = 0; k < 1023 * c.drawsPerPermutation; ++k) next_ran3();
        EXPECT_EQ(next_ran3(), next) << c.unit;
    }
}

TEST(PairwiseComparisons, DivergenceTimesOfEveryPairFromItsMeanDifferences) {
    const std::vector<std::vector<int>> samples = {{0, 1, 1, 2}, {2, 3, 3, 4, 1}, {4, 5, 5}};
    Pairs p(samples);
    p.in.run.UnequalPopSizeDiv = 1;
    seed_ran3(17);
    p.run();
    // The solver's draws of the pairs in order (0,1), (0,2), (1,2), with no
    // permutation between them.
    seed_ran3(17);
    // By quantity (tau, k, theta0), then row and column of the lower triangle. The diagonal stays
    // 0, as the file is expected to show it.
    double expected[3][3][3] = {};
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            // The solver draws from the same global generator as the engine, so the pairs have to
            // be solved in the engine's order; any other order would give each pair different
            // draws.
            TSolveDivTimes solver(mean_within(samples[static_cast<std::size_t>(a)]),
                                  mean_within(samples[static_cast<std::size_t>(b)]),
                                  mean_between(samples[static_cast<std::size_t>(a)], samples[static_cast<std::size_t>(b)]));
            solver.solve(50);
            expected[0][b][a] = static_cast<double>(solver.tau);
            expected[1][b][a] = static_cast<double>(solver.k);
            expected[2][b][a] = static_cast<double>(solver.theta0);
        }
    // tau on one line with the diagonal, then k and theta0 a line per row.
    const std::vector<std::vector<double>> rows = p.rows("tau_uneq.sum");
    // One line of tau, three rows of k, three of theta0 and the closing empty line. No
    // permutations are asked for, so there are no P value blocks between them.
    ASSERT_EQ(rows.size(), 1u + 3 + 3 + 1);
    const std::vector<double> tauLine = rows[0];
    ASSERT_EQ(tauLine.size(), 6u);
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j, ++at) {
            // The index at runs through the triangle as it lies on the single tau line: (0,0),
            // (1,0), (1,1), (2,0) and so on. The tolerance is relative for large values and
            // absolute near 0, to suit numbers written with six digits.
            EXPECT_NEAR(tauLine[at], expected[0][i][j], 1e-5 * (1 + std::fabs(expected[0][i][j]))) << i << j;
            EXPECT_NEAR(rows[1 + static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], expected[1][i][j],
                        1e-5 * (1 + std::fabs(expected[1][i][j])));
            EXPECT_NEAR(rows[4 + static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], expected[2][i][j],
                        1e-5 * (1 + std::fabs(expected[2][i][j])));
        }
    EXPECT_TRUE(rows[7].empty());
}

// Samples without permutation vectors, and the AMOVA's populations as the
// AMOVA laid them out.
void expect_put_back(const Amova& analysis, const Pairs& p) {
    for (long i = 0; i < p.in.samples.count(); ++i) {
        EXPECT_EQ(p.in.samples[i]->permCapacity, 0) << i;
        EXPECT_TRUE(p.in.samples[i]->permCounts.empty()) << i;
    }
    std::vector<Population*> laidOut;
    for (long i = 0; i < p.in.samples.count(); ++i) laidOut.push_back(p.in.samples[i]);
    // The order is compared too: the input puts its samples into one group in their own order, so
    // the populations must be the collection's pointers one by one.
    EXPECT_EQ(analysis.pops, laidOut);
}

TEST(PairwiseComparisons, EveryEarlyEndWritesNothingAndPutsTheSamplesBack) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> samples;
        std::function<void(settings&)> change;
        int code;  // the report, -1 for none
    };
    const Case cases[] = {
        {"a sample without gene copies", {{0, 1, 2}, {}, {3, 4}}, [](settings&) {}, 72},
        {"the stop flag", {{0, 1, 2}, {3, 4}}, [](settings& s) { s.stopRequested = 1; }, -1},
    };
    for (const Case& c : cases) {
        Pairs p(c.samples);
        p.in.run.NumPermutationsFST = 100;
        // Added to the pairwise task, not put in its place, to see that an early end also keeps
        // the Mantel test from running.
        p.in.run.TaskNumber |= task::mantel;
        c.change(p.in.run);
        Mantel mantel;
        mantel.matrix_number = 2;
        for (const char* label : {"pop1", "pop2", "pop3"}) {
            mantel.labels.emplace_back(label);
            mantel.used_labels.Add(my_string(label));
        }
        mantel.X1.create(3);
        mantel.X1(1, 0) = mantel.X1(2, 0) = 1;
        SumStat.doPairwiseFst = true;
        SumStat.pairwiseFst.Flush();
        // A marker: a refill by write_pair_outputs would first flush it and, for three samples,
        // leave three values instead of one.
        SumStat.pairwiseFst.Add(-7.0);
        test_support::ReportCapture capture;
        bool ended = false;
        try {
            Amova analysis(p.in.run, &p.in.structure, &p.in.samples, &p.in.matrix, &p.in.list, nullptr, &mantel, 1, 0,
                           &p.in.record);
            // Called while the analysis still exists, because it looks at the populations the
            // object holds.
            expect_put_back(analysis, p);
            ended = true;
        } catch (...) {
            ADD_FAILURE() << c.name;
        }
        EXPECT_TRUE(ended);
        for (const char* name : PairBatchFiles::names) EXPECT_EQ(p.text(name), "") << c.name << " " << name;
        EXPECT_EQ(SumStat.pairwiseFst.count(), 1) << c.name;
        EXPECT_EQ(mantel.SSX1, 0) << c.name;  // no Mantel test
        const std::vector<int> codes = test_support::report_codes(capture);
        if (c.code >= 0) {
            EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), 1) << c.name;
        }
        // SumStat is global; left switched on, it would collect values in later tests as well.
        SumStat.doPairwiseFst = false;
        SumStat.pairwiseFst.Flush();
    }
    {
        // Unphased genotypes with recessive alleles: no pair, no output, no
        // Mantel test; the permutations were counted all the same.
        Pairs p({{0, 1, 2, 3}, {3, 4, 4, 5}}, true, false);
        p.in.run.RecessiveAllelesEM = 1;
        p.in.run.NumPermutationsFST = 100;
        // Never opened, so whatever the analysis writes to it goes nowhere.
        std::fstream report;
        p.in.run.resultStream = &report;
        Amova analysis(p.in.run, &p.in.structure, &p.in.samples, &p.in.matrix, &p.in.list, nullptr, nullptr, 1, 0,
                       &p.in.record);
        // Exactly the 100 asked for, not the 110 that the same request gives when the pairs are
        // really permuted.
        EXPECT_EQ(analysis.num_perm, 100);
        EXPECT_EQ(p.in.run.TestSignificancePairewiseFST, 1);
        for (const char* name : PairBatchFiles::names) EXPECT_EQ(p.text(name), "") << name;
    }
}

TEST(PairwiseComparisons, TheMantelTestAloneSeesAnFstMatrixOfZeros) {
    Pairs p({{0, 1, 2}, {3, 4}, {5, 5, 4}});
    // Replaces the pairwise task set by the input, so no FST is computed and the Mantel test gets
    // a matrix of zeros as Y.
    p.in.run.TaskNumber = task::mantel;
    Mantel mantel;
    mantel.matrix_number = 2;
    for (const char* label : {"pop1", "pop2", "pop3"}) {
        mantel.labels.emplace_back(label);
        mantel.used_labels.Add(my_string(label));
    }
    mantel.X1.create(3);
    mantel.X1(1, 0) = 1, mantel.X1(2, 0) = 2, mantel.X1(2, 1) = 4;
    Amova analysis(p.in.run, &p.in.structure, &p.in.samples, &p.in.matrix, &p.in.list, nullptr, &mantel, 1, 0,
                   &p.in.record);
    for (const char* name : PairBatchFiles::names) EXPECT_EQ(p.text(name), "") << name;
    EXPECT_EQ(mantel.meanY, 0);
    EXPECT_EQ(mantel.SSY, 0);
    // The mean of the three pairs, (1 + 2 + 4) / 3, shows that the Mantel test did run and read
    // X1.
    EXPECT_NEAR(mantel.meanX1, 7.0 / 3, 1e-15);
    expect_put_back(analysis, p);
}

TEST(PairwiseComparisons, DeltaMuSquaredOverTheLociBothSamplesHold) {
    // Mean sizes: X (120+122+122)/3, (130+134+134)/3, 200 at a third locus
    // only X has; Y 118, (126+128)/2. A mean of 0 marks a locus without data.
    struct Case {
        std::vector<for_tests::Entry> x, y;
        double expected;
    };
    // About 121.33, 132.67 and 127. The squared differences are 11.11 and 32.11, so the first case
    // expects 43.22 / 2 = 21.61: the divisor counts the two shared loci, not X's three. Swapping
    // the samples changes nothing, as the differences are squared.
    const double mx0 = (120 + 122 + 122) / 3.0, mx1 = (130 + 134 + 134) / 3.0, my1 = 127;
    const Case cases[] = {
        {{{1, "120 130 200"}, {2, "122 134 200"}}, {{1, "118 126"}, {1, "118 128"}},
         ((mx0 - 118) * (mx0 - 118) + (mx1 - my1) * (mx1 - my1)) / 2},
        {{{1, "118 126"}, {1, "118 128"}}, {{1, "120 130 200"}, {2, "122 134 200"}},
         ((mx0 - 118) * (mx0 - 118) + (mx1 - my1) * (mx1 - my1)) / 2},
        // Missing data at the first locus of Y: only the second counts.
        {{{1, "120 130"}, {2, "122 134"}}, {{2, "? 126"}, {2, "? 128"}}, (mx1 - my1) * (mx1 - my1)},
        // Allele names that are no numbers: no locus, 0.
        {{{1, "a b"}}, {{1, "c d"}}, 0},
    };
    for (const Case& c : cases) {
        for_tests::SampleData data;
        Samples collection;
        for (const auto* entries : {&c.x, &c.y}) {
            auto* sample = new PopulMicrosat();
            sample->profile.DataType = MICROSAT;
            sample->profile.MissingData = '?';
            data.fill(*sample, *entries, ' ');
            sample->sampleIndex = static_cast<int>(collection.count());
            sample->name = (std::string("m").append(std::to_string(collection.count()))).c_str();
            collection.pops.Add(sample);
        }
        Structure structure;
        DistMat matrix;
        amova_results record;
        // Delta mu squared is the only thing asked for, and it is read from SumStat, since no
        // batch files are set up here.
        data.run.TaskNumber = 0;
        data.run.ComputeDeltaMuSqr = 1;
        data.run.PrintMissIntermatchs = 0;
        data.run.ComputePairwiseFST = 0;
        SumStat.doPairwiseDmuSqr = true;
        Amova analysis(data.run, &structure, &collection, &matrix, &data.list, nullptr, nullptr, 1, 0, &record);
        ASSERT_EQ(SumStat.pairwiseDmuSqr.count(), 1);
        EXPECT_NEAR(SumStat.pairwiseDmuSqr[0], c.expected, 1e-9);
        SumStat.doPairwiseDmuSqr = false;
        SumStat.pairwiseDmuSqr.Flush();
    }
}

TEST(PairwiseComparisons, StorageThatCannotBeHadFailsTheRunAndFreesEverything) {
    // Every allocation of a run in turn fails: the engine either gives up by
    // std::bad_alloc (its set-up by its own fatal error) or gets over it,
    // with every sample's permutation vectors freed; nothing leaks.
    struct Run {
        // A new Run is made for each failing allocation, so no state left by an interrupted
        // analysis reaches the next one.
        AmovaInput in{6, differences};
        Mantel mantel;
        Run() {
            Pairs::fill_input(in, {{0, 1, 1}, {2, 3, 4}, {5, 4}}, false, true);
            in.run.NumPermutationsFST = 1;
            // The divergence times, delta mu squared and the Mantel test are switched on so that
            // their storage is among the allocations that fail.
            in.run.UnequalPopSizeDiv = 1;
            in.run.ComputeDeltaMuSqr = 1;
            in.run.TaskNumber |= task::mantel;
            mantel.matrix_number = 2;
            for (const char* label : {"pop1", "pop2", "pop3"}) {
                mantel.labels.emplace_back(label);
                mantel.used_labels.Add(my_string(label));
            }
            mantel.X1.create(3);
            mantel.X1(1, 0) = 1, mantel.X1(2, 0) = 2, mantel.X1(2, 1) = 4;
        }
        // The object is destroyed before the function returns, so its destructor also runs under
        // the countdown.
        void analyse() {
            Amova analysis(in.run, &in.structure, &in.samples, &in.matrix, &in.list, nullptr, &mantel, 1, 0, &in.record);
        }
    };
    ScratchDir dir;
    PairBatchFiles files(dir.path().string() + "/");
    // A countdown too long to reach 0: nothing fails, and the amount it has gone down by is the
    // number of allocations of a complete run.
    constexpr long unlimited = 1L << 40;
    long allocations = 0;
    {
        Run r;
        allocationsBeforeFailure = unlimited;
        r.analyse();
        allocations = unlimited - allocationsBeforeFailure.load();
        allocationsBeforeFailure = -1;
    }
    // Guards the loop below, which would pass without testing anything if no allocations had been
    // counted.
    ASSERT_GT(allocations, 20);
    long failures = 0;
    for (long k = 0; k < allocations; ++k) {
        Run r;
        // Armed only after the input is built, so the failure hits the analysis and not the set-up
        // of the test.
        allocationsBeforeFailure = k;
        try {
            r.analyse();
        } catch (const std::bad_alloc&) {
            ++failures;
        } catch (const Amova::AmovaFatalError&) {
        }
        // Switched off before the checks: if the analysis ended before reaching allocation k, the
        // countdown would still be running and could fail an allocation of the test itself.
        allocationsBeforeFailure = -1;
        for (long i = 0; i < r.in.samples.count(); ++i) EXPECT_EQ(r.in.samples[i]->permCapacity, 0) << k;
    }
    // Fatal errors of the set-up and failures the engine got over are not counted, so this asks
    // for a majority, not for all.
    EXPECT_GT(failures, allocations / 2) << allocations;
}

}  // namespace
