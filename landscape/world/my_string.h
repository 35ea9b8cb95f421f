#ifndef TARNWICK_MY_STRING_H
#define TARNWICK_MY_STRING_H

#include <iosfwd>

namespace tarnwick {

// The simulator's text type: keys, values, file names, tokens and messages.
// It never holds more than max_length characters; an operation whose result
// would be longer refuses silently, as documented on each operation.
class my_string {
public:
    static constexpr int max_length = 10000;
    static constexpr int growth_step = 10;

    my_string();
    // A text of max_length characters or more gives the empty string (unlike
    // assignment, which accepts max_length itself).
    my_string(const char* text);
    my_string(const my_string& other);
    ~my_string();

    // More than max_length characters: the target is left unchanged.
    my_string& operator=(const my_string& other);
    my_string& operator=(const char* text);
    // The value printed with "%d".
    my_string& operator=(int value);

    // A result longer than max_length leaves the string unchanged.
    my_string& operator+=(const my_string& other);
    my_string& operator+=(const char* text);
    my_string& operator+=(char c);

    const char* c_str() const { return buffer; }
    int length() const { return size; }
    int capacity() const { return room; }
    bool empty() const { return size == 0; }

    // False for an empty pattern or one longer than the text.
    bool contains(const char* pattern) const;
    bool contains(char c) const;
    // The first occurrence; -1 when absent, empty or longer than the text.
    int find(const my_string& pattern) const;

    // The text before / after the first c; the whole text without a c.
    my_string extract_before(char c) const;
    my_string extract_after(char c) const;

    // In place: leading and trailing blanks and tabs go.
    void trim_blanks();
    // In place: every blank and tab goes.
    void remove_blanks();
    // In place: a..z become A..Z, nothing else changes.
    void to_upper();
    // In place: keeps what follows the last slash or backslash.
    void rm_path();
    // In place: keeps the text up to and including the last slash or
    // backslash; empty when there is neither.
    void extract_path();

    // Stream readers; each empties the string first and keeps at most
    // max_length characters of what it reads (see tokeniser.h for the
    // separators of each).
    void read_to_delim(std::istream& in);
    void read_line(std::istream& in);

    bool operator==(const my_string& other) const;
    bool operator==(const char* text) const;
    // Byte order, for keyed tables.
    bool operator<(const my_string& other) const;

private:
    // Replaces the buffer by one of `bytes` bytes holding the first `keep`
    // characters; false (string unchanged) when it cannot be had.
    bool reallocate(int bytes, int keep);
    void assign(const char* text, int n);
    void append(const char* text, int n);

    char* buffer;
    int size;
    int room;
};

// A number as its decimal digits ("%d").
my_string decimalText(int value);

my_string operator+(const my_string& a, const my_string& b);
my_string operator+(const my_string& a, const char* b);

// Word reader: skips blanks and tabs, reads up to a blank, carriage return
// or line feed; a line feed that ended the word stays in the stream.
std::istream& operator>>(std::istream& in, my_string& s);
std::ostream& operator<<(std::ostream& out, const my_string& s);

// Copies src with its terminator; returns dst.
char* my_strcpy(char* dst, const char* src);
// Appends src at the terminator of dst; returns dst.
char* my_strcat(char* dst, const char* src);

}  // namespace tarnwick

#endif
