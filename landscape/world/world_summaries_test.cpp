/*
 * Checks the run summaries and the arrival-cell list against figures worked by hand on a 2 x 2
 * world. The fixtures write the input files, build the world and simulate it, and the tests then
 * read the results, often several times from one run. The two-layer tests switch growth and
 * migration off, so that only the mixing between layers changes the densities. They also change
 * the global NumLayers, which has to be put back to 1 for the tests that follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {
namespace {

using test_support::hasLine;
using Lines = std::vector<std::string>;

// The worked 2 x 2 run of model 1: arrivals NW 0, NE 1, SW 1, SE 3; at
// generation 3 the migration raster is "1 3 " / "2 1 ".
struct Summaries : ::testing::Test {
    // Declared before world, so the directory is there first and outlives it.
    test_support::WorldDirectory dir;
    World world;

    void SetUp() override { dir.fixtureFiles("run_2x2"); }
    // Settings must be complete before the build, and a line added at the end takes effect over
    // the fixture's. A failed ASSERT leaves only this function when a test body calls it; within
    // SetUp it also keeps the test body from running.
    void run(const std::string& settings = "") {
        dir.append("settings.txt", settings);
        ASSERT_TRUE(test_support::buildWorld(world));
        ASSERT_TRUE(test_support::simulateWorld(world));
    }
    // Writes the arrival-cell file and its setting, and reads it.
    bool arrivals(const std::string& name, const std::string& content) {
        // The setting goes straight into the map of the built world, so one run serves as many
        // lists as a test needs. Clearing why leaves it empty after a list that succeeds.
        dir.write(name, content);
        world.Settings.mapParameter["ArrivalCellFile"] = name.c_str();
        why.clear();
        return world.ReadAndWriteArrivalCell(&why);
    }
    // Why the last arrivals stopped.
    std::string why;
};

TEST_F(Summaries, ColonisationDatesAndMigrantsOfTheWorkedRun) {
    run();
    // The south-east cell is the last one reached, by a migrant from the north-east cell.
    EXPECT_EQ(world.GetEntireColonizationDate(0), 3);
    // The source's cell lies on the edge.
    EXPECT_EQ(world.GetEdgeColonizationDate(0), 0);
    // 7 immigrants at generation 3 over 4 cells.
    EXPECT_EQ(world.GetMeanMigrants(0), 1.75f);
}

TEST_F(Summaries, ASourceCellAloneNeverSpreads) {
    // Its cell lies on the edge, and only generation 0 holds it.
    run("MigrationRate = 0\n");
    // The three empty cells stand at -1 and leave the maximum at the source's 0.
    EXPECT_EQ(world.GetEntireColonizationDate(0), 0);
    EXPECT_EQ(world.GetEdgeColonizationDate(0), 0);
    EXPECT_EQ(world.GetMeanMigrants(0), 0.0f);
}

TEST_F(Summaries, ArrivalTimesOfListedPlaces) {
    run();
    EXPECT_TRUE(arrivals("run.col", "2\nA 0 1.5 0.5 0\nB 0 0.5 1.5 0\n"));
    // The northing comes before the easting: A at 1.5, 0.5 is the north-west cell and B at 0.5,
    // 1.5 the south-east one.
    EXPECT_EQ(dir.read("run_output.txt"), "TIMES OF ARRIVAL\nA : 0\nB : 3\n");
    // A ".col" in another case is none: the output has no stem.
    EXPECT_TRUE(arrivals("run.COL", "1\nA 0 1.5 0.5 0\n"));
    EXPECT_EQ(dir.read("_output.txt"), "TIMES OF ARRIVAL\nA : 0\n");
    // Blanks, tabs and carriage returns, what follows the count, and the
    // east and north edges (the last column, the first row).
    EXPECT_TRUE(arrivals("edges.col", "3 places\r\n \tE 0 2 2 0\r\nN 0 2.0 0.5 7\nS 0 0 0 0\n"));
    // E at 2, 2 falls into the north-east cell (arrival 1), N at northing 2 into the north-west
    // one (0) and S at 0, 0 into the south-west one (1). The fifth number, 7 for N, changes
    // nothing.
    EXPECT_EQ(dir.read("edges_output.txt"), "TIMES OF ARRIVAL\nE : 1\nN : 0\nS : 1\n");
}

TEST_F(Summaries, APlaceNeverReachedArrivesAtMinusOne) {
    run("MigrationRate = 0\n");
    EXPECT_TRUE(arrivals("run.col", "1\nB 0 0.5 1.5 0\n"));
    EXPECT_EQ(dir.read("run_output.txt"), "TIMES OF ARRIVAL\nB : -1\n");
}

TEST_F(Summaries, ArrivalCellFileProblems) {
    struct Case {
        const char* what;
        std::string content;
        bool result;
        std::string output;  // after the title line
        // Empty where no log line is looked for.
        std::string logLine;
        std::string why = "";  // the reason given back, when checked
    };
    const std::string OffMap = " ERROR: {TDemeCollection::ReadAndWriteArrivalCell()} [the cell 'X' is out of World "
                               "coordinates!]";
    const std::string Outside = "the place X on line 3 of 'places.col' lies outside the world (easting ";
    // Two columns and two rows of size 1 from the corner 0, 0 end at 2.
    const std::string Span = "; the map covers eastings 0 to 2 and northings 0 to 2)";
    const Case cases[] = {
        {"west of the map", "2\nA 0 1.5 0.5 0\nX 0 1.5 -0.1 0\n", false, "A : 0\n", OffMap,
         Outside + "-0.1, northing 1.5" + Span},
        {"east of the map", "2\nA 0 1.5 0.5 0\nX 0 1.5 2.1 0\n", false, "A : 0\n", OffMap,
         Outside + "2.1, northing 1.5" + Span},
        {"south of the map", "2\nA 0 1.5 0.5 0\nX 0 -1 0.5 0\n", false, "A : 0\n", OffMap,
         Outside + "0.5, northing -1" + Span},
        {"north of the map", "3\nA 0 1.5 0.5 0\nX 0 2.5 0.5 0\nB 0 0.5 1.5 0\n", false, "A : 0\n", OffMap,
         Outside + "0.5, northing 2.5" + Span},
        {"a layer that does not exist", "3\nA 0 1.5 0.5 0\nX 1 1.5 0.5 0\nB 0 0.5 1.5 0\n", false, "A : 0\n",
         "ERROR:{DemeCollection::ReadAndWriteArrivalCell()}:[the no of deme # X does not exist!]",
         "the place X on line 3 of 'places.col' lies in layer 1, which the world does not have"},
        {"a negative layer", "2\nA 0 1.5 0.5 0\nX -1 1.5 0.5 0\n", false, "A : 0\n",
         "ERROR:{DemeCollection::ReadAndWriteArrivalCell()}:[the no of deme # X does not exist!]"},
        {"a removed cell", "2\nA 0 1.5 0.5 0\nX 0 0.5 0.5 0\n", false, "A : 0\n",
         "ERROR:{DemeCollection::ReadAndWriteArrivalCell()}:[the cell named X' falls on a uninstanciated cell!]",
         "the place X on line 3 of 'places.col' lies on no cell of the world (row 2, column 1)"},
        {"four fields", "2\nA 0 1.5 0.5 0\nX 0 1.5 0.5\nB 0 0.5 1.5 0\n", false, "A : 0\n",
         " ERROR: {World::ReadAndWriteArrivalCell()} [Line 3 of the arrival-cell file 'places.col': its fifth number "
         "is missing (a place line holds a name, a layer, a northing, an easting and a number)]"},
        {"a field that is no number", "1\nX 0 north 0.5 0\n", false, "",
         " ERROR: {World::ReadAndWriteArrivalCell()} [Line 2 of the arrival-cell file 'places.col': its northing "
         "'north' is not a finite decimal number (a place line holds a name, a layer, a northing, an easting and a "
         "number)]"},
        {"a layer with a fraction", "1\nX 0.5 1.5 0.5 0\n", false, "",
         " ERROR: {World::ReadAndWriteArrivalCell()} [Line 2 of the arrival-cell file 'places.col': its layer '0.5' "
         "is not a decimal integer within an int (a place line holds a name, a layer, a northing, an easting and a "
         "number)]"},
        {"a hexadecimal easting", "1\nX 0 1.5 0x1 0\n", false, "",
         " ERROR: {World::ReadAndWriteArrivalCell()} [Line 2 of the arrival-cell file 'places.col': its easting "
         "'0x1' is not a finite decimal number (a place line holds a name, a layer, a northing, an easting and a "
         "number)]"},
        {"an integral real layer and count", "1.0\nA 0e0 1.5 0.5 0\n", true, "A : 0\n", ""},
        {"fewer places than announced", "3\nA 0 1.5 0.5 0\nB 0 0.5 1.5 0\n", false, "A : 0\nB : 3\n",
         " ERROR: {World::ReadAndWriteArrivalCell()} [the file 'places.col' announces 3 places but holds 2]"},
        {"no count", "places\nA 0 1.5 0.5 0\n", false, "",
         " ERROR: {World::ReadAndWriteArrivalCell()} [Line 1 of the arrival-cell file 'places.col': its number of "
         "places 'places' is not a decimal integer within an int]"},
        {"a place beyond the count", "1\nA 0 1.5 0.5 0\n\nX 5 1.5 0.5 0\n", false, "A : 0\n",
         " ERROR: {World::ReadAndWriteArrivalCell()} [line 4 of 'places.col' holds a place beyond the 1 that the file "
         "announces on its first line]",
         "line 4 of 'places.col' holds a place beyond the 1 that the file announces on its first line"},
        {"blank lines after the places", "1\nA 0 1.5 0.5 0\n\n \t\n", true, "A : 0\n", ""},
    };
    // Written before the run because the build reads it. Its no-data value in the second row takes
    // the south-west cell out of the world, which the case of the removed cell needs.
    dir.write("present.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n1 2\n"
                             "-9999 1\n");
    run();
    for (const Case& c : cases) {
        EXPECT_EQ(arrivals("places.col", c.content), c.result) << c.what;
        // The file is truncated at each call, so it holds the lines of this case alone, also after
        // a refusal.
        EXPECT_EQ(dir.read("places_output.txt"), "TIMES OF ARRIVAL\n" + c.output) << c.what;
        if (!c.logLine.empty()) {
            EXPECT_TRUE(hasLine(dir.logLines(), c.logLine)) << c.what;
        }
        if (!c.why.empty()) {
            EXPECT_EQ(why, c.why) << c.what;
        }
    }
    // A file that cannot be opened still gives the title and true.
    world.Settings.mapParameter["ArrivalCellFile"] = "nowhere.col";
    EXPECT_TRUE(world.ReadAndWriteArrivalCell());
    EXPECT_EQ(dir.read("nowhere_output.txt"), "TIMES OF ARRIVAL\n");
    EXPECT_NE(dir.log().find("\nthe .col file has not been read\n"), std::string::npos);
    world.Settings.mapParameter.erase("ArrivalCellFile");
    // The missing setting throws at the first statement, before an output file is opened.
    EXPECT_EQ(test_support::thrownTarnwickMessage([&] { world.ReadAndWriteArrivalCell(); }),
              "The parameter 'ArrivalCellFile' is not defined in the inputfile!");
}

// Two layers under model 21 without migration and growth, mixing with both
// factors 1. NW holds 10 and 10 (sources S1, S2), NE 10 and 30 (S3, S4);
// S2, the second source, leaves NW out of the interdeme migrants.
const std::string TwoLayerSources =
    "4\nS1 10 1.5 0.5 0 0 0 0 0 0\nS2 10 1.5 0.5 0 0 0 0 1 0\nS3 10 1.5 1.5 0 0 0 0 0 0\nS4 30 1.5 1.5 0 0 0 0 1 0\n";
// The second layer uses the capacity and friction lists of the first. The demographic model is
// left out, for each test to append its own.
const std::string TwoLayerSettings =
    "DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\nMigrationRate = 0\n"
    "MigrationRate_P2 = 0\n"
    "GrowthRate = 0\nGrowthRate_P2 = 0\nMigrRate_P1_to_P2 = 1\nMigrRate_P2_to_P1 = 1\n";

// The base SetUp lays out the files first; the four sources then replace its single one, before
// the run reads them.
struct TwoLayerSummaries : Summaries {
    void SetUp() override {
        Summaries::SetUp();
        dir.write("sources.txt", TwoLayerSources);
        run(TwoLayerSettings + "ChosenDemographicModel = 21\n");
    }
    // Runs after a failed assertion too, so the second layer does not leak into later tests.
    void TearDown() override { NumLayers = 1; }
};

TEST_F(TwoLayerSummaries, InterdemeMigrantsAndCohabitationByHand) {
    // NE, g1: p = 2 x 10 x 30 / 40^2 = 0.375; 3.75 -> 3 pass to P2 (carry
    // 0.75), 11.25 -> 11 back (0.25): 18 and 22. g2: p = 792 / 1600 =
    // 0.495; 8.91 + 0.75 -> 9, 10.89 + 0.25 -> 11: 20 and 20. g3: p = 0.5,
    // 10 each way.
    const cell& ne = *world.WorldMatrix(0, 1);
    // Leavers go out and arrivals come in: 10 - 3 + 11 = 18 and 30 - 11 + 3 = 22, then 18 - 9 + 11
    // = 20 and 22 - 11 + 9 = 20.
    EXPECT_EQ(ne.history->get_migrBetweenDemes(0, 1, 1), 3);
    EXPECT_EQ(ne.history->get_migrBetweenDemes(1, 0, 1), 11);
    EXPECT_EQ(ne.history->get_migrBetweenDemes(0, 1, 2), 9);
    EXPECT_EQ(ne.history->get_migrBetweenDemes(1, 0, 2), 11);
    // Recorded, but no part of the mean below, which ends before generation 3.
    EXPECT_EQ(ne.history->get_migrBetweenDemes(0, 1, 3), 10);
    EXPECT_EQ(ne.getDensity(2, 0), 20);
    EXPECT_EQ(ne.getDensity(2, 1), 20);
    // NW mixes 5 each way every generation.
    EXPECT_EQ(world.WorldMatrix(0, 0)->history->get_migrBetweenDemes(0, 1, 2), 5);
    // Generations 0 .. 2 of the three cells but NW: (3 + 9) / 4.
    EXPECT_EQ(world.GetMeanInterdemeMigrants(), 3.0f);
    // NW and NE hold both in generations 0, 1 and 2: 6 / 4.
    EXPECT_EQ(world.GetMeanCohabitationTime(), 1.5f);
}

TEST(TwoLayerRuns, WithoutGrowthTheSharedCapacityModelsMixAlike) {
    for (const char* model : {"22", "23"}) {
        test_support::WorldDirectory dir;
        dir.fixtureFiles("run_2x2");
        dir.write("sources.txt", TwoLayerSources);
        dir.append("settings.txt", TwoLayerSettings + "ChosenDemographicModel = " + model + "\n");
        World world;
        ASSERT_TRUE(test_support::buildWorld(world)) << model;
        ASSERT_TRUE(test_support::simulateWorld(world)) << model;
        // The same 3 and 1.5 as under model 21.
        EXPECT_EQ(world.GetMeanInterdemeMigrants(), 3.0f) << model;
        EXPECT_EQ(world.GetMeanCohabitationTime(), 1.5f) << model;
        // Reset inside the loop, so that the second model's world is built from one layer again.
        NumLayers = 1;
    }
}

TEST_F(TwoLayerSummaries, FewerThanTwoSourcesLeaveOutNoCell) {
    // Changed after the run: the summary reads the count when it is called, so the north-west cell
    // now adds its 5 + 5 without a new simulation.
    world.IOUtils.PopVector.numSources = 1;
    // (5 + 5 + 3 + 9) / 4.
    EXPECT_EQ(world.GetMeanInterdemeMigrants(), 5.5f);
}

}  // namespace
}  // namespace tarnwick
