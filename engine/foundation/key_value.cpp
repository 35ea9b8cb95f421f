#include "foundation/key_value.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

#include "foundation/errors.h"

namespace ombrecalc {

namespace {

constexpr const char* value_reader = "readStringContent(...)";

std::ostream& detail(int lineNumber) { return *_AOS_ << "\tProject file, Line #" << lineNumber; }

my_string value_text(const my_string& line) {
    return line.find_first_of('=') < 0 ? line : line.extract_after('=');
}

void report_bad_value(const char* key, int lineNumber) {
    E.error(WARNING, value_reader, 190);
    detail(lineNumber) << " : Bad value after keyword '" << key << "'\n";
}

// Truncation toward zero must land within the integer's range.
template <class Integer>
bool fits(double read) {
    constexpr double bound = -static_cast<double>(std::numeric_limits<Integer>::min());  // a power of two
    return read > -bound - 1.0 && read < bound;
}

template <class Integer>
int get_integer(const my_string& line, Integer& value, const char* key, int lineNumber) {
    double read = 0.0;
    if (!getValue(line, read, key, lineNumber)) return 0;
    if (!fits<Integer>(read)) {
        report_bad_value(key, lineNumber);
        return 0;
    }
    value = static_cast<Integer>(read);
    return 1;
}

}  // namespace

void clearLineAfterPoundSign(my_string& line) {
    int at = line.find_first_of('#');
    if (at >= 0) line.remove(at, line.length() - at);
}

int checkForPresenceOfEqualSign(const my_string& line, const char* key, int lineNumber) {
    int at = line.find_first_of('=');
    if (at >= 0) return at;
    E.error(WARNING, "checkForPresenceOfEqualSign(...)", 188);
    detail(lineNumber) << " : Missing equal sign after keyword '" << key << "'\n";
    return 0;
}

int getValue(const my_string& line, double& value, const char* key, int lineNumber) {
    my_string text = value_text(line);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) {
        report_bad_value(key, lineNumber);
        return 0;
    }
    return 1;
}

int getValue(const my_string& line, int& value, const char* key, int lineNumber) {
    return get_integer(line, value, key, lineNumber);
}

int getValue(const my_string& line, long& value, const char* key, int lineNumber) {
    return get_integer(line, value, key, lineNumber);
}

int getUnQuotedString(const my_string& line, my_string& value, const char*, int) {
    value = value_text(line);
    return 1;
}

int getQuotedString(const my_string& line, my_string& value, const char* key, int lineNumber) {
    value = value_text(line);
    char quote = value.contains('"') ? '"' : value.contains('\'') ? '\'' : '\0';
    if (quote == '\0') {
        E.error(WARNING, value_reader, 190);
        detail(lineNumber) << " : No open quote after keyword '" << key << "'\n";
        return 0;
    }
    value = line.extract_after(quote);
    int close = value.find_first_of(quote);
    if (close >= 0) {
        value.remove(close, value.length() - close);
        return 1;
    }
    E.error(WARNING, value_reader, 190);
    detail(lineNumber) << " : Opened quote not closed after keyword '" << key << "'. Unable to assign value to key...\n";
    return 0;
}

void my_strrev(char* text) {
    if (text == nullptr) return;
    std::size_t n = std::strlen(text);
    if (n == 0 || n > 3000) return;
    for (std::size_t i = 0, j = n - 1; i < j; ++i, --j) {
        char c = text[i];
        text[i] = text[j];
        text[j] = c;
    }
}

}  // namespace ombrecalc
