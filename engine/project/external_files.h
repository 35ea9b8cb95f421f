#ifndef OMBRECALC_EXTERNAL_FILES_H
#define OMBRECALC_EXTERNAL_FILES_H

#include <fstream>

#include "foundation/my_string.h"

namespace ombrecalc {

// Opens the data file an EXTERN value of a project line names: the quoted
// name, itself when it begins with a slash, else after the project's folder.
// False when the name is not quoted or the file cannot be opened (the
// stream is then left failed).
bool open_external_file(const my_string& line, const my_string& folder, const char* key, int lineNumber,
                        std::ifstream& file);

}  // namespace ombrecalc

#endif
