// The older build's token readers: white space before a token is skipped, so
// a run of separators between two fields counts as one and an empty token
// comes only at the end of the text.
#include <istream>
#include <string>

#include "sampling/my_string.h"

namespace kestrune {

namespace {

// Reads the token after the white space that starts the stream's rest, up to
// a character for which ends() holds (consumed, not stored) or the stream's
// end. The ending character, my_string::noEndCharacter at the stream's end,
// a blank when the stream had failed.
template <typename Ends>
int readToken(std::istream& is, std::string& token, Ends ends) {
    token.clear();
    is >> std::ws;
    if (is.fail()) return ' ';
    for (int c = is.get(); is.good(); c = is.get()) {
        if (ends(c)) return c;
        if (static_cast<int>(token.size()) < my_string::maxLength) token.push_back(static_cast<char>(c));
    }
    return my_string::noEndCharacter;
}

bool endsLine(int c) { return c == '\n' || c == '\0' || c == 0xFF; }

}  // namespace

void my_string::read_to_delim(std::istream& is) {
    std::string token;
    readToken(is, token, [](int c) { return c == ' ' || c == '\t' || c == '\r' || endsLine(c); });
    assign(token.data(), static_cast<int>(token.size()));
}

void my_string::read_to_delim(std::istream& is, char delim) {
    std::string token;
    readToken(is, token, [delim](int c) { return c == static_cast<unsigned char>(delim) || endsLine(c); });
    assign(token.data(), static_cast<int>(token.size()));
}

int my_string::read_to_delim_plus(std::istream& is) {
    std::string token;
    int end = readToken(is, token, [](int c) { return c == ' ' || c == '\t' || endsLine(c); });
    assign(token.data(), static_cast<int>(token.size()));
    return end;
}

my_string my_string::extract_sub_str_before_ws() {
    int tab = find_first_of('\t');
    int blank = find_first_of(' ');
    char separator = ' ';
    if (blank < 0)
        separator = tab < 0 ? ' ' : '\t';
    else if (tab >= 0 && tab < blank)
        separator = '\t';
    return extract_sub_str(separator);
}

}  // namespace kestrune
