#include "foundation/conversions.h"

#include <cctype>
#include <istream>
#include <limits>

#include "foundation/errors.h"

namespace ombrecalc {

namespace {

// A word up to a blank, carriage return or byte 255 (consumed) or a line
// feed or closing brace (left in the stream); the end of the input ends it.
void read_word(std::istream& in, my_string& word) {
    word = "";
    for (;;) {
        int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == '\n' || c == '}') return;
        in.get();
        if (c == ' ' || c == '\r' || c == 255) return;
        word += static_cast<char>(c);
    }
}

}  // namespace

bool detectFullPathInFileName(const my_string& name) { return name.c_str()[0] == '/'; }

void convert_to_slash(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        if (*text == '\\') *text = '/';
}

int get_qstring(std::istream& in, my_string& word) {
    const int eof = std::char_traits<char>::eof();
    int c;
    for (;;) {
        c = in.peek();
        if (c == eof) return 0;
        if (c == '#') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (std::isspace(c)) {
            in.get();
        } else {
            break;
        }
    }
    if (c == '"') {
        in.get();
        my_string quoted;
        quoted.read_to_delim(in, '"');
        if (in.fail()) return 0;
        word = quoted;
        return 1;
    }
    if (c == '\'') {
        in.get();
        word.read_to_delim(in, '\'');
        if (in.fail()) return 0;
        if (word.length() >= 2) {
            E.error(ERROR, "get_qstring(ifstream& ifs, my_string& s)", 101);
            return 0;
        }
        return 1;
    }
    if (std::isalnum(c)) {
        read_word(in, word);
        if (in.fail()) return 0;
        int slash = word.find_first_of('/');
        if (slash >= 0) word.remove(slash, word.length() - slash);
        return 1;
    }
    return 0;  // a brace, an equal sign, a comma ...: left in the stream
}

}  // namespace ombrecalc
