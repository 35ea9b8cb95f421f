/*
 * Exercises the string type at its limits and in its edge cases: the 10000-character bound, the
 * room it allocates, searches, in-place edits and reading from a stream. Contents are compared
 * through text, which copies length() characters, so a wrong length shows as well as a wrong
 * character. Several tests carry one string or stream through a series of steps, each relying on
 * the one before.
 */
#include "world/my_string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tarnwick {
namespace {

std::string text(const my_string& s) { return std::string(s.c_str(), s.length()); }

my_string assigned(const std::string& s) {
    // Assignment, not construction: a text of 10000 characters would come out empty from the
    // constructor.
    my_string r;
    r = s.c_str();
    return r;
}

TEST(TarnwickString, LimitOfConstructionAndAssignment) {
    const std::string limit(10000, 'a');
    EXPECT_TRUE(my_string(limit.c_str()).empty());
    EXPECT_EQ(my_string(limit.c_str()).capacity(), 10);
    EXPECT_EQ(my_string(std::string(9999, 'a').c_str()).length(), 9999);

    my_string s("old");
    s = limit.c_str();
    EXPECT_EQ(s.length(), 10000);
    s = "old";
    s = std::string(10001, 'b').c_str();
    EXPECT_EQ(text(s), "old");
    // The copy constructor follows the assignment rule, so all 10000 characters survive.
    my_string copy(assigned(limit));
    EXPECT_EQ(copy.length(), 10000);
}

TEST(TarnwickString, LimitOfAppendAndConcatenation) {
    my_string s = assigned(std::string(9999, 'a'));
    // 9999 + 2 is over the limit, and the whole append is refused: no single 'b' gets in.
    s += "bc";
    EXPECT_EQ(s.length(), 9999);
    s += my_string("bc");
    EXPECT_EQ(s.length(), 9999);
    s += 'z';
    EXPECT_EQ(s.length(), 10000);
    EXPECT_EQ(s.c_str()[9999], 'z');
    s += 'y';
    EXPECT_EQ(s.length(), 10000);

    my_string half = assigned(std::string(5000, 'a'));
    EXPECT_TRUE((half + std::string(5001, 'b').c_str()).empty());
    EXPECT_TRUE((half + assigned(std::string(5001, 'b'))).empty());
    EXPECT_EQ((half + assigned(std::string(5000, 'b'))).length(), 10000);
    EXPECT_EQ(text(my_string("ab") + "cd"), "abcd");
}

TEST(TarnwickString, CapacityGrowsExactlyOrByTheStep) {
    my_string s("abc");
    EXPECT_EQ(s.capacity(), 5);
    // 7 characters need 9 bytes, got exactly; the eighth then needs 10, and a single character
    // grows the room to 8 + 10 = 18.
    s += "defg";
    EXPECT_EQ(s.capacity(), 9);
    s += 'h';
    EXPECT_EQ(s.capacity(), 18);
    s += 'i';
    EXPECT_EQ(s.capacity(), 18);
    my_string n;
    n = -5;
    EXPECT_EQ(text(n), "-5");
    EXPECT_EQ(n.capacity(), 22);
}

TEST(TarnwickString, Searches) {
    my_string s("KEY=a=b");
    EXPECT_FALSE(s.contains(""));
    // One character longer than the text, so refused before any search.
    EXPECT_FALSE(s.contains("KEY=a=b!"));
    EXPECT_TRUE(s.contains("a=b"));
    EXPECT_TRUE(s.contains('='));
    EXPECT_FALSE(s.contains('x'));
    EXPECT_EQ(s.find(""), -1);
    EXPECT_EQ(s.find("a="), 4);
    EXPECT_EQ(s.find("zz"), -1);
    EXPECT_EQ(text(s.extract_before('=')), "KEY");
    EXPECT_EQ(text(s.extract_after('=')), "a=b");
    EXPECT_EQ(text(s.extract_before('#')), "KEY=a=b");
    EXPECT_EQ(text(s.extract_after('#')), "KEY=a=b");
}

TEST(TarnwickString, InPlaceEdits) {
    struct Case {
        const char* in;
        void (my_string::*edit)();
        const char* out;
    };
    const Case cases[] = {
        {"   ", &my_string::trim_blanks, ""},
        {" a b ", &my_string::trim_blanks, "a b"},
        {"\t a\tb \t", &my_string::remove_blanks, "ab"},
        {"abz-AZ_9", &my_string::to_upper, "ABZ-AZ_9"},
        {"C:\\data\\run.txt", &my_string::rm_path, "run.txt"},
        {"run.txt", &my_string::rm_path, "run.txt"},
        {"C:\\data\\run.txt", &my_string::extract_path, "C:\\data\\"},
        {"run.txt", &my_string::extract_path, ""},
        {"/x", &my_string::extract_path, "/"},
    };
    for (const Case& c : cases) {
        my_string s(c.in);
        (s.*c.edit)();
        EXPECT_EQ(text(s), c.out) << c.in;
    }
}

TEST(TarnwickString, Readers) {
    std::istringstream in("ab cd\n  key = v  \nncols 7\nlast");
    my_string s;
    s.read_to_delim(in);
    EXPECT_EQ(text(s), "ab");
    s.read_to_delim(in);
    EXPECT_EQ(text(s), "cd");
    // The token read of "cd" took its line feed too; otherwise this would be empty, as it is
    // further down after the word "7".
    s.read_line(in);
    EXPECT_EQ(text(s), "key = v  ");
    in >> s;
    EXPECT_EQ(text(s), "ncols");
    in >> s;
    EXPECT_EQ(text(s), "7");
    EXPECT_EQ(in.peek(), '\n');
    s.read_line(in);
    EXPECT_EQ(text(s), "");
    in >> s;
    EXPECT_EQ(text(s), "last");
    std::ostringstream out;
    out << my_string("written") << '|';
    EXPECT_EQ(out.str(), "written|");
}

TEST(TarnwickString, ALongLineKeepsItsFirst10000Characters) {
    std::string line;
    // The cycle of 26 letters would show it if the last 10000 characters were kept, as 2000 is not
    // a multiple of 26.
    for (int i = 0; i < 12000; ++i) line += static_cast<char>('a' + i % 26);
    std::istringstream in(line + "\nnext line\n");
    my_string s;
    s.read_line(in);
    EXPECT_EQ(text(s), line.substr(0, 10000));
    // The 2000 characters beyond the limit are dropped with their line, not left for the next
    // read.
    s.read_line(in);
    EXPECT_EQ(text(s), "next line");
}

}  // namespace
}  // namespace tarnwick
