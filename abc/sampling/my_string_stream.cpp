// The token reader of the input streams, apart from the string's other
// operations so that a build may read tokens in its own way.
#include <istream>
#include <string>

#include "sampling/my_string.h"

namespace kestrune {

void my_string::read_to_delim(std::istream& is) {
    _nb_char = 0;
    _data[0] = '\0';
    if (is.fail()) return;
    std::string token;
    for (int c = is.get(); is.good(); c = is.get()) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0' || c == 0xFF) break;
        if (static_cast<int>(token.size()) < maxLength) token.push_back(static_cast<char>(c));
    }
    assign(token.data(), static_cast<int>(token.size()));
}

}  // namespace kestrune
