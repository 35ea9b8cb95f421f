#include "foundation/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace ombrecalc {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t digits_from(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - at;
}

std::size_t after_sign(std::string_view text) { return !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0; }

// The pieces of a real number's text.
struct RealParts {
    bool valid = false;
    std::string_view integer, fraction;
    // The position of the exponent letter (the text's length without one).
    std::size_t letter = 0;
    // The exponent, held within +-2^40: beyond, every digit lies as far
    // from the point as any whole number of the program can reach.
    long long exponent = 0;
};

RealParts real_parts(std::string_view text) {
    RealParts p;
    std::size_t at = after_sign(text);
    p.integer = text.substr(at, digits_from(text, at));
    at += p.integer.size();
    if (at < text.size() && text[at] == '.') {
        p.fraction = text.substr(at + 1, digits_from(text, at + 1));
        at += 1 + p.fraction.size();
    }
    if (p.integer.empty() && p.fraction.empty()) return p;
    p.letter = at;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E' || text[at] == 'd' || text[at] == 'D')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        const std::size_t digits = digits_from(text, at);
        if (digits == 0) return p;
        constexpr long long bound = 1LL << 40;
        for (std::size_t i = at; i < at + digits && p.exponent < bound; ++i) p.exponent = 10 * p.exponent + (text[i] - '0');
        if (p.exponent > bound) p.exponent = bound;
        if (negative) p.exponent = -p.exponent;
        at += digits;
    }
    p.valid = at == text.size();
    return p;
}

// The whole number of a real's text, exactly: its digits up to the point
// where the exponent puts it, all those after it being 0.
NumberText whole_of_real(std::string_view text, const RealParts& p, long long low, long long high, long long& value) {
    const std::string digits = std::string(p.integer) + std::string(p.fraction);
    const long long n = static_cast<long long>(digits.size());
    const long long point = static_cast<long long>(p.integer.size()) + p.exponent;
    for (long long i = point < 0 ? 0 : point; i < n; ++i)
        if (digits[static_cast<std::size_t>(i)] != '0') return NumberText::not_a_number;
    const std::size_t first = digits.find_first_not_of('0');
    long long read = 0;
    if (first != std::string::npos && static_cast<long long>(first) < point) {
        // More than 19 digits lie beyond every long long.
        if (point - static_cast<long long>(first) > 19) return NumberText::out_of_range;
        std::string whole = text[0] == '-' ? "-" : "";
        for (long long i = static_cast<long long>(first); i < point; ++i)
            whole += i < n ? digits[static_cast<std::size_t>(i)] : '0';
        const std::from_chars_result r = std::from_chars(whole.data(), whole.data() + whole.size(), read);
        if (r.ec != std::errc()) return NumberText::out_of_range;
    }
    if (read < low || read > high) return NumberText::out_of_range;
    value = read;
    return NumberText::read;
}

}  // namespace

NumberText read_whole(std::string_view text, long long low, long long high, long long& value) {
    const std::size_t sign = after_sign(text);
    const std::size_t digits = digits_from(text, sign);
    if (digits == 0 || sign + digits != text.size()) {
        // A whole number written as a real ("2.00", as the program's own
        // sample writer writes counts, or "1e3").
        const RealParts p = real_parts(text);
        return p.valid ? whole_of_real(text, p, low, high, value) : NumberText::not_a_number;
    }
    // The sign stays with the digits for the conversion, a plus sign apart.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    long long read = 0;
    const std::from_chars_result r = std::from_chars(first, text.data() + text.size(), read);
    if (r.ec == std::errc::result_out_of_range || read < low || read > high) return NumberText::out_of_range;
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return NumberText::not_a_number;
    value = read;
    return NumberText::read;
}

NumberText read_real(std::string_view text, double& value) {
    const RealParts p = real_parts(text);
    if (!p.valid) return NumberText::not_a_number;
    std::string copy(text);
    // The standard conversion knows the exponent letter e alone.
    if (p.letter < copy.size()) copy[p.letter] = 'e';
    char* end = nullptr;
    const double read = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return NumberText::not_a_number;
    if (!std::isfinite(read)) return NumberText::out_of_range;
    value = read;
    return NumberText::read;
}

std::string_view trimmed_number(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const std::size_t from = text.find_first_not_of(blanks);
    if (from == std::string_view::npos) return {};
    return text.substr(from, text.find_last_not_of(blanks) - from + 1);
}

}  // namespace ombrecalc
