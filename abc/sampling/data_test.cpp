/*
 * Checks how TData reads observed data, finds its statistics among the columns of a
 * simulated-statistics file or a simulator's vector, and words its errors. The tests write small
 * files into a scratch directory, hand them to TData and compare what writeData prints or what the
 * thrown message says. The order of calls matters: readInitialSimData settles which column belongs
 * to which name, and readSimData then relies on that choice. The last test runs a shell script
 * that records its arguments, which shows how the tags in argument lists are filled in.
 */
#include "sampling/data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

class DataTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // Data objects get the address of this log. They are locals of the test bodies, so they are
    // gone before the fixture and its log are destroyed.
    TLog log;

    std::string path(const std::string& name) const { return (dir / name).string(); }
    my_string name(const std::string& file) const { return my_string(path(file).c_str()); }

    // Each call overwrites the same obs.obs. The name sim.arp is only passed along: no such file
    // is created, and ArgumentTags expects it back where SIMDATANAME stood.
    std::unique_ptr<TData> observed(const std::string& text) {
        dir.write("obs.obs", text);
        return std::make_unique<TData>(name("obs.obs"), my_string("sim.arp"), &log);
    }
    // A tab precedes each value, so expected strings begin with one. The stream keeps its default
    // six significant digits, which is why 1.7976931348623157e308 is expected as 1.79769e+308
    // further down.
    std::string simulated(const TData& data) const {
        std::ostringstream out;
        data.writeData(out);
        return out.str();
    }
    std::string header(const TData& data) const {
        std::ostringstream out;
        data.writeHeader(out);
        return out.str();
    }
};

TEST_F(DataTest, ObservedDataFile) {
    // Leading blanks, doubled tabs, a trailing tab and a carriage return still give just three
    // names. The fourth number has no name and is dropped, and the third line is not read as data.
    auto data = observed("  a\t\tb c\t\r\n1.5 -2.5e-1\t3 4\nignored\n");
    EXPECT_EQ(data->numObsData, 3);
    EXPECT_EQ(header(*data), "\ta\tb\tc");
    EXPECT_EQ(data->obsData, (std::vector<double>{1.5, -0.25, 3}));
    // Variances start at 1, so a distance that divides by them is unweighted until they are
    // replaced.
    EXPECT_EQ(data->obsDataVariance, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(observed("a b\n1E2\t+7\n")->obsData, (std::vector<double>{100, 7}));
    EXPECT_EQ(thrownMessage([&] { TData(my_string("absent.obs"), &log); }),
              "The .obs file 'absent.obs' could not be opened!");
}

TEST_F(DataTest, ObservedDataFileWithoutAValueForEveryName) {
    const std::string file = path("obs.obs");
    struct Case {
        const char* text;
        std::string message;
    } cases[] = {
        {"", "The .obs file '" + file + "' holds no observed data set!"},
        {"a b\n", "The .obs file '" + file + "' holds no observed data set!"},
        {"a b\n\n7 8\n", "The .obs file '" + file + "' holds no observed data set!"},
        {"a b\n1\n", "The value '' in column 'b' on line 2 of the .obs file '" + file + "' is not a number!"},
        // Two separators in a row leave b without a value.
        {"a b c\n1\t\t3 4\n", "The value '' in column 'b' on line 2 of the .obs file '" + file + "' is not a number!"},
        {"a b\n1 abc\n", "The value 'abc' in column 'b' on line 2 of the .obs file '" + file + "' is not a number!"},
        {"a b\n5abc 1\n", "The value '5abc' in column 'a' on line 2 of the .obs file '" + file + "' is not a number!"},
        // Numbers, but none that a distance could use.
        {"a b\nnan 1\n",
         "The value 'nan' in column 'a' on line 2 of the .obs file '" + file + "' is not a finite number!"},
        {"a b\n1 -inf\n",
         "The value '-inf' in column 'b' on line 2 of the .obs file '" + file + "' is not a finite number!"},
        {"a b\n1e400 1\n",
         "The value '1e400' in column 'a' on line 2 of the .obs file '" + file + "' is not a finite number!"},
    };
    for (const Case& c : cases) EXPECT_EQ(thrownMessage([&] { observed(c.text); }), c.message) << c.text;
    // A directory has to be told apart from a file that merely lacks data, since on some platforms
    // opening one for reading succeeds and only the reads fail.
    const std::string folder = dir.path().string();
    EXPECT_EQ(thrownMessage([&] { TData(my_string(folder.c_str()), &log); }), "'" + folder + "' is a directory, not a file!");
}

TEST_F(DataTest, ColumnsAreMatchedByNameThenReadByPosition) {
    // The order in the observed file, c before a, is the order in which simulated values come out,
    // whatever the order of the columns.
    auto data = observed("c a\n0 0\n");
    dir.write("stats.txt", "a b\tc a\r\n1 2 3 4\n");
    data->readInitialSimData(name("stats.txt"));
    EXPECT_EQ(simulated(*data), "\t3\t1");  // a is the first of the two a columns
    // The same names, however separated.
    dir.write("stats.txt", "a\tb c\t\ta\n10 20 30 40\n");
    // The four names are unchanged, so the positions found before still hold: the third value, 30,
    // goes to c and the first, 10, to a.
    data->readSimData(name("stats.txt"), my_string("simulation 1"));
    EXPECT_EQ(simulated(*data), "\t30\t10");

    data->saveOldValues();
    // Four names but three values: the missing one belongs to the second a column, which no
    // statistic uses, so the line is accepted.
    dir.write("stats.txt", "a b c a\n5 6 7\n");
    data->readSimData(name("stats.txt"), my_string("simulation 2"));
    EXPECT_EQ(simulated(*data), "\t7\t5");
    // Brings back 30 and 10, the values held when saveOldValues was called, not those of the
    // initial simulation.
    data->resetOldValues();
    EXPECT_EQ(simulated(*data), "\t30\t10");
}

TEST_F(DataTest, LaterColumnsMustBeTheInitialOnes) {
    auto data = observed("c a\n0 0\n");
    // Here c is bound to column 3 and a to column 1. Columns b and d are unused, yet their names
    // are compared in later files too.
    dir.write("stats.txt", "a b c d\n1 2 3 4\n");
    data->readInitialSimData(name("stats.txt"));
    const std::string file = "The file containing the computed summary statistics '" + path("stats.txt") + "' ";
    // The leftmost difference is the one reported: 'b a c d' is wrong in columns 1 and 2 but names
    // column 1. Missing and extra columns are errors even if no statistic needs them.
    struct Case {
        const char* header;
        std::string message;
    } cases[] = {
        {"a b x d", file + "names column 3 'x' in simulation 4 where the initial simulation named it 'c'!"},
        {"b a c d", file + "names column 1 'b' in simulation 4 where the initial simulation named it 'a'!"},
        {"a b c", file + "has no column 4 in simulation 4 where the initial simulation named it 'd'!"},
        {"", file + "has no column 1 in simulation 4 where the initial simulation named it 'a'!"},
        {"a b c d e", file + "has a column 5 'e' in simulation 4 that the initial simulation did not have!"},
    };
    for (const Case& c : cases) {
        dir.write("stats.txt", std::string(c.header) + "\n5 6 7 8\n");
        EXPECT_EQ(thrownMessage([&] { data->readSimData(name("stats.txt"), my_string("simulation 4")); }), c.message)
            << c.header;
        // A refused header leaves the earlier values in place: 3 and 1 from the initial simulation
        // remain, and nothing of 5 6 7 8 gets through.
        EXPECT_EQ(simulated(*data), "\t3\t1") << c.header;
    }
}

TEST_F(DataTest, MissingColumn) {
    // The name q has no column in the statistics file, so matching must fail although a is found.
    auto data = observed("a q\n0 0\n");
    dir.write("stats.txt", "a b\n1 2\n");
    EXPECT_EQ(thrownMessage([&] { data->readInitialSimData(name("stats.txt")); }),
              "Column name 'q' in the file containing the computed summary statistics '" + path("stats.txt") +
                  "' missing!");
    EXPECT_EQ(thrownMessage([&] { data->readInitialSimData(name("absent.txt")); }),
              "The file containing the computed summary statistics '" + path("absent.txt") +
                  "' could not be opened in the initial simulation!");
}

TEST_F(DataTest, ValuesLines) {
    auto data = observed("a b c\n0 0 0\n");
    dir.write("stats.txt", "a b c d\n1 2 3 4\n");
    data->readInitialSimData(name("stats.txt"));
    // Simulated values allow repeated separators, unlike the observed values line. Column d is
    // matched to no statistic, so it may be absent, infinite or not a number at all in the
    // floating-point sense, as long as its text reads as one.
    struct Case {
        std::string line, values;
    } good[] = {
        {"-0 +2 1e-3 0", "\t-0\t2\t0.001"},
        {"1 2 3", "\t1\t2\t3"},  // the unused last column may be missing
        {"  .5\t\t-7. 3\r", "\t0.5\t-7\t3"},
        // The unused column may hold any number, finite or not.
        {"1 2 3 nan", "\t1\t2\t3"},
        {"1 2 3 -Infinity", "\t1\t2\t3"},
        {"1 2 3 1e999", "\t1\t2\t3"},
        {"1 2 1.7976931348623157e308 4", "\t1\t2\t1.79769e+308"},
    };
    for (const Case& c : good) {
        // The names line has to be repeated in each file because readSimData compares it with the
        // initial one before taking values.
        dir.write("stats.txt", "a b c d\n" + c.line + "\n");
        data->readSimData(name("stats.txt"), my_string("simulation 5"));
        EXPECT_EQ(simulated(*data), c.values) << c.line;
    }

    std::string file = path("stats.txt");
    // The first column at fault is named: with only '1 2' present, a and b are filled and c is
    // reported. A lone '-' is refused even in the unused column d, and 0x10 is refused although
    // the C library would parse it as hexadecimal.
    struct Bad {
        std::string content, message;
    } bad[] = {
        {"", "holds no value for column 'a' in simulation 9!"},
        {"a b c d\n", "holds no value for column 'a' in simulation 9!"},
        {"a b c d\n\n", "holds no value for column 'a' in simulation 9!"},
        {"a b c d\n1 2\n", "holds no value for column 'c' in simulation 9!"},
        {"a b c d\n1 x 3\n", "holds no number in column 'b' in simulation 9!"},
        {"a b c d\n1 12abc 3\n", "holds no number in column 'b' in simulation 9!"},
        {"a b c d\n1 2 3 - \n", "holds no number in column 'd' in simulation 9!"},
        {"a b c d\n0x10 2 3\n", "holds no number in column 'a' in simulation 9!"},
        // A statistic in use must be a finite number.
        {"a b c d\nnan 2 3\n", "holds the value 'nan', which is not a finite number, in column 'a' in simulation 9!"},
        {"a b c d\n1 -NaN 3\n", "holds the value '-NaN', which is not a finite number, in column 'b' in simulation 9!"},
        {"a b c d\n1 2 inf\n", "holds the value 'inf', which is not a finite number, in column 'c' in simulation 9!"},
        {"a b c d\n-Infinity 2 3\n",
         "holds the value '-Infinity', which is not a finite number, in column 'a' in simulation 9!"},
        {"a b c d\n1 1e400 3\n",
         "holds the value '1e400', which is not a finite number, in column 'b' in simulation 9!"},
        {"a b c d\n1 2 -1e999\n",
         "holds the value '-1e999', which is not a finite number, in column 'c' in simulation 9!"},
    };
    for (const Bad& b : bad) {
        dir.write("stats.txt", b.content);
        EXPECT_EQ(thrownMessage([&] { data->readSimData(name("stats.txt"), my_string("simulation 9")); }),
                  "The file containing the computed summary statistics '" + file + "' " + b.message)
            << b.content;
    }
    // With the file gone the read must fail instead of leaving the previous simulation's values to
    // pass as new ones.
    std::filesystem::remove(dir / "stats.txt");
    EXPECT_EQ(thrownMessage([&] { data->readSimData(name("stats.txt"), my_string("simulation 9")); }),
              "The file containing the computed summary statistics '" + file + "' could not be opened in simulation 9!");
}

TEST_F(DataTest, LinesAreReadWhole) {
    std::string names, values;
    // The names line grows to about 74,000 characters and the values line to about 39,000, enough
    // to expose a reader with a fixed line buffer.
    for (int i = 0; i < 5000; ++i) {
        names += "statistic_" + std::to_string(i) + "\t";
        values += std::to_string(i) + ".25\t";
    }
    // Asking for the last column first and the first column last proves that both ends of the long
    // lines arrive.
    dir.write("obs.obs", "statistic_4999 statistic_0\n1 2\n");
    TData data(name("obs.obs"), &log);
    dir.write("stats.txt", names + "\n" + values + "\n");
    data.readInitialSimData(name("stats.txt"));
    EXPECT_EQ(simulated(data), "\t4999.25\t0.25");
}

TEST_F(DataTest, StatisticsFromTheSimulatorsVector) {
    NEWMAT::ColumnVector vector(3);
    // NEWMAT counts elements from 1, and so do the names: Stat_2 is vector(2), here 20.
    vector << 10 << 20 << 30;
    dir.write("obs.obs", "Stat_2 Stat_1\n0 0\n");
    TData data(name("obs.obs"), &vector, &log);
    // No stats.txt is written in this test. The values come from the vector, and the name serves
    // only for error messages.
    data.readInitialSimData("stats.txt");
    EXPECT_EQ(simulated(data), "\t20\t10");
    // The data object was given the vector's address, so the next readSimData picks up this change
    // without being handed the vector again.
    vector(2) = 25;
    data.readSimData("stats.txt", my_string("simulation 0"));
    EXPECT_EQ(simulated(data), "\t25\t10");
    // A statistic in use must be finite; the unused third may be anything.
    vector(3) = INFINITY;
    data.readSimData("stats.txt", my_string("simulation 1"));
    EXPECT_EQ(simulated(data), "\t25\t10");
    vector(1) = -INFINITY;
    EXPECT_EQ(thrownMessage([&] { data.readSimData("stats.txt", my_string("simulation 2")); }),
              "The INTERNALGLM program computed the statistic 'Stat_1' as -inf, which is not a finite number, in "
              "simulation 2!");

    // With three elements the valid numbers are 1 to 3, so 0 and 4 fall just outside, and 'count'
    // carries no number.
    for (const char* bad : {"Stat_0", "Stat_4", "count"}) {
        dir.write("obs.obs", std::string(bad) + "\n0\n");
        TData wrong(name("obs.obs"), &vector, &log);
        // The message puts 'Stat_' before whatever was asked for: Stat_4 is cut to 4 and reported
        // as 'Stat_4', while count has no underscore and becomes 'Stat_count'.
        std::string number = std::string(bad).find('_') == std::string::npos ? bad : std::string(bad).substr(5);
        EXPECT_EQ(thrownMessage([&] { wrong.readInitialSimData("stats.txt"); }),
                  "Column name 'Stat_" + number + "' in the file containing the computed summary statistics 'stats.txt' missing!");
    }
}

TEST_F(DataTest, ArgumentTags) {
    // The script appends its arguments, joined by blanks, as one line per call, so calls.txt shows
    // both the order of the calls and what each received.
    dir.writeExecutable("prog", "#!/bin/sh\necho \"$*\" >> '" + path("calls.txt") + "'\n");
    auto data = observed("a\n1\n");
    // Arguments are separated by '#'. A tag is replaced only when it is the whole argument, so
    // SIMNUM becomes 3 but fileSIMNUM and 'x SSFILENAME' stay as written. The empty piece between
    // the two '#' signs is dropped.
    data->initializeSumstatProgramm(name("prog"), "#-s#SIMNUM#fileSIMNUM##SIMDATANAME#SSFILENAME#x SSFILENAME",
                                    "stats.txt");
    // An empty list means a call without arguments, which the script records as the blank first
    // line of the expected text.
    data->initializeScriptBeforeSSCalc(name("prog"), "", "stats.txt");
    data->initializeScriptAfterSSCalc(name("prog"), "after#SIMDATANAME", "stats.txt");
    data->launchScriptBeforeSSCalc(3);
    data->calculateSumStats(3);
    // The number -1, used for the initialising run, is passed on like any other.
    data->calculateSumStats(-1);
    data->launchScriptAfterSSCalc(3);
    EXPECT_EQ(dir.read("calls.txt"),
              "\n-s 3 fileSIMNUM sim.arp stats.txt x SSFILENAME\n-s -1 fileSIMNUM sim.arp stats.txt x SSFILENAME\n"
              "after sim.arp\n");
}

}  // namespace

}  // namespace kestrune
