#ifndef OMBRECALC_HAPL_FREQ_H
#define OMBRECALC_HAPL_FREQ_H

#include "foundation/my_array_as_vector.h"

namespace ombrecalc {

// One allele or haplotype class of a frequency list: its count (or relative
// frequency), that value squared, and two working values.
struct AHaplFreq {
    AHaplFreq() = default;
    AHaplFreq(double frequency, double squared, double third = 0.0, double fourth = 0.0)
        : values{frequency, squared, third, fourth} {}

    double frequency() const { return values[0]; }

    // The list keeps its classes by decreasing frequency: "less" here means
    // "more frequent", so equal frequencies stay in the order of insertion.
    bool operator<(const AHaplFreq& other) const { return values[0] > other.values[0]; }

    double values[4] = {0.0, 0.0, 0.0, 0.0};
};

// Classes by decreasing frequency; the list owns its records.
using FrequencyList = MY_TISArrayAsVector<AHaplFreq>;

}  // namespace ombrecalc

#endif
