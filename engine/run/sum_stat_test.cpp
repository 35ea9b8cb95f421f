/*
 * Checks how TSumStat selects statistics, builds its two output lines and writes them to a file.
 * Keywords, from one line or from a definitions file, switch on boolean members; outputHeader and
 * outputStats then append tab-separated names and values of the selected statistics to headerLine
 * and statsLine. The lines grow over successive calls, so a group level produced first shares its
 * line with the population level that follows. Finally writeToFile sends one or both lines to
 * outputFileName, depending on its mode. The helpers list the flags that are set, replace a value
 * vector and produce both lines at once.
 */
#include "run/sum_stat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using test_support::ScratchDir;

// Pairs a flag's name with a pointer to the member, so that a failed comparison prints readable
// names and one loop can read the whole selection.
struct Flag {
    const char* name;
    bool TSumStat::*member;
};

// Every flag of the selection, the level flags included.
const Flag allFlags[] = {
    {"doAllK", &TSumStat::doAllK},
    {"doAllSdK", &TSumStat::doAllSdK},
    {"doMeanK", &TSumStat::doMeanK},
    {"doSdK", &TSumStat::doSdK},
    {"doTotK", &TSumStat::doTotK},
    {"doAllH", &TSumStat::doAllH},
    {"doAllSdH", &TSumStat::doAllSdH},
    {"doMeanH", &TSumStat::doMeanH},
    {"doSdH", &TSumStat::doSdH},
    {"doTotH", &TSumStat::doTotH},
    {"doAllS", &TSumStat::doAllS},
    {"doAllSdS", &TSumStat::doAllSdS},
    {"doPrivateS", &TSumStat::doPrivateS},
    {"doMeanS", &TSumStat::doMeanS},
    {"doSdS", &TSumStat::doSdS},
    {"doTotS", &TSumStat::doTotS},
    {"doAllTajimaD", &TSumStat::doAllTajimaD},
    {"doAllSdTajimaD", &TSumStat::doAllSdTajimaD},
    {"doMeanTajimaD", &TSumStat::doMeanTajimaD},
    {"doSdTajimaD", &TSumStat::doSdTajimaD},
    {"doTotTajimaD", &TSumStat::doTotTajimaD},
    {"doAllFuFs", &TSumStat::doAllFuFs},
    {"doAllSdFuFs", &TSumStat::doAllSdFuFs},
    {"doMeanFuFs", &TSumStat::doMeanFuFs},
    {"doSdFuFs", &TSumStat::doSdFuFs},
    {"doTotFuFs", &TSumStat::doTotFuFs},
    {"doAllPi", &TSumStat::doAllPi},
    {"doMeanPi", &TSumStat::doMeanPi},
    {"doSdPi", &TSumStat::doSdPi},
    {"doTotPi", &TSumStat::doTotPi},
    {"doAllGW", &TSumStat::doAllGW},
    {"doAllSdGW", &TSumStat::doAllSdGW},
    {"doMeanGW", &TSumStat::doMeanGW},
    {"doSdGW", &TSumStat::doSdGW},
    {"doTotGW", &TSumStat::doTotGW},
    {"doAllNGW", &TSumStat::doAllNGW},
    {"doAllSdNGW", &TSumStat::doAllSdNGW},
    {"doMeanNGW", &TSumStat::doMeanNGW},
    {"doSdNGW", &TSumStat::doSdNGW},
    {"doAllRange", &TSumStat::doAllRange},
    {"doAllSdRange", &TSumStat::doAllSdRange},
    {"doMeanRange", &TSumStat::doMeanRange},
    {"doSdRange", &TSumStat::doSdRange},
    {"doTotRange", &TSumStat::doTotRange},
    {"doFIS", &TSumStat::doFIS},
    {"doFST", &TSumStat::doFST},
    {"doFCT", &TSumStat::doFCT},
    {"doFSC", &TSumStat::doFSC},
    {"doFIT", &TSumStat::doFIT},
    {"doGlobalFstat", &TSumStat::doGlobalFstat},
    {"doGlobalSdFstat", &TSumStat::doGlobalSdFstat},
    {"doPairwiseFst", &TSumStat::doPairwiseFst},
    {"doPairwisePi", &TSumStat::doPairwisePi},
    {"doPairwiseDmuSqr", &TSumStat::doPairwiseDmuSqr},
    {"doPopLevel", &TSumStat::doPopLevel},
    {"doGroupLevel", &TSumStat::doGroupLevel},
};

// The names come out in the order of allFlags, not in the order of the keywords; a test that
// compares the result unsorted must list its names in table order.
std::vector<std::string> flagsOn(const TSumStat& s) {
    std::vector<std::string> on;
    for (const Flag& f : allFlags)
        if (s.*(f.member)) on.push_back(f.name);
    return on;
}

// Flush drops what an earlier call stored, so a second fill of the same vector replaces the values
// instead of extending them.
void fill(TSumStat::Values& values, const std::vector<double>& from) {
    values.Flush();
    values.Resize(static_cast<long>(from.size()) + 1);
    for (double v : from) values.Add(v);
}

// Keywords match without regard to case and also inside longer words, so xyzALL_Hzyx selects
// doAllH. For the same reason ALLSD_K also sets doSdK, since it contains SD_K. Text from a #
// onwards is ignored, and a bare family letter selects nothing.
TEST(SumStatSelection, KeywordsOfOneLine) {
    struct Case {
        const char* line;
        std::vector<std::string> on;
    };
    const Case cases[] = {
        {"all_k #MEAN_K", {"doAllK"}},
        {"ALLSD_K", {"doAllSdK", "doSdK"}},
        {"ALLSD_TAJIMAD", {"doAllSdTajimaD", "doSdTajimaD"}},
        {"xyzALL_Hzyx", {"doAllH"}},
        {"MEAN_K MEAN_H TOT_S", {"doMeanK", "doTotS", "doMeanH"}},
        {"pop_level\tGroup_Level\r", {"doPopLevel", "doGroupLevel"}},
        {"PAIRWISE_PI PAIRWISE_DMUSQR PAIRWISE_FST", {"doPairwiseFst", "doPairwisePi", "doPairwiseDmuSqr"}},
        {"GLOBALSD_FSTAT", {"doGlobalSdFstat"}},
        {"# MEAN_K", {}},
        {"K H S", {}},
    };
    for (const Case& c : cases) {
        TSumStat s;
        s.checkForStat(c.line);
        // Both lists are sorted because the rows above name their flags in free order, while
        // flagsOn follows the table.
        std::vector<std::string> expected = c.on;
        std::vector<std::string> actual = flagsOn(s);
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected) << c.line;
    }
}

TEST(SumStatSelection, DefinitionsFileReplacesTheSelectionButKeepsValues) {
    ScratchDir folder;
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before readDefSSFile opens it.
    std::ofstream(folder / "first.txt") << "POP_LEVEL\nMEAN_K\n";
    std::ofstream(folder / "second.txt") << "# comment ALL_H\nTOT_H";  // last line without a line end
    TSumStat s;
    s.readDefSSFile(folder.file("first.txt").c_str());
    EXPECT_EQ(flagsOn(s), (std::vector<std::string>{"doMeanK", "doPopLevel"}));
    s.meanK = 4;
    // Set directly, not by keyword, to show that the next definitions file clears such a flag too.
    s.doFST = true;
    s.outputHeader(DNA);
    s.outputStats(DNA);
    ASSERT_EQ(s.headerLine, "mean_K\tFST\t\n");

    // A new file starts a new selection and empties both lines, but the computed statistics, here
    // meanK, survive it.
    s.readDefSSFile(folder.file("second.txt").c_str());
    EXPECT_EQ(s.defFileName, folder.file("second.txt").c_str());
    EXPECT_EQ(flagsOn(s), (std::vector<std::string>{"doTotH"}));
    EXPECT_EQ(s.headerLine, "");
    EXPECT_EQ(s.statsLine, "");
    EXPECT_EQ(s.meanK, 4);

    // Even a file that does not exist clears the former selection: doTotH is off afterwards.
    s.readDefSSFile(folder.file("absent.txt").c_str());
    EXPECT_TRUE(flagsOn(s).empty());
}

// A DNA level of three samples with every DNA family selected.
struct Lines {
    std::string header, stats;
};

// Returns copies of both lines as they stand after the call, which includes whatever earlier
// levels have already put there.
Lines level(TSumStat& s, TDataType type) {
    s.outputHeader(type);
    s.outputStats(type);
    return {s.headerLine, s.statsLine};
}

// The length of allK sets the number of K columns, numbered from 1. Each column ends in a tab, the
// last one included, and the line end follows that tab.
TEST(SumStatLines, PopulationLevelOfThreeSamples) {
    TSumStat s;
    s.checkForStat("POP_LEVEL ALL_K MEAN_K");
    fill(s.allK, {3, 5, 1});
    s.meanK = 3;
    Lines l = level(s, DNA);
    EXPECT_EQ(l.header, "K_1\tK_2\tK_3\tmean_K\t\n");
    EXPECT_EQ(l.stats, "3\t5\t1\t3\t\n");
}

// With both levels selected, the group call leaves its line open and the population call continues
// and ends it. Members not set again between the calls keep their values: meanFuFs is -1.5 in both
// halves, while sdFuFs is still 0 in the first and 0.25 in the second.
TEST(SumStatLines, GroupLevelBeforePopulationLevelOnOneLine) {
    TSumStat s;
    s.checkForStat("POP_LEVEL GROUP_LEVEL ALL_K MEAN_K MEAN_FUFS SD_FUFS");
    s.atGroupLevel = true;
    fill(s.allK, {2, 4});
    s.meanK = 3;
    s.meanFuFs = -1.5;
    level(s, DNA);
    s.atGroupLevel = false;
    fill(s.allK, {1, 2, 3});
    s.meanK = 2;
    s.sdFuFs = 0.25;
    Lines l = level(s, DNA);
    EXPECT_EQ(l.header,
              "gr_K_1\tgr_K_2\tgr_mean_K\tgr_mean_FS\tgr_sd_FS\tK_1\tK_2\tK_3\tmean_K\tmean_FS\tsd_FS\t\n");
    EXPECT_EQ(l.stats, "2\t4\t3\t-1.5\t0\t1\t2\t3\t2\t-1.5\t0.25\t\n");
}

// No population level is selected to end the line later, so the group call has to do it. The 0 is
// the initial value of the mean, which the test does not set.
TEST(SumStatLines, GroupLevelAloneEndsItsLine) {
    TSumStat s;
    s.checkForStat("GROUP_LEVEL MEAN_H");
    s.atGroupLevel = true;
    Lines l = level(s, STANDARD);
    EXPECT_EQ(l.header, "gr_mean_H\t\n");
    EXPECT_EQ(l.stats, "0\t\n");
}

// The same selection gives other columns for each data type: private S appears for DNA only, GW
// and range for microsatellites only, while K and FIS appear for all five types.
TEST(SumStatLines, FamiliesFollowTheDataType) {
    struct Case {
        TDataType type;
        const char* header;
    };
    const Case cases[] = {
        {DNA, "K_1\tS_1\tprS_1\tmean_S\tD_1\tPi_1\tFIS\t\n"},
        {RFLP, "K_1\tS_1\tmean_S\tD_1\tPi_1\tFIS\t\n"},
        {MICROSAT, "K_1\tGW_1\tmean_R\tFIS\t\n"},
        {STANDARD, "K_1\tFIS\t\n"},
        {FREQUENCY, "K_1\tFIS\t\n"},
    };
    for (const Case& c : cases) {
        TSumStat s;
        s.checkForStat("POP_LEVEL ALL_K ALL_S PRIVATE_S MEAN_S ALL_TAJIMAD ALL_PI ALL_GW MEAN_RANGE");
        s.doFIS = true;
        // One value per vector, since an empty vector would give no column and so hide whether the
        // data type or the lack of data removed it.
        for (auto* v : {&s.allK, &s.allS, &s.privateS, &s.allTajimaD, &s.allPi, &s.allGW}) fill(*v, {1});
        s.outputHeader(c.type);
        EXPECT_EQ(s.headerLine, c.header) << c.type;
    }
}

// The s.d. columns appear because each ALLSD keyword also switches on the plain SD flag. The
// per-sample columns need entries in their vectors, and the selected totals and global F
// statistics add nothing here.
TEST(SumStatLines, EmptyPerSampleVectorsGiveNoColumns) {
    TSumStat s;
    s.checkForStat("POP_LEVEL ALLSD_S ALLSD_TAJIMAD ALLSD_FUFS TOT_TAJIMAD TOT_FUFS TOT_PI GLOBAL_FSTAT");
    Lines l = level(s, DNA);
    EXPECT_EQ(l.header, "sd_S\tsd_D\tsd_FS\t\n");
    EXPECT_EQ(l.stats, "0\t0\t0\t\n");
}

// The length of a lower triangle gives back the number of samples d through d(d - 1) / 2, as in
// 100 * 99 / 2 = 4950; an empty triangle counts as one sample.
TEST(SumStatLines, PairwiseColumnNamesFromTheVectorLength) {
    EXPECT_EQ(pairwiseDimension(0), 1);
    EXPECT_EQ(pairwiseDimension(1), 2);
    EXPECT_EQ(pairwiseDimension(3), 3);
    EXPECT_EQ(pairwiseDimension(6), 4);
    EXPECT_EQ(pairwiseDimension(4950), 100);

    TSumStat s;
    s.checkForStat("POP_LEVEL PAIRWISE_FST PAIRWISE_PI PAIRWISE_DMUSQR");
    fill(s.pairwiseFst, {0.1, 0.2, 0.3});
    // Six values mean four samples although the FST vector holds only three, so each vector gets
    // its dimension from its own length. PAIRWISE_DMUSQR is selected too, but its empty vector
    // gives no column.
    fill(s.pairwisePi, {1, 2, 3, 4, 5, 6});
    Lines l = level(s, MICROSAT);
    EXPECT_EQ(l.header, "FST_2_1\tFST_3_1\tFST_3_2\tPI_2_1\tPI_3_1\tPI_3_2\tPI_4_1\tPI_4_2\tPI_4_3\t\n");
    EXPECT_EQ(l.stats, "0.1\t0.2\t0.3\t1\t2\t3\t4\t5\t6\t\n");
}

// Values keep the stream's default six significant digits, which turns 1234567 into 1.23457e+06.
// Not-a-number and infinity are written as words with their sign.
TEST(SumStatLines, ValuesAsTheStreamWritesThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TSumStat s;
    s.checkForStat("POP_LEVEL ALL_H");
    fill(s.allH, {0.5, 1.0 / 3.0, 1234567, 0.00001, -1, 0, nan, -nan, inf, -inf});
    s.outputStats(FREQUENCY);
    EXPECT_EQ(s.statsLine, "0.5\t0.333333\t1.23457e+06\t1e-05\t-1\t0\tnan\t-nan\tinf\t-inf\t\n");
}

TEST(SumStatLines, ModifiedGarzaWilliamsonSummaryRecomputedForMicrosatellites) {
    TSumStat s;
    s.checkForStat("POP_LEVEL MEAN_NGW SD_NGW");
    fill(s.allNGW, {0.1, 0.1, 0.1});
    // The stored 9s must not reach the output: outputStats computes both figures again from allNGW
    // and overwrites the members.
    s.meanNGW = 9;
    s.sdNGW = 9;
    s.outputStats(MICROSAT);
    EXPECT_EQ(s.statsLine, "0.1\t0\t\n");  // rounding leaves no positive variance

    fill(s.allNGW, {0.2, 0.4});
    s.outputStats(MICROSAT);
    EXPECT_NEAR(s.meanNGW, 0.3, 1e-15);
    // The variance divides by n - 1: two deviations of 0.1 give 0.02 / 1.
    EXPECT_NEAR(s.sdNGW, std::sqrt(0.02), 1e-15);

    fill(s.allNGW, {0.7});
    s.sdNGW = 5;
    s.outputStats(MICROSAT);
    EXPECT_DOUBLE_EQ(s.meanNGW, 0.7);
    EXPECT_EQ(s.sdNGW, 5);  // one value: the stored s.d. stays

    fill(s.allNGW, {});
    s.meanNGW = 2;
    s.outputStats(MICROSAT);
    // Without values there is nothing to average, so the stored mean stays.
    EXPECT_EQ(s.meanNGW, 2);
}

TEST(SumStatLines, LevelsAreNeverCut) {
    TSumStat s;
    s.checkForStat("POP_LEVEL ALL_K");
    std::vector<double> many(40000, 123456.0);
    fill(s.allK, many);
    Lines l = level(s, DNA);
    EXPECT_GT(l.header.size(), 150000u);
    // Each value takes six digits and a tab, and the line end adds one more character.
    EXPECT_EQ(l.stats.size(), 40000u * 7 + 1);
    EXPECT_EQ(l.header.substr(l.header.size() - 9), "K_40000\t\n");
}

// Mode 1 writes both lines, 2 the header, 0 the values, and the other modes tried write nothing.
// Without appending, the old content is lost even when nothing is written, as modes 3 and -1 show.
TEST(SumStatOutputFile, ModesAndAppending) {
    ScratchDir folder;
    std::string file = folder.file("out.txt");
    struct Case {
        const char* before;
        bool append;
        int mode;
        const char* after;
    };
    const Case cases[] = {
        {"old\n", false, 1, "H\t\nV\t\n"}, {"old\n", false, 2, "H\t\n"},  {"old\n", false, 0, "V\t\n"},
        {"old\n", false, 3, ""},           {"old\n", false, -1, ""},      {"old\n", true, 0, "old\nV\t\n"},
        {"old\n", true, 1, "old\nH\t\nV\t\n"}, {nullptr, true, 7, ""},
    };
    for (const Case& c : cases) {
        // Each case must start from its own content, or an appending case would add to the result
        // of the one before it.
        std::filesystem::remove(file);
        if (c.before) std::ofstream(file) << c.before;
        TSumStat s;
        s.outputFileName = file.c_str();
        s.appendToFile = c.append;
        s.headerLine = "H\t\n";
        s.statsLine = "V\t\n";
        EXPECT_TRUE(s.writeToFile(c.mode));
        EXPECT_EQ(test_support::readFile(file), c.after) << c.mode << " " << c.append;
    }
}

// A selected level with no statistic still ends its line, so header and values each consist of a
// bare line end.
TEST(SumStatOutputFile, PopulationLevelWithoutStatisticsWritesTwoEmptyLines) {
    ScratchDir folder;
    TSumStat s;
    s.checkForStat("POP_LEVEL");
    level(s, DNA);
    s.outputFileName = folder.file("out.txt").c_str();
    EXPECT_TRUE(s.writeToFile(1));
    EXPECT_EQ(test_support::readFile(folder / "out.txt"), "\n\n");
}

// Failure to open is told by the return value, both for an empty name and for a folder that does
// not exist.
TEST(SumStatOutputFile, FileThatCannotBeOpened) {
    ScratchDir folder;
    TSumStat s;
    s.statsLine = "V\t\n";
    EXPECT_FALSE(s.writeToFile(0));  // no name
    s.outputFileName = folder.file("no/such/folder/out.txt").c_str();
    EXPECT_FALSE(s.writeToFile(0));
}

}  // namespace
