#ifndef OMBRECALC_CONVERSIONS_H
#define OMBRECALC_CONVERSIONS_H

#include <iosfwd>

#include "foundation/my_string.h"

namespace ombrecalc {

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
