#ifndef OMBRECALC_TOKENISER_H
#define OMBRECALC_TOKENISER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <iosfwd>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
        for (char c : separators) set(c);
    }
    // The same rule with one more separator (none for the zero byte).
    constexpr TokenPolicy with(char extra) const {
        TokenPolicy p = *this;
        if (extra != '\0') p.set(extra);
        return p;
    }
    constexpr bool is_separator(char c) const {
        const unsigned char u = static_cast<unsigned char>(c);
        return (_set[u >> 6] >> (u & 63)) & 1;
    }
    constexpr bool empty_between() const { return _empty_between; }

    // The first position from `at` on that holds a separator, or n. Sixteen
    // (or eight) characters at a time while none of them lies as low as the
    // highest separator: data lines are long runs of letters between blanks.
    std::size_t run_end(const char* p, std::size_t at, std::size_t n) const {
        if (_below != 0) {
#ifdef __SSE2__
            const __m128i below = _mm_set1_epi8(static_cast<char>(_below));
            while (at + 16 <= n) {
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
                // A set bit for every byte at or above _below (unsigned).
                const unsigned high =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(w, below), w)));
                // Nothing before the first low byte is a separator.
                if (high != 0xFFFF) return walk_from(p, at + static_cast<std::size_t>(__builtin_ctz(~high)), n);
                at += 16;
            }
#endif
            const std::uint64_t ones = 0x0101010101010101ULL;
            const std::uint64_t low = ones * _below;
            while (at + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, p + at, 8);
                // A high bit for every byte below _below (bytes of 128 and
                // more never are).
                if (((w - low) & ~w & ones * 0x80) != 0) break;
                at += 8;
            }
        }
        return walk_from(p, at, n);
    }

private:
    std::size_t walk_from(const char* p, std::size_t at, std::size_t n) const {
        while (at < n && !is_separator(p[at])) ++at;
        return at;
    }

    constexpr void set(char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        _set[u >> 6] |= std::uint64_t{1} << (u & 63);
        // Every separator below 128 and the word test above can skip; one
        // above turns it off.
        if (u >= 128)
            _below = 0;
        else if (_below != 0 && u + 1 > _below)
            _below = static_cast<unsigned char>(u + 1);
    }

    // One bit per character value.
    std::array<std::uint64_t, 4> _set{};
    // One more than the highest separator, 1 for none, 0 when a separator
    // lies at 128 or above.
    unsigned char _below = 1;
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

// The walk is inlined: readers call it for every token of every line.
inline Tokeniser::Tokeniser(std::string_view text, TokenPolicy policy) : _text(text), _policy(policy) {
    while (_at < _text.size() && _policy.is_separator(_text[_at])) ++_at;
}

inline bool Tokeniser::done() const {
    const char* p = _text.data();
    const std::size_t n = _text.size();
    std::size_t j = _at;
    while (j < n && _policy.is_separator(p[j])) ++j;
    return j == n;
}

inline bool Tokeniser::next(std::string_view& token) {
    // Locals, so that scanning the characters needs no reload of the members.
    const char* p = _text.data();
    const std::size_t n = _text.size();
    const TokenPolicy policy = _policy;
    std::size_t at = _at;
    if (at >= n) return false;
    if (policy.is_separator(p[at])) {
        // A separator right after the one that ended the last token.
        std::size_t j = at;
        while (j < n && policy.is_separator(p[j])) ++j;
        if (j == n) {
            _at = n;
            return false;
        }
        if (policy.empty_between()) {
            token = _text.substr(at, 0);
            _at = at + 1;
            _final = false;
            return true;
        }
        at = j;
    }
    std::size_t start = at;
    at = policy.run_end(p, at, n);
    token = _text.substr(start, at - start);
    _final = at == n;
    _at = at < n ? at + 1 : at;
    return true;
}

// Joins the tokens of a text with single blanks; a text that begins with a
// separator keeps one blank in front, and a text without tokens becomes
// empty. This is the shape of every line of a cleaned project copy.
my_string single_blanks(std::string_view text, TokenPolicy policy);
// The same into a buffer of the caller's (emptied first).
void single_blanks(std::string_view text, TokenPolicy policy, std::string& out);

// True when the text, read in upper case, contains the keyword (given in
// upper case). Keywords of project files are found anywhere in a line.
bool has_keyword(std::string_view text, std::string_view upper_keyword);
// The number of loci of an allelic content: its non-empty pieces, or its
// length without a separator.
int count_loci(std::string_view content, char separator);
inline bool has_keyword(const my_string& line, std::string_view upper_keyword) {
    return has_keyword(std::string_view(line.c_str(), static_cast<std::size_t>(line.length())), upper_keyword);
}

// The sections of a project file, in the order the file holds them.
enum class ProjectSection { profile, data, haplotype_list, distance_matrix, samples, structure, mantel };
// True when the line holds the header of a section that comes before
// `section`, with a detail line of the message stream naming both and the
// order. A section reader meets one only in a file out of order, whose
// section it would otherwise pass over unread.
bool section_out_of_order(const my_string& line, int lineNumber, ProjectSection section);

// Cuts the line at its first closing brace (which ends a block); true when
// there was one.
bool cut_at_closing_brace(my_string& line);
// The text after the first opening brace of the line, or the whole line
// when it has none (then found is false).
std::string_view after_opening_brace(const my_string& line, bool& found);

// The real number a whole token spells, by the one number reader
// (foundation/number_text.h); false for any other token.
bool token_number(std::string_view token, double& value);

enum class LineRead { line, too_long };
// The next line without its line end, as my_string::read_line gives it;
// too_long when the line holds max_length characters or more (the stream is
// then left failed). A read at the end of the input gives an empty line.
LineRead read_file_line(std::istream& in, my_string& line);
// Reports an overlong line (ERROR 101, and a detail line naming it) and says
// on standard error which file and line it is, and why it cannot be read.
void report_overlong_line(const char* where, const char* file, int line_number);
// Checks a data file that an EXTERN value names before it is read: it holds
// its block's lines without braces, and a closing brace would end the data
// at that line with the rest unread. False, reported as for bad input with
// the file and the line, for a closing brace outside a comment or an
// overlong line (ERROR 101 from `where` too); false, reported with the
// file, for a file that cannot be read (a folder). The stream is rewound to
// its start when the file passes.
bool check_external_file(std::istream& in, const std::string& name, const char* where);
// The next line of a project or data file, counted and cut at its comment.
// False for an overlong line, reported from `where` with the file named.
bool read_project_line(std::istream& in, my_string& line, int& counter, const char* where, const char* file);

}  // namespace ombrecalc

#endif
