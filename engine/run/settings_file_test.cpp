/*
 * Runs key lookups on files written to a scratch folder and compares the result and the value with
 * what is expected. A table of single cases goes through both a SettingsFile and
 * GetPrivateProfileString, so the two must agree. One test has a line too long for the line
 * reader, another a file that does not exist. The random test sets the lookup, which passes over
 * lines by an index of character pairs, against a plain scan that takes the lines in order.
 */
#include "run/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using test_support::ScratchDir;

// One row of the table: the whole text of the file, the lookup's key and size, and its outcome. A
// row with found false has an empty value, since a failed lookup clears what it was given.
struct Lookup {
    std::string text;
    const char* key;
    int size;
    bool found;
    std::string value;
};

TEST(SettingsFile, Lookups) {
    // The size counts positions of the line, not of the value: "TaskNumber=" takes 11, so a size
    // of 100 leaves 89 of the 120 sevens. In the same way "SimFileNameForFDist2=" takes 21 of 400
    // and leaves 379.
    const std::string longKey = "TaskNumber";  // 10 characters
    // The rows with leading blanks sit on both sides of the limit: after 85 blanks the value is at
    // index 96, below 100, and is found; after 89 blanks it would start at index 100 and the line
    // fails.
    const Lookup cases[] = {
        {"[Setting for Calculations]\nTaskNumber=8\n", "TaskNumber", 100, true, "8"},
        {"TaskNumber = 8\n", "TaskNumber", 100, true, " 8"},
        {"TaskNumber=8\r\n", "TaskNumber", 100, true, "8\r"},
        {"TaskNumber=a=b\n", "TaskNumber", 100, true, "a=b"},
        {"x=1 TaskNumber\n", "TaskNumber", 100, false, ""},
        {" \tTaskNumber\t= 3\n", "TaskNumber", 100, true, " 3"},
        {"TaskNumberX=5\nTaskNumber=6\n", "TaskNumber", 100, true, "6"},
        {"tasknumber=8\n", "TaskNumber", 100, false, ""},
        {"TaskNumber\n", "TaskNumber", 100, false, ""},
        {"ComputeTheta=\nComputeTheta=15\n", "ComputeTheta", 100, true, "15"},
        // a longer key's line, or a comment naming the key, is not the key's
        // line, in whichever order the lines come
        {"MismatchDistanceMethod=1\nDistanceMethod=0\n", "DistanceMethod", 100, true, "0"},
        {"DistanceMethod=0\nMismatchDistanceMethod=1\n", "DistanceMethod", 100, true, "0"},
        {"DistanceMethod=0\nMismatchDistanceMethod=1\n", "MismatchDistanceMethod", 100, true, "1"},
        {"GibbsEpsilonValue=0.5\nEpsilonValue=1e-7\n", "EpsilonValue", 100, true, "1e-7"},
        {"MismatchSpatialExpNumParams=3\n", "MismatchSpatialExp", 100, false, ""},
        {"MismatchSpatialExp=1\nMismatchSpatialExpNumParams=3\n", "MismatchSpatialExp", 100, true, "1"},
        {"# no EMNumZipRandOrders here, but EMLociRandOrder=1\nEMNumZipRandOrders=3\n", "EMNumZipRandOrders", 100,
         true, "3"},
        {"# TaskNumber=0\nTaskNumber=3\n", "TaskNumber", 100, true, "3"},
        {"#[comment]\n\nKeepNullDistrib=1", "KeepNullDistrib", 100, true, "1"},  // no last line end
        {longKey + "=" + std::string(120, '7') + "\n", "TaskNumber", 100, true, std::string(89, '7')},
        {std::string(98, ' ') + "TaskNumber\n" + "TaskNumber=5\n", "TaskNumber", 100, true, "5"},
        {std::string(85, ' ') + "TaskNumber=1\n", "TaskNumber", 100, true, "1"},
        {std::string(89, ' ') + "TaskNumber=1\n", "TaskNumber", 100, false, ""},
        {"SimFileNameForFDist2=" + std::string(500, 'f') + "\n", "SimFileNameForFDist2", 400, true,
         std::string(379, 'f')},
        // a key is never found across a line end, and a line that fails is
        // left whole, though it holds the key twice
        {"xTask\nNumber=1\n", "TaskNumber", 100, false, ""},
        {"TaskNumber TaskNumber\nTaskNumber=4\n", "TaskNumber", 100, true, "4"},
        {"", "TaskNumber", 100, false, ""},
        {"TaskNumber=8\n", "", 100, false, ""},
    };
    ScratchDir folder;
    std::string file = folder.file("omr_run.oms");
    for (const Lookup& c : cases) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the constructor reads it. Truncating drops the text of the row before.
        std::ofstream(file, std::ios::trunc) << c.text;
        SettingsFile settingsFile(file.c_str());
        // Starts with some text, so that a failed lookup has to empty it.
        my_string value("stale");
        EXPECT_EQ(settingsFile.lookup(c.key, c.size, value), c.found) << c.text;
        EXPECT_EQ(std::string(value.c_str()), c.value) << c.text;
        my_string again;
        // Opens and reads the file again for this one key; the section and default text given here
        // have no effect on the result.
        EXPECT_EQ(GetPrivateProfileString("Setting for Calculations", c.key, "", again, c.size, file.c_str()),
                  c.found ? 1 : 0);
        EXPECT_EQ(std::string(again.c_str()), c.value);
    }
}

TEST(SettingsFile, OverlongLineEndsTheText) {
    ScratchDir folder;
    std::string file = folder.file("omr_run.oms");
    // The second line has 149998 + 3 = 150001 characters. The B is the last one kept, as character
    // 149999, and the '=' and the 2 fall off.
    std::ofstream(file) << "A=1\n" << std::string(149998, 'x') << "B=2" << "\nC=3\n";
    SettingsFile settingsFile(file.c_str());
    my_string value;
    EXPECT_TRUE(settingsFile.lookup("A", 100, value));
    EXPECT_FALSE(settingsFile.lookup("B", 100, value));  // beyond the first 149999 characters
    EXPECT_FALSE(settingsFile.lookup("C", 100, value));  // after the overlong line
}

// Lines are passed over by the pairs of characters they hold: the lookups
// must be those of reading every line, for keys at the start of a line and
// elsewhere in it, in comments, inside longer keys, of one character, and
// for lines that fail on their size, in files short and long.
TEST(SettingsFile, LookupsAgreeWithReadingEveryLine) {
    // Neighbouring words can join into a key, as "Task" and "Number" do. The '=' is listed twice
    // to be drawn twice as often.
    const char* const words[] = {"Task", "Number", "TaskNumber", "Num", "=", "=", " ", "\t", "#", "x", "7", "\r", "ber"};
    // No word starts with "skN" or "rTa", so these keys turn up only inside a line, where the
    // pairs match but the lookup must still fail. A key of one character has no pair, so the index
    // rules out no line for it.
    const char* const keys[] = {"TaskNumber", "Number", "Task", "ber", "=", "x", "7", "skN", "rTa", "Numb", "#"};
    // A fixed seed, so a failing round comes out the same on the next run.
    std::mt19937 random(31);
    ScratchDir folder;
    const std::string file = folder.file("omr_run.oms");
    // Every third round may have up to 200 lines, which take four index words; the others have at
    // most 12 and take one.
    for (int round = 0; round < 150; ++round) {
        // Over 64 lines, the lines are indexed in more than one word.
        std::vector<std::string> lines(1 + random() % (round % 3 == 0 ? 200 : 12));
        // A line gets from none to six words, so empty lines occur too.
        for (std::string& line : lines)
            for (unsigned w = random() % 7; w > 0; --w) line += words[random() % std::size(words)];
        {
            // The inner block closes the stream before the file is read back.
            std::ofstream out(file, std::ios::trunc);
            for (const std::string& line : lines) out << line << '\n';
        }
        SettingsFile settingsFile(file.c_str());
        for (const char* key : keys) {
            const int size = 1 + static_cast<int>(random() % 30);
            std::string expected;
            bool found = false;
            const std::string name(key);
            // The same rules as the lookup's, applied to each line in turn without the index; the
            // first line that passes them all ends the scan.
            for (const std::string& line : lines) {
                std::size_t at = 0;
                while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
                if (line.compare(at, name.size(), name) != 0) continue;
                std::size_t equal = at + name.size();
                while (equal < line.size() && (line[equal] == ' ' || line[equal] == '\t')) ++equal;
                if (equal >= line.size() || line[equal] != '=') continue;
                const std::size_t to = std::min(line.size(), static_cast<std::size_t>(size));
                // With "Task=7" and a size of 5 the value would start at index 5, the end of the
                // allowed part, so the scan goes on to the next line.
                if (equal + 1 >= to) continue;
                expected = line.substr(equal + 1, to - equal - 1);
                found = true;
                break;
            }
            my_string value("stale");
            EXPECT_EQ(settingsFile.lookup(key, size, value), found) << key << " in round " << round;
            EXPECT_EQ(std::string(value.c_str()), expected) << key << " in round " << round;
        }
    }
}

TEST(SettingsFile, MissingFile) {
    ScratchDir folder;
    SettingsFile settingsFile(folder.file("absent.oms").c_str());
    EXPECT_FALSE(settingsFile.opened());
    my_string value("x");
    // A file that did not open has no lines to try, yet the value is still cleared before the
    // lookup gives up.
    EXPECT_FALSE(settingsFile.lookup("TaskNumber", 100, value));
    EXPECT_TRUE(value.is_null());
}

}  // namespace
