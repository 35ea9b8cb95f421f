/*
 * Tests the generator first by exact values and then the deviates built on it, by exact replay of
 * the uniforms or by sample moments. The helpers all act on the one shared generator, so the tests
 * reseed it before drawing from it. sequence() reseeds as well, which is why expected values are
 * collected before the reseed that starts the tested draws. Seeds are fixed except where the clock
 * is under test, so the statistical checks give the same outcome on every run.
 */
#include "foundation/random_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace ombrecalc {

using test_support::ScratchDir;
using test_support::readFile;
using test_support::MessageStreamCapture;

namespace {

// The first value is consumed here, so the next draw equals element 1, not element 0, of
// sequence() for the same seed.
void reseed(long seed) {
    long s = seed;
    ran3(&s);  // the first value of the new sequence
}

// The values of the sequence seeded with seed, from its first on.
std::vector<double> sequence(long seed, int n) {
    std::vector<double> v;
    long s = seed;
    v.push_back(ran3(&s));
    long one = 1;
    while (static_cast<int>(v.size()) < n) v.push_back(ran3(&one));
    return v;
}

double next() {
    long one = 1;
    return ran3(&one);
}

struct Moments {
    double mean, variance;
};

// The variance is the mean of the squares minus the square of the mean, divided by n and not n -
// 1, which makes no difference at these sample sizes.
Moments moments(int n, const std::function<double()>& deviate) {
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        double x = deviate();
        sum += x;
        sum2 += x * x;
    }
    double mean = sum / n;
    return {mean, sum2 / n - mean * mean};
}

TEST(Ran3, KnownSequenceOfSeedMinusOne) {
    long seed = -1;
    // Exact equality holds because the generator forms its result by the same multiplication of an
    // integer by 1e-9.
    EXPECT_EQ(ran3(&seed), 298227348 * 1e-9);
    EXPECT_EQ(seed, 1);
    EXPECT_EQ(ran3(&seed), 715119168 * 1e-9);
    EXPECT_EQ(ran3(&seed), 33021107 * 1e-9);
}

TEST(Ran3Death, FirstCallOfAProcessSeedsFromItsValue) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes: unseeded generator
    // The child process exits with 0 only if every condition held. The second value is drawn
    // before sequence() is called, since that call restarts the generator.
    EXPECT_EXIT(
        {
            long bound = 7;
            long drawn = rand_long(&bound);  // the very first draw seeds from |7|
            long seed = 1;
            bool ok = bound == 7 && drawn >= 0 && drawn < 7;
            double second = ran3(&seed);
            ok = ok && seed == 1 && second == sequence(-7, 2)[1];
            reseed(-1);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            long seed = 1;
            bool ok = ran3(&seed) == 298227348 * 1e-9 && seed == 1 && ran3(&seed) == 715119168 * 1e-9;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Ran3, PositiveSeedNeverReseeds) {
    auto expected = sequence(-42, 4);
    reseed(-42);
    long seed = 5;
    // A positive seed continues the sequence started by the reseed, and the variable keeps its
    // value; 0 behaves alike.
    EXPECT_EQ(ran3(&seed), expected[1]);
    EXPECT_EQ(seed, 5);
    long zero = 0;
    EXPECT_EQ(ran3(&zero), expected[2]);
    EXPECT_EQ(zero, 0);
}

TEST(Ran3, UniformWithinTheSeedLimit) {
    for (long seed : {-1L, -161803398L, -123456L}) {
        reseed(seed);
        double sum = 0;
        for (int i = 0; i < 100000; ++i) {
            double u = next();
            ASSERT_GE(u, 0.0);
            ASSERT_LT(u, 1.0);
            sum += u;
        }
        // The mean of 100000 uniforms has a standard error of about 0.0009, so 0.005 leaves more
        // than five of them.
        EXPECT_NEAR(sum / 100000, 0.5, 0.005) << seed;
    }
}

TEST(Ran3, SeedBeyondTheLimitIsReportedAsStrange) {
    MessageStreamCapture capture;
    // Here (161803398 - 2000000000) % 1000000000 is -838196602, so the table starts with an entry
    // outside its normal range and some draws can reach 1.0 or more.
    reseed(-2000000000);
    bool strange = false;
    for (int i = 0; i < 1000 && !strange; ++i) strange = next() >= 1.0;
    EXPECT_TRUE(strange);
    EXPECT_EQ(capture.text().rfind(" ** strange ran3:", 0), 0u);
    // This restores a table within range, so that later tests do not inherit the out-of-range one.
    reseed(-1);
}

TEST(InitializeRan3, RecordsTheSeedAndStartsItsSequence) {
    ScratchDir folder;
    folder.enter();
    MessageStreamCapture capture;
    // A seed that is not negative means the clock is used, so the test must read the chosen seed
    // back from the file.
    initialize_ran3(1);
    std::string record = readFile("randseed.txt");
    const std::string prefix = "Random number generator initialized with lidum=";
    ASSERT_EQ(record.rfind(prefix, 0), 0u);
    ASSERT_EQ(record.back(), '\n');
    EXPECT_EQ(record.find('\n'), record.size() - 1);  // exactly one line
    EXPECT_EQ(capture.text(), record);
    long lidum = std::stol(record.substr(prefix.size()));
    // Zero is allowed, because the clock value can itself be 0.
    EXPECT_LE(lidum, 0);
    EXPECT_GT(lidum, -2000000);

    double first = next(), second = next();
    auto expected = sequence(lidum, 3);
    // Initialisation has already used element 0 of the sequence, so the first draw after it is
    // element 1.
    EXPECT_EQ(first, expected[1]);
    EXPECT_EQ(second, expected[2]);

    initialize_ran3(1);  // the file is rewritten, not extended
    EXPECT_EQ(test_support::splitLines(readFile("randseed.txt")).size(), 1u);
}

TEST(InitializeRan3, GivenNegativeSeedIsUsedAsItIs) {
    ScratchDir folder;
    folder.enter();
    initialize_ran3(-12345);
    EXPECT_EQ(readFile("randseed.txt"), "Random number generator initialized with lidum=-12345\n");
    double first = next(), second = next();
    auto expected = sequence(-12345, 3);
    EXPECT_EQ(first, expected[1]);
    EXPECT_EQ(second, expected[2]);

    test_support::ReportCapture reports;
    initialize_ran3(-2000000000);  // too large: the clock instead
    EXPECT_NE(reports.text().find("given seed is too large, initializing ran3 with random seed "),
              std::string::npos);
    const std::string prefix = "Random number generator initialized with lidum=";
    long lidum = std::stol(readFile("randseed.txt").substr(prefix.size()));
    EXPECT_GT(lidum, -2000000);
}

TEST(MyRand, StaysWithinTheSeedLimit) {
    for (int i = 0; i < 100; ++i) {
        long s = my_rand();
        EXPECT_LT(std::labs(s), 2000000);
    }
}

TEST(RandLong, UniformIntegersWithoutTouchingTheBound) {
    reseed(-3);
    long one = 1;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(rand_long(&one), 0);
    EXPECT_EQ(one, 1);

    auto expected = sequence(-3, 2);
    reseed(-3);
    long ten = 10;
    // The reseed used up expected[0]; a match with expected[1] also shows that exactly one uniform
    // is spent.
    EXPECT_EQ(rand_long(&ten), static_cast<long>(10 * expected[1]));  // one draw
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 100000; ++i) {
        long k = rand_long(&ten);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 10);
        ++counts[k];
    }
    EXPECT_EQ(ten, 10);
    // Each count has a standard deviation of about 95 around 10000, so 500 is a wide margin.
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);

    long zero = 0, negative = -5;
    EXPECT_EQ(rand_long(&zero), 0);
    EXPECT_EQ(rand_long(&negative), 0);
    EXPECT_EQ(negative, -5);
}

TEST(BootstrapIndex, DrawsWithReplacement) {
    auto expected = sequence(-9, 6);
    reseed(-9);
    int index[5] = {-1, -1, -1, -1, -1};
    // A draw made here would move every index checked below one place along the sequence.
    bootstrap_index(index, 0);  // nothing written, nothing drawn
    for (int i : index) EXPECT_EQ(i, -1);
    bootstrap_index(index, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(index[i], static_cast<int>(5 * expected[i + 1]));
}

TEST(Geometric, Distribution) {
    reseed(-11);
    auto expected = sequence(-11, 2);
    reseed(-11);
    EXPECT_EQ(geometric(1.0), 0);
    EXPECT_EQ(geometric(1e-11), 0);
    EXPECT_EQ(geometric(-0.5), 0);
    EXPECT_EQ(next(), expected[1]);  // none of them drew

    // P(k >= K) = p^K, so the mean is p / (1 - p).
    for (double p : {0.5, 0.9}) {
        Moments m = moments(100000, [p] { return geometric(p); });
        // The expected means are 1 for p = 0.5 and 9 for p = 0.9, each allowed a deviation of 2
        // percent.
        EXPECT_NEAR(m.mean, p / (1 - p), 0.02 * p / (1 - p)) << p;
    }
    int reached = 0;
    for (int i = 0; i < 100000; ++i) reached += geometric(0.5) >= 3;
    // Three or more is reached with probability 0.5^3 = 0.125.
    EXPECT_NEAR(reached / 100000.0, 0.125, 0.005);
}

TEST(Geometric, CountForAGivenDraw) {
    EXPECT_EQ(geometric_count(0.25, 0.5), 2);
    EXPECT_EQ(geometric_count(0.2, 0.5), 2);
    EXPECT_EQ(geometric_count(0.6, 0.5), 0);
    // ln(1e-9) / ln(0.5) is about 29.9, rounded down to 29. With p just below 1 the same ratio is
    // near 2e16 and is cut to INT_MAX.
    EXPECT_EQ(geometric_count(0.0, 0.5), 29);  // as the draw 1e-9
    EXPECT_EQ(geometric_count(0.0, 1.0 - 1e-15), INT_MAX);
}

TEST(GammaDeviates, ProductMethodForSmallShapes) {
    auto u = sequence(-5, 7);
    reseed(-5);
    EXPECT_DOUBLE_EQ(igamma_dev(5), -std::log(u[1] * u[2] * u[3] * u[4] * u[5]));
    reseed(-5);
    double three = igamma_dev(3);
    reseed(-5);
    // A whole shape has no fractional part, so gamma_dev returns the integer deviate unchanged and
    // makes no further draw.
    EXPECT_EQ(gamma_dev(3.0), three);
    EXPECT_DOUBLE_EQ(three, -std::log(u[1] * u[2] * u[3]));

    reseed(-5);
    EXPECT_EQ(igamma_dev(0), 0.0);
    EXPECT_EQ(gamma_dev(0.0), 0.0);
    EXPECT_EQ(gamma_dev(-1.5), 0.0);
    EXPECT_EQ(next(), u[1]);  // none of them drew
}

TEST(GammaDeviates, MomentsMatchTheShape) {
    // Shapes 5 and 6 lie on either side of the change from product to rejection. Among the real
    // shapes, 0.3 and 0.5 use only the fractional method, while 2.5 and 7.25 add it to each of the
    // integer methods.
    reseed(-17);
    // A gamma variable of shape a and scale 1 has mean and variance a.
    for (int n : {1, 5, 6, 10, 50}) {
        Moments m = moments(50000, [n] { return igamma_dev(n); });
        EXPECT_NEAR(m.mean, n, 0.03 * n) << n;
        EXPECT_NEAR(m.variance, n, 0.06 * n) << n;
    }
    for (double a : {0.3, 0.5, 2.5, 7.25}) {
        Moments m = moments(50000, [a] { return gamma_dev(a); });
        EXPECT_NEAR(m.mean, a, 0.03 * a) << a;
        EXPECT_NEAR(m.variance, a, 0.06 * a) << a;
    }
}

TEST(Poidev, ProductAndRejectionMethods) {
    reseed(-23);
    long seed = 1;
    // The means 11.99 and 12 fall on either side of the switch from multiplying uniforms to
    // rejection.
    for (float mean : {0.5f, 3.0f, 11.99f, 12.0f, 40.0f, 250.0f}) {
        Moments m = moments(40000, [&] { return static_cast<double>(poidev(mean, &seed)); });
        EXPECT_NEAR(m.mean, mean, 0.02 * mean + 0.01) << mean;
        EXPECT_NEAR(m.variance, mean, 0.06 * mean) << mean;
    }
    EXPECT_EQ(seed, 1);

    // Alternating means refresh the cached values each time.
    double sum = 0;
    // 11 and 30 use different methods but share the cached values, so a stale one would pull the
    // average away from (11 + 30) / 2 = 20.5.
    for (int i = 0; i < 20000; ++i) sum += poidev(i % 2 ? 11.0f : 30.0f, &seed);
    EXPECT_NEAR(sum / 20000, 20.5, 0.3);

    int zeros = 0;
    for (int i = 0; i < 40000; ++i) zeros += poidev(0.5f, &seed) == 0;
    // The Poisson probability of a zero count is exp(-mean), about 0.607 here.
    EXPECT_NEAR(zeros / 40000.0, std::exp(-0.5), 0.01);
    EXPECT_EQ(poidev(std::nanf(""), &seed), 0);
}

TEST(Poidev, SmallMeanCountsDrawsUntilTheProductFallsBelowExpMinusMean) {
    auto u = sequence(-31, 60);
    // The negative seed goes straight to poidev, so its first uniform is u[0] and not u[1] as
    // after reseed().
    long seed = -31;  // reseeds at the first draw
    long k = poidev(11.99f, &seed);
    float t = 1.0f;
    long expected = -1;
    std::size_t i = 0;
    do {
        ++expected;
        // The product is rounded to float at each step as in poidev, because keeping it in double
        // could end the loop at a different draw.
        t = static_cast<float>(t * u[i++]);
    } while (t > static_cast<float>(std::exp(-11.99)));
    EXPECT_EQ(k, expected);
    EXPECT_EQ(seed, 1);
}

}  // namespace

}  // namespace ombrecalc
