/*
 * Cuts lines into tokens, searches them for keywords and braces, and reads the lines of project
 * and external files under a common length limit. A project line passes through read_file_line, is
 * counted and then loses its comment, while an external file is scanned whole and rewound before
 * its data are read. Both paths report a line that is too long through report_overlong_line.
 * Functions that return a view point into the caller's line, which must stay unchanged while the
 * view is in use.
 */
#include "foundation/tokeniser.h"

#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/key_value.h"
#include "foundation/number_text.h"

namespace ombrecalc {

namespace {

// Changes ASCII letters only, whatever the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Passes over the empty tokens that next can deliver; false means that no field is left.
bool Tokeniser::next_field(std::string_view& token) {
    while (next(token))
        if (!token.empty()) return true;
    return false;
}

// A run of separators becomes one blank, also at the start, and disappears at the end: with blanks
// and tabs as separators, "  a \t b " gives " a b". The text must not lie in out, which is written
// while the text is read.
void single_blanks(std::string_view text, TokenPolicy policy, std::string& out) {
    // One pass over the characters gives what joining the tokens would; the
    // result is never longer than the text.
    out.resize(text.size());
    char* w = out.data();
    const char* p = text.data();
    const char* const end = p + text.size();
    bool blank_pending = false;
    while (p != end) {
        if (policy.is_separator(*p)) {
            blank_pending = true;
            ++p;
            continue;
        }
        // Written only once another token follows, which is why separators at the end leave
        // nothing behind.
        if (blank_pending) *w++ = ' ';
        blank_pending = false;
        // A token in one run: sequence lines are long tokens.
        const std::size_t length = policy.run_end(p, 1, static_cast<std::size_t>(end - p));
        // The character at p is known not to be a separator, so the run holds at least one
        // character and the loop moves on.
        std::memcpy(w, p, length);
        w += length;
        p += length;
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
}

// The result passes through a C string and so ends at the first zero byte.
my_string single_blanks(std::string_view text, TokenPolicy policy) {
    std::string out;
    single_blanks(text, policy, out);
    return my_string(out.c_str());
}

// True when the line holds the header of a section that comes before the current one. The
// upper-case forms have single brackets, so they are found inside the double-bracketed headers
// too.
bool section_out_of_order(const my_string& line, int lineNumber, ProjectSection section) {
    struct Header {
        const char* upper;
        const char* written;
    };
    // In the order of ProjectSection.
    static constexpr Header headers[] = {
        {"[PROFILE]", "[Profile]"},
        {"[DATA]", "[Data]"},
        {"[HAPLOTYPEDEFINITION]", "[[HaplotypeDefinition]]"},
        {"[DISTANCEMATRIX]", "[[DistanceMatrix]]"},
        {"[SAMPLES]", "[[Samples]]"},
        {"[STRUCTURE]", "[[Structure]]"},
        {"[MANTEL]", "[[Mantel]]"},
    };
    const auto current = static_cast<std::size_t>(section);
    // Stops before the current section: with Samples current, a DistanceMatrix header is out of
    // order, but a second Samples header or a Structure header is not reported here.
    for (std::size_t h = 0; h < current; ++h) {
        if (!has_keyword(line, headers[h].upper)) continue;
        *_AOS_ << "\tProject file, Line #" << lineNumber << " : " << headers[h].written << " after the "
               << headers[current].written << " section; the sections come in the order";
        for (std::size_t k = 0; k < std::size(headers); ++k) *_AOS_ << (k == 0 ? " " : ", ") << headers[k].written;
        *_AOS_ << "\n";
        return true;
    }
    return false;
}

// The keyword must already be in upper case, since only the text is converted. An empty keyword is
// never found.
bool has_keyword(std::string_view text, std::string_view upper_keyword) {
    const std::size_t k = upper_keyword.size();
    if (k == 0 || k > text.size()) return false;
    // Candidates are found by the first character in either case, which
    // keeps long data lines cheap to test.
    const char first = upper_keyword[0];
    const char first_lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
    auto matches_at = [&](std::size_t i) {
        if (i + k > text.size()) return false;
        // Starts at 1 because the search has already matched the first character.
        for (std::size_t j = 1; j < k; ++j)
            if (upper(text[i + j]) != upper_keyword[j]) return false;
        return true;
    };
    for (char c : {first, first_lower}) {
        for (std::size_t i = text.find(c); i != std::string_view::npos; i = text.find(c, i + 1))
            if (matches_at(i)) return true;
        // A first character without a lower-case form, such as '[', needs only one pass.
        if (first_lower == first) break;
    }
    return false;
}

int count_loci(std::string_view content, char separator) {
    // Without a separator each character is a locus: "ACGT" counts 4. With one, empty pieces count
    // too.
    if (separator == '\0') return static_cast<int>(content.size());
    Tokeniser pieces(content, locus_tokens(separator));
    int n = 0;
    for (std::string_view piece; pieces.next(piece);) ++n;
    return n;
}

// Removes the brace and all that follows it: "1 2 } 3" becomes "1 2 ". Without a brace the line
// stays as it is.
bool cut_at_closing_brace(my_string& line) {
    int at = line.find_first_of('}');
    if (at < 0) return false;
    line.remove(at, line.length() - at);
    return true;
}

std::string_view after_opening_brace(const my_string& line, bool& found) {
    std::string_view text(line.c_str(), static_cast<std::size_t>(line.length()));
    int at = line.find_first_of('{');
    found = at >= 0;
    // A brace in last place gives an empty view. With no brace the whole line comes back, so found
    // must be checked.
    return found ? text.substr(static_cast<std::size_t>(at) + 1) : text;
}

bool token_number(std::string_view token, double& value) { return read_real(token, value) == NumberText::read; }

LineRead read_file_line(std::istream& in, my_string& line) {
    line.read_line(in);
    // A line that fills the buffer fails without reaching the end of the file; the character count
    // tells it from a read that failed for another reason. A failed read at the end still returns
    // LineRead::line, so callers have to look at the stream for the end.
    if (in.fail() && !in.eof() && in.gcount() >= my_string::max_length - 1) return LineRead::too_long;
    return LineRead::line;
}

bool read_project_line(std::istream& in, my_string& line, int& counter, const char* where, const char* file) {
    if (read_file_line(in, line) == LineRead::too_long) {
        report_overlong_line(where, file, counter + 1);
        return false;
    }
    ++counter;
    clearLineAfterPoundSign(line);
    return true;
}

void report_overlong_line(const char* where, const char* file, int line_number) {
    E.error(ERROR, where, 101);
    *_AOS_ << "\t" << file << ", Line #" << line_number << " : line of " << my_string::max_length
           << " characters or more\n";
    report_bad_input(std::string(file) + ", line " + std::to_string(line_number) + ": the line holds " +
                     std::to_string(my_string::max_length) + " characters or more; a line may hold at most " +
                     std::to_string(my_string::max_length - 1));
}

// Leaves the stream at its start when it returns true; after a refusal it stays where the scan
// stopped.
bool check_external_file(std::istream& in, const std::string& name, const char* where) {
    char buffer[1 << 15];
    // Line number, length and comment state live outside the loop because a line may run on from
    // one buffer to the next.
    int line = 1;
    long length = 0;
    bool comment = false;
    // The last read usually comes up short and fails, yet its characters still count, which is
    // what gcount catches.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                ++line;
                length = 0;
                comment = false;
                continue;
            }
            // Counts the characters before the line end, so max_length - 1 of them pass, the same
            // limit as in read_file_line.
            if (++length >= my_string::max_length) {
                report_overlong_line(where, name.c_str(), line);
                return false;
            }
            if (c == '#') comment = true;
            // Tested after the comment mark, which holds until the line ends: "1 2 # }" passes and
            // "1 } # 2" is refused.
            if (c == '}' && !comment) {
                report_bad_input(name + ", line " + std::to_string(line) +
                                 ": a closing brace in an external file, which holds its block's lines without "
                                 "braces (the data would end there, the rest unread)");
                return false;
            }
        }
    }
    // A folder opens as a file does, and its first read fails.
    if (in.bad()) {
        report_bad_input(name + ": cannot be read (a folder, or a file whose reading fails)");
        return false;
    }
    // Reaching the end left the fail bit set, and seekg does nothing on a failed stream, so the
    // state is cleared first.
    in.clear();
    in.seekg(0);
    return true;
}

}  // namespace ombrecalc
