#ifndef OMBRECALC_TOKENISER_H
#define OMBRECALC_TOKENISER_H

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "foundation/my_string.h"

// The lexical rules of project files and the data files they name: how lines
// are read, where comments and blocks end, how keywords are found and how a
// line falls apart into tokens. Every project reader goes through them.

namespace ombrecalc {

// Which characters part tokens, and whether a second separator in a row
// leaves an empty token between the two. Separators before the first token
// and after the last one never make a token.
class TokenPolicy {
public:
    constexpr TokenPolicy(std::string_view separators, bool empty_between) : _empty_between(empty_between) {
        for (char c : separators) _set[_n++] = c;
    }
    // The same rule with one more separator (none for the zero byte).
    constexpr TokenPolicy with(char extra) const {
        TokenPolicy p = *this;
        if (extra != '\0' && !p.is_separator(extra) && p._n < p._set.size()) p._set[p._n++] = extra;
        return p;
    }
    constexpr bool is_separator(char c) const {
        for (std::size_t i = 0; i < _n; ++i)
            if (_set[i] == c) return true;
        return false;
    }
    constexpr bool empty_between() const { return _empty_between; }

private:
    std::array<char, 8> _set{};
    std::size_t _n = 0;
    bool _empty_between;
};

// Blanks, tabs and carriage returns are one kind of blank everywhere, so
// that a file with CRLF line ends reads as the same data.
inline constexpr std::string_view blank_characters = " \t\r";

// Key lines, haplotype lists, matrix rows and cleaned lines: a run of blanks
// is one separator.
inline constexpr TokenPolicy field_tokens{blank_characters, false};
// Sample data lines: a doubled blank inside the line leaves an empty token,
// which the data readers turn into an extra locus separator.
inline constexpr TokenPolicy data_tokens{blank_characters, true};

// Allelic contents: the loci are the non-empty pieces between locus
// separators; a line end parts them too. Without a separator (0) only line
// ends part them, and each character is one locus to the caller.
constexpr TokenPolicy locus_tokens(char separator) { return TokenPolicy("\n", false).with(separator); }

// Walks the tokens of one text. The text must outlive the tokeniser.
class Tokeniser {
public:
    Tokeniser(std::string_view text, TokenPolicy policy);
    Tokeniser(const my_string& text, TokenPolicy policy)
        : Tokeniser(std::string_view(text.c_str(), static_cast<std::size_t>(text.length())), policy) {}

    // The next token; false when none is left.
    bool next(std::string_view& token);
    // The next token that is not empty.
    bool next_field(std::string_view& token);
    // True when the last token taken ran to the end of the text, with not
    // even a separator after it.
    bool last_was_final() const { return _final; }
    // True when no token is left.
    bool done() const;
    // The text after the last token taken (after the separator that ended
    // it).
    std::string_view rest() const { return _text.substr(_at); }

private:
    std::string_view _text;
    TokenPolicy _policy;
    std::size_t _at = 0;
    bool _final = false;
};

// Joins the tokens of a text with single blanks; a text that begins with a
// separator keeps one blank in front, and a text without tokens becomes
// empty. This is the shape of every line of a cleaned project copy.
my_string single_blanks(std::string_view text, TokenPolicy policy);

// True when the text, read in upper case, contains the keyword (given in
// upper case). Keywords of project files are found anywhere in a line.
bool has_keyword(std::string_view text, std::string_view upper_keyword);
// The number of loci of an allelic content: its non-empty pieces, or its
// length without a separator.
int count_loci(std::string_view content, char separator);
inline bool has_keyword(const my_string& line, std::string_view upper_keyword) {
    return has_keyword(std::string_view(line.c_str(), static_cast<std::size_t>(line.length())), upper_keyword);
}

// Cuts the line at its first closing brace (which ends a block); true when
// there was one.
bool cut_at_closing_brace(my_string& line);
// The text after the first opening brace of the line, or the whole line
// when it has none (then found is false).
std::string_view after_opening_brace(const my_string& line, bool& found);

// The number a whole token spells (decimal, exponent, the standard parser's
// other forms); false when characters are left over or the value is not
// finite.
bool token_number(std::string_view token, double& value);

enum class LineRead { line, too_long };
// The next line without its line end, as my_string::read_line gives it;
// too_long when the line holds max_length characters or more (the stream is
// then left failed). A read at the end of the input gives an empty line.
LineRead read_file_line(std::istream& in, my_string& line);
// Reports an overlong line (ERROR 101, and a detail line naming it).
void report_overlong_line(const char* where, const char* file, int line_number);

}  // namespace ombrecalc

#endif
