/*
 * Checks the averaging over loci: hand-made records go into a table, print_average_loci runs with
 * a null report, and the outcome is read from table.averages and the global SumStat. SumStat is
 * shared, so it is reset around each test and again inside the loops over cases. The ran3 sequence
 * is shared too: a test that depends on it seeds the generator, runs the table, seeds again with
 * the same number and replays the draws itself. Expected values come from the records' components,
 * so a changed formula or draw order shows up here.
 */
#include "comparisons/amova_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "run/sum_stat.h"

namespace {

using namespace ombrecalc;
using for_tests::next_ran3;
using for_tests::seed_ran3;


// A locus record of the design type with its components Va .. Vd and
// their total.
amova_results* locus(int type, double va, double vb, double vc, double vd) {
    // Allocated with new because AMOVA_table::add takes the record over; the tests never delete
    // one. A test that needs a total other than the plain sum overwrites var_total before adding
    // the record.
    auto* r = new amova_results();
    r->type = type;
    r->var_1 = va, r->var_2 = vb, r->var_3 = vc, r->var_4 = vd;
    r->var_total = va + vb + vc + vd;
    return r;
}

class LocusTable : public ::testing::Test {
protected:
    settings run;
    void SetUp() override { reset_sumstat(true); }
    void TearDown() override { reset_sumstat(false); }
    // Besides setting the selection it clears the marks and puts -7 into the values, a number none
    // of the expected indices has, so an index that print_average_loci leaves alone can be told
    // from one stored as 0.
    static void reset_sumstat(bool selected) {
        SumStat.doGlobalFstat = selected;
        SumStat.doFIS = SumStat.doFST = SumStat.doFCT = SumStat.doFSC = SumStat.doFIT = false;
        SumStat.fis = SumStat.fst = SumStat.fct = SumStat.fsc = SumStat.fit = -7;
    }
    static std::vector<bool> marks() {
        return {SumStat.doFIS, SumStat.doFST, SumStat.doFCT, SumStat.doFSC, SumStat.doFIT};
    }
};

TEST_F(LocusTable, AveragesAreRatiosOfSummedComponents) {
    // Three loci; components per locus as Va, Vb, Vc, Vd.
    const double c[3][4] = {{0.5, 1.5, 2.0, 0.25}, {0.1, 0.7, 1.2, 0.5}, {1.1, 0.2, 0.4, 0.75}};
    double a = 0, b = 0, cc = 0, d = 0;
    for (const auto& l : c) a += l[0], b += l[1], cc += l[2], d += l[3];
    struct Case {
        int type;
        bool twoLevels, threeLevels;
        std::vector<bool> marks;  // FIS, FST, FCT, FSC, FIT
        double fis, fst, fct, fsc, fit;
    };
    // The component sums are 1.7, 2.4, 3.6 and 1.5. An index must be a ratio of such sums, not a
    // mean of per-locus ratios: for type 1 that is 1.7 / 4.1 = 0.415, while the mean of 0.25,
    // 0.125 and 0.846 would be 0.407.
    const double t2 = a + b, t3 = a + b + cc, t4 = a + b + cc + d;
    const Case cases[] = {
        {1, true, false, {false, true, false, false, false}, 0, a / t2, 0, 0, 0},
        {7, true, false, {false, true, false, false, false}, 0, a / t2, 0, 0, 0},
        {6, true, false, {true, false, false, false, false}, a / t2, 0, 0, 0, 0},
        {2, false, true, {true, true, false, false, true}, b / (b + cc), a / t3, 0, 0, (a + b) / t3},
        {3, false, true, {false, true, true, true, false}, 0, (a + b) / t3, a / t3, b / (b + cc), 0},
        {5, false, true, {false, true, true, true, false}, 0, (a + b) / t3, a / t3, b / (b + cc), 0},
        {4, false, false, {true, false, true, true, true}, cc / (cc + d), -7, a / t4, b / (b + cc + d), (a + b + cc) / t4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("type ").append(std::to_string(k.type)));
        reset_sumstat(true);
        AMOVA_table table;
        // Components below the design's lowest level are passed as 0, so that var_total holds just
        // the levels the design has and agrees with t2, t3 or t4.
        for (const auto& l : c)
            table.add(locus(k.type, l[0], l[1], k.twoLevels ? 0 : l[2], k.twoLevels || k.threeLevels ? 0 : l[3]));
        table.print_average_loci(nullptr, run);
        EXPECT_TRUE(table.averages.computed);
        EXPECT_EQ(marks(), k.marks);
        const double expected[5] = {k.fis, k.fst, k.fct, k.fsc, k.fit};
        const double stored[5] = {SumStat.fis, SumStat.fst, SumStat.fct, SumStat.fsc, SumStat.fit};
        // An index the design does not average stays as it was: FST of the
        // four-level design among them.
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(stored[i], k.marks[static_cast<std::size_t>(i)] ? expected[i] : -7) << "index " << i;
    }
}

TEST_F(LocusTable, ZeroDenominatorsGiveZeroIndices) {
    AMOVA_table table;
    // Va runs 0.5, 0, -0.5 and so cancels exactly, although single loci have a nonzero total.
    for (int l = 0; l < 3; ++l) table.add(locus(2, 0.5 - l * 0.5, 0.0, 0.0, 0.0));
    // Va sums to 0 and the total with it; Vb + Vc is 0.
    table.print_average_loci(nullptr, run);
    // An unguarded 0 / 0 would be NaN, which is not equal to 0, and an index that was never stored
    // would still be -7; both would fail here.
    EXPECT_EQ(SumStat.fst, 0);
    EXPECT_EQ(SumStat.fit, 0);
    EXPECT_EQ(SumStat.fis, 0);
}

TEST_F(LocusTable, WhatDrawsAndWhatDoesNot) {
    struct Case {
        const char* name;
        int loci;
        int type;
        bool selected;
        long draws;
        bool stores;
    };
    // Six loci are the fewest that bootstrap, giving 20000 x 6 = 120000 draws. The selection
    // decides only whether SumStat is written, not whether random numbers are used up.
    const Case cases[] = {
        {"no locus", 0, 1, true, 0, false},
        {"five loci", 5, 1, true, 0, true},
        {"six loci", 6, 1, true, 120000, true},
        {"six loci, indices not selected", 6, 3, false, 120000, false},
        {"recessive design", 6, 8, true, 0, false},
        {"recessive design, one group", 6, 9, true, 0, false},
        {"type 0", 6, 0, true, 0, false},
        {"type 10", 6, 10, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_sumstat(c.selected);
        AMOVA_table table;
        for (int l = 0; l < c.loci; ++l) table.add(locus(c.type, 0.2 + 0.1 * l, 1.0, 0.5, 0.0));
        // The number of draws is measured indirectly: the value that follows the run must be the
        // one reached from the same seed after skipping exactly c.draws values. One draw too many
        // or too few shifts the sequence.
        seed_ran3(77);
        table.print_average_loci(nullptr, run);
        const double after = next_ran3();
        seed_ran3(77);
        for (long i = 0; i < c.draws; ++i) next_ran3();
        EXPECT_EQ(after, next_ran3());
        EXPECT_EQ(SumStat.doFST || SumStat.doFIS || SumStat.doFSC, c.stores);
    }
}

TEST_F(LocusTable, TheBootstrapResamplesLociWithReplacement) {
    // Seven loci of one group; replicate FST = sum Va / sum VT of the drawn
    // loci.
    const double va[7] = {0.1, 0.9, 0.3, 0.05, 0.6, 0.2, 0.4};
    const double vb[7] = {1.0, 0.5, 0.8, 1.2, 0.3, 0.9, 0.7};
    AMOVA_table table;
    for (int l = 0; l < 7; ++l) table.add(locus(1, va[l], vb[l], 0, 0));
    seed_ran3(5);
    table.print_average_loci(nullptr, run);
    // The replay must use the generator in the table's order, replicate by replicate with one draw
    // per locus. A draw of 0.5 picks locus int(3.5) = 3. Sums are built in drawing order as well,
    // since the quantiles are compared for exact equality.
    seed_ran3(5);
    std::vector<double> replicates;
    for (int b = 0; b < 20000; ++b) {
        double a = 0, t = 0;
        for (int k = 0; k < 7; ++k) {
            const int at = static_cast<int>(7 * next_ran3());
            a += va[at];
            t += va[at] + vb[at];
        }
        replicates.push_back(a / t);
    }
    std::sort(replicates.begin(), replicates.end());
    ASSERT_EQ(table.averages.bootstrapped, std::vector<int>({1}));
    ASSERT_EQ(table.averages.quantiles.size(), 1u);
    for (int q = 0; q < AMOVA_table::quantile_count; ++q)
        EXPECT_EQ(table.averages.quantiles[0][static_cast<std::size_t>(q)],
                  replicates[static_cast<std::size_t>(AMOVA_table::quantile_positions[q])]);

    // The one-population design: stored FIS over Va + Vb, replicates over
    // the total.
    AMOVA_table individuals;
    // All six loci are alike, so each replicate has the same value whichever loci are drawn. The
    // stored FIS is 3 / (3 + 9) = 0.25, while a replicate divides by the summed totals, 3 / 24 =
    // 0.125.
    for (int l = 0; l < 6; ++l) {
        amova_results* r = locus(6, 0.5, 1.5, 0, 0);
        r->var_total = 4.0;
        individuals.add(r);
    }
    individuals.print_average_loci(nullptr, run);
    EXPECT_DOUBLE_EQ(SumStat.fis, 0.25);
    EXPECT_DOUBLE_EQ(individuals.averages.quantiles.at(0).at(8), 0.125);
}

TEST_F(LocusTable, PermutationMeansAgainstTheObservedMean) {
    // Two loci of the four-level design; Vd is the lower test.
    AMOVA_table table;
    amova_results* first = locus(4, 1.0, 2.0, 3.0, 4.0);
    amova_results* second = locus(4, 3.0, 0.0, 1.0, 2.0);
    // Observed means: Va 2, Vb 1, Vc 2, Vd 3.
    const std::vector<double> nulls[2][4] = {
        {{2.0, 0.5, 1.5, 3.0}, {2.0, 1.0, 0.5, 3.0}, {2.0, 2.0, 2.0, 5.0}, {1.0, 6.0, 3.0, 3.0}},
        {{2.0, 4.0, 2.5, 1.0}, {0.0, 1.0, 1.5}, {2.0, 2.0, 2.0 + 2e-11, 0.0}, {5.0, 0.0, 2.0}}};
    amova_results* records[2] = {first, second};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            for (double v : nulls[r][c]) records[r]->null_vector(c).Add(v);
    table.add(first);
    table.add(second);
    table.print_average_loci(nullptr, run);
    EXPECT_EQ(table.averages.permutations, 4);
    ASSERT_EQ(table.averages.tests.size(), 4u);
    struct Expected {
        int component;
        bool lower;
        long beyond, equal;
    };
    // Means per position: Va 2, 2.25, 2, 2; Vb 1, 1, 1, 1.5 (a missing value
    // adds nothing); Vc 2, 2, 2 + 1e-11, 2.5; Vd 3, 3, 2.5, 1.5.
    const Expected expected[4] = {{3, true, 2, 2}, {2, false, 1, 3}, {1, false, 1, 3}, {0, false, 1, 3}};
    // The tests are listed from the lowest level up, Vd first. For Vd the means 2.5 and 1.5 lie
    // below the observed 3 and count as beyond; for the other components only larger means do.
    for (int i = 0; i < 4; ++i) {
        const AMOVA_table::Averages::Test& t = table.averages.tests[static_cast<std::size_t>(i)];
        EXPECT_EQ(t.component, expected[i].component);
        EXPECT_EQ(t.lower, expected[i].lower);
        EXPECT_EQ(t.beyond, expected[i].beyond) << "component " << t.component;
        EXPECT_EQ(t.equal, expected[i].equal) << "component " << t.component;
    }

    // A first record without null values: no counting.
    AMOVA_table none;
    // The number of permutations is taken from the first record, so null values held only by a
    // later locus are ignored.
    none.add(locus(1, 1, 1, 0, 0));
    amova_results* later = locus(1, 1, 1, 0, 0);
    later->null_va.Add(3.0);
    none.add(later);
    none.print_average_loci(nullptr, run);
    EXPECT_EQ(none.averages.permutations, 0);
    EXPECT_TRUE(none.averages.tests.empty());
}

}  // namespace
