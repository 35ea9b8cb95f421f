// The older build's joint-posterior samples and HDI on small grids.
#include <gtest/gtest.h>

#include "estimation/joint_posterior_storage.h"
#include "sampling/log.h"
#include "sampling/random_generator.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::thrownMessage;

namespace {

// Checks the joint-posterior storage on grids small enough to work out by hand. Parameters are
// added first, then the grid is prepared, then densities are added by unit index, and only after
// that are samples drawn or the HDI computed. Samples must stay between the grid points next to
// the unit that holds the mass, and a unit's HDI must be the share of density gathered from the
// highest unit down to it.
TEST(OlderJointPosterior, SamplesAtTheMiddleOfThreePointsFallBetweenTheFirstAndTheLast) {
    TLog log;
    TRandomGenerator generator(5);
    TJointPosteriorStorage storage(&log);
    storage.addParam(1);
    storage.prepareSamplingVectors(3);
    ASSERT_EQ(storage.getNumSamplingVecs(), 3);
    // All the mass at the middle point.
    storage.addDensityAt(1, 1.0f);
    float first = storage.positionOf(0)[0], middle = storage.positionOf(1)[0], last = storage.positionOf(2)[0];
    bool below = false, above = false;
    for (int i = 0; i < 200; ++i) {
        double x = storage.getJointapproxRandomSample(&generator)(1);
        EXPECT_GE(x, first);
        EXPECT_LE(x, last);
        below = below || x < middle;
        above = above || x > middle;
    }
    // The bounds alone would also hold if every draw returned the middle point itself, so draws on
    // both sides of it are required.
    EXPECT_TRUE(below && above);
}

TEST(OlderJointPosterior, TheOuterUnitsSampleTowardsTheirNeighbourOnly) {
    TLog log;
    TRandomGenerator generator(6);
    TJointPosteriorStorage storage(&log);
    storage.addParam(1);
    storage.addParam(2);
    storage.prepareSamplingVectors(3);
    // Unit 8 is the last point on both parameters.
    storage.addDensityAt(8, 1.0f);
    for (int i = 0; i < 50; ++i) {
        NEWMAT::ColumnVector x = storage.getJointapproxRandomSample(&generator);
        for (int n = 0; n < 2; ++n) {
            // With three points per parameter and the first one varying fastest, unit 8 is point
            // (2, 2): unit 7 is its neighbour on the first parameter and unit 5 its neighbour on
            // the second.
            EXPECT_GE(x(n + 1), storage.positionOf(8 - (n == 0 ? 1 : 3))[n]);
            EXPECT_LE(x(n + 1), storage.positionOf(8)[n]);
        }
    }
}

TEST(OlderJointPosterior, OneGridPointPerParameterIsRefusedByTheGrid) {
    TLog log;
    TJointPosteriorStorage storage(&log);
    storage.addParam(1);
    storage.addParam(2);
    EXPECT_EQ(thrownMessage([&] { storage.prepareSamplingVectors(1); }),
              "'jointPosteriorDensityPoints' has to be set to 2 or more!");
}

TEST(OlderJointPosterior, HDIRisesFromTheHighestDensityToOne) {
    TLog log;
    TJointPosteriorStorage storage(&log);
    storage.addParam(1);
    storage.addParam(2);
    storage.prepareSamplingVectors(2);
    // The densities are out of order on purpose: running totals in unit order would give 0.1, 0.5,
    // 0.7 and 1.0 and fail below.
    const float densities[] = {1.0f, 4.0f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i) storage.addDensityAt(i, densities[i]);
    storage.computeHDI();
    // Equal weights: the shares of 4, 4 + 3, 4 + 3 + 2 and all of 10.
    EXPECT_FLOAT_EQ(storage.unit(1).getHDI(), 0.4f);
    EXPECT_FLOAT_EQ(storage.unit(3).getHDI(), 0.7f);
    EXPECT_FLOAT_EQ(storage.unit(2).getHDI(), 0.9f);
    EXPECT_FLOAT_EQ(storage.unit(0).getHDI(), 1.0f);
    // Computed anew when asked again.
    storage.computeHDI();
    EXPECT_FLOAT_EQ(storage.unit(0).getHDI(), 1.0f);
}

}  // namespace

}  // namespace kestrune
