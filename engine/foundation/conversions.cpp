#include "foundation/conversions.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>

#include "foundation/errors.h"

namespace ombrecalc {

namespace {

constexpr double ln10 = 2.302585092994046;

// Unsigned arithmetic: texts of more than 18 digits wrap instead of
// overflowing.
std::uint64_t digit_rule(const char* begin, const char* end) {
    std::uint64_t value = 0, weight = 1;
    for (const char* p = end; p != begin;) {
        char c = *--p;
        if (c >= '0' && c <= '9') {
            value += static_cast<std::uint64_t>(c - '0') * weight;
            weight *= 10;
        } else if (c == '-') {
            value = 0 - value;
        }
    }
    return value;
}

long signed_digit_rule(const char* begin, const char* end) { return static_cast<long>(digit_rule(begin, end)); }

bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

bool is_trailing_space(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// A word up to a blank, carriage return or byte 255 (consumed) or a line
// feed or closing brace (left in the stream); the end of the input ends it.
void read_word(std::istream& in, my_string& word) {
    word = "";
    for (;;) {
        int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == '\n' || c == '}') return;
        in.get();
        if (c == ' ' || c == '\r' || c == 255) return;
        word += static_cast<char>(c);
    }
}

}  // namespace

int my_atoi(const char* text) {
    if (text == nullptr) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(digit_rule(text, text + std::strlen(text))));
}

long my_atol(const char* text) {
    if (text == nullptr) return 0;
    return signed_digit_rule(text, text + std::strlen(text));
}

double my_atof(const char* text) {
    if (text == nullptr) return 0.0;
    const char* end = text + std::strlen(text);
    while (end != text && is_trailing_space(end[-1])) --end;
    if (end == text) return 0.0;

    const char* p = text;
    double sign = 1.0;
    if (*p == '-') {
        sign = -1.0;
        ++p;
    }
    const char* integer_end = p;
    while (integer_end != end && *integer_end != '.' && !is_exponent_letter(*integer_end)) ++integer_end;
    const char* fraction_begin = integer_end;
    const char* fraction_end = integer_end;
    if (integer_end != end && *integer_end == '.') {
        fraction_begin = integer_end + 1;
        fraction_end = fraction_begin;
        while (fraction_end != end && !is_exponent_letter(*fraction_end)) ++fraction_end;
    }
    const char* exponent_begin = fraction_end;  // the letter, if any, is skipped by the digit rule

    double integer = static_cast<double>(signed_digit_rule(p, integer_end));
    double magnitude = integer;
    long fraction_chars = fraction_end - fraction_begin;
    if (fraction_chars > 0) {
        double fraction = static_cast<double>(signed_digit_rule(fraction_begin, fraction_end)) *
                          std::exp(-ln10 * static_cast<double>(fraction_chars));
        magnitude = integer >= 0 ? integer + fraction : integer - fraction;
    }
    long exponent = signed_digit_rule(exponent_begin, end);
    if (exponent == 0) return sign * magnitude;
    return sign * magnitude * std::exp(ln10 * static_cast<double>(exponent));
}

char* my_itoa(int value, char* buffer, int radix) {
    if (buffer == nullptr) return nullptr;
    if (radix != 10) {
        buffer[0] = '\0';
        return nullptr;
    }
    std::snprintf(buffer, 12, "%d", value);
    return buffer;
}

bool detectFullPathInFileName(const my_string& name) { return name.c_str()[0] == '/'; }

void convert_to_slash(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        if (*text == '\\') *text = '/';
}

int get_qstring(std::istream& in, my_string& word) {
    const int eof = std::char_traits<char>::eof();
    int c;
    for (;;) {
        c = in.peek();
        if (c == eof) return 0;
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (std::isspace(c)) {
            in.get();
        } else {
            break;
        }
    }
    if (c == '"') {
        in.get();
        my_string quoted;
        quoted.read_to_delim(in, '"');
        if (in.fail()) return 0;
        word = quoted;
        return 1;
    }
    if (c == '\'') {
        in.get();
        word.read_to_delim(in, '\'');
        if (in.fail()) return 0;
        if (word.length() >= 2) {
            E.error(ERROR, "get_qstring(ifstream& ifs, my_string& s)", 101);
            return 0;
        }
        return 1;
    }
    if (std::isalnum(c)) {
        read_word(in, word);
        if (in.fail()) return 0;
        int slash = word.find_first_of('/');
        if (slash >= 0) word.remove(slash, word.length() - slash);
        return 1;
    }
    return 0;  // a brace, an equal sign, a comma ...: left in the stream
}

}  // namespace ombrecalc
