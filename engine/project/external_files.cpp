/*
 * Finds the quoted file name in a project line, builds its path, opens it and has its contents
 * checked before the caller reads from the stream.
 */
#include "project/external_files.h"

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/tokeniser.h"

namespace ombrecalc {

ExternalFile open_external_file(const my_string& line, const my_string& folder, const char* key, int lineNumber,
                                std::ifstream& file, const char* where) {
    my_string name;
    if (!getQuotedString(line, name, key, lineNumber)) {
        file.setstate(std::ios::failbit);
        return ExternalFile::not_opened;
    }
    // Folder and name are joined with nothing between them, so the folder must bring its own
    // trailing slash.
    my_string path = detectFullPathInFileName(name) ? name : folder + name;
    file.open(path.c_str());
    if (!file.is_open()) {
        *_AOS_ << "\tProject file, Line #" << lineNumber << " : the external file '" << path.c_str()
               << "' cannot be opened\n";
        return ExternalFile::not_opened;
    }
    if (check_external_file(file, path.c_str(), where)) return ExternalFile::opened;
    // Closing does not mark the stream failed, so the bit is set by hand.
    file.close();
    file.setstate(std::ios::failbit);
    return ExternalFile::refused;
}

}  // namespace ombrecalc
