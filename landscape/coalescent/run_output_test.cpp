#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "coalescent/run_output.h"
#include "support/tarnwick_world.h"
#include "world/log_file.h"

namespace tarnwick {
namespace {

// A run's files in a scratch directory, written as a run writes them.
struct RunFiles : ::testing::Test {
    test_support::WorldDirectory dir;
    test_support::RecordingObserver window;
    // Made before the output, which cuts it back.
    std::ofstream list;
    std::optional<RunOutput> output{std::in_place, window};
    int closings = 0;

    // A run file open for the run, and one written whole before it.
    void SetUp() override {
        list.open("run.bat");
        output->runFile(list, "run.bat");
        dir.write("immigrants.nm", "Generation Immigrants\n");
        output->writtenRunFile("immigrants.nm");
    }
    // A simulation that writes its project, a line of the list and the
    // bitmap every tree writes again, each naming it.
    void simulation(int s, bool whole) {
        const std::string project = "run_" + std::to_string(s) + ".omp";
        output->made(project);
        dir.write(project, "simulation " + std::to_string(s) + "\n");
        list << "paup " << s << "\n";
        output->overwriting("genetic_g10.bmp");
        dir.write("genetic_g10.bmp", "tree of " + std::to_string(s) + "\n");
        if (whole)
            output->simulationDone([this, s] {
                ++closings;
                std::ofstream(dir.file("run.bat"), std::ios::app) << "closed over " << s << "\n";
            });
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename() != LogFileName) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RunFiles, AFailedSimulationLeavesWhatTheSimulationsBeforeWroteClosedOverThem) {
    EXPECT_EQ(window.simulationFiles, &*output);
    simulation(1, true);
    simulation(2, true);
    simulation(3, false);
    output->made("run_3.pau");
    output.reset();
    EXPECT_EQ(window.simulationFiles, nullptr);
    EXPECT_EQ(files(), (std::vector<std::string>{"genetic_g10.bmp", "immigrants.nm", "run.bat", "run_1.omp",
                                                 "run_2.omp"}));
    EXPECT_EQ(dir.read("run.bat"), "paup 1\npaup 2\nclosed over 2\n");
    EXPECT_EQ(dir.read("genetic_g10.bmp"), "tree of 2\n");
    EXPECT_EQ(closings, 1);
}

TEST_F(RunFiles, WithoutASimulationDoneTheRunsFilesGoToo) {
    simulation(1, false);
    output->discard();
    EXPECT_EQ(files(), std::vector<std::string>{});
    // Taken back once: what is written after stays.
    dir.write("run_1.omp", "again\n");
    output.reset();
    EXPECT_EQ(files(), std::vector<std::string>{"run_1.omp"});
    EXPECT_EQ(closings, 0);
}

TEST_F(RunFiles, AFinishedRunKeepsEverything) {
    simulation(1, true);
    simulation(2, true);
    output->finish();
    output.reset();
    list.close();
    EXPECT_EQ(files(), (std::vector<std::string>{"genetic_g10.bmp", "immigrants.nm", "run.bat", "run_1.omp",
                                                 "run_2.omp"}));
    EXPECT_EQ(dir.read("run.bat"), "paup 1\npaup 2\n");
    EXPECT_EQ(closings, 0);
}

// A name every tree writes: what the simulations done gave there comes
// back, and one the failed simulation wrote first goes.
TEST_F(RunFiles, ABitmapWrittenOverGetsBackWhatTheSimulationsDoneGave) {
    simulation(1, true);
    // Written twice in one simulation, it is put aside once.
    output->overwriting("genetic_g10.bmp");
    dir.write("genetic_g10.bmp", "tree of 2\n");
    output->overwriting("genetic_g10.bmp");
    dir.write("genetic_g10.bmp", "second tree of 2\n");
    output->overwriting("genetic_g20.bmp");
    dir.write("genetic_g20.bmp", "tree of 2\n");
    EXPECT_EQ(dir.read("genetic_g10.bmp.finished"), "tree of 1\n");
    output.reset();
    EXPECT_EQ(dir.read("genetic_g10.bmp"), "tree of 1\n");
    EXPECT_FALSE(dir.exists("genetic_g10.bmp.finished"));
    EXPECT_FALSE(dir.exists("genetic_g20.bmp"));
}

TEST_F(RunFiles, ASimulationDoneDropsWhatItPutAside) {
    simulation(1, true);
    simulation(2, true);
    EXPECT_FALSE(dir.exists("genetic_g10.bmp.finished"));
    output->finish();
    output.reset();
    EXPECT_EQ(dir.read("genetic_g10.bmp"), "tree of 2\n");
}

TEST_F(RunFiles, WhatTheClosingThrowsIsLoggedAndTheRestIsTakenBack) {
    simulation(1, false);
    output->simulationDone([] { throw std::runtime_error("no room"); });
    simulation(2, false);
    EXPECT_NO_THROW(output.reset());
    EXPECT_FALSE(dir.exists("run_2.omp"));
    EXPECT_TRUE(dir.exists("run_1.omp"));
    EXPECT_NE(dir.log().find("The files of the simulations done could not be closed: no room\n"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
