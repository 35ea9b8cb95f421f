#ifndef OMBRECALC_MOLECULAR_DIVERSITY_H
#define OMBRECALC_MOLECULAR_DIVERSITY_H

namespace ombrecalc {

// The mean number of pairwise differences pi and the mean over the usable
// loci (or sites) pi / L, each with its standard deviation (sampling plus
// stochastic variance).
struct MolecularDiversity {
    double pi = 0.0;
    double piSd = 0.0;
    double perLocus = 0.0;
    double perLocusSd = 0.0;

    // The four estimates into a sample's fields.
    void store(double& mean, double& meanSd, double& meanPerLocus, double& meanPerLocusSd) const {
        mean = pi;
        meanSd = piSd;
        meanPerLocus = perLocus;
        meanPerLocusSd = perLocusSd;
    }
};

// From S, the distances summed over all pairs of the n gene copies, and L
// usable loci. Everything 0 when n is not above 1 (or not a number) or L is
// 0.
MolecularDiversity molecular_diversity(double S, double n, int L);

}  // namespace ombrecalc

#endif
