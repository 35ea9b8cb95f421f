#include "run/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

namespace ombrecalc {

namespace {

// The value of the key's line: one that begins with the key as a whole name
// (after blanks or tabs), then an '=' (after blanks or tabs), with text after
// that '=' within the line's first `size` positions.
bool value_in_line(std::string_view line, std::string_view key, int size, my_string& value) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.compare(start, key.size(), key) != 0) return false;
    const std::size_t equal = line.find_first_not_of(" \t", start + key.size());
    if (equal == std::string_view::npos || line[equal] != '=') return false;
    const std::size_t from = equal + 1;
    const std::size_t to = std::min(line.size(), size > 0 ? static_cast<std::size_t>(size) : 0);
    if (from >= to) return false;
    value = std::string(line.substr(from, to - from)).c_str();
    return true;
}

}  // namespace

SettingsFile::SettingsFile(const char* fileName) {
    std::ifstream in(fileName);
    _opened = static_cast<bool>(in);
    if (!_opened) return;
    my_string line;
    while (!in.fail()) {
        line.read_line(in);
        _starts.push_back(_text.size());
        _text.append(line.c_str(), static_cast<std::size_t>(line.length()));
        _text += '\n';
    }
    const std::size_t lines = _starts.size();
    _words = (lines + 63) / 64;
    _lines_with.assign(64 * _words, 0);
    for (std::size_t i = 0; i < lines; ++i) {
        const std::uint64_t line_bit = std::uint64_t{1} << (i % 64);
        std::uint64_t* const word = _lines_with.data() + i / 64;
        const char* p = _text.data() + _starts[i];
        // The '\n' that ends the line makes no pair.
        const char* const end = _text.data() + (i + 1 < lines ? _starts[i + 1] : _text.size()) - 1;
        if (p == end) continue;
        for (unsigned previous = static_cast<unsigned char>(*p++); p != end; ++p) {
            const unsigned c = static_cast<unsigned char>(*p);
            word[pair_bit(previous, c) * _words] |= line_bit;
            previous = c;
        }
    }
}

std::uint64_t SettingsFile::pair_bits(std::string_view text) {
    std::uint64_t bits = 0;
    if (text.empty()) return bits;
    unsigned previous = static_cast<unsigned char>(text[0]);
    for (std::size_t i = 1; i < text.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        bits |= std::uint64_t{1} << pair_bit(previous, c);
        previous = c;
    }
    return bits;
}

bool SettingsFile::lookup(const char* key, int size, my_string& value) const {
    value = "";
    if (*key == '\0') return false;
    const std::string_view wanted(key);
    // Most lines lack a pair of the key's and are never read.
    const std::uint64_t needed = pair_bits(wanted);
    const std::size_t lines = _starts.size();
    // The first line holding the key, then the next one after it, and so on.
    for (std::size_t w = 0; w < _words; ++w) {
        std::uint64_t candidates = ~std::uint64_t{0};
        // Narrowed down to one line or none, the line itself tells.
        for (std::uint64_t bits = needed; bits != 0 && (candidates & (candidates - 1)) != 0; bits &= bits - 1)
            candidates &= _lines_with[static_cast<std::size_t>(__builtin_ctzll(bits)) * _words + w];
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(candidates));
            if (i >= lines) break;
            const std::size_t next = i + 1 < lines ? _starts[i + 1] : _text.size();
            if (value_in_line(std::string_view(_text.data() + _starts[i], next - 1 - _starts[i]), wanted, size, value))
                return true;
        }
    }
    return false;
}

int GetPrivateProfileString(const char*, const char* key, const char*, my_string& value, const int& size,
                            const char* fileName) {
    return SettingsFile(fileName).lookup(key, size, value) ? 1 : 0;
}

}  // namespace ombrecalc
