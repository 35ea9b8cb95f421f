#ifndef TEST_SUPPORT_EXCEPTION_MESSAGE_H
#define TEST_SUPPORT_EXCEPTION_MESSAGE_H

#include <string>
#include <utility>

namespace test_support {

// The getMessage() of the Exception that the call raises, or "<no error>".
template <class Exception, typename F>
std::string messageOfThrown(F&& call) {
    try {
        std::forward<F>(call)();
    } catch (const Exception& e) {
        return e.getMessage().c_str();
    }
    return "<no error>";
}

}  // namespace test_support

#endif
