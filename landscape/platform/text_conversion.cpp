/*
 * Converts numbers to and from the text the windows show. Both floatText overloads go through one
 * template, so a float is shortened at its own precision instead of being widened to double first;
 * strToInt scans by hand and throws unless the whole text was used.
 */
#include "platform/text_conversion.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/platform_error.h"

namespace tarnwick {

namespace {

template <class T>
std::string shortest(T value) {
    char text[64];
    const T magnitude = std::fabs(value);
    // Zero is tested apart, since its magnitude lies below 1e-5 and it would otherwise come out in
    // exponent form.
    const bool plain = value == 0 || (magnitude >= T(1e-5) && magnitude < T(1e15));
    const auto result =
        std::to_chars(text, text + sizeof text, value, plain ? std::chars_format::fixed : std::chars_format::scientific);
    return std::string(text, result.ptr);
}

}  // namespace

std::string floatText(double value) { return shortest(value); }
std::string floatText(float value) { return shortest(value); }

int strToInt(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    const std::size_t digits = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Stopping one past the int maximum keeps value from overflowing on long digit strings,
        // yet lets 2147483648 through so that "-2147483648" still reads.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) break;
    }
    if (negative) value = -value;
    if (at == digits || at != text.size() || value > std::numeric_limits<int>::max() ||
        value < std::numeric_limits<int>::min())
        throw PlatformError("'" + text + "' is not a valid integer value");
    return static_cast<int>(value);
}

}  // namespace tarnwick
