/*
 * Checks the generator from outside: the seed it settles on, the moments of its deviates, how many
 * uniforms a draw uses and the errors it throws. Tests with a fixed seed repeat the same sequence
 * in each run, while ClockSeed reads the clock and allows for it moving on during the test.
 * Because the instances share one table, a test finishes drawing from one instance before it draws
 * from the next.
 */
#include "sampling/random_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <vector>

#include "sampling/exception.h"

namespace kestrune {

namespace {

// Advances g by n uniforms, so a second call on the same instance continues the sequence instead
// of repeating it.
std::vector<double> draws(TRandomGenerator& g, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(g.getRand());
    return v;
}

struct Moments {
    double mean = 0, variance = 0;
};

// Keeps only the sum and the sum of squares and divides by n, not n - 1. Draws of 1 and 3 give
// sums 4 and 10, so the mean is 2 and the variance 10 / 2 - 4 = 1. n must be above zero.
Moments moments(int n, const std::function<double()>& draw) {
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        double x = draw();
        sum += x;
        sum2 += x * x;
    }
    Moments m;
    m.mean = sum / n;
    m.variance = sum2 / n - m.mean * m.mean;
    return m;
}

TEST(RandomGenerator, FixedSeedSignDoesNotMatter) {
    TRandomGenerator plus(5, true);
    auto a = draws(plus, 200);
    TRandomGenerator minus(-5, true);
    auto b = draws(minus, 200);
    EXPECT_EQ(plus.getUsedSeed(), 5);
    EXPECT_EQ(minus.getUsedSeed(), 5);
    EXPECT_EQ(a, b);
    TRandomGenerator other(6, true);
    EXPECT_NE(draws(other, 200), a);
}

TEST(RandomGenerator, LargeFixedSeedIsReducedLikeTheClockSeed) {
    // 200000000 lies above the limit of 161803398, so it is reduced modulo 161803397 to 38196603.
    TRandomGenerator big(200000000, true);
    EXPECT_EQ(big.getUsedSeed(), 200000000 % 161803397);
    auto a = draws(big, 100);
    TRandomGenerator reduced(200000000 % 161803397, true);
    EXPECT_EQ(draws(reduced, 100), a);
    // The limit itself is not above the limit and is kept as it is; its draws must still stay
    // within [0, 1).
    TRandomGenerator limit(161803398, true);
    EXPECT_EQ(limit.getUsedSeed(), 161803398);
    for (double u : draws(limit, 1000)) {
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

TEST(RandomGenerator, ClockSeed) {
    long int origin = 1198368000;
    long int before = static_cast<long int>(std::time(nullptr)) - origin;
    // The clock cancels out and leaves -5 plus the seconds passed since before was read, so the
    // absolute value is 5 or slightly less.
    TRandomGenerator negative(-before - 5);
    long int after = static_cast<long int>(std::time(nullptr)) - origin;
    long int seed = negative.getUsedSeed();
    EXPECT_TRUE(seed >= 5 - (after - before) && seed <= 5) << seed;  // |t| of a negative sum

    // The sum is 300000000 plus the seconds passed, which reduces to 138196603 or slightly more. t
    // is read after the seed, so the seed may belong to the second before it.
    TRandomGenerator huge(300000000 - before);
    long int t = 300000000 - before + (static_cast<long int>(std::time(nullptr)) - origin);
    EXPECT_TRUE(huge.getUsedSeed() == t % 161803397 || huge.getUsedSeed() == (t - 1) % 161803397);

    // A sum of zero is computed again without the addition.
    long int now = static_cast<long int>(std::time(nullptr)) - origin;
    TRandomGenerator zero(-now);
    EXPECT_GT(zero.getUsedSeed(), 100000000);
}

TEST(RandomGenerator, UniformMoments) {
    TRandomGenerator g(42, true);
    Moments m = moments(200000, [&] { return g.getRand(); });
    // The standard error of this mean is sqrt(1 / 12 / 200000), about 0.00065, so the margin spans
    // more than seven of them.
    EXPECT_NEAR(m.mean, 0.5, 0.005);
    EXPECT_NEAR(m.variance, 1.0 / 12.0, 0.002);
    Moments r = moments(100000, [&] { return g.getRand(2.0, 4.0); });
    EXPECT_NEAR(r.mean, 3.0, 0.01);
}

struct DeviateCase {
    const char* name;
    std::function<double(TRandomGenerator&)> draw;
    // Theoretical values: a gamma of shape a and rate b has mean a / b and variance a / (b * b),
    // so shape 2.5 and rate 2 give 1.25 and 0.625.
    double mean, variance;
};

TEST(RandomGenerator, DeviateMoments) {
    std::vector<DeviateCase> cases = {
        {"normal(3,2)", [](TRandomGenerator& g) { return g.getNormalRandom(3.0, 2.0); }, 3.0, 4.0},
        {"gamma int 1", [](TRandomGenerator& g) { return g.getGammaRand(1); }, 1.0, 1.0},
        {"gamma int 4", [](TRandomGenerator& g) { return g.getGammaRand(4); }, 4.0, 4.0},
        {"gamma int 10", [](TRandomGenerator& g) { return g.getGammaRand(10); }, 10.0, 10.0},
        {"gamma 0.3", [](TRandomGenerator& g) { return g.getGammaRand(0.3); }, 0.3, 0.3},
        {"gamma 7.5", [](TRandomGenerator& g) { return g.getGammaRand(7.5); }, 7.5, 7.5},
        {"gamma 2.5 rate 2", [](TRandomGenerator& g) { return g.getGammaRand(2.5, 2.0); }, 1.25, 2.5 / 4.0},
        {"beta 0.5 0.5", [](TRandomGenerator& g) { return g.getBetaRandom(0.5, 0.5); }, 0.5, 0.125},
        {"beta 2 0.5", [](TRandomGenerator& g) { return g.getBetaRandom(2.0, 0.5); }, 0.8, 1.0 / (6.25 * 3.5)},
    };
    for (const auto& c : cases) {
        // A new instance with the same seed for each case keeps its result independent of the
        // cases before it.
        TRandomGenerator g(1234, true);
        const int n = 100000;
        Moments m = moments(n, [&] { return c.draw(g); });
        double se = std::sqrt(c.variance / n);
        EXPECT_NEAR(m.mean, c.mean, 5 * se) << c.name;
        EXPECT_NEAR(m.variance, c.variance, 0.05 * c.variance) << c.name;
    }
}

TEST(RandomGenerator, IntegerShapeTakesOnlyTheIntegerPath) {
    // Shape 2.0 draws exactly two uniforms: -ln(u1 u2).
    // The generator's table is shared, so each instance is used up before
    // the next one re-seeds it.
    TRandomGenerator a(99, true);
    double gamma = a.getGammaRand(2.0);
    // Equals b's third uniform below only if the gamma draw used up exactly two.
    double next = a.getRand();
    TRandomGenerator b(99, true);
    double u1 = b.getRand(), u2 = b.getRand();
    EXPECT_DOUBLE_EQ(gamma, -std::log(u1 * u2));
    EXPECT_DOUBLE_EQ(next, b.getRand());
}

TEST(RandomGenerator, Errors) {
    TRandomGenerator g(1, true);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    std::vector<Case> cases = {
        {[&] { g.getGammaRand(0.0); }, "Negative value received in getGammaRand()!"},
        {[&] { g.getGammaRand(-1.5); }, "Negative value received in getGammaRand()!"},
        {[&] { g.getGammaRand(2.0, 0.0); }, "Negative value received in getGammaRand()!"},
        {[&] { g.getGammaRand(0); }, "Argument below 1 in getGammaRand()!"},
        // The integer part of the shape must fit its int.
        {[&] { g.getGammaRand(5.5e19); }, "Shape beyond 2147483647 or not a number received in getGammaRand()!"},
        {[&] { g.getGammaRand(std::nan("")); }, "Shape beyond 2147483647 or not a number received in getGammaRand()!"},
        {[&] { g.getGammaRand(INFINITY, 1.0); }, "Shape beyond 2147483647 or not a number received in getGammaRand()!"},
        {[&] { g.getBetaRandom(0.0, 1.0); }, "Bad shape or range for a beta variate!"},
        {[&] { g.getBetaRandom(1.0, -2.0); }, "Bad shape or range for a beta variate!"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const TException& e) {
            EXPECT_STREQ(e.getMessage().c_str(), c.message);
            EXPECT_EQ(e.getIntensity(), _FATAL_ERROR);
        }
    }
}

}  // namespace

}  // namespace kestrune
