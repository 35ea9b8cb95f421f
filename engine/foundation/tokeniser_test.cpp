/*
 * Holds the tokeniser and the line helpers to tables of short texts, each with the tokens, numbers
 * or answers it must give. tokens_of folds a whole walk into one string, so that a table row can
 * state the tokens and the final flag together. One randomised test compares the block scans with
 * a plain loop over is_separator. Its seed is fixed, so a failure comes back on the next run.
 */
#include "foundation/tokeniser.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ombrecalc;

// The tokens of a text, an empty token shown as <>, and whether the last
// one ran to the end of the text.
std::string tokens_of(const std::string& text, TokenPolicy policy) {
    // The tokeniser keeps only a view of the characters, which `text` holds for the whole walk.
    Tokeniser t(std::string_view(text), policy);
    std::string out;
    for (std::string_view token; t.next(token);) {
        out += '[';
        out.append(token.empty() ? std::string_view("<>") : token);
        out += ']';
    }
    // The call to next that ends the loop leaves the flag alone, so it still tells of the last
    // token. "h1 3" would be final, but in "h1 3\r" the carriage return ends the 3 and the flag is
    // off.
    return out + (t.last_was_final() ? " final" : "");
}

TEST(Tokeniser, SeparatorPolicies) {
    struct Case {
        const char* text;
        TokenPolicy policy;
        const char* tokens;
    };
    // In "A \t\tG" the first blank ends A, and under data_tokens each of the two tabs then gives
    // an empty token. The outer blanks of "  A G  " give none: the constructor skips the leading
    // ones, and next stops when only separators are left.
    const Case cases[] = {
        {"h1 3 ACGT", field_tokens, "[h1][3][ACGT] final"},
        {"  h1\t\t3 \r", field_tokens, "[h1][3]"},
        {"h1 3\r", field_tokens, "[h1][3]"},
        {"", field_tokens, ""},
        {" \t\r ", field_tokens, ""},
        {"A  G", field_tokens, "[A][G] final"},
        {"A  G", data_tokens, "[A][<>][G] final"},
        {"A \t\tG", data_tokens, "[A][<>][<>][G] final"},
        {"  A G  ", data_tokens, "[A][G]"},
        {"A/G//T", field_tokens.with('/'), "[A][G][T] final"},
        {"A/G//T", data_tokens.with('/'), "[A][G][<>][T] final"},
        {" 102 104", locus_tokens(' '), "[102][104] final"},
        {"A G\nT", locus_tokens('\0'), "[A G][T] final"},
        {"x=1", field_tokens.with('='), "[x][1] final"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens_of(c.text, c.policy), c.tokens) << '"' << c.text << '"';
}

TEST(Tokeniser, RestAndDone) {
    std::string text = "id 2.5  A C";
    Tokeniser t(std::string_view(text), data_tokens);
    std::string_view token;
    ASSERT_TRUE(t.next_field(token));
    ASSERT_TRUE(t.next_field(token));
    EXPECT_EQ(token, "2.5");
    // Taking 2.5 used up one of the two blanks after it, so the other still leads the rest. Under
    // data_tokens that one makes the empty token met below.
    EXPECT_EQ(t.rest(), " A C");
    EXPECT_FALSE(t.done());
    ASSERT_TRUE(t.next_field(token));  // the empty token is passed over
    EXPECT_EQ(token, "A");
    ASSERT_TRUE(t.next_field(token));
    EXPECT_TRUE(t.done());
    EXPECT_FALSE(t.next(token));
}

TEST(Tokeniser, CleanedLinesHaveSingleBlanks) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : {Case{"a\t b \r", "a b"}, Case{"  lead", " lead"}, Case{"   ", ""}, Case{"a/b", "a b"}})
        EXPECT_STREQ(single_blanks(c.in, field_tokens.with('/')).c_str(), c.out) << c.in;
}

// Long runs are scanned sixteen or eight characters at a time: the runs,
// tokens and single-blank lines must be those a character-by-character walk
// gives, whatever the separators (low, high, above 127, none), wherever a
// separator falls in a block of sixteen or a word of eight, and whatever
// bytes above 127 or below the separators the runs hold.
TEST(Tokeniser, WordScansAgreeWithTheCharacterWalk) {
    // The separators decide how far the block scans get. With '\xe9' they are off altogether; with
    // '|' or '~' the letters lie below the bound, so a block of them goes to the character walk at
    // once; with ':' digits stop a block though they are no separators.
    const TokenPolicy policies[] = {field_tokens, data_tokens, locus_tokens('\0'), locus_tokens(':'),
                                    locus_tokens('|'), field_tokens.with('\xe9'), TokenPolicy("", false),
                                    locus_tokens('~')};
    const char alphabet[] = "ACGTacgt-?0123456789 \t\r\n:|#~\xe9\x01\x7f\x80\xff";
    std::mt19937 random(8);
    for (int round = 0; round < 600; ++round) {
        // Lengths start at 0, and most are no multiple of 8 or 16, so the leftover after the last
        // whole block is walked too.
        std::string text(random() % (round < 300 ? 70 : 150), 'A');
        const bool sparse = round % 2 == 0;  // mostly letters, with few others
        // The array size less one leaves out the terminating zero byte.
        for (char& c : text)
            c = sparse && random() % 9 != 0 ? "ACGT"[random() % 4] : alphabet[random() % (sizeof alphabet - 1)];
        for (const TokenPolicy& policy : policies) {
            // Starting at each position shifts the blocks against the separators. The last start,
            // at the very end, must give the end back without reading a character.
            for (std::size_t at = 0; at <= text.size(); ++at) {
                std::size_t expected = at;
                while (expected < text.size() && !policy.is_separator(text[expected])) ++expected;
                ASSERT_EQ(policy.run_end(text.data(), at, text.size()), expected) << text << " from " << at;
            }
            std::vector<std::string> walked;
            std::string joined;
            // Set by a run of separators and spent by the next token, so a leading run puts one
            // blank in front and a trailing run adds nothing: "  a b " becomes " a b".
            bool pending = false;
            for (std::size_t i = 0; i < text.size();) {
                if (policy.is_separator(text[i])) {
                    pending = true;
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < text.size() && !policy.is_separator(text[j])) ++j;
                walked.emplace_back(text, i, j - i);
                joined += (pending ? " " : "") + walked.back();
                pending = false;
                i = j;
            }
            std::vector<std::string> tokens;
            Tokeniser t(std::string_view(text), policy);
            // next_field passes over the empty tokens of data_tokens, which the reference walk
            // never makes, so one reference serves every policy.
            for (std::string_view token; t.next_field(token);) tokens.emplace_back(token);
            EXPECT_EQ(tokens, walked) << text;
            std::string out;
            single_blanks(text, policy, out);
            EXPECT_EQ(out, joined) << text;
        }
    }
}

TEST(Tokeniser, KeywordsAreFoundInAnyCaseAnywhere) {
    struct Case {
        const char* line;
        const char* keyword;
        bool found;
    };
    // "ssamplename" needs a search that starts again at the second s after the first one fails to
    // match.
    const Case cases[] = {
        {"\t\tSampleName=\"x\"", "SAMPLENAME", true},  {"samplename", "SAMPLENAME", true},
        {"a name [[mantel]] here", "[MANTEL]", true},   {"SampleNam", "SAMPLENAME", false},
        {"ssamplename", "SAMPLENAME", true},            {"", "[DATA]", false},
        {"FrequencyThreshold=1", "FREQUENCY", true},    {"locus", "LOCUSSEPARATOR", false},
    };
    for (const Case& c : cases) EXPECT_EQ(has_keyword(std::string_view(c.line), c.keyword), c.found) << c.line;
}

TEST(Tokeniser, BracesNumbersAndLoci) {
    // The cut drops the second brace along with the rest, so the second call finds none. The blank
    // before the first brace stays.
    my_string line("a b } c } d");
    EXPECT_TRUE(cut_at_closing_brace(line));
    EXPECT_STREQ(line.c_str(), "a b ");
    EXPECT_FALSE(cut_at_closing_brace(line));
    // Starts as true, so that the check below proves the call sets it to false.
    bool found = true;
    EXPECT_EQ(after_opening_brace(my_string("Group=\"A\""), found), "Group=\"A\"");
    EXPECT_FALSE(found);
    EXPECT_EQ(after_opening_brace(my_string("Group={\"A\" }"), found), "\"A\" }");
    EXPECT_TRUE(found);

    struct Number {
        const char* token;
        bool ok;
        double value;
    };
    // A token must be a finite number from end to end. 0.5x has a letter left over and 1e999 is
    // beyond the range of a double; 0x10, nan and inf are refused although strtod would take them.
    for (Number n : {Number{"1.5", true, 1.5}, Number{"-1", true, -1}, Number{"1e-3", true, 1e-3},
                     Number{"0x10", false, 0}, Number{"0.5x", false, 0}, Number{"1e999", false, 0},
                     Number{"nan", false, 0}, Number{"", false, 0}, Number{"inf", false, 0}}) {
        double value = 0;
        EXPECT_EQ(token_number(n.token, value), n.ok) << n.token;
        if (n.ok) {
            EXPECT_DOUBLE_EQ(value, n.value) << n.token;
        }
    }
    // The doubled blank adds no locus, as only non-empty pieces count.
    EXPECT_EQ(count_loci(" 102  104", ' '), 2);
    EXPECT_EQ(count_loci("ACGT", '\0'), 4);
    EXPECT_EQ(count_loci("", ' '), 0);
}

TEST(Tokeniser, OverlongLinesAreTold) {
    // The longest line that can be read; the one extra x on the third line brings it to
    // max_length, which is too long.
    const std::string longest(my_string::max_length - 1, 'x');
    // The overlong line comes last because it leaves the stream failed.
    std::istringstream in(longest + "\nnext\n" + longest + "x\n");
    my_string line;
    EXPECT_EQ(read_file_line(in, line), LineRead::line);
    EXPECT_EQ(line.length(), my_string::max_length - 1);
    EXPECT_EQ(read_file_line(in, line), LineRead::line);
    EXPECT_STREQ(line.c_str(), "next");
    EXPECT_EQ(read_file_line(in, line), LineRead::too_long);
    // A read at the end of the input is no overlong line.
    std::istringstream end("last");
    EXPECT_EQ(read_file_line(end, line), LineRead::line);
    // Both reads return the same value, so only the emptied line tells the second from the first.
    EXPECT_EQ(read_file_line(end, line), LineRead::line);
    EXPECT_TRUE(line.is_null());
}

}  // namespace
