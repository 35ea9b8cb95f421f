/*
 * Keeps each text in a heap buffer together with its length and the room of that buffer, with a
 * zero byte at buffer[size]. Assigning and appending whole texts go through assign and append,
 * which test the length limit, then obtain room through reallocate, and only then copy, so a
 * refusal or a failed allocation leaves the old text whole. The in-place edits never lengthen the
 * text and so stay within the buffer they have. The stream readers take a bounded piece from
 * readPiece and store it by assignment.
 */
#include "world/my_string.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

#include "world/tokeniser.h"

namespace tarnwick {

namespace {

// Plain new: a constructor that gets no memory throws, while a later reallocate reports failure by
// its result.
char* freshBuffer(int bytes) {
    char* b = new char[bytes];
    b[0] = '\0';
    return b;
}

int textLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

}  // namespace

my_string::my_string() : buffer(freshBuffer(growth_step)), size(0), room(growth_step) {}

my_string::my_string(const char* text) : buffer(nullptr), size(0), room(0) {
    int n = textLength(text);
    // Two bytes beyond the text hold the terminator and one spare: "abc" gets room 5.
    room = n + 2;
    if (n >= max_length) {
        n = 0;
        room = growth_step;
    }
    buffer = freshBuffer(room);
    std::memcpy(buffer, text ? text : "", n);
    buffer[n] = '\0';
    size = n;
}

// Starts from a valid empty string because assign compares with room and may free buffer.
my_string::my_string(const my_string& other) : my_string() { *this = other; }

my_string::~my_string() { delete[] buffer; }

// Needs keep < bytes, as the terminator goes to fresh[keep]. size is left to the caller, and the
// old buffer is freed only once the new one is filled.
bool my_string::reallocate(int bytes, int keep) {
    char* fresh = new (std::nothrow) char[bytes];
    if (fresh == nullptr) return false;
    std::memcpy(fresh, buffer, keep);
    fresh[keep] = '\0';
    delete[] buffer;
    buffer = fresh;
    room = bytes;
    return true;
}

void my_string::assign(const char* text, int n) {
    if (n > max_length) return;
    if (n + 2 > room && !reallocate(n + 2, 0)) return;
    std::memmove(buffer, text, n);
    buffer[n] = '\0';
    size = n;
}

void my_string::append(const char* text, int n) {
    int total = size + n;
    if (total > max_length) return;
    if (total + 2 > room && !reallocate(total + 2, size)) return;
    std::memmove(buffer + size, text, n);
    buffer[total] = '\0';
    size = total;
}

my_string& my_string::operator=(const my_string& other) {
    if (this != &other) assign(other.buffer, other.size);
    return *this;
}

my_string& my_string::operator=(const char* text) {
    if (text != buffer) assign(text ? text : "", textLength(text));
    return *this;
}

my_string& my_string::operator=(int value) {
    // A 32-bit int prints in at most 11 characters plus the terminator, so 20 bytes suffice and
    // size is the full printed length.
    if (room < 20 && !reallocate(22, 0)) return *this;
    size = std::snprintf(buffer, room, "%d", value);
    return *this;
}

my_string& my_string::operator+=(const my_string& other) {
    if (this == &other) {
        // Growing frees the old buffer, which here would also be the source, so the text is copied
        // first.
        my_string copy(other);
        append(copy.buffer, copy.size);
    } else {
        append(other.buffer, other.size);
    }
    return *this;
}

my_string& my_string::operator+=(const char* text) {
    append(text ? text : "", textLength(text));
    return *this;
}

my_string& my_string::operator+=(char c) {
    int total = size + 1;
    if (total > max_length) return *this;
    // Grows by the step rather than exactly, so that adding one character at a time does not
    // reallocate each time: from length 7 and room 9, one more gives room 18.
    if (total + 2 > room && !reallocate(total + growth_step, size)) return *this;
    buffer[size] = c;
    buffer[total] = '\0';
    size = total;
    return *this;
}

bool my_string::contains(const char* pattern) const {
    int n = textLength(pattern);
    if (n == 0 || n > size) return false;
    return std::strstr(buffer, pattern) != nullptr;
}

// Searching size bytes leaves the terminator out, so a zero byte is not found at the end.
bool my_string::contains(char c) const { return std::memchr(buffer, c, size) != nullptr; }

int my_string::find(const my_string& pattern) const {
    if (pattern.size == 0 || pattern.size > size) return -1;
    const char* at = std::strstr(buffer, pattern.buffer);
    return at ? static_cast<int>(at - buffer) : -1;
}

my_string my_string::extract_before(char c) const {
    my_string result;
    const char* at = static_cast<const char*>(std::memchr(buffer, c, size));
    result.assign(buffer, at ? static_cast<int>(at - buffer) : size);
    return result;
}

my_string my_string::extract_after(char c) const {
    my_string result;
    const char* at = static_cast<const char*>(std::memchr(buffer, c, size));
    if (!at) {
        result.assign(buffer, size);
    } else {
        // For "KEY=a=b" and '=' the match is at 3, so from is 4 and 3 characters follow; a match
        // on the last character gives an empty result.
        int from = static_cast<int>(at - buffer) + 1;
        result.assign(buffer + from, size - from);
    }
    return result;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int lastSeparator(const char* text, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (text[i] == '/' || text[i] == '\\') return i;
    return -1;
}

}  // namespace

void my_string::trim_blanks() {
    int from = 0;
    while (from < size && isBlank(buffer[from])) ++from;
    // Stopping at from handles an all-blank text: three blanks give from = 3 and to = 3, hence
    // length 0.
    int to = size;
    while (to > from && isBlank(buffer[to - 1])) --to;
    std::memmove(buffer, buffer + from, to - from);
    size = to - from;
    buffer[size] = '\0';
}

void my_string::remove_blanks() {
    int kept = 0;
    // kept never passes i, so no character is overwritten before it is read.
    for (int i = 0; i < size; ++i)
        if (!isBlank(buffer[i])) buffer[kept++] = buffer[i];
    size = kept;
    buffer[size] = '\0';
}

void my_string::to_upper() {
    for (int i = 0; i < size; ++i)
        if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
}

void my_string::rm_path() {
    int at = lastSeparator(buffer, size);
    if (at < 0) return;
    int from = at + 1;
    std::memmove(buffer, buffer + from, size - from);
    size -= from;
    buffer[size] = '\0';
}

void my_string::extract_path() {
    size = lastSeparator(buffer, size) + 1;
    buffer[size] = '\0';
}

void my_string::read_to_delim(std::istream& in) {
    std::string piece = readPiece(in, Separators::Token, max_length);
    assign(piece.data(), static_cast<int>(piece.size()));
}

void my_string::read_line(std::istream& in) {
    std::string piece = readPiece(in, Separators::Line, max_length);
    assign(piece.data(), static_cast<int>(piece.size()));
}

bool my_string::operator==(const my_string& other) const {
    return size == other.size && std::memcmp(buffer, other.buffer, size) == 0;
}

bool my_string::operator==(const char* text) const {
    return size == textLength(text) && std::memcmp(buffer, text, size) == 0;
}

bool my_string::operator<(const my_string& other) const {
    int n = size < other.size ? size : other.size;
    int order = std::memcmp(buffer, other.buffer, n);
    // When one text starts with the other, the shorter sorts first: "ab" before "abc".
    return order < 0 || (order == 0 && size < other.size);
}

namespace {

my_string joined(const my_string& a, const char* b, int bLength) {
    my_string result;
    // Tested up front because += would refuse and leave a alone as the result; 5000 + 5001
    // characters give an empty string instead.
    if (a.length() + bLength > my_string::max_length) return result;
    result = a;
    result += b;
    return result;
}

}  // namespace

my_string operator+(const my_string& a, const my_string& b) { return joined(a, b.c_str(), b.length()); }

my_string operator+(const my_string& a, const char* b) { return joined(a, b ? b : "", textLength(b)); }

std::istream& operator>>(std::istream& in, my_string& s) {
    std::string piece = readPiece(in, Separators::Word, my_string::max_length);
    s = piece.c_str();
    return in;
}

std::ostream& operator<<(std::ostream& out, const my_string& s) { return out.write(s.c_str(), s.length()); }

char* my_strcpy(char* dst, const char* src) {
    std::strcpy(dst, src);
    return dst;
}

char* my_strcat(char* dst, const char* src) {
    std::strcat(dst, src);
    return dst;
}

my_string decimalText(int value) {
    my_string text;
    text = value;
    return text;
}

}  // namespace tarnwick
