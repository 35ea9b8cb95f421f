/*
 * Checks rounding, writing, construction errors, draws, densities and scaling of the priors.
 * Random results are tested by properties that hold for each draw, such as the limits, or by means
 * with a tolerance of several standard errors. Errors are compared by their full message, which
 * also pins down which of several checks comes first.
 */
#include "sampling/prior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "support/thrown_message.h"

namespace kestrune {

using test_support::thrownMessage;

namespace {

class PriorTest : public ::testing::Test {
protected:
    // The test framework builds the fixture anew for each test, so no test depends on how many
    // numbers another has drawn.
    TRandomGenerator generator{42, true};
};

std::string written(TPrior& prior, double value) {
    std::ostringstream out;
    prior.writeValue(value, out);
    return out.str();
}

TEST_F(PriorTest, IntegerRoundingIsHalfUpAndNeverBelowOne) {
    TUniformPrior prior(&generator, "N", 0, 10, true);
    // 1.49 and 1.5 sit on either side of the rounding boundary. 0.0, 0.4 and -3.7 round to less
    // than 1 and are raised to it.
    struct Case {
        double in, out;
    } cases[] = {{0.0, 1}, {0.4, 1}, {1.49, 1}, {1.5, 2}, {2.49, 2}, {2.5, 3}, {-3.7, 1}, {9.99, 10}};
    for (const Case& c : cases) {
        prior.setCurValue(c.in);
        EXPECT_EQ(prior.curValue, c.out) << c.in;
    }
    // Real draws from 0 to 10 reach below 0.5 and above 9.5, so both the raising to 1 and the
    // rounding up to the limit 10 come into play.
    for (int i = 0; i < 2000; ++i) {
        prior.changeCurrentValue();
        EXPECT_EQ(prior.curValue, std::floor(prior.curValue));
        EXPECT_GE(prior.curValue, 1.0);
        EXPECT_LE(prior.curValue, 10.0);
    }
}

TEST_F(PriorTest, WrittenValues) {
    TUniformPrior integer(&generator, "N", 0, 10, true);
    TUniformPrior real(&generator, "x", 0, 10, false);
    // Writing truncates where setting rounds: setCurValue(2.9) would store 3.
    EXPECT_EQ(written(integer, 2.9), "2");
    // The value lies above the upper limit of 10; writeValue does not hold it to the limits.
    EXPECT_EQ(written(integer, 12.7), "12");
    EXPECT_EQ(written(real, 0.5), "0.5");
    // A fresh stream writes six significant digits, hence the shortened mantissa.
    EXPECT_EQ(written(real, 1234567.0), "1.23457e+06");
    EXPECT_EQ(written(real, 0.00001), "1e-05");
    EXPECT_EQ(written(integer, 1e30), "1e+30");  // beyond 64 bits: no overflow
}

TEST_F(PriorTest, ConstructionErrors) {
    EXPECT_EQ(thrownMessage([&] { TUniformPrior(&generator, "A", 2, 1, false); }),
              "Prior 'A' initialized with min > max!");
    EXPECT_EQ(thrownMessage([&] { TNormalPrior(&generator, "B", 0, 1, 0.5, 0, false); }),
              "Normal prior 'B' initialized with stdev <=0!");
    // The normal prior's constructor runs first, so its message appears for a log-normal prior
    // too.
    EXPECT_EQ(thrownMessage([&] { TLogNormalPrior(&generator, "C", 0, 1, 0.5, 0, false); }),
              "Normal prior 'C' initialized with stdev <=0!");
    // The stdev is valid here, so the base constructor passes and the log-normal prior's own check
    // of the minimum is reached.
    EXPECT_EQ(thrownMessage([&] { TLogNormalPrior(&generator, "D", -1, 1, 0.5, 0.1, false); }),
              "Log normal prior 'D' initialized with min < 0!");
    for (double min : {0.0, -1.0})
        EXPECT_EQ(thrownMessage([&] { TLogUniformPrior(&generator, "E", min, 1, false); }),
                  "Log uniform prior 'E' initialized with min <= 0!")
            << min;
    // Integer values are never below 1, so such limits hold no value at all.
    struct Limits {
        double min, max;
    } noInteger[] = {{0.2, 0.8}, {1.4, 1.6}, {0, 0}, {-5, 0.9}};
    for (const Limits& l : noInteger)
        EXPECT_EQ(thrownMessage([&] { TUniformPrior(&generator, "F", l.min, l.max, true); }),
                  "Integer prior 'F' initialized with no integer of 1 or more between min and max!")
            << l.min << " " << l.max;
    // The lowest usable integer is max(ceil(-5), 1) = 1, which the upper limit just includes.
    EXPECT_EQ(thrownMessage([&] { TUniformPrior(&generator, "G", -5, 1, true); }), "<no error>");
    // Neither limit is whole, but 2 lies between them.
    EXPECT_EQ(thrownMessage([&] { TUniformPrior(&generator, "G", 1.6, 2.4, true); }), "<no error>");
}

TEST_F(PriorTest, PriorsWhoseDrawsWouldBeNoFiniteNumbers) {
    const std::string range = "initialized with max - min beyond the largest double!";
    // The difference would be 2e308, above the largest double of about 1.8e308, and becomes
    // infinite. The limits of prior C differ by 1.6e308, which still fits.
    EXPECT_EQ(thrownMessage([&] { TUniformPrior(&generator, "A", -1e308, 1e308, false); }), "Prior 'A' " + range);
    EXPECT_EQ(thrownMessage([&] { TNormalPrior(&generator, "B", -1e308, 1e308, 0, 1, false); }), "Prior 'B' " + range);
    EXPECT_EQ(thrownMessage([&] { TUniformPrior(&generator, "C", -8e307, 8e307, false); }), "<no error>");
    for (double mean : {0.0, -2.0})
        EXPECT_EQ(thrownMessage([&] { TLogNormalPrior(&generator, "D", 0, 10, mean, 1, false); }),
                  "Log normal prior 'D' initialized with mean <= 0!")
            << mean;
    // The square of 1e300 overflows to infinity, so the logarithm's mean and stdev are not finite.
    EXPECT_EQ(thrownMessage([&] { TLogNormalPrior(&generator, "E", 0, 1e300, 1e-300, 1e300, false); }),
              "Log normal prior 'E' initialized with a stdev too large against its mean!");
    // Scaled by a range that starts above its mean, a log-normal prior's
    // mean would not be positive.
    TLogNormalPrior scaled(&generator, "F", 6, 10, 5, 1, false);
    EXPECT_EQ(thrownMessage([&] { scaled.scale(10, 5.5); }), "Log normal prior 'F' initialized with mean <= 0!");
}

TEST_F(PriorTest, DrawsStayWithinTheirLimits) {
    TUniformPrior uniform(&generator, "u", 2, 3, false);
    // Limits twelve powers of ten apart exercise the drawing on the logarithm.
    TLogUniformPrior logUniform(&generator, "l", 1e-15, 1e-3, false);
    TNormalPrior normal(&generator, "n", -1, 0.5, 0, 1, false);
    TLogNormalPrior logNormal(&generator, "g", 1, 3, 2, 1, false);
    // Called through the base class, so changeCurrentValue must reach the draw of each
    // distribution by virtual dispatch.
    TSimplePrior* all[] = {&uniform, &logUniform, &normal, &logNormal};
    for (TSimplePrior* p : all) {
        for (int i = 0; i < 2000; ++i) {
            p->changeCurrentValue();
            EXPECT_GE(p->curValue, p->lowerLimit) << p->getName();
            EXPECT_LE(p->curValue, p->upperLimit) << p->getName();
        }
    }
}

TEST_F(PriorTest, EqualLimits) {
    TUniformPrior uniform(&generator, "u", 4, 4, false);
    uniform.changeCurrentValue();
    EXPECT_EQ(uniform.curValue, 4.0);
    // Equal limits decide the density alone, even for a value far from them.
    EXPECT_EQ(uniform.getPriorDensityFromValue(100.0), 1.0);
    TLogUniformPrior logUniform(&generator, "l", 4, 4, false);
    logUniform.changeCurrentValue();
    // The value passes through a logarithm and an exponential, so it may differ from 4 in the last
    // digits.
    EXPECT_NEAR(logUniform.curValue, 4.0, 1e-12);
}

TEST_F(PriorTest, Densities) {
    TUniformPrior uniform(&generator, "u", 2, 6, false);
    // One over the width 6 - 2.
    EXPECT_DOUBLE_EQ(uniform.getPriorDensityFromValue(3), 0.25);
    EXPECT_EQ(uniform.getPriorDensityFromValue(6.5), 0.0);
    EXPECT_EQ(uniform.getPriorDensityFromValue(1.9), 0.0);
    TLogUniformPrior logUniform(&generator, "l", 1, std::exp(2.0), false);
    EXPECT_DOUBLE_EQ(logUniform.getPriorDensityFromValue(4), 1.0 / (2.0 * 4.0));
    for (double sigma : {0.1, 1.0, 7.0}) {
        TNormalPrior normal(&generator, "n", -100, 100, 3, sigma, false);
        // The peak does not depend on sigma, because the formula leaves out the division by it.
        EXPECT_DOUBLE_EQ(normal.getPriorDensityFromValue(3), 0.398942280401433);
        EXPECT_NEAR(normal.getPriorDensityFromValue(3 + sigma), std::exp(-0.5) * 0.398942280401433, 1e-12);
    }
    TLogNormalPrior logNormal(&generator, "g", 0, 100, 2, 1, false);
    // The stdev squared over the mean squared is 1/4; this is the variance of the logarithm.
    double q = std::log(1.0 / 4.0 + 1.0);
    EXPECT_DOUBLE_EQ(logNormal.mean, std::log(2.0) - q / 2.0);
    EXPECT_DOUBLE_EQ(logNormal.sigma, std::sqrt(q));
    double z = (std::log(3.0) - logNormal.mean) / logNormal.sigma;
    EXPECT_DOUBLE_EQ(logNormal.getPriorDensityFromValue(3.0), std::exp(-z * z / 2.0) / 3.0);
    logNormal.curValue = 3.0;
    EXPECT_DOUBLE_EQ(logNormal.getPriorDensity(), logNormal.getPriorDensityFromValue(3.0));
}

TEST_F(PriorTest, LogNormalDrawsHaveTheNaturalScaleMoments) {
    // The limits 0 and 1e9 cut off practically nothing, so the sample moments can be compared with
    // the untruncated ones.
    TLogNormalPrior prior(&generator, "g", 0, 1e9, 5, 2, false);
    const int n = 40000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        prior.changeCurrentValue();
        sum += prior.curValue;
        sum2 += prior.curValue * prior.curValue;
    }
    double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
    // Four standard errors of the mean: 4 * 2 / 200 = 0.04.
    EXPECT_NEAR(mean, 5.0, 4 * 2.0 / std::sqrt(n));
    EXPECT_NEAR(sd, 2.0, 0.1);
}

TEST_F(PriorTest, TruncationThatHoldsNoMassEndsWithAnError) {
    // The lower limit is 50 stdevs above the mean, so no draw can be expected to hit the range and
    // the loop runs to its end.
    TNormalPrior prior(&generator, "far", 50, 60, 0, 1, false);
    EXPECT_EQ(thrownMessage([&] { prior.changeCurrentValue(); }),
              "Prior 'far': no value within its limits in 1000000 draws!");
}

TEST_F(PriorTest, HyperpriorDraws) {
    TUniformPrior prior(&generator, "p", 0, 10, false);
    std::ostringstream out;
    // Below 0.001 the beta hyperprior returns exactly 0 without drawing.
    prior.curValue = 0.0005;
    prior.writeHyperPriorBeta(out);
    EXPECT_EQ(out.str(), "0");
    prior.curValue = 1.5;
    EXPECT_EQ(thrownMessage([&] { prior.writeHyperPriorBeta(out); }),
              "Hyperprior 'p': mean of the beta distribution > 1!");
    // A mean of 1 is not above 1, so it passes the prior's own check; the second shape is then 0
    // and the random generator raises the error.
    prior.curValue = 1.0;
    EXPECT_EQ(thrownMessage([&] { prior.writeHyperPriorBeta(out); }), "Bad shape or range for a beta variate!");
    EXPECT_EQ(thrownMessage([&] { prior.writeHyperPriorLognormal(0, out); }),
              "Hyperprior 'p': stdev of the log normal distribution <=0!");
    EXPECT_EQ(thrownMessage([&] { prior.writeHyperPriorLognormalParametersInLog10Scale(-1, out); }),
              "Hyperprior 'p': stdev of the log normal distribution with parameters in log scale <=0!");

    prior.curValue = 0.2;
    // Around 0.2 with stdev 1 about 42 of 100 plain normal draws would be negative, so 200
    // positive values in a row show that those are redrawn.
    for (int i = 0; i < 200; ++i) {
        std::ostringstream one;
        prior.writeHyperPriorNormalPositive(1.0, one);
        EXPECT_GT(std::stod(one.str()), 0.0);
    }
    prior.curValue = -1000;
    EXPECT_EQ(thrownMessage([&] {
                  std::ostringstream one;
                  prior.writeHyperPriorNormalPositive(1.0, one);
              }),
              "Hyperprior 'p': no positive value in 1000000 draws!");

    // Gamma of shape k and mean c: the mean of many draws comes close to c.
    prior.curValue = 3.0;
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        std::ostringstream one;
        prior.writeHyperPriorGamma(4.0, one);
        sum += std::stod(one.str());
    }
    // A gamma with mean 3 and shape 4 has the stdev 3 / sqrt(4) = 1.5; the tolerance is four
    // standard errors, about 0.042.
    EXPECT_NEAR(sum / 20000, 3.0, 4 * 1.5 / std::sqrt(20000.0));
}

TEST_F(PriorTest, IntegerHyperpriorValuesAreTruncatedNotRounded) {
    TUniformPrior prior(&generator, "N", 0, 100, true);
    prior.curValue = 50;
    for (int i = 0; i < 100; ++i) {
        std::ostringstream out;
        prior.writeHyperPriorNormal(3.0, out);
        // The check is that no decimal point appears, whatever the value drawn.
        EXPECT_EQ(out.str().find('.'), std::string::npos) << out.str();
    }
}

TEST_F(PriorTest, Scaling) {
    TNormalPrior normal(&generator, "n", 10, 20, 15, 2, false);
    normal.curValue = 12;
    normal.scale(20, 10);
    EXPECT_DOUBLE_EQ(normal.lowerLimit, 0.0);
    EXPECT_DOUBLE_EQ(normal.upperLimit, 1.0);
    EXPECT_DOUBLE_EQ(normal.mean, 0.5);
    EXPECT_DOUBLE_EQ(normal.sigma, 0.2);
    // Scaling moves the limits and the distribution but not the current value.
    EXPECT_EQ(normal.curValue, 12.0);
    TNormalPrior flipped(&generator, "f", 10, 20, 15, 2, false);
    // The swapped arguments give a width of -10 and so a sigma of -0.2.
    EXPECT_EQ(thrownMessage([&] { flipped.scale(10, 20); }), "Normal prior 'f' scaled to a  stdev <=0!");
    TLogNormalPrior logNormal(&generator, "g", 10, 20, 15, 2, false);
    logNormal.scale(20, 10);
    // The natural-scale fields are compared, since mean and sigma hold the logarithm's parameters.
    EXPECT_DOUBLE_EQ(logNormal.meanInX, 0.5);
    EXPECT_DOUBLE_EQ(logNormal.sigmaInX, 0.2);
    TLogNormalPrior below(&generator, "h", 10, 20, 15, 2, false);
    // The lower limit becomes (10 - 11) / 19, below 0, while the mean stays positive at 4 / 19, so
    // it is the limit that is refused.
    EXPECT_EQ(thrownMessage([&] { below.scale(30, 11); }), "Log normal prior 'h' initialized with min < 0!");
}

}  // namespace

}  // namespace kestrune
