// The genetic simulation driver on fixture worlds: the files it writes
// under GeneticsOutput/, their names and texts, and its refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/tarnwick_genetics.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

using test_support::hasLine;
using test_support::splitLines;

struct Driver : ::testing::Test {
    test_support::RecordingObserver window;
    test_support::GeneticsWorld world{7, &window};
    std::string out = "in/GeneticsOutput/";

    // The world of `settings` with the sample file in/s.sam and the genetic
    // data file in/g.par, and `more` settings lines.
    void make(const std::string& settings, const std::string& samples, const std::string& genes,
              const std::string& more = "") {
        world.dir.write("in/s.sam", samples);
        world.dir.write("in/g.par", genes);
        ASSERT_TRUE(world.make(settings, "SampleFile = in/s.sam\nGeneticFile = in/g.par\nGenotypicData = 0\n"
                                         "NumGeneticSimulations = 2\n" +
                                             more));
    }
    bool run() { return world->SimulateGeneticData(); }

    // The names of the files of a folder, sorted.
    std::vector<std::string> files(const std::string& folder) const {
        std::vector<std::string> names;
        if (!std::filesystem::is_directory(world.dir / folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(world.dir / folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string read(const std::string& name) const { return world.dir.read(out + name); }
    std::vector<std::string> lines(const std::string& name) const { return splitLines(read(name)); }
    bool logHas(const std::string& line) const { return hasLine(world.dir.logLines(), line); }
    bool called(const std::string& call) const {
        return std::find(window.calls.begin(), window.calls.end(), call) != window.calls.end();
    }
};

const std::string OneChromosome = "1\n#chromosome\n1\nDNA 5 0 0.01 0.5\n";
const std::string TwoChromosomes = "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nMICROSAT 2 0 0.01 0 0\n";

TEST_F(Driver, OneSourceWorldWritesEveryFileOfTheRun) {
    make("square.txt", "2\nA 4 0 2.5 2.5\nB 2 0 0.5 0.5\n", TwoChromosomes,
         "NexusFile = 1\nGenealogiesFile = 1\nImmigDistrFile = 1\n");
    window.tempCoal = true;
    window.coalDist = true;
    ASSERT_TRUE(run());
    std::vector<std::string> expected = {"square_s.bat",
                                         "square_s.coal",
                                         "square_s_1.omp",
                                         "square_s_2.omp",
                                         "square_s_TotMRCADensity.bmp",
                                         "square_s_TotNumCoal.bmp",
                                         "square_s_mut_trees.trees",
                                         "square_s_true_trees.trees"};
    for (int s = 1; s <= 2; ++s)
        for (int c = 1; c <= 2; ++c) {
            const std::string sc = "sim" + std::to_string(s) + "_chrom" + std::to_string(c);
            expected.push_back("square_s_" + sc + ".pau");
            expected.push_back("square_s_tree_" + sc + ".tri");
            expected.push_back("square_s_NumCoal_" + sc + ".bmp");
        }
    const TDemeCollection& demes = world.demes();
    for (int i = 0; i < demes.numSampleDemes; ++i)
        expected.push_back("square_s_Immigrants_" + std::to_string(demes.sampleDemes[i].cell) + "_P1.nm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(out), expected);
    EXPECT_TRUE(logHas("Genetic simulation done."));
    EXPECT_TRUE(logHas("Entering continuous time function (saving time)!"));
    const std::string log = world.dir.log();
    EXPECT_NE(log.find("Duration of SimulateGeneticData function: "), std::string::npos);
    EXPECT_TRUE(called("RunSimul disabled"));
    EXPECT_TRUE(called("LabelNumberOfGenetSimul visible"));
    EXPECT_TRUE(called("LabelNumberOfGenetSimul 1"));
    EXPECT_TRUE(called("LabelNumberOfGenetSimul 2"));
    EXPECT_EQ(world->GeneticsOutputFolder, "in/GeneticsOutput/");
    EXPECT_EQ(world->GeneticsOutputStem, "square_s");
}

}  // namespace
}  // namespace tarnwick
