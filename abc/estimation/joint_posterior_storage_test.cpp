/*
 * Exercises the joint-posterior storage from parameter set to sampled values. Each test builds its
 * own storage with two parameters, prepares a grid and reads back positions, weights, levels or
 * draws, with expected values worked out by hand on small grids.
 */
#include "estimation/joint_posterior_storage.h"

#include <gtest/gtest.h>

#include "estimation/sim_data.h"
#include "sampling/exception.h"

namespace kestrune {

namespace {

// NEWMAT vectors are indexed from 1, so the counter starts there.
NEWMAT::ColumnVector vec(std::initializer_list<double> values) {
    NEWMAT::ColumnVector v(static_cast<int>(values.size()));
    int i = 1;
    for (double x : values) v(i++) = x;
    return v;
}

TEST(JointPosteriorStorage, ParameterSet) {
    TLog log;
    TJointPosteriorStorage s(&log);
    s.addParam(2);
    s.addParam(1);
    s.addParam(2);
    s.check();
    // check() leaves the numbers in ascending order with the repeated 2 dropped.
    EXPECT_EQ(s.parameters(), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.getParameterString("_"), "1_2");
    // The array holds parameter numbers less one, so parameters 1 and 2 need 0 and 1. With length
    // 1 only the entry for parameter 2 is seen.
    int positions[] = {1, 0};
    EXPECT_TRUE(s.allExpectedParamsMinusOneInArray(positions, 2));
    EXPECT_FALSE(s.allExpectedParamsMinusOneInArray(positions, 1));
    TJointPosteriorStorage one(&log);
    one.addParam(3);
    try {
        one.check();
        FAIL();
    } catch (const TException& e) {
        EXPECT_EQ(e.getMessage(), "Only one parameter chosen to compute joint posterior estimate!");
    }
}

TEST(JointPosteriorStorage, EquallySpacedGridAndNearestUnits) {
    TLog log;
    TJointPosteriorStorage s(&log);
    s.addParam(1);
    s.addParam(2);
    s.check();
    s.prepareSamplingVectors(3);
    ASSERT_EQ(s.getNumSamplingVecs(), 9);
    // The first parameter runs fastest: unit 5 = 2 + 3 * 1 is step 2 (1.0) and step 1 (0.5). An
    // end cell is 0.25 wide and an inner one 0.5, hence the weight 0.125.
    EXPECT_FLOAT_EQ(s.positionOf(5)[0], 1.0f);
    EXPECT_FLOAT_EQ(s.positionOf(5)[1], 0.5f);
    EXPECT_FLOAT_EQ(s.unit(5).getWeight(), 0.125f);
    // Cells meet at 0.25 and 0.75, so both 0.74 and 0.26 belong to the middle step, giving unit 1
    // + 3 * 1 = 4.
    NEWMAT::ColumnVector p = vec({0.74, 0.26}), outside = vec({1.01, 0.5});
    EXPECT_EQ(s.getIndexAt(&p), 4);
    EXPECT_EQ(s.getIndexAt(&outside), -1);
    EXPECT_FLOAT_EQ(s.getHDIAt(&outside), 1.0f);
    EXPECT_EQ(s.getJointMode()(1), 0.0);

    s.prepareSamplingVectors(42);
    NEWMAT::ColumnVector corner = vec({1.0, 1.0});
    EXPECT_EQ(s.getIndexAt(&corner), 42L * 42 - 1);
    try {
        s.prepareSamplingVectors(1);
        FAIL();
    } catch (const TException& e) {
        EXPECT_EQ(e.getMessage(), "'jointPosteriorDensityPoints' has to be set to 2 or more!");
    }
}

TEST(JointPosteriorStorage, HighestDensityLevelsModeAndSamples) {
    TLog log;
    TJointPosteriorStorage s(&log);
    s.addParam(1);
    s.addParam(2);
    s.prepareSamplingVectors(3);
    s.restart();
    for (int i = 0; i < 9; ++i) {
        // restart() stands before the first unit, so next() has to come before each addDensity().
        s.next();
        s.addDensity(i == 4 ? 3.0f : (i == 1 ? 1.0f : 0.0f));
    }
    NEWMAT::ColumnVector centre = vec({0.5, 0.5}), low = vec({0.5, 0.1}), empty = vec({0.0, 1.0});
    // Unit 4 has area 3 * 0.25 = 0.75 and unit 1 has 1 * 0.125, so the centre's level is 0.75 /
    // 0.875, and the less dense unit 1 completes it to 1.
    EXPECT_FLOAT_EQ(s.getHDIAt(&centre), 3.0f * 0.25f / (3.0f * 0.25f + 1.0f * 0.125f));
    EXPECT_FLOAT_EQ(s.getHDIAt(&low), 1.0f);
    EXPECT_FLOAT_EQ(s.getHDIAt(&empty), 1.0f);
    EXPECT_DOUBLE_EQ(s.getJointMode()(2), 0.5);
    TRandomGenerator generator(11, true);
    int inCentre = 0;
    for (int i = 0; i < 2000; ++i) {
        NEWMAT::ColumnVector x = s.getJointapproxRandomSample(&generator);
        // Both units with mass share the middle step of the first parameter, whose cell runs from
        // 0.25 to 0.75.
        ASSERT_GE(x(1), 0.25);
        ASSERT_LE(x(1), 0.75);
        if (x(2) >= 0.25) ++inCentre;
    }
    // Masses 0.75 and 0.125: six in seven draws fall into the centre cell.
    EXPECT_NEAR(inCentre / 2000.0, 6.0 / 7.0, 0.03);
}

TEST(JointPosteriorStorage, GridAtMarginalQuantiles) {
    TLog log;
    TJointPosteriorStorage s(&log);
    s.addParam(1);
    s.addParam(2);
    NEWMAT::Matrix flat(101, 2);
    flat = 1.0;
    testing::internal::CaptureStdout();
    s.prepareSamplingVectors(5, flat);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: 'jointPosteriorDensityPoints' has to be set to 8 or more! Using a value of 8 ..."),
              std::string::npos);
    ASSERT_EQ(s.getNumSamplingVecs(), 64);
    // A flat marginal puts the coordinates at the target shares themselves.
    const float expected[] = {0.0f, 0.01f, 0.1f, 0.5f, 0.5f, 0.9f, 0.99f, 1.0f};
    // Units 0 to 7 differ in the first parameter only, so the unit number is also its step.
    for (int step = 0; step < 8; ++step) EXPECT_NEAR(s.positionOf(step)[0], expected[step], 1e-5) << step;
    double sum = 0.0;
    for (long i = 0; i < 64; ++i) sum += s.unit(i).getWeight();
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

}  // namespace

}  // namespace kestrune
