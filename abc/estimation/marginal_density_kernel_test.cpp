/*
 * Checks the density kernel against hand-worked values and its explanations of densities that are
 * not finite. A small fixture supplies the model, and each covariance is paired with an explicitly
 * given inverse, so that each fault can be provoked separately.
 */
#include "estimation/marginal_density_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrune {

namespace {

// Two statistics of one parameter, two retained simulations at 0 and 1 with
// means s = theta (1, 1).
struct TwoStatistics {
    NEWMAT::ColumnVector c_zero{2};
    NEWMAT::Matrix CHat{2, 1}, paramMatrix{2, 2};
    TwoStatistics() {
        c_zero = 0.0;
        CHat = 1.0;
        paramMatrix << 1.0 << 0.0 << 1.0 << 1.0;
    }
    NEWMAT::ColumnVector stats(double a, double b) const {
        NEWMAT::ColumnVector s(2);
        s << a << b;
        return s;
    }
};

NEWMAT::Matrix matrix(double a, double b, double c, double d) {
    NEWMAT::Matrix M(2, 2);
    M << a << b << c << d;
    return M;
}

TEST(MarginalDensityKernel, ADensityThatIsNoFiniteNumberSaysWhy) {
    TwoStatistics t;
    // The identity: (1 / N) sum of two normal densities, exactly.
    NEWMAT::Matrix I = matrix(1, 0, 0, 1);
    TMarginalDensityKernel unit(I, I, t.c_zero, t.CHat, t.paramMatrix, 4);
    double f = unit.evaluate(t.stats(0.0, 0.0));
    EXPECT_NEAR(f, (1.0 + std::exp(-1.0)) / (2.0 * M_PI) / 4.0, 1e-15);
    EXPECT_EQ(unit.faultOf(f), nullptr);
    EXPECT_TRUE(unit.positiveDefinite());

    // Two negative eigenvalues: a positive determinant, and a finite density
    // that means nothing.
    NEWMAT::Matrix minusI = matrix(-1, 0, 0, -1);
    // The Cholesky factorisation fails, so the forms come from the full product: 0 and -2. The
    // determinant 4 pi^2 is positive, which keeps the density finite.
    TMarginalDensityKernel negative(minusI, minusI, t.c_zero, t.CHat, t.paramMatrix, 4);
    double g = negative.evaluate(t.stats(0.0, 0.0));
    EXPECT_TRUE(std::isfinite(g));
    EXPECT_EQ(negative.faultOf(g), nullptr);
    EXPECT_FALSE(negative.positiveDefinite());

    struct Case {
        NEWMAT::Matrix D, D_inv;
        std::string fault;
    } cases[] = {
        {matrix(1, 1, 1, 1), matrix(0, 0, 0, 0),
         "the covariance of the statistics under the model is singular (its determinant is zero)"},
        {matrix(1, 2, 2, 1), matrix(-1.0 / 3, 2.0 / 3, 2.0 / 3, -1.0 / 3),
         "the covariance of the statistics under the model is not positive definite"},
        // A determinant so small that its root's inverse overflows.
        {matrix(1e-310, 0, 0, 1e-310), matrix(1, 0, 0, 1),
         "it exceeds the range of a double (the covariance of the statistics under the model is close to "
         "singular)"},
    };
    // The second matrix has determinant 1 - 4 = -3, which gives no number. In the third, the
    // identity as inverse keeps the forms at 0 and 2, while half the log determinant is about
    // -712; the final exponent, near 710.9, passes the limit of about 709.8 and gives infinity.
    for (const Case& c : cases) {
        TMarginalDensityKernel kernel(c.D, c.D_inv, t.c_zero, t.CHat, t.paramMatrix, 4);
        double density = kernel.evaluate(t.stats(0.0, 0.0));
        EXPECT_FALSE(std::isfinite(density)) << c.fault;
        // Stops here on null, because the next line compares the text with a std::string.
        ASSERT_NE(kernel.faultOf(density), nullptr) << c.fault;
        EXPECT_EQ(kernel.faultOf(density), c.fault);
    }
}

}  // namespace

}  // namespace kestrune
