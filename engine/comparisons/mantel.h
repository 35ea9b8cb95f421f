#ifndef OMBRECALC_MANTEL_H
#define OMBRECALC_MANTEL_H

#include <iosfwd>

#include "foundation/my_string.h"
#include "project/profile_settings.h"

namespace ombrecalc {

// The Mantel section of a project: the matrices of a Mantel test. This
// version does not read the section yet: a project that has one fails to
// read.
class Mantel {
public:
    Mantel() = default;
    Mantel(const Mantel&) = delete;
    Mantel& operator=(const Mantel&) = delete;

    // Reads the section from the line after its header to the end of the
    // input, setting each flag when its key is met. 0 when the section
    // cannot be read, which for now is always.
    int NewOpenMantel(std::istream& in, ProfileSettings& profile, int& lineCounter, my_string& line,
                      bool& matrixSizeMet, bool& yMatrixMet, bool& matrixNumberMet, bool& yMatrixLabelsMet,
                      bool& distMatMantelMet, bool& usedYMatrixLabelsMet);

    // The kind of matrix explained, in lower case.
    my_string y_type{"fst"};
    ProfileSettings own_profile;
};

}  // namespace ombrecalc

#endif
