#include "run/settings_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace ombrecalc {

SettingsFile::SettingsFile(const char* fileName) {
    std::ifstream in(fileName);
    _opened = static_cast<bool>(in);
    if (!_opened) return;
    my_string line;
    while (!in.fail()) {
        line.read_line(in);
        _lines.emplace_back(line.c_str(), static_cast<std::size_t>(line.length()));
    }
}

bool SettingsFile::lookup(const char* key, int size, my_string& value) const {
    value = "";
    if (*key == '\0') return false;
    for (const std::string& line : _lines) {
        if (line.find(key) == std::string::npos) continue;
        std::size_t equal = line.find('=');
        if (equal == std::string::npos) continue;
        std::size_t from = equal + 1;
        std::size_t to = std::min(line.size(), size > 0 ? static_cast<std::size_t>(size) : 0);
        if (from >= to) continue;
        value = line.substr(from, to - from).c_str();
        return true;
    }
    return false;
}

int GetPrivateProfileString(const char*, const char* key, const char*, my_string& value, const int& size,
                            const char* fileName) {
    return SettingsFile(fileName).lookup(key, size, value) ? 1 : 0;
}

}  // namespace ombrecalc
