#include "project/external_files.h"

#include "foundation/conversions.h"
#include "foundation/key_value.h"

namespace ombrecalc {

bool open_external_file(const my_string& line, const my_string& folder, const char* key, int lineNumber,
                        std::ifstream& file) {
    my_string name;
    if (!getQuotedString(line, name, key, lineNumber)) {
        file.setstate(std::ios::failbit);
        return false;
    }
    my_string path = detectFullPathInFileName(name) ? name : folder + name;
    file.open(path.c_str());
    return file.is_open();
}

}  // namespace ombrecalc
