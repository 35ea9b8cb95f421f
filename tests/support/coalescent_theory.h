#ifndef TEST_SUPPORT_COALESCENT_THEORY_H
#define TEST_SUPPORT_COALESCENT_THEORY_H

// Closed forms of the coalescent of one deme that the genetic simulation's
// tests check their averages against, and the average with its standard
// error.

#include <gtest/gtest.h>

#include <cmath>

namespace test_support {

// Mean and standard error of one value per tree.
struct Sample {
    double sum = 0, squares = 0;
    int n = 0;
    void add(double x) {
        sum += x;
        squares += x * x;
        ++n;
    }
    double mean() const { return sum / n; }
    double error() const { return std::sqrt((squares / n - mean() * mean()) / (n - 1)); }
};

#define EXPECT_WITHIN_3_ERRORS(sample, expected)                                                    \
    EXPECT_NEAR((sample).mean(), (expected), 3 * (sample).error())                                  \
        << "mean " << (sample).mean() << " +- " << (sample).error() << ", expected " << (expected)

inline double harmonic(int n) {
    double h = 0;
    for (int i = 1; i < n; ++i) h += 1.0 / i;
    return h;
}

// E[exp(-a t)] for a pair time t geometric on 1, 2, ... with probability p.
inline double geometricTransform(double a, double p) {
    return p * std::exp(-a) / (1 - (1 - p) * std::exp(-a));
}

// The probability that two genes differ at a DNA site when the time to
// their common ancestor is geometric with probability 1/N and each lineage
// mutates at rate mu: the K mutations on the path between them are Poisson
// of mean 2 mu t, and each is a transition (to the partner base) with
// probability f, otherwise a transversion to either base of the other pair.
// That chain has the eigenvalues 1, 2f - 1 and -f (twice), so the bases at
// the ends agree with probability (1 + (2f - 1)^K + 2 (-f)^K) / 4.
inline double dnaDifference(double n, double mu, double f) {
    const double p = 1 / n;
    return 0.75 - 0.25 * geometricTransform(4 * mu * (1 - f), p) - 0.5 * geometricTransform(2 * mu * (1 + f), p);
}

}  // namespace test_support

#endif
