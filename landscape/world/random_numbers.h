#ifndef TARNWICK_RANDOM_NUMBERS_H
#define TARNWICK_RANDOM_NUMBERS_H

// Every random quantity of the simulator: one subtractive uniform generator
// (ran3) with a single process-wide state, seeded afresh when the World is
// made, the deviates built on it, and the discrete-gamma machinery
// of the site rates, which runs on a second, fixed generator (rndu).
// Diagnostics go to the log file; fatal conditions end the program.

#include <cstdint>

namespace tarnwick {

// The engine's seed variable: it holds 1, so every draw continues the one
// sequence.
extern long idum;

namespace random_detail {

// The subtractive generator's state. A draw takes the next value of the
// sweep over ma[1..55]; the whole sweep is made when its first value is
// due, which gives the same values as making each when it is drawn (only
// ran3 reads the state).
struct SubtractiveState {
    int ma[56] = {};
    // The place of the last value drawn; 55 when a new sweep is due.
    int inext = 55;
    int iff = 0;
};
extern SubtractiveState generator;
void seedGenerator(long* seed);
// ma[i] -= ma[i + 31] (i + 31 taken in 1..55, in place, in order), each
// difference kept in [0, 10^9).
void nextSweep(SubtractiveState& g);

}  // namespace random_detail

// Uniform in [0, 1). A negative *seed (or the first call) reinitialises the
// generator from it and sets *seed to 1; any other value continues.
inline double ran3(long* seed) {
    random_detail::SubtractiveState& g = random_detail::generator;
    if (*seed < 0 || g.iff == 0) random_detail::seedGenerator(seed);
    if (g.inext == 55) random_detail::nextSweep(g);
    return g.ma[++g.inext] * 1.0e-9;
}

// A fresh seed for ran3, 1 .. MaxClockSeed - 1, that differs between
// processes started at the same moment: drawn from the system's entropy
// source, mixed with the clock's nanoseconds and the process id.
int get_randomSeedFromCurrentTime();
// The mixing of that seed: every seed magnitude below ran3's modulus gives
// a starting state of its own.
constexpr int MaxClockSeed = 1000000000;
int seedFromEntropy(std::uint64_t nanoseconds, std::uint64_t process, std::uint64_t entropy);

// For tests and benchmarks only: makes initialize_ran3 seed with -n in place
// of the clock seed (n > 0; 0 restores the clock).
void fixRandomSeed(long n);

// Writes the log header and the seed line and seeds ran3 from the clock
// (the World passes 1); consumes the first uniform of the sequence.
void initialize_ran3(long seed);

// Uniform integer in 0 .. n-1.
long rand_long(const long& n);

// Poisson deviate of mean xm: product method below 12, rejection from 12.
float poidev(float xm, long* seed);
// Binomial deviate of n trials with probability pp (running sequence).
float bnldev(float pp, int n);
// ln Gamma(xx) for xx > 0.
double gammln(double xx);

// Gamma deviate of shape a and scale 1 (running sequence); a <= 0 ends the
// program with status 1.
double gamma_dev(double a);
// Gamma deviate of integer shape ia; ia < 1 ends the program with status 1.
double igamma_dev(int ia);
// A gamma deviate of shape a > 0: igamma_dev for its whole part (running
// sequence), the rejection method for its fraction with uniforms on *seed.
double gammaDeviate(double a, long* seed);

// Remembered trial count and probability of a binomial deviate, with the
// terms derived from them.
template <class Real>
struct BinomialMemory {
    int lastTrials = -1;
    Real lastProbability = -1;
    Real trials = 0, logGammaTrials = 0, complement = 0, logP = 0, logComplement = 0;
    // exp(-n p) of the last small mean.
    Real lastMean = -1, expMinusMean = 0;
};
// The binomial deviate of bnldev in precision Real, its uniforms on *seed.
template <class Real>
Real binomialDeviate(BinomialMemory<Real>& memory, Real pp, int n, long* seed);

// n weights: equally spaced order statistics of 1000000 gamma deviates of
// shape a (not normalised).
void init_gamma_weights(double* w, int n, double a);
// n site rates, sorted ascending: discrete gamma of ncat categories
// (ncat > 1) or continuous gamma.
void init_gamma_weights(double* w, int n, double a, int ncat);
// Sorts x[l..r] ascending, in place.
void quicksortP(int l, int r, double* x);

// ls rates of a gamma of shape alpha: K equal-probability categories drawn
// multinomially (K > 1), else one continuous deviate per site; alpha 0 gives
// rates of 1. space holds at least 4 K doubles.
int Rates4Sites(double* rates, double alpha, int K, int ls, int cdf, double* space);
// Category means rK and frequencies freqK (all 1/K) of the discrete gamma.
int DiscreteGamma(double* freqK, double* rK, double alpha, double beta, int K, int median);
// Percentage point of the chi-square distribution (AS 91): 0 below 2e-6,
// 9999 above 0.999998, -1 for v <= 0 or a failed incomplete gamma.
double PointChi2(double prob, double v);
// Incomplete gamma ratio (AS 32): 0 at x = 0, -1 for x < 0 or alpha <= 0.
double IncompleteGamma(double x, double alpha, double ln_gamma_alpha);
double LnGamma(double x);
// Normal deviate of probability prob (AS 70); -9999 in the far tails.
double PointNormal(double prob);
// Gamma deviate of shape s on rndu; s <= 0 logs and gives 0.
double rndgamma(double s);
double rndgamma1(double s);
double rndgamma2(double s);
// The second uniform generator (AS 183), never reseeded.
double rndu();
// Counts of n draws over ncat categories of probabilities prob, drawn with
// rndu; space holds at least ncat doubles.
int MultiNomial(int n, int ncat, const double* prob, int* nobs, double* space);
int xtoy(const double* x, double* y, int n);

}  // namespace tarnwick

#endif
