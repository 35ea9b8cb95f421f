/*
 * Converts an allele name to an int size; a name that itself reads as 0 or INT_MIN gives the same
 * result as a failed reading.
 */
#include "samples/allele_size.h"

#include <climits>

#include "foundation/number_text.h"

namespace ombrecalc {

int allele_size(std::string_view name) {
    long long size = 0;
    switch (read_whole(trimmed_number(name), INT_MIN, INT_MAX, size)) {
        case NumberText::read: return static_cast<int>(size);
        case NumberText::out_of_range: return INT_MIN;
        case NumberText::not_a_number: break;
    }
    return 0;
}

}  // namespace ombrecalc
