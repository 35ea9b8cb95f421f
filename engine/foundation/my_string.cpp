/*
 * Keeps text in a small buffer inside the object or, once it is longer, in a heap block, and
 * builds searching, path editing, tokenising and stream reading on top. Copying and extending go
 * through assign and append, which choose the buffer; the in-place edits overwrite or shorten the
 * text and put the terminator back where the length changes. Between calls the length plus one
 * stays below the buffer size, and the only zero byte is the terminator, which the C string
 * functions used here rely on. The token readers collect characters in 256-byte batches and drop
 * what passes the limit.
 */
#include "foundation/my_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <utility>

namespace ombrecalc {

namespace {

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// Gives -1 when there is no separator, so adding 1 yields the start of the last component in
// either case.
int last_path_separator(const char* text, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (is_path_separator(text[i])) return i;
    return -1;
}

// Appends grow the buffer geometrically so that a long line read character
// by character costs linear time.
int grown_space(int needed_length, int current_space) {
    // Going from 14 to 15 characters in the 16-byte local buffer asks for max(117, 32) = 117
    // bytes; the next growth, at 116 characters, takes max(218, 234) = 234.
    int room = std::max(needed_length + 102, current_space * 2);
    room = std::min(room, my_string::max_length + 2);
    return std::max(room, needed_length + 2);
}

void replace_all(char* text, int n, char from, char to) {
    for (int i = 0; i < n; ++i)
        if (text[i] == from) text[i] = to;
}

}  // namespace

// Most names are short: they live in the string itself, without a heap
// buffer.
my_string::my_string() : _data(_local), _nb_char(0), _tot_space(local_space) { _data[0] = '\0'; }

my_string::my_string(const char* text) : my_string() {
    if (text == nullptr) return;
    std::size_t n = std::strlen(text);
    if (n < static_cast<std::size_t>(max_length)) assign(text, static_cast<int>(n));
}

my_string::my_string(const char& c) : my_string() {
    if (c != '\0') assign(&c, 1);
}

// The default constructor must run first: assign reads _tot_space and may release _data.
my_string::my_string(const my_string& other) : my_string() { *this = other; }

my_string::~my_string() { release(); }

// Does not reset _data, so a caller must point it at a new buffer at once, unless the object is
// being destroyed.
void my_string::release() {
    if (_data != _local) delete[] _data;
}

void my_string::assign(const char* text, int n) {
    // A text of 14 characters still fits the local buffer; 15 go to the heap. A heap buffer that
    // is large enough is kept even for a short text.
    if (n + 1 >= _tot_space) {
        // Allocating before anything is released leaves the old text intact if new throws.
        char* fresh = new char[n + 2];
        std::memcpy(fresh, text, n);
        fresh[n] = '\0';
        release();
        _data = fresh;
        _tot_space = n + 2;
    } else {
        // The source may be part of this very string, as in s = s.c_str() + 3, so the ranges can
        // overlap.
        std::memmove(_data, text, n);
        _data[n] = '\0';
    }
    _nb_char = n;
}

void my_string::append(const char* text, int n) {
    // Comparing with the remaining room avoids a sum that could overflow.
    if (n <= 0 || n > max_length - _nb_char) return;
    int total = _nb_char + n;
    if (total + 1 >= _tot_space) {
        int room = grown_space(total, _tot_space);
        char* fresh = new char[room];
        std::memcpy(fresh, _data, _nb_char);
        std::memcpy(fresh + _nb_char, text, n);  // text may lie in the old buffer
        fresh[total] = '\0';
        release();
        _data = fresh;
        _tot_space = room;
    } else {
        // Appending a string to itself works because n was measured before this copy overwrites
        // the old terminator.
        std::memmove(_data + _nb_char, text, n);
        _data[total] = '\0';
    }
    _nb_char = total;
}

void my_string::reserve(int n) {
    n = std::min(n, max_length);
    // A negative n also ends here. Past this test the current length is below n, so the copy fits
    // the new buffer.
    if (n + 1 < _tot_space) return;
    char* fresh = new char[n + 2];
    std::memcpy(fresh, _data, static_cast<std::size_t>(_nb_char) + 1);
    release();
    _data = fresh;
    _tot_space = n + 2;
}

my_string& my_string::operator=(const char* text) {
    if (text == nullptr) {
        assign("", 0);
        return *this;
    }
    std::size_t n = std::strlen(text);
    if (n <= static_cast<std::size_t>(max_length)) assign(text, static_cast<int>(n));
    return *this;
}

my_string& my_string::operator=(const my_string& other) {
    if (this != &other) assign(other._data, other._nb_char);
    return *this;
}

// Exchanges both strings without allocating, so nothing here can throw. Swapping _data alone would
// not do for local texts: each object would point into the other's _local.
my_string& my_string::operator=(my_string&& other) noexcept {
    if (this == &other) return *this;
    const bool mineLocal = _data == _local;
    const bool otherLocal = other._data == other._local;
    if (mineLocal && otherLocal) {
        char text[local_space];
        std::memcpy(text, _local, local_space);
        std::memcpy(_local, other._local, local_space);
        std::memcpy(other._local, text, local_space);
    } else if (mineLocal || otherLocal) {
        // The heap buffer changes hands, the short text changes place.
        my_string& shortOne = mineLocal ? *this : other;
        my_string& longOne = mineLocal ? other : *this;
        char* heap = longOne._data;
        // The long string's _local is idle while its text is on the heap, so it can take the short
        // text. The heap pointer has to be saved before _data is redirected.
        std::memcpy(longOne._local, shortOne._local, local_space);
        longOne._data = longOne._local;
        shortOne._data = heap;
    } else {
        std::swap(_data, other._data);
    }
    std::swap(_nb_char, other._nb_char);
    // A local string's _tot_space equals local_space, so a plain swap of the sizes is right in all
    // three cases.
    std::swap(_tot_space, other._tot_space);
    return *this;
}

my_string& my_string::operator=(const char& c) {
    if (c == '\0')
        assign("", 0);
    else
        assign(&c, 1);
    return *this;
}

my_string& my_string::operator=(int value) {
    // The longest 32-bit value, -2147483648, needs 11 characters and the terminator.
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d", value);
    assign(text, n);
    return *this;
}

my_string& my_string::operator+=(char c) {
    // A zero byte would end the text early: it is never stored.
    if (c != '\0') append(&c, 1);
    return *this;
}

my_string& my_string::operator+=(const char* text) {
    if (text == nullptr) return *this;
    std::size_t n = std::strlen(text);
    if (n <= static_cast<std::size_t>(max_length)) append(text, static_cast<int>(n));
    return *this;
}

my_string& my_string::operator+=(const my_string& other) {
    append(other._data, other._nb_char);
    return *this;
}

my_string operator+(const my_string& a, const char* b) {
    std::size_t nb = b == nullptr ? 0 : std::strlen(b);
    // Tested here because += would refuse the excess and leave a copy of a; an oversized sum gives
    // an empty string instead. A null b counts as empty.
    if (a.length() + nb > static_cast<std::size_t>(my_string::max_length)) return my_string();
    my_string result(a);
    result += b;
    return result;
}

my_string operator+(const my_string& a, const my_string& b) {
    if (a.length() + b.length() > my_string::max_length) return my_string();
    my_string result(a);
    result += b;
    return result;
}

bool my_string::operator==(const char* text) const {
    // A null pointer compares equal to an empty string.
    return std::strcmp(_data, text == nullptr ? "" : text) == 0;
}

bool my_string::operator==(const my_string& other) const {
    return _nb_char == other._nb_char && std::memcmp(_data, other._data, _nb_char) == 0;
}

int my_string::contains(char c) const {
    return c != '\0' && std::memchr(_data, c, _nb_char) != nullptr ? 1 : 0;
}

int my_string::contains(const char* text) const {
    if (text == nullptr) return 0;
    std::size_t n = std::strlen(text);
    // strstr finds an empty text in any string, so that case is turned down first.
    if (n == 0 || n > static_cast<std::size_t>(_nb_char)) return 0;
    return std::strstr(_data, text) != nullptr ? 1 : 0;
}

int my_string::find_first_of(const char& c) const {
    const void* at = std::memchr(_data, c, _nb_char);
    return at == nullptr ? -1 : static_cast<int>(static_cast<const char*>(at) - _data);
}

// Absence is not reported as -1 here, unlike in find_first_of: callers must compare with length().
int my_string::find_last_of(const char& c) const {
    for (int i = _nb_char - 1; i >= 0; --i)
        if (_data[i] == c) return i;
    return _nb_char;
}

int my_string::rfind(const my_string& other) const {
    if (other._nb_char == 0 || other._nb_char > _nb_char) return -1;
    const char* at = std::strstr(_data, other._data);
    return at == nullptr ? -1 : static_cast<int>(at - _data);
}

void my_string::remove(int start, int count) {
    if (count <= 0 || start < 0 || start >= _nb_char) return;
    // Adding start and count could overflow for a huge count, so count is compared with what is
    // left. On "abcdef", remove(1, 2) moves "def" down to index 1 and gives "adef".
    if (count >= _nb_char - start) {
        _nb_char = start;
    } else {
        std::memmove(_data + start, _data + start + count, _nb_char - start - count);
        _nb_char -= count;
    }
    _data[_nb_char] = '\0';
}

void my_string::remove_blanks() {
    int kept = 0;
    // kept never runs ahead of i, so the text can be packed in place.
    for (int i = 0; i < _nb_char; ++i)
        if (_data[i] != ' ' && _data[i] != '\t') _data[kept++] = _data[i];
    _nb_char = kept;
    _data[kept] = '\0';
}

void my_string::reverse_string() { std::reverse(_data, _data + _nb_char); }

// Whole sequences pass through here: a loop without branches and without
// reloading the members through the char pointer.
void my_string::Upper() {
    char* d = _data;
    const int n = _nb_char;
    for (int i = 0; i < n; ++i) {
        const char c = d[i];
        d[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

void my_string::to_upper() { Upper(); }

void my_string::Lower() {
    char* d = _data;
    const int n = _nb_char;
    for (int i = 0; i < n; ++i) {
        const char c = d[i];
        d[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

void my_string::to_lower() { Lower(); }

void my_string::convert_to_slash() { replace_all(_data, _nb_char, '\\', '/'); }

void my_string::convert_to_html_slash() { convert_to_slash(); }

void my_string::convert_to_underline() {
    for (int i = 0; i < _nb_char; ++i)
        if (_data[i] == '/' || _data[i] == ':' || _data[i] == '\\') _data[i] = '_';
}

void my_string::extract_path() {
    // "dir/a.txt" becomes "dir/"; without a separator the length becomes -1 + 1 = 0 and the string
    // is empty.
    _nb_char = last_path_separator(_data, _nb_char) + 1;
    _data[_nb_char] = '\0';
}

void my_string::rm_path() {
    int sep = last_path_separator(_data, _nb_char);
    if (sep >= 0) remove(0, sep + 1);
}

// The extension runs from the last dot, but the cut falls where that text first appears in the
// component, even inside a longer piece: "a.omp2.omp" becomes "a". A component that starts with
// its only dot is removed whole.
my_string& my_string::remove_extension() {
    int start = last_path_separator(_data, _nb_char) + 1;
    int dot = -1;
    for (int i = _nb_char - 1; i >= start; --i)
        if (_data[i] == '.') {
            dot = i;
            break;
        }
    if (dot < 0) return *this;
    // The extension text is found at the latest at its own place.
    const char* first = std::strstr(_data + start, _data + dot);
    _nb_char = static_cast<int>(first - _data);
    _data[_nb_char] = '\0';
    return *this;
}

my_string my_string::convert_blank_to_underline() const {
    my_string copy(*this);
    replace_all(copy._data, copy._nb_char, ' ', '_');
    return copy;
}

my_string my_string::convert_blank_to_html_blank() const {
    my_string result;
    for (int i = 0; i < _nb_char; ++i) {
        if (_data[i] == ' ')
            result += "%20";
        else
            result += _data[i];
    }
    return result;
}

my_string my_string::extract_after(char c) const {
    // "key=value" split at '=' gives "value"; a string without c comes back whole, and one ending
    // in its first c gives an empty result.
    int at = find_first_of(c);
    if (at < 0) return *this;
    my_string result;
    result.assign(_data + at + 1, _nb_char - at - 1);
    return result;
}

// With ';' as d, ";;a;b" yields "a" and keeps ";b"; the next call yields "b" and leaves nothing. A
// string made only of d yields an empty token and is emptied too.
my_string my_string::extract_sub_str(char d) {
    my_string token;
    int begin = 0;
    while (begin < _nb_char && _data[begin] == d) ++begin;
    int end = begin;
    while (end < _nb_char && _data[end] != d) ++end;
    token.assign(_data + begin, end - begin);
    remove(0, end);
    return token;
}

int my_string::read_line(std::istream& is) {
    // One work buffer for the whole process: lines are read one at a time.
    // Zero-initialised static storage, not the heap: only the pages a line
    // reaches are ever touched, and there is no mapping to make or undo.
    static char buffer[max_length];
    buffer[0] = '\0';
    is.getline(buffer, max_length);
    // A zero byte inside the line cuts the text there, though getline has consumed the rest. Since
    // the return value is constant, the end of the input shows only in the stream's state.
    assign(buffer, static_cast<int>(std::strlen(buffer)));
    return 1;
}

// Characters up to the first one that ends is_end (consumed, not kept) or
// the end of the input (which fails the stream), appended in batches.
template <class EndTest>
void my_string::read_until(std::istream& is, EndTest is_end) {
    assign("", 0);
    if (is.fail() || is.rdbuf() == nullptr) return;
    std::streambuf* in = is.rdbuf();
    char batch[256];
    int held = 0;
    for (;;) {
        int c = in->sbumpc();
        // Reading "a,b" up to ',' gives "a", then "b" together with a failed stream, so the last
        // text arrives even though the stream tests false.
        if (c == std::char_traits<char>::eof()) {
            is.setstate(std::ios::eofbit | std::ios::failbit);
            break;
        }
        if (is_end(c)) break;
        batch[held++] = static_cast<char>(c);
        if (held == static_cast<int>(sizeof batch)) {
            append_within_limit(batch, held);
            held = 0;
        }
    }
    append_within_limit(batch, held);
}

// As character appends would: what fits below the limit is kept.
void my_string::append_within_limit(const char* text, int n) {
    // With 149900 characters held, a batch of 256 keeps its first 100. Later batches find no room
    // and are dropped, but the stream is still read to the delimiter.
    int room = max_length - _nb_char;
    append(text, n < room ? n : room);
}

void my_string::read_to_delim(std::istream& is) {
    read_until(is, [](int c) { return c == ' ' || c == '\t' || c == '\n' || c == 0 || c == 255; });
}

void my_string::read_to_delim(std::istream& is, char d) {
    // sbumpc returns bytes as 0 to 255, while a plain char may be negative; without the cast a
    // delimiter above 127 might never match.
    const int delimiter = static_cast<unsigned char>(d);
    read_until(is, [delimiter](int c) { return c == delimiter || c == '\n' || c == 0 || c == 255; });
}

std::istream& operator>>(std::istream& is, my_string& s) {
    s.assign("", 0);
    // A stream already at its end fails here, which is how a loop stops after a last token that
    // set only eofbit.
    if (!is.good() || is.rdbuf() == nullptr) {
        is.setstate(std::ios::failbit);
        return is;
    }
    std::streambuf* in = is.rdbuf();
    const int eof = std::char_traits<char>::eof();
    int c = in->sgetc();
    // Line feeds are not skipped: at the end of a line each call gives an empty token on a good
    // stream until the caller consumes the line feed.
    while (c == ' ' || c == '\t') {
        in->sbumpc();
        c = in->sgetc();
    }
    char batch[256];
    int held = 0;
    for (;; c = in->sgetc()) {
        if (c == eof) {
            // A token that runs to the end of the input is complete.
            bool empty = held == 0 && s.is_null();
            // held alone cannot tell: after exactly 256 characters the batch has been flushed and
            // held is 0, while s has the text.
            is.setstate(empty ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            break;
        }
        // Tested before sbumpc, so the line feed has only been peeked at and stays in the stream.
        if (c == '\n') break;
        in->sbumpc();
        // A tab does not end the token: it is skipped only in front, and "a\tb" is read as one
        // token.
        if (c == ' ' || c == '\r' || c == 255) break;
        if (c == 0) continue;  // never stored: the text holds no zero byte
        batch[held++] = static_cast<char>(c);
        if (held == static_cast<int>(sizeof batch)) {
            s.append_within_limit(batch, held);
            held = 0;
        }
    }
    s.append_within_limit(batch, held);
    return is;
}

std::ostream& operator<<(std::ostream& os, const my_string& s) { return os << s.c_str(); }

// As with strcpy, dst needs room for src and its terminator, and the two must not overlap.
char* my_strcpy(char* dst, const char* src) { return std::strcpy(dst, src); }

char* my_strcat(char* dst, const char* src) { return std::strcat(dst, src); }

void my_strtok_right(char* text, char c) {
    // Cutting "a.b.c" at '.' leaves "a.b". For a zero c, strrchr finds the terminator, hence the
    // extra test.
    char* last = std::strrchr(text, c);
    if (last != nullptr && c != '\0') *last = '\0';
}

}  // namespace ombrecalc
