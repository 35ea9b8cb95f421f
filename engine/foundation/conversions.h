#ifndef OMBRECALC_CONVERSIONS_H
#define OMBRECALC_CONVERSIONS_H

#include <iosfwd>

#include "foundation/my_string.h"

namespace ombrecalc {

// Number conversions by the engine's own digit rule, not the standard
// parsers: the text is read from its end, each digit taking the next power
// of ten, a minus sign negating what stands to its right, every other
// character skipped. So "12-3" is 117 and "1.5" read as an integer is 15.
// They never fail. Only the run-control file that the program writes itself
// is read with them; the numbers of the settings, project and data files go
// through number_text.h, which refuses what these would misread.

int my_atoi(const char* text);
long my_atol(const char* text);
// Sign, integer part, fraction part after a point and exponent part after
// e, E, d or D, each by the digit rule; powers of ten through exp(). A line
// end or blanks at the end of the text are no part of the value.
double my_atof(const char* text);
// The decimal form of value in buffer (12 bytes are enough) for radix 10;
// an empty text and null for any other radix.
char* my_itoa(int value, char* buffer, int radix);

// True when the name begins with a slash.
bool detectFullPathInFileName(const my_string& name);
// Every backslash becomes a slash, in place.
void convert_to_slash(char* text);

// The next name of a stream: a double-quoted text, a single-quoted character,
// or a word beginning with a letter or digit (cut at a slash, and ended
// before a closing brace, which stays in the stream). Blanks and comments
// from a number sign to the line end are skipped. 0 when no name follows;
// the stream's state tells whether the input ended.
int get_qstring(std::istream& in, my_string& word);

}  // namespace ombrecalc

#endif
