#ifndef OMBRECALC_MY_STRING_H
#define OMBRECALC_MY_STRING_H

#include <iosfwd>

namespace ombrecalc {

// The engine's own byte string: every name, key, value, line and file name
// passes through it. It never holds more than max_length characters and never
// a zero byte; an operation that would pass the limit leaves the result as
// documented on each operation, silently.
class my_string {
public:
    static constexpr int max_length = 150000;

    my_string();
    // A text of max_length characters or more gives an empty string.
    my_string(const char* text);
    my_string(const char& c);
    my_string(const my_string& other);
    ~my_string();

    // A source of more than max_length characters leaves the target as it was.
    my_string& operator=(const char* text);
    my_string& operator=(const my_string& other);
    // Takes the other's text; the other is left with this one's old text.
    my_string& operator=(my_string&& other) noexcept;
    my_string& operator=(const char& c);
    my_string& operator=(int value);

    // Refused (string unchanged) when the result would pass max_length.
    my_string& operator+=(char c);
    my_string& operator+=(const char* text);
    my_string& operator+=(const my_string& other);

    // Room for n characters, so that appends up to that length move
    // nothing; the text and its limit are unchanged.
    void reserve(int n);

    const char* c_str() const { return _data; }
    int length() const { return _nb_char; }
    bool is_null() const { return _nb_char == 0; }

    bool operator==(const char* text) const;
    bool operator==(const my_string& other) const;

    int contains(char c) const;
    // 0 for an empty or longer text.
    int contains(const char* text) const;
    // -1 when absent.
    int find_first_of(const char& c) const;
    // The length of the string when absent (0 when empty).
    int find_last_of(const char& c) const;
    // The FIRST occurrence of the other string; -1 when it is empty, longer
    // or absent.
    int rfind(const my_string& other) const;

    void remove(int start, int count);
    void remove_blanks();
    void reverse_string();
    void Upper();
    void to_upper();
    void Lower();
    void to_lower();
    void convert_to_slash();
    void convert_to_html_slash();
    void convert_to_underline();
    void extract_path();
    void rm_path();
    // Cuts the last path component at the first occurrence of its extension
    // (".omp" of "a.b.omp", the whole ".gz.gz" of "x.gz.gz"); a name without
    // a dot in its last component stays as it is.
    my_string& remove_extension();

    my_string convert_blank_to_underline() const;
    my_string convert_blank_to_html_blank() const;
    my_string extract_after(char c) const;

    // The first token delimited by d; the token and the run of d before it
    // leave the front of the string, the d that ended it stays.
    my_string extract_sub_str(char d);

    // The next line without its line end, at most max_length - 1 characters
    // (a longer line leaves the stream failed). Always 1.
    int read_line(std::istream& is);
    // The next token up to a blank, tab, line feed, zero byte or byte 255.
    void read_to_delim(std::istream& is);
    // The characters up to d, a line feed, a zero byte or byte 255.
    void read_to_delim(std::istream& is, char d);

private:
    void assign(const char* text, int n);
    void append(const char* text, int n);
    void append_within_limit(const char* text, int n);
    template <class EndTest>
    void read_until(std::istream& is, EndTest is_end);
    friend std::istream& operator>>(std::istream& is, my_string& s);
    void release();

    static constexpr int local_space = 16;
    char* _data;
    int _nb_char;
    int _tot_space;
    char _local[local_space];
};

my_string operator+(const my_string& a, const char* b);
my_string operator+(const my_string& a, const my_string& b);

// Skips blanks and tabs, then reads up to a blank or carriage return
// (consumed), byte 255, or a line feed (left in the stream).
std::istream& operator>>(std::istream& is, my_string& s);
std::ostream& operator<<(std::ostream& os, const my_string& s);

char* my_strcpy(char* dst, const char* src);
char* my_strcat(char* dst, const char* src);
// Cuts the text at the last occurrence of c; unchanged when c is absent.
void my_strtok_right(char* text, char c);

}  // namespace ombrecalc

#endif
