#ifndef OMBRECALC_NUMBER_TEXT_H
#define OMBRECALC_NUMBER_TEXT_H

#include <string_view>

namespace ombrecalc {

// The one reading of a number for every file a run is given: the settings
// file, the keys, counts and frequencies of project files, distance
// matrices and the external files they name.
//
// A whole number is an optional sign and decimal digits. A real number is an
// optional sign, decimal digits with at most one point among them (at least
// one digit), and an optional exponent: e, E, d or D, an optional sign and
// digits. Nothing else belongs to a number: no blank, no hexadecimal form,
// no inf or nan. The text so checked is converted by the standard library,
// so that every digit counts however many there are, and a real beyond the
// largest double (1e400) is refused as inf would be; one below the smallest
// reads as the nearest double (1e-400 as 0).
enum class NumberText { read, not_a_number, out_of_range };

// The whole number of the text, which must lie within [low, high].
NumberText read_whole(std::string_view text, long long low, long long high, long long& value);
// The real number of the text, finite.
NumberText read_real(std::string_view text, double& value);

// The text without the blanks, tabs and carriage returns around it.
std::string_view trimmed_number(std::string_view text);

}  // namespace ombrecalc

#endif
