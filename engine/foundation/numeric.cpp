/*
 * Computes the logarithms of the gamma function and of factorials, and the tail probability of the
 * chi-square distribution. The tail function halves its arguments and hands them to a series or a
 * continued fraction, whichever suits their ratio; both scale their result by exp(-x + a ln x - ln
 * Gamma(a)). Bad arguments are reported and answered with a fixed value, so callers always get a
 * return.
 */
#include "foundation/numeric.h"

#include <cmath>
#include <ostream>

#include "foundation/errors.h"

namespace ombrecalc {

namespace {

constexpr int max_iterations = 100;
constexpr float series_epsilon = 3.0e-7f;
// Stands in for a denominator near zero in the continued fraction; its reciprocal, 1e30, still
// fits a float.
constexpr float tiny = 1.0e-30f;
constexpr int cached_factorials = 101;

const double lanczos[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                           -1.231739572450155,    0.001208650973866179, -5.395239384953e-6};
constexpr double lanczos_base = 1.000000000190015;
constexpr double sqrt_two_pi = 2.5066282746310007;

// Sums and products run in long double, but both logarithms are taken of values rounded to double;
// changing that would shift the results.
long double gammln_extended(double x) {
    long double t = static_cast<long double>(x) + 5.5L;
    long double s = lanczos_base;
    for (int k = 0; k < 6; ++k) s += lanczos[k] / (static_cast<long double>(x) + (k + 1));
    double log_t = std::log(static_cast<double>(t));
    double log_term = std::log(static_cast<double>(sqrt_two_pi * s / x));
    return log_term - (t - (static_cast<long double>(x) + 0.5L) * log_t);
}

}  // namespace

double gammln(double x) {
    double t = x + 5.5;
    double s = lanczos_base;
    for (int k = 0; k < 6; ++k) s += lanczos[k] / (x + (k + 1));
    return std::log(sqrt_two_pi * s / x) - (t - (x + 0.5) * std::log(t));
}

double factln(int n) {
    static double cache[cached_factorials];
    if (n < 0) {
        E.error(ERROR, "factln(int n) negative factorial: setting it to zero", 105);
        return 0.0;
    }
    if (n <= 1) return 0.0;
    if (n >= cached_factorials) return gammln(n + 1.0);
    // Zero can mark an empty entry because n is at least 2 here and ln(2!) is already about 0.69.
    if (cache[n] == 0.0) cache[n] = gammln(n + 1.0);
    return cache[n];
}

long double factlnl(int n) {
    static long double cache[cached_factorials];
    if (n < 0) {
        *_AOS_ << "factlnl(int n) negative factorial: setting it to zero" << std::endl;
        return 0.0L;
    }
    if (n <= 1) return 0.0L;
    if (n >= cached_factorials) return gammln_extended(n + 1.0);
    if (cache[n] == 0.0L) cache[n] = gammln_extended(n + 1.0);
    return cache[n];
}

void gser(float* gamser, float a, float x, float* gln) {
    *gln = static_cast<float>(gammln(a));
    // Handled first because the final formula takes the logarithm of x; at x = 0 the probability
    // is 0.
    if (x <= 0.0f) {
        if (x < 0.0f) E.error(ERROR, "gser() x less than 0", 105);
        *gamser = 0.0f;
        return;
    }
    float ap = a;
    float term = 1.0f / a;
    float sum = term;
    bool converged = false;
    for (int j = 1; j <= max_iterations; ++j) {
        ++ap;
        // Term j is the one before times x / (a + j). For a = 1, x = 1 the terms 1, 1/2, 1/6 and
        // so on add up to about 1.718, and the factor exp(-1) makes that 0.632.
        term *= x / ap;
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * series_epsilon) {
            converged = true;
            break;
        }
    }
    if (!converged) E.error(ERROR, "gser() a too large, ITMAX too small ", 105);
    *gamser = static_cast<float>(sum * std::exp(-x + a * std::log(static_cast<double>(x)) - *gln));
}

void gcf(float* gammcf, float a, float x, float* gln) {
    *gln = static_cast<float>(gammln(a));
    float b = x + 1.0f - a;
    float c = 1.0f / tiny;
    float d = 1.0f / b;
    float h = d;
    bool converged = false;
    for (int i = 1; i <= max_iterations; ++i) {
        float an = -i * (i - a);
        b += 2.0f;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        d = 1.0f / d;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        // The ratio of two successive approximations; once it is close enough to 1, further steps
        // no longer change h noticeably.
        float del = d * c;
        h *= del;
        if (std::fabs(del - 1.0f) < series_epsilon) {
            converged = true;
            break;
        }
    }
    if (!converged) E.error(ERROR, "gcf() a too large, ITMAX too small in gcf", 105);
    *gammcf = static_cast<float>(std::exp(-x + a * std::log(static_cast<double>(x)) - *gln) * h);
}

float Prob_of_chi_sq(float df, float chi2) {
    float x = 0.5f * chi2;
    if (x < 0.0f) {
        E.error(ERROR, "Prob_of_chi_sq()  invalid arguments", 105);
        return -1.0f;
    }
    float a = 0.5f * df;
    if (a <= 0.0f) return -1.0f;
    float gln;
    // The series converges quickly for x below a + 1, the fraction above. With df = 4, chi2 = 2
    // gives a = 2, x = 1 and the series, whose complement is returned; chi2 = 10 gives x = 5 and
    // the fraction, which yields the tail directly. As a is positive, x = 0 goes to the series.
    if (static_cast<double>(a) + 1.0 > static_cast<double>(x)) {
        float p;
        gser(&p, a, x, &gln);
        return 1.0f - p;
    }
    float q;
    gcf(&q, a, x, &gln);
    return q;
}

}  // namespace ombrecalc
