// A genetic run whose third simulation fails, after two that succeeded:
// nothing of the third is left, and what the first two wrote is as a run of
// two simulations writes it, whether the run stops for a project file it
// cannot make or the program ends for want of memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "support/tarnwick_genetics.h"
#include "world/random_numbers.h"

namespace tarnwick {
namespace {

// The window of the run, which does `before` as the third simulation
// starts and `during` once its first tree is under way. Its genetic
// bitmaps, when ticked, are files of bmp/ that name the simulation and the
// call that wrote them, written as the window writes its own: the run's
// files told first.
struct ThirdSimulationWindow : test_support::RecordingObserver {
    std::function<void()> before, during;
    bool third = false;
    std::string simulation;
    int calls = 0;
    void setGeneticSimulationNumber(const Text& s) override {
        RecordingObserver::setGeneticSimulationNumber(s);
        simulation = s.c_str();
        third = simulation == "3";
        if (third && before) {
            const auto once = std::move(before);
            before = nullptr;
            once();
        }
    }
    void writeGeneticBmpSeries(int generation) override {
        RecordingObserver::writeGeneticBmpSeries(generation);
        if (generation % 10 != 0) return;
        const std::string name = "bmp/genetic_g" + std::to_string(generation) + ".bmp";
        if (simulationFiles) simulationFiles->overwriting(name);
        std::filesystem::create_directories("bmp");
        std::ofstream(name) << "simulation " << simulation << ", call " << ++calls << "\n";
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
    // Every file of the output folder and of bmp/ and its content.
    std::map<std::string, std::string> outputs() const {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(world.dir / out, error))
            files[entry.path().filename().string()] = world.dir.read(out + entry.path().filename().string());
        for (const auto& entry : std::filesystem::directory_iterator(world.dir / "bmp", error))
            files["bmp/" + entry.path().filename().string()] =
                world.dir.read("bmp/" + entry.path().filename().string());
        return files;
    }
    // The third simulation's project file cannot be made: a folder stands
    // where it goes, until the run has ended.
    void blockThirdProject() {
        window.before = [this] { std::filesystem::create_directories(world.dir / (out + third)); };
    }
    void unblockThirdProject() { std::filesystem::remove_all(world.dir / (out + third)); }
    // The files of a run of `simulations` from the same random sequence.
    std::map<std::string, std::string> runOf(int simulations) {
        std::filesystem::remove_all(world.dir / out);
        std::filesystem::remove_all(world.dir / "bmp");
        window.calls = 0;
        world->Settings.mapParameter["NumGeneticSimulations"] = std::to_string(simulations).c_str();
        long seed = -4242;
        ran3(&seed);
        return world->SimulateGeneticData() ? outputs() : std::map<std::string, std::string>{};
    }
    static constexpr const char* Chromosomes =
        "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nMICROSAT 2 0 0.01 0 0\n";
    std::string third = "square_s_3.omp";
};

using Files = std::map<std::string, std::string>;

// The same files with the same contents, each named where it differs.
void expectSameFiles(const Files& actual, const Files& expected) {
    std::vector<std::string> names, wanted;
    for (const auto& [name, content] : actual) names.push_back(name);
    for (const auto& [name, content] : expected) wanted.push_back(name);
    EXPECT_EQ(names, wanted);
    for (const auto& [name, content] : expected) {
        const auto found = actual.find(name);
        EXPECT_TRUE(found == actual.end() || found->second == content) << name << " differs";
    }
}

TEST_F(FailedSimulation, AProjectFileThatCannotBeMadeLeavesTheSimulationsBeforeAsARunOfTwo) {
    const Files two = runOf(2);
    // 2 projects; per simulation and chromosome a PAUP file, a node table
    // and a map; the PAUP list, the coalescence times, the 2 tree files and
    // the 2 maps of the run.
    ASSERT_EQ(two.size(), 20u);
    ASSERT_NE(two.at("square_s_true_trees.trees").find("end;\n"), std::string::npos);
    blockThirdProject();
    EXPECT_EQ(runOf(3), Files{});
    unblockThirdProject();
    expectSameFiles(outputs(), two);
    EXPECT_FALSE(window.before);
    EXPECT_EQ(window.simulationFiles, nullptr);
}

// Every tree writes the genetic bitmaps again under the same names: the
// third simulation's first tree writes over those the second gave before
// the run fails.
TEST_F(FailedSimulation, TheGeneticBitmapsAreThoseTheSimulationsBeforeGave) {
    window.geneticBitmap = true;
    const Files two = runOf(2);
    ASSERT_NE(two.at("bmp/genetic_g40.bmp").find("simulation 2"), std::string::npos);
    blockThirdProject();
    // The third simulation fails before its first tree: it is the second's
    // bitmaps that its refusal must leave.
    EXPECT_EQ(runOf(3), Files{});
    unblockThirdProject();
    expectSameFiles(outputs(), two);

    expectSameFiles(runOf(2), two);
    window.during = [] { coalescentOutOfMemory("TTree: unable to allocate memory"); };
    EXPECT_EXIT(runOf(3), ::testing::ExitedWithCode(1), "unable to allocate memory");
    expectSameFiles(outputs(), two);
}

// The memory a tree could not have ends the program naming the step and the
// settings that sized it.
TEST_F(FailedSimulation, TheEndForWantOfMemoryLeavesTheSimulationsBeforeAsARunOfTwo) {
    const Files two = runOf(2);
    window.during = [] { coalescentOutOfMemory("\nTNode::create_LocationVector(): unable to allocate memory\n"); };
    EXPECT_EXIT(runOf(3), ::testing::ExitedWithCode(1),
                "ERROR: Not enough memory for the gene tree of simulation 3, chromosome 1 \\(sized by SampleFile "
                "\\(6 genes\\) and GeneticFile \\(5 loci\\)\\): TNode::create_LocationVector\\(\\): unable to "
                "allocate memory\n");
    expectSameFiles(outputs(), two);
    // A tree's memory failure is no failure of its writers, whose step names
    // the loci too.
    window.during = [] { throw std::bad_alloc(); };
    EXPECT_EXIT(runOf(3), ::testing::ExitedWithCode(1),
                "ERROR: Not enough memory for the gene tree of simulation 3, chromosome 1 \\(sized by SampleFile "
                "\\(6 genes\\) and GeneticFile \\(5 loci\\)\\): an allocation failed\n");
    expectSameFiles(outputs(), two);
}

// Two populations: each simulation has its file of lineage proportions.
struct FailedTwoLayerSimulation : FailedSimulation {
    void SetUp() override {
        world.dir.write("in/s.sam", "2\nA 4 0 0.5 0.5\nB 4 1 0.5 0.5\n");
        world.dir.write("in/g.par", Chromosomes);
        ASSERT_TRUE(world.make("layers.txt", "SampleFile = in/s.sam\nGeneticFile = in/g.par\nGenotypicData = 0\n"));
        window.refreshRate = "1";
    }
};

TEST_F(FailedTwoLayerSimulation, TheProportionsAreThoseOfTheSimulationsBefore) {
    const Files two = runOf(2);
    ASSERT_TRUE(two.count("layers_s_Proportion_1.prop"));
    ASSERT_TRUE(two.count("layers_s_Proportion_2.prop"));
    ASSERT_EQ(two.size(), 6u);
    third = "layers_s_3.omp";
    blockThirdProject();
    EXPECT_EQ(runOf(3), Files{});
    unblockThirdProject();
    expectSameFiles(outputs(), two);
}

}  // namespace
}  // namespace tarnwick
