/*
 * Takes values out of project-file lines. The number readers go through number_text_of, which cuts
 * the text after the equal sign and trims it, and then convert it with read_real or read_whole. A
 * refused value gives a numbered WARNING through E, followed by a detail line on the message
 * stream, and a return of 0. The key and line number serve those messages alone and play no part
 * in the parsing.
 */
#include "foundation/key_value.h"

#include <climits>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/number_text.h"

namespace ombrecalc {

namespace {

constexpr const char* value_reader = "readStringContent(...)";

// Begins the detail line and returns the stream, so the caller must add the rest and the newline.
// It writes to the message stream directly, without the reporter's check for an open log.
std::ostream& detail(int lineNumber) { return *_AOS_ << "\tProject file, Line #" << lineNumber; }

my_string value_text(const my_string& line) {
    return line.find_first_of('=') < 0 ? line : line.extract_after('=');
}

// What the value should have been, and the value as written.
void report_bad_value(const char* key, int lineNumber, const char* wanted, std::string_view value) {
    E.error(WARNING, value_reader, 190);
    detail(lineNumber) << " : Bad value after keyword '" << key << "' (not " << wanted << ": '" << value << "')\n";
}

// The upper limit comes from the target type and the lower one from the caller, which lets
// getCount reuse this with 0. Since the range is checked first, the cast cannot lose digits, and
// value is assigned on success alone.
template <class Integer>
int get_integer(const my_string& line, Integer& value, const char* key, int lineNumber, long long low,
                const char* wanted) {
    const std::string text = number_text_of(line);
    long long read = 0;
    if (read_whole(text, low, std::numeric_limits<Integer>::max(), read) != NumberText::read) {
        report_bad_value(key, lineNumber, wanted, text);
        return 0;
    }
    value = static_cast<Integer>(read);
    return 1;
}

}  // namespace

std::string number_text_of(const my_string& line) {
    const my_string text = value_text(line);
    return std::string(trimmed_number(std::string_view(text.c_str(), static_cast<std::size_t>(text.length()))));
}

void clearLineAfterPoundSign(my_string& line) {
    int at = line.find_first_of('#');
    // For "a=1 #x" the sign is at 4 and the length is 6, so 2 characters go and the blank before
    // the sign stays.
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
    const std::string text = number_text_of(line);
    switch (read_real(text, value)) {
        case NumberText::read: return 1;
        case NumberText::out_of_range: report_bad_value(key, lineNumber, "a finite number", text); return 0;
        // Leaves the switch for the general report below, while a number that is too large gets
        // its own wording above.
        case NumberText::not_a_number: break;
    }
    report_bad_value(key, lineNumber, "a number", text);
    return 0;
}

int getValue(const my_string& line, int& value, const char* key, int lineNumber) {
    return get_integer(line, value, key, lineNumber, INT_MIN, "a whole number within its range");
}

int getValue(const my_string& line, long& value, const char* key, int lineNumber) {
    return get_integer(line, value, key, lineNumber, LONG_MIN, "a whole number within its range");
}

int getCount(const my_string& line, int& value, const char* key, int lineNumber) {
    // Built once, on the first call, and kept for the life of the process, so the pointer handed
    // on stays valid.
    static const std::string wanted = "a count from 0 to " + std::to_string(INT_MAX);
    return get_integer(line, value, key, lineNumber, 0, wanted.c_str());
}

int getUnQuotedString(const my_string& line, my_string& value, const char*, int) {
    value = value_text(line);
    return 1;
}

int getQuotedString(const my_string& line, my_string& value, const char* key, int lineNumber) {
    value = value_text(line);
    // Double quotes win over single ones, so an apostrophe can stand inside a value: name="it's"
    // selects the double quote and yields it's.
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
    // The test for 0 must come before the loop, where n - 1 would wrap round to a huge index.
    if (n == 0 || n > 3000) return;
    // The two indexes meet in the middle, so an odd length leaves its centre character alone: abc
    // swaps a and c.
    for (std::size_t i = 0, j = n - 1; i < j; ++i, --j) {
        char c = text[i];
        text[i] = text[j];
        text[j] = c;
    }
}

}  // namespace ombrecalc
