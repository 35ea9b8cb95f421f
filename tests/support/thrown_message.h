#ifndef TESTS_THROWN_MESSAGE_H
#define TESTS_THROWN_MESSAGE_H

#include <string>

#include "sampling/exception.h"

// The message of the TException that the call raises, or "<no error>".
template <typename F>
std::string thrownMessage(F&& call) {
    try {
        call();
    } catch (const TException& e) {
        return e.getMessage().c_str();
    }
    return "<no error>";
}

#endif
