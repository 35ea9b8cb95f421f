// A genetic run whose third simulation fails, after two that succeeded:
// nothing of the third is left, and what the first two wrote is as a run of
// two simulations writes it, whether the run stops for a chromosome it
// cannot read or the program ends for want of memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "support/tarnwick_genetics.h"
#include "world/random_numbers.h"

namespace tarnwick {
namespace {

// The window of the run, which does `during` once the third simulation's
// first tree is under way.
struct ThirdSimulationWindow : test_support::RecordingObserver {
    std::function<void()> during;
    bool third = false;
    void setGeneticSimulationNumber(const Text& s) override {
        RecordingObserver::setGeneticSimulationNumber(s);
        third = std::string(s.c_str()) == "3";
    }
    void processMessages() override {
        RecordingObserver::processMessages();
        if (third && during) {
            const auto once = std::move(during);
            during = nullptr;
            once();
        }
    }
};

struct FailedSimulation : ::testing::Test {
    ThirdSimulationWindow window;
    test_support::GeneticsWorld world{7, &window};
    const std::string out = "in/GeneticsOutput/";

    void SetUp() override {
        world.dir.write("in/s.sam", "2\nA 4 0 2.5 2.5\nB 2 0 0.5 0.5\n");
        world.dir.write("in/g.par", Chromosomes);
        ASSERT_TRUE(world.make("square.txt", "SampleFile = in/s.sam\nGeneticFile = in/g.par\nGenotypicData = 0\n"
                                             "NexusFile = 1\nGenealogiesFile = 1\n"));
        window.tempCoal = true;
        window.coalDist = true;
        window.refreshRate = "1";
    }
    // Every file of the output folder and its content.
    std::map<std::string, std::string> outputs() const {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(world.dir / out, error))
            files[entry.path().filename().string()] = world.dir.read(out + entry.path().filename().string());
        return files;
    }
    // The files of a run of `simulations` from the same random sequence.
    std::map<std::string, std::string> runOf(int simulations) {
        std::filesystem::remove_all(world.dir / out);
        world->Settings.mapParameter["NumGeneticSimulations"] = std::to_string(simulations).c_str();
        long seed = -4242;
        ran3(&seed);
        return world->SimulateGeneticData() ? outputs() : std::map<std::string, std::string>{};
    }
    static constexpr const char* Chromosomes =
        "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nMICROSAT 2 0 0.01 0 0\n";
};

using Files = std::map<std::string, std::string>;

// A run of two: its files but the maps that sum the whole run up.
std::map<std::string, std::string> withoutRunMaps(std::map<std::string, std::string> files) {
    files.erase("square_s_TotMRCADensity.bmp");
    files.erase("square_s_TotNumCoal.bmp");
    return files;
}

TEST_F(FailedSimulation, AChromosomeThatNoLongerReadsLeavesTheSimulationsBeforeAsARunOfTwo) {
    const std::map<std::string, std::string> two = withoutRunMaps(runOf(2));
    // 2 projects; per simulation and chromosome a PAUP file, a node table
    // and a map; the PAUP list, the coalescence times, the 2 tree files.
    ASSERT_EQ(two.size(), 18u);
    ASSERT_NE(two.at("square_s_true_trees.trees").find("end;\n"), std::string::npos);
    // During the third simulation's first tree its second chromosome stops
    // reading.
    window.during = [&] { world.dir.write("in/g.par", "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nDNA x\n"); };
    EXPECT_EQ(runOf(3), Files{});
    EXPECT_EQ(outputs(), two);
    EXPECT_FALSE(window.during);
    EXPECT_TRUE(world.dir.exists("in/g.par"));
    world.dir.write("in/g.par", Chromosomes);
}

TEST_F(FailedSimulation, TheEndForWantOfMemoryLeavesTheSimulationsBeforeAsARunOfTwo) {
    const std::map<std::string, std::string> two = withoutRunMaps(runOf(2));
    window.during = [] { coalescentOutOfMemory("TNode::create_LocationVector(): unable to allocate memory"); };
    EXPECT_EXIT(runOf(3), ::testing::ExitedWithCode(1),
                "ERROR: TNode::create_LocationVector\\(\\): unable to allocate memory");
    EXPECT_EQ(outputs(), two);
}

}  // namespace
}  // namespace tarnwick
