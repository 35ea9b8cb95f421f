/*
 * Writes a scratch file and reads it back through TTextLineReader, covering a long line, an empty
 * one, a last line without line feed and a missing file.
 */
#include "estimation/text_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace kestrune {

using test_support::ScratchDir;

namespace {

TEST(TextLineReader, LinesComeWholeWhateverTheirLength) {
    ScratchDir dir;
    // Longer than the 1048576-byte block, so the buffer has to double twice, to 4194304.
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
