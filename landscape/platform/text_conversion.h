#ifndef TARNWICK_PLATFORM_TEXT_CONVERSION_H
#define TARNWICK_PLATFORM_TEXT_CONVERSION_H

#include <string>

namespace tarnwick {

// The window's general float text: the shortest text that reads back as the
// same value, integers without decimals ("10.1", "25", "0.5"); plain
// decimals from 1e-5 up to 1e15, exponent form outside.
std::string floatText(double value);
// The same for a single-precision value, whose shortest text is shorter.
std::string floatText(float value);

// The window's string-to-integer conversion: optional leading blanks, a
// sign and decimal digits that fit an int, nothing after them; anything
// else raises PlatformError "'<text>' is not a valid integer value".
int strToInt(const std::string& text);

}  // namespace tarnwick

#endif
