#ifndef TEST_SUPPORT_THROWN_MESSAGE_H
#define TEST_SUPPORT_THROWN_MESSAGE_H

// For the tests of kestrune's library.
#include <string>
#include <utility>

#include "sampling/exception.h"
#include "support/exception_message.h"

namespace test_support {

// The message of the kestrune::TException that the call raises, or
// "<no error>".
template <typename F>
std::string thrownMessage(F&& call) {
    return messageOfThrown<kestrune::TException>(std::forward<F>(call));
}

}  // namespace test_support

#endif
