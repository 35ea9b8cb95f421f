/*
 * Checks the Hardy-Weinberg chains against exact P-values found by listing the tables with the
 * same allele counts. exact_p_value recurses over the genotype cells and sums the weights that
 * log_weight gives, while TableSample turns a table into a one-locus sample on which the chains
 * can run. The tests also cover single steps, the two batch layouts, the cases that run no chain
 * and the stop request. Progress is kept in the shared settings::global_work_done, so the tests
 * measure its growth from a value taken beforehand.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/settings.h"
#include "samples/driver_run_for_tests.h"
#include "samples/popul_standard.h"
#include "samples/samples_for_tests.h"
#include "support/console_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::reseed;
using for_tests::SampleData;

// ln of a table's probability given its allele counts, up to a constant:
// 2^H over the product of the genotype counts' factorials.
double log_weight(const std::vector<std::vector<int>>& n) {
    double w = 0.0;
    // Only cells with i <= j are read, so exact_p_value can leave the lower triangle of its tables
    // at 0.
    for (std::size_t i = 0; i < n.size(); ++i)
        for (std::size_t j = i; j < n.size(); ++j) {
            w -= std::lgamma(n[i][j] + 1.0);
            if (i != j) w += n[i][j] * std::log(2.0);
        }
    return w;
}

// Every table of genotype counts (cells i <= j) with the allele counts of
// the observed one; the exact P-value: the probability of the tables no
// more probable than the observed one.
double exact_p_value(const std::vector<std::vector<int>>& observed) {
    const std::size_t k = observed.size();
    std::vector<int> alleles(k, 0);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i; j < k; ++j) {
            // At a homozygote i and j are the same allele, which so receives two copies for each
            // individual: twoAlleles gives 12 and 8.
            alleles[i] += observed[i][j];
            alleles[j] += observed[i][j];
        }
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i; j < k; ++j) cells.push_back({i, j});
    const double reference = log_weight(observed);
    double total = 0.0, atMost = 0.0;
    std::vector<std::vector<int>> n(k, std::vector<int>(k, 0));
    std::vector<int> left = alleles;
    std::function<void(std::size_t)> fill = [&](std::size_t c) {
        // The loops below cap each cell but do not force the copies to be used up, so a filled
        // table counts only if none are left.
        if (c == cells.size()) {
            for (int a : left)
                if (a != 0) return;
            // Taken relative to the observed table, which itself has weight 1; the margin below
            // keeps it counted despite rounding.
            const double w = std::exp(log_weight(n) - reference);
            total += w;
            if (w <= 1.0 + 1e-9) atMost += w;
            return;
        }
        const auto [i, j] = cells[c];
        // A homozygote uses two copies of its allele, so with 5 copies left the cell goes up to 2.
        const int most = i == j ? left[i] / 2 : std::min(left[i], left[j]);
        for (int x = 0; x <= most; ++x) {
            n[i][j] = x;
            left[i] -= i == j ? 2 * x : x;
            if (i != j) left[j] -= x;
            fill(c + 1);
            left[i] += i == j ? 2 * x : x;
            if (i != j) left[j] += x;
        }
        n[i][j] = 0;
    };
    fill(0);
    return atMost / total;
}

// A one-locus genotypic sample of unknown phase with the genotypes of the
// table: its alleles the letters A, B, C ...
struct TableSample {
    SampleData data;
    PopulStandard sample;

    explicit TableSample(const std::vector<std::vector<int>>& table) {
        std::vector<SampleData::Individual> individuals;
        // make_hw_table numbers the alleles as it first meets them, so a position in
        // contingencyTable may differ from the row here. The weight of a table does not depend on
        // that numbering.
        for (std::size_t i = 0; i < table.size(); ++i)
            for (std::size_t j = i; j < table.size(); ++j)
                if (table[i][j] > 0)
                    individuals.push_back({static_cast<double>(table[i][j]), std::string(1, char('A' + i)),
                                           std::string(1, char('A' + j))});
        sample.profile.DataType = STANDARD;
        sample.profile.MissingData = '?';
        sample.profile.GameticPhase = 0;
        data.genotypes(sample, individuals);
        data.run.MarkovChainDememorisationStepsHW = 1000;
    }
    double test2(long steps, long& done) {
        int pair[2] = {0, 0};
        double zero = 1.0;
        return sample.make_hw_test2(steps, zero, data.run, done, pair);
    }
};

const std::vector<std::vector<int>> twoAlleles = {{6, 0}, {0, 4}};
const std::vector<std::vector<int>> threeAlleles = {{2, 0, 1}, {0, 2, 1}, {1, 1, 2}};

TEST(HardyWeinbergExactTest, EnumerationGivesTheHandComputedPValues) {
    // The observed table accounts for 10! / (6! 4!) = 210 of the 20! / (12! 8!) = 125970
    // arrangements of the allele copies, and the other tables are more probable. 210 / 125970 is 7
    // / 4199.
    EXPECT_NEAR(exact_p_value(twoAlleles), 7.0 / 4199, 1e-12);
    EXPECT_NEAR(exact_p_value(threeAlleles), 83.0 / 3003, 1e-12);
}

TEST(HardyWeinbergExactTest, InterleavedChainOfAMillionStepsWithinOneHundredth) {
    test_support::ConsoleCapture console;
    for (const auto& table : {twoAlleles, threeAlleles}) {
        TableSample t(table);
        reseed(-12345);
        long done = 0;
        const double before = settings::global_work_done;
        const double P = t.test2(1000000, done);
        EXPECT_NEAR(P, exact_p_value(table), 0.01);
        // The square root of 1000000 gives batches of 1000 steps, and 1000000 / 1000 + 1 gives
        // 1001 of them, so more steps run than were asked for. Each batch adds 1000 x 0.001 = 1 to
        // the progress.
        EXPECT_EQ(done, 1000L * 1001);
        EXPECT_NEAR(settings::global_work_done - before, 1001 * 1.0, 1e-6);
        EXPECT_EQ(t.data.run.hwPValue, P);
        EXPECT_GT(t.data.run.PrecisionOnPValueHW, 0.0);
        EXPECT_LT(t.data.run.PrecisionOnPValueHW, 0.01);
        EXPECT_EQ(t.sample.contingencyTable, nullptr);
    }
}

TEST(HardyWeinbergExactTest, IndependentBatchesWithinThreeOfTheirStandardDeviations) {
    test_support::ConsoleCapture console;
    for (const auto& table : {twoAlleles, threeAlleles}) {
        TableSample t(table);
        reseed(-777);
        int pair[2] = {0, 0};
        double zero = 1.0;
        long done = 0;
        // 100 batches of 101 steps, each after 1000 steps from the observed
        // table; no precision asked, so every batch runs.
        const double P = t.sample.make_hw_test3(10000, zero, t.data.run, done, pair);
        const double sd = t.data.run.PrecisionOnPValueHW;
        EXPECT_EQ(zero, 0.0);
        // The 1000 steps before each batch are not part of this number.
        EXPECT_EQ(done, 100L * 101);
        EXPECT_GT(sd, 0.0);
        // The batches restart from the observed table, so the spread of their values can serve as
        // the error of P.
        EXPECT_LT(std::fabs(P - exact_p_value(table)), 3 * sd);
    }
}

TEST(HardyWeinbergExactTest, EveryAcceptedStepReturnsTheRatioOfTheTablesProbabilities) {
    TableSample t({{3, 1, 2}, {1, 4, 0}, {2, 0, 5}});
    int pair[2] = {0, 0};
    ASSERT_EQ(t.sample.make_hw_table(pair), 1);
    ASSERT_EQ(pair[0], 3);
    auto table = [&] {
        std::vector<std::vector<int>> n(3, std::vector<int>(3));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) n[i][j] = t.sample.contingencyTable[i][j];
        return n;
    };
    auto alleleCounts = [](const std::vector<std::vector<int>>& n) {
        std::vector<int> a(3, 0);
        // The diagonal is added twice because a homozygote carries two copies; elsewhere the
        // symmetric table gives a heterozygote to both of its alleles.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i] += n[i][j] + (i == j ? n[i][j] : 0);
        return a;
    };
    reseed(-99);
    long seed = 1;
    int accepted = 0;
    const std::vector<int> alleles = alleleCounts(table());
    for (int step = 0; step < 3000; ++step) {
        const auto before = table();
        const double x = t.sample.swap_in_table2(pair, seed);
        const auto after = table();
        // A refused step returns 1 and leaves the table alone. An accepted one does change it,
        // since swap_in_table2 draws o unlike f and u unlike l.
        if (after == before) continue;
        ++accepted;
        EXPECT_NEAR(std::log(x), log_weight(after) - log_weight(before), 1e-9);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_GE(after[i][j], 0);
                EXPECT_EQ(after[i][j], after[j][i]);
            }
        EXPECT_EQ(alleleCounts(after), alleles);
    }
    // Without this the test would also pass if hardly a step had reached the checks above.
    EXPECT_GT(accepted, 100);
    // make_hw_table was called directly, so no finish_test frees the table here.
    int last = 3;
    t.sample.clear_table(&last);
}

TEST(HardyWeinbergExactTest, StepsOnCellsWhoseProductsLeaveTheIntRange) {
    // 4 x 60000 x 60000 is beyond 2^31: the ratios are formed in double.
    TableSample t({{60000, 0}, {0, 60000}});
    int pair[2] = {0, 0};
    ASSERT_EQ(t.sample.make_hw_table(pair), 1);
    reseed(-5);
    long seed = 1;
    double first = 1.0;
    // With no heterozygotes yet, a proposal that needs them has ratio 0 and returns 1, so the loop
    // goes on to the first accepted step. Stopping there keeps the counts below predictable.
    for (int step = 0; step < 200 && first == 1.0; ++step) first = t.sample.swap_in_table2(pair, seed);
    // Two homozygotes became two heterozygotes: 4 N_AA N_BB / (1 x 2).
    EXPECT_DOUBLE_EQ(first, 4.0 * 60000 * 60000 / 2);
    EXPECT_EQ(t.sample.contingencyTable[0][1], 2);
    EXPECT_EQ(t.sample.contingencyTable[0][0], 59999);
    int last = 2;
    t.sample.clear_table(&last);
}

TEST(HardyWeinbergExactTest, BatchLayoutsAndTheirProgress) {
    test_support::ConsoleCapture console;
    TableSample t(threeAlleles);
    reseed(-3);
    long done = 0;
    // 10000 steps: 101 batches of 100 steps, 0.1 of progress each.
    double before = settings::global_work_done;
    t.test2(10000, done);
    EXPECT_EQ(done, 10100);
    EXPECT_NEAR(settings::global_work_done - before, 101 * 0.1, 1e-9);

    // Whole haplotypes of two loci, phase known.
    SampleData data;
    PopulStandard phased;
    phased.profile.DataType = STANDARD;
    phased.profile.GameticPhase = 1;
    data.genotypes(phased, {{3, "AX", "AX"}, {2, "AY", "BX"}, {4, "BY", "BY"}, {1, "AX", "BY"}});
    phased.profile.GameticPhase = 1;
    settings& s = data.run;
    s.MakeHWExactTest = 1;
    // Type 1 with known phase skips the single loci, so the progress measured below comes from the
    // haplotype test alone.
    s.TypeOfTestHW = 1;
    s.MarkovChainDememorisationStepsHW = 10;
    s.PrecisionOnPValueHW = 1.0;  // reached after the third batch
    std::fstream report;
    // Beyond 200000 steps the independent batches: 447 batches of 448 steps
    // at most, here three.
    before = settings::global_work_done;
    // The root of 200001 is cut to 447, as 447 x 447 = 199809 and 448 x 448 = 200704, and 200001 /
    // 447 + 1 gives 448 steps a batch. The s.d. is first formed from three values, hence the three
    // batches.
    phased.make_all_hw(report, phased.phenotypes, 200001, s);
    EXPECT_NEAR(settings::global_work_done - before, 3 * 0.448, 1e-9);
    EXPECT_EQ(s.PrecisionOnPValueHW, 1.0);  // the settings' value back
    EXPECT_LT(s.hwPValue, 1.0);
    // A negative locus selects whole haplotypes, which are numbered in the order they are met.
    int pair[2] = {0, -1};
    double zero = 0;
    EXPECT_EQ(phased.make_hw_table(pair), 1);
    EXPECT_EQ(pair[0], 4);  // AX, AY, BX, BY
    EXPECT_EQ(phased.contingencyTable[0][0], 3);
    EXPECT_EQ(phased.contingencyTable[1][2], 2);
    EXPECT_EQ(phased.contingencyTable[0][3], 1);
    phased.make_hw_test3(200001, zero, s, done, pair);
    EXPECT_EQ(done, 3 * 448);
    // 200000 itself takes the interleaved chain: 448 batches of 447 steps.
    s.PrecisionOnPValueHW = 1.0;
    before = settings::global_work_done;
    phased.make_all_hw(report, phased.phenotypes, 200000, s);
    EXPECT_NEAR(settings::global_work_done - before, 448 * 0.447, 1e-6);
}

TEST(HardyWeinbergExactTest, WhatRunsNoChain) {
    test_support::ConsoleCapture console;
    double before = settings::global_work_done;
    long done = 7;
    {
        // A single allele among the typed individuals: no table, no chain,
        // no progress.
        SampleData data;
        PopulStandard s;
        s.profile.MissingData = '?';
        // The individual with a missing allele is dropped whole, so its B is not counted and A
        // stays alone.
        data.genotypes(s, {{3, "A", "A"}, {2, "?", "B"}});
        int pair[2] = {0, 0};
        double zero = 1;
        EXPECT_EQ(s.make_hw_test2(1000, zero, data.run, done, pair), 1.0);
        EXPECT_EQ(s.monomorphicTable, 1);
        EXPECT_EQ(s.contingencyTable, nullptr);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(data.run.PrecisionOnPValueHW, 0.0);
    }
    EXPECT_EQ(settings::global_work_done, before);
    {
        // A chain length below 1: P-value 1, s.d. 0, no steps, no progress.
        TableSample t(twoAlleles);
        done = 7;
        t.data.run.PrecisionOnPValueHW = 0.5;
        EXPECT_EQ(t.test2(0, done), 1.0);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(t.data.run.PrecisionOnPValueHW, 0.0);
        EXPECT_EQ(t.sample.contingencyTable, nullptr);
        int pair[2] = {0, 0};
        double zero = 1;
        // The table is built before the length is looked at, and finish_test then frees it.
        EXPECT_EQ(t.sample.make_hw_test3(-5, zero, t.data.run, done, pair), 1.0);
        EXPECT_EQ(done, 0);
    }
    EXPECT_EQ(settings::global_work_done, before);
    {
        // No phenotypes: no locus is tested.
        SampleData data;
        PopulStandard s;
        data.run.MakeHWExactTest = 1;
        // A marker: make_all_hw sets hwPValue to 1 at each locus and before the haplotype test, so
        // 0.25 surviving shows that neither was reached.
        data.run.hwPValue = 0.25;
        std::fstream report;
        s.make_all_hw(report, s.phenotypes, 1000, data.run);
        EXPECT_EQ(data.run.hwPValue, 0.25);
    }
    EXPECT_EQ(settings::global_work_done, before);
}

TEST(HardyWeinbergExactTest, TypeOneOnDataOfUnknownPhaseTestsTheLoci) {
    test_support::ConsoleCapture console;
    // Two loci; the first far from equilibrium.
    SampleData data;
    PopulStandard s;
    s.profile.GameticPhase = 0;
    // The first locus is A/A 6 times and B/B 4 times, the second X/Y 10 times. With 10 copies each
    // of X and Y, only the tables with 10 and with 0 heterozygotes are as improbable as the
    // observed one or more so, which makes the exact value (1024 + 252) / 184756, about 0.007.
    data.genotypes(s, {{6, "AX", "AY"}, {4, "BX", "BY"}});
    settings& run = data.run;
    run.MakeHWExactTest = 1;
    run.TypeOfTestHW = 1;
    run.MarkovChainDememorisationStepsHW = 100;
    run.PrecisionOnPValueHW = 0.125;
    reseed(-8);
    const double before = settings::global_work_done;
    std::fstream report;
    s.make_all_hw(report, s.phenotypes, 10000, run);
    // Two loci of 10100 steps each, no haplotype test.
    EXPECT_NEAR(settings::global_work_done - before, 2 * 10.1, 1e-6);
    // The second locus, all heterozygous X/Y, left its P-value.
    EXPECT_LT(run.hwPValue, 0.05);
    // A test overwrites this setting with its s.d.; make_all_hw puts the requested precision back
    // after each locus.
    EXPECT_EQ(run.PrecisionOnPValueHW, 0.125);
}

TEST(HardyWeinbergExactTest, AStopEndsEachTestAfterItsFirstBatch) {
    test_support::ConsoleCapture console;
    TableSample t(threeAlleles);
    // The flag is read after a batch has run and its progress is added, so 100 steps still give
    // 0.1. The number of steps done is set only at the end of a full run and stays 0.
    t.data.run.stopRequested = 1;
    long done = 5;
    const double before = settings::global_work_done;
    EXPECT_EQ(t.test2(10000, done), -1000.0);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(settings::global_work_done - before, 0.1, 1e-9);
    EXPECT_EQ(t.sample.contingencyTable, nullptr);
}

}  // namespace
