#ifndef KESTRUNE_MY_STRING_H
#define KESTRUNE_MY_STRING_H

#include <iosfwd>

namespace kestrune {

// kestrune's own string: every name, line and number-as-text of the program.
// It never holds more than maxLength characters; an operation that would go
// beyond leaves the target as documented on each operation.
class my_string {
public:
    static constexpr int maxLength = 10000;

    my_string();
    my_string(const char* text);
    my_string(const my_string& other);
    my_string(const char& c);
    my_string(int value);
    my_string(long int value);
    my_string(float value);
    my_string(double value);
    my_string(int room, int unused);
    ~my_string();

    const char* c_str() const { return _data; }
    int length() const { return _nb_char; }
    bool empty() const { return _nb_char == 0; }
    char& operator[](int pos) { return _data[pos]; }
    char operator[](int pos) const { return _data[pos]; }

    my_string& operator=(const my_string& other);
    my_string& operator=(const char* text);
    my_string& operator=(const char& c);
    my_string& operator=(int value);
    my_string& operator=(long int value);
    my_string& operator=(float value);
    my_string& operator=(double value);

    my_string& operator+=(const my_string& other);
    my_string& operator+=(const char* text);
    my_string& operator+=(char c);

    bool operator==(const my_string& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const my_string& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator<(const my_string& other) const;

    int find_first_of(const char& c, int from = 0) const;
    int find_last_of(const char& c) const;
    bool contains(const char* text) const;
    bool contains(char c) const;
    int find(const my_string& text) const;

    my_string extract_after(char c) const;
    my_string extract_after(int pos) const;
    my_string extract_before(char c) const;
    my_string extract_before(int n) const;
    my_string extract_before_doubleSlash() const;
    my_string extract_between(int from, int to) const;
    my_string get_file_extension() const;

    // Tokenisers: return the next token and keep what follows it, starting
    // with the delimiter that ended it.
    my_string extract_sub_str(char delimiter);
    my_string extract_sub_before_blank();
    // Older build only: the next token, split at the tab or the blank,
    // whichever the string holds first (a string holding one kind splits at
    // that one).
    my_string extract_sub_str_before_ws();

    void remove(int pos, int n);
    void remove_file_extension();
    void trim_blanks();

    int read_line(std::istream& is);
    // The next token of the stream; blank, tab, carriage return, line feed
    // and NUL end it and are consumed. The older build skips white space
    // before the token first.
    void read_to_delim(std::istream& is);
    // Older build only, white space before the token skipped: the token up
    // to delim, line feed or NUL; and the same with blank, tab, line feed and NUL ending it (a
    // carriage return belongs to the token), returning the character that
    // ended it, noEndCharacter when the stream's end did, a blank when the
    // stream had failed.
    void read_to_delim(std::istream& is, char delim);
    int read_to_delim_plus(std::istream& is);
    static constexpr int noEndCharacter = -1;

private:
    char* _data;
    int _nb_char;
    int _tot_space;

    void reserve(int chars);
    void assign(const char* text, int n);
    void append(const char* text, int n);
    template <typename Delim>
    my_string extractToken(Delim isDelimiter);
};

my_string operator+(const my_string& a, const my_string& b);
my_string operator+(const my_string& a, const char* b);
my_string operator+(const char* a, const my_string& b);
my_string operator+(const my_string& a, int b);
my_string operator+(const my_string& a, long int b);
my_string operator+(const my_string& a, float b);
my_string operator+(const my_string& a, double b);

std::ostream& operator<<(std::ostream& os, const my_string& s);

// A number as the messages show it: six significant digits, as a stream
// writes it (the constructor from double writes every decimal).
my_string numberText(double value);

// NUL-terminated copy and append used by the string operations.
char* my_strcpy(char* dest, const char* src);
char* my_strcat(char* dest, const char* src);

}  // namespace kestrune

#endif
