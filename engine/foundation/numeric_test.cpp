/*
 * Checks the numerical routines against independent references: the library's log gamma, closed
 * forms, tabulated chi-square values and a slow series summed in extended precision. It covers
 * results and failure behaviour alike, since invalid input yields a fixed return value and, in
 * most cases, a captured report or message line. The incomplete gamma functions are tested
 * directly and again through the chi-square tail, which depends on them.
 */
#include "foundation/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/report_capture.h"

namespace ombrecalc {

using test_support::ReportCapture;
using test_support::MessageStreamCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

// P(a, x) from its series, summed in extended precision to the end.
long double regularised_lower_gamma(long double a, long double x) {
    // Each term is the previous one times x / (a + k), starting from 1 / a. Summation stops once a
    // term is below 1e-19 of the sum. The last line applies the common factor through logarithms,
    // so that large a does not overflow; x must be above 0 for that logarithm.
    long double term = 1.0L / a, sum = term;
    for (int k = 1; k < 100000 && term > sum * 1e-19L; ++k) {
        term *= x / (a + k);
        sum += term;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

TEST(Gammln, AgreesWithTheLibraryLogGamma) {
    EXPECT_NEAR(gammln(1.0), 0.0, 1e-15);
    EXPECT_NEAR(gammln(2.0), 0.0, 1e-15);
    EXPECT_NEAR(gammln(0.5), 0.5723649429247001, 1e-9);  // ln sqrt(pi)
    EXPECT_NEAR(gammln(5.0), std::log(24.0), 1e-12);
    // The absolute part of the tolerance matters where the log gamma is close to zero, as at 1.5,
    // because a purely relative bound would become too tight there.
    for (double x : {0.01, 0.1, 0.5, 1.5, 3.25, 7.7, 33.3, 100.0, 1000.0, 1e5, 1e7})
        EXPECT_NEAR(gammln(x), std::lgamma(x), 1e-12 * std::fabs(std::lgamma(x)) + 1e-12) << x;
}

TEST(Factln, KnownValuesAndCache) {
    EXPECT_EQ(factln(0), 0.0);
    EXPECT_EQ(factln(1), 0.0);
    EXPECT_NEAR(factln(5), std::log(120.0), 1e-12);
    // Repeating a call must give exactly the same bits, whether the value is computed or
    // remembered; 101 is checked in the same way below.
    EXPECT_EQ(factln(5), factln(5));
    EXPECT_NEAR(factln(10), std::log(3628800.0), 1e-11);
    for (int n : {2, 3, 20, 99, 100, 101, 170, 1000, 100000})
        EXPECT_NEAR(factln(n), std::lgamma(n + 1.0), 1e-12 * std::lgamma(n + 1.0)) << n;
    EXPECT_EQ(factln(101), factln(101));
}

TEST(Factln, NegativeArgumentIsANumericalError) {
    ReportCapture capture;
    EXPECT_EQ(factln(-1), 0.0);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    Report r;
    ASSERT_TRUE(parse_report(lines[0], r));
    EXPECT_EQ(r.level, "ERROR");
    EXPECT_EQ(r.where, "factln(int n) negative factorial: setting it to zero");
    EXPECT_EQ(r.text, "numerical error");
}

TEST(Factlnl, ExtendedPrecisionValues) {
    EXPECT_EQ(factlnl(0), 0.0L);
    EXPECT_EQ(factlnl(1), 0.0L);
    EXPECT_NEAR(static_cast<double>(factlnl(5)), std::log(120.0), 1e-12);
    for (int n : {2, 7, 50, 100, 101, 500, 20000})
        EXPECT_NEAR(static_cast<double>(factlnl(n)), static_cast<double>(std::lgamma(n + 1.0L)),
                    1e-12 * std::lgamma(n + 1.0))
            << n;
}

TEST(Factlnl, NegativeArgumentWritesItsOwnLine) {
    // Unlike factln, this function writes plain text to the message stream, so the whole line is
    // compared instead of a parsed report.
    MessageStreamCapture capture;
    EXPECT_EQ(factlnl(-1), 0.0L);
    EXPECT_EQ(capture.text(), "factlnl(int n) negative factorial: setting it to zero\n");
}

TEST(ChiSquare, TableValues) {
    struct Case {
        float df, chi2, tail;
    };
    // Upper-tail critical values of the chi-square distribution.
    for (Case c : {Case{1, 3.841459f, 0.05f}, Case{2, 5.991465f, 0.05f}, Case{1, 6.634897f, 0.01f},
                   Case{5, 11.070498f, 0.05f}, Case{10, 18.307038f, 0.05f}, Case{20, 31.410433f, 0.05f},
                   Case{30, 43.772972f, 0.05f}, Case{3, 0.584374f, 0.90f}, Case{4, 1.063623f, 0.90f},
                   Case{10, 2.558212f, 0.99f}, Case{1, 10.827566f, 0.001f}}) {
        EXPECT_NEAR(Prob_of_chi_sq(c.df, c.chi2), c.tail, 1e-6) << c.df << " " << c.chi2;
    }
    // Two degrees of freedom: the tail is exp(-chi2 / 2).
    for (float chi2 : {0.1f, 1.0f, 2.5f, 4.0f, 9.0f, 20.0f})
        EXPECT_NEAR(Prob_of_chi_sq(2, chi2), std::exp(-chi2 / 2.0), 2e-7) << chi2;
    // At a statistic of 0 the whole distribution lies above it, so the tail is exactly 1.
    EXPECT_EQ(Prob_of_chi_sq(2, 0), 1.0f);
}

TEST(ChiSquare, InvalidArguments) {
    ReportCapture capture;
    EXPECT_EQ(Prob_of_chi_sq(0, 5), -1.0f);
    EXPECT_EQ(Prob_of_chi_sq(-2, 5), -1.0f);
    // Degrees of freedom of 0 or less return -1 silently; only the negative statistic that follows
    // produces a report.
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(Prob_of_chi_sq(2, -1), -1.0f);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    Report r;
    ASSERT_TRUE(parse_report(lines[0], r));
    EXPECT_EQ(r.where, "Prob_of_chi_sq()  invalid arguments");
    EXPECT_EQ(r.text, "numerical error");
}

TEST(IncompleteGamma, SeriesAndContinuedFraction) {
    float p = -1, q = -1, gln = 0;
    // gser yields the lower part P and gcf the upper part Q, hence the comparison of gcf with 1 -
    // P. Both also return the log gamma of a through their last argument.
    gser(&p, 2.5f, 1.5f, &gln);
    EXPECT_NEAR(p, static_cast<double>(regularised_lower_gamma(2.5L, 1.5L)), 1e-6);
    EXPECT_NEAR(gln, std::lgamma(2.5), 1e-6);
    gcf(&q, 2.5f, 6.0f, &gln);
    EXPECT_NEAR(q, 1.0 - static_cast<double>(regularised_lower_gamma(2.5L, 6.0L)), 1e-6);
    gser(&p, 3.0f, 0.0f, &gln);
    EXPECT_EQ(p, 0.0f);

    ReportCapture capture;
    p = -1;
    gser(&p, 3.0f, -1.0f, &gln);
    EXPECT_EQ(p, 0.0f);
    Report r;
    ASSERT_TRUE(parse_report(capture.lines().at(0), r));
    EXPECT_EQ(r.where, "gser() x less than 0");
}

TEST(IncompleteGamma, SeriesThatDoesNotConvergeGivesItsPartialSum) {
    ReportCapture capture;
    // Starting from NaN makes the finiteness check fail if gser reports the problem but leaves its
    // result unwritten.
    float p = std::nanf(""), gln = 0;
    gser(&p, 1000.0f, 999.0f, &gln);
    double full = static_cast<double>(regularised_lower_gamma(1000.0L, 999.0L));
    ASSERT_TRUE(std::isfinite(p));
    // A hundred terms hold most, but not all, of the sum.
    EXPECT_LT(p, full);
    // Successive terms shrink by only 999 / (1000 + k), so the hundredth is still about 0.7
    // percent of the first. What is cut off amounts to well under one percent of the sum.
    EXPECT_GT(p, 0.99 * full);
    Report r;
    ASSERT_TRUE(parse_report(capture.lines().at(0), r));
    EXPECT_EQ(r.where, "gser() a too large, ITMAX too small ");
    EXPECT_EQ(r.text, "numerical error");

    // The chi-square tail built on it is defined too.
    float tail = Prob_of_chi_sq(2000.0f, 1998.0f);
    // The tail is 1 - P(1000, 999), halving both arguments. As the partial sum is below the full
    // P, the tail must come out slightly above 1 - full.
    EXPECT_GT(tail, 1.0 - full);
    EXPECT_LT(tail, 1.0f);
}

}  // namespace

}  // namespace ombrecalc
