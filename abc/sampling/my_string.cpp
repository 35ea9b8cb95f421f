/*
 * Implements a string class that owns a character buffer. Nearly all changes go through assign and
 * append, which call reserve for room and restore the terminator. Two rules hold between calls:
 * _data[_nb_char] is the terminator, and _tot_space is at least _nb_char + 1. Searches return -1
 * when nothing is found, and many of the extracting methods then return the whole string.
 * Appending or joining beyond maxLength is refused as a whole instead of cutting the text.
 */
#include "sampling/my_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "sampling/tokenizer.h"

namespace kestrune {

namespace {

constexpr int initialSpace = 10;

std::string formatInteger(long int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", value);
    return buf;
}

// "%f" text of any magnitude: sized first, so no number is ever cut.
std::string formatFloating(double value) {
    // With no buffer snprintf only returns the length, without the terminator: 8 for 2.5, printed
    // as 2.500000, and 308 for 1e300.
    int n = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
}

}  // namespace

char* my_strcpy(char* dest, const char* src) { return std::strcpy(dest, src); }
char* my_strcat(char* dest, const char* src) { return std::strcat(dest, src); }

// Other constructors delegate to this one, so they start from a valid empty string and may leave
// it so when their input is refused.
my_string::my_string() : _data(new char[initialSpace]), _nb_char(0), _tot_space(initialSpace) {
    _data[0] = '\0';
}

my_string::my_string(const char* text) : my_string() {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    if (n < maxLength) assign(text, n);
}

my_string::my_string(const my_string& other) : my_string() { assign(other._data, other._nb_char); }

// A single character has no terminator behind it, so its length is passed explicitly.
my_string::my_string(const char& c) : my_string() { assign(&c, 1); }

my_string::my_string(int value) : my_string(static_cast<long int>(value)) {}

my_string::my_string(long int value) : my_string() {
    std::string text = formatInteger(value);
    assign(text.c_str(), static_cast<int>(text.size()));
}

my_string::my_string(float value) : my_string(static_cast<double>(value)) {}

my_string::my_string(double value) : my_string() {
    std::string text = formatFloating(value);
    if (static_cast<int>(text.size()) <= maxLength) assign(text.c_str(), static_cast<int>(text.size()));
}

// Makes an empty string with room for that many characters. The unnamed second argument only tells
// this apart from the conversion of an int.
my_string::my_string(int room, int) : my_string() {
    if (room > 0 && room <= maxLength) reserve(room);
}

my_string::~my_string() { delete[] _data; }

// Grows the buffer to exactly the length asked for plus the terminator and never shrinks it.
// Growing frees the old buffer, so pointers into it become invalid.
void my_string::reserve(int chars) {
    if (chars + 1 <= _tot_space) return;
    int space = chars + 1;
    char* bigger = new char[space];
    std::memcpy(bigger, _data, static_cast<size_t>(_nb_char) + 1);
    delete[] _data;
    _data = bigger;
    _tot_space = space;
}

void my_string::assign(const char* text, int n) {
    if (text == _data) return;
    reserve(n);
    // The source may be a later part of this same buffer, so the copy has to allow overlap.
    std::memmove(_data, text, static_cast<size_t>(n));
    _nb_char = n;
    _data[n] = '\0';
}

void my_string::append(const char* text, int n) {
    // A text that would not fit leaves the string unchanged.
    if (_nb_char + n > maxLength) return;
    if (text >= _data && text < _data + _tot_space) {
        // Growing would free the source before it is read: appending a string of 6 characters to
        // itself needs 13 bytes, more than the initial 10.
        std::string copy(text, static_cast<size_t>(n));  // appending to itself
        reserve(_nb_char + n);
        std::memcpy(_data + _nb_char, copy.data(), static_cast<size_t>(n));
    } else {
        reserve(_nb_char + n);
        std::memcpy(_data + _nb_char, text, static_cast<size_t>(n));
    }
    _nb_char += n;
    _data[_nb_char] = '\0';
}

my_string& my_string::operator=(const my_string& other) {
    if (this != &other) assign(other._data, other._nb_char);
    return *this;
}

// A null pointer empties the string; a text longer than maxLength leaves the old value in place.
my_string& my_string::operator=(const char* text) {
    int n = text ? static_cast<int>(std::strlen(text)) : 0;
    if (n <= maxLength) assign(text, n);
    return *this;
}

my_string& my_string::operator=(const char& c) {
    assign(&c, 1);
    return *this;
}

my_string& my_string::operator=(int value) { return *this = my_string(value); }
my_string& my_string::operator=(long int value) { return *this = my_string(value); }
my_string& my_string::operator=(float value) { return *this = my_string(value); }
my_string& my_string::operator=(double value) { return *this = my_string(value); }

my_string& my_string::operator+=(const my_string& other) {
    append(other._data, other._nb_char);
    return *this;
}

my_string& my_string::operator+=(const char* text) {
    if (text) append(text, static_cast<int>(std::strlen(text)));
    return *this;
}

my_string& my_string::operator+=(char c) {
    append(&c, 1);
    return *this;
}

bool my_string::operator==(const my_string& other) const {
    return _nb_char == other._nb_char && std::memcmp(_data, other._data, static_cast<size_t>(_nb_char)) == 0;
}

// A null pointer compares equal to an empty string.
bool my_string::operator==(const char* text) const { return std::strcmp(_data, text ? text : "") == 0; }

// Orders by bytes and not by numeric value, so "10" comes before "9".
bool my_string::operator<(const my_string& other) const { return std::strcmp(_data, other._data) < 0; }

int my_string::find_first_of(const char& c, int from) const {
    for (int i = from < 0 ? 0 : from; i < _nb_char; ++i)
        if (_data[i] == c) return i;
    return -1;
}

int my_string::find_last_of(const char& c) const {
    for (int i = _nb_char - 1; i >= 0; --i)
        if (_data[i] == c) return i;
    return -1;
}

// An empty or null text counts as not contained, in line with find, which returns -1 for an empty
// one.
bool my_string::contains(const char* text) const {
    return text && *text && std::strstr(_data, text) != nullptr;
}

bool my_string::contains(char c) const { return find_first_of(c) >= 0; }

int my_string::find(const my_string& text) const {
    if (text.empty()) return -1;
    const char* at = std::strstr(_data, text._data);
    return at ? static_cast<int>(at - _data) : -1;
}

my_string my_string::extract_after(char c) const {
    int pos = find_first_of(c);
    return pos < 0 ? *this : extract_after(pos);
}

// Takes what follows the character at pos: position 2 of "ab=c" gives "c". A position outside the
// string returns all of it.
my_string my_string::extract_after(int pos) const {
    if (pos < 0 || pos >= _nb_char) return *this;
    return my_string(_data + pos + 1);
}

my_string my_string::extract_before(char c) const {
    int pos = find_first_of(c);
    return pos < 0 ? *this : extract_before(pos);
}

my_string my_string::extract_before(int n) const {
    if (n < 0 || n >= _nb_char) return *this;
    my_string result;
    result.assign(_data, n);
    return result;
}

// Blanks before the slashes stay: "1 2 // x" gives "1 2 " with its last blank.
my_string my_string::extract_before_doubleSlash() const {
    const char* at = std::strstr(_data, "//");
    return at ? extract_before(static_cast<int>(at - _data)) : *this;
}

// Covers from up to but not including to, with both ends clamped: 2 and 4 on "abcdef" give "cd".
// An empty or reversed range gives an empty string.
my_string my_string::extract_between(int from, int to) const {
    if (from < 0) from = 0;
    if (to > _nb_char) to = _nb_char;
    my_string result;
    if (to > from) result.assign(_data + from, to - from);
    return result;
}

// The dot is part of the result, and the last one counts: "a.tar.gz" gives ".gz".
my_string my_string::get_file_extension() const {
    int pos = find_last_of('.');
    return pos < 0 ? my_string() : my_string(_data + pos);
}

// Removes the first token from the string and returns it. Leading delimiters are dropped, while
// the one that ended the token stays in front of the rest: "  a b" returns "a" and leaves " b". A
// string of delimiters alone returns an empty token and becomes empty.
template <typename Delim>
my_string my_string::extractToken(Delim isDelimiter) {
    my_string token;
    if (empty()) return token;
    int start = 0;
    while (start < _nb_char && isDelimiter(_data[start])) ++start;
    int end = start;
    while (end < _nb_char && !isDelimiter(_data[end])) ++end;
    token.assign(_data + start, end - start);
    std::string rest(_data + end, static_cast<size_t>(_nb_char - end));
    assign(rest.c_str(), static_cast<int>(rest.size()));
    return token;
}

my_string my_string::extract_sub_str(char delimiter) {
    return extractToken([delimiter](char c) { return c == delimiter; });
}

my_string my_string::extract_sub_before_blank() {
    return extractToken([](char c) { return isSeparator(c, TSeparators::blanksAndTabs); });
}

void my_string::remove(int pos, int n) {
    if (n <= 0 || pos < 0 || pos >= _nb_char) return;
    if (pos + n >= _nb_char) {
        _nb_char = pos;
    } else {
        // Moves the tail over the gap: removing 2 characters at position 1 of "abcdef" moves 3 and
        // leaves "adef".
        std::memmove(_data + pos, _data + pos + n, static_cast<size_t>(_nb_char - pos - n));
        _nb_char -= n;
    }
    _data[_nb_char] = '\0';
}

void my_string::remove_file_extension() {
    int pos = find_last_of('.');
    if (pos >= 0) remove(pos, _nb_char - pos);
}

void my_string::trim_blanks() {
    // Copied out first, because assign writes over the buffer being trimmed.
    std::string kept(trimmed(std::string_view(_data, static_cast<size_t>(_nb_char)), TSeparators::blanksAndTabs));
    assign(kept.c_str(), static_cast<int>(kept.size()));
}

// Reads one line without its leading blanks, tabs and carriage returns. The result is 0 only if
// the stream had failed before the call, so for "a\n" the calls return 1 with "a", 1 with an empty
// string, and then 0.
int my_string::read_line(std::istream& is) {
    _nb_char = 0;
    _data[0] = '\0';
    if (is.fail()) return 0;
    std::string line;
    int c = is.get();
    while (is.good() && (c == ' ' || c == '\t' || c == '\r')) c = is.get();
    // A byte 0xFF ends the line like the end of the stream does.
    while (is.good() && c != '\n' && c != 0xFF && c != '\0') {
        // Characters beyond maxLength are read but dropped, so the next call still begins at the
        // next line.
        if (static_cast<int>(line.size()) < maxLength) line.push_back(static_cast<char>(c));
        c = is.get();
    }
    assign(line.data(), static_cast<int>(line.size()));
    return 1;
}

namespace {

// Two texts that together exceed maxLength give an empty string. Otherwise the room is reserved
// once, so neither append has to grow the buffer.
my_string joined(const char* a, int na, const char* b, int nb) {
    if (na + nb > my_string::maxLength) return my_string();
    my_string result(na + nb, 0);
    result += a;
    result += b;
    return result;
}

}  // namespace

my_string operator+(const my_string& a, const my_string& b) {
    return joined(a.c_str(), a.length(), b.c_str(), b.length());
}
my_string operator+(const my_string& a, const char* b) {
    return joined(a.c_str(), a.length(), b ? b : "", b ? static_cast<int>(std::strlen(b)) : 0);
}
my_string operator+(const char* a, const my_string& b) {
    return joined(a ? a : "", a ? static_cast<int>(std::strlen(a)) : 0, b.c_str(), b.length());
}
my_string operator+(const my_string& a, int b) { return a + my_string(b); }
my_string operator+(const my_string& a, long int b) { return a + my_string(b); }
my_string operator+(const my_string& a, float b) { return a + my_string(b); }
my_string operator+(const my_string& a, double b) { return a + my_string(b); }

// Writes the characters unformatted, so a field width set on the stream has no effect.
std::ostream& operator<<(std::ostream& os, const my_string& s) { return os.write(s.c_str(), s.length()); }

// Uses the stream's default format, which is shorter than the "%f" conversion and keeps small
// values: 1e-7 gives "1e-07", not "0.000000".
my_string numberText(double value) {
    std::ostringstream text;
    text << value;
    return my_string(text.str().c_str());
}

}  // namespace kestrune
