/*
 * Splits whole lines and trims text on top of the header's field walk and separator test.
 */
#include "sampling/tokenizer.h"

namespace kestrune {

// Tests against the characters that end a field, not those a run may hold, so a carriage return
// that stopped the fields is not itself text.
bool TTokenizer::textFollows() const {
    for (const char* c = first; c < last; ++c)
        if (!isSeparator(*c, rule.ends)) return true;
    return false;
}

std::vector<std::string> splitFields(std::string_view line, TFieldRule rule) {
    std::vector<std::string> fields;
    // The fields are copied, so they outlive the line.
    TTokenizer tokens(line, rule);
    for (std::string_view field; tokens.next(field);) fields.emplace_back(field);
    return fields;
}

my_string toMyString(std::string_view text) { return my_string(std::string(text).c_str()); }

std::string_view withoutLeading(std::string_view text, TSeparators set) {
    size_t n = 0;
    while (n < text.size() && isSeparator(text[n], set)) ++n;
    return text.substr(n);
}

std::string_view trimmed(std::string_view text, TSeparators set) {
    text = withoutLeading(text, set);
    size_t n = text.size();
    while (n > 0 && isSeparator(text[n - 1], set)) --n;
    return text.substr(0, n);
}

}  // namespace kestrune
