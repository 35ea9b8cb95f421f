// Every field of any bytes through the number reader: a number it reads is
// finite and stands whole in the text (signs, digits, one point, an exponent
// letter), a whole number lies in its range and reads as the same real, and
// nothing crashes or trips a sanitizer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/number_text.h"

namespace {

bool numberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || c == 'd' ||
           c == 'D';
}

void check(std::string_view field) {
    using ombrecalc::NumberText;
    double real = 0;
    const NumberText realRead = ombrecalc::read_real(field, real);
    if (realRead == NumberText::read) {
        if (!std::isfinite(real)) std::abort();
        for (char c : ombrecalc::trimmed_number(field))
            if (!numberCharacter(c)) std::abort();
    }
    long long whole = 0;
    if (ombrecalc::read_whole(field, -1000000, 1000000, whole) == NumberText::read) {
        if (whole < -1000000 || whole > 1000000) std::abort();
        if (realRead != NumberText::read || real != static_cast<double>(whole)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    // The fields of a project or settings line, as its readers cut them.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '=' ||
            text[i] == ',') {
            if (i > start) check(text.substr(start, i - start));
            start = i + 1;
        }
    return 0;
}
