// Tarnwick --script on genetic runs that fail: the files of the failed
// simulation go, its genetic bitmaps among them; those of the simulations
// before it stay, with their proportions and the maps of the run drawn over
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

const std::string GeneticRun =
    "dialog BrowseProjectDialog world.txt\nclick FrictionForm.OpenSettingsBitBtn\nclick FrictionForm.LoadData\n"
    "set FrictionForm.GenerateBMPEdit1 2\ncheck FrictionForm.GenerateBMPCheckBox1 1\nclick FrictionForm.RunSimul\n"
    "check FrictionForm.CheckBoxGeneticBitmap 1\nset FrictionForm.EditEveryGeneration 1\n"
    "click FrictionForm.ButtonSimulGenetdata\n";

// The world of two cells and two populations of the genetic tests, 4 genes
// sampled in each, 6 simulations of one chromosome.
struct RunOutputs : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        for (const char* file : {"layers.txt", "layers.asc", "layers_sources.txt", "k_list.txt", "f_list.txt", "k.txt",
                                 "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        dir.write("s.sam", "2\nA 4 0 0.5 0.5\nB 4 1 0.5 0.5\n");
        dir.write("g.par", "1\n#chromosome\n1\nDNA 10 0 0.01 0.5\n");
        dir.write("p.col", "1\nA 0 0.5 0.5 0\n");
    }
    ProgramResult play(int maxGenerations) {
        std::filesystem::remove_all(dir / "GeneticsOutput");
        std::filesystem::remove_all(dir / "bmp");
        dir.write("world.txt", dir.read("layers.txt") +
                                   "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 6\n"
                                   "GenotypicData = 0\nArrivalCellFile = p.col\nMaxNumGenerations = " +
                                   std::to_string(maxGenerations) + "\n");
        dir.write("script.txt", GeneticRun);
        return test_support::runProgram(TARNWICK_BIN, {"--script", "script.txt"}, dir.path(), 120);
    }
    std::vector<std::string> files(const std::string& folder) const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The simulation that failed, as the message names it; 0 for none.
    static int failed(const ProgramResult& result) {
        const std::string mark = "[The gene tree of simulation ";
        const std::size_t at = result.err.find(mark);
        return at == std::string::npos ? 0 : std::stoi(result.err.substr(at + mark.size()));
    }
};

const std::vector<std::string> DemographicSeries = {"density_P1_g0.bmp", "density_P1_g2.bmp", "density_P1_g4.bmp",
                                                    "density_P2_g0.bmp", "density_P2_g2.bmp", "density_P2_g4.bmp"};

TEST_F(RunOutputs, ARunWithoutASimulationDoneLeavesNoFileOfItsOwn) {
    // Within 15 generations the 8 genes of two populations never meet.
    const ProgramResult result = play(15);
    ASSERT_EQ(failed(result), 1) << result.err;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(files("GeneticsOutput"), std::vector<std::string>{});
    // The demographic series of RUN stays; the genetic bitmaps of the walk
    // that failed go.
    EXPECT_EQ(files("bmp"), DemographicSeries);
}

TEST_F(RunOutputs, TheSimulationsDoneKeepTheirProportionsTheMapsAndTheGeneticBitmaps) {
    // Within 150 generations about a third of the trees are not finished: a
    // run ends at the first, seldom in its first simulation.
    ProgramResult result;
    int s = 0;
    for (int tries = 0; tries < 30 && s < 2; ++tries) {
        result = play(150);
        s = failed(result);
        ASSERT_TRUE(result.status == 1 || s == 0) << result.err;
    }
    ASSERT_GE(s, 2) << result.err;
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> expected = {"world_s_TotMRCADensity.bmp", "world_s_TotNumCoal.bmp"};
    for (int k = 1; k < s; ++k) {
        expected.push_back("world_s_" + std::to_string(k) + ".omp");
        expected.push_back("world_s_Proportion_" + std::to_string(k) + ".prop");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files("GeneticsOutput"), expected);
    for (int k = 1; k < s; ++k) {
        const std::vector<std::string> lines =
            test_support::splitLines(dir.read("GeneticsOutput/world_s_Proportion_" + std::to_string(k) + ".prop"));
        ASSERT_EQ(lines.size(), 3u) << k;
        EXPECT_EQ(lines[2].substr(0, 8), "Chrom_1\t");
    }
    for (const char* map : {"GeneticsOutput/world_s_TotNumCoal.bmp", "GeneticsOutput/world_s_TotMRCADensity.bmp"})
        EXPECT_EQ(dir.read(map).substr(0, 2), "BM") << map;
    // The genetic bitmaps of generations 4 to 0, which every tree writes:
    // the failed simulation's are gone, those of the one before are back.
    std::vector<std::string> bitmaps = DemographicSeries;
    for (int g = 0; g <= 4; ++g) bitmaps.push_back("genetic_g" + std::to_string(g) + ".bmp");
    EXPECT_EQ(files("bmp"), bitmaps);
}

}  // namespace
