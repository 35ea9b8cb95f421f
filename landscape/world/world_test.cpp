/*
 * Checks how a World is built from small maps and settings: which cells stay, how they are
 * numbered and linked, what the rasters hold, and how conversion tables and globals come and go.
 * Most tests put their files into a scratch directory, run the build's steps up to the neighbour
 * links and then inspect the World directly. Globals such as NumLayers and PreviousNumLayers
 * outlive a World, so a test that depends on them sets them itself or relies on the previous one
 * having put them back.
 */
#include "world/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/globals.h"

namespace tarnwick {
namespace {

// The fixture world "1 1 -9999" / "1 1 1", built step by step.
struct SmallWorld : ::testing::Test {
    // The order of the members matters: the files need the directory first, and the World takes
    // the address of the window, which must therefore be built before it and destroyed after it.
    test_support::WorldDirectory dir;
    test_support::RecordingObserver window;
    World world{&window};

    void SetUp() override {
        dir.fixture("world_2x3.txt");
        dir.fixture("present_2x3.asc");
        // A failed ASSERT in SetUp keeps the test's body from running, so the tests can use the
        // cells without checking the build again.
        ASSERT_TRUE(test_support::buildUpToNeighbours(world, "world_2x3.txt"));
    }
    cell* at(int r, int c) { return world.WorldMatrix.at(r, c); }
};

// Of the 2 x 3 = 6 cells, (0, 2) holds the nodata value and goes. The numbering closes the gap:
// (1, 0) gets index 2, not the 3 of its place in the full grid.
TEST_F(SmallWorld, UsableCellsAreNumberedRowByRow) {
    EXPECT_EQ(world.NumCells, 6);
    EXPECT_EQ(world.NumUsableCells, 5);
    EXPECT_EQ(world.NumRemovedCells, 1);
    EXPECT_EQ(at(0, 2), nullptr);
    const std::vector<cell*> order{at(0, 0), at(0, 1), at(1, 0), at(1, 1), at(1, 2)};
    EXPECT_EQ(world.UsableCells, order);
    // The loop below indexes the store up to 4, so a wrong count has to stop the test here.
    ASSERT_EQ(world.StateDataBase->count(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(order[k]->demeIndex, k);
        EXPECT_EQ((*world.StateDataBase)[k], order[k]->history);
        // Cell and history point at each other, and the store lists the histories in the order of
        // the cells.
        EXPECT_EQ(order[k]->history->owner, order[k]);
        EXPECT_EQ(order[k]->history->cellRow, -1);
    }
    EXPECT_EQ(window.calls, (std::vector<std::string>{"NbActiveCells 5", "ActivNbrRow 2", "ActivNbrCol 3"}));
}

// A null link has two causes here, the edge of the grid and a removed cell. Wrapped columns would
// make (1, 2) the west neighbour of (1, 0), which must have none.
TEST_F(SmallWorld, NeighboursNeverWrap) {
    cell* c = at(0, 1);
    EXPECT_EQ(c->east, nullptr);  // removed
    EXPECT_EQ(c->north, nullptr);
    EXPECT_EQ(c->northEast, nullptr);
    EXPECT_EQ(c->northWest, nullptr);
    EXPECT_EQ(c->west, at(0, 0));
    EXPECT_EQ(c->south, at(1, 1));
    EXPECT_EQ(c->southWest, at(1, 0));
    EXPECT_EQ(c->southEast, at(1, 2));
    EXPECT_TRUE(c->isBorderCell());
    EXPECT_EQ(at(0, 0)->west, nullptr);
    EXPECT_EQ(at(1, 0)->west, nullptr);
    EXPECT_EQ(at(1, 2)->east, nullptr);
    EXPECT_EQ(at(1, 2)->north, nullptr);  // removed
    EXPECT_EQ(at(1, 2)->northWest, at(0, 1));
    EXPECT_EQ(at(1, 1)->south, nullptr);
}

TEST_F(SmallWorld, TheGlobalsPointAtTheWorld) {
    EXPECT_EQ(TheWorld, &world);
    EXPECT_EQ(WorldMatrixPtr, &world.WorldMatrix);
    EXPECT_EQ(StateDBPtr, world.StateDataBase.get());
    EXPECT_EQ(GlobalSettings, &world.Settings);
    EXPECT_EQ(NumRowsGlobal, 2);
    EXPECT_EQ(NumColsGlobal, 3);
    EXPECT_EQ(CurrentGeneration, 0);
    EXPECT_EQ(CurrentTime, -100);
    // One value for each generation from 0 to 4, both ends included, makes 5.
    EXPECT_EQ(at(1, 2)->history->layers[0].individuals.getLength(), 5);  // EndTime 4
}

TEST_F(SmallWorld, DensityMigrationAndOccupationRasters) {
    std::filesystem::create_directory("ascii");
    // The value comes first and the generation second: 7 individuals at generation 2. The
    // immigrants from west and north add up to 3 + 2 = 5 in the migration raster, and the
    // occupation raster turns the 7 into 1.
    at(1, 1)->history->layers[0].individuals.set(7, 2);
    at(1, 1)->history->layers[0].immigrantsFromWest.set(3, 2);
    at(1, 1)->history->layers[0].immigrantsFromNorth.set(2, 2);
    ImportExportUtils& io = world.IOUtils;
    EXPECT_TRUE(io.writeDensityASCII(world.WorldMatrix, world.Settings, 0, 0));
    EXPECT_TRUE(io.writeDensityASCII(world.WorldMatrix, world.Settings, 2, 0));
    EXPECT_TRUE(io.writeMigrationASCII(world.WorldMatrix, world.Settings, 2, 0));
    EXPECT_TRUE(io.writeOccupationASCII(world.WorldMatrix, world.Settings, 2, 0));
    const std::string header = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
    // Generation 0 was left alone and stays 0 everywhere. The removed cell is written as the
    // nodata value, and a blank follows the last value of a row too.
    EXPECT_EQ(dir.read("ascii/density_g0.asc"), header + "0 0 -9999 \n0 0 0 \n");
    EXPECT_EQ(dir.read("ascii/density_g2.asc"), header + "0 0 -9999 \n0 7 0 \n");
    EXPECT_EQ(dir.read("ascii/migration_g2.asc"), header + "0 0 -9999 \n0 5 0 \n");
    EXPECT_EQ(dir.read("ascii/occupation_g2.asc"), header + "0 0 -9999 \n0 1 0 \n");
}

// A missing folder counts as success: the writer gives true, yet neither creates the folder nor
// writes a file.
TEST_F(SmallWorld, ARasterWithoutItsFolderIsNotWritten) {
    EXPECT_TRUE(world.IOUtils.writeDensityASCII(world.WorldMatrix, world.Settings, 0, 0));
    EXPECT_FALSE(dir.exists("ascii"));
}

TEST_F(SmallWorld, ReleasingTheGridEmptiesTheListOfUsableCells) {
    EXPECT_TRUE(world.DesAllocateCells());
    EXPECT_TRUE(world.UsableCells.empty());
    EXPECT_FALSE(world.WorldMatrix.exists());
    // A second release finds no grid and says so with false.
    EXPECT_FALSE(world.DesAllocateCells());
}

TEST_F(SmallWorld, CoastAdaptation) {
    at(1, 1)->isCoast = true;
    world.BeginCoastAdaptation();
    // During the adaptation only the coast cell is accessible; ending it opens all the usable
    // cells again.
    for (cell* c : world.UsableCells) EXPECT_EQ(c->accessible, c == at(1, 1));
    world.EndCoastAdaptation();
    for (cell* c : world.UsableCells) EXPECT_TRUE(c->accessible);
}

TEST(TwoLayers, RasterNamesCarryTheLayer) {
    test_support::WorldDirectory dir;
    dir.fixture("present_2x3.asc");
    // The added line follows the DoublePopulationMode = 0 that worldSettings writes itself, so the
    // later value has to win for two layers to appear.
    dir.write("two.txt", test_support::worldSettings("present_2x3.asc", 1, "DoublePopulationMode = 1\n"));
    World world;
    ASSERT_TRUE(test_support::buildUpToNeighbours(world, "two.txt"));
    EXPECT_EQ(world.WorldMatrix(0, 0)->numLayers(), 2);
    EXPECT_EQ(world.conversionTableLayers(), 2);
    world.WorldMatrix(1, 1)->history->layers[1].individuals.set(4, 0);
    std::filesystem::create_directory("ascii");
    world.IOUtils.writeDensityASCII(world.WorldMatrix, world.Settings, 0, 0);
    world.IOUtils.writeOccupationASCII(world.WorldMatrix, world.Settings, 0, 1);
    EXPECT_TRUE(dir.exists("ascii/density_P1_g0.asc"));
    EXPECT_FALSE(dir.exists("ascii/density_g0.asc"));
    // The last line is row 1, where only the middle cell has individuals in the second layer; its
    // 4 show as 1.
    EXPECT_EQ(test_support::splitLines(dir.read("ascii/occupation_P2_g0.asc")).back(), "0 1 0 ");
    // The global would otherwise stay at 2 for later tests. LookupsAnswerNoEntryOutsideTheTables
    // creates its tables without reading any settings and expects a single layer.
    NumLayers = 1;
}

struct RemovalCase {
    const char* name;
    std::string settings;
    std::vector<std::pair<int, int>> kept;
};

TEST(NoDataRemoval, EachValueAgainstItsOwnMap) {
    const RemovalCase cases[] = {
        {"the present map alone", "", {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}},
        // The LGM map decides: (0, 2) has an LGM ID only, (0, 1) a present one.
        {"with an LGM map", "LGMVegetationFile = lgm_2x3.asc\n", {{0, 0}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
        // The altitude map's nodata value is -1: its -9999 at (1, 0) is an
        // altitude, its -1 at (0, 1) is none.
        {"an altitude map of its own nodata value", "AltitudeTopoFile = altitude_2x3.asc\n",
         {{0, 0}, {1, 0}, {1, 1}, {1, 2}}},
    };
    for (const RemovalCase& c : cases) {
        test_support::WorldDirectory dir;
        // All three maps are copied for every case, so the settings alone decide which ones take
        // part.
        for (const char* f : {"present_2x3.asc", "lgm_2x3.asc", "altitude_2x3.asc"}) dir.fixture(f);
        dir.write("s.txt", test_support::worldSettings("present_2x3.asc", 1, c.settings));
        World world;
        ASSERT_TRUE(test_support::buildUpToNeighbours(world, "s.txt")) << c.name;
        std::vector<std::pair<int, int>> kept;
        for (cell* k : world.UsableCells) kept.push_back({k->row, k->col});
        // Comparing the whole list checks the order, row by row, along with the choice of cells.
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST(NoDataRemoval, DefaultAltitudeAndRoughnessMeetANodataValueOfTheirOwn) {
    struct Case {
        int nodata;
        const char* maps;
        int kept;
    };
    // 1.0 is the altitude of every cell without an altitude map, 0.1 the
    // roughness without a roughness map; a roughness map keeps them all.
    for (Case c : {Case{1, "", 0}, Case{1, "RoughnessTopoFile = rough.asc\n", 0}, Case{0, "", 6},
                   Case{1, "AltitudeTopoFile = alt.asc\n", 6}}) {
        // The vegetation IDs 2 to 7 never equal the nodata values 1 and 0, so only the defaults
        // can remove a cell. With 1, the default altitude 1.0 matches and none of the six stay,
        // unless an altitude map replaces it. With 0 all six stay, although 0.1 cut to a whole
        // number would match.
        test_support::WorldDirectory dir;
        dir.write("veg.asc", test_support::asciiGrid({"2 3 4", "5 6 7"}, c.nodata));
        dir.write("alt.asc", test_support::asciiGrid({"9 9 9", "9 9 9"}, -9999));
        dir.write("rough.asc", test_support::asciiGrid({"5 5 5", "5 5 5"}, -9999));
        dir.write("s.txt", test_support::worldSettings("veg.asc", 1, c.maps));
        World world;
        ASSERT_TRUE(test_support::buildUpToNeighbours(world, "s.txt"));
        EXPECT_EQ(world.NumUsableCells, c.kept) << c.nodata << " " << c.maps;
    }
}

// The cells of a grid lie together; a long run of removed ones (a sea) gives
// its memory back, and the cells on either side keep what the maps gave
// them, through a second build too.
TEST(NoDataRemoval, ARunOfRemovedCellsLeavesTheOthersWhole) {
    std::string row;
    for (int c = 0; c < 600; ++c) {
        if (c) row += ' ';
        // Columns 100 to 499 are nodata, which leaves 200 cells in a row and 400 in the two rows.
        // The IDs run from 1 to 7 by column, so a cell that took over another's values would
        // mostly show it: column 99 has 2, column 500 has 4.
        row += std::to_string(c >= 100 && c < 500 ? -9999 : 1 + c % 7);
    }
    test_support::WorldDirectory dir;
    dir.write("veg.asc", test_support::asciiGrid({row, row}));
    dir.write("s.txt", test_support::worldSettings("veg.asc", 1));
    World world;
    // The second round builds on the same World, so the grid, store and tables of the first have
    // to be replaced.
    for (int build = 0; build < 2; ++build) {
        ASSERT_TRUE(test_support::buildUpToNeighbours(world, "s.txt")) << build;
        ASSERT_EQ(world.NumUsableCells, 400) << build;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 600; ++c) {
                const cell* here = world.WorldMatrix.at(r, c);
                if (c >= 100 && c < 500) {
                    EXPECT_EQ(here, nullptr) << r << " " << c;
                    continue;
                }
                // The checks below go through the pointer, so a missing cell must end the test.
                ASSERT_NE(here, nullptr) << r << " " << c;
                EXPECT_EQ(here->row, r);
                EXPECT_EQ(here->col, c);
                EXPECT_EQ(here->presentVegetation, 1 + c % 7) << r << " " << c;
                EXPECT_EQ(here->history, world.StateDataBase->histories[here->demeIndex]);
                EXPECT_EQ(here->history->owner, here);
            }
        // The cells beside the gap have no link across it, while (1, 500) still finds its
        // neighbour in the row above.
        EXPECT_EQ(world.WorldMatrix.at(0, 99)->east, nullptr);
        EXPECT_EQ(world.WorldMatrix.at(1, 500)->west, nullptr);
        EXPECT_EQ(world.WorldMatrix.at(1, 500)->north, world.WorldMatrix.at(0, 500));
    }
}

TEST(ConversionTables, LookupsAnswerNoEntryOutsideTheTables) {
    test_support::WorldDirectory dir;
    World world;
    EXPECT_EQ(world.vegetationK(0, 3), -1);  // no tables yet
    world.CreateConversionTables();
    world.Veg2K[0][3] = 40;
    world.Veg2F[0][10000] = 0.5f;
    world.Veg2m[0][0] = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(world.vegetationK(0, 3), 40);
    // ID 4 lies inside the table but was never set, so a new table must already answer -1.
    EXPECT_EQ(world.vegetationK(0, 4), -1);
    EXPECT_EQ(world.vegetationF(0, 10000), 0.5f);
    EXPECT_EQ(world.vegetationM(0, 0)[3], 0.4f);
    // The IDs 0 and 10000 used above are the ends of the range; -1 and 10001 lie just outside it.
    for (int id : {-9999, -1, 10001}) {
        EXPECT_EQ(world.vegetationK(0, id), -1) << id;
        EXPECT_EQ(world.vegetationF(0, id), -1.0f) << id;
        EXPECT_EQ(world.vegetationM(0, id), (std::array<float, 4>{-1, -1, -1, -1})) << id;
    }
    EXPECT_EQ(world.vegetationK(1, 3), -1);  // one layer
}

TEST(ConversionTables, ReleasedByTheLayerCountTheyWereMadeWith) {
    test_support::WorldDirectory dir;
    // No veg.asc is written, because this test only reads settings and makes tables; it never
    // opens a map.
    dir.write("one.txt", test_support::worldSettings("veg.asc", 1));
    dir.write("two.txt", test_support::worldSettings("veg.asc", 1, "DoublePopulationMode = 1\n"));
    World world;
    // Earlier tests may have left another value in this global.
    PreviousNumLayers = 0;
    world.Settings.readInputFile("one.txt", 1);
    world.CreateConversionTables();
    // The window re-reads for a rebuild: PreviousNumLayers now says 1, and
    // NumLayers 2 while the tables still have one layer.
    world.Settings.readInputFile("two.txt", 1);
    EXPECT_EQ(world.conversionTableLayers(), 1);
    world.FreeConversionTables();
    EXPECT_EQ(world.conversionTableLayers(), 0);
    world.CreateConversionTables();
    EXPECT_EQ(world.conversionTableLayers(), 2);
    world.Settings.readInputFile("one.txt", 1);
    // Made without freeing the two-layer tables first: the new ones must take their place, and
    // layer 1 must then answer as absent.
    world.CreateConversionTables();
    EXPECT_EQ(world.conversionTableLayers(), 1);
    EXPECT_EQ(world.vegetationK(1, 0), -1);
}

// The inner block ends the World's life while the test goes on. The globals that pointed into it
// must then be null, and its layer count must remain in PreviousNumLayers.
TEST(WorldLifecycle, ASecondWorldReleasesTheGlobalsOfTheFirst) {
    test_support::WorldDirectory dir;
    dir.fixture("world_2x3.txt");
    dir.fixture("present_2x3.asc");
    {
        World world;
        ASSERT_TRUE(test_support::buildUpToNeighbours(world, "world_2x3.txt"));
        ASSERT_EQ(TheWorld, &world);
    }
    EXPECT_EQ(TheWorld, nullptr);
    EXPECT_EQ(GlobalSettings, nullptr);
    EXPECT_EQ(PreviousNumLayers, 1);
}

}  // namespace
}  // namespace tarnwick
