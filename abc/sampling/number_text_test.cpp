/*
 * Checks the number readers with tables of accepted and refused fields. The refused ones are
 * mostly near misses, such as a number followed by a blank or an unfinished exponent, because a
 * field must be a number from its first character to its last.
 */
#include "sampling/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace kestrune {

namespace {

TEST(ReadNumber, TheWholeFieldMustBeANumber) {
    struct Case {
        const char* text;
        double value;
    } numbers[] = {{"1.5e-3", 1.5e-3}, {"+3", 3.0},   {"-2", -2.0}, {".5", 0.5},     {"5.", 5.0},
                   {"-0.25E+2", -25.0}, {"1e3", 1000}, {"0012", 12}, {"1e-400", 0.0}, {"2.5e-8", 2.5e-8}};
    for (const Case& c : numbers) {
        // No case expects -1, so a result that was never written would fail.
        double value = -1;
        EXPECT_TRUE(readNumber(c.text, value)) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    double value;
    ASSERT_TRUE(readNumber("1e400", value));
    EXPECT_EQ(value, INFINITY);
    for (const char* word : {"nan", "-NaN", "inf", "-Infinity", "+INF"}) EXPECT_TRUE(readNumber(word, value)) << word;
    // NaN equals nothing, itself included, so the comma expression reads first and then tests with
    // isnan.
    EXPECT_TRUE(std::isnan((readNumber("nan", value), value)));
    for (const char* text : {"", " 1", "1 ", "2.5x", "word", "+-1", "--1", "1e", "1e+", ".", "e5", "12abc", "1,000",
                             "0x10", "nanx", "in", "1..2", "1e5.5"})
        EXPECT_FALSE(readNumber(text, value)) << text;
}

// LLONG_MAX passes only because plain digits bypass double, which would round it up to 2^63 and
// out of range.
TEST(ReadInteger, IntegralValuesWithinLongLong) {
    struct Case {
        const char* text;
        long long value;
    } integers[] = {{"42", 42}, {"-7", -7}, {"+7", 7}, {"1e3", 1000}, {"2.0", 2},
                    {"9223372036854775807", LLONG_MAX}, {"-9223372036854775808", LLONG_MIN}};
    for (const Case& c : integers) {
        long long value = 0;
        EXPECT_TRUE(readInteger(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    long long value;
    for (const char* text : {"", "1.5", "nan", "inf", "1e19", "9223372036854775808", "+-1", "5x", "1e-3"})
        EXPECT_FALSE(readInteger(text, value)) << text;
}

TEST(EndsInExponentLetter, OnlyAfterAMantissa) {
    for (const char* text : {"2.5e", "1E", ".5e", "3.e"}) EXPECT_TRUE(endsInExponentLetter(text)) << text;
    // "x1e" fails because everything before the letter must be a mantissa.
    for (const char* text : {"e", "Ne", "2.5", "1e-", "x1e", "."}) EXPECT_FALSE(endsInExponentLetter(text)) << text;
}

}  // namespace

}  // namespace kestrune
