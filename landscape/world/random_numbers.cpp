/*
 * Supplies uniform, Poisson, binomial and gamma deviates, with the log gamma and chi-square
 * functions they rest on. Two separate generators are at work. The subtractive one, seeded through
 * initialize_ran3, feeds poidev, binomialDeviate and the gamma_dev family; rndu keeps its own
 * state from fixed starting values and feeds rndgamma and MultiNomial, and through them
 * Rates4Sites. Both states are shared by all callers, so adding, dropping or reordering a draw
 * changes every later result of that generator. The tables of remembered terms save work without
 * changing values.
 */
#include "world/random_numbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <random>
#include <vector>

#include <unistd.h>

#include "world/log_file.h"

namespace tarnwick {

long idum = 1;

namespace {

constexpr double Pi = 3.141592654;
constexpr double E = 2.718281828459045;

// 0 means that no seed is fixed and one is drawn at the start.
long fixedSeed = 0;

[[noreturn]] void endProgram(const char* message, int status) {
    logFile << message;
    logFile.flush();
    std::exit(status);
}

}  // namespace

namespace random_detail {

SubtractiveState generator;

// Fills ma[1] to ma[55] from the size of the seed, so that 5 and -5 give the same table. Every
// entry is kept from 0 to MBIG - 1, which nextSweep relies on.
void seedGenerator(long* seed) {
    constexpr int MBIG = 1000000000, MSEED = 161803398, MZ = 0;
    SubtractiveState& g = generator;
    g.iff = 1;
    long magnitude = *seed < 0 ? -*seed : *seed;
    int mj = static_cast<int>((MSEED - magnitude) % MBIG);
    // The remainder keeps the sign of its left side: a seed of 161803399 gives -1, which becomes
    // 999999999.
    if (mj < 0) mj += MBIG;  // a seed beyond MSEED
    g.ma[55] = mj;
    int mk = 1;
    for (int i = 1; i <= 54; ++i) {
        // 21 and 55 have no common factor, so i from 1 to 54 reaches each place from 1 to 54 once,
        // in the order 21, 42, 8 and so on. Place 55 was set above.
        int ii = (21 * i) % 55;
        g.ma[ii] = mk;
        mk = mj - mk;
        if (mk < MZ) mk += MBIG;
        mj = g.ma[ii];
    }
    for (int k = 1; k <= 4; ++k)
        for (int i = 1; i <= 55; ++i) {
            // The partner is 31 places ahead for i up to 24 and 24 places back from 25 on, the
            // same pairs that nextSweep uses: i = 1 takes 32, i = 25 takes 1.
            g.ma[i] -= g.ma[1 + (i + 30) % 55];
            if (g.ma[i] < MZ) g.ma[i] += MBIG;
        }
    // 55 marks the table as used up, so that a sweep comes before the next value is taken.
    g.inext = 55;
    *seed = 1;
}

void nextSweep(SubtractiveState& g) {
    constexpr int MBIG = 1000000000;
    int* ma = g.ma;
    // The first 24 take values of the last sweep, the others of this one,
    // 24 places before.
    for (int i = 1; i <= 24; ++i) {
        // Places 32 to 55 must still hold the last sweep here, so this loop has to run before the
        // other one.
        const int mj = ma[i] - ma[i + 31];
        // The shift gives all ones for a negative difference and 0 otherwise, so MBIG is added
        // without a branch: 3 - 5 = -2 becomes 999999998. One addition is enough, as both entries
        // are below MBIG.
        ma[i] = mj + ((mj >> 31) & MBIG);
    }
    for (int i = 25; i <= 55; ++i) {
        const int mj = ma[i] - ma[i - 24];
        ma[i] = mj + ((mj >> 31) & MBIG);
    }
    g.inext = 0;
}

}  // namespace random_detail

namespace {

// ln Gamma(x) of a whole x from a table of gammln's own values, so that the
// results are the same; any other x by gammln.
constexpr int WholeLogGammas = 4096;

double wholeLogGamma(double x) {
    // Built at the first call and then kept. Entry 0 is a filler that the range test below keeps
    // out of reach.
    static const std::vector<double> table = [] {
        std::vector<double> t(WholeLogGammas + 1, 0.0);
        for (int k = 1; k <= WholeLogGammas; ++k) t[k] = gammln(static_cast<double>(k));
        return t;
    }();
    // The range is tested before the conversion, since a double too large for an int has no
    // defined result. 5.0 is taken from table[5], while 5.5 falls through to gammln.
    if (x >= 1 && x <= WholeLogGammas) {
        const int k = static_cast<int>(x);
        if (k == x) return table[k];
    }
    return gammln(x);
}

}  // namespace

int seedFromEntropy(std::uint64_t nanoseconds, std::uint64_t process, std::uint64_t entropy) {
    // splitmix64 over the three, so that a change of any bit of any of them
    // changes the seed throughout.
    const auto mix = [](std::uint64_t z) {
        z += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    // Each value is mixed before the next is joined to it, so the same numbers in another order
    // give another seed.
    const std::uint64_t h = mix(mix(mix(nanoseconds) ^ process) ^ entropy);
    // The remainder runs from 0 to MaxClockSeed - 2, so the seed lies from 1 to MaxClockSeed - 1
    // and is never 0.
    return static_cast<int>(1 + h % (MaxClockSeed - 1));
}

int get_randomSeedFromCurrentTime() {
    // Runs started together, on one machine or on many, must not share a
    // seed: the system's entropy source, with the clock's nanoseconds and
    // the process id, which alone still differ when it cannot be read.
    const std::uint64_t nanoseconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    std::uint64_t entropy = 0;
    try {
        // Both the construction and the draws may throw where no entropy source can be had, so
        // both stand inside the try.
        std::random_device device;
        // Two draws fill the upper and the lower 32 bits. The first is widened before the shift,
        // or its bits would be lost.
        entropy = static_cast<std::uint64_t>(device()) << 32 | device();
    } catch (const std::exception&) {
        entropy = 0;
    }
    return seedFromEntropy(nanoseconds, static_cast<std::uint64_t>(::getpid()), entropy);
}

// A value of 0 or less withdraws a fixed seed.
void fixRandomSeed(long n) { fixedSeed = n > 0 ? n : 0; }

// The argument is ignored. A seed set by fixRandomSeed is used, so that call has to come first;
// without it the seed comes from the clock, the process and the entropy source. The log keeps the
// value so that a run can be repeated.
void initialize_ran3(long /*seed*/) {
    logFile << "PELTERRA2 Logfile" << std::endl;
    logFile << "*******************" << std::endl;
    // By ran3's convention a negative argument seeds the generator, hence the sign.
    long s = fixedSeed > 0 ? -fixedSeed : -static_cast<long>(get_randomSeedFromCurrentTime());
    logFile << "Random generator initialized with lidum=" << s << "\n";
    ran3(&s);
}

// A whole number from 0 to n - 1: with n = 10 a uniform of 0.37 gives 3.
long rand_long(const long& n) {
    long one = 1;
    long k = static_cast<long>(ran3(&one) * n);
    // Catches a product that rounds up to n itself.
    return k == n ? n - 1 : k;
}

// The Lanczos approximation of ln Gamma(xx), for xx above 0.
double gammln(double xx) {
    static const double cof[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                                  -1.231739572450155,    0.001208650973866179, -5.395239384953e-06};
    double x = xx, y = xx;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    // y is raised before each division, so the six divisors are x + 1 to x + 6.
    for (double c : cof) ser += c / ++y;
    return -tmp + std::log(2.5066282746310007 * ser / x);
}

namespace {

// The terms of a Poisson mean, as poidev derives them: exp(-mean) below 12,
// else sqrt(2 mean), ln mean and mean ln mean - ln Gamma(mean + 1). Kept
// for the means met last in a table by the mean's bits: the cells of a
// generation ask for the same means again and again.
struct PoissonTerms {
    // No Poisson mean is -1, so an unused slot cannot pass for a filled one.
    float mean = -1.0f;
    float sq = 0, alxm = 0, g = 0;
};

// The reference holds its values only until another mean falls into the same slot, so the terms
// must be used before the next lookup.
const PoissonTerms& poissonTerms(float xm) {
    static PoissonTerms memo[4096];
    std::uint32_t bits;
    std::memcpy(&bits, &xm, sizeof bits);
    // Round means differ only in their upper bits, so these are folded onto the lower 12. Mean 1
    // goes to slot 2048 and mean 2 to slot 0; without the fold both would share slot 0.
    PoissonTerms& t = memo[(bits ^ (bits >> 12)) & 4095];
    if (!(t.mean == xm)) {
        t.mean = xm;
        if (xm < 12.0f) {
            // sq and alxm may keep the values of an earlier mean here; poidev does not read them
            // below 12.
            t.g = std::exp(-xm);
        } else {
            t.sq = std::sqrt(2.0f * xm);
            t.alxm = std::log(xm);
            t.g = static_cast<float>(xm * t.alxm - gammln(xm + 1.0f));
        }
    }
    return t;
}

}  // namespace

float poidev(float xm, long* seed) {
    const PoissonTerms& terms = poissonTerms(xm);
    const float g = terms.g;
    float em, t, y;
    if (xm < 12.0f) {
        // The product of uniforms until it is at most g. The first comes
        // through ran3 (which may seed); the others straight from the
        // generator's sweep, its place held here.
        em = 0;
        t = static_cast<float>(ran3(seed));
        random_detail::SubtractiveState& state = random_detail::generator;
        // From here until inext is written back, ran3 must not be called: it would hand out values
        // that this loop has already taken.
        int at = state.inext;
        // With mean 1, g is about 0.368; uniforms of 0.8, 0.6 and 0.5 give the products 0.8, 0.48
        // and 0.24, so the loop stops with em = 2. A mean of 0 has g = 1 and gives 0 at once.
        while (t > g) {
            if (at == 55) {
                random_detail::nextSweep(state);
                at = 0;
            }
            ++em;
            t *= static_cast<float>(state.ma[++at] * 1.0e-9);
        }
        state.inext = at;
    } else {
        const float sq = terms.sq, alxm = terms.alxm;
        // Rejection for larger means: a candidate comes from a Lorentzian curve of width sq around
        // the mean, is cut to a whole number and is kept with probability t. The factor 0.9 holds
        // t to 1 or less, which the method needs.
        do {
            do {
                y = static_cast<float>(std::tan(Pi * ran3(seed)));
                em = sq * y + xm;
            } while (em < 0.0f);
            em = std::floor(em);
            t = static_cast<float>(0.9 * (1.0 + y * y) * std::exp(em * alxm - wholeLogGamma(em + 1.0f) - g));
        } while (ran3(seed) > t);
    }
    return em;
}

// Picks one of three ways: fewer than 25 trials are played one by one, a mean below 1 is drawn as
// a Poisson count, and the rest goes by rejection. The logarithms stay in m between calls and are
// renewed when the trials or the probability change.
template <class Real>
Real binomialDeviate(BinomialMemory<Real>& m, Real pp, int n, long* seed) {
    // The work is done with the smaller of the two probabilities and turned round at the end: with
    // pp = 0.8 and n = 10 it uses 0.2, and a count of 3 is returned as 7.
    Real p = pp <= Real(0.5) ? pp : Real(1) - pp;
    Real am = n * p;
    Real result;
    if (n < 25) {
        result = 0;
        for (int j = 1; j <= n; ++j)
            if (ran3(seed) < p) ++result;
    } else if (am < Real(1)) {
        if (am != m.lastMean) {
            m.lastMean = am;
            m.expMinusMean = std::exp(-am);
        }
        const Real g = m.expMinusMean;
        Real t = 1;
        int j;
        for (j = 0; j <= n; ++j) {
            t *= static_cast<Real>(ran3(seed));
            if (t < g) break;
        }
        // If the product never falls below g, the loop ends with j = n + 1, which is cut to the n
        // trials there are.
        result = static_cast<Real>(j <= n ? j : n);
    } else {
        if (n != m.lastTrials) {
            m.trials = static_cast<Real>(n);
            m.logGammaTrials = static_cast<Real>(wholeLogGamma(m.trials + Real(1)));
            m.lastTrials = n;
        }
        if (p != m.lastProbability) {
            m.complement = Real(1) - p;
            m.logP = std::log(p);
            m.logComplement = std::log(m.complement);
            m.lastProbability = p;
        }
        Real sq = std::sqrt(Real(2) * am * m.complement);
        Real em, t, y;
        do {
            // Candidates are held to 0 <= em < n + 1, so that the floor is a possible count and
            // the log gammas below get arguments of 1 or more.
            do {
                y = static_cast<Real>(std::tan(Pi * ran3(seed)));
                em = sq * y + am;
            } while (em < Real(0) || em >= m.trials + Real(1));
            em = std::floor(em);
            t = static_cast<Real>(1.2 * sq * (1.0 + y * y) *
                                  std::exp(m.logGammaTrials - wholeLogGamma(em + Real(1)) -
                                           wholeLogGamma(m.trials - em + Real(1)) + em * m.logP +
                                           (m.trials - em) * m.logComplement));
        } while (ran3(seed) > t);
        result = em;
    }
    if (p != pp) result = n - result;
    return result;
}

// The body of the template stands in this file, so the types that others link against are made
// here.
template float binomialDeviate<float>(BinomialMemory<float>&, float, int, long*);
template double binomialDeviate<double>(BinomialMemory<double>&, double, int, long*);

float bnldev(float pp, int n) {
    static BinomialMemory<float> memory;
    long one = 1;
    return binomialDeviate(memory, pp, n, &one);
}

double igamma_dev(int ia) {
    if (ia < 1) endProgram("\nError: arg of igamma_dev was <1\n", 1);
    long one = 1;
    // The sum of ia exponential deviates is minus the log of a product of ia uniforms: for ia = 3,
    // uniforms of 0.5, 0.4 and 0.5 give -ln 0.1, about 2.303.
    if (ia < 6) {
        double x = 1.0;
        for (int j = 1; j <= ia; ++j) x *= ran3(&one);
        return -std::log(x);
    }
    double am = ia - 1, s = std::sqrt(2.0 * am + 1.0), x, y, e;
    do {
        do {
            double v1, v2;
            // A point drawn evenly in the unit circle has a ratio v2 / v1 that is the tangent of
            // an even angle, which spares a call to tan.
            do {
                v1 = 2.0 * ran3(&one) - 1.0;
                v2 = 2.0 * ran3(&one) - 1.0;
            } while (v1 * v1 + v2 * v2 > 1.0);
            y = v2 / v1;
            x = s * y + am;
        } while (x <= 0.0);
        e = (1.0 + y * y) * std::exp(am * std::log(x / am) - s * y);
    } while (ran3(&one) > e);
    return x;
}

namespace {

// The fractional-shape part (0 < f < 1) of a gamma deviate, by rejection.
double gammaFractionDeviate(double f, long* seed) {
    double b = (E + f) / E;
    for (;;) {
        // p runs from 0 to b. Up to 1 it picks the power curve near 0, and beyond 1 the
        // exponential tail, where y is above 1; in both cases the acceptance bound stays within 1.
        double p = b * ran3(seed);
        double y;
        if (p <= 1.0) {
            y = std::pow(p, 1.0 / f);
            if (ran3(seed) <= std::exp(-y)) return y;
        } else {
            y = -std::log((b - p) / f);
            if (ran3(seed) <= std::pow(y, f - 1.0)) return y;
        }
    }
}

}  // namespace

// Gamma deviates add up by shape: 2.3 is drawn as igamma_dev(2) plus a deviate of shape 0.3. The
// seed pointer serves the fractional part alone.
double gammaDeviate(double a, long* seed) {
    int k = static_cast<int>(std::floor(a));
    double f = a - k;
    double g = 0.0;
    if (k > 0) {
        g = igamma_dev(k);
        // A whole shape must leave here, since the fractional part divides by f.
        if (f == 0.0) return g;
    }
    return gammaFractionDeviate(f, seed) + g;
}

double gamma_dev(double a) {
    if (a <= 0) endProgram("\ngamma_dev: parameter must be positive\n", 1);
    long one = 1;
    return gammaDeviate(a, &one);
}

// Approximates n equally likely gamma weights from the middles of n slices of a sorted sample.
// With n = 4 the step is 250000, and the places are 125000, 375000, 625000 and 875000. The sample
// is drawn even when n is 0, which moves the generator on.
void init_gamma_weights(double* w, int n, double a) {
    constexpr int Draws = 1000000;
    double* sorted = new (std::nothrow) double[Draws];
    if (sorted == nullptr) endProgram("Memory allocation error, exiting ...\n", 1);
    for (int i = 0; i < Draws; ++i) sorted[i] = gamma_dev(a);
    quicksortP(0, Draws - 1, sorted);
    if (n > 0) {
        int step = Draws / n;
        for (int j = 0; j < n; ++j) {
            long i = step / 2 + static_cast<long>(j) * step;
            if (i >= Draws) break;
            w[j] = sorted[i];
        }
    }
    delete[] sorted;
}

void init_gamma_weights(double* w, int n, double a, int ncat) {
    if (n <= 0) return;
    double* rates = new (std::nothrow) double[n];
    // Rates4Sites uses the first three stretches of ncat values: rates, class probabilities and
    // the running sums of MultiNomial.
    double* work = new (std::nothrow) double[4 * std::max(ncat, 1)];
    if (rates == nullptr || work == nullptr) {
        delete[] rates;
        delete[] work;
        endProgram("Memory allocation error, exiting ...\n", 1);
    }
    Rates4Sites(rates, a, ncat, n, 0, work);
    // Sorted, so that w ascends whichever way the rates were made.
    quicksortP(0, n - 1, rates);
    std::copy(rates, rates + n, w);
    delete[] rates;
    delete[] work;
}

void quicksortP(int l, int r, double* x) {
    // Both ends are inclusive, hence the + 1; a range of one element or none is left alone.
    if (r > l) std::sort(x + l, x + r + 1);
}

// Gives ls rates in one of three ways: all 1 for alpha 0, K classes with random counts for K above
// 1, else one gamma deviate for each site, divided by alpha so that its mean is 1.
int Rates4Sites(double* rates, double alpha, int K, int ls, int /*cdf*/, double* space) {
    if (alpha == 0) {
        for (int i = 0; i < ls; ++i) rates[i] = 1;
    } else if (K > 1) {
        double* r = space;
        double* freq = space + K;
        DiscreteGamma(freq, r, alpha, alpha, K, 0);
        std::vector<int> counts(K);
        MultiNomial(ls, K, freq, counts.data(), space + 2 * K);
        int at = 0;
        // The counts add up to ls, so this fills rates exactly, with equal rates standing
        // together.
        for (int k = 0; k < K; ++k)
            for (int j = 0; j < counts[k]; ++j) rates[at++] = r[k];
    } else {
        for (int i = 0; i < ls; ++i) rates[i] = rndgamma(alpha) / alpha;
    }
    return 0;
}

// Cuts a gamma distribution into K equally likely classes and gives the mean of each. K must be at
// least 2, because entry K - 2 is read.
int DiscreteGamma(double* freqK, double* rK, double alpha, double beta, int K, int /*median*/) {
    double factor = K * alpha / beta;
    double lnga1 = LnGamma(alpha + 1);
    // freqK serves as work space first: here it holds the K - 1 cut points, obtained from the
    // chi-square distribution with 2 alpha degrees of freedom.
    for (int i = 0; i < K - 1; ++i) freqK[i] = PointChi2((i + 1.0) / K, 2.0 * alpha) / (2.0 * beta);
    // With shape alpha + 1 the incomplete gamma gives the share of the total mean that lies below
    // each cut.
    for (int i = 0; i < K - 1; ++i) freqK[i] = IncompleteGamma(freqK[i] * beta, alpha + 1, lnga1);
    // Differences of neighbouring shares give the class means. The shares add up to 1, so with
    // alpha equal to beta the K rates add up to K and average 1.
    rK[0] = freqK[0] * factor;
    rK[K - 1] = (1 - freqK[K - 2]) * factor;
    for (int i = 1; i < K - 1; ++i) rK[i] = (freqK[i] - freqK[i - 1]) * factor;
    // The work values make way for the result, the probability of each class.
    for (int i = 0; i < K; ++i) freqK[i] = 1.0 / K;
    return 0;
}

double LnGamma(double x) {
    double f = 0;
    // The series below is accurate for large x, so a small x is first raised to 7 or more. For 5,
    // f gathers 5 * 6 = 30, and ln Gamma(5) becomes ln Gamma(7) - ln 30.
    if (x < 7) {
        f = 1;
        double z = x - 1;
        while (++z < 7) f *= z;
        x = z;
        f = -std::log(f);
    }
    double z = 1 / (x * x);
    return f + (x - 0.5) * std::log(x) - x + 0.918938533204673 +
           (((-0.000595238095238 * z + 0.000793650793651) * z - 0.002777777777778) * z + 0.083333333333333) / x;
}

// The share of a gamma distribution of shape alpha below x. The caller hands over ln Gamma(alpha)
// and must match it to alpha. A result of -1 reports a bad argument, which PointChi2 tests for.
double IncompleteGamma(double x, double alpha, double ln_gamma_alpha) {
    constexpr double Accurate = 1e-8, Overflow = 1e30;
    if (x == 0) return 0;
    if (x < 0 || alpha <= 0) return -1;
    double factor = std::exp(alpha * std::log(x) - x - ln_gamma_alpha);
    if (x <= 1 || x < alpha) {
        // Series expansion.
        double gin = 1, term = 1, rn = alpha;
        do {
            ++rn;
            term *= x / rn;
            gin += term;
        } while (term > Accurate);
        return gin * factor / alpha;
    }
    // Continued fraction.
    double a = 1 - alpha, b = a + x + 1, term = 0;
    // Holds numerator and denominator pairs of successive estimates of the fraction, the newest in
    // pn[4] and pn[5].
    double pn[6] = {1, x, x + 1, x * b, 0, 0};
    double gin = pn[2] / pn[3];
    for (;;) {
        ++a;
        b += 2;
        ++term;
        double an = a * term;
        for (int i = 0; i < 2; ++i) pn[i + 4] = b * pn[i + 2] - an * pn[i];
        if (pn[5] != 0) {
            double rn = pn[4] / pn[5];
            double dif = std::fabs(gin - rn);
            // Converged: the last estimate before this one stands.
            if (dif <= Accurate && dif <= Accurate * rn) return 1 - factor * gin;
            gin = rn;
        }
        for (int i = 0; i < 4; ++i) pn[i] = pn[i + 2];
        // The recurrence makes these values grow without limit. Dividing all four by the same
        // number leaves their ratios alone and keeps them finite.
        if (std::fabs(pn[4]) >= Overflow)
            for (int i = 0; i < 4; ++i) pn[i] /= Overflow;
    }
}

double PointNormal(double prob) {
    constexpr double a0 = -0.322232431088, a1 = -1, a2 = -0.342242088547, a3 = -0.0204231210245,
                     a4 = -0.0000453642210148;
    constexpr double b0 = 0.099348462606, b1 = 0.588581570495, b2 = 0.531103462366, b3 = 0.10353775285,
                     b4 = 0.0038560700634;
    // The curve is symmetrical, so the smaller tail is worked out and the sign set at the end:
    // 0.975 uses 0.025 and gives about 1.96.
    double p1 = prob < 0.5 ? prob : 1 - prob;
    if (p1 < 1e-20) return -9999;
    double y = std::sqrt(std::log(1 / (p1 * p1)));
    double z = y + ((((y * a4 + a3) * y + a2) * y + a1) * y + a0) / ((((y * b4 + b3) * y + b2) * y + b1) * y + b0);
    return prob < 0.5 ? -z : z;
}

// The chi-square value with v degrees of freedom below which a share prob lies. A first guess,
// chosen by the size of v and prob, is refined until a step changes it by less than about one part
// in two million.
double PointChi2(double prob, double v) {
    constexpr double Tolerance = 0.5e-6, Ln2 = 0.6931471805;
    if (prob < 0.000002) return 0;
    if (prob > 0.999998) return 9999;
    if (v <= 0) return -1;
    double p = prob;
    double g = LnGamma(v / 2);
    double xx = v / 2, c = xx - 1, ch;
    if (v < -1.24 * std::log(p)) {
        // Small chi-square.
        ch = std::pow(p * xx * std::exp(g + xx * Ln2), 1 / xx);
        // A guess this close to 0 is returned as it is.
        if (ch - Tolerance < 0) return ch;
    } else if (v <= 0.32) {
        ch = 0.4;
        double a = std::log(1 - p), q;
        do {
            q = ch;
            double p1 = 1 + ch * (4.67 + ch);
            double p2 = ch * (6.73 + ch * (6.66 + ch));
            double t = -0.5 + (4.67 + 2 * ch) / p1 - (6.73 + ch * (13.32 + 3 * ch)) / p2;
            ch -= (1 - std::exp(a + g + 0.5 * ch + c * Ln2) * p2 / p1) / t;
        } while (std::fabs(q / ch - 1) - 0.01 > 0);
    } else {
        double x = PointNormal(p);
        double p1 = 0.222222 / v;
        // Starts from the normal quantile by the Wilson-Hilferty cube; a guess far in the upper
        // tail is replaced by one for that tail.
        ch = v * std::pow(x * std::sqrt(p1) + 1 - p1, 3.0);
        if (ch > 2.2 * v + 6) ch = -2 * (std::log(1 - p) - c * std::log(0.5 * ch) + g);
    }
    double q;
    do {
        q = ch;
        double p1 = 0.5 * ch;
        double t = IncompleteGamma(p1, xx, g);
        if (t < 0) {
            logFile << "\nerr IncompleteGamma\n";
            return -1;
        }
        // The share still missing at the present ch; its sign gives the direction of the step
        // below.
        double p2 = p - t;
        t = p2 * std::exp(xx * Ln2 + g + p1 - c * std::log(ch));
        double b = t / ch, a = 0.5 * t - b * c;
        double s1 = (210 + a * (140 + a * (105 + a * (84 + a * (70 + 60 * a))))) / 420;
        double s2 = (420 + a * (735 + a * (966 + a * (1141 + 1278 * a)))) / 2520;
        double s3 = (210 + a * (462 + a * (707 + 932 * a))) / 2520;
        double s4 = (252 + a * (672 + 1182 * a) + c * (294 + a * (889 + 1740 * a))) / 5040;
        double s5 = (84 + 264 * a + c * (175 + 606 * a)) / 2520;
        double s6 = (120 + c * (346 + 127 * c)) / 5040;
        ch += t * (1 + 0.5 * t * s1 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))));
    } while (std::fabs(q / ch - 1) > Tolerance);
    return ch;
}

double rndu() {
    // Nothing outside can set these, so each run gets the same sequence here, whatever seed the
    // other generator has.
    static int x = 11, y = 23, z = 137;
    // Gives 171 * x modulo 30269 without a large product: 171 * 177 is 30267, two short of the
    // modulus, which accounts for the second term. A negative result is brought back into range
    // below.
    x = 171 * (x % 177) - 2 * (x / 177);
    y = 172 * (y % 176) - 35 * (y / 176);
    z = 170 * (z % 178) - 63 * (z / 178);
    if (x < 0) x += 30269;
    if (y < 0) y += 30307;
    if (z < 0) z += 30323;
    double u = x / 30269.0 + y / 30307.0 + z / 30323.0;
    // The sum of the three fractions is below 3, and its whole part is dropped.
    return u - static_cast<int>(u);
}

double rndgamma(double s) {
    if (s <= 0) {
        logFile << "vkt gamma..\n";
        return 0;
    }
    // Shapes below and above 1 have a method each; shape 1 is the exponential distribution.
    if (s < 1) return rndgamma1(s);
    if (s > 1) return rndgamma2(s);
    return -std::log(rndu());
}

double rndgamma1(double s) {
    static double a, p, uf, ss = 10, d;
    // The terms for s are kept between calls. The starting ss of 10 lies outside the shapes that
    // rndgamma sends here, so its first call works them out.
    if (s != ss) {
        a = 1 - s;
        p = a / (a + s * std::exp(-a));
        uf = p * std::pow(1e-37 / a, s);
        d = a * std::log(a);
        ss = s;
    }
    for (;;) {
        double r = rndu(), x, w;
        if (r > p) {
            x = a - std::log((1 - r) / (1 - p));
            w = a * std::log(x) - d;
        } else if (r > uf) {
            x = a * std::pow(r / p, 1 / s);
            w = x;
        } else {
            return 0;
        }
        r = rndu();
        // The cheap comparisons come first, and the logarithm is taken only when they cannot
        // settle whether x is refused.
        if (1 - r <= w && r > 0 && (r * (w + 1) >= 1 || -std::log(r) <= w)) continue;
        return x;
    }
}

double rndgamma2(double s) {
    static double ss = 0, b, h;
    if (s != ss) {
        b = s - 1;
        h = std::sqrt(3 * s - 0.75);
        ss = s;
    }
    for (;;) {
        double r, g, f, x;
        // A uniform of 0 makes f minus infinity, and x is then refused like any other value of 0
        // or less.
        do {
            r = rndu();
            g = r - r * r;
            f = (r - 0.5) * h / std::sqrt(g);
            x = b + f;
        } while (x <= 0);
        r = rndu();
        double d = 64 * r * r * g * g * g;
        // The first test accepts most candidates without the logarithms of the second, which is
        // the exact one.
        if (d * x < x - 2 * f * f || std::log(d) < 2 * (b * std::log(x / b) - f)) return x;
    }
}

int xtoy(const double* x, double* y, int n) {
    std::copy(x, x + n, y);
    return 0;
}

// Drops n draws into ncat classes by their running sums. space must hold ncat values, and prob
// itself is left unchanged.
int MultiNomial(int n, int ncat, const double* prob, int* nobs, double* space) {
    int start[5] = {0, 0, 0, 0, 0};
    double* cumulative = space;
    for (int i = 0; i < ncat; ++i) nobs[i] = 0;
    xtoy(prob, cumulative, ncat);
    for (int i = 1; i < ncat; ++i) cumulative[i] += cumulative[i - 1];
    if (std::fabs(cumulative[ncat - 1] - 1) > 1e-5) logFile << "sum P!=1 in MultiNomial\n";
    // With many classes the search starts from one of five marks. For 32 equal classes start[2] is
    // 11, so a draw of 0.47 begins there and ends at class 15. Each mark is a class whose sum is
    // still below j / 5, so no class is skipped; a mark of -1 is raised to 0 when used.
    if (ncat > 20) {
        for (int j = 1, i = 0; j < 5; ++j) {
            while (i < ncat && cumulative[i] < j / 5.0) ++i;
            start[j] = i - 1;
        }
    }
    for (int draw = 0; draw < n; ++draw) {
        double r = rndu();
        int j = ncat > 20 ? std::max(start[static_cast<int>(r * 5)], 0) : 0;
        while (j < ncat && r >= cumulative[j]) ++j;
        // Rounding may leave the last sum just below 1. A draw beyond it goes to the last class,
        // so the counts add up to n.
        ++nobs[j < ncat ? j : ncat - 1];
    }
    return 0;
}

}  // namespace tarnwick
