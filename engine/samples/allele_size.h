#ifndef OMBRECALC_ALLELE_SIZE_H
#define OMBRECALC_ALLELE_SIZE_H

#include <climits>

#include "foundation/my_string.h"

namespace ombrecalc {

// The size of a microsatellite allele: its name read as a decimal number
// (leading blanks skipped, up to the first character that does not fit, 0
// when no number begins it), rounded half up and truncated toward zero.
// Outside the int range it is INT_MIN.
int allele_size(const my_string& name);

// The size of a microsatellite allele as the distances take it: its name
// read as a decimal number (leading blanks skipped; sign, decimal point,
// exponent, and the words of infinity and not-a-number accepted) up to the
// first character that does not fit; 0 when no number begins it.
double allele_size_value(const my_string& name);

// The range max - min of sizes, INT_MIN when it leaves the int range.
inline int allele_range(int min, int max) {
    const long long range = static_cast<long long>(max) - min;
    return range < INT_MIN || range > INT_MAX ? INT_MIN : static_cast<int>(range);
}

}  // namespace ombrecalc

#endif
