// The kestrune examples that the README and docs/kestrune.md name, run as a
// user runs them, with their results checked: the linear-model example of
// scripts/run-example.sh, the outside simulator with ombrecalc as its
// summary-statistics program, and a sampling split into two jobs whose
// tables are joined for one estimation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::runProgram;
using test_support::ScratchDir;
using test_support::splitLines;
using test_support::splitTable;
using test_support::Table;

const std::filesystem::path examples = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path() / "examples";

// Copies the files of an examples folder (not its subfolders) into dir.
void copyExample(const ScratchDir& dir, const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(examples / folder))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// The rows of a PosteriorCharacteristics file by label, one value per
// parameter.
std::map<std::string, std::vector<double>> characteristics(const std::string& text) {
    std::map<std::string, std::vector<double>> rows;
    Table table = splitTable(text);
    for (std::size_t i = 1; i < table.size(); ++i)
        for (std::size_t c = 1; c < table[i].size(); ++c) rows[table[i][0]].push_back(std::stod(table[i][c]));
    return rows;
}

TEST(KestruneExamples, LinearModelExampleSamplesAndEstimates) {
    ScratchDir dir;
    copyExample(dir, "");
    ProgramResult sampling = dir.run(KESTRUNE_BIN, {"sampling.input"});
    ASSERT_EQ(sampling.status, 0) << sampling.out;
    Table table = splitTable(dir.read("example_sampling1.txt"));
    ASSERT_EQ(table.size(), 10001u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"Sim", "N", "growth", "log_mu", "theta", "Stat_1", "Stat_2",
                                                  "Stat_3", "Stat_4", "Stat_5"}));

    ProgramResult estimation = dir.run(KESTRUNE_BIN, {"estimation.input"});
    ASSERT_EQ(estimation.status, 0) << estimation.out;
    EXPECT_EQ(splitLines(dir.read("example_estimation_PosteriorEstimates_Obs0.txt")).size(), 101u);
    auto c = characteristics(dir.read("example_estimation_PosteriorCharacteristics_Obs0.txt"));
    ASSERT_EQ(c.size(), 19u);
    const double lo[] = {100, 0, -9}, hi[] = {10000, 1, -6};
    for (int p = 0; p < 3; ++p) {
        EXPECT_LE(lo[p], c["quantile_99_lower_bound"][p]);
        EXPECT_LE(c["quantile_50_lower_bound"][p], c["median"][p]);
        EXPECT_LE(c["median"][p], c["quantile_50_upper_bound"][p]);
        EXPECT_LE(c["quantile_99_upper_bound"][p], hi[p]);
    }
    // No header line: one row, the data set 0, its density and its p-value.
    Table md = splitTable(dir.read("example_estimation_marginalDensity.txt"));
    ASSERT_EQ(md.size(), 1u);
    ASSERT_EQ(md[0].size(), 3u);
    EXPECT_EQ(md[0][0], "0");
    EXPECT_GT(std::stod(md[0][1]), 0.0);
    EXPECT_GE(std::stod(md[0][2]), 0.0);
    EXPECT_LE(std::stod(md[0][2]), 1.0);
    Table l1 = splitTable(dir.read("example_estimation_L1DistancePriorPosterior.txt"));
    ASSERT_EQ(l1.size(), 2u);
    EXPECT_EQ(l1[0], (std::vector<std::string>{"", "N", "growth", "log_mu"}));
    EXPECT_EQ(l1[1][0], "Obs0");
}

TEST(KestruneExamples, OutsideSimulatorWithOmbrecalcFindsTheTrueTheta) {
    ScratchDir dir;
    copyExample(dir, "outside-simulator");
    ProgramResult sampling = dir.run(KESTRUNE_BIN, {"sampling.input", std::string("sumStatProgram=") + OMBRECALC_BIN,
                                                    "nbSims=400"});
    ASSERT_EQ(sampling.status, 0) << sampling.out;
    // The rewritten template holds the last simulation's values, the key
    // words left as they are.
    std::vector<std::string> settings = splitLines(dir.read("sim-temp.par"));
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0].rfind("mutation_rate ", 0), 0u);
    EXPECT_EQ(settings[3], "sites 100");
    Table table = splitTable(dir.read("outside_sampling1.txt"));
    ASSERT_EQ(table.size(), 401u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"Sim", "seed", "theta", "K_1", "S_1", "Pi_1"}));
    // Segregating sites grow with theta: the simulator's output reached the table.
    double lowS = 0, highS = 0;
    int low = 0, high = 0;
    for (std::size_t i = 1; i < table.size(); ++i) {
        double theta = std::stod(table[i][2]), s = std::stod(table[i][4]);
        if (theta < 5) lowS += s, ++low;
        if (theta > 15) highS += s, ++high;
    }
    ASSERT_GT(low, 0);
    ASSERT_GT(high, 0);
    EXPECT_GT(highS / high, 2.0 * lowS / low);

    ProgramResult estimation = dir.run(KESTRUNE_BIN, {"estimation.input", "numRetained=100"});
    ASSERT_EQ(estimation.status, 0) << estimation.out;
    auto c = characteristics(dir.read("outside_estimation_PosteriorCharacteristics_Obs0.txt"));
    ASSERT_EQ(c["median"].size(), 1u);
    // observed.obs was simulated with theta 5
    EXPECT_LT(c["quantile_95_lower_bound"][0], 5.0);
    EXPECT_GT(c["quantile_95_upper_bound"][0], 5.0);
    EXPECT_LT(c["quantile_95_upper_bound"][0] - c["quantile_95_lower_bound"][0], 0.6 * (20 - 0.5));
}

TEST(KestruneExamples, TwoJobsJoinedGiveOneEstimation) {
    ScratchDir dir;
    const std::string runJob = (examples / "many-jobs" / "run-job.sh").string();
    const std::string join = (examples / "many-jobs" / "join-tables.sh").string();
    std::filesystem::create_directory(dir / "analysis");
    for (const char* file : {"sampling.input", "estimation.input", "model.est", "example.tpl", "glm.def", "example.obs"})
        std::filesystem::copy_file(examples / file, dir / "analysis" / file);
    for (const char* job : {"1", "2"}) {
        ProgramResult r = dir.run("/bin/sh", {runJob, KESTRUNE_BIN, "analysis", "sampling.input", job, "nbSims=300"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    Table first = splitTable(dir.read("job1/job1_sampling1.txt"));
    Table second = splitTable(dir.read("job2/job2_sampling1.txt"));
    ASSERT_EQ(first.size(), 301u);
    ASSERT_EQ(second.size(), 301u);
    // Their own seeds: the jobs drew other parameters.
    EXPECT_NE(first[1][1], second[1][1]);

    ProgramResult joined = dir.run("/bin/sh", {join, "all_sampling1.txt", "job1/job1_sampling1.txt",
                                               "job2/job2_sampling1.txt"});
    ASSERT_EQ(joined.status, 0) << joined.err;
    Table all = splitTable(dir.read("all_sampling1.txt"));
    ASSERT_EQ(all.size(), 601u);
    EXPECT_EQ(all[0], first[0]);
    EXPECT_EQ(all[1], first[1]);
    EXPECT_EQ(all[301], second[1]);
    EXPECT_EQ(all[600], second[300]);

    dir.write("analysis/all_sampling1.txt", dir.read("all_sampling1.txt"));
    ProgramResult estimation =
        runProgram(KESTRUNE_BIN, {"estimation.input", "simName=all_sampling1.txt", "numRetained=100"}, dir / "analysis");
    ASSERT_EQ(estimation.status, 0) << estimation.out;
    EXPECT_NE(estimation.out.find("-> 600 simulations with 3 parameters and 5 statistics each."), std::string::npos)
        << estimation.out;
    EXPECT_EQ(splitLines(dir.read("analysis/example_estimation_PosteriorEstimates_Obs0.txt")).size(), 101u);

    // Tables pasted whole keep the second header as a row: the estimation
    // refuses it, naming the file.
    dir.write("analysis/pasted.txt", dir.read("job1/job1_sampling1.txt") + dir.read("job2/job2_sampling1.txt"));
    ProgramResult pasted = runProgram(KESTRUNE_BIN, {"estimation.input", "simName=pasted.txt"}, dir / "analysis");
    EXPECT_EQ(pasted.status, 1);
    EXPECT_NE(pasted.out.find("ERROR: "), std::string::npos);
    EXPECT_NE(pasted.out.find("pasted.txt"), std::string::npos) << pasted.out;

    // Tables of other columns are not joined.
    dir.write("other.txt", "Sim\tN\n0\t5\n");
    ProgramResult refused = dir.run("/bin/sh", {join, "bad.txt", "job1/job1_sampling1.txt", "other.txt"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("other.txt"), std::string::npos);
}

// The closing "done in ... min" line counts the processor time of kestrune
// itself, not the time its children take.
TEST(KestruneExamples, RunTimeLineCountsProcessorTimeNotWallTime) {
    ScratchDir dir;
    dir.write("model.est", "[PARAMETERS]\n0 a unif 0 1\n");
    dir.write("sim.par", "a\n");
    dir.writeExecutable("sim.sh", "#!/bin/sh\nsleep 1\nprintf 'x\\n1\\n' > summary_stats_temp.txt\n");
    dir.write("obs.obs", "x\n1\n");
    dir.write("run.input",
              "samplerType standard\nestName model.est\nsimInputName sim.par\nsimulationProgram ./sim.sh\n"
              "simParam SIMINPUTNAME\nobsName obs.obs\noutName run\nnbSims 2\nfixedSeed 1\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"run.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::size_t at = r.out.find("- performing simulations ... done in ");
    ASSERT_NE(at, std::string::npos) << r.out;
    double minutes = std::stod(r.out.substr(at + std::string("- performing simulations ... done in ").size()));
    // three sleeping children took at least 3 seconds, 0.05 minutes
    EXPECT_LT(minutes, 0.02) << r.out;
}

}  // namespace
