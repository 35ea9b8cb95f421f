#ifndef TARNWICK_PLATFORM_PLATFORM_ERROR_H
#define TARNWICK_PLATFORM_PLATFORM_ERROR_H

#include <stdexcept>
#include <string>

namespace tarnwick {

// The window layer's own failure: a conversion that does not read, a file
// that cannot be written. The application shows its message in its
// exception box.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarnwick

#endif
