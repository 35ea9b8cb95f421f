#ifndef OMBRECALC_RANDOM_NUMBERS_H
#define OMBRECALC_RANDOM_NUMBERS_H

namespace ombrecalc {

// The engine's one uniform generator, a subtractive generator over a table
// of 55 integers shared by the whole process, and the deviates drawn from it.
// For a given seed every sequence of draws is reproducible.

// The next uniform value in [0, 1). A negative *seed reseeds the generator
// from it (so does any value on the very first call) and is then set to 1;
// a value of 0 or more changes nothing once the generator is seeded. Seeds
// must lie within +-161803398.
double ran3(long* seed);

// Seeds the generator for a project run: from the clock for a seed of 0 or
// more, from the seed itself when it is negative (the clock again, with a
// warning, when it passes the seed limit). The seed used is written to the
// message stream and to "randseed.txt" in the working folder.
void initialize_ran3(const long& seed);

// A seed from the clocks, below 2000000 in magnitude.
long my_rand();

// A uniform integer in 0 .. *n - 1; 0 for a bound below 1. The bound is
// never written.
long rand_long(const long* n);

// index[0] .. index[n-1] drawn uniformly from 0 .. n-1, with replacement.
void bootstrap_index(int* index, const int& n);

// A count k reached with probability p^k; 0 without a draw when p < 1e-10
// or p equals 1.
int geometric(const double& p);
// The count geometric gives for the draw u. A draw of exactly 0 counts as
// the smallest positive draw, 1e-9; counts beyond the int range are cut to it.
int geometric_count(double u, double p);

// Gamma deviates of shape n (integer) or a (real) and scale 1; 0 without a
// draw for a shape below 1 (integer) or not above 0 (real).
double igamma_dev(int n);
double gamma_dev(double a);

// A Poisson count of the given mean, in single precision; every draw is made
// with *seed. A mean that is not a finite number gives 0 without a draw.
long poidev(float mean, long* seed);

}  // namespace ombrecalc

#endif
