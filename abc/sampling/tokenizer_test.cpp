/*
 * Runs sample lines through each named rule and compares the fields, then the state the tokeniser
 * is left in. The first test walks until the fields stop, the second pauses between fields to look
 * at the remaining text and at values parsed in place, and the third covers the two trimming
 * functions without a tokeniser. The lines sit in the test cases or are literals, because fields
 * and rest are views into them.
 */
#include "sampling/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {

namespace {

using Fields = std::vector<std::string>;

TEST(Tokenizer, EveryRuleSplitsItsLines) {
    struct Case {
        const char* name;
        TFieldRule rule;
        std::string line;
        Fields fields;
        bool endedBySeparator;  // the last field
        bool textFollows;       // after the fields stopped
    } cases[] = {
        {"runsOfWhite", fieldRules::runsOfWhite, "  a\t\tb \r c\t\r", {"a", "b", "c"}, true, false},
        {"runsOfWhite", fieldRules::runsOfWhite, " \t ", {}, false, false},
        {"runsOfWhite", fieldRules::runsOfWhite, "a\vb", {"a\vb"}, false, false},
        {"runsOfBlanksAndTabs", fieldRules::runsOfBlanksAndTabs, " a  b\t\r c\r", {"a", "b", "\r", "c\r"}, false, false},
        {"singleSeparator", fieldRules::singleSeparator, "a\t\tb", {"a", "", "b"}, false, false},
        {"singleSeparator", fieldRules::singleSeparator, "\ta b\rc\t", {"", "a", "b", "c", ""}, false, false},
        {"singleSeparator", fieldRules::singleSeparator, "", {""}, false, false},
        {"singleSeparatorUntilEmpty", fieldRules::singleSeparatorUntilEmpty, "a\tb c\r", {"a", "b", "c"}, true, false},
        {"singleSeparatorUntilEmpty", fieldRules::singleSeparatorUntilEmpty, "a\t\tb", {"a"}, true, true},
        {"singleSeparatorUntilEmpty", fieldRules::singleSeparatorUntilEmpty, "a b", {"a", "b"}, false, false},
        {"singleSeparatorUntilEmpty", fieldRules::singleSeparatorUntilEmpty, " a", {}, false, true},
        {"singleSeparatorUntilEmpty", fieldRules::singleSeparatorUntilEmpty, "", {}, false, false},
        {"complexParameterWords", fieldRules::complexParameterWords, "c \t= a + b\r", {"c", "=", "a", "+", "b"}, true,
         false},
        // A carriage return between the words stops them.
        {"complexParameterWords", fieldRules::complexParameterWords, "c =\r a", {"c", "="}, true, true},
    };
    for (const Case& c : cases) {
        TTokenizer tokens(c.line, c.rule);
        Fields got;
        for (std::string_view field; tokens.next(field);) got.emplace_back(field);
        EXPECT_EQ(got, c.fields) << c.name << " '" << c.line << "'";
        // A refused next leaves this flag as the last returned field set it. With
        // singleSeparatorUntilEmpty and a, two tabs, b, the first tab ends a and is skipped, the
        // second makes an empty field and stops the walk, so the flag stays true and textFollows
        // still finds b.
        EXPECT_EQ(tokens.endedBySeparator(), c.endedBySeparator) << c.name << " '" << c.line << "'";
        EXPECT_EQ(tokens.textFollows(), c.textFollows) << c.name << " '" << c.line << "'";
        EXPECT_EQ(splitFields(c.line, c.rule), c.fields) << c.name << " '" << c.line << "'";
        EXPECT_EQ(tokens.nextOrEmpty(), "") << c.name << " '" << c.line << "'";
    }
}

TEST(Tokenizer, WhatIsLeftOfTheLine) {
    // With runs the rest starts with the character that ended the field.
    TTokenizer words("x  NPOP\t", fieldRules::runsOfBlanksAndTabs);
    EXPECT_EQ(words.nextOrEmpty(), "x");
    EXPECT_EQ(words.rest(), "  NPOP\t");
    EXPECT_EQ(words.nextOrEmpty(), "NPOP");
    EXPECT_EQ(words.rest(), "\t");
    // Otherwise after the separator. A value parsed in place takes its field
    // only when it fills it.
    TTokenizer columns("1.5x\t2\t3", fieldRules::singleSeparatorUntilEmpty);
    const char* start = columns.rest().data();
    // Three characters on stands the x, which ends no field, and at the start itself the field
    // would be empty. Both refusals leave the position alone, so the whole 1.5x can still be read.
    EXPECT_FALSE(columns.takeFieldEndingAt(start + 3));
    EXPECT_FALSE(columns.takeFieldEndingAt(start));
    EXPECT_EQ(columns.nextOrEmpty(), "1.5x");
    EXPECT_EQ(columns.rest(), "2\t3");
    // The end given is the tab after the 2, which is taken too and leaves 3.
    EXPECT_TRUE(columns.takeFieldEndingAt(columns.rest().data() + 1));
    EXPECT_EQ(columns.rest(), "3");
    // Here the end is the line's end, so no separator is taken.
    EXPECT_TRUE(columns.takeFieldEndingAt(columns.rest().data() + 1));
    EXPECT_FALSE(columns.endedBySeparator());
    EXPECT_EQ(columns.nextOrEmpty(), "");
}

TEST(Tokenizer, SeparatorsAtTheEnds) {
    struct Case {
        std::string text;
        TSeparators set;
        std::string withoutLeading, trimmed;
    } cases[] = {
        {" \t\rab c", TSeparators::white, "ab c", "ab c"},
        {" \ta b\r\t ", TSeparators::blanksAndTabs, "a b\r\t ", "a b\r"},
        {"\r a\r", TSeparators::blanksAndTabs, "\r a\r", "\r a\r"},
        {" \t\r", TSeparators::white, "", ""},
    };
    // Trimming stops at the first character outside the set. With blanksAndTabs the carriage
    // return that opens the third text shields the blank behind it, and at the end of the second
    // only the tab and blank after the carriage return go.
    for (const Case& c : cases) {
        EXPECT_EQ(withoutLeading(c.text, c.set), c.withoutLeading) << c.text;
        EXPECT_EQ(trimmed(c.text, c.set), c.trimmed) << c.text;
    }
}

}  // namespace

}  // namespace kestrune
