// What the map viewers' scales and the outputs viewer's cell labels tell,
// read back from the pictures and labels of a run on an 8 x 4 world of
// forest (friction 0.9) and steppe (0.25), settled from its north-west
// corner for 3 generations: the scale's range written whole, the cells the
// run never reached in a colour of their own, named on the arrival scale,
// and one numbering of rows in the viewer, in the charts' combo box and in
// the run's rasters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_display.h"

namespace {

using namespace test_support;

struct ViewerScales : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        dir.write("world.asc", "ncols 8\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n"
                               "1 2 1 2 1 2 1 2\n2 1 2 1 2 1 2 1\n1 1 2 2 1 1 2 2\n2 2 1 1 2 2 1 1\n");
        dir.write("k_list.txt", "1\n0 k.txt\n");
        dir.write("k.txt", "1 40 forest\n2 30 steppe\n");
        dir.write("f_list.txt", "1\n0 f.txt\n");
        dir.write("f.txt", "1 0.9 forest\n2 0.25 steppe\n");
        dir.write("sources.txt", "1\nNW 30 3.5 0.5 0 0 0 0 0 0\n");
        dir.write("places.col", "1\nA 0 3.5 0.5 0\n");
        dir.write("world.txt", "DoublePopulationMode = 0\nGammaShapeParamAllCells = 2\nGammaScaleParamAllCells = 4\n"
                               "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nFrictionChoice = 0\n"
                               "ChosenDemographicModel = 1\nGrowthRate = 0.5\nMigrationRate = 0.2\n"
                               "GenerationTime = 25\nRealBPTime = 0\nMaxNumGenerations = 1000\n"
                               "PresVegetationFile = world.asc\nPopDensityFile = sources.txt\nEndTime = 3\n"
                               "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 1\n"
                               "ArrivalCellFile = places.col\n");
    }
    ProgramResult play(const std::vector<std::string>& lines) {
        std::string text = "dialog BrowseProjectDialog world.txt\nclick FrictionForm.OpenSettingsBitBtn\n"
                           "click FrictionForm.LoadData\nset FrictionForm.GenerateBMPEdit1 1\n"
                           "check FrictionForm.GenerateDensityAsciiCheckBox 1\nclick FrictionForm.RunSimul\n";
        for (const auto& line : lines) text += line + "\n";
        dir.write("script.txt", text);
        return dir.run(TARNWICK_BIN, {"--script", "script.txt"});
    }
    // The densities of the run's raster of a generation, row by row.
    std::vector<std::vector<int>> raster(int generation) {
        return rasterCells(dir.read("ascii/density_g" + std::to_string(generation) + ".asc"));
    }
    // The texts of a scale below its ramp, top to bottom.
    static std::vector<std::string> textsBelow(const Picture& scale, int x) {
        std::vector<std::string> texts;
        for (int y = 254; y + 8 <= scale.height; ++y) {
            const std::string text = textAt(scale, x, y);
            if (text.size() > 2) {
                texts.push_back(text);
                y += 7;
            }
        }
        return texts;
    }
};

TEST_F(ViewerScales, TheFrictionScaleWritesItsRangeWhole) {
    const ProgramResult run = play({"click OutputsViewer.FrictionButton", "select OutputsViewer.ColorChoiceRadioGroup1 1",
                                    "click OutputsViewer.FrictionButton", "image MapViewer1.ColorPalette colour.bmp",
                                    "image MapViewer2.ColorPalette grey.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* file : {"colour.bmp", "grey.bmp"}) {
        const Picture scale = readBmp(dir.read(file));
        EXPECT_THAT(textsBelow(scale, 0), ::testing::ElementsAre("min 0.25", "max 0.9")) << file;
    }
}

TEST_F(ViewerScales, CellsNeverReachedHaveTheirOwnColourNamedOnTheScale) {
    const ProgramResult run = play({"click OutputsViewer.ArrivalButton", "image MapViewer1.ImageFrictionAndPaths arrival.bmp",
                                    "image MapViewer1.ColorPalette scale.bmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture map = readBmp(dir.read("arrival.bmp")), scale = readBmp(dir.read("scale.bmp"));
    ASSERT_EQ(map.width, 8 * 4);
    // The colour of the cells never reached: the swatch before its name.
    const std::vector<std::string> texts = textsBelow(scale, 11);
    ASSERT_THAT(texts, ::testing::Contains("never reached"));
    int named = -1;
    for (int y = 254; y + 8 <= scale.height && named < 0; ++y)
        if (textAt(scale, 11, y) == "never reached") named = y;
    const std::uint32_t never = scale.at(4, named + 3);
    EXPECT_NE(never, 0xFFFFFFu);
    std::vector<std::vector<int>> reached(4, std::vector<int>(8, -1));
    for (int g = 3; g >= 0; --g) {
        const auto cells = raster(g);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c)
                if (cells[r][c] >= 1) reached[r][c] = g;
    }
    int unreached = 0, source = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) {
            const std::uint32_t shown = map.at(4 * c + 1, 4 * r + 1);
            if (reached[r][c] < 0) {
                ++unreached;
                EXPECT_EQ(shown, never) << "row " << r << ", column " << c;
            } else {
                EXPECT_NE(shown, never) << "row " << r << ", column " << c;
            }
            if (reached[r][c] == 0) {
                ++source;
                EXPECT_EQ(shown, 0xFFFFFFu);  // reached at the start: white
            }
        }
    EXPECT_GT(unreached, 0);
    EXPECT_EQ(source, 1);
}

// The mouse over a cell names its row and column as the run's raster holds
// the cell, with the density the raster holds there; a click selects the
// same row in the charts' combo box.
TEST_F(ViewerScales, TheViewerTheChartsAndTheRastersNumberRowsAlike) {
    const auto cell = [](int r, int c) { return std::to_string(4 * c + 2) + " " + std::to_string(4 * r + 2); };
    // Built a piece at a time: the optimiser misreads a short literal's sum
    // as overlapping copies.
    const auto dumpFile = [](std::size_t k) {
        std::string name = "dump";
        name += std::to_string(k);
        name += ".txt";
        return name;
    };
    const std::vector<std::pair<int, int>> cells = {{0, 0}, {1, 0}, {0, 1}, {3, 6}};
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const std::string at = cell(cells[k].first, cells[k].second);
        lines.insert(lines.end(), {"mouse OutputsViewer.OutputImage " + at + " move", "mouse OutputsViewer.OutputImage " + at + " left",
                                   "dump " + dumpFile(k)});
    }
    const ProgramResult run = play(lines);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto densities = raster(3);
    ASSERT_NE(densities[1][0], densities[2][0]);  // rows told apart by their densities
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const auto [r, c] = cells[k];
        SCOPED_TRACE("row " + std::to_string(r) + ", column " + std::to_string(c));
        auto d = dumpValues(dir.read(dumpFile(k)));
        EXPECT_EQ(d["OutputsViewer.SelRow_y.Caption"], std::to_string(r));
        EXPECT_EQ(d["OutputsViewer.SelCol_x.Caption"], std::to_string(c));
        EXPECT_EQ(d["OutputsViewer.CellDensity.Caption"], std::to_string(densities[r][c]));
        EXPECT_EQ(d["FrictionForm.ActiveRow.ItemIndex"], d["OutputsViewer.SelRow_y.Caption"]);
        EXPECT_EQ(d["FrictionForm.ActiveCol.ItemIndex"], d["OutputsViewer.SelCol_x.Caption"]);
        EXPECT_EQ(d["FrictionForm.MessageBar.Text"], "Cell (" + std::to_string(r) + "," + std::to_string(c) + ")");
    }
}

}  // namespace
