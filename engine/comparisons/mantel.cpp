#include "comparisons/mantel.h"

#include <ostream>

#include "foundation/errors.h"

namespace ombrecalc {

int Mantel::NewOpenMantel(std::istream&, ProfileSettings&, int& lineCounter, my_string&, bool&, bool&, bool&, bool&,
                          bool&, bool&) {
    E.error(ERROR, "Mantel::NewOpenMantel()", 197);
    *_AOS_ << "\tProject file, Line #" << lineCounter << " : Mantel sections are not read by this version\n";
    return 0;
}

}  // namespace ombrecalc
