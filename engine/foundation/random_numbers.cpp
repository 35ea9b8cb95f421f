/*
 * Produces every random deviate from one process-wide table, which ran3 seeds and advances. The
 * integer, geometric, gamma and Poisson functions turn those uniforms into their own
 * distributions, several by drawing until a candidate is accepted. Because they share one
 * sequence, adding, dropping or reordering a single draw changes all later results for the same
 * seed. A project run calls initialize_ran3 before drawing, which also records the seed.
 */
#include "foundation/random_numbers.h"

#include <sys/time.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/numeric.h"

namespace ombrecalc {

namespace {

constexpr long modulus = 1000000000;
constexpr long seed_constant = 161803398;
constexpr double scale = 1.0e-9;
constexpr const char* seed_line = "Random number generator initialized with lidum=";

// Entries 1 to 55 of ma are used and entry 0 stays idle; inext and inextp walk round that range at
// a fixed distance.
struct GeneratorState {
    long ma[56];
    int inext;
    int inextp;
    int seeded;
};
GeneratorState state;  // all zero at program start: unseeded

// Differences wrap instead of overflowing: only a seed beyond the limit
// lets the table leave 0 .. modulus - 1.
long difference(long a, long b) {
    return static_cast<long>(static_cast<unsigned long>(a) - static_cast<unsigned long>(b));
}

void seed_table(long seed) {
    state.seeded = 1;
    // The absolute value of LONG_MIN does not fit a long, so it is replaced by LONG_MAX. Seeds of
    // 7 and -7 build the same table.
    long magnitude = seed == LONG_MIN ? LONG_MAX : std::labs(seed);
    long mj = (seed_constant - magnitude) % modulus;
    state.ma[55] = mj;
    long mk = 1;
    for (int i = 1; i <= 54; ++i) {
        // As 21 and 55 share no factor, this visits each of the slots 1 to 54 exactly once: 21,
        // 42, 8 and so on.
        int ii = (21 * i) % 55;
        state.ma[ii] = mk;
        mk = difference(mj, mk);
        if (mk < 0) mk += modulus;
        mj = state.ma[ii];
    }
    for (int round = 0; round < 4; ++round)
        for (int i = 1; i <= 55; ++i) {
            // The mixing works in place, so order matters: from i = 25 on, it subtracts entries
            // already changed in the same round.
            state.ma[i] = difference(state.ma[i], state.ma[1 + (i + 30) % 55]);
            if (state.ma[i] < 0) state.ma[i] += modulus;
        }
    state.inext = 0;
    // The first draw advances both indices before use and so combines entries 1 and 32.
    state.inextp = 31;
}

double draw() {
    if (++state.inext == 56) state.inext = 1;
    if (++state.inextp == 56) state.inextp = 1;
    // The difference is brought back into range and replaces the entry just used. For example 3 -
    // 5 = -2 becomes 999999998, giving 0.999999998.
    long j = difference(state.ma[state.inext], state.ma[state.inextp]);
    if (j < 0) j += modulus;
    state.ma[state.inext] = j;
    double value = j * scale;
    if (value >= 1.0) *_AOS_ << " ** strange ran3:" << value << std::endl;
    return value;
}

// A seed of 1 only advances a seeded generator; on an unseeded one it starts the same sequence as
// -1.
double next_uniform() {
    long one = 1;
    return ran3(&one);
}

// Converting a float outside the range of long is undefined, so values are cut off just short of
// 2^63.
long clamped_long(float value) {
    if (value >= 9.2e18f) return LONG_MAX;
    if (value <= -9.2e18f) return LONG_MIN;
    return static_cast<long>(value);
}

}  // namespace

double ran3(long* seed) {
    long one = 1;
    if (seed == nullptr) seed = &one;
    if (*seed < 0 || state.seeded == 0) {
        seed_table(*seed);
        *seed = 1;
    }
    return draw();
}

long my_rand() {
    long c = static_cast<long>(std::clock());
    srandom(1);
    long m = std::rand() % 1000;
    timeval now;
    gettimeofday(&now, nullptr);
    long s = static_cast<long>(now.tv_sec % 1000);
    long us = static_cast<long>(now.tv_usec);
    long v = static_cast<long>(static_cast<double>(s * us) + static_cast<double>(m) * static_cast<double>(c - m));
    // m lies in 0 to 999, so the remainder stays below 2000000 in magnitude. It can be negative or
    // 0.
    return v % (2000000 - m);
}

void initialize_ran3(const long& seed) {
    long lidum;
    if (seed < 0 && seed >= -seed_constant) {
        lidum = seed;
    } else {
        if (seed < 0) E.error(WARNING, "initialize_ran3()", 181);
        // Recorded as the negative seed that reproduces the run.
        lidum = -std::labs(my_rand());
    }
    *_AOS_ << seed_line << lidum << std::endl;
    rewrite_file("randseed.txt", std::string(seed_line) + std::to_string(lidum) + "\n");
    // Always a fresh sequence, also for a seed of 0 on a seeded generator.
    seed_table(lidum);
    // One value is discarded, so a run begins with the second value of its sequence. Removing this
    // draw would shift every seeded run.
    draw();
}

long rand_long(const long* n) {
    long bound = *n;
    if (bound < 1) return 0;
    long seed = bound;  // positive: seeds only a generator never seeded
    double u = ran3(&seed);
    long k = static_cast<long>(bound * u);
    // A draw of exactly 1.0, possible only after a seed beyond the limit, would otherwise return
    // the bound itself.
    return k == bound ? bound - 1 : k;
}

void bootstrap_index(int* index, const int& n) {
    for (int i = 0; i < n; ++i) index[i] = static_cast<int>(n * next_uniform());
}

int geometric_count(double u, double p) {
    if (u <= 0.0) u = scale;
    // k is the largest count with u <= p^k: for u = 0.2 and p = 0.5 the ratio is 2.32, giving 2.
    double k = std::floor(std::log(u) / std::log(p));
    if (std::isnan(k)) return 0;
    if (k >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (k <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(k);
}

int geometric(const double& p) {
    if (p < 1e-10 || p == 1.0) return 0;
    return geometric_count(next_uniform(), p);
}

double igamma_dev(int n) {
    if (n < 1) return 0.0;
    if (n <= 5) {
        // The sum of n exponential deviates is minus the log of a product of n uniforms. Larger
        // shapes use rejection instead.
        double product = 1.0;
        for (int j = 0; j < n; ++j) product *= next_uniform();
        return -std::log(product);
    }
    const double am = n - 1;
    const double s = std::sqrt(2.0 * am + 1.0);
    double x, y, e;
    do {
        do {
            double q1, q2;
            // A point inside the unit circle gives the ratio y a Cauchy distribution without
            // calling tan. It is scaled to x around am, and e decides whether x is kept.
            do {
                q1 = 2.0 * next_uniform() - 1.0;
                q2 = 2.0 * next_uniform() - 1.0;
            } while (q1 * q1 + q2 * q2 > 1.0 || q1 == 0.0);  // q1 = 0 has no finite ratio
            y = q2 / q1;
            x = s * y + am;
        } while (x <= 0.0);
        e = (1.0 + y * y) * std::exp(am * std::log(x / am) - s * y);
    } while (next_uniform() > e);
    return x;
}

double gamma_dev(double a) {
    if (a <= 0.0) return 0.0;
    // Gamma deviates of shapes k and f add up to one of shape k + f, so 2.5 is drawn as 2 plus
    // 0.5.
    int k = static_cast<int>(std::floor(a));
    double f = a - k;
    double r = 0.0;
    if (k > 0) {
        r = igamma_dev(k);
        if (f == 0.0) return r;
    }
    const double e = 2.718281828459;
    // Values of p up to 1 propose x between 0 and 1, the rest propose x above 1. With f = 0.5, b
    // is about 1.184, so some 84 percent of proposals take the lower part.
    const double b = (f + e) / e;
    double x;
    for (;;) {
        double p = b * next_uniform();
        if (p > 1.0) {
            x = -std::log((b - p) / f);
            if (next_uniform() <= std::pow(x, f - 1.0)) break;
        } else {
            x = std::pow(p, 1.0 / f);
            if (next_uniform() <= std::exp(-x)) break;
        }
    }
    return r + x;
}

long poidev(float mean, long* seed) {
    // These values are cached for the last mean. g has a different meaning in each branch, which
    // works because a given mean always takes the same branch.
    static float oldm = -1.0f;
    static float g = 0.0f;
    static float sq = 0.0f;
    static float alxm = 0.0f;
    if (!std::isfinite(mean)) return 0;
    float em;
    if (mean < 12.0f) {
        if (mean != oldm) {
            oldm = mean;
            g = static_cast<float>(std::exp(-static_cast<double>(mean)));
        }
        // Uniforms are multiplied until the product is no longer above exp(-mean), and the count
        // is one less than the draws used. For mean 0.5 the limit is 0.607, so a first draw of 0.4
        // gives 0.
        em = -1.0f;
        float t = 1.0f;
        do {
            em += 1.0f;
            t = static_cast<float>(t * ran3(seed));
        } while (t > g);
    } else {
        if (mean != oldm) {
            oldm = mean;
            sq = static_cast<float>(std::sqrt(2.0 * mean));
            alxm = static_cast<float>(std::log(static_cast<double>(mean)));
            float product = mean * alxm;
            g = static_cast<float>(product - gammln(mean + 1.0));
        }
        float t;
        // A Cauchy candidate around the mean is redrawn while negative, rounded down, then
        // accepted with probability t, which compares the Poisson probability with the candidate's
        // density.
        do {
            float y;
            do {
                y = static_cast<float>(std::tan(3.141592654 * ran3(seed)));
                em = sq * y + mean;
            } while (em < 0.0f);
            em = std::floor(em);
            float y2 = y * y;
            float em_alxm = em * alxm;
            t = static_cast<float>(0.9 * (1.0 + y2) * std::exp(em_alxm - gammln(em + 1.0) - g));
        } while (ran3(seed) > t);
    }
    return clamped_long(em);
}

}  // namespace ombrecalc
