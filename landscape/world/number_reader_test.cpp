/*
 * Feeds texts to the three overloads of readWhole and checks for each type whether the text reads
 * and what value it gives, then checks the messages built for a field that does not read. The
 * table holds an expectation for each type because the same text may be a double but neither a
 * float nor an int.
 */
#include "world/number_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(NumberReader, FormsOfEachType) {
    struct Case {
        const char* text;
        bool isInt;
        int asInt;
        bool isFloat;
        bool isDouble;
        double asDouble;
    };
    // An integral real reads as an int since that overload reads a double and compares it with its
    // floor. The int range is symmetric, so -2147483648 is refused. 1e39 is beyond the largest
    // float, about 3.4e38, but fits a double; 1e-400 is too small even for a double and is
    // refused, not read as 0. In "1e" the conversion stops after the 1, and the leftover e causes
    // the refusal.
    const Case cases[] = {
        {"40", true, 40, true, true, 40},
        {"40.0", true, 40, true, true, 40},
        {"4e1", true, 40, true, true, 40},
        {"4.0E+01", true, 40, true, true, 40},
        {"+40", true, 40, true, true, 40},
        {"-0", true, 0, true, true, 0},
        {"40.", true, 40, true, true, 40},
        {".5", false, 0, true, true, 0.5},
        {"1e-3", false, 0, true, true, 0.001},
        {"20.5", false, 0, true, true, 20.5},
        {"0.0078125", false, 0, true, true, 0.0078125},
        {"2147483647", true, 2147483647, true, true, 2147483647.0},
        {"-2147483647", true, -2147483647, true, true, -2147483647.0},
        {"2147483648", false, 0, true, true, 2147483648.0},
        {"-2147483648", false, 0, true, true, -2147483648.0},
        {"1e30", false, 0, true, true, 1e30},
        {"1e39", false, 0, false, true, 1e39},
        {"1e999", false, 0, false, false, 0},
        {"1e-400", false, 0, false, false, 0},
        {"0x28", false, 0, false, false, 0},
        {"0X1p-2", false, 0, false, false, 0},
        {"inf", false, 0, false, false, 0},
        {"-infinity", false, 0, false, false, 0},
        {"nan", false, 0, false, false, 0},
        {"12abc", false, 0, false, false, 0},
        {"0.5x", false, 0, false, false, 0},
        {"1,5", false, 0, false, false, 0},
        {"1e", false, 0, false, false, 0},
        {"e5", false, 0, false, false, 0},
        {".", false, 0, false, false, 0},
        {"+-5", false, 0, false, false, 0},
        {"++5", false, 0, false, false, 0},
        {" 5", false, 0, false, false, 0},
        {"5 ", false, 0, false, false, 0},
        {"", false, 0, false, false, 0},
        {"-", false, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -7, so the checks below also show that a refused text leaves the variable
        // untouched.
        int i = -7;
        float f = -7;
        double d = -7;
        EXPECT_EQ(readWhole(c.text, i), c.isInt);
        EXPECT_EQ(i, c.isInt ? c.asInt : -7);
        EXPECT_EQ(readWhole(c.text, f), c.isFloat);
        EXPECT_EQ(f, c.isFloat ? static_cast<float>(c.asDouble) : -7.0f);
        EXPECT_EQ(readWhole(c.text, d), c.isDouble);
        EXPECT_EQ(d, c.isDouble ? c.asDouble : -7);
    }
    // A single-precision value is the nearest float to the decimal.
    float tenth = 0;
    ASSERT_TRUE(readWhole("0.1", tenth));
    EXPECT_EQ(tenth, 0.1f);
    // This is 2^24 + 1, which a float cannot hold; the tie between its neighbours goes to the even
    // one, 16777216.
    ASSERT_TRUE(readWhole("16777217", tenth));
    EXPECT_EQ(tenth, 16777216.0f);
}

TEST(NumberReader, ARefusalNamesTheFieldAndTheText) {
    int loci = 0;
    double rate = 0;
    EXPECT_EQ(readField("30", loci, "number of loci"), "");
    EXPECT_EQ(loci, 30);
    // 30.5 reads as a double but differs from its floor, 30, so the int rule is reported.
    EXPECT_EQ(readField("30.5", loci, "number of loci"), "its number of loci '30.5' is not a decimal integer within an int");
    EXPECT_EQ(readField("", rate, "mutation rate"), "its mutation rate is missing");
    EXPECT_EQ(readField("0x1p-7", rate, "mutation rate"), "its mutation rate '0x1p-7' is not a finite decimal number");
    float x = 0;
    EXPECT_EQ(readField("1e39", x, "x"), "its x '1e39' is not a finite decimal number within single precision");
    EXPECT_EQ(lineOf(4, "genetic data file 'g.par'"), "Line 4 of the genetic data file 'g.par'");
}

}  // namespace
}  // namespace tarnwick
