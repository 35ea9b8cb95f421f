#include "sampling/number_text.h"

#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kestrune {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWord(std::string_view text, std::string_view word) {
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), word.size()) == 0;
}

bool isSign(char c) { return c == '+' || c == '-'; }

// Length of a decimal mantissa at the start of the text (digits with an
// optional point, at least one digit), 0 when there is none.
size_t mantissaLength(std::string_view text) {
    size_t p = 0;
    bool digits = false;
    while (p < text.size() && isDigit(text[p])) ++p, digits = true;
    if (p < text.size() && text[p] == '.') {
        ++p;
        while (p < text.size() && isDigit(text[p])) ++p, digits = true;
    }
    return digits ? p : 0;
}

}  // namespace

bool readNumber(std::string_view field, double& value) {
    std::string_view unsigned_ = field;
    if (!unsigned_.empty() && isSign(unsigned_[0])) unsigned_.remove_prefix(1);
    bool word = !unsigned_.empty() && !isDigit(unsigned_[0]) && unsigned_[0] != '.' &&
                (isWord(unsigned_, "nan") || isWord(unsigned_, "inf") || isWord(unsigned_, "infinity"));
    if (!word) {
        size_t p = mantissaLength(unsigned_);
        if (p == 0) return false;
        if (p < unsigned_.size() && (unsigned_[p] == 'e' || unsigned_[p] == 'E')) {
            ++p;
            if (p < unsigned_.size() && isSign(unsigned_[p])) ++p;
            if (p == unsigned_.size() || !isDigit(unsigned_[p])) return false;
            while (p < unsigned_.size() && isDigit(unsigned_[p])) ++p;
        }
        if (p != unsigned_.size()) return false;
    }
    std::string copy(field);
    value = std::strtod(copy.c_str(), nullptr);
    return true;
}

bool readInteger(std::string_view field, long long& value) {
    // Plain digits are read as an integer, so that no digit is lost to a
    // double's precision.
    std::string_view digits = field;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (!digits.empty() && (isDigit(digits[0]) || (digits[0] == '-' && field[0] != '+'))) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (end == digits.data() + digits.size()) return ec == std::errc();
    }
    double number;
    if (!readNumber(field, number) || !std::isfinite(number) || number != std::trunc(number)) return false;
    // The doubles at and above 2^63 lie outside long long.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return false;
    value = static_cast<long long>(number);
    return true;
}

bool endsInExponentLetter(std::string_view text) {
    if (text.empty() || (text.back() != 'e' && text.back() != 'E')) return false;
    text.remove_suffix(1);
    return !text.empty() && mantissaLength(text) == text.size();
}

}  // namespace kestrune
