/*
 * Exercises the simulation table on small tab-separated files written to a scratch folder, from
 * picking columns to writing the retained rows. The observed data set of the fixture names s1 and
 * s2, which settles what columns count as statistics and in what order. Expected values are small
 * enough to check by hand, and error cases compare the whole message. A table carries state
 * between calls: scaling changes the stored values, and the matrices, the threshold and the
 * retained numbers belong to the latest retention call, so the order of calls within a test
 * matters.
 */
#include "estimation/sim_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "sampling/exception.h"
#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

// A table keeps plain pointers to obs and log, so it must not outlive the fixture; the tests hold
// their tables as locals.
class SimDataTest : public testing::Test {
protected:
    ScratchDir dir;
    TLog log;
    std::unique_ptr<TObsData> obs;

    void SetUp() override { obs = std::make_unique<TObsData>(dir.write("o.obs", "s1\ts2\n0\t0\n").c_str(), &log); }
    // The file name is the same for each table, so messages can be compared with
    // dir.file("sims.txt"). Columns count from 1, so the default "2-3" picks the two columns after
    // the leading one.
    std::unique_ptr<TSimData> table(const std::string& content, const std::string& params = "2-3", long max = 1000) {
        return std::make_unique<TSimData>(dir.write("sims.txt", content).c_str(), params.c_str(), max, obs.get(), &log);
    }
    std::string errorOfTable(const std::string& content, const std::string& params = "2-3") {
        return thrownMessage([&] { table(content, params); });
    }
};

// s2 stands before s1 with an unused column between them, so a mix-up of file order and observed
// order shows in the values.
const std::string header = "Sim\tp1\tp2\ts2\tother\ts1\n";

TEST_F(SimDataTest, ColumnsOfParametersAndStatistics) {
    // The list "3,2" runs backwards, yet p1 stays parameter 0: parameters are numbered in file
    // order. The second row ends in a tab and a space and a blank line follows; neither adds a
    // cell or a simulation.
    auto sims = table(header + "1\t0.5\t10\t2\t99\t1\n2\t1.5\t20\t4\t98\t3\t \n\n", "3,2");
    EXPECT_EQ(sims->numReadSims, 2);
    EXPECT_EQ(sims->numParams, 2);
    EXPECT_EQ(sims->paramNames[0], "p1");
    // Column and result both count from 1 here, with 0 for a column that is no parameter or lies
    // beyond the table. The lookup by name below counts from 0 instead.
    EXPECT_EQ(sims->getParamNumFromColNum(3), 2);
    EXPECT_EQ(sims->getParamNumFromColNum(4), 0);
    EXPECT_EQ(sims->getParamNumFromColNum(99), 0);
    EXPECT_EQ(sims->getParamNumberFromName("p2"), 1);
    // Statistics follow the observed names, not the columns.
    EXPECT_FLOAT_EQ(sims->getStatValue(1, 0), 3.0f);
    EXPECT_FLOAT_EQ(sims->getStatValue(1, 1), 4.0f);
}

TEST_F(SimDataTest, ParameterListForms) {
    const std::string wide = "c1\tc2\tc3\tc4\tc5\tc6\tc7\ts1\ts2\n1\t2\t3\t4\t5\t6\t7\t8\t9\n";
    // Each list selects columns 2, 3, 4 and 7. Empty items are skipped, and a column named again,
    // such as the 3 after "2-4", counts once.
    for (const char* list : {"2-4,7", "2,3,4,7", ",2-4,,7,", "2-4,7,3"}) {
        auto sims = table(wide, list);
        EXPECT_EQ(sims->numParams, 4) << list;
        EXPECT_EQ(sims->paramNames[3], "c7") << list;
    }
    // A range must rise, so "3-3" is refused too; columns start at 1, nothing may trail a number,
    // and the last entry does not fit a 32-bit integer.
    for (const char* list : {"4-2", "0", "3-3", "word", "-3", "2-", "2x", "2-4y", "1.5", "99999999999"})
        EXPECT_EQ(errorOfTable(wide, list), "Problem reading the parameter string!") << list;
    // A well-formed number past the header gets its own message, which gives the real column
    // count.
    EXPECT_EQ(errorOfTable(wide, "2,12"),
              "Column 12 is requested in 'params', but the simulation file '" + dir.file("sims.txt") +
                  "' has only 9 columns!");
    EXPECT_EQ(errorOfTable(wide, "7-8"), "Column 's1' is requested as parameter and statistic!");
    // Bare separators are valid syntax but select nothing, hence a message different from the one
    // for a malformed list.
    for (const char* list : {"", ",", ",,"})
        EXPECT_EQ(errorOfTable(wide, list),
                  "The list 'params' selects no parameter column of the simulation file '" + dir.file("sims.txt") + "'!")
            << list;
}

TEST_F(SimDataTest, ReadingErrorsNameFileAndLine) {
    std::string f = dir.file("sims.txt");
    EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\n1\t2\t3\t4\n"), "The statistic 's2' is missing in the simulation file '" + f + "'!");
    EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\ts1\n1\t2\t3\t4\t5\t6\n"),
              "The statistic 's1' is named twice in the simulation file '" + f + "'!");
    // Cells of parameters and statistics must be finite numbers; other
    // columns are not read. Lines are the file's own, header and blank
    // lines counted.
    EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\nrow\t2\t3\t4\t5\n1\t2\tabc\t4\t5\n"),
              "Column 'p2' holds no number on line 3 of the simulation file '" + f + "'!");
    EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\n1\t2\t3\t4\t5e\n"),
              "Column 's2' holds no number on line 2 of the simulation file '" + f + "'!");
    EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\n\n1\t2\t3\t4\t5\n1\t2\t3\t4\n"),
              "Too few columns on line 4 of the simulation file '" + f + "'!");
    EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\n1\t2\t3\t4\t5\t6\n"),
              "Too many columns on line 2 of the simulation file '" + f + "'!");
    // 1e400 overflows even double precision, while 1e39 fits a double but not a float, whose
    // largest value is about 3.4e38.
    for (std::string cell : {"nan", "-nan", "inf", "-Infinity", "1e400", "1e39"}) {
        auto message = [&](const char* column) {
            return "The value '" + cell + "' in column '" + column + "' on line 3 of the simulation file '" + f +
                   "' is not a finite number within single precision!";
        };
        EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\n1\t2\t3\t4\t5\n2\t" + cell + "\t3\t4\t5\n"), message("p1"));
        EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\n\n1\t2\t3\t4\t" + cell + "\n"), message("s2"));
    }
    // A carriage return before the line feed ends the line.
    auto crlf = table("Sim\tp1\tp2\ts1\ts2\r\n1\t2\t3\t4\t5\r\n2\t3\t4\t5\t6\t\r\n\r\n");
    // The last row has a tab before its carriage return and the final line holds a carriage return
    // alone; the count stays at two.
    EXPECT_EQ(crlf->numReadSims, 2);
    EXPECT_FLOAT_EQ(crlf->getStatValue(1, 1), 6.0f);
    EXPECT_EQ(errorOfTable("Sim\tp1\tp2\ts1\ts2\n"), "No simulation could be read from the simulation file '" + f + "'!");
    EXPECT_EQ(thrownMessage([&] { TSimData s(dir.file("none").c_str(), "2", 5, obs.get(), &log); }),
              "File with simulations '" + dir.file("none") + "' could not be opened!");
}

TEST_F(SimDataTest, MaxReadSimsStopsTheReading) {
    std::string content = "Sim\tp1\tp2\ts1\ts2\n";
    for (int i = 0; i < 10; ++i) content += std::to_string(i) + "\t1\t2\t3\t4\n";
    EXPECT_EQ(table(content, "2-3", 4)->numReadSims, 4);
    EXPECT_EQ(table(content, "2-3", 50)->numReadSims, 10);
}

TEST_F(SimDataTest, ScalingAndStandardization) {
    // p1 runs from 0 to 10, so the 5 of the third row is stored as (5 - 0) / (10 - 0) = 0.5 and
    // getParamValue turns it back into 5.
    auto sims = table("Sim\tp1\tp2\ts1\ts2\n1\t0\t5\t1\t10\n2\t10\t6\t3\t10\n3\t5\t7\t5\t10\n");
    sims->standardizeParameters();
    EXPECT_FLOAT_EQ(sims->getParamValueScaled(2, 0), 0.5f);
    EXPECT_FLOAT_EQ(sims->getParamValue(2, 0), 5.0f);
    EXPECT_FLOAT_EQ(sims->paramMaxima[1], 7.0f);
    EXPECT_EQ(thrownMessage([&] { sims->standardizeStatistics(); }),
              "The simulated statistic 's2' has a standard deviation of 0 and cannot be standardized "
              "('standardizeStats')!");

    // With p1 at 3 in both rows, maximum minus minimum is 0 and scaling would divide by it.
    auto flat = table("Sim\tp1\tp2\ts1\ts2\n1\t3\t5\t1\t1\n2\t3\t6\t3\t2\n");
    EXPECT_EQ(thrownMessage([&] { flat->standardizeParameters(); }),
              "The parameter 'p1' does not vary among the simulations of '" + dir.file("sims.txt") +
                  "': it cannot be estimated!");

    // A single simulation leaves the n - 1 divisor at 0, which is reported differently from a
    // deviation of 0.
    auto one = table("Sim\tp1\tp2\ts1\ts2\n1\t3\t5\t1\t1\n");
    EXPECT_EQ(thrownMessage([&] { one->standardizeStatistics(); }),
              "Problem calculating the standard deviation of the simulated statistic 's1'!");

    // For s1 the squared deviations of 1, 3 and 5 from the mean 3 add up to 8; divided by n - 1 =
    // 2 this gives 4, so the deviation is 2 and the first value becomes (1 - 3) / 2 = -1.
    auto good = table("Sim\tp1\tp2\ts1\ts2\n1\t0\t5\t1\t2\n2\t10\t6\t3\t4\n3\t5\t7\t5\t9\n");
    good->standardizeStatistics();
    EXPECT_FLOAT_EQ(good->statMeans[0], 3.0f);
    EXPECT_FLOAT_EQ(good->statSDs[0], 2.0f);
    EXPECT_FLOAT_EQ(good->getStatValue(0, 0), -1.0f);
}

// p1 is the row index and p2 its square, so a retained simulation can be recognised by its
// parameters; s2 stays at 0.
std::string tableWithStats(const std::vector<float>& s1) {
    std::string content = "Sim\tp1\tp2\ts1\ts2\n";
    for (size_t i = 0; i < s1.size(); ++i)
        content += std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(i * i) + "\t" +
                   std::to_string(s1[i]) + "\t0\n";
    return content;
}

TEST_F(SimDataTest, RetentionKeepsTiesInFileOrder) {
    auto sims = table(tableWithStats({5, 1, 2}));
    sims->standardizeParameters();
    float d1[] = {5, 1, 2};
    EXPECT_EQ(sims->fillStatAndParamMatricesFromNumRetained(d1, 2, false), 2);
    // Statistics are the rows and simulations the columns: the second column belongs to simulation
    // 2.
    EXPECT_DOUBLE_EQ(sims->statMatrix(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(sims->statMatrix(1, 2), 2.0);
    // The first entry is a constant 1 ahead of the parameters, as the scaled p1 of simulation 1
    // would be 0.5. Entry (2, 2) is p1 of simulation 2, scaled to 2 / 2 = 1.
    EXPECT_DOUBLE_EQ(sims->paramMatrix(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(sims->paramMatrix(2, 2), 1.0);

    auto ties = table(tableWithStats({1, 1, 1, 0.5}));
    float d2[] = {1, 1, 1, 0.5};
    // The second smallest distance, 1, becomes the threshold, and the numbers expected are the
    // first two in file order at or below it.
    ties->fillStatAndParamMatricesFromNumRetained(d2, 2, false);
    EXPECT_FLOAT_EQ(ties->threshold, 1.0f);
    long numbers[2];
    ties->fillArrayWithNumbersOfRetainedSims(numbers);
    EXPECT_EQ(numbers[0], 0);
    EXPECT_EQ(numbers[1], 1);

    // A tolerance below the smallest distance gives 0 and no error. The bound is inclusive, -1
    // sets no limit on the number, and asking for more than the table holds yields the whole
    // table.
    EXPECT_EQ(ties->fillStatAndParamMatricesFromThreshold(d2, 0.1f, -1, false), 0);
    EXPECT_EQ(ties->fillStatAndParamMatricesFromThreshold(d2, 1.0f, -1, false), 4);
    EXPECT_EQ(ties->fillStatAndParamMatricesFromThreshold(d2, 1.0f, 3, false), 3);
    EXPECT_EQ(ties->fillStatAndParamMatricesFromNumRetained(d2, 10, false), 4);
    EXPECT_EQ(ties->fillStatAndParamMatricesKeepAll(false), 4);
}

TEST_F(SimDataTest, DistancesRangeWarningAndLeaveOneOut) {
    auto sims = table(tableWithStats({0, 1, 3}));
    float obsValues[] = {1, 5};
    float d[3];
    testing::internal::CaptureStdout();
    // Distances stay squared: simulation 0 gives (0 - 1)² + (0 - 5)² = 26. The warning arises
    // because s2 is 0 throughout and 5 lies outside that range.
    sims->calculateDistances(obsValues, d);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "WARNING: The observed value of the statistic 's2' is outside the simulated range of this statistic!\n");
    EXPECT_FLOAT_EQ(d[0], 1 + 25);
    EXPECT_FLOAT_EQ(d[2], 4 + 25);
    // The target is now simulation 1 itself, and its own distance is set to 1e9 so that it ranks
    // behind the others.
    sims->calculateDistancesLeaveOneOut(1, d);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    EXPECT_FLOAT_EQ(d[1], 1e9f);
    EXPECT_FLOAT_EQ(d[2], 4.0f);
    // Simulations 0 and 2 are kept; s1 differs between them, s2 does not, so s2 is named.
    sims->fillStatAndParamMatricesFromNumRetained(d, 2, false);
    EXPECT_EQ(sims->checkIfstatsArePolymorphic(), "s2");
}

TEST_F(SimDataTest, RandomSimulationsAreDistinctAndAscending) {
    std::vector<float> s(50, 1.0f);
    auto sims = table(tableWithStats(s));
    TRandomGenerator generator(7, true);
    std::vector<long> numbers(20);
    sims->fillArrayWithNumbersOfRandomSims(numbers.data(), 20, &generator);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::set<long>(numbers.begin(), numbers.end()).size(), 20u);
    EXPECT_GE(numbers.front(), 0);
    EXPECT_LT(numbers.back(), 50);
    std::vector<long> all(50);
    // Drawing 50 out of 50 leaves one possible ascending result, whatever the generator yields.
    sims->fillArrayWithNumbersOfRandomSims(all.data(), 50, &generator);
    for (long i = 0; i < 50; ++i) EXPECT_EQ(all[i], i);
}

TEST_F(SimDataTest, FileOfRetainedSimulations) {
    auto sims = table("Sim\tp1\tp2\ts1\ts2\n7\t0\t5\t1\t2\n8\t10\t6\t3\t4\n9\t5\t7\t5\t9\n");
    sims->standardizeParameters();
    sims->standardizeStatistics();
    float d[] = {0.5f, 3.0f, 0.25f};
    sims->fillStatAndParamMatricesFromNumRetained(d, 2, false);
    // Sim_num is the position in the table counted from 1, not the 7 and 9 of the file's first
    // column. Parameters and statistics are written on their original scale although both were
    // rescaled above.
    sims->writeRetained(dir.file("pre_").c_str(), d, 0);
    EXPECT_EQ(dir.read("pre_BestSimsParamStats_Obs0.txt"),
              "Sim_num\tDist\tp1\tp2\ts1\ts2\n1\t0.5\t0\t5\t1\t2\n3\t0.25\t5\t7\t5\t9\n");
    // A negative data set number drops the "_Obs" part of the name.
    sims->writeRetained(dir.file("pre_").c_str(), d, -1);
    EXPECT_TRUE(dir.exists("pre_BestSimsParamStats.txt"));
    EXPECT_EQ(thrownMessage([&] { sims->writeRetained(dir.file("no/such/folder_").c_str(), d, 0); }),
              "The output file '" + dir.file("no/such/folder_") + "BestSimsParamStats_Obs0.txt' could not be created!");
}

TEST_F(SimDataTest, LinesLongerThanTheStringLimitAreReadWhole) {
    std::string head = "Sim", row = "1";
    for (int i = 0; i < 2000; ++i) {
        head.append("\tunused").append(std::to_string(i));
        row.append("\t").append(std::to_string(i)).append(".125");
    }
    // The unused columns fill positions 2 to 2001, so p is column 2002; header and rows each
    // exceed 16000 characters.
    auto sims = table(head + "\tp\ts1\ts2\n" + row + "\t7\t8\t9\n" + row + "\t1\t2\t3\n", "2002");
    ASSERT_EQ(sims->numReadSims, 2);
    EXPECT_EQ(sims->paramNames[0], "p");
    EXPECT_FLOAT_EQ(sims->getParamValueScaled(0, 0), 7.0f);
    EXPECT_FLOAT_EQ(sims->getStatValue(1, 1), 3.0f);
}

}  // namespace

}  // namespace kestrune
