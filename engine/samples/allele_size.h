#ifndef OMBRECALC_ALLELE_SIZE_H
#define OMBRECALC_ALLELE_SIZE_H

#include <climits>
#include <cstddef>
#include <string_view>

#include "foundation/my_string.h"

namespace ombrecalc {

// The size of a microsatellite allele: its name, blanks and tabs around it
// apart, read by the one number reader as a whole number ("152", "200 " as
// the selection scan writes them, "152.0"); 0 for a name that is none (the
// missing-data character), INT_MIN for one beyond the int range. The
// project reader lets no other name through for MICROSAT data.
int allele_size(std::string_view name);
inline int allele_size(const my_string& name) {
    return allele_size(std::string_view(name.c_str(), static_cast<std::size_t>(name.length())));
}

// The range max - min of sizes, INT_MIN when it leaves the int range.
inline int allele_range(int min, int max) {
    const long long range = static_cast<long long>(max) - min;
    return range < INT_MIN || range > INT_MAX ? INT_MIN : static_cast<int>(range);
}

}  // namespace ombrecalc

#endif
