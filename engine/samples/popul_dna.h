#ifndef OMBRECALC_POPUL_DNA_H
#define OMBRECALC_POPUL_DNA_H

#include <array>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of aligned DNA sequences.
class PopulDNA : public PopGenetics {
public:
    PopulDNA();
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulDNA(const Population& source);

    // The DNA part of a new sample.
    void initialize_DNA();

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    double deletionWeight = 1.0;
    double transitionWeight = 1.0;
    double transversionWeight = 1.0;
    int numTransitions = 0;
    int numTransversions = 0;
    int numSubstitutions = 0;
    int numIndels = 0;
    int numTransitionSites = 0;
    int numTransversionSites = 0;
    int numSubstitutionSites = 0;
    int numIndelSites = 0;
    int numObservedSites = 0;
    // The IUPAC ambiguity codes.
    MY_TArrayAsVector<char> ambiguityCodes{10, 10};
    std::vector<int> siteHasTransition;
    std::vector<int> siteTransversionState;
    std::vector<int> siteHasIndel;
    std::vector<int> siteHasAmbiguityConflict;
    // Bases in the order C, T, A, G.
    std::array<std::array<double, 4>, 4> pairStateFreqs{};
    std::array<double, 4> nucleotideComposition{};
    double gcContent = 0.0;
    double pairDistance = 0.0;
    double pairDistanceVariance = 0.0;
    double gammaA = 0.0;
    int distanceMethod = 0;
    // The pairwise distance selected by distanceMethod; none until chosen.
    int (PopulDNA::*distanceFunction)(const char* first, const char* second) = nullptr;
};

}  // namespace ombrecalc

#endif
