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

std::string text(const my_string& s) { return std::string(s.c_str(), s.length()); }

// The report of one failed read and the detail line after it.
void expect_warning(const ReportCapture& capture, int code, const std::string& where, const std::string& detail) {
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    Report r;
    ASSERT_TRUE(parse_report(lines[0], r));
    EXPECT_EQ(r.level, "WARNING");
    EXPECT_EQ(r.where, where);
    EXPECT_EQ(r.text, code == 188 ? "missing '=' sign in keyword definition in project file"
                                  : "bad value assigned to keyword in project file");
    EXPECT_EQ(lines[1], detail);
}

TEST(KeyLines, PoundSignStartsAComment) {
    struct Case {
        const char* in;
        const char* expected;
    };
    for (Case c : {Case{"Key=1 # note", "Key=1 "}, Case{"#all", ""}, Case{"Key=1", "Key=1"}, Case{"a#b#c", "a"}}) {
        my_string line(c.in);
        clearLineAfterPoundSign(line);
        EXPECT_EQ(text(line), c.expected);
        EXPECT_EQ(line.length(), static_cast<int>(std::string(c.expected).size()));
    }
}

TEST(KeyLines, EqualSign) {
    ReportCapture capture;
    EXPECT_EQ(checkForPresenceOfEqualSign(my_string("NbSamples=3"), "NbSamples", 4), 9);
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
    for (Case c : {Case{"Key=2.5e1", 25.0}, Case{"Key=", 0.0}, Case{"Key=  -3", -3.0}, Case{"7.5", 7.5},
                   Case{"Key=1e-400", 0.0}}) {
        double value = -1;
        EXPECT_EQ(getValue(my_string(c.line), value, "Key", 1), 1) << c.line;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.line;
    }
    EXPECT_TRUE(capture.lines().empty());
}

TEST(KeyLines, GetValueRefusesTrailingTextAndValuesThatAreNotFinite) {
    for (const char* line :
         {"Key=1e400", "Key=-1e400", "Key=nan", "Key=inf", "Key=12abc", "Key=5 ", "Key=5\r", "Key=B=4"}) {
        ReportCapture capture;
        double value = -1;
        EXPECT_EQ(getValue(my_string(line), value, "Key", 33), 0) << line;
        expect_warning(capture, 190, "readStringContent(...)", "\tProject file, Line #33 : Bad value after keyword 'Key'");
    }
    double value = 0;
    getValue(my_string("Key=1e400"), value, "Key", 1);
    EXPECT_TRUE(std::isinf(value));  // stored all the same
    getValue(my_string("Key=12abc"), value, "Key", 1);
    EXPECT_EQ(value, 12.0);
}

TEST(KeyLines, GetValueIntoIntegers) {
    ReportCapture capture;
    int count = -1;
    EXPECT_EQ(getValue(my_string("NbGroups=2.9"), count, "NbGroups", 1), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(getValue(my_string("NbGroups=-2.9"), count, "NbGroups", 1), 1);
    EXPECT_EQ(count, -2);
    EXPECT_EQ(getValue(my_string("NbGroups=2147483647"), count, "NbGroups", 1), 1);
    EXPECT_EQ(count, 2147483647);
    EXPECT_TRUE(capture.lines().empty());

    EXPECT_EQ(getValue(my_string("NbGroups=3000000000"), count, "NbGroups", 8), 0);
    EXPECT_EQ(count, 2147483647);  // left as it was
    expect_warning(capture, 190, "readStringContent(...)",
                   "\tProject file, Line #8 : Bad value after keyword 'NbGroups'");
    capture.clear();
    EXPECT_EQ(getValue(my_string("NbGroups=nan"), count, "NbGroups", 8), 0);
    EXPECT_EQ(capture.lines().size(), 2u);  // one report for one bad value

    long big = 0;
    EXPECT_EQ(getValue(my_string("Steps=3000000000"), big, "Steps", 1), 1);
    EXPECT_EQ(big, 3000000000L);
    EXPECT_EQ(getValue(my_string("Steps=1e19"), big, "Steps", 1), 0);
    EXPECT_EQ(big, 3000000000L);
}

TEST(KeyLines, UnquotedString) {
    my_string value;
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
