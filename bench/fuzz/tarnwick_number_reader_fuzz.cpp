// Every field of any bytes through the simulator's number reader, as its
// file readers cut them: a number it reads is finite and the text holds only
// a number's characters, an integer read is the real read, and nothing
// crashes or trips a sanitizer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "world/number_reader.h"
#include "world/tokeniser.h"

namespace {

bool numberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

void check(const std::string& field) {
    double real = 0;
    const bool realRead = tarnwick::readWhole(field, real);
    if (realRead) {
        if (!std::isfinite(real)) std::abort();
        for (char c : field)
            if (!numberCharacter(c)) std::abort();
    }
    float single = 0;
    if (tarnwick::readWhole(field, single) && (!std::isfinite(single) || !realRead)) std::abort();
    int count = 0;
    if (tarnwick::readWhole(field, count) && (!realRead || real != static_cast<double>(count))) std::abort();
    // A refusal names the field and its text, and never reads as empty.
    if (!realRead && tarnwick::readField(field, real, "value").empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    tarnwick::FieldReader fields(in);
    for (std::string field; fields.next(field);) check(field);
    for (const std::string& field : tarnwick::fieldsOf(text)) check(field);
    return 0;
}
