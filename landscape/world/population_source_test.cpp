/*
 * Checks how sources are read, sorted and placed, by way of a whole 2 x 2 world. Each test calls
 * build once, then load, which writes the text as sources.txt and takes it through reading,
 * sorting and the placement for generation 0; the results are read back from the sources, the
 * cells and the log. The layer count and the current generation are globals that outlast a test,
 * so they are put back afterwards.
 */
#include "world/population_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/world.h"

namespace tarnwick {
namespace {

using test_support::hasLine;

// The worked 2 x 2 world, built; cells of 1 x 1 from (0, 0) to (2, 2).
struct Sources : ::testing::Test {
    test_support::WorldDirectory dir;
    World world;

    // The text is appended to the fixture's own settings. A failed ASSERT leaves only this
    // function, so the test itself runs on, marked as failed.
    void build(const std::string& settings = "") {
        dir.fixtureFiles("run_2x2");
        dir.append("settings.txt", settings);
        ASSERT_TRUE(test_support::buildWorld(world));
    }
    // Reads and sorts the sources of the text, and places those of time 0.
    bool load(const std::string& text) {
        dir.write("sources.txt", text);
        // Placement goes on from nextSource, so it must be back at the first source before a new
        // list is placed.
        world.IOUtils.PopVector.nextSource = 0;
        if (!world.UpdateSources()) return false;
        world.SortSourcesByExpansionTime();
        world.CheckSource(0);
        return true;
    }
    PopulationSource& source(int k) { return world.IOUtils.PopVector[k]; }
    int count(int r, int c, int layer = 0) { return world.WorldMatrix(r, c)->states[layer]._N_POP; }
    void TearDown() override { NumLayers = 1; }
};

TEST_F(Sources, NamesOfAnyLengthAndFieldsAcrossLines) {
    build();
    const std::string name150(150, 'n');
    const std::string name12000(12000, 'm');
    // The first source is spread over three lines, and the second begins on the line where the
    // first ends.
    ASSERT_TRUE(load("2\n" + name150 + "\t3\n1.5 0.5\n0 0 0 0 0 0 " + name12000 + " 4 0.5 1.5 0 0 0 0.25 0 0"));
    EXPECT_EQ(source(0).name.c_str(), name150);
    EXPECT_EQ(source(0).initialSize, 3);
    // The name is cut to the longest text, and the 4 after it still reads as the size, so the cut
    // part does not spill into the next field.
    EXPECT_EQ(source(1).name.length(), my_string::max_length);
    EXPECT_EQ(source(1).initialSize, 4);
    EXPECT_EQ(source(1).latitude, 0.5f);
    EXPECT_EQ(source(1).migrationBeforeExpansion, 0.25f);
    EXPECT_EQ(world.Settings.numberOfSources, 2);
    // Rows count from the top: latitude 1.5 is in row 0, latitude 0.5 in row 1.
    EXPECT_EQ(count(0, 0), 3);
    EXPECT_EQ(count(1, 1), 4);
}

TEST_F(Sources, TheLogLineOfEachSource) {
    build("TauValue = 10\n");
    // Two sources in layer 0 bring in the bottleneck check, which the duration of 5 passes against
    // the TauValue of 10.
    ASSERT_TRUE(load("2\nA 3 1.5 0.5 100 5 30 0.1 0 0\nB 4 0.5 1.5 0 0 0 0 0 0\n"));
    const std::vector<std::string> log = dir.logLines();
    EXPECT_TRUE(hasLine(log, "The number of population source is 2"));
    EXPECT_TRUE(hasLine(log,
                        "ID: A, Initial density: 3, Lat: 1.5, Long: 0.5, Initial size: 3, Long: 0.5, Source "
                        "size before the expansion: 100, Duration of the bottleneck: 5, Source size before the "
                        "bottleneck: 30, Migration from this source before the expansion:0.1"));
    EXPECT_TRUE(hasLine(log,
                        "ID: B, Initial density: 4, Lat: 0.5, Long: 1.5, Initial size: 4, Long: 1.5, No resize "
                        "before the expansion: 0, No bottleneck: 0, Migration from this source before the "
                        "expansion:0"));
}

TEST_F(Sources, SortedByAnExchangeSort) {
    build(std::string("DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\n"));
    // Times 1, 1, 0: the exchange with the last leaves y before x.
    ASSERT_TRUE(load("3\nx 1 1.5 0.5 0 0 0 0 1 1\ny 1 1.5 0.5 0 0 0 0 1 1\nz 1 1.5 0.5 0 0 0 0 0 0\n"));
    EXPECT_EQ(source(0).name, "z");
    EXPECT_EQ(source(1).name, "y");
    EXPECT_EQ(source(2).name, "x");
    // Only z has time 0, so placement stops after one source. The cell's sourceNumber counts from
    // 1 in the sorted order.
    EXPECT_EQ(world.IOUtils.PopVector.nextSource, 1);
    EXPECT_EQ(world.WorldMatrix(0, 0)->sourceNumber[0], 1);
}

TEST_F(Sources, PlacesOnTheGridsEdges) {
    build();
    // The lower-left corner is column 0 and the last row; the upper and
    // right edges belong to the first row and the last column.
    ASSERT_TRUE(load("4\nA 1 0 0 0 0 0 0 0 0\nB 2 2 2 0 0 0 0 0 0\nC 3 2 0.5 0 0 0 0 0 0\nD 4 2.01 1 0 0 0 0 0 0\n"));
    EXPECT_EQ(count(1, 0), 1);
    EXPECT_EQ(count(0, 1), 2);
    EXPECT_EQ(count(0, 0), 3);
    // B lies on the upper right corner, and index 1 is row 0, column 1.
    EXPECT_EQ(source(1).cellDemeIndex, 1);
    EXPECT_EQ(source(3).cellDemeIndex, -1);
    EXPECT_TRUE(hasLine(dir.logLines(),
                        " ERROR: {ImportExportUtils::readGeoPopDensity(...)} [the population 'D' is out of World "
                        "coordinates!]"));
    // D counts as tried although it was placed nowhere.
    EXPECT_EQ(world.IOUtils.PopVector.nextSource, 4);
}

TEST_F(Sources, ALaterSourceInTheSameCellReplacesTheEarlier) {
    build();
    ASSERT_TRUE(load("2\nA 7 1.5 0.5 0 0 0 0 0 0\nB 9 1.2 0.2 0 0 0 0 0 0\n"));
    // The count is 9 and not 16: the second source replaces the first instead of adding to it.
    EXPECT_EQ(count(0, 0), 9);
    EXPECT_EQ(world.WorldMatrix(0, 0)->sourceNumber[0], 2);
}

TEST_F(Sources, SecondLayerSources) {
    build("DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\n");
    // At time 0 straight into the second layer; later, up to what the first
    // layer of the cell holds.
    ASSERT_TRUE(load("3\nA 7 1.5 0.5 0 0 0 0 0 0\nB 5 0.5 0.5 0 0 0 0 1 0\nC 20 1.5 0.5 0 0 0 0 1 2\n"));
    EXPECT_EQ(count(1, 0, 1), 5);
    EXPECT_EQ(world.WorldMatrix(1, 0)->sourceNumber[1], 2);
    // No generation is simulated here, so the clock is moved by hand to the time at which C
    // enters.
    CurrentGeneration = 2;
    world.CheckSource(2);
    // C asks for 20, but layer 0 of its cell holds 7. All 7 move to layer 1 and leave layer 0
    // empty, and the history records them as a migration between the layers.
    EXPECT_EQ(count(0, 0, 1), 7);
    EXPECT_EQ(count(0, 0, 0), 0);
    EXPECT_EQ(world.WorldMatrix(0, 0)->getDensity(2, 1), 7);
    EXPECT_EQ(world.WorldMatrix(0, 0)->getDensity(2, 0), 0);
    EXPECT_EQ(world.WorldMatrix(0, 0)->history->get_migrBetweenDemes(0, 1, 2), 7);
    EXPECT_TRUE(hasLine(dir.logLines(),
                        "New source C is generated from 7 individuals from layer 0 at time 2 "
                        "(Ancestral density before: 7, after: 0 )"));
    CurrentGeneration = 0;
}

}  // namespace
}  // namespace tarnwick
