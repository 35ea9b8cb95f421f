#include "foundation/my_array_as_vector.h"

#include <cstdio>
#include <cstdlib>

namespace ombrecalc {

namespace array_detail {

// Statistics of a half-built state must never look like a finished run, so
// the end is loud and unsuccessful.
void out_of_memory(const char* where) {
    std::fprintf(stderr, "ombrecalc: not enough memory in %s\n", where);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

}  // namespace array_detail

}  // namespace ombrecalc
