/*
 * Checks the contingency-table tests of DiffInterPop against P-values worked out independently.
 * The fixtures turn a table of counts into samples, set the chain length and silence the output; a
 * test then builds a DiffInterPop on the fixture's run and samples, so the fixture has to outlive
 * it. The estimates are compared with exact_p_value within four of their own standard deviations.
 * The generator, the silent flag and the work counter are shared state: tests that depend on draws
 * seed ran3 first, and the fixtures' destructors reset the other two.
 */
#include "comparisons/diff_inter_pop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "foundation/random_numbers.h"
#include "haplotypes/phenotype.h"
#include "project/allele_db.h"
#include "samples/population.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::AmovaInput;
using for_tests::next_ran3;
using for_tests::seed_ran3;
using Table = std::vector<std::vector<int>>;

// The exact P-value of a contingency table: the summed probability of every
// table of its margins (multivariate hypergeometric) at most as probable as
// it, found by enumerating them all.
double exact_p_value(const Table& observed) {
    // The number of columns is taken from the first row, so the table needs at least one row and
    // rows of equal length.
    const std::size_t R = observed.size(), C = observed[0].size();
    std::vector<int> rowLeft(R, 0), colLeft(C, 0);
    for (std::size_t r = 0; r < R; ++r)
        for (std::size_t c = 0; c < C; ++c) rowLeft[r] += observed[r][c], colLeft[c] += observed[r][c];
    // With the margins fixed, the probability of a table is proportional to the product of 1 / x!
    // over its cells. The logarithm of that product is minus the sum of lgamma(x + 1); the
    // constant factor of the margins is left out because it cancels in the final ratio.
    auto lnWeight = [&](const Table& t) {
        double w = 0;
        for (const auto& row : t)
            for (int x : row) w -= std::lgamma(x + 1.0);
        return w;
    };
    const double lnObserved = lnWeight(observed);
    double total = 0, asLikely = 0;
    Table t(R, std::vector<int>(C, 0));
    // Fills the cells row by row, trying every count that the margins still allow. rowLeft and
    // colLeft hold what remains to be placed, and each call restores them before it returns.
    std::function<void(std::size_t)> fill = [&](std::size_t cell) {
        if (cell == R * C) {
            // Checking the rows is enough: both margins have the same total, so once no row has
            // anything left, the columns, which cannot go below zero, have nothing left either.
            if (std::any_of(rowLeft.begin(), rowLeft.end(), [](int x) { return x != 0; })) return;
            // Weights are taken relative to the observed table, whose own weight is then 1. The
            // small tolerance counts tables of equal probability that differ by rounding.
            const double w = std::exp(lnWeight(t) - lnObserved);
            total += w;
            if (w <= 1.0 + 1e-9) asLikely += w;
            return;
        }
        const std::size_t r = cell / C, c = cell % C;
        const int top = std::min(rowLeft[r], colLeft[c]);
        for (int x = 0; x <= top; ++x) {
            t[r][c] = x;
            rowLeft[r] -= x;
            colLeft[c] -= x;
            fill(cell + 1);
            rowLeft[r] += x;
            colLeft[c] += x;
        }
        t[r][c] = 0;
    };
    fill(0);
    // For {{1, 1}, {1, 1}} the three tables weigh 1/4, 1 and 1/4. All are at most 1, so the result
    // is 1.5 / 1.5 = 1.
    return asLikely / total;
}

// Samples of gene copies of haplotypes, one row of the table each: row r
// holds table[r][c] copies of haplotype c.
struct HaplotypeTables {
    AmovaInput in;
    explicit HaplotypeTables(const Table& table) : in(static_cast<int>(table[0].size()), [](int, int) { return 1.0; }) {
        for (std::size_t r = 0; r < table.size(); ++r) {
            std::vector<int> copies;
            // Expands the counts into a list of gene copies: the row {5, 2, 1} becomes five 0s,
            // two 1s and one 2.
            for (std::size_t c = 0; c < table[r].size(); ++c) copies.insert(copies.end(), table[r][c], static_cast<int>(c));
            in.add_sample(std::string("pop").append(std::to_string(r)), copies);
        }
        // By the batch plan this gives ten batches of 10000 steps. With a precision of 0 below,
        // the global test ends early when its deviation is exactly 0.
        in.run.NumPermutPopDiff = 100000;
        in.run.NumDememoPopDiff = 1000;
        in.run.PrecProbPopDiff = 0.0;
        silentOmbrelin = true;
    }
    ~HaplotypeTables() {
        // The flag and the counter outlive the fixture, so they are reset here for the next test.
        silentOmbrelin = false;
        settings::global_work_done = 0;
    }
};

// Unphased one-locus genotypes: row r holds table[r][c] individuals of
// genotype c, the pairs of alleles given.
struct GenotypeTables {
    AmovaInput in{1, [](int, int) { return 1.0; }};
    TAlleleDB alleles;
    GenotypeTables(const Table& table, const std::vector<std::pair<std::string, std::string>>& genotypes) {
        in.genotypic(false);
        for (std::size_t r = 0; r < table.size(); ++r) {
            // The sample gets no gene copies; its content is the list of genotypes filled in
            // below.
            Population& p = in.add_sample(std::string("pop").append(std::to_string(r)), {});
            p.alleleDB = &alleles;
            for (std::size_t c = 0; c < table[r].size(); ++c) {
                // A genotype without individuals gets no entry, so it cannot open a column of its
                // own.
                if (table[r][c] == 0) continue;
                TPopHaplotype h1 = haplotype(genotypes[c].first), h2 = haplotype(genotypes[c].second);
                auto* ph = new TPhenotype(&h1, &h2, static_cast<int>(p.phenotypes.count()));
                ph->abs_freq = table[r][c] + 0.5;  // counts are truncated
                p.phenotypes.add(ph);
            }
        }
        in.run.NumPermutPopDiff = 100000;
        in.run.NumDememoPopDiff = 1000;
        silentOmbrelin = true;
    }
    ~GenotypeTables() {
        silentOmbrelin = false;
        settings::global_work_done = 0;
    }
    // A haplotype of one locus that refers to an entry of the fixture's database. Genotypes using
    // the same name thereby share the allele, which lets "A B" and "B A" be recognised as one
    // genotype.
    TPopHaplotype haplotype(const std::string& allele) {
        TPopHaplotype h;
        const int at = alleles.InsertAllPos(0, std::string_view(allele), 1.0);
        h.alleles.Add((*alleles[0])[at]);
        return h;
    }
};

TEST(ExactTest, BatchPlanByChainLength) {
    struct Case {
        long n;
        int batches;
        long length;
    };
    // The cases sit at the edges of the ranges. Lengths from 1 to 19999 give ten batches of 2000.
    // At 24999 the batches are 5000 long and the count is cut to 4; just above 50000 the length
    // becomes 10000, so 50001 gives 5 batches.
    for (const Case& c : {Case{0, 0, 0}, Case{-5, 0, 0}, Case{1, 10, 2000}, Case{19999, 10, 2000}, Case{20000, 4, 5000},
                          Case{24999, 4, 5000}, Case{50000, 10, 5000}, Case{50001, 5, 10000}, Case{100000, 10, 10000}}) {
        const DiffInterPop::BatchPlan plan = DiffInterPop::batch_plan(c.n);
        EXPECT_EQ(plan.batches, c.batches) << c.n;
        EXPECT_EQ(plan.length, c.length) << c.n;
    }
}

TEST(ExactTest, GlobalAndPairwiseHaplotypeTablesAgainstEveryTableOfTheirMargins) {
    const Table observed = {{5, 2, 1}, {1, 3, 4}, {2, 2, 2}};
    HaplotypeTables t(observed);
    // The fixed seed makes the estimates repeatable, so a check within four deviations gives the
    // same outcome on every run.
    seed_ran3(4711);
    DiffInterPop test(&t.in.run, &t.in.samples);
    test.make_all_tests();
    EXPECT_EQ(test.global_steps, 100000);
    EXPECT_NEAR(test.global_p, exact_p_value(observed), 4 * test.global_sd);
    EXPECT_GT(test.global_sd, 0.0);
    ASSERT_EQ(test.pair_p.size(), 3u);
    // The order in which pair_p is filled: pair (i, j) is at i (i - 1) / 2 + j, so (2, 1) is at 1
    // + 1 = 2.
    const std::pair<int, int> pairs[] = {{1, 0}, {2, 0}, {2, 1}};
    for (int k = 0; k < 3; ++k) {
        const Table two = {observed[static_cast<std::size_t>(pairs[k].first)], observed[static_cast<std::size_t>(pairs[k].second)]};
        const double exact = exact_p_value(two);
        // The small constant allows for rounding when the estimated deviation is 0.
        EXPECT_NEAR(test.pair_p[static_cast<std::size_t>(k)], exact, 4 * test.pair_sd[static_cast<std::size_t>(k)] + 1e-12)
            << "pair " << k << " exact " << exact;
    }
    EXPECT_EQ(test.impossible, 0);
}

TEST(ExactTest, GenotypeTablesOfUnphasedDataCountIndividualsByGenotype) {
    const Table observed = {{3, 2, 0}, {0, 2, 3}};
    GenotypeTables t(observed, {{"A", "A"}, {"A", "B"}, {"B", "A"}});
    // "B A" is the genotype "A B": the two samples' tables have two columns
    // for AA and AB plus BB below.
    GenotypeTables same(observed, {{"A", "A"}, {"A", "B"}, {"B", "B"}});
    seed_ran3(99);
    DiffInterPop merged(&t.in.run, &t.in.samples);
    // Genotypes 1 and 2 fall into one column, so the second row {0, 2, 3} becomes {0, 5}. The
    // entries hold counts such as 3.5, and the table must show 3.
    ASSERT_EQ(merged.build_pheno_table(), 1);
    EXPECT_EQ(merged.num_cols, 2);
    EXPECT_EQ(merged.table[0][0], 3);
    EXPECT_EQ(merged.table[0][1], 2);
    EXPECT_EQ(merged.table[1][1], 5);

    DiffInterPop test(&same.in.run, &same.in.samples);
    test.make_all_tests();
    const double exact = exact_p_value(observed);
    EXPECT_NEAR(test.global_p, exact, 4 * test.global_sd);
    EXPECT_NEAR(test.pair_p[0], exact, 4 * test.pair_sd[0]);
    // Of the 252 equally weighted ways to fill the first row, 24 belong to tables at most as
    // probable as the observed one, which gives about 0.095.
    EXPECT_LT(exact, 0.2);
}

TEST(ExactTest, ColumnsInOrderOfFirstOccurrenceAndDrawsAreReproducible) {
    HaplotypeTables t({{0, 4, 1}, {3, 0, 2}});
    DiffInterPop test(&t.in.run, &t.in.samples);
    ASSERT_EQ(test.build_all_table(), 1);
    // Sample 0 meets haplotypes 1 then 2, sample 1 then adds haplotype 0.
    EXPECT_EQ(test.table[0][0], 4);
    EXPECT_EQ(test.table[0][1], 1);
    EXPECT_EQ(test.table[1][2], 3);
    EXPECT_EQ(test.table[1][1], 2);

    // A length of 1 still runs ten batches of 2000 steps, enough to show a difference in the draws
    // at little cost.
    t.in.run.NumPermutPopDiff = 1;
    t.in.run.NumDememoPopDiff = 10;
    std::vector<double> first, second;
    // The next draw is stored with the results, so both runs must also have used the same number
    // of draws. The comparison is exact because the same seed has to give identical values.
    for (auto* results : {&first, &second}) {
        seed_ran3(12345);
        DiffInterPop again(&t.in.run, &t.in.samples);
        again.make_all_tests();
        *results = {again.global_p, again.global_sd, again.pair_p[0], next_ran3()};
    }
    EXPECT_EQ(first, second);
}

TEST(ExactTest, TwoSamplesOfOneHaplotypeAreNoTestReportedOnceAfterEveryPair) {
    // The first two samples hold haplotype 0 alone, so pair (1, 0) has a single column. Adding the
    // third sample gives the global table and the other pairs two.
    HaplotypeTables t({{3, 0}, {2, 0}, {1, 4}});
    test_support::ReportCapture capture;
    DiffInterPop test(&t.in.run, &t.in.samples);
    test.make_all_tests();
    EXPECT_GE(test.global_p, 0.0);
    EXPECT_EQ(test.pair_p[0], -1.0);
    EXPECT_EQ(test.pair_sd[0], 1.0);
    EXPECT_GE(test.pair_p[1], 0.0);
    EXPECT_EQ(test.impossible, 1);
    EXPECT_EQ(test_support::report_codes(capture), std::vector<int>{58});
}

TEST(ExactTest, NothingToTestDrawsNothing) {
    HaplotypeTables one({{3, 2}});
    HaplotypeTables off({{3, 2}, {1, 4}});
    off.in.run.NumPermutPopDiff = 0;
    for (HaplotypeTables* t : {&one, &off}) {
        // Reads the first draw after the seed, then seeds again: if the test drew nothing, the
        // next draw is that same value.
        seed_ran3(5);
        const double expected = next_ran3();
        seed_ran3(5);
        settings::message = "";
        DiffInterPop test(&t->in.run, &t->in.samples);
        test.make_all_tests();
        EXPECT_EQ(test.steps_done, 0);
        EXPECT_EQ(next_ran3(), expected);
    }
    // Capturing starts after the loop, so the expected code comes from the call with null settings
    // alone.
    test_support::ReportCapture capture;
    DiffInterPop(nullptr, &one.in.samples).make_all_tests();
    EXPECT_EQ(test_support::report_codes(capture), std::vector<int>{59});
}

TEST(ExactTest, LargeCountsFormTheirProductsWithoutOverflow) {
    // 60000 x 60000 passes the int range: the observed table is the least
    // probable of its margins, so almost no table of the chain is as
    // improbable.
    HaplotypeTables t({{60000, 1}, {1, 60000}});
    // Ten batches of 2000 steps without dememorisation: each batch counts from the observed table
    // on, and the share of tables as improbable must still stay below 0.01.
    t.in.run.NumPermutPopDiff = 1;
    t.in.run.NumDememoPopDiff = 0;
    DiffInterPop test(&t.in.run, &t.in.samples);
    test.make_all_tests();
    EXPECT_LT(test.pair_p[0], 0.01);
    EXPECT_LT(test.global_p, 0.01);
}

TEST(ExactTest, AGlobalTestStopsEarlyOnceItsDeviationReachesThePrecision) {
    // Every batch estimate is 1 when no table is less probable: the
    // deviation is 0 from the third batch on.
    HaplotypeTables t({{1, 1}, {1, 1}});
    t.in.run.NumPermutPopDiff = 100000;
    t.in.run.NumDememoPopDiff = 0;
    DiffInterPop test(&t.in.run, &t.in.samples);
    ASSERT_EQ(test.make_sample_test(), 1);
    // 2x2 tables of margins 2 take three forms; the observed one is the most
    // probable, so every table is at most as probable.
    EXPECT_EQ(test.p_value, 1.0);
    // Three batches of 10000 steps: the deviation equals the precision of 0 at the third, and the
    // global test stops there.
    EXPECT_EQ(test.steps_done, 30000);
    test.first_pop = 1;
    test.second_pop = 0;
    // Cleared so that the steps of the global test cannot be mistaken for those of the pair.
    test.steps_done = 0;
    test.make_diff_test();
    // The pair has the same table and also a deviation of 0, yet runs all ten batches: equality
    // with the precision does not end a pair test.
    EXPECT_EQ(test.steps_done, 100000);
}

}  // namespace
