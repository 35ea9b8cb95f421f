#ifndef TEST_SUPPORT_THROWN_MESSAGE_H
#define TEST_SUPPORT_THROWN_MESSAGE_H

// For the tests of kestrune's library.
#include <string>

#include "sampling/exception.h"

namespace test_support {

// The message of the kestrune::TException that the call raises, or
// "<no error>".
template <typename F>
std::string thrownMessage(F&& call) {
    try {
        call();
    } catch (const kestrune::TException& e) {
        return e.getMessage().c_str();
    }
    return "<no error>";
}

}  // namespace test_support

#endif
