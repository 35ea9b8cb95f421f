#ifndef TEST_SUPPORT_CONSOLE_CAPTURE_H
#define TEST_SUPPORT_CONSOLE_CAPTURE_H

#include <iostream>
#include <sstream>
#include <string>

namespace test_support {

// Takes what is written to standard output (std::cout) while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() : old(std::cout.rdbuf(buffer.rdbuf())) {}
    ~ConsoleCapture() { std::cout.rdbuf(old); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* old;
};

}  // namespace test_support

#endif
