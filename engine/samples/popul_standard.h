#ifndef OMBRECALC_POPUL_STANDARD_H
#define OMBRECALC_POPUL_STANDARD_H

#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of standard data (allele names) or of frequency data.
class PopulStandard : public PopGenetics {
public:
    PopulStandard() = default;
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulStandard(const Population& source) : PopulStandard() {
        if (&source != this) Population::operator=(source);
    }

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    // A standard sample's mean number of pairwise differences.
    double meanPairwiseAlleleDiff = 0.0;
    double meanPairwiseAlleleDiffSd = 0.0;
};

}  // namespace ombrecalc

#endif
