/*
 * Runs the output tables against a small model on disk and compares the files they write. The
 * fixture writes the input files to a scratch directory and builds parameters, input files and
 * data from them; each test then creates tables, writes rows and destroys the tables before
 * reading the files back. Bad sampling lists are checked through the exact message of the
 * exception.
 */
#include "sampling/output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::splitLines;
using test_support::thrownMessage;

namespace {

// Two observed-data files over one statistics file; the model has an
// integer parameter holding 12.7 and a real one.
class OutputTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so data goes before the groups and parameters it was
    // given pointers to, and the directory goes last.
    ScratchDir dir;
    TLog log;
    TRandomGenerator generator{1, true};
    std::unique_ptr<TParameters> parameters;
    std::unique_ptr<TInputFileVector> groups;
    std::unique_ptr<TDataVector> data;

    std::string path(const std::string& name) const { return (dir / name).string(); }

    void SetUp() override {
        // Equal bounds hold x at 0.5, so its column can be predicted.
        dir.write("model.est", "[PARAMETERS]\n1 n unif 12 13\n0 x unif 0.5 0.5\n");
        dir.write("t.par", "n\n");
        dir.write("one.obs", "a b\n1 2\n");
        dir.write("two.obs", "c\n3\n");
        // The values exercise the stream's six significant digits: 1234567 appears as 1.23457e+06,
        // 0.0001 stays as it is and 0.00001 becomes 1e-05.
        dir.write("stats.txt", "a b c\n1234567 0.0001 0.00001\n");
        dir.writeExecutable("sim", "#!/bin/sh\n");
        dir.write("in.input", "estName " + path("model.est") + "\nsimInputName " + path("t.par") +
                                  "\nsimulationProgram " + path("sim") + "\nsimParam x\nobsName " + path("one.obs") +
                                  ";" + path("two.obs") + "\nsumStatFile " + path("stats.txt") + "\n");
        parameters = std::make_unique<TParameters>(my_string(path("in.input").c_str()), 0, nullptr);
        groups = std::make_unique<TInputFileVector>(parameters.get(), &log, &generator);
        // Must come before the next line, which reaches into the priors of the groups.
        groups->createNewInputFiles(-1);
        // The tables must show 12: the integer parameter is cut, not rounded to 13.
        groups->priors->simplePriors[0]->curValue = 12.7;  // as an MCMC proposal may leave it
        data = std::make_unique<TDataVector>(parameters.get(), groups.get(), &log);
        data->initializeDataObjects();
    }
    // The files are created as soon as this returns. Tests call reset() on the result to close
    // them before reading.
    std::unique_ptr<TOutputVector> tables(const char* list, bool distance, bool separate) {
        return std::make_unique<TOutputVector>(list, my_string(path("run").c_str()), data.get(), groups.get(), distance,
                                               separate, "mcmcsampling");
    }
};

TEST_F(OutputTest, OneTablePerInterval) {
    auto t = tables("1;;10", true, false);
    ASSERT_EQ(t->size(), 2);
    EXPECT_EQ(t->table(1).getFilename(), path("run_sampling10.txt").c_str());
    t->writeHeader();
    // 20 is a multiple of both intervals, 25 only of 1, so the second table gets a single row.
    for (int s : {20, 25}) t->writeSimulations(s, 0.5);
    t.reset();
    const std::string header = "Sim\tn\tx\tObs0_a\tObs0_b\tObs1_c\tDistance\n";
    const std::string values = "\t12\t0.5\t1.23457e+06\t0.0001\t1e-05\t0.5\n";
    EXPECT_EQ(dir.read("run_sampling1.txt"), header + "20" + values + "25" + values);
    EXPECT_EQ(dir.read("run_sampling10.txt"), header + "20" + values);
}

// Two intervals times two observed files make four tables. Their statistics columns carry plain
// names, without the Obs0_ prefix of the joint table.
TEST_F(OutputTest, SeparateTablesPerObservedFile) {
    auto t = tables("1;10", false, true);
    ASSERT_EQ(t->size(), 4);
    t->writeHeader();
    t->writeSimulations(10, 7.0);  // no distance column when the flag is off
    t.reset();
    for (const char* name : {"run_Obs0_sampling1.txt", "run_Obs0_sampling10.txt"})
        EXPECT_EQ(dir.read(name), "Sim\tn\tx\ta\tb\n10\t12\t0.5\t1.23457e+06\t0.0001\n");
    for (const char* name : {"run_Obs1_sampling1.txt", "run_Obs1_sampling10.txt"})
        EXPECT_EQ(dir.read(name), "Sim\tn\tx\tc\n10\t12\t0.5\t1e-05\n");
}

TEST_F(OutputTest, SamplingLists) {
    auto t = tables(";2;;3", false, false);
    ASSERT_EQ(t->size(), 2);
    EXPECT_EQ(t->table(1).getFilename(), path("run_sampling3.txt").c_str());
    // Interval 2 records 2, 4 and 6, interval 3 records 3 and 6. No header is written, so the line
    // counts are row counts.
    for (int s = 1; s <= 6; ++s) t->writeSimulations(s);
    t.reset();
    EXPECT_EQ(splitLines(dir.read("run_sampling2.txt")).size(), 3u);
    EXPECT_EQ(splitLines(dir.read("run_sampling3.txt")).size(), 2u);

    struct Case {
        const char* list;
        const char* interval;
    } cases[] = {{"x", "x"}, {"-1", "-1"}, {"2;1.5", "1.5"}, {"3abc", "3abc"}, {"99999999999", "99999999999"}};
    // The message quotes the offending entry alone, as "2;1.5" shows. 99999999999 fits a long long
    // but exceeds INT_MAX, so it is refused by the range check.
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { tables(c.list, false, false); }),
                  std::string("The sampling interval '") + c.interval + "' in 'mcmcsampling' is not an integer of 1 or more!")
            << c.list;
    EXPECT_EQ(thrownMessage([&] { tables(";;", false, false); }), "The list 'mcmcsampling' holds no sampling interval!");
    EXPECT_EQ(thrownMessage([&] { tables("1;0", false, false); }), "A sampling interval of 0 in 'mcmcsampling' is not possible!");
    // The repeated interval is found although another stands between.
    EXPECT_EQ(thrownMessage([&] { tables("5;1;5", false, false); }),
              "The sampling interval 5 is given twice in 'mcmcsampling'!");
    // Opening a file does not create missing directories, so the constructor throws.
    EXPECT_EQ(thrownMessage([&] {
                  TOutputVector("1", my_string(path("no/dir/run").c_str()), data.get(), groups.get(), false, false, "");
              }),
              "Unable to open '" + path("no/dir/run_sampling1.txt") + "' for writing!");
}

TEST_F(OutputTest, LinearCombinationColumns) {
    // The last three numbers of each line are the coefficients of the three combinations. The
    // third is 2 * 1234567 = 2469134, shown as 2.46913e+06. Obs0_b is not listed, so it keeps its
    // own column but adds to no combination.
    dir.write("lc.txt", "Obs0_a 0 1 1 0 2\nObs1_c 0 1 0 1 0\n");
    TLinearComb lc(my_string(path("lc.txt").c_str()), data->getNamesVector());
    // The combinations are computed here; writing a row passes no statistics to them, so this has
    // to come first.
    lc.calcSimDataPCA(data->pointersToSimData);
    auto t = tables("1", false, false);
    t->writeHeader(&lc);
    // Simulation 0 is recorded, since 0 % 1 is 0.
    t->writeSimulations(0, &lc);
    t.reset();
    EXPECT_EQ(dir.read("run_sampling1.txt"),
              "Sim\tn\tx\tObs0_a\tObs0_b\tObs1_c\tLinearCombination_0\tLinearCombination_1\tLinearCombination_2\n"
              "0\t12\t0.5\t1.23457e+06\t0.0001\t1e-05\t1.23457e+06\t1e-05\t2.46913e+06\n");
}

}  // namespace

}  // namespace kestrune
