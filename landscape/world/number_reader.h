#ifndef TARNWICK_NUMBER_READER_H
#define TARNWICK_NUMBER_READER_H

#include <string>

namespace tarnwick {

// The one reader of every number the simulator is given: settings values,
// map headers and cells, conversion lists and tables, sources, samples,
// genetic data, arrival places and climate series. A number is decimal and
// reads whole: an optional sign, digits with an optional decimal point and
// an optional exponent (1e-3, .5 and 40. are numbers), and nothing after
// it. Hexadecimal, "inf", "nan" and values beyond the type are refused.
// Where an integer is expected, an integral real reads as that integer
// (40.0 and 4e1 are 40; 20.5 is refused); an int lies within
// -2147483647 .. 2147483647.
bool readWhole(const std::string& text, int& value);
bool readWhole(const std::string& text, float& value);
bool readWhole(const std::string& text, double& value);

// What a number of the type must be, for messages.
const char* wholeRule(const int&);
const char* wholeRule(const float&);
const char* wholeRule(const double&);

// Why a field is refused: "its <field> '<text>' is not <rule>", or "its
// <field> is missing" when there is no text.
std::string fieldRefusal(const std::string& field, const std::string& text, const std::string& rule);

// Reads the text of a field whole into `value`: "" when it reads, else the
// reason, naming the field and the text.
template <class Number>
std::string readField(const std::string& text, Number& value, const std::string& field) {
    return readWhole(text, value) ? std::string() : fieldRefusal(field, text, wholeRule(value));
}

// A field that did not read: the line it stands on and why (fieldRefusal's
// text).
struct UnreadField {
    int line = 0;
    std::string reason;
};

// The start of a reader's message about one line of a file: "Line <n> of
// the <what>".
std::string lineOf(int line, const std::string& what);

}  // namespace tarnwick

#endif
