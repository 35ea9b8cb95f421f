/*
 * Writes small files into a scratch directory, reads them through the observed data class and
 * checks the values or the exact error text. The accepted input covers mixed separators, blank
 * lines and very long lines. The refused input covers wrong counts, gaps, repeated names and
 * values that are no finite float. Other tests check that standardizing changes what the getters
 * return, and that true values are matched to the data sets by line order.
 */
#include "estimation/obs_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sampling/exception.h"
#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

TEST(ObsData, ReadsEveryNonEmptyLineAsOneDataSet) {
    ScratchDir dir;
    // Mixes tabs and spaces, ends some lines with a separator and a carriage return, and indents
    // the last one. Of the four lines after the names, one is empty and one holds separators only,
    // so two data sets remain.
    std::string file = dir.write("o.obs", "a\tb c\t\r\n1.5e-3 +2.5\t-7\t\r\n\n \t\r\n  4\t5\t-2.5E2\n");
    TLog log;
    TObsData obs(file.c_str(), &log);
    // The counts are asserted because the lines below index into the sets.
    ASSERT_EQ(obs.numStats, 3);
    ASSERT_EQ(obs.numObsDataSets, 2);
    EXPECT_EQ(obs.obsNameVector[1], "b");
    EXPECT_FLOAT_EQ(obs.getObservedValues(0)[0], 1.5e-3f);
    EXPECT_FLOAT_EQ(obs.getObservedValues(0)[1], 2.5f);
    EXPECT_FLOAT_EQ(obs.getObservedValues(0)[2], -7.0f);
    EXPECT_FLOAT_EQ(obs.getObservedValues(1)[2], -250.0f);
    NEWMAT::ColumnVector v;
    obs.getObsValuesIntoColumnVector(1, v);
    EXPECT_EQ(v.Nrows(), 3);
    EXPECT_DOUBLE_EQ(v(1), 4.0);
}

TEST(ObsData, LinesLongerThanTheStringLimitAreReadWhole) {
    ScratchDir dir;
    std::string names, values;
    // The names line comes to 40890 characters, and both lines end with a separator that must not
    // count as a further field.
    for (int i = 0; i < 3000; ++i) {
        names += "statistic" + std::to_string(i) + "\t";
        values += std::to_string(i) + ".25\t";
    }
    TLog log;
    TObsData obs(dir.write("o.obs", names + "\n" + values + "\n").c_str(), &log);
    ASSERT_EQ(obs.numStats, 3000);
    EXPECT_EQ(obs.getStatColNumberFromName("statistic2999"), 2999);
    // 2999.25 has an exact float representation, so a wrong last value cannot hide behind
    // rounding.
    EXPECT_FLOAT_EQ(obs.getObservedValues(0)[2999], 2999.25f);
}

TEST(ObsData, ErrorsNameTheFile) {
    ScratchDir dir;
    TLog log;
    struct Case {
        std::string content, message;
    } cases[] = {
        {"a b\n1\n", "More names than values in the .obs-file '" + dir.file("o.obs") + "'!"},
        {"a b\n1 2 3\n", "More values than names in the .obs-file '" + dir.file("o.obs") + "'!"},
        {"a b\n1\t\t2\n",
         "Two separators in a row on line 2 of the file '" + dir.file("o.obs") + "': the values after them would be lost!"},
        {"a b\n\n1 2\n3 2.5x\n",
         "The value '2.5x' in column 'b' on line 4 of the file '" + dir.file("o.obs") + "' is not a number!"},
        {"a b\n1 word\n", "The value 'word' in column 'b' on line 2 of the file '" + dir.file("o.obs") + "' is not a number!"},
        {"", "The .obs-file '" + dir.file("o.obs") + "' holds no observed data set!"},
        {"x\ty\n", "The .obs-file '" + dir.file("o.obs") + "' holds no observed data set!"},
        {"x\ty\n\n \t\n", "The .obs-file '" + dir.file("o.obs") + "' holds no observed data set!"},
        {"a b a\n1 2 3\n", "The statistic 'a' is named twice in the .obs-file '" + dir.file("o.obs") + "'!"},
    };
    for (const Case& c : cases) {
        std::string file = dir.write("o.obs", c.content);
        EXPECT_EQ(thrownMessage([&] { TObsData obs(file.c_str(), &log); }), c.message);
    }
    // A value that is no finite number in the single precision it is kept in.
    struct Refused {
        // These fields do read as numbers, so the message differs from that for a word. 1e400 is
        // too large even for a double, while -1e39 is too large only for a float.
        std::string content, value, column, line;
    } refused[] = {{"a b\n1 nan\n", "nan", "b", "2"},
                   {"a b\n1 2\n-inf 2\n", "-inf", "a", "3"},
                   {"a b\n1e400 2\n", "1e400", "a", "2"},
                   {"a b\n1 -1e39\n", "-1e39", "b", "2"}};
    for (const Refused& c : refused) {
        std::string file = dir.write("o.obs", c.content);
        EXPECT_EQ(thrownMessage([&] { TObsData obs(file.c_str(), &log); }),
                  "The value '" + c.value + "' in column '" + c.column + "' on line " + c.line + " of the file '" + file +
                      "' is not a finite number within single precision!");
    }
    EXPECT_EQ(thrownMessage([&] { TObsData obs(dir.file("none.obs").c_str(), &log); }),
              "File with observed statistics '" + dir.file("none.obs") + "' could not be opened!");
}

TEST(ObsData, StandardizedValuesReplaceTheRawOnes) {
    ScratchDir dir;
    TLog log;
    TObsData obs(dir.write("o.obs", "a b\n3 10\n").c_str(), &log);
    // The expected results are (3 - 1) / 2 = 1 and (10 - 4) / 3 = 2.
    float means[] = {1.0f, 4.0f}, sds[] = {2.0f, 3.0f};
    // Read through the same getter before and after, to show that the call in between makes the
    // switch.
    EXPECT_FLOAT_EQ(obs.getObservedValues(0)[0], 3.0f);
    obs.standardizeObservedValues(means, sds);
    EXPECT_FLOAT_EQ(obs.getObservedValues(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(obs.getObservedValues(0)[1], 2.0f);
}

TEST(ObsData, TrueParameterFile) {
    ScratchDir dir;
    TLog log;
    TObsData obs(dir.write("o.obs", "a\n1\n2\n").c_str(), &log);
    // The blank lines do not count, so "0.5 7" goes to the first data set and "1.5 8" to the
    // second.
    obs.readTrueFile(dir.write("t.txt", "theta tau\n\n0.5 7\n\n1.5\t8\n").c_str());
    EXPECT_EQ(obs.numTrueParams, 2);
    // The first index is the data set, the second the parameter.
    EXPECT_FLOAT_EQ(obs.getTrueParam(1, 0), 1.5f);
    EXPECT_FLOAT_EQ(obs.getTrueParam(0, 1), 7.0f);
    std::ofstream header(dir.file("h.txt"));
    obs.writeTrueParamsHeader(&header);
    // Closing flushes the stream, without which the text might not be in the file when it is read
    // back.
    header.close();
    EXPECT_EQ(dir.read("h.txt"), "\ttheta\ttau");

    std::string t = dir.file("t.txt");
    struct Case {
        std::string content, message;
    } cases[] = {
        {"x\n1\n2\n3\n", "Too many lines in the file with true parameters '" + t + "', more than observed data set!"},
        {"x\n1\n", "Less lines in the file with true parameters'" + t + "' than observed data set!"},
        {"x y\n1\n2 3\n", "More names than values in the file with true parameters'" + t + "'!"},
        {"x\n1 2\n3\n", "More values than names in the file with true parameters'" + t + "'!"},
        {"x\n1\n3abc\n", "The value '3abc' in column 'x' on line 3 of the file '" + t + "' is not a number!"},
        {"x\n1\nINF\n",
         "The value 'INF' in column 'x' on line 3 of the file '" + t + "' is not a finite number within single precision!"},
    };
    for (const Case& c : cases) {
        // The observed file still holds its two data sets. A new object is needed for each case,
        // because reading true values appends to the list of names and a failed read leaves its
        // names behind.
        TObsData fresh(dir.file("o.obs").c_str(), &log);
        dir.write("t.txt", c.content);
        EXPECT_EQ(thrownMessage([&] { fresh.readTrueFile(t.c_str()); }), c.message);
    }
}

}  // namespace

}  // namespace kestrune
