#ifndef OMBRECALC_EXTERNAL_FILES_H
#define OMBRECALC_EXTERNAL_FILES_H

#include <fstream>

#include "foundation/my_string.h"

namespace ombrecalc {

enum class ExternalFile { opened, not_opened, refused };
// Opens the data file an EXTERN value of a project line names: the quoted
// name, itself when it begins with a slash, else after the project's folder.
// not_opened when the name is not quoted or the file cannot be opened (a
// detail line of the message stream names the file as looked for);
// refused (reported, see check_external_file) when it holds a closing brace
// or an overlong line, reported from `where`, or cannot be read (a folder). The stream is left failed
// unless the file opened.
ExternalFile open_external_file(const my_string& line, const my_string& folder, const char* key, int lineNumber,
                                std::ifstream& file, const char* where);

}  // namespace ombrecalc

#endif
