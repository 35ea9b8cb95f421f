/*
 * Checks the zipper's window arithmetic, the choice of analyses made from the settings, the
 * bootstrap deviations and the estimations by locus and by pair. Small samples with known
 * genotypes are built in each test that estimates. Which estimations ran is read from
 * settings::global_work_done, a static counter that the estimator raises by 100 per run, so an
 * expected value is 100 times runs times windows, orders, loci or pairs. Because the counter
 * accumulates, a test sets it to zero before a call it measures.
 */
#include "haplotypes/em_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "haplotypes/genotype_samples_for_tests.h"
#include "run/settings.h"

namespace {

using namespace ombrecalc;
using for_tests::GenotypeSample;
using for_tests::QuietRun;

// The framework builds a new fixture for each test, so changes to run end with the test, while
// within one test they carry over to later calls.
class EMDriver : public ::testing::Test {
protected:

    // Two individuals of each of three genotypes over L biallelic loci.
    static void fill(GenotypeSample& g, int L) {
        // For L = 3 the haplotypes are A A A, B A B and B B B, so the pairs a/b, a/c and b/c are
        // heterozygous at 2, 3 and 1 loci.
        std::string a, b, c;
        for (int l = 0; l < L; ++l) {
            a += "A ";
            b += l % 2 ? "A " : "B ";
            c += "B ";
        }
        g.add(a, b, 2);
        g.add(a, c, 2);
        g.add(b, c, 2);
    }

    QuietRun quiet{777};
    settings run;
};

TEST_F(EMDriver, ZipperWindowsOverSixLociByTwo) {
    const std::vector<int> order = zipper_order(6, false);
    EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(zipper_window_count(6, 2), 3);
    EXPECT_EQ(zipper_window_mask(order, 2, 0, 6), std::vector<int>({1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(zipper_window_mask(order, 2, 1, 6), std::vector<int>({1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(zipper_window_mask(order, 2, 2, 6), std::vector<int>({1, 1, 1, 1, 1, 1}));
    // Loci beyond the last full window enter none.
    EXPECT_EQ(zipper_window_count(7, 2), 3);
    // Three windows of two reach six loci; the seventh keeps its 0 even in the last window.
    EXPECT_EQ(zipper_window_mask(zipper_order(7, false), 2, 2, 7), std::vector<int>({1, 1, 1, 1, 1, 1, 0}));
    // An order of the loci drawn at random covers them all.
    const std::vector<int> shuffled = zipper_order(6, true);
    EXPECT_EQ(zipper_window_mask(shuffled, 2, 2, 6), std::vector<int>(6, 1));
    // The first window of width 2 covers positions 0 and 1 of the order, so the locus at position
    // 1 is marked whichever it is.
    EXPECT_EQ(zipper_window_mask(shuffled, 2, 0, 6)[static_cast<std::size_t>(shuffled[1])], 1);
}

TEST_F(EMDriver, ZipperLimits) {
    struct Case {
        int requested, loci, width;
    };
    for (Case c : {Case{0, 6, 1}, Case{-3, 6, 1}, Case{1, 6, 1}, Case{6, 6, 6}, Case{9, 6, 6}})
        EXPECT_EQ(zipper_width(c.requested, c.loci), c.width) << c.requested;
    EXPECT_EQ(zipper_order_count(0), 1);
    EXPECT_EQ(zipper_order_count(-2), 1);
    EXPECT_EQ(zipper_order_count(3), 3);
    // Two loci: the shuffle always swaps them.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(zipper_order(2, true), std::vector<int>({1, 0}));
}

TEST_F(EMDriver, BootstrapStandardDeviationOfAnAlleleFrequency) {
    // The 100 individuals carry 200 gene copies, of which 2 * 36 + 48 = 120 are A, hence the
    // frequency 0.6. With one locus each genotype has a single resolution, so the random start
    // does not affect the result.
    GenotypeSample g;
    g.add("A", "A", 36);
    g.add("A", "B", 48);
    g.add("B", "B", 16);
    int maxima = 0;
    double F = 0.0;
    g.sample.calc_ML_hapl_freq_hill95_LD(g.sample.phenotypes, g.sample.haploFreqDB, run, maxima, 0, F, nullptr,
                                         nullptr, 0, 5, 1000, 1e-7);
    const double p = g.frequency(g.sample.haploFreqDB, "A");
    EXPECT_NEAR(p, 0.6, 1e-9);
    // The bootstrap takes its starts per replicate from this setting; the 0 passed below in the
    // place of the run count does not stop it.
    run.NumInitCondBootstrapEM = 2;
    g.sample.calc_sd_hapl_freq(g.sample.phenotypes, g.sample.haploFreqDB, run, 0, 200, 1000, 1e-7);
    // The binomial deviation of a frequency over 200 gene copies, sqrt(0.24 / 200), about 0.035.
    // Resampling is random, hence the tolerance of a fifth.
    const double expected = std::sqrt(p * (1 - p) / 200.0);
    for (long i = 0; i < g.sample.haploFreqDB.count(); ++i) {
        EXPECT_NEAR(g.sample.haploFreqDB[i]->sd_freq, expected, 0.2 * expected);
        EXPECT_EQ(g.sample.haploFreqDB[i]->freq, i == 0 ? p : 1 - p);  // the estimate stays
    }

    // One replicate: run, but no standard deviation set.
    GenotypeSample once;
    once.add("A", "B", 10);
    once.sample.calc_ML_hapl_freq_hill95_LD(once.sample.phenotypes, once.sample.haploFreqDB, run, maxima, 0, F,
                                            nullptr, nullptr, 0, 2, 1000, 1e-7);
    settings::global_work_done = 0.0;
    once.sample.calc_sd_hapl_freq(once.sample.phenotypes, once.sample.haploFreqDB, run, 0, 1, 1000, 1e-7);
    // One replicate with the two starts set above makes two runs of 100 units.
    EXPECT_EQ(settings::global_work_done, 200.0);
    EXPECT_GT(once.sample.haploFreqDB[0]->sd_freq, 0.0);  // the running sum of squares, not a deviation
    EXPECT_EQ(once.sample.haploFreqDB[0]->sd_freq,
              once.sample.haploFreqDB[0]->sum_freq * once.sample.haploFreqDB[0]->sum_freq);
}

TEST_F(EMDriver, DispatchBySettings) {
    // Work units tell which estimations ran: 100 per run.
    struct Case {
        const char* what;
        int allLoci, zipper, perLocus, pairs, bootstrap;
        double work;
        bool exploded, estimated;
    };
    // Three loci give three windows of width 1, three single loci and also three pairs, so the
    // factor 3 in the table has a different source from row to row. With pairs, for example, 2
    // runs over all loci and 3 * 2 over the pairs make 800.
    const int R = 2, L = 3, NIC = 1;
    const Case cases[] = {
        {"conventional", 1, 0, 0, 0, 0, 100.0 * R, false, true},
        {"zipper 2 is conventional", 1, 2, 0, 0, 0, 100.0 * R, false, true},
        {"zipper, three windows", 1, 1, 0, 0, 0, 100.0 * R * L, true, false},
        {"zipper asked without all loci: locus by locus only", 0, 1, 1, 0, 0, 100.0 * R * L, false, false},
        {"conventional with bootstrap", 1, 0, 0, 0, 3, 100.0 * (R + 3 * NIC), false, true},
        {"pairs", 1, 0, 0, 1, 0, 100.0 * (R + 3 * R), false, true},
        {"zipper and locus by locus", 1, 1, 1, 0, 0, 100.0 * (R * L + R * L), true, false},
    };
    for (const Case& c : cases) {
        // Each case needs a new sample, since the zipper explodes the phenotypes in place; run is
        // shared, so every setting the table varies is assigned again.
        GenotypeSample g;
        fill(g, L);
        run.InitialConditionsEM = R;
        run.NumInitCondBootstrapEM = NIC;
        run.ComputeAllHaplotypesEM = c.allLoci;
        run.EMUseZipper = c.zipper;
        run.EMWinSize = 1;
        run.ComputeAllAllelesEM = c.perLocus;
        run.ComputeAllSubHaplotypesEM = c.pairs;
        run.NumBootstrapReplicatesEM = c.bootstrap;
        settings::global_work_done = 0.0;
        EXPECT_EQ(g.sample.comp_gam_phase_EM(run), 1);
        EXPECT_EQ(settings::global_work_done, c.work) << c.what;
        // Six entries, one per individual, show that the zipper went through explode_base; three
        // show the genotypes still grouped.
        EXPECT_EQ(g.sample.phenotypes.count(), c.exploded ? 6 : 3) << c.what;
        // The zipper estimates into databases of its own, so the sample's haplotype database stays
        // empty after it.
        EXPECT_EQ(g.sample.haploFreqDB.count() > 0, c.estimated) << c.what;
    }
}

TEST_F(EMDriver, ZipperWindowsAboveTheLoci) {
    GenotypeSample g;
    fill(g, 4);
    run.InitialConditionsEM = 1;
    run.ComputeAllHaplotypesEM = 1;
    run.EMUseZipper = 1;
    // Width 0 is raised to 1 and makes four windows, 400 units with one run each; 4 and the
    // reduced 10 make a single window, 100 units.
    for (int w : {0, 4, 10}) {
        settings::global_work_done = 0.0;
        run.EMWinSize = w;
        g.sample.comp_gam_phase_EM(run);
        EXPECT_EQ(settings::global_work_done, w == 0 ? 400.0 : 100.0) << w;
    }
    run.EMWinSize = 2;
    run.EMNumZipRandOrders = 3;
    settings::global_work_done = 0.0;
    g.sample.comp_gam_phase_EM(run);
    // Three orders of two windows, one run each.
    EXPECT_EQ(settings::global_work_done, 600.0);
    run.EMNumZipRandOrders = -1;
    settings::global_work_done = 0.0;
    g.sample.comp_gam_phase_EM(run);
    // A negative number of orders falls back to one, leaving its two windows.
    EXPECT_EQ(settings::global_work_done, 200.0);
}

TEST_F(EMDriver, SitesAndPairsNeedLoci) {
    std::fstream report;
    GenotypeSample one;
    one.add("A", "B", 3);
    one.sample.calc_all_pairs(report, one.sample.phenotypes, run, 2, 0, 100, 1e-7);
    // The counter must stand at zero when this test starts. A single locus forms no pair, so no
    // run is made.
    EXPECT_EQ(settings::global_work_done, 0.0);
    one.sample.calc_all_sites(report, one.sample.phenotypes, run, 2, 0, 100, 1e-7);
    EXPECT_EQ(settings::global_work_done, 200.0);
    GenotypeSample none;
    none.sample.calc_all_sites(report, none.sample.phenotypes, run, 2, 0, 100, 1e-7);
    none.sample.calc_all_pairs(report, none.sample.phenotypes, run, 2, 0, 100, 1e-7);
    // A sample without loci adds nothing by locus or by pair, so the 200 units from the single
    // locus and its two runs remain.
    EXPECT_EQ(settings::global_work_done, 200.0);
}

}  // namespace
