/*
 * Checks the readers of one project-file line: cutting the comment, finding the equal sign, and
 * turning what follows it into a number, a count or a string. Apart from the comment cut, a reader
 * takes the line, the keyword and a line number, which it needs only for its warning. Number and
 * string readers answer 1 or 0 and write into a variable, so the tests look at both the answer and
 * that variable. A ReportCapture gathers the report lines, and expect_warning needs exactly one
 * report in it, so tests that provoke several failures clear it or make a new one in between.
 */
#include "foundation/key_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/report_capture.h"

namespace ombrecalc {

using test_support::ReportCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

// Built from length() and not from the terminator, so a my_string whose length disagrees with its
// characters compares unequal.
std::string text(const my_string& s) { return std::string(s.c_str(), s.length()); }

// The report of one failed read and the detail line after it.
void expect_warning(const ReportCapture& capture, int code, const std::string& where, const std::string& detail) {
    auto lines = capture.lines();
    // Guards the indexing below. In a helper an ASSERT leaves only the helper, so the calling test
    // goes on after the failure.
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    Report r;
    ASSERT_TRUE(parse_report(lines[0], r));
    EXPECT_EQ(r.level, "WARNING");
    EXPECT_EQ(r.where, where);
    // Only 188 selects the missing-sign text; any other code is compared with the bad-value text.
    EXPECT_EQ(r.text, code == 188 ? "missing '=' sign in keyword definition in project file"
                                  : "bad value assigned to keyword in project file");
    EXPECT_EQ(lines[1], detail);
}

TEST(KeyLines, PoundSignStartsAComment) {
    struct Case {
        const char* in;
        const char* expected;
    };
    // The first pound sign decides: "a#b#c" is cut at index 1 and leaves "a". Blanks before the
    // sign stay, so "Key=1 # note" keeps its trailing one.
    for (Case c : {Case{"Key=1 # note", "Key=1 "}, Case{"#all", ""}, Case{"Key=1", "Key=1"}, Case{"a#b#c", "a"}}) {
        my_string line(c.in);
        clearLineAfterPoundSign(line);
        EXPECT_EQ(text(line), c.expected);
        EXPECT_EQ(line.length(), static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(KeyLines, EqualSign) {
    ReportCapture capture;
    // The answer is the index of the sign: the nine letters of NbSamples put it at 9.
    EXPECT_EQ(checkForPresenceOfEqualSign(my_string("NbSamples=3"), "NbSamples", 4), 9);
    // A sign at index 0 gives the same 0 as a missing sign two lines on; only the warning tells
    // the two apart.
    EXPECT_EQ(checkForPresenceOfEqualSign(my_string("=x"), "Key", 4), 0);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(checkForPresenceOfEqualSign(my_string("NbSamples 3"), "NbSamples", 12), 0);
    expect_warning(capture, 188, "checkForPresenceOfEqualSign(...)",
                   "\tProject file, Line #12 : Missing equal sign after keyword 'NbSamples'");
}

TEST(KeyLines, GetValueReadsNumbers) {
    ReportCapture capture;
    struct Case {
        const char* line;
        double expected;
    };
    // The blanks around the value (a carriage return too) are no part of it.
    for (Case c : {Case{"Key=2.5e1", 25.0}, Case{"Key=  -3", -3.0}, Case{"7.5", 7.5}, Case{"Key=1e-400", 0.0},
                   Case{"Key=5 ", 5.0}, Case{"Key=5\r", 5.0}, Case{"Key=0.50000000000000000000", 0.5},
                   Case{"Key=100000000000000000000", 1e20}}) {
        // None of the cases expects -1, so a read that answers 1 without storing anything is
        // noticed. The case 1e-400 is too small for a double and is read as 0 without a warning,
        // while the next test has 1e400 refused.
        double value = -1;
        EXPECT_EQ(getValue(my_string(c.line), value, "Key", 1), 1) << c.line;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.line;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(KeyLines, GetValueRefusesWhatIsNoFiniteNumber) {
    struct Case {
        const char* line;
        const char* detail;
    };
    // Text in the form of a number that overflows a double is "not a finite number"; words such as
    // nan and inf, hexadecimal, trailing letters and an empty value are "not a number". The quoted
    // text starts after the first equal sign, so "Key=B=4" reports 'B=4'.
    const Case cases[] = {
        {"Key=1e400", "(not a finite number: '1e400')"},
        {"Key=-1e400", "(not a finite number: '-1e400')"},
        {"Key=nan", "(not a number: 'nan')"},
        {"Key=inf", "(not a number: 'inf')"},
        {"Key=12abc", "(not a number: '12abc')"},
        {"Key=0x10", "(not a number: '0x10')"},
        {"Key=", "(not a number: '')"},
        {"Key=  ", "(not a number: '')"},
        {"Key=B=4", "(not a number: 'B=4')"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because expect_warning accepts no lines left over from an
        // earlier one.
        ReportCapture capture;
        double value = -1;
        EXPECT_EQ(getValue(my_string(c.line), value, "Key", 33), 0) << c.line;
        EXPECT_EQ(value, -1) << c.line;  // left as it was
        expect_warning(capture, 190, "readStringContent(...)",
                       std::string("\tProject file, Line #33 : Bad value after keyword 'Key' ") + c.detail);
    }
}

TEST(KeyLines, GetValueIntoIntegers) {
    ReportCapture capture;
    int count = -1;
    EXPECT_EQ(getValue(my_string("NbGroups=2"), count, "NbGroups", 1), 1);
    EXPECT_EQ(count, 2);
    // Negative numbers are valid here; getCount is the reader that refuses them.
    EXPECT_EQ(getValue(my_string("NbGroups=-2"), count, "NbGroups", 1), 1);
    EXPECT_EQ(count, -2);
    EXPECT_EQ(getValue(my_string("NbGroups=2147483647"), count, "NbGroups", 1), 1);
    EXPECT_EQ(count, 2147483647);
    EXPECT_TRUE(capture.lines().empty());

    // A whole number may be written as a real; a fraction is cut to none,
    // and no other base is read.
    EXPECT_EQ(getValue(my_string("NbGroups=2.0"), count, "NbGroups", 1), 1);
    EXPECT_EQ(count, 2);
    // The line before left 2 in count; this puts back the value that the refused reads below must
    // leave alone.
    EXPECT_EQ(getValue(my_string("NbGroups=2147483647"), count, "NbGroups", 1), 1);
    // Refused for different reasons: 3000000000 and 1e10 pass the range of int, 2.9 and .5 have a
    // fraction, and the others are empty or no decimal number. 1e-400 is refused too, although a
    // double target takes it as 0.
    for (const char* line : {"NbGroups=3000000000", "NbGroups=2.9", "NbGroups=1e10", "NbGroups=0x10", "NbGroups=.5",
                             "NbGroups=1e-400", "NbGroups=", "NbGroups=nan"}) {
        capture.clear();
        EXPECT_EQ(getValue(my_string(line), count, "NbGroups", 8), 0) << line;
        EXPECT_EQ(count, 2147483647) << line;  // left as it was
        EXPECT_EQ(capture.lines().size(), 2u) << line;  // one report for one bad value
    }
    // The capture still holds the report of the loop's last line, so 2.9 is read again alone to
    // compare the full text.
    capture.clear();
    getValue(my_string("NbGroups=2.9"), count, "NbGroups", 8);
    expect_warning(capture, 190, "readStringContent(...)",
                   "\tProject file, Line #8 : Bad value after keyword 'NbGroups' (not a whole number within its "
                   "range: '2.9')");

    // The range is that of the target's type: 3000000000 is too large for the int above but fits a
    // 64-bit long, while 1e19 passes 9223372036854775807 in either spelling.
    long big = 0;
    EXPECT_EQ(getValue(my_string("Steps=3000000000"), big, "Steps", 1), 1);
    EXPECT_EQ(big, 3000000000L);
    EXPECT_EQ(getValue(my_string("Steps=1e19"), big, "Steps", 1), 0);
    EXPECT_EQ(getValue(my_string("Steps=10000000000000000000"), big, "Steps", 1), 0);
    EXPECT_EQ(big, 3000000000L);
}

TEST(KeyLines, CountsAreWholeNumbersFromZero) {
    ReportCapture capture;
    int count = -1;
    EXPECT_EQ(getCount(my_string("SampleSize=0"), count, "SampleSize", 1), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(getCount(my_string("SampleSize= 2147483647"), count, "SampleSize", 1), 1);
    EXPECT_EQ(count, 2147483647);
    EXPECT_TRUE(capture.lines().empty());
    // -1 and 2147483648 lie one step outside the two ends of the accepted range.
    for (const char* line : {"SampleSize=-1", "SampleSize=2147483648", "SampleSize=2.5", "SampleSize=x"}) {
        capture.clear();
        EXPECT_EQ(getCount(my_string(line), count, "SampleSize", 9), 0) << line;
        EXPECT_EQ(count, 2147483647) << line;
    }
    // Each pass clears the capture first, so what remains is the report of the last line, 'x'.
    expect_warning(capture, 190, "readStringContent(...)",
                   "\tProject file, Line #9 : Bad value after keyword 'SampleSize' (not a count from 0 to "
                   "2147483647: 'x')");
}

TEST(KeyLines, NumberTextIsTheValueWithoutItsBlanks) {
    // Only the text is cut out, with no check of its value, so 1e400 comes back whole although
    // getValue refuses it. Without an equal sign, as in "\t7 ", the whole line is the value.
    EXPECT_EQ(number_text_of(my_string("MatrixSize = 1e400 \r")), "1e400");
    EXPECT_EQ(number_text_of(my_string("Key=B=4")), "B=4");
    EXPECT_EQ(number_text_of(my_string("\t7 ")), "7");
    EXPECT_EQ(number_text_of(my_string("Key=  ")), "");
}

TEST(KeyLines, UnquotedString) {
    my_string value;
    // Everything behind the equal sign is kept as it stands, blanks and quotes included, unlike
    // the trimmed text of a number.
    EXPECT_EQ(getUnQuotedString(my_string("Title= my \"run\" "), value, "Title", 1), 1);
    EXPECT_EQ(text(value), " my \"run\" ");
    EXPECT_EQ(getUnQuotedString(my_string("no equal sign"), value, "Title", 1), 1);
    EXPECT_EQ(text(value), "no equal sign");
}

TEST(KeyLines, QuotedString) {
    ReportCapture capture;
    my_string value;
    EXPECT_EQ(getQuotedString(my_string("Title=\"a'b\""), value, "Title", 1), 1);
    EXPECT_EQ(text(value), "a'b");
    // The closing quote must be of the kind that opened the value; what follows it, here " rest",
    // is dropped.
    EXPECT_EQ(getQuotedString(my_string("Title = 'single' rest"), value, "Title", 1), 1);
    EXPECT_EQ(text(value), "single");
    EXPECT_EQ(getQuotedString(my_string("Title=\"\""), value, "Title", 1), 1);
    EXPECT_EQ(text(value), "");
    EXPECT_TRUE(capture.lines().empty());

    // A double quote inside single quotes becomes the quote character.
    EXPECT_EQ(getQuotedString(my_string("Title='a\"b'"), value, "Title", 5), 0);
    EXPECT_EQ(text(value), "b'");
    expect_warning(capture, 190, "readStringContent(...)",
                   "\tProject file, Line #5 : Opened quote not closed after keyword 'Title'. Unable to assign value "
                   "to key...");

    capture.clear();
    EXPECT_EQ(getQuotedString(my_string("MissingData=?"), value, "MissingData", 6), 0);
    EXPECT_EQ(text(value), "?");  // callers that accept one character use it
    expect_warning(capture, 190, "readStringContent(...)",
                   "\tProject file, Line #6 : No open quote after keyword 'MissingData'");
}

TEST(KeyLines, ReverseInPlace) {
    std::string exact(3000, 'a');
    exact.back() = 'z';
    my_strrev(exact.data());
    EXPECT_EQ(exact.front(), 'z');
    // 3000 characters are still reversed, but one more leaves the text as it was, so the 'z' is
    // still last.
    std::string tooLong(3001, 'a');
    tooLong.back() = 'z';
    my_strrev(tooLong.data());
    EXPECT_EQ(tooLong.back(), 'z');
    char odd[] = "abcde";
    my_strrev(odd);
    EXPECT_STREQ(odd, "edcba");
    char even[] = "ab";
    my_strrev(even);
    EXPECT_STREQ(even, "ba");
    char empty[] = "";
    my_strrev(empty);
    EXPECT_STREQ(empty, "");
}

}  // namespace

}  // namespace ombrecalc
