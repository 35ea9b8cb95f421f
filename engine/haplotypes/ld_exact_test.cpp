/*
 * Checks the exact test of linkage disequilibrium and the two-locus coefficients against values
 * worked out independently. The reference P-values come from fisher for 2 x 2 tables and from
 * exact_p, which enumerates all tables of the same margins; the two are also compared with each
 * other. Tests of single chain steps and of both chains call the sample's methods directly, while
 * the batch tests go through calc_all_gam_des or print_ld_histo and read the files. Those files
 * are reached through global streams, which LinkageBatchFiles opens and must close before anything
 * is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "foundation/tri_mat.h"
#include "haplotypes/genotype_samples_for_tests.h"
#include "haplotypes/ld_tables.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using for_tests::GenotypeSample;
using for_tests::QuietRun;
using test_support::report_codes;
using test_support::ReportCapture;
using test_support::ScratchDir;
using test_support::splitLines;
using test_support::splitTable;

// The three linkage-disequilibrium batch files in a scratch folder.
class LinkageBatchFiles {
public:
    // The batch writers look at the global flag and at the stream pointers, so both are set up
    // here and undone in the destructor. Otherwise a later test would still write batch rows.
    LinkageBatchFiles() {
        _LINKAGE_DISEQUILIBRIUM_ = 1;
        ofs_link_dis_pro = new std::ofstream(dir.file("l_d_pro.sum"));
        ofs_distrib_LD = new std::ofstream(dir.file("l_d_val.sum"));
        ofs_link_dis = new std::ofstream(dir.file("link_dis.sum"));
    }
    ~LinkageBatchFiles() {
        close();
        _LINKAGE_DISEQUILIBRIUM_ = 0;
    }
    // Deleting a stream flushes and closes its file. The null pointer makes a second call harmless
    // and tells the writers in calc_all_gam_des and calc_d_sd_values to skip their rows.
    void close() {
        for (std::ofstream** s : {&ofs_link_dis_pro, &ofs_distrib_LD, &ofs_link_dis}) {
            delete *s;
            *s = nullptr;
        }
    }
    // The file's lines and its table, once the streams are closed.
    std::vector<std::string> lines(const std::string& name) {
        // Rows may still sit in the stream's buffer, so the streams are closed before reading.
        // Whatever a test wants written must therefore come before its first call of lines or
        // table.
        close();
        return splitLines(dir.read(name));
    }
    test_support::Table table(const std::string& name) {
        close();
        return splitTable(dir.read(name));
    }
    // Members are destroyed after the destructor's body has run, so the streams are closed before
    // the folder object goes.
    ScratchDir dir;
};

class ExactTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The batch rows begin with this name in quotes, and several tests compare it.
        settings::input_file = "proj.omp";
        // The run's histogram side file, which a run with linked loci
        // writes, goes to scratch rather than into the working folder.
        run.ldHistoFileName = sideFiles.file("ld_dis.xl").c_str();
    }

    // AB x6, Ab x2, aB x1, ab x3.
    static void two_loci(GenotypeSample& g) {
        // The table has A and a as rows and B and b as columns, with row totals 8 and 4 and column
        // totals 7 and 5. Its P-value is 2/9, its D is 1/9 in size and its D' is 4/7.
        g.add_haplotype("A B", 6);
        g.add_haplotype("A b", 2);
        g.add_haplotype("a B", 1);
        g.add_haplotype("a b", 3);
        g.sample.polymorphicLoci = {1, 1};
    }

    QuietRun quiet{99};
    ScratchDir sideFiles;
    settings run;
};

// Fisher's exact test of a 2 x 2 table, two-sided: the probability of the
// tables of the same margins no more probable than the observed one.
double fisher(int n11, int n12, int n21, int n22) {
    // The margins leave one free cell, so every table is named by its first count k. For 6, 2, 1,
    // 3 it runs from 3 to 7 with weights 56, 280, 336, 112 and 8 out of 792. Those not above 112
    // add up to 176, and 176/792 = 2/9. The small factor keeps ties that differ by rounding.
    const int r1 = n11 + n12, r2 = n21 + n22, c1 = n11 + n21, n = r1 + r2;
    auto lnC = [](int a, int b) { return std::lgamma(a + 1.0) - std::lgamma(b + 1.0) - std::lgamma(a - b + 1.0); };
    auto p = [&](int k) { return std::exp(lnC(r1, k) + lnC(r2, c1 - k) - lnC(n, c1)); };
    const double observed = p(n11);
    double P = 0.0;
    for (int k = std::max(0, c1 - r2); k <= std::min(r1, c1); ++k)
        if (p(k) <= observed * (1 + 1e-9)) P += p(k);
    return P;
}

TEST_F(ExactTest, TwoLociAgainstFishersTest) {
    const double expected = fisher(6, 2, 1, 3);
    EXPECT_NEAR(expected, 2.0 / 9, 1e-12);
    GenotypeSample g;
    two_loci(g);
    int pair[3] = {2, 0, 1};
    long N = 100000, steps = 0;
    // The length of 100000 gives B = 316 and S = 317. The steps reported are the 100172 taken, not
    // the length asked for.
    const double P = g.sample.calc_gam_des_prob2(pair, N, run, steps);
    EXPECT_EQ(steps, 100172);  // 316 batches of 317 consecutive steps
    EXPECT_NEAR(P, expected, 0.02);
    EXPECT_EQ(run.ldPValue, P);
    EXPECT_GT(run.PrecisionOnPValueLD, 0.0);
    // The build writes the table's size into the pair, so these two lines check that the loci were
    // put back.
    EXPECT_EQ(pair[0], 2);
    EXPECT_EQ(pair[1], 0);
    // The table must have been released by the chain that built it.
    EXPECT_EQ(g.sample.contingencyTable, nullptr);

    N = 1000000;
    run.PrecisionOnPValueLD = 0.0;  // the s.d. just delivered would end the chain early
    const double P3 = g.sample.calc_gam_des_prob3(pair, N, run, steps);
    // 1000000 / 20000 + 1 = 51 batches, run in full because the precision is 0.
    EXPECT_EQ(steps, 1020000);  // 51 independent batches of 20000
    EXPECT_EQ(N, 1000000);      // the caller's length stays
    EXPECT_NEAR(P3, expected, 4 * run.PrecisionOnPValueLD);
    EXPECT_LT(run.PrecisionOnPValueLD, 0.01);
}

// The exact P of an R x C table by enumeration of every table of its
// margins: the hypergeometric probability of the tables no more probable
// than the observed one (ties within a relative 1e-7).
double exact_p(const std::vector<std::vector<int>>& observed) {
    // The table must be rectangular with at least one row, since the number of columns is taken
    // from the first.
    const std::size_t R = observed.size(), K = observed[0].size();
    std::vector<int> rows(R, 0), columns(K, 0);
    int n = 0;
    for (std::size_t r = 0; r < R; ++r)
        for (std::size_t c = 0; c < K; ++c) {
            rows[r] += observed[r][c];
            columns[c] += observed[r][c];
            n += observed[r][c];
        }
    // ln P(table) = sum ln r! + sum ln c! - ln n! - sum ln n_rc!
    double constant = -std::lgamma(n + 1.0);
    for (int v : rows) constant += std::lgamma(v + 1.0);
    for (int v : columns) constant += std::lgamma(v + 1.0);
    // With the margins fixed, tables differ only in the sum of ln n! over their cells, so the rest
    // is worked out once.
    auto lnP = [&](const std::vector<std::vector<int>>& t) {
        double s = constant;
        for (const auto& row : t)
            for (int v : row) s -= std::lgamma(v + 1.0);
        return s;
    };
    const double lnObserved = lnP(observed);
    std::vector<std::vector<int>> t(R, std::vector<int>(K, 0));
    // What each column still has to receive. fill takes from it on the way down and gives back on
    // the way up, so every branch starts from the same state.
    std::vector<int> left = columns;
    double P = 0.0, total = 0.0;
    // Cell by cell, row by row; a row's last cell takes what its sum leaves,
    // the last row what the columns leave.
    auto fill = [&](auto&& self, std::size_t r, std::size_t c, int rowLeft) -> void {
        // The last row has no freedom, as it takes what is left in the columns. Its own sum is
        // then right as well, because row and column totals add up to the same n.
        if (r == R - 1) {
            for (std::size_t k = 0; k < K; ++k) t[r][k] = left[k];
            const double lp = lnP(t);
            total += std::exp(lp);
            if (lp <= lnObserved + 1e-7) P += std::exp(lp);
            return;
        }
        if (c == K - 1) {
            // The rest of the row does not fit into this column, so no table continues from here.
            if (rowLeft > left[c]) return;
            t[r][c] = rowLeft;
            left[c] -= rowLeft;
            self(self, r + 1, 0, rows[r + 1]);
            left[c] += rowLeft;
            return;
        }
        for (int v = 0; v <= std::min(rowLeft, left[c]); ++v) {
            t[r][c] = v;
            left[c] -= v;
            self(self, r, c + 1, rowLeft - v);
            left[c] += v;
        }
    };
    fill(fill, 0, 0, rows[0]);
    // The probabilities of all tables with these margins add up to 1. A branch skipped or visited
    // twice would show here and not in P.
    EXPECT_NEAR(total, 1.0, 1e-9);  // the enumeration is complete
    return P;
}

TEST(ExactEnumeration, AgreesWithFishersTestOnTwoByTwoTables) {
    // Both are references for the chains below, and they reach P by different routes, so a mistake
    // in one shows as a difference.
    for (auto t : {std::vector<int>{6, 2, 1, 3}, {3, 1, 1, 3}, {5, 0, 0, 5}, {2, 2, 2, 2}})
        EXPECT_NEAR(exact_p({{t[0], t[1]}, {t[2], t[3]}}), fisher(t[0], t[1], t[2], t[3]), 1e-12);
}

TEST_F(ExactTest, ShortChainAgreesWithTheExactPOfSmallTables) {
    // Tables where the observed one is the most probable (P = 1) or among
    // the most probable, where a chain that misses the returns to the
    // observed table reads far too low.
    const std::vector<std::vector<std::vector<int>>> tables = {
        {{6, 2}, {1, 3}},
        {{3, 1}, {1, 3}},
        {{2, 2}, {2, 2}},
        {{4, 3}, {3, 4}},
        {{2, 1, 0}, {0, 1, 2}},
        {{2, 1, 1}, {1, 2, 1}},
        {{2, 0, 1}, {0, 2, 0}, {1, 0, 2}},
        {{3, 1, 1}, {1, 2, 1}, {1, 1, 2}},
        {{5, 3, 2}, {2, 4, 3}, {1, 2, 6}},
        {{4, 2, 1, 3}, {1, 3, 4, 2}},
        {{6, 4}, {3, 7}},
        {{10, 5}, {4, 9}},
        {{3, 3, 2}, {2, 3, 3}, {3, 2, 3}},
        {{2, 2, 1, 1}, {1, 2, 2, 1}, {1, 1, 2, 2}},
        {{7, 2, 3}, {2, 6, 1}},
    };
    const char* rowNames[] = {"A", "a", "X", "x"};
    const char* columnNames[] = {"B", "b", "Y", "y"};
    for (const auto& table : tables) {
        const double expected = exact_p(table);
        GenotypeSample g;
        // Empty cells add no haplotype. Every row and column here has some copies, so the table
        // keeps its size. Its rows or columns may come out in another order, which does not change
        // P.
        for (std::size_t r = 0; r < table.size(); ++r)
            for (std::size_t c = 0; c < table[r].size(); ++c)
                if (table[r][c] > 0) g.add_haplotype(std::string(rowNames[r]) + " " + columnNames[c], table[r][c]);
        g.sample.polymorphicLoci = {1, 1};
        int pair[3] = {2, 0, 1};
        long N = run.MarkovChainStepsLD, steps = 0;
        // The test is about the short chain, and calc_all_gam_des uses that one up to a length of
        // 100000.
        ASSERT_EQ(N, 100000);  // the default chain length takes the short chain
        const double P = g.sample.calc_gam_des_prob2(pair, N, run, steps);
        const double sd = run.PrecisionOnPValueLD;
        // Within four standard errors; the binomial error of the chain's
        // count bounds the batch estimate from below.
        const double binomial = std::sqrt(expected * (1 - expected) / static_cast<double>(steps));
        // When the observed table is the most probable one, P is 1 and both errors are 0. The
        // 1e-12 then leaves room for the rounding of the enumeration.
        EXPECT_NEAR(P, expected, 4 * std::max(sd, binomial) + 1e-12)
            << "table of " << table.size() << " x " << table[0].size() << " from " << table[0][0] << ", sd " << sd;
        run.PrecisionOnPValueLD = 0.0;
    }
}

// The short chain's s.d. against the spread of its P-value over repeated
// runs from other seeds: batches that each see the chain's whole length
// make the reported s.d. several times too small, the more so the more
// cells the table has.
TEST_F(ExactTest, ShortChainStandardDeviationIsItsSpreadOverRuns) {
    const std::vector<std::vector<std::vector<int>>> tables = {
        {{6, 2}, {1, 3}},
        {{5, 3, 2}, {2, 4, 3}, {1, 2, 6}},
        {{4, 2, 1, 3}, {1, 3, 4, 2}},
    };
    const char* rowNames[] = {"A", "a", "X"};
    const char* columnNames[] = {"B", "b", "Y", "y"};
    // Enough runs to know the spread to about five percent, with chains kept short so that the
    // repeats stay cheap.
    constexpr int runs = 200;
    for (const auto& table : tables) {
        GenotypeSample g;
        for (std::size_t r = 0; r < table.size(); ++r)
            for (std::size_t c = 0; c < table[r].size(); ++c)
                g.add_haplotype(std::string(rowNames[r]) + " " + columnNames[c], table[r][c]);
        g.sample.polymorphicLoci = {1, 1};
        double sum = 0.0, squares = 0.0, reported = 0.0;
        for (int i = 0; i < runs; ++i) {
            // A negative value starts ran3 afresh, so every run has its own sequence and the whole
            // test can be repeated exactly. The chain itself draws on from there.
            long seed = -(1000 + i);
            ran3(&seed);
            int pair[3] = {2, 0, 1};
            // The square root of 2000 cuts to 44, and 2000 / 44 + 1 = 46, which makes 2024 steps.
            long N = 2000, steps = 0;  // 44 batches of 46 steps
            const double P = g.sample.calc_gam_des_prob2(pair, N, run, steps);
            ASSERT_EQ(steps, 2024);
            sum += P;
            squares += P * P;
            reported += run.PrecisionOnPValueLD;
            run.PrecisionOnPValueLD = 0.0;
        }
        const double mean = sum / runs;
        // The sample standard deviation from the running sums, with runs - 1 because the mean
        // comes from the same values.
        const double spread = std::sqrt((squares - runs * mean * mean) / (runs - 1));
        const double sd = reported / runs;
        // The mean of 200 runs has a standard error of spread / sqrt(200), and four of them are
        // allowed.
        EXPECT_NEAR(mean, exact_p(table), 4 * spread / std::sqrt(runs));
        // The spread of 200 runs is known within about 5 %.
        const std::string what = std::to_string(table.size()) + " x " + std::to_string(table[0].size()) + ": s.d. " +
                                 std::to_string(sd) + ", spread " + std::to_string(spread);
        // The limits lie about four and five times that five percent away, wide enough for chance
        // but too narrow for a standard deviation that is several times too small.
        EXPECT_GT(sd, 0.8 * spread) << what;
        EXPECT_LT(sd, 1.25 * spread) << what;
    }
}

TEST_F(ExactTest, ChainStepsKeepTheMarginsAndReturnTheRatio) {
    GenotypeSample g;
    // By first appearance the rows are A, a, d and the columns B, b, c. The table is 5, 1, 0 / 2,
    // 0, 4 / 0, 0, 3, with empty cells that many proposed moves would have to draw from.
    g.add_haplotype("A B", 5);
    g.add_haplotype("A b", 1);
    g.add_haplotype("a c", 4);
    g.add_haplotype("a B", 2);
    g.add_haplotype("d c", 3);
    g.sample.polymorphicLoci = {1, 1};
    int pair[3] = {2, 0, 1};
    ASSERT_EQ(g.sample.make_all_table(pair), 1);
    ASSERT_EQ(pair[0], 3);
    ASSERT_EQ(pair[1], 3);
    int** n = g.sample.contingencyTable;
    EXPECT_EQ(n[0][0], 5);
    EXPECT_EQ(n[1][2], 4);
    EXPECT_EQ(n[2][2], 3);
    // The margins do not change during the steps, so the factorials of the totals cancel in a
    // difference and can be left out.
    auto lnP = [&]() {  // ln of the table's probability, up to a constant
        double s = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) s -= std::lgamma(n[r][c] + 1.0);
        return s;
    };
    long seed = 1;
    for (int i = 0; i < 2000; ++i) {
        const double before = lnP();
        const double t = g.sample.swap_in_table(pair, seed);
        // Holds for steps that stay put as well: they return 1, whose log is 0, and leave the
        // table as it was.
        EXPECT_NEAR(std::log(t), lnP() - before, 1e-9);
        int rows[3] = {0, 0, 0}, columns[3] = {0, 0, 0};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // A count below zero would mean that a step had drawn from an empty cell.
                ASSERT_GE(n[r][c], 0);
                rows[r] += n[r][c];
                columns[c] += n[r][c];
            }
        ASSERT_EQ(rows[0], 6);
        ASSERT_EQ(rows[2], 3);
        ASSERT_EQ(columns[1], 1);
    }
    // This test built the table itself, so it also has to release it.
    free_table(g.sample, pair[0]);
}

TEST_F(ExactTest, LargeCountsStepWithoutOverflow) {
    // 60000 x 60000 passes the int range: the products are formed in 64 bits.
    GenotypeSample g;
    // The first product is 60000 * 60000 = 3.6e9, while an int ends at about 2.1e9.
    g.add_haplotype("A B", 60000);
    g.add_haplotype("a b", 60000);
    g.add_haplotype("A b", 1);
    g.add_haplotype("a B", 1);
    int pair[3] = {2, 0, 1};
    ASSERT_EQ(g.sample.make_all_table(pair), 1);
    int** n = g.sample.contingencyTable;
    long seed = 1;
    int moved = 0;
    for (int i = 0; i < 200; ++i) {
        // The copies are 64 bits wide so that the expected products below do not overflow either.
        const long long before[4] = {n[0][0], n[0][1], n[1][0], n[1][1]};
        const double t = g.sample.swap_in_table(pair, seed);
        ASSERT_GT(t, 0.0);
        // The formula is for a move that takes from the diagonal, seen here as a drop of the first
        // cell. The reverse move has another ratio and is left out.
        if (n[0][0] < before[0]) {
            ++moved;
            EXPECT_DOUBLE_EQ(t, static_cast<double>(before[0] * before[3]) / static_cast<double>((before[1] + 1) * (before[2] + 1)));
        }
    }
    // Without this, a chain that never moved would pass the loop unchecked.
    EXPECT_GT(moved, 0);
    free_table(g.sample, pair[0]);
}

TEST_F(ExactTest, AChainThatCannotMoveGivesOne) {
    GenotypeSample g;
    g.add_haplotype("A B", 5);
    g.add_haplotype("a B", 5);
    // The entry gives the second locus two columns, so the pair counts as testable and the chain
    // does run. Every move has to take a copy from the empty column, so the table never changes
    // and each step counts as a hit.
    g.add_haplotype("A b", 0);  // an allele without copies
    int pair[3] = {2, 0, 1};
    long N = 1000, steps = 0;
    EXPECT_EQ(g.sample.calc_gam_des_prob2(pair, N, run, steps), 1.0);
    // 1000 steps give B = 31 and S = 1000 / 31 + 1 = 33. A step count above 0 tells this case from
    // an untestable pair, which also has P = 1.
    EXPECT_EQ(steps, 31 * 33);
}

TEST_F(ExactTest, UntestablePairsAndChainsShorterThanOneStep) {
    struct Case {
        const char* what;
        long N;
        bool longChain;
    };
    GenotypeSample g;
    two_loci(g);
    for (Case c : {Case{"no step", 0, false}, Case{"negative", -5, false}}) {
        int pair[3] = {2, 0, 1};
        // The steps and the P-value start from values that no correct result has here, so a method
        // that left them alone would be caught.
        long steps = 7;
        run.ldPValue = 0.3;
        EXPECT_EQ(g.sample.calc_gam_des_prob2(pair, c.N, run, steps), 1.0) << c.what;
        EXPECT_EQ(steps, 0) << c.what;
        EXPECT_EQ(run.ldPValue, 1.0) << c.what;
        EXPECT_EQ(run.PrecisionOnPValueLD, 0.0) << c.what;
        EXPECT_EQ(g.sample.calc_gam_des_prob3(pair, c.N, run, steps), 1.0) << c.what;
        EXPECT_EQ(steps, 0) << c.what;
    }
    // Polymorphic only through copies missing at the other locus.
    GenotypeSample missing;
    // For this pair only A B has both alleles, so the table would have one row and one column,
    // although each locus shows two alleles by itself.
    missing.add_haplotype("A B", 3);
    missing.add_haplotype("a ?", 2);
    missing.add_haplotype("? b", 2);
    int pair[3] = {2, 0, 1};
    long N = 100000, steps = 9;
    EXPECT_EQ(missing.sample.calc_gam_des_prob2(pair, N, run, steps), 1.0);
    EXPECT_EQ(steps, 0);
    // The long chain reports other build failures but not this one, which the capture below
    // verifies.
    N = 200000;
    ReportCapture capture;
    EXPECT_EQ(missing.sample.calc_gam_des_prob3(pair, N, run, steps), 1.0);
    EXPECT_TRUE(report_codes(capture).empty());  // merely too small: no report
    // A locus beyond the haplotypes.
    int beyond[3] = {2, 0, 5};
    // The haplotypes have two loci, so locus 5 fails the range check, and the build reports code
    // 60 itself.
    EXPECT_EQ(missing.sample.make_all_table(beyond), 0);
    EXPECT_EQ(report_codes(capture), std::vector<int>({60}));
}

TEST_F(ExactTest, EveryPairOfTheLongChainRunsTheConfiguredLength) {
    LinkageBatchFiles files;
    GenotypeSample g;
    g.add_haplotype("A B C", 4);
    g.add_haplotype("a b C", 3);
    g.add_haplotype("A b c", 2);
    g.add_haplotype("a B c", 3);
    g.sample.polymorphicLoci = {1, 1, 1};
    run.MakeExactTestLD = 1;
    // A precision of 0 rules out an early end, so the step counts depend on the configured length
    // alone.
    run.PrecisionOnPValueLD = 0.0;
    // The stream is never opened, so what is written to it goes nowhere.
    std::fstream report;
    // One step above the limit of the short chain selects the long one: 100001 / 20000 + 1 = 6
    // batches, or 120000 steps for each pair.
    g.sample.calc_all_gam_des(report, 100001, run);
    const auto rows = files.table("l_d_pro.sum");
    ASSERT_EQ(rows.size(), 3u);
    // The lower locus is written first, and the pairs are ordered by the higher one.
    const char* pairs[3][2] = {{"0", "1"}, {"0", "2"}, {"1", "2"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][0], "\"proj.omp\"");
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][1], "\"pop\"");
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][2], pairs[i][0]);
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][3], pairs[i][1]);
        EXPECT_EQ(rows[static_cast<std::size_t>(i)][4], "120000");
    }
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.0);  // put back after every pair
    // Set by the exact test just before the histogram is printed.
    EXPECT_EQ(run.PrintFlagHistogramLD, 2);
    EXPECT_TRUE(sideFiles.exists("ld_dis.xl"));
}

TEST_F(ExactTest, PrecisionEndsTheLongChainEarly) {
    GenotypeSample g;
    two_loci(g);
    run.PrecisionOnPValueLD = 0.01;
    int pair[3] = {2, 0, 1};
    long N = 1000000, steps = 0;
    g.sample.calc_gam_des_prob3(pair, N, run, steps);
    // Three batches are the earliest possible end, because the precision is first compared at the
    // third.
    EXPECT_EQ(steps, 60000);  // the third batch's estimate is below 0.01
}

TEST_F(ExactTest, CoefficientsOfEveryCell) {
    GenotypeSample g;
    two_loci(g);
    int pair[3] = {2, 0, 1};
    ASSERT_EQ(g.sample.make_all_table(pair), 1);
    const LDCoefficients c = ld_coefficients(g.sample.contingencyTable, 2, 2);
    // The coefficients do not refer to the table, so it can be released before they are checked.
    free_table(g.sample, 2);
    ASSERT_EQ(c.cells.size(), 4u);
    // In a 2 x 2 table the four cells have the same D apart from its sign. Here they share Dmax =
    // 7/36 too, so one size fits all of them, and the weighted means Dh and r2h equal the value of
    // a single cell.
    for (const LDCell& cell : c.cells) {
        EXPECT_NEAR(std::fabs(cell.D), 1.0 / 9, 1e-12);
        EXPECT_NEAR(std::fabs(cell.Dprime), 4.0 / 7, 1e-12);
        EXPECT_NEAR(std::fabs(cell.R), 0.478091, 1e-6);
        EXPECT_NEAR(cell.r2, 8.0 / 35, 1e-12);
    }
    EXPECT_GT(c.cells[0].D, 0.0);  // AB in excess
    EXPECT_LT(c.cells[1].R, 0.0);
    EXPECT_NEAR(c.Dh, 4.0 / 7, 1e-12);
    EXPECT_NEAR(c.r2h, 8.0 / 35, 1e-12);

    // Complete association, and an allele without copies.
    const int full[2][2] = {{10, 0}, {0, 10}};
    const int* fullRows[2] = {full[0], full[1]};
    const LDCoefficients one = ld_coefficients(fullRows, 2, 2);
    EXPECT_DOUBLE_EQ(one.cells[3].Dprime, 1.0);
    EXPECT_DOUBLE_EQ(one.cells[3].R, 1.0);
    EXPECT_DOUBLE_EQ(one.Dh, 1.0);
    EXPECT_DOUBLE_EQ(one.r2h, 1.0);
    // The third column has no copies, so neither of its two cells has a D' and each of them
    // reports code 164.
    const int empty[2][3] = {{4, 2, 0}, {1, 3, 0}};
    const int* emptyRows[2] = {empty[0], empty[1]};
    ReportCapture capture;
    const LDCoefficients zero = ld_coefficients(emptyRows, 2, 3);
    EXPECT_EQ(zero.cells[2].R, 0.0);
    EXPECT_EQ(zero.cells[2].r2, 0.0);
    EXPECT_FALSE(zero.cells[2].hasDprime);
    EXPECT_EQ(report_codes(capture), std::vector<int>({164, 164}));
    // No copies at all give no cells instead of a division by zero.
    const int none[2][2] = {{0, 0}, {0, 0}};
    const int* noneRows[2] = {none[0], none[1]};
    EXPECT_TRUE(ld_coefficients(noneRows, 2, 2).cells.empty());
}

TEST_F(ExactTest, BatchRowsOfTheTestAndTheCoefficients) {
    LinkageBatchFiles files;
    GenotypeSample g;
    two_loci(g);
    run.MakeExactTestLD = 1;
    run.ComputeDvalues = 1;
    std::fstream report;
    // Exactly 100000 stays with the short chain, hence the 100172 steps in the row.
    g.sample.calc_all_gam_des(report, 100000, run);
    const auto pro = files.table("l_d_pro.sum");
    ASSERT_EQ(pro.size(), 1u);
    EXPECT_EQ(pro[0][4], "100172");
    EXPECT_NEAR(std::stod(pro[0][5]), 2.0 / 9, 0.02);
    // The last cell: D = 3/12 - (4/12)(5/12) = 1/9, D' = D / (7/36).
    const std::vector<std::string> val = files.lines("l_d_val.sum");
    ASSERT_EQ(val.size(), 1u);
    // The fields after the loci are D, D', Dh, R, r2 and r2h. Each number has three significant
    // digits in a width of 7.
    EXPECT_EQ(val[0], "\"proj.omp\"\t\"pop\"\t0\t1\t  0.111\t  0.571\t  0.571\t  0.478\t  0.229\t  0.229");
}

TEST_F(ExactTest, CoefficientsRowWithoutTheTestAndNothingForOneLocus) {
    LinkageBatchFiles files;
    GenotypeSample g;
    two_loci(g);
    run.ComputeDvalues = 1;
    std::fstream report;
    g.sample.calc_all_gam_des(report, 100000, run);
    // The flag is raised only inside the exact test, so it shows that the coefficients were
    // computed without it.
    EXPECT_EQ(run.PrintFlagHistogramLD, 0);
    GenotypeSample one;
    one.add_haplotype("A B", 3);
    one.add_haplotype("a B", 3);
    // One polymorphic locus makes no pair, so the call ends with warning 167 before it writes a
    // row.
    one.sample.polymorphicLoci = {1, 0};
    ReportCapture capture;
    run.MakeExactTestLD = 1;
    one.sample.calc_all_gam_des(report, 100000, run);
    EXPECT_EQ(report_codes(capture), std::vector<int>({167}));
    // This call closes the streams, after which the other two files can be read straight from the
    // folder.
    EXPECT_TRUE(files.lines("l_d_pro.sum").empty());
    EXPECT_TRUE(splitLines(files.dir.read("link_dis.sum")).empty());
    // The single row comes from the first sample, and the second one added none.
    EXPECT_EQ(splitLines(files.dir.read("l_d_val.sum")).size(), 1u);
}

TEST_F(ExactTest, HistogramOfLinkedLociByMinorAlleleCount) {
    LinkageBatchFiles files;
    // Minor-allele counts 2 (locus 0), 3 (locus 1) and 1 (locus 2); only the
    // pair of loci 0 and 1 is linked.
    GenotypeSample g;
    g.add_haplotype("A B C", 6);
    g.add_haplotype("a b C", 2);
    g.add_haplotype("A b c", 1);
    g.add_haplotype("A B C", 1);
    TriMat p(3);
    // Only this P-value lies below 0.05, so loci 0 and 1 each have one linked partner and locus 2
    // has none.
    p(1, 0) = 0.01;
    p(2, 0) = 0.5;
    p(2, 1) = 0.05;  // equal to the level: not significant
    int loci[3] = {0, 1, 2};
    run.ldHistoFileName = files.dir.file("ld_dis.xl").c_str();
    std::fstream report;
    g.sample.print_ld_histo(3, loci, p, run, report);
    const std::vector<std::string> rows = files.lines("link_dis.sum");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "\t\t\t0\t1\t2\t");
    // After the level come the smallest minor-allele count, the number of loci that reach it, and
    // the linked partners of each locus.
    EXPECT_EQ(rows[1], "0.05\t1\t3\t1\t1\t0\t");
    // Locus 2 has a minor count of 1 and drops out at 2, which is shown as -1. At 3 locus 1 is
    // left alone and shows 0 partners.
    EXPECT_EQ(rows[2], "0.05\t2\t2\t1\t1\t-1\t");
    EXPECT_EQ(rows[3], "0.05\t3\t1\t-1\t0\t-1\t");
    const std::vector<std::string> side = splitLines(files.dir.read("ld_dis.xl"));
    // The second block gives the partners as percentages of the other loci that remain: 1 of 2 is
    // 50, and 1 of 1 is 100.
    const std::vector<std::string> expected = {
        "y\\Locus: \t0\t1\t2\t   No. of Loci",
        "1\t1\t1\t0\t3",
        "2\t1\t1\t-1\t2",
        "3\t-1\t0\t-1\t1",
        "",
        "",
        "",
        "y\\Locus: \t0\t1\t2\t   No. of Loci",
        "1\t50\t50\t0\t3",
        "2\t100\t100\t-1\t2",
        "3\t-1\t0\t-1\t2",
    };
    EXPECT_EQ(side, expected);
}

TEST_F(ExactTest, HistogramThresholdsStopAtFive) {
    LinkageBatchFiles files;
    GenotypeSample g;
    // Both loci have 11 copies of the rarer allele, so the data alone would allow thresholds up to
    // 11.
    g.add_haplotype("A B", 10);
    g.add_haplotype("a b", 8);
    g.add_haplotype("a B", 3);
    g.add_haplotype("A b", 3);
    TriMat p(2);
    p(1, 0) = 0.001;
    int loci[2] = {0, 1};
    std::fstream report;
    run.ldHistoFileName = "";  // as in a run: no side file
    g.sample.print_ld_histo(2, loci, p, run, report);
    const std::vector<std::string> rows = files.lines("link_dis.sum");
    // A header and the five thresholds. In the last row both loci still take part and are linked.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5], "0.05\t5\t2\t1\t1\t");
    EXPECT_FALSE(files.dir.exists("ld_dis.xl"));
}

}  // namespace
