/*
 * Checks the reading of whole and real numbers, and the trimming around them, against tables of
 * accepted and refused texts. The whole numbers cover two routes: plain digits are converted
 * directly, and any other form is split into parts and its point moved by the exponent. Outputs
 * start at -99, so the tests can show that a refusal leaves them untouched.
 */
#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace ombrecalc {

namespace {

TEST(NumberText, WholeNumbersAreReadExactly) {
    struct Case {
        const char* text;
        long long expected;
    };
    // "250e-1" has the digits 250 and its point after 3 - 1 = 2 of them; the digit behind is 0, so
    // the value is 25. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
    // through double would fail here.
    for (Case c : {Case{"0", 0}, Case{"-0", 0}, Case{"+12", 12}, Case{"-3", -3}, Case{"0042", 42},
                   Case{"000000000000000000000000000001", 1}, Case{"9223372036854775807", LLONG_MAX},
                   Case{"-9223372036854775808", LLONG_MIN},
                   // written as reals, as the sample writer writes counts
                   Case{"2.00", 2}, Case{"1e3", 1000}, Case{"1.5e1", 15}, Case{"-2.5E+1", -25}, Case{"250e-1", 25},
                   Case{"0.0", 0}, Case{".0", 0}, Case{"5.", 5}, Case{"0e99999999999999999999", 0},
                   Case{"0.000e-99999999999999999999", 0}, Case{"9007199254740993.0", 9007199254740993LL},
                   Case{"9.223372036854775807e18", LLONG_MAX}, Case{"1d2", 100}}) {
        long long value = -99;
        EXPECT_EQ(read_whole(c.text, LLONG_MIN, LLONG_MAX, value), NumberText::read) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // No fraction is cut away, however far down it lies.
    for (const char* text : {"", " 1", "1 ", ".5", "2.5", "1.00000000000000000001", "1e-400", "15e-1", "0x10",
                             "1_0", "--1", "+-1", "+", "-", "12a", "inf", "nan", "1,5", "1e", "."}) {
        // In "15e-1" the point falls after 2 - 1 = 1 digit, and the 5 behind it is not 0, so the
        // text is no whole number.
        long long value = -99;
        EXPECT_EQ(read_whole(text, LLONG_MIN, LLONG_MAX, value), NumberText::not_a_number) << text;
        EXPECT_EQ(value, -99) << text;  // left as it was
    }
}

TEST(NumberText, WholeNumbersOutsideTheirRange) {
    long long value = -99;
    for (const char* text : {"2147483648", "-2147483649", "100000000000000000000", "9223372036854775808",
                             "-99999999999999999999999", "1e10", "2147483648.0", "1e18446744073709551616"})
        EXPECT_EQ(read_whole(text, INT_MIN, INT_MAX, value), NumberText::out_of_range) << text;
    // These are exactly 19 digits, so the check on the digit count lets them through and the
    // conversion itself must report the overflow.
    EXPECT_EQ(read_whole("9.223372036854775808e18", LLONG_MIN, LLONG_MAX, value), NumberText::out_of_range);
    EXPECT_EQ(read_whole("-1", 0, 10, value), NumberText::out_of_range);
    // "-1" and "-1.0" take different routes and must be refused alike.
    EXPECT_EQ(read_whole("-1.0", 0, 10, value), NumberText::out_of_range);
    EXPECT_EQ(value, -99);
    EXPECT_EQ(read_whole("2147483647", INT_MIN, INT_MAX, value), NumberText::read);
    EXPECT_EQ(value, INT_MAX);
    EXPECT_EQ(read_whole("-2.147483648e9", INT_MIN, INT_MAX, value), NumberText::read);
    EXPECT_EQ(value, INT_MIN);
}

TEST(NumberText, RealNumbersReadEveryDigit) {
    struct Case {
        const char* text;
        double expected;
    };
    // Exact comparison is intended: the expected literal and the text should both give the nearest
    // double.
    for (Case c : {Case{"0.5", 0.5}, Case{".5", 0.5}, Case{"5.", 5.0}, Case{"-0.25", -0.25}, Case{"+3", 3.0},
                   Case{"1e-7", 1e-7}, Case{"1.000000e-07", 1e-7}, Case{"2.5E1", 25.0}, Case{"1d3", 1000.0},
                   Case{"1.5D-1", 0.15},
                   // twenty digits and more, every one of them counting
                   Case{"0.50000000000000000000", 0.5}, Case{"0.30000000000000000000", 0.3},
                   Case{"100000000000000000000", 1e20}, Case{"0.1234567890123456789012345", 0.1234567890123456789012345},
                   Case{"1e308", 1e308}, Case{"1e-400", 0.0}, Case{"1e-18446744073709551616", 0.0},
                   Case{"0e99999999999999999999", 0.0}}) {
        double value = -99.0;
        EXPECT_EQ(read_real(c.text, value), NumberText::read) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    double value = -99.0;
    // The last text is two joined literals: 41 digits and e270, about 1.8e310, beyond the largest
    // double.
    for (const char* text : {"1e400", "1e18446744073709551616", "-1e309", "1797693134862315807937289714053034150799"
                                                                            "3e270"}) {
        EXPECT_EQ(read_real(text, value), NumberText::out_of_range) << text;
    }
    // strtod alone would accept hexadecimal forms, inf and nan, so these cases depend on the check
    // of the form made before it.
    for (const char* text : {"", ".", "e5", "1e", "1e+", "0x10", "0x1p3", "inf", "-inf", "nan", "infinity", "1.2.3",
                             "1 ", " 1", "0,05", "1e5x", "--1", "1f"}) {
        EXPECT_EQ(read_real(text, value), NumberText::not_a_number) << text;
    }
    EXPECT_EQ(value, -99.0);  // never touched by a refusal
}

TEST(NumberText, TrimmedLeavesTheInsideAlone) {
    EXPECT_EQ(trimmed_number(" \t12 \r"), "12");
    EXPECT_EQ(trimmed_number("1 # 2"), "1 # 2");
    EXPECT_EQ(trimmed_number(" \r"), "");
    EXPECT_EQ(trimmed_number(""), "");
}

}  // namespace

}  // namespace ombrecalc
