#include "world/number_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(static_cast<unsigned char>(line[at]))) ++at;
        std::size_t end = at;
        while (end < line.size() && !isBlank(static_cast<unsigned char>(line[end]))) ++end;
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

FieldReader::FieldReader(std::istream& in, int line, std::size_t limit)
    : buffer(in.rdbuf()), limit(limit), atLine(line), fieldLine(line) {}

bool FieldReader::next(std::string& field) {
    field.clear();
    if (buffer == nullptr) return false;
    constexpr int End = std::char_traits<char>::eof();
    int c = buffer->sgetc();
    while (c != End && isBlank(c)) {
        if (c == '\n') ++atLine;
        c = buffer->snextc();
    }
    if (c == End) return false;
    fieldLine = atLine;
    bool cut = false;
    while (c != End && !isBlank(c)) {
        if (field.size() < limit)
            field += static_cast<char>(c);
        else
            cut = true;
        c = buffer->snextc();
    }
    if (cut) field += "...";
    return true;
}

}  // namespace tarnwick
