#include "estimation/text_line_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace kestrune {

using test_support::ScratchDir;

namespace {

TEST(ReadLeadingNumber, LongestNumericPrefix) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1.5e-3", 1.5e-3}, {"2.5x", 2.5}, {"word", 0.0}, {"+3", 3.0},   {"-2", -2.0},
                 {"1e", 1.0},        {".5", 0.5},  {"+-1", 0.0},  {"12abc", 12}, {"-0.25E+2", -25.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(readLeadingNumber(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(readLeadingNumber("inf")));
    EXPECT_TRUE(std::isnan(readLeadingNumber("nan")));
    EXPECT_TRUE(std::isinf(readLeadingNumber("1e400")));
    EXPECT_EQ(readLeadingNumber("1e-400"), 0.0);
}

TEST(TextLineReader, LinesComeWholeWhateverTheirLength) {
    ScratchDir dir;
    std::string longLine(3'000'000, 'x');
    dir.write("f.txt", "first\n" + longLine + "\n\nlast");
    TTextLineReader reader;
    ASSERT_TRUE(reader.open(dir.file("f.txt").c_str()));
    std::string_view line;
    std::vector<std::string> got;
    while (reader.nextLine(line)) got.emplace_back(line);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "first");
    EXPECT_EQ(got[1], longLine);
    EXPECT_EQ(got[2], "");
    EXPECT_EQ(got[3], "last");
    EXPECT_FALSE(reader.open(dir.file("missing.txt").c_str()));
}

}  // namespace

}  // namespace kestrune
