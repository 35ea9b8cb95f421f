#ifndef KESTRUNE_EXCEPTION_H
#define KESTRUNE_EXCEPTION_H

#include <string>
#include <string_view>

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

// A text quoted in a message: itself when short, else its start and "...",
// so that no message outgrows a my_string.
inline my_string shownInMessage(std::string_view text) {
    constexpr size_t longest = 200;
    std::string shown(text.substr(0, longest));
    if (text.size() > longest) shown += "...";
    return my_string(shown.c_str());
}

}  // namespace kestrune

#endif
