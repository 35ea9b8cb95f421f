#ifndef KESTRUNE_NUMBER_TEXT_H
#define KESTRUNE_NUMBER_TEXT_H

#include <string_view>

// Numbers written as text in kestrune's files and keys: every reader asks
// here whether a whole field is a number, so that no reader takes "5abc" for
// 5 or "abc" for 0.
namespace kestrune {

// The whole field as a number: an optional sign, digits with an optional
// decimal point and an optional exponent (2.5e-8, 1E+3, .5, 5.), or nan,
// inf or infinity in any letter case, optionally signed. Nothing else may
// stand in the field. A magnitude beyond the doubles gives an infinity of
// its sign and one below them 0 or a subnormal number, as strtod gives.
bool readNumber(std::string_view field, double& value);

// The whole field as an integer: plain decimal digits with an optional sign,
// or any number that readNumber reads and that has an integral value. False
// for anything else and for values beyond the range of long long.
bool readInteger(std::string_view field, long long& value);

// The text of a number so far ends in a mantissa and its exponent letter
// ("2.5e", "1E"), so that a following sign and digit continue it.
bool endsInExponentLetter(std::string_view text);

}  // namespace kestrune

#endif
