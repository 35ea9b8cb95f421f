#ifndef OMBRECALC_NUMERIC_H
#define OMBRECALC_NUMERIC_H

namespace ombrecalc {

// Special functions of the engine's statistics. They never throw: a bad
// argument is reported as a numerical error (message 105) and a neutral value
// returned. The chi-square tail and the incomplete gamma function work in
// single precision on purpose.

// ln Gamma(x) for x > 0 (six-term Lanczos approximation).
double gammln(double x);
// ln(n!); 0 for n <= 1. Values up to 100 are computed once per process.
double factln(int n);
// ln(n!) in extended precision, with a cache of its own.
long double factlnl(int n);

// The probability that a chi-square variable with df degrees of freedom
// exceeds chi2; -1 for a negative chi2 or df <= 0.
float Prob_of_chi_sq(float df, float chi2);
// *gln = ln Gamma(a); *gamser = P(a, x) by its series. When the series has
// not converged after 100 terms, the partial sum is the result.
void gser(float* gamser, float a, float x, float* gln);
// *gln = ln Gamma(a); *gammcf = Q(a, x) by its continued fraction.
void gcf(float* gammcf, float a, float x, float* gln);

}  // namespace ombrecalc

#endif
