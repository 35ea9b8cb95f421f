#ifndef TARNWICK_TYPED_NUMBER_H
#define TARNWICK_TYPED_NUMBER_H

// The numbers typed into the window's edits, read as every number the
// program is given (world/number_reader.h): an integral real such as 4e1
// is that integer; a text that does not read whole is refused, naming the
// edit by what the window shows beside it, and the text.

#include <climits>
#include <stdexcept>
#include <string>

namespace tarnwick {

class TApplication;
class TEdit;

class TypedNumberRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the window shows beside the edit, by which messages name it.
std::string editCaption(const TEdit& edit);

// The caption of the box that refuses a typed number.
inline const char* const TypedNumberCaption = "ERROR: typed number";

// The integer of the edit's text, which must be at least `least`; throws
// TypedNumberRefused when it is not ("The edit 'Generations' holds 'abc',
// which is not a decimal integer within an int").
int typedInteger(const TEdit& edit, int least = INT_MIN);

// The same for a handler that stops on it: false, the reason shown in an
// error box of the application.
bool readTypedInteger(TApplication& application, const TEdit& edit, int& value, int least = INT_MIN);

}  // namespace tarnwick

#endif
