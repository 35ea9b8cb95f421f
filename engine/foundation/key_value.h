#ifndef OMBRECALC_KEY_VALUE_H
#define OMBRECALC_KEY_VALUE_H

#include <string>

#include "foundation/my_string.h"

namespace ombrecalc {

// Readers of one project-file line of the form key, equal sign, value. They
// never stop a read: a problem is reported as a warning with a detail line
// naming the line number and the key, and the caller decides.

// Cuts the line at its first number sign.
void clearLineAfterPoundSign(my_string& line);

// The position of the first equal sign; 0 (after a report) when there is none.
int checkForPresenceOfEqualSign(const my_string& line, const char* key, int lineNumber);

// The number after the first equal sign (the whole line without one), read
// by the one number reader (foundation/number_text.h) without the blanks
// around it: a real for the double, a whole number within range for the
// integers. 0 for any other text, the empty one included, with value left
// as it was.
int getValue(const my_string& line, double& value, const char* key, int lineNumber);
int getValue(const my_string& line, int& value, const char* key, int lineNumber);
int getValue(const my_string& line, long& value, const char* key, int lineNumber);
// A count: a whole number from 0 within the int's range.
int getCount(const my_string& line, int& value, const char* key, int lineNumber);
// The text those read: the value after the first equal sign (the whole
// line without one) without the blanks around it.
std::string number_text_of(const my_string& line);

// The text after the first equal sign, as it stands. Always 1.
int getUnQuotedString(const my_string& line, my_string& value, const char* key, int lineNumber);

// The text between the first two double quotes of the line, or single quotes
// when the value holds no double quote. 0 without an opening or a closing
// quote; value then holds the text read so far.
int getQuotedString(const my_string& line, my_string& value, const char* key, int lineNumber);

// Reverses a text of 1 to 3000 characters in place; longer ones stay.
void my_strrev(char* text);

}  // namespace ombrecalc

#endif
