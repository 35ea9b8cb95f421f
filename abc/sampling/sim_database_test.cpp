/*
 * Checks the simulation table against small data sets whose means, variances and distances can be
 * worked out by hand. The tests follow the order in which the table is used: add rows, compute
 * variances, then distances, set a threshold by rank, fill the list of retained rows, and then
 * derive proposal widths, starting points or particle statistics from that list. Steps taken too
 * early and tables that can't be used must throw, and those messages are compared word for word.
 * The last two tests cover writing the calibration file and reading it back.
 */
#include "sampling/sim_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sampling/calibration_setup_for_tests.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::thrownMessage;

namespace {

// File order b, a; the complex parameter c = a + b.
const char* const model = "[PARAMETERS]\n0 b unif 0 10\n0 a unif 0 10\n[COMPLEX PARAMETERS]\n0 c = a + b\n";

// GoogleTest builds a fresh fixture for each test. That matters because calculateMeanVariances
// writes into the statistics' own variance slots, which would otherwise carry over into the next
// test.
class SimDatabaseTest : public ::testing::Test {
protected:
    // The tables keep plain pointers to the data, input files and log in here, so the setup has to
    // outlive them. As a fixture member it does, since tables local to a test body are destroyed
    // first.
    CalibrationSetup setup;

    void SetUp() override { setup.build(model, "s1 s2\n1 2\n"); }

    // Four rows; the statistics' variances are 1 and 4, rows 0 and 1 are
    // both at distance 2 from the observed (1, 2), rows 2 and 3 at sqrt(8).
    std::unique_ptr<TSimDatabase> fourRows() {
        // The first list of each add holds the priors in file order, b then a, and the second the
        // statistics s1 and s2. The first row is thus b = 1, a = 2. Changing a value here shifts
        // the expected numbers in several tests.
        auto table = setup.table(4);
        setup.add(*table, {1, 2}, {3, 2});
        setup.add(*table, {2, 3}, {1, 6});
        setup.add(*table, {3, 4}, {3, 6});
        setup.add(*table, {4, 5}, {3, 6});
        return table;
    }
    // The index follows the order in the model file and not the alphabet: 0 is b and 1 is a.
    TSimplePrior& prior(int k) { return *setup.inputFiles->priors->simplePriors[static_cast<size_t>(k)]; }
    TPrior& complex() { return *setup.inputFiles->priors->combinedPriors[0]; }
};

// The variances divide by n - 1. For s1 the values 3, 1, 3, 3 have mean 2.5 and squared deviations
// summing to 3, so 3 / 3 = 1. For s2 the values 2, 6, 6, 6 have mean 5 and sum 12, so 12 / 3 = 4.
TEST_F(SimDatabaseTest, VariancesStandardiseEveryDistance) {
    auto table = fourRows();
    table->calculateMeanVariances();
    EXPECT_DOUBLE_EQ(table->getVariance(0), 1.0);
    EXPECT_DOUBLE_EQ(table->getVariance(1), 4.0);
    EXPECT_DOUBLE_EQ(*setup.data->pointersToVariances[1], 4.0) << "the statistics' own slots";
    // Each squared difference is divided by its statistic's variance. Row 1 differs from the
    // observed values by (0, 4), giving sqrt(16 / 4) = 2; row 3 differs by (2, 4), giving sqrt(4 /
    // 1 + 16 / 4) = sqrt(8).
    table->calculateDistances();
    EXPECT_DOUBLE_EQ(table->getDistance(0), 2.0);
    EXPECT_DOUBLE_EQ(table->getDistance(1), 2.0);
    EXPECT_DOUBLE_EQ(table->getDistance(3), std::sqrt(8.0));
    EXPECT_EQ(table->getBestSimulation(), 0) << "of equal distances the lower row";
    // Later distances of the run use the same variances.
    setup.setCurrent({0, 0}, {2, 4});
    EXPECT_DOUBLE_EQ(setup.data->calculateDistance(), std::sqrt(1.0 + 1.0));

    // The threshold is the distance that follows the retained ones in sorted order. With distances
    // 2, 2, sqrt(8), sqrt(8) and one row to retain, it is the second value, 2. Rows 0 and 1 both
    // lie at that distance, so the count has to stop the list after row 0.
    table->setThreshold(1);
    EXPECT_DOUBLE_EQ(table->getCurrentThreshold(), 2.0);
    table->fillArrayOfSimsBelowThreshold();
    ASSERT_EQ(table->getNumRetained(), 1);
    EXPECT_EQ(table->getRetainedRow(0), 0);
    EXPECT_DOUBLE_EQ(table->getThreshold(0.5), std::sqrt(8.0));
    // A new threshold needs a new fill before the retained rows are read. Half of four rows is
    // two, and although all four lie at or below sqrt(8), the list ends after rows 0 and 1.
    table->fillArrayOfSimsBelowThreshold();
    ASSERT_EQ(table->getNumRetained(), 2);
    EXPECT_EQ(table->getRetainedRow(1), 1);
}

TEST_F(SimDatabaseTest, ThresholdIsARankAndTheRetainedRowsComeInRowOrder) {
    auto table = setup.table(1000);
    // Row i gets distance 1000 - i, so row 0 is the farthest at 1000 and row 999 the closest at 1.
    // As the distances are handed over with the rows, no variances have to be computed.
    for (int i = 0; i < 1000; ++i) setup.add(*table, {0, 0}, {0, 0}, 1000 - i);
    // The float nearest 0.01 lies below it: 9 rows, the threshold the 10th
    // smallest distance.
    EXPECT_EQ(table->getThreshold(0.01f), 10.0);
    // Ten rows, 990 to 999, lie at or below 10, but the scan goes upwards by row and stops at
    // nine.
    table->fillArrayOfSimsBelowThreshold();
    ASSERT_EQ(table->getNumRetained(), 9);
    EXPECT_EQ(table->getRetainedRow(0), 990);
    EXPECT_EQ(table->getRetainedRow(8), 998) << "the closest row, 999, comes too late";
    // The float nearest 0.1 lies slightly above it, so the product with 1000 truncates to 100 and
    // the threshold is the 101st smallest distance.
    EXPECT_EQ(table->getThreshold(0.1f), 101.0);
    table->fillArrayOfSimsBelowThreshold();
    EXPECT_EQ(table->getNumRetained(), 100);

    // Retaining all 1000 rows would put the threshold at a 1001st distance that doesn't exist. The
    // same limit holds when the number is given directly as a count, as in the next check.
    EXPECT_EQ(thrownMessage([&] { table->getThreshold(1.0); }),
              "The 'tolerance' retains 1000 of 1000 simulations: the threshold needs a simulation beyond those "
              "retained!");
    EXPECT_EQ(thrownMessage([&] { table->setThreshold(1200); }),
              "The 'tolerance' retains 1200 of 1000 simulations: the threshold needs a simulation beyond those "
              "retained!");
    EXPECT_EQ(thrownMessage([&] { table->getThreshold(-0.5); }),
              "The 'tolerance' retains a negative number of simulations!");
}

TEST_F(SimDatabaseTest, ProposalWidthsAndStartingPoints) {
    auto table = fourRows();
    table->calculateMeanVariances();
    table->calculateDistances();
    table->getThreshold(0.5);
    // The width is the proportion times the standard deviation over the retained rows. For b the
    // values 1 and 2 have variance 0.5 with divisor n - 1, hence 0.5 * sqrt(0.5). The values 2 and
    // 3 of a have the same spread and so the same width.
    table->setMcmcRanges(0.5f);
    // Retained rows 0 and 1: b in {1, 2}, a in {2, 3}.
    EXPECT_DOUBLE_EQ(prior(0).mcmcStep, 0.5 * std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(prior(1).mcmcStep, 0.5 * std::sqrt(0.5));

    testing::internal::CaptureStdout();
    // The argument picks a position in the retained list: 0.99 of two rows is 1.98, truncated to
    // position 1, which holds row 1. Its values are b = 2 and a = 3, so c becomes 5.
    table->setPriorStartingConditionsAtRandom(0.99);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "  - starting point is set randomly at simulation 1\n");
    EXPECT_EQ(prior(0).curValue, 2.0);
    EXPECT_EQ(prior(1).oldValue, 3.0);
    EXPECT_EQ(complex().curValue, 5.0);
    // The starting point is the saved state, complex parameters included.
    setup.inputFiles->priors->simplePriors[0]->curValue = 9.0;
    // Resetting copies the saved values back over the current ones. The 9 is dropped only if the
    // starting point was stored in oldValue as well as in curValue.
    setup.inputFiles->priors->resetOldValues();
    EXPECT_EQ(prior(0).curValue, 2.0);
    EXPECT_EQ(complex().curValue, 5.0);

    testing::internal::CaptureStdout();
    // Rows 0 and 1 tie for the smallest distance and the lower one wins, so b = 1, a = 2 and c =
    // 3.
    table->setPriorStartingConditionsFromBestSimulation();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  - starting point is set from the best calibration simulation\n");
    EXPECT_EQ(prior(0).oldValue, 1.0);
    EXPECT_EQ(complex().oldValue, 3.0);

    // A single value has no variance with divisor n - 1. The message names b because it is the
    // first prior in file order.
    table->setThreshold(1);
    EXPECT_EQ(thrownMessage([&] { table->setMcmcRanges(0.5f); }),
              "Only 1 calibration simulations are retained: the proposal width of 'b' needs at least two (keys "
              "'tolerance' and 'numCaliSims')!");
    // Retaining zero rows is accepted by both the threshold and the fill. The failure comes later,
    // when a random row is to be drawn from the empty list.
    table->setThreshold(0);
    table->fillArrayOfSimsBelowThreshold();
    EXPECT_EQ(thrownMessage([&] { table->setPriorStartingConditionsAtRandom(0.5); }),
              "No calibration simulation is retained to start the chain from (key 'tolerance')!");
}

TEST_F(SimDatabaseTest, TablesThatCannotServe) {
    // With a capacity of one, the same table serves two checks: too few rows for a variance, and
    // no room for a further row.
    auto one = setup.table(1);
    setup.add(*one, {1, 1}, {1, 1});
    EXPECT_EQ(thrownMessage([&] { one->calculateMeanVariances(); }),
              "The variances of the statistics need at least two calibration simulations, but 'numCaliSims' gives 1!");
    EXPECT_EQ(thrownMessage([&] { setup.add(*one, {1, 1}, {1, 1}); }), "Database of simulations already full!");

    auto flat = setup.table(3);
    // Here a stays at 5 and s2 at 7 while b and s1 vary, so one table covers both a constant
    // statistic and a constant parameter. Computing the variances succeeds; the zero is refused
    // once distances have to be divided by it.
    for (double v : {1.0, 2.0, 3.0}) setup.add(*flat, {v, 5}, {v, 7});
    flat->calculateMeanVariances();
    EXPECT_EQ(thrownMessage([&] { flat->calculateDistances(); }),
              "The statistic 's2' has the same value in every calibration simulation: a variance of zero cannot "
              "standardise the distances!");
    EXPECT_EQ(thrownMessage([&] { flat->fillArrayOfSimsBelowThreshold(); }),
              "SimDatabase: Attempt to fill array of simulations below threshold before the threshold was computed!");
    NEWMAT::SymmetricMatrix sigma;
    double weights[] = {1, 1, 1};
    EXPECT_EQ(thrownMessage([&] { flat->calculateWeightedSigmaOfRetainedParameters(sigma, weights); }),
              "SimDatabase: Attempt to use the array of simulations below threshold before filling it!");
    // The list is filled so that the next failure is about the range of a, whose minimum and
    // maximum are both 5, and not about a missing list.
    flat->setThreshold(2);
    flat->fillArrayOfSimsBelowThreshold();
    std::vector<double> min, max;
    flat->calculateMinMaxofParameters(min, max);
    EXPECT_EQ(thrownMessage([&] { flat->standardizeRetainedParameters(min, max); }),
              "The parameter 'a' has the same value in every calibration simulation: the particles cannot be "
              "standardised to its range!");
}

TEST_F(SimDatabaseTest, DistancesOverLinearCombinations) {
    // The 2 in the line of s2 divides that statistic, so the combinations are s1 and s2 / 2. Row 1
    // with (1, 6) becomes (1, 3), which is 2 away from the observed (1, 1).
    setup.dir.write("lc.txt", "s1 0 1 1 0\ns2 0 2 0 1\n");
    TLinearComb lc(setup.name("lc.txt"), setup.data->getNamesVector());
    lc.calcObsLinearComb(setup.data->getObsDataVector());  // observed (1, 1)
    auto table = fourRows();
    table->calculateMeanVariances();
    table->calculateDistances(&lc);
    EXPECT_DOUBLE_EQ(table->getDistance(0), 2.0) << "plain distance between combinations (3, 1) and (1, 1)";
    EXPECT_DOUBLE_EQ(table->getDistance(1), 2.0);
    EXPECT_DOUBLE_EQ(table->getDistance(2), std::sqrt(8.0));

    CalibrationSetup standardised;
    standardised.build(model, "s1 s2\n1 2\n", {{"stdLinearCombForDist", "1"}});
    TLinearComb slc(setup.name("lc.txt"), standardised.data->getNamesVector());
    slc.calcObsLinearComb(standardised.data->getObsDataVector());
    auto second = standardised.table(4);
    standardised.add(*second, {1, 2}, {3, 2});
    standardised.add(*second, {2, 3}, {1, 6});
    standardised.add(*second, {3, 4}, {3, 6});
    standardised.add(*second, {4, 5}, {3, 6});
    // No call to calculateMeanVariances comes first: the variances of the combinations are
    // computed within this call. Since both are 1, the distances equal the plain ones above, and
    // the check of the variances shows that they were computed at all.
    second->calculateDistances(&slc);
    // The combinations are s1 and s2 / 2: variances 1 and 1.
    EXPECT_EQ(slc.linearCombVariances, (std::vector<double>{1.0, 1.0}));
    EXPECT_DOUBLE_EQ(second->getDistance(2), std::sqrt(8.0));

    // Both coefficients in the last column are 0, so the second combination is 0 in every row. Its
    // name ends in 1 because combinations are numbered from 0.
    setup.dir.write("flat.txt", "s1 0 1 1 0\ns2 0 1 0 0\n");
    TLinearComb flat(setup.name("flat.txt"), standardised.data->getNamesVector());
    flat.calcObsLinearComb(standardised.data->getObsDataVector());
    EXPECT_EQ(thrownMessage([&] { second->calculateDistances(&flat); }),
              "The linear combination 'LinearCombination_1' has the same value in every calibration simulation: a "
              "variance of zero cannot standardise the distances!");
}

TEST_F(SimDatabaseTest, ParticlesOfThePopulationMonteCarloSampler) {
    auto table = fourRows();
    table->calculateMeanVariances();
    table->calculateDistances();
    std::vector<double> min, max;
    // The ranges span the whole table and not just the retained rows, which is why b reaches 4.
    // They scale row 1 to (2 - 1) / 3 and (3 - 2) / 3.
    table->calculateMinMaxofParameters(min, max);
    EXPECT_EQ(min, (std::vector<double>{1, 2}));
    EXPECT_EQ(max, (std::vector<double>{4, 5}));
    table->getThreshold(0.5);  // retains rows 0 and 1
    table->fillArrayOfSimsBelowThreshold();
    table->standardizeRetainedParameters(min, max);
    EXPECT_DOUBLE_EQ(table->getStandardizedParameters(1)[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(table->getStandardizedParameters(1)[1], 1.0 / 3.0);

    // Weighted mean 0.25, deviations -0.25 and 1/12 in both dimensions.
    double weights[] = {0.25, 0.75};
    NEWMAT::SymmetricMatrix sigma;
    // One weight belongs to each retained row, in list order, and the weights sum to 1. The method
    // sizes the matrix itself. Both parameters have the same standardised values, so the
    // covariance equals the variance.
    table->calculateWeightedSigmaOfRetainedParameters(sigma, weights);
    ASSERT_EQ(sigma.Nrows(), 2);
    double expected = 0.25 * 0.0625 + 0.75 * (1.0 / 144.0);
    EXPECT_DOUBLE_EQ(sigma(1, 1), expected);
    EXPECT_DOUBLE_EQ(sigma(2, 1), expected);
    // The argument is a position in the retained list. Each uniform prior on 0 to 10 has density
    // 0.1, and the product over b and a is 0.01; the complex parameter adds no factor.
    EXPECT_DOUBLE_EQ(table->getPriorDensityOneRetainedSim(1), 0.01);
}

TEST_F(SimDatabaseTest, CalibrationFileRoundTrip) {
    auto table = setup.table(3);
    setup.add(*table, {1.23456789, 2}, {0.000012345, 1234567});
    setup.add(*table, {3, 4}, {5, 6});
    setup.add(*table, {7, 8}, {9, 10});
    testing::internal::CaptureStdout();
    // Values are written with six significant digits, so the file loses precision: 1234567 comes
    // back as 1234570.
    table->writeToFile(setup.name("cal.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "    - writing simulations to file '" + setup.path("cal.txt") + "' ... done!\n");
    EXPECT_EQ(setup.dir.read("cal.txt"), "b\ta\ts1\ts2\n1.23457\t2\t1.2345e-05\t1.23457e+06\n3\t4\t5\t6\n7\t8\t9\t10\n");

    testing::internal::CaptureStdout();
    TSimDatabase read(setup.name("cal.txt"), 2, setup.data.get(), setup.inputFiles.get(), &setup.log);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    - reading calibration file '" + setup.path("cal.txt") +
                                                          "' ... done!\n    - a total of 2 simulations read\n");
    EXPECT_EQ(read.rowsFilled(), 2);
    EXPECT_EQ(read.getPriorValue(0, 0), 1.23457);
    EXPECT_EQ(read.getStatValue(0, 1), 1234570);
    EXPECT_EQ(read.getStatValue(1, 0), 5);

    EXPECT_EQ(thrownMessage([&] { table->writeToFile(setup.name("missing/cal.txt")); }),
              "The calibration file '" + setup.path("missing/cal.txt") + "' could not be written!");
}

TEST_F(SimDatabaseTest, ReadingCalibrationFiles) {
    // Each call overwrites the same file. Tables returned earlier stay valid because their rows
    // are held in memory.
    auto readRows = [&](const std::string& text, int rows) {
        setup.dir.write("c.txt", text);
        auto table = std::make_unique<TSimDatabase>(setup.name("c.txt"), rows, setup.data.get(),
                                                    setup.inputFiles.get(), &setup.log);
        return table;
    };
    // Any column order, and columns the run does not use.
    auto table = readRows("  s2\textra\ta\ts1\tb\n6\tword\t4\t5\t3\n  8 0 -1.5e1 7e-1 1E2\n\n", 2);
    // Columns are found by their header names, so the first line gives b = 3 from the last column
    // and s2 = 6 from the first. The word under 'extra' is never parsed as a number.
    EXPECT_EQ(table->getPriorValue(0, 0), 3);
    EXPECT_EQ(table->getPriorValue(0, 1), 4);
    EXPECT_EQ(table->getStatValue(0, 0), 5);
    EXPECT_EQ(table->getStatValue(0, 1), 6);
    EXPECT_EQ(table->getStatValue(1, 1), 8);
    EXPECT_EQ(table->getPriorValue(1, 1), -15);
    EXPECT_EQ(table->getPriorValue(1, 0), 100);
    EXPECT_EQ(table->getStatValue(1, 0), 0.7);
    // A column the run does not use may hold a short line's missing values.
    EXPECT_EQ(readRows("a b s1 s2 extra\n1 2 3 4\n", 1)->getStatValue(0, 1), 4);
    EXPECT_EQ(readRows("b a s1 s2\n1 2 3 4\n5 6 7 8\n9 9 9 9\n", 2)->getPriorValue(1, 1), 6) << "later lines ignored";
    // The table keeps doubles; a column the run does not use may hold anything.
    EXPECT_EQ(readRows("a b s1 s2 extra\n1 2 1e39 4 nan\n", 1)->getStatValue(0, 0), 1e39);

    struct Case {
        std::string text;
        int rows;
        std::string message;
    } cases[] = {
        {"b\t\ta\ts1\ts2\n1 2 3 4\n", 1, "The parameter column 'a' is missing in the calibration File!"},
        {"b a s1\n1 2 3\n", 1, "The data column 's2' is missing in the calibration File!!!"},
        {"b a s1 s2\n1 2 3 4\n5 6 7 8\n", 3, "File with simulations '" + setup.path("c.txt") + "' is too short!"},
        {"b a s1 s2\n1 2 3 4\n\n", 2, "File with simulations '" + setup.path("c.txt") + "' is too short!"},
        {"b a s1 s2\n1 2 3 4\n1 2 3 4 5\n", 2,
         "Line 3 of the calibration file '" + setup.path("c.txt") + "' holds more values than its header has columns!"},
        {"b a s1 s2\n1 2 3 4\n\n1 2 x 4\n", 2,
         "Column 's1' holds no number on line 4 of the calibration file '" + setup.path("c.txt") + "'!"},
        {"b a s1 s2\n1 2 3\n", 1, "Column 's2' holds no number on line 2 of the calibration file '" + setup.path("c.txt") + "'!"},
        {"b a s1 s2\n1 2abc 3 4\n", 1,
         "Column 'a' holds no number on line 2 of the calibration file '" + setup.path("c.txt") + "'!"},
        // Numbers, but none that a variance or distance could use.
        {"b a s1 s2\n1 2 nan 4\n", 1,
         "The value 'nan' in column 's1' on line 2 of the calibration file '" + setup.path("c.txt") +
             "' is not a finite number!"},
        {"b a s1 s2\n1 2 3 4\n-INF 2 3 4\n", 2,
         "The value '-INF' in column 'b' on line 3 of the calibration file '" + setup.path("c.txt") +
             "' is not a finite number!"},
        {"b a s1 s2\n1 2 3 1e400\n", 1,
         "The value '1e400' in column 's2' on line 2 of the calibration file '" + setup.path("c.txt") +
             "' is not a finite number!"},
    };
    for (const Case& c : cases) EXPECT_EQ(thrownMessage([&] { readRows(c.text, c.rows); }), c.message);
    // The constructor is called directly because readRows would create the file first.
    EXPECT_EQ(thrownMessage([&] {
                  TSimDatabase none(setup.name("none.txt"), 1, setup.data.get(), setup.inputFiles.get(), &setup.log);
              }),
              "Calibration file '" + setup.path("none.txt") + "' could not be opened!");
}

}  // namespace

}  // namespace kestrune
