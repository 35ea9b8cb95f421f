#include "run/batch_driver.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "project/project.h"
#include "run/settings.h"
#include "run/sum_stat.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using test_support::ScratchDir;

// Batches of hand-written run-control files in a scratch working folder,
// with the selection POP_LEVEL and MEAN_K.
class BatchDriver : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.enter();
        silentOmbrelin = true;
        dir.copyFixture("ombrecalc/islands.omp");
        dir.copyFixture("ombrecalc/three_sites.omp");
        dir.copyFixture("ombrecalc/omr_run.oms");
        SumStat.readDefSSFile(dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n").c_str());
    }
    void TearDown() override {
        release_batch_state();
        SumStat.readDefSSFile("absent");
        silentOmbrelin = false;
    }
    int batch(const std::string& runControl) {
        dir.write("omr_run.txt", runControl);
        return omrestart("");
    }
};

TEST_F(BatchDriver, ProjectsUpToTheEndLine) {
    EXPECT_EQ(batch("\nuse_interf_settings\nislands.omp\n0\n1\nthree_sites.omp\n1\n0\nend\nislands.omp\n0\n0\n"), 2);
    EXPECT_EQ(settings::num_proj_done, 2);
    // the header of the first project only, a values line per project
    EXPECT_EQ(SumStat.headerLine, "mean_K\t\n");
    EXPECT_EQ(SumStat.statsLine, "1.66667\t\n1.5\t\n");
    // the switches of the last project, over what its settings file says
    ASSERT_NE(PPP, nullptr);
    EXPECT_EQ(PPP->runSettings.appendResults, 1);
    EXPECT_EQ(PPP->runSettings.KeepNullDistrib, 0);
    EXPECT_EQ(OmbrelinExeDirectory, "");
    EXPECT_EQ(set_file, "omr_run.oms");
    EXPECT_STREQ(PPP->runSettings.settingsFileName.c_str(), "omr_run.oms");
}

TEST_F(BatchDriver, OnlyEndOrENDEndsTheBatch) {
    // "End" is a project path: one that cannot be opened ends the batch
    EXPECT_EQ(batch("\nuse_interf_settings\nislands.omp\n0\n0\nEnd\n0\n0\nthree_sites.omp\n0\n0\nEND\n"), 1);
    EXPECT_EQ(dir.read("omr_pro.txt"), "error\n");
    EXPECT_EQ(batch("\nuse_interf_settings\nislands.omp\n0\n0\nthree_sites.omp\n0\n0\nEND\n"), 2);
    // a file without an end line ends with its last project
    EXPECT_EQ(batch("\nuse_interf_settings\nislands.omp\n0\n0\nthree_sites.omp\n0\n0"), 2);
    EXPECT_EQ(batch("\nuse_interf_settings\nislands.omp"), 1);
}

TEST_F(BatchDriver, RunDirectoryOfTheFirstLine) {
    dir.write("runs/omr_run.oms", "TaskNumber=1\n");
    const std::pair<const char*, const char*> lines[] = {{"runs", "runs/"}, {"runs/", "runs/"}, {"runs\\", "runs\\"}};
    for (auto [line, directory] : lines) {
        batch(std::string(line) + "\nuse_interf_settings\nabsent.omp\n0\n0\nend\n");
        EXPECT_EQ(OmbrelinExeDirectory, directory);
        EXPECT_EQ(set_file, std::string(directory) + "omr_run.oms");
    }
    // the failure marker and the settings file are taken in the run directory
    EXPECT_TRUE(dir.exists("runs/omr_pro.txt"));
    EXPECT_FALSE(dir.exists("omr_pro.txt"));
    EXPECT_EQ(batch("runs\nuse_interf_settings\nislands.omp\n0\n0\nend\n"), 1);
    EXPECT_EQ(PPP->runSettings.TaskNumber, 1);
}

TEST_F(BatchDriver, WithoutTheModeKeywordNoSettingsFile) {
    EXPECT_EQ(batch("\nother_mode\nislands.omp\n0\n0\nend\n"), 0);
    EXPECT_EQ(set_file, "");
    EXPECT_FALSE(dir.exists("randseed.txt"));
    EXPECT_EQ(SumStat.statsLine, "");
}

// The switch lines are read as whole numbers, blanks and a carriage return
// around them allowed; one that is not ends the batch before its project.
TEST_F(BatchDriver, SwitchLinesAreWholeNumbers) {
    EXPECT_EQ(batch("\nuse_interf_settings\nislands.omp\n 1\r\n+1\nend\n"), 1);
    EXPECT_EQ(PPP->runSettings.appendResults, 1);
    EXPECT_EQ(PPP->runSettings.KeepNullDistrib, 1);
    for (const char* lines : {"0\n1x\n", "1-0\n0\n", "0\n0.5\n", "\n0\n"}) {
        const std::string before = SumStat.statsLine;
        std::ostringstream captured;
        std::streambuf* const console = std::cerr.rdbuf(captured.rdbuf());
        const int run = batch(std::string("\nuse_interf_settings\nislands.omp\n") + lines + "three_sites.omp\n0\n0\nend\n");
        std::cerr.rdbuf(console);
        EXPECT_EQ(run, 0) << lines;
        const std::string err = captured.str();
        EXPECT_NE(err.find("ombrecalc: the run-control file 'omr_run.txt' holds '"), std::string::npos) << err;
        EXPECT_NE(err.find("not a whole number"), std::string::npos) << err;
        EXPECT_EQ(SumStat.statsLine, before) << "no values line: " << lines;
    }
}

TEST_F(BatchDriver, RunControlFileWithoutLines) {
    EXPECT_EQ(batch(""), 0);
    EXPECT_EQ(SumStat.statsLine, "");
}

}  // namespace
