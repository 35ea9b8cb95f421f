#ifndef OMBRECALC_SETTINGS_FILE_H
#define OMBRECALC_SETTINGS_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/my_string.h"

namespace ombrecalc {

// The text of a settings file, read once, and the key lookup over it. For a
// key, the value is the text after the '=' of the first line that begins
// with the key as a whole name (exact case, blanks or tabs before it and
// before the '=') and has text after that '=' within its first `size`
// positions; a longer key's line, or a comment that names the key, is not
// the key's line. Blanks and a carriage return are part of the value.
class SettingsFile {
public:
    // The lines as the engine's line reader gives them; a line of 150000
    // characters or more is kept in its first 149999 and ends the text. A file
    // that cannot be opened has no lines.
    explicit SettingsFile(const char* fileName);

    bool opened() const { return _opened; }
    // True with the value when the key is found; false with an empty value.
    // A key holding a line end is never found.
    bool lookup(const char* key, int size, my_string& value) const;

private:
    // One of 64 bits for each pair of neighbouring characters (hashed) a
    // text holds: a line can hold a key only if it has every bit the key
    // has.
    static std::uint64_t pair_bits(std::string_view text);
    static std::size_t pair_bit(unsigned first, unsigned second) { return (first * 5 + second) & 63; }

    // The lines one after the other, each ended by '\n', and where each
    // begins.
    std::string _text;
    std::vector<std::size_t> _starts;
    // For each pair bit, the lines that have it: one bit per line, in words
    // of 64 lines (_words per pair bit).
    std::vector<std::uint64_t> _lines_with;
    std::size_t _words = 0;
    bool _opened = false;
};

// The lookup of one key in the named file, reading the file for it: 1 with
// the value, 0 with an empty value when the key is not found or the file
// cannot be opened. The section and the default text are not used.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultText, my_string& value,
                            const int& size, const char* fileName);

}  // namespace ombrecalc

#endif
