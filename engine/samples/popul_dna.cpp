/*
 * Constructs DNA samples and resets their results; the constructor from a Population runs the
 * default one first, so codes and defaults are in place before the base data are copied.
 */
#include "samples/popul_dna.h"

#include "foundation/owned_append.h"

namespace ombrecalc {

PopulDNA::PopulDNA() {
    for (char code : {'R', 'Y', 'M', 'K', 'S', 'W', 'H', 'B', 'V', 'D', 'N'})
        if (ambiguityCodes.Add(code) == 0) array_detail::out_of_memory("PopulDNA::PopulDNA()");
    initialize_DNA();
}

PopulDNA::PopulDNA(const Population& source) : PopulDNA() {
    // The assignment resets and copies base-class data only, leaving the DNA fields at their
    // defaults.
    if (&source != this) Population::operator=(source);
}

// Leaves ambiguityCodes alone, so the codes entered at construction survive a later reset.
void PopulDNA::initialize_DNA() {
    PopGenetics::initialize();
    meanGeneDiversity = meanGeneDiversitySd = meanPairwiseDiff = meanPairwiseDiffSd = 0.0;
    deletionWeight = transitionWeight = transversionWeight = 1.0;
    numTransitions = numTransversions = numSubstitutions = numIndels = 0;
    numTransitionSites = numTransversionSites = numSubstitutionSites = numIndelSites = numObservedSites = 0;
    siteHasTransition.clear();
    siteTransversionState.clear();
    siteHasIndel.clear();
    siteHasAmbiguityConflict.clear();
    pairStateFreqs = {};
    nucleotideComposition = {};
    gcContent = pairDistance = pairDistanceVariance = gammaA = 0.0;
    distanceMethod = 0;
    distanceFunction = nullptr;
}

}  // namespace ombrecalc
