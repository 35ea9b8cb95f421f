/*
 * Averages a summed distance S over the n (n - 1) / 2 pairs, then over L; each standard deviation
 * comes from a variance quadratic in its own mean.
 */
#include "samples/molecular_diversity.h"

#include <cmath>

namespace ombrecalc {

namespace {

// A variance that is negative or not a number gives 0.
double root(double variance) { return variance > 0.0 ? std::sqrt(variance) : 0.0; }

}  // namespace

MolecularDiversity molecular_diversity(double S, double n, int L) {
    MolecularDiversity d;
    if (!(n > 1.0) || L == 0) return d;
    const double l = L;
    d.pi = S / (n * (n - 1.0) / 2.0);
    d.piSd = root((3.0 * n * (n + 1.0) * d.pi + 2.0 * (n * n + n + 3.0) * d.pi * d.pi) / (11.0 * n * n - 7.0 * n + 6.0));
    d.perLocus = d.pi / l;
    d.perLocusSd = root((n + 1.0) * d.perLocus / (3.0 * (n - 1.0) * l) +
                        2.0 * (n * n + n + 3.0) * d.perLocus * d.perLocus / (9.0 * n * (n - 1.0)));
    return d;
}

}  // namespace ombrecalc
