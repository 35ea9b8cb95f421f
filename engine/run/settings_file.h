#ifndef OMBRECALC_SETTINGS_FILE_H
#define OMBRECALC_SETTINGS_FILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/my_string.h"

namespace ombrecalc {

// The text of a settings file, read once, and the key lookup over it. The
// file has no syntax of its own: for a key, the value is the text after the
// first '=' of the first line that contains the key (exact case, anywhere in
// the line) and has text after that '=' within its first `size` positions.
// Blanks and a carriage return are part of the value.
class SettingsFile {
public:
    // The lines as the engine's line reader gives them; a line of 150000
    // characters or more is kept in its first 149999 and ends the text. A file
    // that cannot be opened has no lines.
    explicit SettingsFile(const char* fileName);

    bool opened() const { return _opened; }
    // True with the value when the key is found; false with an empty value.
    bool lookup(const char* key, int size, my_string& value) const;

private:
    // The lines one after the other, each ended by '\n' (no key holds one,
    // so a key found in the text lies within one line), and where each
    // begins.
    std::string _text;
    std::vector<std::size_t> _starts;
    bool _opened = false;
};

// The lookup of one key in the named file, reading the file for it: 1 with
// the value, 0 with an empty value when the key is not found or the file
// cannot be opened. The section and the default text are not used.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultText, my_string& value,
                            const int& size, const char* fileName);

}  // namespace ombrecalc

#endif
