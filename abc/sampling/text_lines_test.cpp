/*
 * Checks line reading, list cutting and file rewriting by their visible results, on streams in
 * memory and in a scratch directory.
 */
#include "sampling/text_lines.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/scratch_dir.h"

namespace kestrune {

using test_support::ScratchDir;

namespace {

TEST(TextLines, WholeLines) {
    std::string longLine(150000, 'x');
    std::istringstream in(" \t\r first line \r\n" + longLine + "\nlast");
    std::string line;
    ASSERT_TRUE(readWholeLine(in, line));
    EXPECT_EQ(line, "first line \r");
    ASSERT_TRUE(readWholeLine(in, line));
    EXPECT_EQ(line.size(), 150000u);
    ASSERT_TRUE(readWholeLine(in, line));
    EXPECT_EQ(line, "last");
    // The stream's end closed the last line, so nothing is left to read.
    EXPECT_FALSE(readWholeLine(in, line));
}

TEST(TextLines, Lists) {
    // One separator at the end adds nothing, two add one empty element, even when the list holds
    // nothing else.
    struct Case {
        const char* list;
        std::vector<std::string> elements;
    } cases[] = {
        {"a#b", {"a", "b"}},  {"#a##b#", {"a", "b"}}, {"a##", {"a", ""}}, {"", {}},
        {"a b#c", {"a b", "c"}}, {"##", {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const my_string& e : splitList(c.list, '#')) got.push_back(e.c_str());
        EXPECT_EQ(got, c.elements) << c.list;
    }
}

TEST(TextLines, RewritingAFileKeepsExactlyTheNewText) {
    ScratchDir dir;
    std::string file = (dir / "f.txt").string();
    EXPECT_EQ(rewriteFile(file.c_str(), "a long first text\n"), RewriteResult::done);
    // The new text has 6 characters against 18, so without the cut the file would go on with "
    // first text".
    EXPECT_EQ(rewriteFile(file.c_str(), "short\n"), RewriteResult::done);
    EXPECT_EQ(dir.read("f.txt"), "short\n");
    EXPECT_EQ(rewriteFile(file.c_str(), ""), RewriteResult::done);
    EXPECT_EQ(dir.read("f.txt"), "");
    // Creating the file does not create its folder.
    EXPECT_EQ(rewriteFile((dir / "no/f.txt").c_str(), "x"), RewriteResult::cannotOpen);
}

}  // namespace

}  // namespace kestrune
