#include "run/settings_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>

namespace ombrecalc {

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
}

bool SettingsFile::lookup(const char* key, int size, my_string& value) const {
    value = "";
    if (*key == '\0') return false;
    const std::size_t lines = _starts.size();
    // The first line holding the key, then the next one after it, and so on.
    for (std::size_t at = _text.find(key); at != std::string::npos;) {
        const std::size_t i =
            static_cast<std::size_t>(std::upper_bound(_starts.begin(), _starts.end(), at) - _starts.begin()) - 1;
        const std::size_t next = i + 1 < lines ? _starts[i + 1] : _text.size();
        const std::string_view line(_text.data() + _starts[i], next - 1 - _starts[i]);
        const std::size_t equal = line.find('=');
        if (equal != std::string_view::npos) {
            const std::size_t from = equal + 1;
            const std::size_t to = std::min(line.size(), size > 0 ? static_cast<std::size_t>(size) : 0);
            if (from < to) {
                value = std::string(line.substr(from, to - from)).c_str();
                return true;
            }
        }
        at = next < _text.size() ? _text.find(key, next) : std::string::npos;
    }
    return false;
}

int GetPrivateProfileString(const char*, const char* key, const char*, my_string& value, const int& size,
                            const char* fileName) {
    return SettingsFile(fileName).lookup(key, size, value) ? 1 : 0;
}

}  // namespace ombrecalc
