/*
 * Checks the path helpers, then feeds short texts to get_qstring and looks at the result, the word
 * and what is still in the stream. The last matters because a repeated call goes on from where the
 * previous one stopped.
 */
#include "foundation/conversions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/report_capture.h"

namespace ombrecalc {

using test_support::ReportCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

std::string text(const my_string& s) { return std::string(s.c_str(), s.length()); }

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
    // The double-quoted branch reads into a separate string and assigns word only once the closing
    // quote is found, so the old value survives.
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
    // The single-quoted branch reads straight into word, so the text stays there even though the
    // call returns 0.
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
    // The whole of path/name is read before the cut at the slash, so the second part is gone and
    // the next call starts at the following word.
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
    // The end-of-input flag tells this 0 from the one given for a sign such as =, which stays in
    // the stream.
    EXPECT_TRUE(nothing.eof());
}

}  // namespace

}  // namespace ombrecalc
