#include "foundation/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "support/report_capture.h"

namespace ombrecalc {

using test_support::ReportCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

std::string text(const my_string& s) { return std::string(s.c_str(), s.length()); }

TEST(DigitRule, IntegerConversions) {
    struct Case {
        const char* in;
        long expected;
    };
    for (Case c : {Case{"12-3", 117}, Case{"--5", 5}, Case{" 42 ", 42}, Case{"1.5", 15}, Case{"abc", 0},
                   Case{"", 0}, Case{"-17", -17}, Case{"7-", 7}, Case{"1e5", 15}, Case{"0042", 42}}) {
        EXPECT_EQ(my_atol(c.in), c.expected) << c.in;
        EXPECT_EQ(my_atoi(c.in), c.expected) << c.in;
    }
    EXPECT_EQ(my_atoi("2147483648"), -2147483647 - 1);
    EXPECT_EQ(my_atol("2147483648"), 2147483648L);
    EXPECT_EQ(my_atol("-9000000000"), -9000000000L);
    my_atol("123456789012345678901234567890");  // beyond 64 bits: some number, no fault
}

TEST(DigitRule, RealConversions) {
    struct Case {
        const char* in;
        double expected;
    };
    for (Case c : {Case{"12.5", 12.5}, Case{"-12.5", -12.5}, Case{"-5", -5}, Case{"-.5", -0.5}, Case{"-0.5", -0.5},
                   Case{"3.", 3}, Case{".", 0}, Case{"-", 0}, Case{"", 0}, Case{"1.0e-7", 1e-7}, Case{"1.0d-7", 1e-7},
                   Case{"1.e5", 1e5}, Case{"1.5e+3", 1500}, Case{"2.50x", 2.05}, Case{"0.05", 0.05},
                   Case{"1.000000e-05", 1e-5}, Case{"0.000010", 1e-5}, Case{"100", 100}, Case{"-0.125", -0.125}}) {
        EXPECT_NEAR(my_atof(c.in), c.expected, 1e-14 * std::fabs(c.expected)) << c.in;
    }
}

TEST(DigitRule, ExponentNotationWithoutAPointAndInUpperCase) {
    struct Case {
        const char* in;
        double expected;
    };
    for (Case c : {Case{"1e-7", 1e-7}, Case{"1.5E-3", 1.5e-3}, Case{"2E5", 2e5}, Case{"-3e2", -300},
                   Case{"1D-2", 0.01}, Case{"5e0", 5}, Case{"7e", 7}}) {
        EXPECT_NEAR(my_atof(c.in), c.expected, 1e-14 * std::fabs(c.expected)) << c.in;
    }
}

TEST(DigitRule, LineEndsOfAnotherSystemAreIgnored) {
    for (const char* in : {"0.05\r", "0.05\r\n", "0.05 ", "0.05\t"}) EXPECT_NEAR(my_atof(in), 0.05, 1e-16) << in;
    EXPECT_EQ(my_atof("\r"), 0.0);
    EXPECT_NEAR(my_atof("1e-5\r"), 1e-5, 1e-19);
}

TEST(Itoa, DecimalOnly) {
    char buffer[12] = "junk";
    EXPECT_EQ(my_itoa(-7, buffer, 10), buffer);
    EXPECT_STREQ(buffer, "-7");
    EXPECT_EQ(my_itoa(-2147483647 - 1, buffer, 10), buffer);
    EXPECT_STREQ(buffer, "-2147483648");
    EXPECT_EQ(my_itoa(255, buffer, 16), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST(Paths, FullPathAndSlashes) {
    EXPECT_TRUE(detectFullPathInFileName(my_string("/data/x.omp")));
    EXPECT_FALSE(detectFullPathInFileName(my_string("data/x.omp")));
    EXPECT_FALSE(detectFullPathInFileName(my_string("C:\\x.omp")));
    EXPECT_FALSE(detectFullPathInFileName(my_string("")));
    char path[] = "a\\b\\c/d";
    convert_to_slash(path);
    EXPECT_STREQ(path, "a/b/c/d");
}

TEST(GetQString, QuotedNames) {
    std::istringstream in("  \"pop one\" rest");
    my_string word("old");
    EXPECT_EQ(get_qstring(in, word), 1);
    EXPECT_EQ(text(word), "pop one");
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, " rest");

    std::istringstream empty("\"\"");
    EXPECT_EQ(get_qstring(empty, word), 1);
    EXPECT_EQ(text(word), "");

    std::istringstream open("\"never closed");
    word = "kept";
    EXPECT_EQ(get_qstring(open, word), 0);
    EXPECT_EQ(text(word), "kept");

    std::istringstream single("'A' 'B'");
    EXPECT_EQ(get_qstring(single, word), 1);
    EXPECT_EQ(text(word), "A");
    EXPECT_EQ(get_qstring(single, word), 1);
    EXPECT_EQ(text(word), "B");
}

TEST(GetQString, SingleQuotesAroundMoreThanOneCharacter) {
    ReportCapture capture;
    std::istringstream in("'AB'");
    my_string word;
    EXPECT_EQ(get_qstring(in, word), 0);
    EXPECT_EQ(text(word), "AB");
    Report r;
    ASSERT_TRUE(parse_report(capture.lines().at(0), r));
    EXPECT_EQ(r.level, "ERROR");
    EXPECT_EQ(r.where, "get_qstring(ifstream& ifs, my_string& s)");
    EXPECT_EQ(r.text, "unable to read a character in input file");
}

TEST(GetQString, WordsBracesAndComments) {
    std::istringstream in("abc} next");
    my_string word;
    EXPECT_EQ(get_qstring(in, word), 1);
    EXPECT_EQ(text(word), "abc");
    EXPECT_EQ(get_qstring(in, word), 0);
    EXPECT_EQ(in.peek(), '}');  // left for the caller

    std::istringstream path("path/name other");
    EXPECT_EQ(get_qstring(path, word), 1);
    EXPECT_EQ(text(word), "path");
    EXPECT_EQ(get_qstring(path, word), 1);
    EXPECT_EQ(text(word), "other");  // a word at the end of the input is complete
    EXPECT_EQ(get_qstring(path, word), 0);
    EXPECT_TRUE(path.eof());

    std::istringstream many("# a comment \"x\"\n\t pop1 \"pop 2\" 3rd\r\n= more");
    std::string names;
    while (get_qstring(many, word)) names += text(word) + "|";
    EXPECT_EQ(names, "pop1|pop 2|3rd|");
    EXPECT_EQ(many.peek(), '=');

    std::istringstream nothing("   \n\t ");
    EXPECT_EQ(get_qstring(nothing, word), 0);
    EXPECT_TRUE(nothing.eof());
}

}  // namespace

}  // namespace ombrecalc
