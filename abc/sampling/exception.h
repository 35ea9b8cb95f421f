#ifndef KESTRUNE_EXCEPTION_H
#define KESTRUNE_EXCEPTION_H

#include "sampling/my_string.h"

namespace kestrune {

enum EXCEPTION { _WARNING = 0, _ERROR = 1, _FATAL_ERROR = 2 };

// The one exception type of kestrune: every error travels to the driver as one.
class TException {
public:
    TException(const my_string& message, EXCEPTION intensity) : message(message), intensity(intensity) {}
    explicit TException(const my_string& message) : message(message), intensity(_WARNING) {}

    my_string getMessage() const { return message; }
    EXCEPTION getIntensity() const { return intensity; }

private:
    my_string message;
    EXCEPTION intensity;
};

}  // namespace kestrune

#endif
