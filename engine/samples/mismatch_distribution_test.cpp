/*
 * Checks the mismatch distribution on samples small enough to count by hand, from the classes and
 * moments to the expected curve, the batch rows and the expansion fits. Some tests send sequences
 * through the whole driver with task 4 and then read the sample's fields or the written files.
 * Others fill a PopGenetics directly and call one method, which reaches cases such as a missing
 * matrix. Where two fits must agree, the random sequence is set back to the same seed before each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/driver_run_for_tests.h"
#include "samples/samples_for_tests.h"
#include "simulation/ann_missmatch.h"
#include "support/batch_files.h"
#include "support/console_capture.h"
#include "support/mismatch_samples.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::DnaDriverRun;
using for_tests::SampleData;
using for_tests::reseed;
using test_support::BatchFiles;


// One site differs, so the four copies give 3 pairs at 0 and 3 pairs at 1.
const std::vector<for_tests::Entry> popA = {{3, "ACGTACGTAC"}, {1, "ACGTGCGTAC"}};
// Two sites differ: 3 + 1 = 4 pairs within the haplotypes and 3 * 2 = 6 between them at distance
// 2, which leaves class 1 empty.
const std::vector<for_tests::Entry> popB = {{3, "ACGTACGTAC"}, {2, "ACGAACGTTC"}};

// Pairs at 0, 1, 5 and 6 differences: 2, 4, 2 and 2.
const std::vector<for_tests::Entry> spread = {{2, "AAAAAAAAAA"}, {2, "CAAAAAAAAA"}, {1, "CCCCCCAAAA"}};

// Computes the expected curve by another route than the tested code: each term comes from the one
// before by a factor x / j, without logarithms or factorials. It divides by theta, so theta must
// be above 0.
double expected_pairs(double N, double theta, double tau, int i) {
    double sum = 0, term = 1;
    const double x = tau * (1 + theta) / theta;
    for (int j = 0; j <= i; ++j) {
        if (j > 0) term *= x / j;
        sum += term;
    }
    return N * std::exp(-tau) * std::pow(theta / (1 + theta), i) / (1 + theta) * sum;
}

}  // namespace

TEST(MismatchDistribution, ObservedClassesAndMoments) {
    DnaDriverRun a(popA);
    a.run(4);
    // The largest distance is 1, so there are 2 * 1 + 1 = 3 classes and the last stays empty.
    EXPECT_EQ(a.sample->mmObserved, (std::vector<long>{3, 3, 0}));
    EXPECT_DOUBLE_EQ(a.sample->mmMean, 0.5);
    // Six pairs with sum 3 and sum of squares 3: (3 - 9 / 6) / 5 = 0.3.
    EXPECT_DOUBLE_EQ(a.sample->mmVariance, 0.3);
    EXPECT_EQ(a.sample->mmTheta0, 0.0);  // variance below the mean
    EXPECT_DOUBLE_EQ(a.sample->mmTau, 0.5);
    // tau > 0 with theta0 = 0 expects nothing.
    EXPECT_EQ(a.sample->mmExpected, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(a.sample->mmLastClass, 0);
}

TEST(MismatchDistribution, SuddenExpansionByMoments) {
    DnaDriverRun s(spread);
    s.run(4);
    // Stops the test here if the distance is wrong, because the loop below indexes 13 expected
    // classes.
    ASSERT_EQ(s.sample->maxPairwiseDiff, 6);
    EXPECT_EQ(s.sample->mmObserved, (std::vector<long>{2, 4, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0}));
    // The sum is 4 * 1 + 2 * 5 + 2 * 6 = 26 and the sum of squares is 4 + 50 + 72 = 126, over 10
    // pairs.
    const double mean = 2.6, variance = (126 - 2.6 * 26) / 9;
    EXPECT_DOUBLE_EQ(s.sample->mmMean, mean);
    EXPECT_NEAR(s.sample->mmVariance, variance, 1e-12);
    const double theta = std::sqrt(variance - mean), tau = mean - theta;
    EXPECT_NEAR(s.sample->mmTheta0, theta, 1e-12);
    EXPECT_NEAR(s.sample->mmTau, tau, 1e-12);
    int last = 0;
    for (int i = 0; i <= 12; ++i) {
        double e = expected_pairs(10, theta, tau, i);
        EXPECT_NEAR(s.sample->mmExpected[static_cast<std::size_t>(i)], e, 1e-9 * 10) << i;
        if (e > 1e-5) last = i;
    }
    EXPECT_EQ(s.sample->mmLastClass, last);
    // The expected curve reaches past the largest observed distance, which is what the classes
    // above it are for.
    EXPECT_GT(last, 6);
}

TEST(MismatchDistribution, EquilibriumWhenTheMomentsLeaveNoTime) {
    // Six pairs at 0 and four at 10: theta0 above the mean, tau 0.
    DnaDriverRun s({{4, "AAAAAAAAAA"}, {1, "CCCCCCCCCC"}});
    s.run(4);
    // The sum is 40 and the sum of squares 400, so the variance is (400 - 1600 / 10) / 9 = 240 /
    // 9, and the mean is 4. Theta0 is about 4.76, above the mean, which forces tau to 0.
    const double theta = std::sqrt(240.0 / 9 - 4);
    EXPECT_NEAR(s.sample->mmTheta0, theta, 1e-12);
    EXPECT_EQ(s.sample->mmTau, 0.0);
    for (int i = 0; i <= 20; ++i)
        EXPECT_NEAR(s.sample->mmExpected[static_cast<std::size_t>(i)],
                    10 * std::pow(theta / (1 + theta), i) / (1 + theta), 1e-12);
    // The geometric branch doesn't track the last class, so this stays 0 although the higher
    // classes hold expected pairs.
    EXPECT_EQ(s.sample->mmLastClass, 0);
}

TEST(MismatchDistribution, ClassesOfAHandMadeMatrix) {
    // Distances that are not whole numbers share their class; an entry of
    // count 0 adds nothing; the diagonal counts the pairs within an entry.
    SampleData data;
    PopGenetics sample;
    data.fill(sample, {{2, "A"}, {3, "C"}, {0, "G"}});
    RectMat* d = new RectMat(3, 3);
    d->allocate_matrix();
    (*d)(1, 0) = 2.7;
    (*d)(2, 0) = 1.0;
    (*d)(2, 1) = 1.0;
    sample.distanceMatrix = d;
    // Set by hand because no distance computation ran. A value of 2 gives 5 classes, enough for
    // 2.7 to land in class 2.
    sample.maxPairwiseDiff = 2;
    std::fstream listing;
    EXPECT_EQ(sample.compute_mm_distr(listing, data.run), 1);
    // The 2 and 3 copies give 1 + 3 pairs within their entries, and 2 * 3 = 6 pairs at distance
    // 2.7.
    EXPECT_EQ(sample.mmObserved, (std::vector<long>{1 + 3, 0, 6, 0, 0}));

    // Without a matrix the classes stay empty and the moments as they were.
    sample.mmMean = 7;
    delete sample.distanceMatrix;
    // The pointer is cleared after the delete because null is how compute_mm_distr recognises a
    // sample without a matrix.
    sample.distanceMatrix = nullptr;
    EXPECT_EQ(sample.compute_mm_distr(listing, data.run), 1);
    EXPECT_EQ(sample.mmObserved, (std::vector<long>(5, 0)));
    EXPECT_EQ(sample.mmMean, 7.0);

    test_support::ReportCapture reports;
    sample.haplotypes[0]->haploDef->content = "";
    sample.distanceMatrix = new RectMat(3, 3);
    sample.distanceMatrix->allocate_matrix();
    EXPECT_EQ(sample.compute_mm_distr(listing, data.run), 1);
    PopGenetics empty;
    // A distance above 0 is needed to get past the early return for identical copies and reach the
    // check for an empty haplotype list.
    empty.maxPairwiseDiff = 1;
    EXPECT_EQ(empty.compute_mm_distr(listing, data.run), 0);
    // The codes come in call order: 122 for the first haplotype's definition, where the call still
    // returns 1, then 108 for the sample without haplotypes, where it returns 0.
    EXPECT_EQ(test_support::report_codes(reports), (std::vector<int>{122, 108}));

    // All gene copies identical: no classes at all.
    empty.maxPairwiseDiff = 0;
    empty.mmMean = 3;
    // The identical-copies return comes before the haplotype check, so the same empty sample now
    // succeeds and its mean is reset from 3 to 0.
    EXPECT_EQ(empty.compute_mm_distr(listing, data.run), 1);
    EXPECT_TRUE(empty.mmObserved.empty());
    EXPECT_EQ(empty.mmMean, 0.0);
}

TEST(MismatchDistribution, RowsOfTheFourFiles) {
    settings::input_file = "two.arp";
    BatchFiles files({"_MISMATCH_"});
    DnaDriverRun a(popA, "popA"), b(popB, "popB"), same({{4, "ACGT"}}, "popC");
    a.run(4);
    b.run(4);
    same.run(4);
    const std::string pa = "\"two.arp\"\t\"popA\"\t", pb = "\"two.arp\"\t\"popB\"\t", pc = "\"two.arp\"\t\"popC\"\t";
    // No fit is requested, so the class counts follow the distance columns directly. The third
    // sample has four identical copies and shows its 6 pairs as one number with no tab after it.
    const std::vector<std::string> mismatch = {pa + "#Diff\t inf\t3\t3\t", pb + "#Diff\t inf\t4\t0\t6\t",
                                               pc + "#Diff\t inf\t6"};
    EXPECT_EQ(files.rows("mismatch.sum"), mismatch);
    EXPECT_EQ(files.rows("mismatch_sp3.sum"), mismatch);
    // This file has no distance columns, and a sample without classes leaves only its prefix.
    EXPECT_EQ(files.rows("only_mismatch_sp.txt"), (std::vector<std::string>{pa + "3\t3\t", pb + "4\t0\t6\t", pc}));
    EXPECT_EQ(files.rows("mismatch_sp4.sum"),
              (std::vector<std::string>{pa + "#Diff\t inf\t", pb + "#Diff\t inf\t", pc + "#Diff\t inf\t"}));
}

TEST(MismatchDistribution, FitColumnsInTheRows) {
    settings::input_file = "fit.arp";
    BatchFiles files({"_MISMATCH_"});
    DnaDriverRun s(spread, "pop");
    s.data.run.MismatchDemogExp = true;
    s.data.run.MismatchSpatialExp = true;
    s.data.run.MismatchSpatialExpNumParams = 5;  // no spatial fit: its columns 0
    s.data.run.MismatchGammaAValue = 0.5;
    reseed(-3);
    s.run(4);
    DnaDriverRun a(popA, "popA");  // variance 0.3: fits, no bootstrap
    a.data.run.MismatchDemogExp = true;
    a.run(4);
    std::vector<std::string> rows = files.rows("mismatch.sum");
    ASSERT_EQ(rows.size(), 2u);
    // The last 1 in the count below is the empty piece after the tab that ends the final class.
    std::vector<std::string> columns = test_support::splitTable(rows[0])[0];
    // prefix, distance, gamma, mean, variance, theta0, tau, theta1, classes 0..6
    ASSERT_EQ(columns.size(), 2u + 2 + 2 + 3 + 7 + 1) << rows[0];
    EXPECT_EQ(columns[2], "#Diff");
    EXPECT_EQ(columns[3], "0.5");
    EXPECT_EQ(columns[4], "2.6");
    // The variance is 58.4 / 9, which the row shows rounded to six significant digits. The fitted
    // parameters below are compared with a relative tolerance for the same reason.
    EXPECT_EQ(std::stod(columns[5]), std::stod("6.48889"));
    EXPECT_NEAR(std::stod(columns[6]), s.sample->demTheta0, 1e-5 * (1 + s.sample->demTheta0));
    EXPECT_NEAR(std::stod(columns[7]), s.sample->demTau, 1e-5 * s.sample->demTau);
    EXPECT_NEAR(std::stod(columns[8]), s.sample->demTheta1, 1e-5 * s.sample->demTheta1);
    EXPECT_EQ(columns[9], "2");
    EXPECT_GT(s.sample->demSSD, 0.0);
    EXPECT_EQ(s.sample->demSSDPValue, 0.0);
    std::vector<std::string> sp3 = test_support::splitTable(files.rows("mismatch_sp3.sum")[0])[0];
    // Columns 6 to 9 are theta0, tau, theta1 and the migration parameter. They are written even
    // though no spatial solver ran.
    EXPECT_EQ(std::vector<std::string>(sp3.begin() + 6, sp3.begin() + 10),
              (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(s.sample->spaTau, 0.0);
    EXPECT_EQ(s.sample->spaM, 0.0);
    EXPECT_EQ(test_support::splitTable(rows[1])[0][4], "0.5");
}

TEST(MismatchDistribution, SuddenExpansionFieldsInTheirOrder) {
    // The sample's 19 fields are the fit's parameters and result block, as a
    // fit of the same sample from the same point of the sequence gives them.
    PopGenetics sample;
    settings run;
    run.NumBootExpDem = 20;
    sample.sampleSize = 30;
    std::vector<double> share = {0.05, 0.1, 0.15, 0.2, 0.2, 0.15, 0.1, 0.05};
    test_support::setMismatchCounts(sample, test_support::countsOfSample(30, share));
    // The bootstrap draws random numbers, so both fits must start from the same seed for their
    // percentiles to match.
    reseed(-44);
    std::fstream report;
    EXPECT_EQ(sample.fit_sudden_expansion(&run, report), 0);
    reseed(-44);
    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    // The only value passed on by hand. The exact match below therefore also shows that the others
    // set by hand_over leave the results unchanged.
    fit.num_replicates = 20;
    fit.solve_least_square_rh(report);
    std::vector<double> expected = {fit.tau,       fit.theta0,         fit.theta1,          fit.res_ssd,
                                    fit.res_p_ssd, fit.res_raggedness, fit.res_p_raggedness};
    for (const double* block : {fit.res_tau_pct, fit.res_theta0_pct, fit.res_theta1_pct})
        expected.insert(expected.end(), block, block + 4);
    const std::vector<double> fields = {
        sample.demTau,       sample.demTheta0,     sample.demTheta1,           sample.demSSD,
        sample.demSSDPValue, sample.demRaggedness, sample.demRaggednessPValue, sample.demTauQ025,
        sample.demTauQ05,    sample.demTauQ95,     sample.demTauQ975,          sample.demTheta0Q025,
        sample.demTheta0Q05, sample.demTheta0Q95,  sample.demTheta0Q975,       sample.demTheta1Q025,
        sample.demTheta1Q05, sample.demTheta1Q95,  sample.demTheta1Q975};
    // Compared exactly, not within a tolerance: the same computation from the same seed must give
    // identical doubles. The order of the two lists ties each field to its place in the result
    // block.
    EXPECT_EQ(fields, expected);
    // Keeps the test from passing on two lists of zeros.
    EXPECT_GT(sample.demTauQ975, 0.0);
}

TEST(MismatchDistribution, SpatialFitsByTheirNumberOfParameters) {
    // The spatial fits leave a file in the current directory, so the test works in a scratch one;
    // the last check looks for that file.
    test_support::ScratchDir dir;
    dir.enter();
    PopGenetics sample;
    settings run;
    run.NumBootExpDem = 0;
    std::vector<double> share = {0.1, 0.15, 0.2, 0.2, 0.15, 0.1, 0.05, 0.05};
    sample.sampleSize = 40;
    test_support::setMismatchCounts(sample, test_support::countsOfSample(40, share));
    std::fstream report;
    auto fields = [&] {
        return std::vector<double>{sample.spaTau, sample.spaTheta, sample.spaM, sample.spaSSD, sample.spaRaggedness};
    };
    run.MismatchSpatialExpNumParams = 3;
    reseed(-9);
    // Moves the random sequence on before the first fit. The second fit starts without these draws
    // and must still agree, so with no bootstrap the result can't depend on the position in the
    // sequence.
    for (int k = 0; k < 40; ++k) ran3(nullptr);
    sample.fit_spatial_expansion(&run, report);
    const std::vector<double> three = fields();
    EXPECT_GT(three[0], 0.0);
    EXPECT_GT(three[3], 0.0);
    // 2: the 4-parameter fit, then the 3-parameter one over it.
    run.MismatchSpatialExpNumParams = 2;
    reseed(-9);
    sample.fit_spatial_expansion(&run, report);
    EXPECT_EQ(fields(), three);
    run.MismatchSpatialExpNumParams = 4;
    sample.fit_spatial_expansion(&run, report);
    EXPECT_NE(fields(), three);
    run.MismatchSpatialExpNumParams = 5;
    sample.fit_spatial_expansion(&run, report);
    // Each call builds a new fit, so zeros replace the earlier results when no solver is chosen.
    EXPECT_EQ(fields(), std::vector<double>(5, 0.0));
    EXPECT_TRUE(dir.exists("glob_res.xl"));
}
