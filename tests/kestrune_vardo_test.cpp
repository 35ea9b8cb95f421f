// Kestrune_Vardo against kestrune: both builds on the same fixture files,
// each in a fresh directory, kestrune with the seed that the older build
// reported. Every case names the differences it expects and checks them;
// any other difference fails it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/build_comparison.h"
#include "support/text_tables.h"

#include <cstdio>
#include <random>

namespace {

using test_support::BuildComparison;
using test_support::compareBuilds;
using test_support::splitLines;
using test_support::splitTable;
using test_support::Table;
using Names = std::set<std::string>;

// Every occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The older build's run-time line and its error lines without the empty line
// before them.
std::string olderEnding(std::string out) {
    out = replaced(out, "\nERROR: ", "ERROR: ");
    return replaced(out, "Program terminated in # min!", "Program terminated in #min!");
}

const std::string bannerLines = "Kestrune 1.1\n**************\n";

TEST(OlderBuild, NoArgument) {
    BuildComparison c = compareBuilds({}, {}, {});
    EXPECT_EQ(c.differences(), Names{"stdout"});
    EXPECT_EQ(c.older.result.status, 1);
    EXPECT_EQ(c.kestrune.result.status, 1);
    EXPECT_EQ(c.older.result.out, "\n" + bannerLines +
                                      "\nERROR: Missing input file! Kestrune requires a valid input file name.\n"
                                      "Program terminated in #min!\n");
    EXPECT_EQ(c.older.result.out, olderEnding(c.kestrune.result.out));
}

TEST(OlderBuild, AnUnknownSamplerWithALogFile) {
    std::map<std::string, std::string> files = {
        {"in.input", "samplerType Standard\naddToSeed 3\nlogFile run.log\n"}};
    BuildComparison c = compareBuilds({}, files, {"in.input"});
    EXPECT_EQ(c.differences(), (Names{"stdout", "run.log"}));
    EXPECT_EQ(c.older.result.status, 1);
    std::string before = "- Initializing random generator ... done with seed " + std::to_string(c.seed) + "!\n";
    // The log file ends before the error: no error and no run-time line.
    EXPECT_EQ(c.older.files["run.log"], bannerLines + "- Used inputfile: in.input\n" + before);
    EXPECT_EQ(c.kestrune.files["run.log"], bannerLines + "- Used inputfile: in.input\n" + before +
                                               "\nERROR: Unknown samplerType 'Standard'!\n"
                                               "Program terminated in # min!\n");
    EXPECT_EQ(c.older.result.out, olderEnding(c.kestrune.result.out));
    EXPECT_NE(c.older.result.out.find(before + "ERROR: Unknown samplerType 'Standard'!\n"), std::string::npos);
}

// A sampling whose every simulation draws one uniform number: the parameter
// A, which the simulation program writes as the statistic s.
std::map<std::string, std::string> oneDrawSampling(const std::string& extraInput = "") {
    return {
        {"one.est", "[PARAMETERS]\n0 A unif 0 1\n"},
        {"one.tpl", "a A\n"},
        {"one.obs", "s\n0.5\n"},
        {"echo.sh", "#!/bin/sh\necho x > sim.txt\nprintf 's\\t\\n%s\\t\\n' \"$1\" > summary_stats_temp.txt\n"},
        {"one.input", "samplerType standard\nestName one.est\nsimInputName one.tpl\nsimulationProgram ./echo.sh\n"
                      "simParam A\nobsName one.obs\nsimDataName sim.txt\noutName one\nnbSims 6\nwriteHeader 1\n" +
                          extraInput},
    };
}

// The older build's standard-sampling log: its group lines have no closing
// quote, its closing lines no blank before "min!".
std::string olderSamplingLog(std::string out, const std::vector<std::string>& templates) {
    for (const std::string& name : templates) {
        out = replaced(out, "  - '" + name + "'\n", "  - '" + name + "\n");
        std::string rewritten = name.substr(0, name.rfind('.')) + "-temp" + name.substr(name.rfind('.'));
        out = replaced(out, "  - '" + rewritten + "'\n", "  - '" + rewritten + "\n");
    }
    out = replaced(out, "done in # min!", "done in #min!");
    return olderEnding(out);
}

// The table without its "Sim" column.
std::vector<std::string> rowsWithoutNumber(const std::string& table) {
    std::vector<std::string> rows;
    for (const std::string& line : splitLines(table)) rows.push_back(line.substr(line.find('\t')));
    return rows;
}

TEST(OlderBuild, TheSeedDiscardsTheFirstNumberAndAFixedSeedLineIsNotUsed) {
    BuildComparison c = compareBuilds({}, oneDrawSampling("fixedSeed 11\n"), {"one.input"});
    ASSERT_GE(c.seed, 0);
    EXPECT_EQ(c.differences(), (Names{"stdout", "one_sampling1.txt", "one-temp.tpl", "summary_stats_temp.txt"}));
    EXPECT_EQ(c.older.result.status, 0);
    EXPECT_EQ(c.kestrune.result.status, 0) << c.kestrune.result.out;
    EXPECT_EQ(c.older.result.out,
              replaced(olderSamplingLog(c.kestrune.result.out, {"one.tpl"}), "Program terminated in",
                       "The following parameters were not used: fixedSeed!\nProgram terminated in"));
    // Row k of the older table is row k + 1 of kestrune's, its number apart.
    std::vector<std::string> older = rowsWithoutNumber(c.older.files["one_sampling1.txt"]);
    std::vector<std::string> shared = rowsWithoutNumber(c.kestrune.files["one_sampling1.txt"]);
    ASSERT_EQ(older.size(), 7u);
    ASSERT_EQ(shared.size(), 7u);
    EXPECT_EQ(older[0], shared[0]);
    for (size_t k = 1; k + 1 < older.size(); ++k) EXPECT_EQ(older[k], shared[k + 1]) << k;
    // The last template of each run holds the value of its last row.
    Table last = splitTable(c.older.files["one_sampling1.txt"]);
    EXPECT_EQ(c.older.files["one-temp.tpl"], "a " + last.back()[1] + "\n");
    EXPECT_EQ(c.older.files["summary_stats_temp.txt"], "s\t\n" + last.back()[1] + "\t\n");
}

TEST(OlderBuild, AnEstimationWritesNoLineOfItsOwnToStandardOutput) {
    std::map<std::string, std::string> files = {
        {"sims.txt", "Sim\ta\ts\n"}, {"obs.obs", "s\n0.5\n"},
        {"est.input", "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2\nmaxReadSims 10\n"
                      "addToSeed 2\n"}};
    std::string& sims = files["sims.txt"];
    for (int i = 1; i <= 30; ++i) sims += std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(2 * i) + "\n";
    BuildComparison c = compareBuilds({}, files, {"est.input"});
    EXPECT_NE(c.kestrune.result.out.find("Start TStandardEstimation\n"), std::string::npos) << c.kestrune.result.out;
    EXPECT_EQ(c.older.result.out.find("Start TStandardEstimation"), std::string::npos) << c.older.result.out;
}

// Lines whose fields repeat their separators: kestrune takes one separator
// between two fields; the older build reads a run as one separator.
TEST(OlderBuild, SamplingReadersTakeARunOfSeparatorsAsOne) {
    struct Case {
        const char* file;
        const char* text;
        const char* kestruneError;  // null: kestrune reads the file the same way
    } cases[] = {
        {"one.est", "[PARAMETERS]\n0\tA  unif\t\t0  1\n", "Unknown prior type (Line: '0\tA  unif\t\t0  1')!"},
        {"one.obs", "s\t\tt\n0.5\t\t0.25\n",
         "The value '' in column 't' on line 2 of the .obs file 'one.obs' is not a number!"},
        {"echo.sh", "#!/bin/sh\necho x > sim.txt\nprintf 's\\t\\tt\\n%s\\t\\t0.25\\n' \"$1\" > summary_stats_temp.txt\n",
         nullptr},
    };
    for (const Case& k : cases) {
        std::map<std::string, std::string> files = oneDrawSampling();
        files["one.obs"] = "s\tt\n0.5\t0.25\n";
        files["echo.sh"] = "#!/bin/sh\necho x > sim.txt\nprintf 's\\tt\\n%s\\t0.25\\n' \"$1\" > summary_stats_temp.txt\n";
        files[k.file] = k.text;
        BuildComparison c = compareBuilds({}, files, {"one.input"});
        EXPECT_EQ(c.older.result.status, 0) << k.file << c.older.result.out;
        Table older = splitTable(c.older.files["one_sampling1.txt"]);
        ASSERT_EQ(older.size(), 7u) << k.file;
        EXPECT_EQ(older[0], (std::vector<std::string>{"Sim", "A", "s", "t"})) << k.file;
        for (size_t row = 1; row < older.size(); ++row) {
            EXPECT_EQ(older[row][2], older[row][1]);
            EXPECT_EQ(older[row][3], "0.25");
        }
        if (k.kestruneError) {
            EXPECT_EQ(c.kestrune.result.status, 1) << k.file;
            EXPECT_NE(c.kestrune.result.out.find(std::string("\nERROR: ") + k.kestruneError), std::string::npos)
                << c.kestrune.result.out;
            continue;
        }
        EXPECT_EQ(c.kestrune.result.status, 0) << k.file << c.kestrune.result.out;
        Table shared = splitTable(c.kestrune.files["one_sampling1.txt"]);
        ASSERT_EQ(shared.size(), 7u) << k.file;
        EXPECT_EQ(shared[0], older[0]) << k.file;
        for (size_t row = 1; row < shared.size(); ++row) EXPECT_EQ(shared[row][3], "0.25");
    }
}

}  // namespace
