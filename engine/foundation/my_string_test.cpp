/*
 * Checks my_string through its public interface: the length limits of construction, assignment,
 * appending and reading, the in-place edits, the searches and the stream readers. Two helpers
 * serve the tests: one turns a my_string into a std::string for comparison, the other builds
 * strings of full length by assignment, because construction stops one character earlier. In the
 * token tests one stream feeds several reads in a row, so each expectation depends on what the
 * reads before it consumed, and their order matters.
 */
#include "foundation/my_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace ombrecalc {

namespace {

// Uses length() rather than the terminator, so a stored length that disagrees with the text shows
// up as a failed comparison.
std::string text(const my_string& s) { return std::string(s.c_str(), s.length()); }

// Assigns to an empty string instead of constructing from the text: assignment takes 150000
// characters, while the constructor already refuses that many.
my_string of(const std::string& s) {
    my_string r;
    r = s.c_str();
    return r;
}

TEST(MyStringLimit, Construction) {
    std::string at(150000, 'a');
    std::string below(149999, 'a');
    // For the constructor 149999 characters are the most; one more gives a null string, not a
    // shortened one.
    EXPECT_TRUE(my_string(at.c_str()).is_null());
    EXPECT_EQ(my_string(below.c_str()).length(), 149999);
    EXPECT_EQ(text(my_string(below.c_str())), below);
    // A copy goes through assignment, so it keeps the full limit.
    my_string full = of(at);
    my_string copy(full);
    EXPECT_EQ(copy.length(), 150000);
}

TEST(MyStringLimit, Assignment) {
    my_string s("old");
    s = std::string(150000, 'b').c_str();
    EXPECT_EQ(s.length(), 150000);
    my_string keep("keep");
    // A text over the limit is refused whole: nothing is cut to fit, and the target keeps what it
    // held before.
    keep = std::string(150001, 'c').c_str();
    EXPECT_EQ(text(keep), "keep");
    my_string big = of(std::string(150000, 'd'));
    keep = big;
    EXPECT_EQ(keep.length(), 150000);
}

TEST(MyStringLimit, Append) {
    my_string full = of(std::string(150000, 'a'));
    full += 'b';
    EXPECT_EQ(full.length(), 150000);
    // The last character is still the old one, so the refused append did not overwrite it either.
    EXPECT_EQ(full.c_str()[149999], 'a');

    my_string almost = of(std::string(149999, 'a'));
    // Appending a text is all or nothing: 149999 + 2 = 150001 passes the limit, so even the 'b',
    // which alone would fit, is not stored.
    almost += "bc";
    EXPECT_EQ(almost.length(), 149999);
    almost += my_string("bc");
    EXPECT_EQ(almost.length(), 149999);
    almost += 'z';
    EXPECT_EQ(almost.length(), 150000);
    EXPECT_EQ(almost.c_str()[149999], 'z');
    // At full length the terminator sits at index 150000, so the storage needs room for 150001
    // bytes.
    EXPECT_EQ(almost.c_str()[150000], '\0');
}

TEST(MyStringLimit, Concatenation) {
    my_string a = of(std::string(100000, 'a'));
    // A sum that is too long (100000 + 50001) gives a null string, whereas += keeps the left text
    // unchanged.
    EXPECT_TRUE((a + std::string(50001, 'b').c_str()).is_null());
    EXPECT_TRUE((a + of(std::string(50001, 'b'))).is_null());
    my_string joined = a + of(std::string(50000, 'b'));
    EXPECT_EQ(joined.length(), 150000);
    // Indices 99999 and 100000 lie on either side of the seam between the two operands.
    EXPECT_EQ(joined.c_str()[99999], 'a');
    EXPECT_EQ(joined.c_str()[100000], 'b');
    EXPECT_EQ(text(my_string("ab") + "cd"), "abcd");
}

TEST(MyStringLimit, HtmlBlanksAreRefusedOneAppendAtATime) {
    // 149998 letters, a blank and a letter: the "%20" would pass the limit
    // and is dropped, the letter after it still fits.
    my_string s = of(std::string(149998, 'x') + " y");
    ASSERT_EQ(s.length(), 150000);
    my_string html = s.convert_blank_to_html_blank();
    EXPECT_EQ(html.length(), 149999);
    // Everything after the 149998 letters is "y", so no part of the refused "%20" was stored.
    EXPECT_EQ(text(html).substr(149998), "y");
    EXPECT_EQ(text(my_string("a b  c").convert_blank_to_html_blank()), "a%20b%20%20c");
}

TEST(MyString, AppendSelfAndCharacters) {
    my_string s("ab");
    // Source and target are the same string here, so the append must cope with its own source
    // growing or moving.
    s += s;
    EXPECT_EQ(text(s), "abab");
    for (int i = 0; i < 1000; ++i) s += static_cast<char>('0' + i % 10);
    EXPECT_EQ(s.length(), 1004);
    EXPECT_EQ(std::strlen(s.c_str()), 1004u);
    s += '\0';  // never stored: the text holds no zero byte
    EXPECT_EQ(s.length(), 1004);
    my_string c('q');
    EXPECT_EQ(text(c), "q");
    c = 'r';
    EXPECT_EQ(text(c), "r");
    // An int is written out as decimal text, while a char, as just above, is stored as the
    // character itself.
    c = -42;
    EXPECT_EQ(text(c), "-42");
}

TEST(MyString, MoveAssignmentTakesTheText) {
    my_string a("first"), b("second");
    // The cast has the effect of std::move and selects the move assignment. What b holds
    // afterwards is left open; the checks below ask only that its length and terminator agree and
    // that it can still be appended to.
    a = static_cast<my_string&&>(b);
    EXPECT_EQ(text(a), "second");
    EXPECT_EQ(std::strlen(b.c_str()), static_cast<std::size_t>(b.length()));  // still a sound string
    b += "!";
    EXPECT_EQ(b.c_str()[b.length() - 1], '!');
}

// A short text lives inside the string; reserving room moves it out without
// freeing what was never allocated.
TEST(MyString, ReserveKeepsTheTextWhereverItLived) {
    for (const char* start : {"", "short", "a text longer than the in-place room"}) {
        my_string s(start);
        s.reserve(200);
        EXPECT_EQ(text(s), start);
        // The longest start has 36 characters, so 36 + 150 = 186 stays below the 200 reserved.
        for (int i = 0; i < 150; ++i) s += "x";
        EXPECT_EQ(text(s), std::string(start) + std::string(150, 'x'));
        my_string moved;
        moved = static_cast<my_string&&>(s);
        EXPECT_EQ(moved.length(), static_cast<int>(std::strlen(start)) + 150);
    }
}

TEST(MyString, ComparisonAndSearch) {
    my_string abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc == "abd");
    EXPECT_TRUE(abc == my_string("abc"));
    EXPECT_FALSE(abc == my_string("ab"));
    EXPECT_TRUE(my_string().is_null());

    EXPECT_EQ(abc.contains('b'), 1);
    EXPECT_EQ(abc.contains('z'), 0);
    EXPECT_EQ(abc.contains("bc"), 1);
    // An empty search text counts as not found, unlike in std::string::find, which reports it at
    // 0.
    EXPECT_EQ(abc.contains(""), 0);
    EXPECT_EQ(abc.contains("abcd"), 0);
    EXPECT_EQ(abc.contains("cb"), 0);

    EXPECT_EQ(abc.find_first_of('z'), -1);
    EXPECT_EQ(my_string().find_first_of('a'), -1);
    EXPECT_EQ(my_string("abca").find_first_of('a'), 0);
    // The two searches report a miss differently: find_first_of gives -1, find_last_of gives the
    // length (3 here, 0 for an empty string). A caller must not test the second for a negative
    // value.
    EXPECT_EQ(abc.find_last_of('z'), 3);
    EXPECT_EQ(my_string().find_last_of('z'), 0);
    EXPECT_EQ(my_string("abca").find_last_of('a'), 3);

    // "ab" occurs at 0 and at 3, and the result is 0: this search returns the leftmost match,
    // where std::string::rfind would give 3.
    EXPECT_EQ(my_string("abxab").rfind(my_string("ab")), 0);
    EXPECT_EQ(my_string("xxab").rfind(my_string("ab")), 2);
    EXPECT_EQ(abc.rfind(my_string("")), -1);
    EXPECT_EQ(abc.rfind(my_string("abcd")), -1);
    EXPECT_EQ(abc.rfind(my_string("q")), -1);
}

TEST(MyString, Remove) {
    struct Case {
        int start, count;
        const char* expected;
    };
    // A count reaching past the end is cut down: start 2 with count 100 leaves "ab". A start
    // outside the six characters (-1, 6 or 10) or a count of 0 or less changes nothing.
    for (Case c : {Case{2, 100, "ab"}, Case{10, 2, "abcdef"}, Case{-1, 2, "abcdef"}, Case{1, 0, "abcdef"},
                   Case{1, -3, "abcdef"}, Case{1, 2, "adef"}, Case{0, 6, ""}, Case{6, 1, "abcdef"},
                   Case{4, 2, "abcd"}}) {
        my_string s("abcdef");
        s.remove(c.start, c.count);
        EXPECT_EQ(text(s), c.expected) << c.start << "," << c.count;
        EXPECT_EQ(s.length(), static_cast<int>(std::strlen(c.expected)));
    }
}

TEST(MyString, EditsInPlace) {
    // Wrapping each call in a lambda lets one loop run all the methods, whatever they return.
    struct Case {
        const char* in;
        std::function<void(my_string&)> edit;
        const char* expected;
    };
    // Case conversion touches ASCII letters alone: the bytes \xe9 and \xc9 come back unchanged. In
    // the path cases extract_path keeps everything up to and including the last separator, and
    // rm_path keeps what follows it; without a separator the first leaves nothing and the second
    // the whole text.
    const Case cases[] = {
        {" a\tb  c\t", [](my_string& s) { s.remove_blanks(); }, "abc"},
        {"abc", [](my_string& s) { s.reverse_string(); }, "cba"},
        {"", [](my_string& s) { s.reverse_string(); }, ""},
        {"aZ1_\xe9z", [](my_string& s) { s.to_upper(); }, "AZ1_\xe9Z"},
        {"aZ1_\xc9z", [](my_string& s) { s.Upper(); }, "AZ1_\xc9Z"},
        {"aZ1_\xc9Q", [](my_string& s) { s.to_lower(); }, "az1_\xc9q"},
        {"AB", [](my_string& s) { s.Lower(); }, "ab"},
        {"a\\b\\c/d", [](my_string& s) { s.convert_to_slash(); }, "a/b/c/d"},
        {"a\\b", [](my_string& s) { s.convert_to_html_slash(); }, "a/b"},
        {"D:\\x/y", [](my_string& s) { s.convert_to_underline(); }, "D__x_y"},
        {"dir/sub/file.txt", [](my_string& s) { s.extract_path(); }, "dir/sub/"},
        {"D:\\dir\\file", [](my_string& s) { s.extract_path(); }, "D:\\dir\\"},
        {"file.txt", [](my_string& s) { s.extract_path(); }, ""},
        {"D:\\dir\\file", [](my_string& s) { s.rm_path(); }, "file"},
        {"dir/", [](my_string& s) { s.rm_path(); }, ""},
        {"file", [](my_string& s) { s.rm_path(); }, "file"},
    };
    for (const Case& c : cases) {
        my_string s(c.in);
        c.edit(s);
        EXPECT_EQ(text(s), c.expected) << c.in;
        EXPECT_EQ(s.length(), static_cast<int>(std::strlen(c.expected))) << c.in;
    }
}

TEST(MyString, RemoveExtension) {
    struct Case {
        const char* in;
        const char* expected;
    };
    // The same extension repeated at the end goes altogether ("x.gz.gz" gives "x"), but a
    // different one before it stays ("data.tar.gz" gives "data.tar"). Dots in directory names do
    // not count, so "dir.v1/file" is unchanged.
    for (Case c : {Case{"data.tar.gz", "data.tar"}, Case{"x.gz.gz", "x"}, Case{"a.b.", "a"},
                   Case{"a.txt.txt", "a"}, Case{"project.omp", "project"},
                   Case{"runs.omp/sim.omp", "runs.omp/sim"}, Case{"C:\\runs.omp\\sim.omp", "C:\\runs.omp\\sim"},
                   Case{"dir.v1/file", "dir.v1/file"}, Case{"plain", "plain"}, Case{"", ""},
                   Case{"a.omp/b.omp.omp", "a.omp/b"}}) {
        my_string s(c.in);
        my_string& same = s.remove_extension();
        EXPECT_EQ(&same, &s);
        EXPECT_EQ(text(s), c.expected) << c.in;
        EXPECT_EQ(s.length(), static_cast<int>(std::strlen(c.expected))) << c.in;
    }
    // Long names work like short ones.
    my_string longName = of(std::string(5000, 'n') + ".omp");
    longName.remove_extension();
    EXPECT_EQ(text(longName), std::string(5000, 'n'));
}

TEST(MyString, Copies) {
    my_string s("a b c");
    EXPECT_EQ(text(s.convert_blank_to_underline()), "a_b_c");
    EXPECT_EQ(text(s), "a b c");
    // The cut is made at the first delimiter, so later ones stay in the result; without a
    // delimiter the whole text is returned.
    EXPECT_EQ(text(my_string("Key=Val").extract_after('=')), "Val");
    EXPECT_EQ(text(my_string("Key").extract_after('=')), "Key");
    EXPECT_EQ(text(my_string("Key=").extract_after('=')), "");
    EXPECT_EQ(text(my_string("a=b=c").extract_after('=')), "b=c");
}

TEST(MyStringTokens, ExtractSubStr) {
    // Each call takes a token off the front of s. Leading delimiters are skipped, but the one that
    // ends the token stays behind: ",,ab,cd" yields "ab" and leaves ",cd".
    my_string s(",,ab,cd");
    EXPECT_EQ(text(s.extract_sub_str(',')), "ab");
    EXPECT_EQ(text(s), ",cd");
    EXPECT_EQ(text(s.extract_sub_str(',')), "cd");
    EXPECT_EQ(text(s), "");
    EXPECT_EQ(text(s.extract_sub_str(',')), "");

    my_string only(",,,");
    EXPECT_EQ(text(only.extract_sub_str(',')), "");
    EXPECT_TRUE(only.is_null());

    // Without a delimiter the whole text is the token and the source ends up null, so a loop can
    // run until is_null().
    my_string plain("abc");
    EXPECT_EQ(text(plain.extract_sub_str(' ')), "abc");
    EXPECT_TRUE(plain.is_null());
}

TEST(MyStringTokens, ReadToDelim) {
    std::istringstream in("abc def\tg\r\nh");
    my_string s;
    s.read_to_delim(in);
    EXPECT_EQ(text(s), "abc");
    std::string rest;
    // The rest begins with 'd', so the blank that ended the token was consumed.
    std::getline(in, rest);
    EXPECT_EQ(rest, "def\tg\r");

    std::istringstream cr("g\rh\n");
    s.read_to_delim(cr);
    EXPECT_EQ(text(s), "g\rh");  // a carriage return is an ordinary character
    EXPECT_TRUE(cr.good());

    // The explicit size is needed because the literal contains a zero byte. That byte and \xff
    // each end a token, as a blank does.
    std::istringstream ends(std::string("x\0y\xffz", 5));
    s.read_to_delim(ends);
    EXPECT_EQ(text(s), "x");
    s.read_to_delim(ends);
    EXPECT_EQ(text(s), "y");
    s.read_to_delim(ends);
    EXPECT_EQ(text(s), "z");
    EXPECT_TRUE(ends.fail());  // the input ended the token

    std::istringstream huge(std::string(200000, 't') + " next");
    s.read_to_delim(huge);
    EXPECT_EQ(s.length(), 150000);  // what fits is kept
    // The surplus of the overlong token was read and dropped, up to and including the blank;
    // otherwise this read would return more of the 't' run.
    s.read_to_delim(huge);
    EXPECT_EQ(text(s), "next");

    std::istringstream failed("abc");
    failed.setstate(std::ios::failbit);
    s = "old";
    // On a stream that has already failed the string is emptied, so the old text cannot pass for a
    // fresh token.
    s.read_to_delim(failed);
    EXPECT_TRUE(s.is_null());
}

TEST(MyStringTokens, ReadToDelimWithDelimiter) {
    std::istringstream in("a b\tc\"rest\nnext");
    my_string s;
    // With a delimiter given, blanks and tabs belong to the token; a line feed still ends it.
    s.read_to_delim(in, '"');
    EXPECT_EQ(text(s), "a b\tc");
    s.read_to_delim(in, '"');
    EXPECT_EQ(text(s), "rest");  // stopped by the line feed
    EXPECT_TRUE(in.good());
    s.read_to_delim(in, '"');
    EXPECT_EQ(text(s), "next");
    EXPECT_TRUE(in.fail());
}

TEST(MyStringTokens, ExtractionOperator) {
    std::istringstream in("  ab\tc d");
    my_string s;
    in >> s;
    EXPECT_EQ(text(s), "ab\tc");
    EXPECT_EQ(in.peek(), 'd');  // the blank after the token is consumed

    std::istringstream lf("ab\ncd");
    lf >> s;
    EXPECT_EQ(text(s), "ab");
    EXPECT_EQ(lf.peek(), '\n');  // left for the next read
    // The operator does not skip a line feed, so this read gives a null string and makes no
    // progress. A caller has to consume the line feed by other means.
    lf >> s;
    EXPECT_TRUE(s.is_null());
    EXPECT_EQ(lf.peek(), '\n');

    std::istringstream cr("ab\rcd");
    // Here a carriage return ends the token and is consumed, whereas read_to_delim keeps it as
    // text.
    cr >> s;
    EXPECT_EQ(text(s), "ab");
    EXPECT_EQ(cr.peek(), 'c');

    std::istringstream end("  ab");
    end >> s;
    EXPECT_EQ(text(s), "ab");
    EXPECT_FALSE(end.fail());  // a token at the very end is complete
    end >> s;
    EXPECT_TRUE(s.is_null());
    EXPECT_TRUE(end.fail());

    std::istringstream huge(std::string(200000, 'w') + " after");
    huge >> s;
    EXPECT_EQ(s.length(), 150000);  // what fits is kept
    huge >> s;
    EXPECT_EQ(text(s), "after");

    std::istringstream words("one two three");
    // The third word is ended by the end of input without a failure and is counted; the fourth
    // read finds nothing, fails and stops the loop.
    int n = 0;
    while (words >> s) ++n;
    EXPECT_EQ(n, 3);
}

TEST(MyStringTokens, ReadLine) {
    std::istringstream in("first\r\nsecond\n\nlast");
    my_string s;
    EXPECT_EQ(s.read_line(in), 1);
    EXPECT_EQ(text(s), "first\r");
    s.read_line(in);
    EXPECT_EQ(text(s), "second");
    s.read_line(in);
    EXPECT_TRUE(s.is_null());
    s.read_line(in);
    EXPECT_EQ(text(s), "last");
    EXPECT_TRUE(in.eof());
    // The result is 1 even with nothing left to read, so the end must be recognised from the
    // stream's state.
    EXPECT_EQ(s.read_line(in), 1);
    EXPECT_TRUE(s.is_null());
    EXPECT_TRUE(in.fail());
}

TEST(MyStringTokens, ReadLineLimit) {
    // A line may hold 149999 characters, one fewer than a token. At exactly that length the line
    // feed is still consumed and the stream stays good.
    std::string exact(149999, 'e');
    std::istringstream fits(exact + "\nnext\n");
    my_string s;
    s.read_line(fits);
    EXPECT_EQ(s.length(), 149999);
    EXPECT_TRUE(fits.good());
    s.read_line(fits);
    EXPECT_EQ(text(s), "next");

    std::istringstream tooLong(std::string(200000, 'x') + "\n");
    s.read_line(tooLong);
    EXPECT_EQ(s.length(), 149999);
    // An overlong line keeps its first 149999 characters but sets the failure state, so later
    // reads fail until the caller clears it.
    EXPECT_TRUE(tooLong.fail());
}

TEST(MyString, OutputAndPlainTexts) {
    std::ostringstream out;
    out << my_string("a b") << '|' << my_string();
    EXPECT_EQ(out.str(), "a b|");

    char buffer[32];
    EXPECT_EQ(my_strcpy(buffer, "ab"), buffer);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(my_strcat(buffer, "cd"), buffer);
    EXPECT_STREQ(buffer, "abcd");

    // The cut at the last delimiter is made inside the array, so the argument must be a writable
    // array and not a string literal.
    char dotted[] = "a.b.c";
    my_strtok_right(dotted, '.');
    EXPECT_STREQ(dotted, "a.b");
    char plain[] = "abc";
    my_strtok_right(plain, '.');
    EXPECT_STREQ(plain, "abc");
}

}  // namespace

}  // namespace ombrecalc
