/*
 * Pins down the string class through its public operations: the length limit, number conversion,
 * searching, cutting, tokenising, stream reading and comparison. Tests build small literals, apply
 * one operation and compare the result as a std::string, so the expected values double as a
 * statement of the edge cases. Several operations change the string or stream they work on, so
 * consecutive checks within a test depend on the state the earlier ones left behind.
 */
#include "sampling/my_string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kestrune {

namespace {

// Copies length() characters rather than stopping at the first NUL, so a wrong stored length shows
// up as a mismatch.
std::string text(const my_string& s) { return std::string(s.c_str(), s.length()); }

TEST(MyStringLimit, ConstructionAssignmentAppendAndConcatenation) {
    std::string exact(10000, 'a');
    EXPECT_TRUE(my_string(exact.c_str()).empty());  // construction refuses 10000 and more
    my_string s;
    s = exact.c_str();
    EXPECT_EQ(s.length(), 10000);  // assignment takes exactly 10000
    s += 'b';
    EXPECT_EQ(s.length(), 10000);  // append beyond the limit leaves it unchanged
    s += "bb";
    EXPECT_EQ(s.length(), 10000);

    // One character over the limit is refused as a whole, not cut to fit, and the old content
    // survives.
    my_string keep("keep");
    std::string tooLong(10001, 'x');
    keep = tooLong.c_str();
    EXPECT_EQ(text(keep), "keep");

    // Unlike +=, which leaves its target alone, + gives an empty string beyond the limit: 6000 +
    // 6000 = 12000 is refused, 6000 + 1 fits.
    my_string half(std::string(6000, 'c').c_str());
    EXPECT_TRUE((half + half).empty());
    EXPECT_EQ((half + "d").length(), 6001);
    EXPECT_TRUE((half + tooLong.c_str()).empty());
}

TEST(MyString, NumbersBecomeCompleteText) {
    EXPECT_EQ(text(my_string(2.5)), "2.500000");
    EXPECT_EQ(text(my_string(-3)), "-3");
    EXPECT_EQ(text(my_string(1e20)), "100000000000000000000.000000");
    // 21 digits, the point and six decimals make 28 characters.
    EXPECT_EQ(my_string(1e20).length(), 28);
    EXPECT_EQ(text(my_string(0.25f)), "0.250000");
    EXPECT_EQ(text(my_string(123456789012L)), "123456789012");
    EXPECT_EQ(text(my_string("n=") + 4), "n=4");
    EXPECT_EQ(text(my_string("x") + 1.5), "x1.500000");
    my_string s;
    s = 7;
    EXPECT_EQ(text(s), "7");
}

TEST(MyString, SearchAndExtraction) {
    // The extension starts at the last dot and includes it; a name without a dot has none and
    // stays whole.
    my_string name("run.1.par");
    EXPECT_EQ(text(name.get_file_extension()), ".par");
    my_string cut = name;
    cut.remove_file_extension();
    EXPECT_EQ(text(cut), "run.1");
    my_string plain("input");
    EXPECT_TRUE(plain.get_file_extension().empty());
    plain.remove_file_extension();
    EXPECT_EQ(text(plain), "input");

    my_string kv("key=value=more");
    EXPECT_EQ(text(kv.extract_after('=')), "value=more");
    EXPECT_EQ(text(kv.extract_before('=')), "key");
    EXPECT_EQ(text(my_string("noequal").extract_after('=')), "noequal");
    // The position itself is excluded: after 2 the text starts at index 3, the first '='. A
    // position or count out of range returns the whole string.
    EXPECT_EQ(text(kv.extract_after(2)), "=value=more");
    EXPECT_EQ(text(kv.extract_after(99)), "key=value=more");
    EXPECT_EQ(text(kv.extract_before(3)), "key");
    EXPECT_EQ(text(kv.extract_before(-1)), "key=value=more");
    // The start is included and the end excluded, so 4 and 9 give indexes 4 to 8. An end past the
    // string is clipped, and an end before the start gives nothing.
    EXPECT_EQ(text(kv.extract_between(4, 9)), "value");
    EXPECT_EQ(text(kv.extract_between(4, 99)), "value=more");
    EXPECT_TRUE(kv.extract_between(5, 4).empty());
    EXPECT_EQ(text(my_string("a b // c").extract_before_doubleSlash()), "a b ");

    EXPECT_EQ(kv.find_first_of('=', 4), 9);
    EXPECT_EQ(kv.find_first_of('#'), -1);
    EXPECT_EQ(kv.find_last_of('e'), 13);
    EXPECT_EQ(kv.find(my_string("value")), 4);
    // An empty search text counts as not found, where std::string::find would return 0.
    EXPECT_EQ(kv.find(my_string()), -1);
    EXPECT_TRUE(kv.contains("=v"));
    EXPECT_FALSE(kv.contains(""));
    EXPECT_TRUE(kv.contains('m'));
}

TEST(MyString, RemoveAndTrim) {
    my_string s("abcdef");
    s.remove(1, 2);
    EXPECT_EQ(text(s), "adef");
    s.remove(2, 100);
    EXPECT_EQ(text(s), "ad");
    // A zero count, a negative position and a position past the end each leave the string as it
    // is.
    for (auto [pos, n] : {std::pair{0, 0}, std::pair{-1, 1}, std::pair{5, 1}}) {
        s.remove(pos, n);
        EXPECT_EQ(text(s), "ad");
    }
    my_string blanks("   ");
    blanks.trim_blanks();
    EXPECT_TRUE(blanks.empty());
    my_string padded(" \t x y\t ");
    padded.trim_blanks();
    EXPECT_EQ(text(padded), "x y");
}

TEST(MyString, TokeniserKeepsTheDelimiter) {
    // Leading delimiters are skipped, but the one that ends the token stays in front of the rest.
    my_string s(";a;b");
    EXPECT_EQ(text(s.extract_sub_str(';')), "a");
    EXPECT_EQ(text(s), ";b");
    s.remove(0, 1);
    EXPECT_EQ(text(s.extract_sub_str(';')), "b");
    EXPECT_TRUE(s.empty());

    my_string onlyDelims(";;;");
    EXPECT_TRUE(onlyDelims.extract_sub_str(';').empty());
    EXPECT_TRUE(onlyDelims.empty());

    my_string words("  one\ttwo");
    EXPECT_EQ(text(words.extract_sub_before_blank()), "one");
    EXPECT_EQ(text(words), "\ttwo");
}

TEST(MyString, ReadLine) {
    std::istringstream in("   \n\t  lead\r\nsecond line\r\nx\xFFy\nlast");
    my_string s;
    EXPECT_EQ(s.read_line(in), 1);
    EXPECT_TRUE(s.empty());  // blanks then a line feed
    s.read_line(in);
    EXPECT_EQ(text(s), "lead\r");  // a carriage return at the end stays
    s.read_line(in);
    EXPECT_EQ(text(s), "second line\r");
    // The byte 0xFF ends a line just as a line feed does, so this line is read in two parts.
    s.read_line(in);
    EXPECT_EQ(text(s), "x");
    s.read_line(in);
    EXPECT_EQ(text(s), "y");
    s.read_line(in);
    EXPECT_EQ(text(s), "last");
    EXPECT_EQ(s.read_line(in), 0);  // the end of the stream was met
    EXPECT_TRUE(s.empty());

    // The 2000 characters beyond the limit are consumed with their line, so the next call starts
    // at "next".
    std::string longLine(12000, 'z');
    std::istringstream big(longLine + "\nnext\n");
    s.read_line(big);
    EXPECT_EQ(s.length(), 10000);
    s.read_line(big);
    EXPECT_EQ(text(s), "next");
}

TEST(MyString, ReadToDelim) {
    std::istringstream in("name value\n\tx");
    my_string s;
    s.read_to_delim(in);
    EXPECT_EQ(text(s), "name");
    s.read_to_delim(in);
    EXPECT_EQ(text(s), "value");
    // The line feed was consumed with "value", so the tab is read first and ends an empty token;
    // runs of delimiters are not merged.
    s.read_to_delim(in);
    EXPECT_TRUE(s.empty());  // a delimiter in first place
    s.read_to_delim(in);
    EXPECT_EQ(text(s), "x");
}

TEST(MyString, ComparisonIsByteWise) {
    // 'Z' is 90 and 'a' is 97, so capitals sort before small letters.
    EXPECT_TRUE(my_string("Zeta") < my_string("alpha"));
    EXPECT_FALSE(my_string("alpha") < my_string("Zeta"));
    EXPECT_TRUE(my_string("abc") == "abc");
    EXPECT_TRUE(my_string("abc") != "abd");
    EXPECT_TRUE(my_string("abc") == my_string("abc"));
}

}  // namespace

}  // namespace kestrune
