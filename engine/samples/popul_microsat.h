#ifndef OMBRECALC_POPUL_MICROSAT_H
#define OMBRECALC_POPUL_MICROSAT_H

#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of microsatellite allele sizes.
class PopulMicrosat : public PopGenetics {
public:
    PopulMicrosat() = default;
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulMicrosat(const Population& source) : PopulMicrosat() {
        if (&source != this) Population::operator=(source);
    }

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    // 1: sum of squared size differences.
    int distanceMethod = 1;
};

}  // namespace ombrecalc

#endif
