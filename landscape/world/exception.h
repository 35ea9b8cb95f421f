#ifndef TARNWICK_EXCEPTION_H
#define TARNWICK_EXCEPTION_H

#include "world/my_string.h"

namespace tarnwick {

enum Intensity { _WARNING = 0, _ERROR = 1, _FATAL_ERROR = 2 };

// The one exception of the simulator: settings access and file readers stop
// an operation that cannot go on with it; the window shows its message.
class TException {
public:
    TException(const my_string& message, int intensity) : message(message), intensity(intensity) {}

    my_string getMessage() const { return message; }
    int getIntensity() const { return intensity; }

private:
    my_string message;
    int intensity;
};

}  // namespace tarnwick

#endif
