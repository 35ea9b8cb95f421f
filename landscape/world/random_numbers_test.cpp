/*
 * Checks the uniform generator, the deviates built on it and the gamma functions in three ways:
 * against exact worked values, against a second implementation, and by comparing sample moments
 * with those of the distribution. The ran3 state belongs to the whole process, so tests that need
 * a particular sequence first call restart, which also uses up the first value. With the seed
 * fixed, a statistical check on ran3 sees the same sample after each restart. Rates drawn with
 * rndu have no such restart, so their checks rest on the tolerance alone.
 */
#include "world/random_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/distribution.h"

namespace tarnwick {
namespace {

// Restarts the sequence from a seed (consuming its first value).
double restart(long seed) {
    // ran3 reseeds on a negative value, so the seed is passed negated and has to be positive here.
    // The 1 that ran3 writes back goes to this local and is dropped; callers go on with a variable
    // holding 1.
    long s = -seed;
    return ran3(&s);
}

// The sample mean and variance of n draws lie within 4 standard errors of
// the distribution's; the variance's error is estimated from the sample's
// fourth central moment.
void expectMoments(const std::function<double()>& draw, double mean, double variance, const char* what) {
    // The sample size sets how fine the check is. For a variance of 12 the standard error of the
    // mean is sqrt(12 / 100000), about 0.011, so a mean off by more than about 0.044 fails.
    const int n = 100000;
    std::vector<double> x(n);
    double sum = 0;
    for (double& v : x) sum += v = draw();
    double m = sum / n, m2 = 0, m4 = 0;
    for (double v : x) {
        // d is already the squared deviation, so d * d below is the fourth power that m4 needs.
        double d = (v - m) * (v - m);
        m2 += d;
        m4 += d * d;
    }
    m2 /= n;
    m4 /= n;
    EXPECT_NEAR(m, mean, 4 * std::sqrt(variance / n)) << what;
    // The variance of a sample variance is close to (m4 - m2 * m2) / n. Taking m4 from the sample
    // lets one check serve skewed distributions such as a gamma of shape 0.5 as well as
    // near-normal ones.
    EXPECT_NEAR(m2, variance, 4 * std::sqrt((m4 - m2 * m2) / n)) << what;
}

TEST(Ran3, WorkedValuesOfSeedMinusOne) {
    long seed = -1;
    EXPECT_NEAR(ran3(&seed), 0.298227348, 1e-9);
    EXPECT_EQ(seed, 1);
    EXPECT_NEAR(ran3(&seed), 0.715119168, 1e-9);
    EXPECT_NEAR(ran3(&seed), 0.033021107, 1e-9);
    EXPECT_NEAR(ran3(&seed), 0.874393600, 1e-9);
    EXPECT_EQ(seed, 1);
    EXPECT_EQ(restart(1), restart(1));
}

// The subtractive generator made one value at a time, each when it is
// drawn, for comparison with the engine's sweeps.
struct OneByOne {
    int ma[56] = {};
    // The first draw advances these to 1 and 32, which is the pair ma[1] and ma[32] that a sweep
    // starts with. The distance of 31 between them has to stay as it is.
    int inext = 0, inextp = 31;

    explicit OneByOne(long seed) {
        constexpr int MBIG = 1000000000;
        // The seeds used in this test lie far below 161803398, so the difference is positive and
        // the remainder needs no correction. Seed 1 gives 161803397.
        int mj = static_cast<int>((161803398 - seed) % MBIG);
        ma[55] = mj;
        int mk = 1;
        for (int i = 1; i <= 54; ++i) {
            // 21 and 55 share no factor, so i = 1..54 reaches each slot 1..54 exactly once, in the
            // order 21, 42, 8 and so on. Slot 55 is already filled and slot 0 stays unused.
            const int ii = (21 * i) % 55;
            ma[ii] = mk;
            // Each entry is the difference of the two before it, taken into 0 .. 10^9 - 1. For
            // seed 1, slot 55 holds 161803397, slot 21 holds 1, slot 42 holds 161803396, and the
            // next is 1 - 161803396 + 10^9 = 838196605.
            mk = mj - mk;
            if (mk < 0) mk += MBIG;
            mj = ma[ii];
        }
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 55; ++i) {
                // The partner index wraps within 1..55: i = 1 takes slot 32, i = 24 takes slot 55
                // and i = 25 takes slot 1. From i = 25 on, the partner has already been changed in
                // this pass, so the loop has to run upwards and in place.
                ma[i] -= ma[1 + (i + 30) % 55];
                if (ma[i] < 0) ma[i] += MBIG;
            }
    }
    double next() {
        if (++inext == 56) inext = 1;
        if (++inextp == 56) inextp = 1;
        int mj = ma[inext] - ma[inextp];
        if (mj < 0) mj += 1000000000;
        ma[inext] = mj;
        return mj * 1.0e-9;
    }
    // The Poisson product method below a mean of 12.
    float poisson(float mean) {
        // The single precision is part of the comparison. A product kept in double could fall to g
        // at a different draw, and from then on both the counts and the position in the sequence
        // would differ.
        const float g = std::exp(-mean);
        float em = -1, t = 1;
        // The count is the number of uniforms used less one, hence the start at -1. With mean 0.5,
        // g is about 0.607; uniforms 0.7 and 0.5 give products 0.7 and 0.35, so the second ends
        // the loop and the result is 1.
        do {
            ++em;
            t *= static_cast<float>(next());
        } while (t > g);
        return em;
    }
};

TEST(Ran3, TheSweepsGiveTheValuesOfOneAtATime) {
    // Many sweeps, Poisson products across their ends, and a reseed in the
    // middle of a sweep.
    for (long seed : {1L, 7L, 123456L}) {
        OneByOne reference(seed);
        long s = -seed;
        EXPECT_EQ(ran3(&s), reference.next()) << seed;
        long one = 1;
        for (int k = 0; k < 2000; ++k) {
            if (k % 3 == 0) {
                // The means run from 0.5 to 11.5 in steps of 0.5, below the 12 at which poidev
                // changes to rejection, a method the reference does not have.
                const float mean = 0.5f + (k % 23) * 0.5f;
                ASSERT_EQ(poidev(mean, &one), reference.poisson(mean)) << seed << " " << k;
            } else {
                ASSERT_EQ(ran3(&one), reference.next()) << seed << " " << k;
            }
        }
    }
    // Twenty values into a sweep, a reseed starts the sequence afresh.
    long one = 1;
    for (int k = 0; k < 20; ++k) ran3(&one);
    OneByOne fresh(5);
    EXPECT_EQ(restart(5), fresh.next());
    // restart(5) and fresh.next() above have each used up the first value, so both sequences stand
    // at their second.
    for (int k = 0; k < 100; ++k) ASSERT_EQ(ran3(&one), fresh.next()) << k;
}

TEST(Ran3, AWorldWithAFixedSeedLogsItAndContinuesItsSequence) {
    test_support::WorldDirectory dir;
    // The seed has to be fixed before the World is made, since that is when the generator is
    // seeded. Going back to 0 afterwards keeps the fixed seed from reaching Worlds made later in
    // the process.
    fixRandomSeed(42);
    World world;
    fixRandomSeed(0);
    long one = 1;
    // This is the second value of seed 42, as initialize_ran3 has used the first; the restart at
    // the end of the test shows that first one, 0.634670766.
    EXPECT_NEAR(ran3(&one), 0.791644133, 1e-9);
    EXPECT_EQ(dir.logLines(), (std::vector<std::string>{"PELTERRA2 Logfile", "*******************",
                                                         "Random generator initialized with lidum=-42"}));
    EXPECT_NEAR(restart(42), 0.634670766, 1e-9);
}

TEST(Ran3, FreshSeedsDifferWithEachOfTheirSourcesAndStayWithinTheGenerator) {
    // One clock reading: the process ids alone, or the entropy alone, keep
    // the seeds of runs started together apart.
    std::set<int> seeds;
    for (std::uint64_t pid = 1000; pid < 1100; ++pid) seeds.insert(seedFromEntropy(1700000000123456789ull, pid, 0));
    // The entropy starts at 1 because 0 with process 1000 is already in the set from the loop
    // above. The shift puts the varying bits at 40 and higher, so they must be carried down into a
    // seed below 10^9 to make a difference.
    for (std::uint64_t e = 1; e <= 100; ++e) seeds.insert(seedFromEntropy(1700000000123456789ull, 1000, e << 40));
    EXPECT_EQ(seeds.size(), 200u);
    for (int seed : seeds) {
        EXPECT_GE(seed, 1);
        EXPECT_LT(seed, MaxClockSeed);
    }
    // Seeds as large as that start sequences of their own.
    EXPECT_NE(restart(MaxClockSeed - 1), restart(1));
    // These two seeds lie on either side of the point where 161803398 - seed changes sign: the
    // differences are 0 and -1.
    EXPECT_NE(restart(161803398), restart(161803399));
    // Two draws in one process differ too.
    EXPECT_NE(get_randomSeedFromCurrentTime(), get_randomSeedFromCurrentTime());
}

TEST(RandomDeviates, SmallCases) {
    restart(3);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(rand_long(1), 0);
    std::set<long> seen;
    for (int i = 0; i < 200; ++i) seen.insert(rand_long(4));
    EXPECT_EQ(seen, (std::set<long>{0, 1, 2, 3}));
    long one = 1;
    // With mean 0 the product method compares against exp(0) = 1, which no uniform exceeds, so the
    // first draw ends it with a count of 0.
    EXPECT_EQ(poidev(0.0f, &one), 0.0f);
    EXPECT_EQ(bnldev(0.0f, 100), 0.0f);
}

TEST(RandomDeviates, PoissonByBothMethods) {
    restart(11);
    long one = 1;
    expectMoments([&] { return poidev(11.9f, &one); }, 11.9, 11.9, "product method");
    expectMoments([&] { return poidev(12.0f, &one); }, 12.0, 12.0, "rejection method");
}

TEST(RandomDeviates, BinomialByEveryBranch) {
    restart(12);
    struct Case {
        float p;
        int n;
        const char* branch;
    };
    for (Case c : {Case{0.3f, 20, "n < 25"}, Case{0.005f, 100, "n p < 1"}, Case{0.3f, 100, "rejection"},
                   Case{0.8f, 100, "p > 0.5"}, Case{0.7f, 24, "p > 0.5, n < 25"}}) {
        // The expected moments use the float probability widened to double, the same value bnldev
        // receives, rather than the decimal it was written as. For p = 0.8 and n = 100 the mean
        // must be 80; a count of failures would average 20 and be caught.
        double p = c.p;
        expectMoments([&] { return bnldev(c.p, c.n); }, c.n * p, c.n * p * (1 - p), c.branch);
    }
}

TEST(RandomDeviates, Gamma) {
    restart(13);
    expectMoments([] { return gamma_dev(2.5); }, 2.5, 2.5, "whole and fractional shape");
    expectMoments([] { return gamma_dev(0.5); }, 0.5, 0.5, "fractional shape");
    expectMoments([] { return igamma_dev(3); }, 3, 3, "integer shape below 6");
    expectMoments([] { return igamma_dev(8); }, 8, 8, "integer shape from 6");
    // A whole shape takes igamma_dev alone.
    restart(14);
    double whole = gamma_dev(3.0);
    restart(14);
    EXPECT_EQ(whole, igamma_dev(3));
}

TEST(RandomDeviates, DistributionDraws) {
    restart(15);
    TSampler sampler;
    TDistributionSettings gamma2p;
    gamma2p.setDistributionType(distributionTypeFromName("GAMMA_2P"));
    // The second parameter divides the deviate: shape 2 over 4 gives mean 2 / 4 = 0.5 and variance
    // 2 / 16 = 0.125.
    gamma2p.parameters = {2, 4};
    expectMoments([&] { return sampler.drawRandomValue(gamma2p, &idum); }, 0.5, 0.125, "GAMMA_2P");

    TDistributionSettings binomial;
    binomial.setDistributionType(distributionTypeFromName("BINOMIAL"));
    // The trial count is cut to a whole number, not rounded: 10.9 gives 10 trials with mean 5 and
    // variance 2.5, where 11 trials would have mean 5.5.
    binomial.parameters = {0.5, 10.9};
    double largest = 0;
    expectMoments(
        [&] {
            double v = sampler.drawRandomValue(binomial, &idum);
            largest = std::max(largest, v);
            return v;
        },
        5, 2.5, "BINOMIAL");
    EXPECT_EQ(largest, 10);  // 10 trials: 1 in 1024 draws is 10, none 11

    // The fractional gamma draws on the seed given, here the running one.
    TDistributionSettings gamma;
    gamma.setDistributionType(distributionTypeFromName("GAMMA"));
    gamma.parameters = {0.5};
    restart(16);
    double fromLibrary = gamma_dev(0.5);
    restart(16);
    EXPECT_EQ(sampler.drawRandomValue(gamma, &idum), fromLibrary);
}

TEST(RandomDeviates, ShapesNotAbovePositiveEndTheProgram) {
    test_support::WorldDirectory dir;
    // The call runs in a child process, so the test survives the exit. The message is then read
    // from the log file, which the child wrote; the empty pattern places no demand on stderr.
    EXPECT_EXIT(gamma_dev(0), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(dir.log().find("\ngamma_dev: parameter must be positive\n"), std::string::npos);
    EXPECT_EXIT(igamma_dev(0), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(dir.log().find("\nError: arg of igamma_dev was <1\n"), std::string::npos);
    TSampler sampler;
    TDistributionSettings gamma2p;
    gamma2p.setDistributionType(13);
    gamma2p.parameters = {2, 0};
    EXPECT_EXIT(sampler.drawRandomValue(gamma2p, &idum), ::testing::ExitedWithCode(1), "");
}

TEST(GammaFunctions, KnownValues) {
    EXPECT_NEAR(gammln(0.5), std::log(std::sqrt(M_PI)), 1e-5);
    EXPECT_NEAR(gammln(5.0f), std::log(24.0), 1e-5);
    EXPECT_NEAR(LnGamma(5), std::log(24.0), 1e-5);
    EXPECT_NEAR(LnGamma(0.5), std::log(std::sqrt(M_PI)), 1e-5);
    EXPECT_NEAR(PointNormal(0.975), 1.959964, 1e-5);
    EXPECT_NEAR(PointNormal(0.025), -1.959964, 1e-5);
    EXPECT_NEAR(PointChi2(0.95, 1), 3.841459, 1e-5);
    // With two degrees of freedom the chi-square is an exponential of mean 2, so the median is 2
    // ln 2 = 1.386294.
    EXPECT_NEAR(PointChi2(0.5, 2), 1.386294, 1e-5);
    EXPECT_NEAR(PointChi2(0.99, 30), 50.892181, 1e-5);
    // Each starting branch (small chi-square, v <= 0.32, normal) inverts
    // the incomplete gamma ratio.
    struct Point {
        double p, v;
    };
    for (Point q : {Point{0.05, 0.2}, Point{0.9, 0.3}, Point{0.3, 7}, Point{0.999, 2}}) {
        double ch = PointChi2(q.p, q.v);
        // A chi-square with v degrees of freedom is twice a gamma of shape v / 2, so both the
        // point and v are halved before the ratio is taken, which must give back the probability.
        EXPECT_NEAR(IncompleteGamma(ch / 2, q.v / 2, LnGamma(q.v / 2)), q.p, 1e-6) << q.p << " " << q.v;
    }
    EXPECT_NEAR(IncompleteGamma(1, 1, 0), 1 - std::exp(-1.0), 1e-5);
    // For shape 2 the ratio is 1 - (1 + x) exp(-x), here with x = 5. The third argument is 0
    // because Gamma(2) = 1, as is Gamma(1) in the line above.
    EXPECT_NEAR(IncompleteGamma(5, 2, 0), 1 - 6 * std::exp(-5.0), 1e-7);
    EXPECT_EQ(IncompleteGamma(0, 1, 0), 0);
    EXPECT_EQ(IncompleteGamma(-1, 1, 0), -1);
    EXPECT_EQ(PointChi2(0.000001, 3), 0);
    EXPECT_EQ(PointChi2(0.9999991, 3), 9999);
    EXPECT_EQ(PointChi2(0.5, 0), -1);
    EXPECT_EQ(PointNormal(1e-21), -9999);
}

TEST(GammaWeights, OrderStatisticsAtFourPositions) {
    double w[4];
    restart(17);
    init_gamma_weights(w, 4, 0.7);
    restart(17);
    std::vector<double> draws(1000000);
    for (double& d : draws) d = gamma_dev(0.7);
    std::sort(draws.begin(), draws.end());
    // Four weights split the million sorted draws into blocks of 250000, and each weight is the
    // draw at the middle of its block: 125000, 375000, 625000 and 875000. Equality is exact
    // because both sides start from the same seed.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(w[j], draws[125000 + 250000 * j]) << j;
}

TEST(GammaWeights, DiscreteGammaCategories) {
    const double alpha = 0.5;
    double freq[4], means[4];
    // Passing alpha as beta too makes the mean of the gamma alpha / beta = 1, which is why the
    // category means must average 1.
    DiscreteGamma(freq, means, alpha, alpha, 4, 0);
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(freq[k], 0.25);
        if (k > 0) {
            EXPECT_LT(means[k - 1], means[k]);
        }
        sum += means[k];
    }
    EXPECT_NEAR(sum / 4, 1.0, 1e-5);

    std::vector<double> rates(1000), space(16);
    Rates4Sites(rates.data(), alpha, 4, 1000, 0, space.data());
    std::vector<int> counts(4, 0);
    for (double r : rates) {
        // A rate that matches no category gives k = 4, and the assertion then leaves the test
        // before counts is indexed out of range.
        int k = static_cast<int>(std::find_if(means, means + 4, [&](double m) { return std::fabs(m - r) < 1e-12; }) -
                                 means);
        ASSERT_LT(k, 4) << r;
        ++counts[k];
    }
    // Each count is binomial with mean 250 and standard deviation about 13.7, so the tolerance is
    // about 55 sites.
    for (int c : counts) EXPECT_NEAR(c, 250, 4 * std::sqrt(1000 * 0.25 * 0.75));
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));

    Rates4Sites(rates.data(), 0, 4, 1000, 0, space.data());
    EXPECT_EQ(std::count(rates.begin(), rates.end(), 1.0), 1000);

    double sorted[6];
    init_gamma_weights(sorted, 6, alpha, 4);
    EXPECT_TRUE(std::is_sorted(sorted, sorted + 6));
    for (double r : sorted)
        EXPECT_TRUE(std::any_of(means, means + 4, [&](double m) { return std::fabs(m - r) < 1e-12; }));
}

TEST(GammaWeights, ContinuousRatesOnTheSecondGenerator) {
    std::vector<double> rates(100000), space(4);
    Rates4Sites(rates.data(), 2.0, 1, 100000, 0, space.data());
    size_t k = 0;
    // The draw hands out the stored rates in order. expectMoments takes exactly 100000, the size
    // of the array, so k must return to 0 before the second round. Dividing by alpha gives mean 1
    // and variance 1 / alpha, here 0.5 and then 2.
    expectMoments([&] { return rates[k++]; }, 1.0, 0.5, "rndgamma / alpha, alpha 2");
    k = 0;
    Rates4Sites(rates.data(), 0.5, 1, 100000, 0, space.data());
    expectMoments([&] { return rates[k++]; }, 1.0, 2.0, "rndgamma / alpha, alpha 0.5");
}

}  // namespace
}  // namespace tarnwick
