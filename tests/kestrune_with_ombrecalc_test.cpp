// kestrune with the built ombrecalc as its summary-statistics program, as an
// ABC analysis runs them: a shell script stands in for the simulation
// program and copies one of three fixture DNA projects to the simulated-data
// name; ombrecalc rewrites the statistics file as a header and a values line
// at every simulation, and kestrune records its columns by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitTable;
using test_support::Table;

TEST(KestruneWithOmbrecalc, SamplingTableHoldsTheStatisticsColumns) {
    ScratchDir dir;
    for (const char* file : {"model.est", "run.par", "copy_project.sh", "ombrecalc.obs", "ssdefs.txt", "project2.omp"})
        dir.copyFixture(std::string("abc_with_ombrecalc/") + file);
    dir.copyFixture("ombrecalc/omr_run.oms");
    dir.copyFixture("ombrecalc/islands.omp", "project0.omp");
    dir.copyFixture("ombrecalc/three_sites.omp", "project1.omp");
    dir.write("abc.input", std::string("samplerType standard\n"
                                       "estName model.est\n"
                                       "simInputName run.par\n"
                                       "simulationProgram ./copy_project.sh\n"
                                       "simParam SIMNUM\n"
                                       "obsName ombrecalc.obs\n"
                                       "simDataName simulated.omp\n"
                                       "sumStatProgram ") +
                                   OMBRECALC_BIN +
                                   "\n"
                                   "sumStatParam SIMDATANAME#SSFILENAME#0#1#run_silent\n"
                                   "outName abc\n"
                                   "writeHeader 1\n"
                                   "nbSims 5\n"
                                   "fixedSeed 11\n"
                                   "logFile run.log\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"abc.input"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    Table rows = splitTable(dir.read("abc_sampling1.txt"));
    ASSERT_EQ(rows.size(), 6u) << dir.read("abc_sampling1.txt");
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Sim", "theta", "mean_K", "sd_K", "tot_H", "mean_S"}));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 6u);
        EXPECT_EQ(rows[i][0], std::to_string(i - 1));
        double theta = std::stod(rows[i][1]);
        EXPECT_GE(theta, 1);
        EXPECT_LE(theta, 10);
        // the simulation program always receives -1 for SIMNUM, so every
        // simulation is project2.omp: K 2 and 1, gene diversity 3/5 and 2/5
        // at two of 8 sites, S 1 and 0
        EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 2, rows[i].end()),
                  (std::vector<std::string>{"1.5", "0.707107", "0.125", "0.5"}));
    }
    // the statistics file of the last simulation, exactly as ombrecalc wrote it
    EXPECT_EQ(dir.read("summary_stats_temp.txt"), "mean_K\tsd_K\ttot_H\tmean_S\t\n1.5\t0.707107\t0.125\t0.5\t\n");
    EXPECT_EQ(test_support::splitLines(dir.read("omr_run.txt")).at(2), "simulated.omp");
}

}  // namespace
