#include "world/number_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

// The characters a decimal number may hold; from_chars would also take
// "inf", "nan" and (after a leading zero) stop at an 'x', which the check
// for the end catches too.
bool decimalCharacters(const char* first, const char* last) {
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
    }
    return true;
}

template <class Real>
bool readReal(const std::string& text, Real& value) {
    const char* first = text.data();
    const char* const last = first + text.size();
    // A sign of its own before the number: from_chars takes '-' only.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-')) return false;
    }
    if (first == last || !decimalCharacters(first, last)) return false;
    Real read = 0;
    const auto [end, error] = std::from_chars(first, last, read, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(read)) return false;
    value = read;
    return true;
}

}  // namespace

bool readWhole(const std::string& text, double& value) { return readReal(text, value); }

bool readWhole(const std::string& text, float& value) { return readReal(text, value); }

bool readWhole(const std::string& text, int& value) {
    double number = 0;
    if (!readReal(text, number) || number != std::floor(number) || number < -2147483647.0 || number > 2147483647.0)
        return false;
    value = static_cast<int>(number);
    return true;
}

const char* wholeRule(const int&) { return "a decimal integer within an int"; }
const char* wholeRule(const float&) { return "a finite decimal number within single precision"; }
const char* wholeRule(const double&) { return "a finite decimal number"; }

std::string fieldRefusal(const std::string& field, const std::string& text, const std::string& rule) {
    if (text.empty()) return "its " + field + " is missing";
    return "its " + field + " '" + text + "' is not " + rule;
}

std::string lineOf(int line, const std::string& what) { return "Line " + std::to_string(line) + " of the " + what; }

}  // namespace tarnwick
