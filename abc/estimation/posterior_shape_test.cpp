#include "estimation/posterior_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrune {

namespace {

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

NEWMAT::Matrix covariance(double a, double b, double c) {
    NEWMAT::Matrix T(2, 2);
    T(1, 1) = a;
    T(1, 2) = T(2, 1) = b;
    T(2, 2) = c;
    return T;
}

// One peak of a correlated normal: the mass beyond [0, 1] is closed form,
// and the mean of the second parameter within the first's range comes from
// integrating the density over a fine grid.
TEST(PosteriorShape, OnePeakAgainstTheLimitOfACorrelatedParameter) {
    const double mu1 = 0.05, mu2 = 0.7, v1 = 0.01, v2 = 0.02, c = 0.012;
    std::vector<TParameterShape> shape = posteriorShape({1.0}, {mu1, mu2}, covariance(v1, c, v2), 0.04);
    ASSERT_EQ(shape.size(), 2u);
    const double s1 = std::sqrt(v1), s2 = std::sqrt(v2);
    EXPECT_NEAR(shape[0].beyond, normalCdf(-mu1 / s1) + 1.0 - normalCdf((1.0 - mu1) / s1), 1e-12);
    EXPECT_NEAR(shape[1].beyond, normalCdf(-mu2 / s2) + 1.0 - normalCdf((1.0 - mu2) / s2), 1e-12);
    EXPECT_DOUBLE_EQ(shape[0].ownWidth, v1 / 0.04);
    EXPECT_DOUBLE_EQ(shape[1].ownWidth, v2 / 0.04);

    // E[t2 | 0 <= t1 <= 1] by the midpoint rule over t1 in [0, 1] and t2 far
    // beyond its own range.
    const double det = v1 * v2 - c * c;
    double mass = 0.0, moment = 0.0;
    const int cells = 1500;
    for (int a = 0; a < cells; ++a)
        for (int b = 0; b < cells; ++b) {
            double t1 = (a + 0.5) / cells, t2 = -1.0 + 3.0 * (b + 0.5) / cells;
            double d1 = t1 - mu1, d2 = t2 - mu2;
            double f = std::exp(-0.5 * (v2 * d1 * d1 - 2.0 * c * d1 * d2 + v1 * d2 * d2) / det);
            mass += f;
            moment += f * t2;
        }
    EXPECT_EQ(shape[1].shiftedBy, 0);
    EXPECT_NEAR(shape[1].shift, (moment / mass - mu2) / s2, 1e-3);
    // The first is moved by the second's mass beyond its range, less.
    EXPECT_EQ(shape[0].shiftedBy, 1);
    EXPECT_LT(std::fabs(shape[0].shift), std::fabs(shape[1].shift));
}

// Uncorrelated peaks: mass beyond the range moves no other parameter;
// several peaks are weighted.
TEST(PosteriorShape, IndependentPeaksMoveNothing) {
    std::vector<TParameterShape> shape =
        posteriorShape({1.0, 3.0}, {0.0, 0.5, 0.4, 0.5}, covariance(0.01, 0.0, 0.01), 0.01);
    // Half of the first peak, a quarter of the weight, lies below 0.
    EXPECT_NEAR(shape[0].beyond, 0.25 * 0.5 + 0.75 * (normalCdf(-4.0) + normalCdf(-6.0)), 1e-12);
    EXPECT_NEAR(shape[1].shift, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(shape[0].ownWidth, 1.0);
}

}  // namespace

}  // namespace kestrune
