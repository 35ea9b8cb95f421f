/*
 * Checks the tokeniser on short texts held in string streams. For readPiece a table gives, by
 * rule, both the piece and what must be left in the stream, since a separator wrongly taken or
 * left would only show in the read after it. The other tests cover the length limits, a failed
 * stream, the splitting of lines into fields and the line numbers that go with lines and fields.
 */
#include "world/tokeniser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "world/number_reader.h"

namespace tarnwick {
namespace {

// Takes all that is left. The iterator reads the buffer directly, so an end bit set while reading
// the piece hides nothing.
std::string rest(std::istream& in) {
    in.clear(in.rdstate() & ~std::ios::failbit);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct PieceCase {
    const char* name;
    std::string input;
    Separators rule;
    std::string piece;
    std::string left;
};

TEST(Tokeniser, PiecesByRule) {
    // The length is given because a string made from the literal alone would stop at the NUL and
    // hold just "ab".
    const std::string nul("ab\0cd\n", 6);
    // Each row holds a name, the input, the rule, the piece and the rest. Literals such as
    // "ab\xff" "cd" are split because a hex escape runs on through the hex digits c and d.
    const PieceCase cases[] = {
        {"token ends at a blank", "ab cd", Separators::Token, "ab", "cd"},
        {"token skips nothing first", " ab", Separators::Token, "", "ab"},
        {"token ends at a tab", "ab\tcd", Separators::Token, "ab", "cd"},
        {"token ends at a line feed", "ab\ncd", Separators::Token, "ab", "cd"},
        {"token takes CRLF as the line end", "ab\r\ncd", Separators::Token, "ab", "cd"},
        {"token keeps a lone CR", "a\rb c", Separators::Token, "a\rb", "c"},
        {"token ends at NUL", nul, Separators::Token, "ab", "cd\n"},
        {"token ends at byte 255", "ab\xff" "cd", Separators::Token, "ab", "cd"},
        {"token of nothing", "", Separators::Token, "", ""},
        {"line skips leading blanks, keeps trailing", "  key = v  \nnext", Separators::Line, "key = v  ", "next"},
        {"line skips leading tabs and CRs", "\t\r x\r\ny", Separators::Line, "x", "y"},
        {"line keeps an inner CR", "a\rb\n", Separators::Line, "a\rb", ""},
        {"line without a line end", "last", Separators::Line, "last", ""},
        {"line ends at NUL", nul, Separators::Line, "ab", "cd\n"},
        {"empty line", "\nx", Separators::Line, "", "x"},
        {"word ends at a blank", "ncols 7\n", Separators::Word, "ncols", "7\n"},
        {"word leaves its line feed", "7\nx", Separators::Word, "7", "\nx"},
        {"word leaves the line feed of CRLF", "7\r\nx", Separators::Word, "7", "\nx"},
        {"word skips blanks and tabs", "  \tword", Separators::Word, "word", ""},
        {"a tab is part of a word", "ncols\t7\n", Separators::Word, "ncols\t7", "\n"},
        {"word ends at a lone CR", "a\rb", Separators::Word, "a", "b"},
        {"word stops skipping at a line feed", "  \nx", Separators::Word, "", "\nx"},
        {"word ends at byte 255", "ab\xff" "cd", Separators::Word, "ab", "cd"},
        {"field skips every kind of white space", " \t\r\n\nS1 12", Separators::Field, "S1", " 12"},
        {"field leaves its line feed", "S1\r\n12", Separators::Field, "S1", "\r\n12"},
        {"a field runs to the end", "last", Separators::Field, "last", ""},
        {"field of white space only", " \n ", Separators::Field, "", ""},
        // A byte-order mark at the start of the stream reads as a blank;
        // anything else beginning with its first byte stays.
        {"line after a byte-order mark", "\xEF\xBB\xBFncols 5\nx", Separators::Line, "ncols 5", "x"},
        {"token after a byte-order mark", "\xEF\xBB\xBF" "ab cd", Separators::Token, "ab", "cd"},
        {"word after a byte-order mark", "\xEF\xBB\xBF  ncols 7", Separators::Word, "ncols", "7"},
        {"field after a byte-order mark", "\xEF\xBB\xBF\n12 3", Separators::Field, "12", " 3"},
        {"a part of a mark stays", "\xEF\xBBx y", Separators::Token, "\xEF\xBBx", "y"},
    };
    // Each case needs a fresh stream, as a byte-order mark counts only at position 0. The rest is
    // compared after the piece because it depends on how far that read went. The limit of 100 is
    // longer than every input here.
    for (const PieceCase& c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(readPiece(in, c.rule, 100), c.piece) << c.name;
        EXPECT_EQ(rest(in), c.left) << c.name;
    }
}

// With a limit of 5 the characters f, g and h are dropped from the piece but still taken from the
// stream, with the blank after them. Otherwise the next read would start at "fgh".
TEST(Tokeniser, CharactersPastTheLimitAreReadAndDropped) {
    std::istringstream in("abcdefgh ij");
    EXPECT_EQ(readPiece(in, Separators::Token, 5), "abcde");
    EXPECT_EQ(rest(in), "ij");
}

TEST(Tokeniser, AFailedStreamGivesNothing) {
    std::istringstream in("abc");
    // The text is still unread, so the empty piece comes from the state check and not from a lack
    // of characters.
    in.setstate(std::ios::failbit);
    EXPECT_EQ(readPiece(in, Separators::Line, 100), "");
}

TEST(Tokeniser, FieldsOfALineAndOfAStream) {
    EXPECT_EQ(fieldsOf(" DNA\t30 0.01\r"), (std::vector<std::string>{"DNA", "30", "0.01"}));
    EXPECT_EQ(fieldsOf(" \t "), std::vector<std::string>{});

    // Lines without a field are passed over and counted.
    std::istringstream lines("\n \t\r\nK 80\n\n0 k.txt");
    std::string text;
    int line = 0;
    ASSERT_TRUE(nextFilledLine(lines, text, line, 100));
    EXPECT_EQ(text, "K 80");
    EXPECT_EQ(line, 3);
    ASSERT_TRUE(nextFilledLine(lines, text, line, 100));
    EXPECT_EQ(text, "0 k.txt");
    EXPECT_EQ(line, 5);
    EXPECT_FALSE(nextFilledLine(lines, text, line, 100));

    // A byte-order mark before the first field is a blank, one later is not.
    std::istringstream marked("\xEF\xBB\xBF" "1 \xEF\xBB\xBF" "2");
    // The second mark stands behind a blank, away from the start, so its three bytes are ordinary
    // characters and become part of the field with the 2.
    FieldReader markedFields(marked);
    std::string first, second;
    ASSERT_TRUE(markedFields.next(first) && markedFields.next(second));
    EXPECT_EQ(first, "1");
    EXPECT_EQ(second, "\xEF\xBB\xBF" "2");

    std::istringstream in("1 2\r\n\n  3\t4\n\n5");
    FieldReader fields(in, 7);
    std::vector<std::pair<std::string, int>> read;
    for (std::string f; fields.next(f);) read.emplace_back(f, fields.line());
    EXPECT_EQ(read, (std::vector<std::pair<std::string, int>>{{"1", 7}, {"2", 7}, {"3", 9}, {"4", 9}, {"5", 11}}));

    // A field beyond the limit is cut and can no longer read as a number.
    std::istringstream longer(std::string(30, '1') + " 2");
    // Ten of the thirty ones are kept and the dots added. The other twenty are read and dropped,
    // so the next field is "2" and not a remainder of ones.
    FieldReader cut(longer, 1, 10);
    std::string f;
    ASSERT_TRUE(cut.next(f));
    EXPECT_EQ(f, "1111111111...");
    double value = 0;
    EXPECT_FALSE(readWhole(f, value));
    ASSERT_TRUE(cut.next(f));
    EXPECT_EQ(f, "2");
    EXPECT_FALSE(cut.next(f));
}

}  // namespace
}  // namespace tarnwick
