#include "world/tokeniser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

namespace tarnwick {
namespace {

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
    const std::string nul("ab\0cd\n", 6);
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
    };
    for (const PieceCase& c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(readPiece(in, c.rule, 100), c.piece) << c.name;
        EXPECT_EQ(rest(in), c.left) << c.name;
    }
}

TEST(Tokeniser, CharactersPastTheLimitAreReadAndDropped) {
    std::istringstream in("abcdefgh ij");
    EXPECT_EQ(readPiece(in, Separators::Token, 5), "abcde");
    EXPECT_EQ(rest(in), "ij");
}

TEST(Tokeniser, AFailedStreamGivesNothing) {
    std::istringstream in("abc");
    in.setstate(std::ios::failbit);
    EXPECT_EQ(readPiece(in, Separators::Line, 100), "");
}

}  // namespace
}  // namespace tarnwick
