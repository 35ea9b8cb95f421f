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
using test_support::rasterRows;
using Rows = std::vector<std::string>;

// The 2 x 2 world "1 2" / "3 1": K 40, 20, 30 and F 0.5, 0.25, 0.4 by
// vegetation, model 1 (r 0.5, m 0.3) from one source of 12 in the
// north-west cell, three generations of 25 years.
struct HandRun : ::testing::Test {
    test_support::WorldDirectory dir;
    test_support::RecordingObserver window;
    World world{&window};

    void SetUp() override { dir.fixtureFiles("run_2x2"); }
    cell* at(int r, int c) { return world.WorldMatrix.at(r, c); }
    Rows density(int g, int layer = 0) { return rasterRows(dir, world, "density", g, layer); }
    Rows migration(int g, int layer = 0) { return rasterRows(dir, world, "migration", g, layer); }
};

TEST_F(HandRun, DensitiesAndMigrantsWorkedInSinglePrecision) {
    ASSERT_TRUE(test_support::buildWorld(world));
    EXPECT_EQ(world.Settings.getParameter("RealBPTime", true), "-75");
    ASSERT_TRUE(test_support::simulateWorld(world));
    EXPECT_EQ(CurrentTime, 0);

    // Weights of the north-west cell: S = 1/0.4 + 1/0.25 = 6.5, south
    // 1/(0.4 S) = 1/2.6, east 1/(0.25 S) = 1/1.625.
    EXPECT_EQ(density(0), (Rows{"12 0 ", "0 0 "}));
    // g1, NW: y = 1.5 x 12 / (0.5 x 12/40 + 1) = 15.652 -> 15 (remainder
    // 0.652); E = 4.5: south 1.731 -> 1 (carry 0.731), east 2.769 -> 2 (carry
    // 0.769); 15 - 3 = 12.
    EXPECT_EQ(density(1), (Rows{"12 2 ", "1 0 "}));
    EXPECT_EQ(migration(1), (Rows{"0 2 ", "1 0 "}));
    // g2, NW: x = 12.652, y = 16.387 -> 16; E = 4.8: south 1.846 -> 1, carry
    // 1.577 -> 2 (0.577); east 2.954 -> 2, carry 1.723 -> 3 (0.723); 16 - 5.
    // NE: 2 -> 2.857 -> 2, E = 0.6 sends nobody; SW: 1 -> 1.475 -> 1.
    EXPECT_EQ(density(2), (Rows{"11 5 ", "3 0 "}));
    // g3, NW: x = 11.387, y = 14.952 -> 14; E = 4.2: south 1.615 -> 1, carry
    // 1.192 -> 2; east 2.585 -> 2, carry 1.308 -> 3; 14 - 5 + 1 from NE = 10.
    // NE: x = 5.857, y = 7.664 -> 7; E = 2.1: west and south 1.05 -> 1 each;
    // 7 - 2 + 3 = 8. SW: x = 3.475, y = 4.928 -> 4; E = 1.2: north and east
    // 0.6 -> 0 (carries 0.6); 4 + 2 = 6. SE: 1 from NE.
    EXPECT_EQ(density(3), (Rows{"10 8 ", "6 1 "}));
    EXPECT_EQ(migration(3), (Rows{"1 3 ", "2 1 "}));
    EXPECT_NEAR(at(0, 0)->states[0].carrySouth, 0.192308f, 1e-5);
    EXPECT_NEAR(at(1, 0)->states[0].carryNorth, 0.6f, 1e-6);
    EXPECT_EQ(at(0, 0)->sourceNumber[0], 1);
    EXPECT_EQ(world.IOUtils.PopVector[0].cellDemeIndex, 0);
    EXPECT_TRUE(at(1, 1)->colonized);

    const std::vector<std::string> log = dir.logLines();
    EXPECT_TRUE(hasLine(log, "The number of population source is 1"));
    EXPECT_TRUE(hasLine(log,
                        "ID: S1, Initial density: 12, Lat: 1.5, Long: 0.5, Initial size: 12, Long: 0.5, No resize "
                        "before the expansion: 0, No bottleneck: 0, Only one source, no migration before the "
                        "expansion."));
    EXPECT_TRUE(hasLine(log, "Input file has been sucessfully read!"));
    int durations = 0;
    for (const std::string& line : log)
        if (line.rfind("Duration of BuildWorld function: ", 0) == 0 ||
            line.rfind("Duration of SimulateWorld function: ", 0) == 0)
            durations += line.size() > 5 && line.compare(line.size() - 5, 5, " sec.") == 0;
    EXPECT_EQ(durations, 2);

    const std::vector<std::string> run(window.calls.begin() + 3, window.calls.end());
    EXPECT_EQ(run,
              (std::vector<std::string>{"processMessages", "StepBy 10", "DisplTime 1", "processMessages", "StepBy 10",
                                        "DisplTime 2", "processMessages", "StepBy 10", "DisplTime 3", "Position 100",
                                        "SimulDurationLabel 0", "GenerateDensityBitmapButton enabled"}));
}

TEST_F(HandRun, NoGenerationWithEndTimeZero) {
    dir.append("settings.txt", "EndTime = 0\n");
    ASSERT_TRUE(test_support::buildWorld(world));
    ASSERT_TRUE(test_support::simulateWorld(world));
    EXPECT_EQ(density(0), (Rows{"12 0 ", "0 0 "}));
    EXPECT_EQ(CurrentGeneration, 0);
    EXPECT_EQ(CurrentTime, 0);
    EXPECT_TRUE(hasLine(dir.logLines(), "Input file has been sucessfully read!"));
    const std::vector<std::string> run(window.calls.begin() + 3, window.calls.end());
    EXPECT_EQ(
        run, (std::vector<std::string>{"Position 100", "SimulDurationLabel 0", "GenerateDensityBitmapButton enabled"}));
}

TEST(Progress, TheBarAdvancesEveryTenthOfTheRun) {
    struct Case {
        int endTime;
        bool viewer;
        std::vector<int> shown;  // the generations after which the bar moves
    };
    for (const Case& c : {Case{5, true, {1, 2, 3, 4, 5}}, Case{25, true, {3, 6, 9, 12, 15, 18, 21, 24}},
                          Case{30, false, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}}}) {
        test_support::WorldDirectory dir;
        dir.fixtureFiles("run_2x2");
        dir.append("settings.txt", "EndTime = " + std::to_string(c.endTime) + "\n");
        test_support::RecordingObserver window;
        window.viewer = c.viewer;
        window.maximum = 250;
        World world(&window);
        ASSERT_TRUE(test_support::buildWorld(world));
        ASSERT_TRUE(test_support::simulateWorld(world));
        std::vector<std::string> expected;
        int generation = 0;
        for (int shown : c.shown) {
            for (; generation < shown; ++generation) expected.push_back("processMessages");
            expected.push_back("StepBy 25");
            if (c.viewer) expected.push_back("DisplTime " + std::to_string(shown));
        }
        for (; generation < c.endTime; ++generation) expected.push_back("processMessages");
        expected.insert(expected.end(), {"Position 250", "SimulDurationLabel 0", "GenerateDensityBitmapButton enabled"});
        const std::vector<std::string> run(window.calls.end() - expected.size(), window.calls.end());
        EXPECT_EQ(run, expected) << c.endTime;
    }
}

TEST_F(HandRun, AListOfOneEntryHoldsForTheWholeRun) {
    // Whatever generation its entry names.
    dir.write("k_list.txt", "1\n2 k.txt\n");
    dir.write("f_list.txt", "1\n1 f.txt\n");
    ASSERT_TRUE(test_support::buildWorld(world));
    ASSERT_TRUE(test_support::simulateWorld(world));
    EXPECT_EQ(density(3), (Rows{"10 8 ", "6 1 "}));
}

TEST_F(HandRun, ASecondRunGoesOnFromTheFirst) {
    ASSERT_TRUE(test_support::buildWorld(world));
    ASSERT_TRUE(test_support::simulateWorld(world));
    ASSERT_TRUE(test_support::simulateWorld(world));
    // Generation 0 is where the first run ended, its source cell filled
    // again (without overflow the source replaces the 10 there); the clock
    // runs on from 0.
    EXPECT_EQ(density(0), (Rows{"12 8 ", "6 1 "}));
    EXPECT_EQ(CurrentTime, 75);
    // The carries and remainders start again from 0. g1: NW 12 -> 15, sends
    // 1 south and 2 east as in the first run; NE 8 -> 10, E = 3: west and
    // south 1.5 -> 1 each (carries 0.5); SW 6 -> 8.18 -> 8, E = 2.4: north
    // and east 1.2 -> 1 each; SE 1 -> 1.48 -> 1 sends nobody.
    EXPECT_EQ(density(1), (Rows{"14 10 ", "7 3 "}));
}

TEST_F(HandRun, SourcePlacementWithAndWithoutOverflow) {
    struct Case {
        const char* setting;
        Rows generation0;
    };
    // 50 individuals in a cell of capacity 40: with overflow the 10 left
    // are shared by its two neighbours, 5 each (no remainder, whatever the
    // drawn direction).
    for (const Case& c : {Case{"", {"50 0 ", "0 0 "}}, Case{"AllowSourcePopulationOverflow = 1\n", {"50 0 ", "0 0 "}},
                          Case{"AllowSourcePopulationOverflow = 0\n", {"40 5 ", "5 0 "}}}) {
        test_support::WorldDirectory here;
        here.fixtureFiles("run_2x2");
        here.write("sources.txt", "1\nS1 50 1.5 0.5 0 0 0 0 0 0\n");
        here.append("settings.txt", c.setting);
        World w;
        ASSERT_TRUE(test_support::buildWorld(w));
        ASSERT_TRUE(test_support::simulateWorld(w));
        EXPECT_EQ(rasterRows(here, w, "density", 0), c.generation0) << c.setting;
        EXPECT_EQ(w.WorldMatrix(0, 0)->sourceNumber[0], 1) << c.setting;
        EXPECT_EQ(w.WorldMatrix(0, 0)->overflowSource, 0) << c.setting;
        EXPECT_EQ(w.WorldMatrix(0, 1)->overflowSource, c.generation0[0] == "40 5 " ? 1 : 0) << c.setting;
    }
}

TEST_F(HandRun, ACapacityListEntryTakesEffectAfterItsGeneration) {
    // Entry 1 at generation 2: from generation 3 on the north-east cell
    // (vegetation 2) has capacity 0; IDs 1 and 3 keep 40 and 30.
    dir.write("k_list.txt", "2\n0 k.txt\n2 k2.txt\n");
    dir.write("k2.txt", "2 0\n");
    ASSERT_TRUE(test_support::buildWorld(world));
    ASSERT_TRUE(test_support::simulateWorld(world));
    EXPECT_EQ(density(2), (Rows{"11 5 ", "3 0 "}));
    // g3: the north-west cell sends only south (weight 1): E = 4.2 -> 4,
    // 14 - 4 = 10; the north-east cell neither grows nor sends; the
    // south-west cell, 3 -> 4, receives 4.
    EXPECT_EQ(density(3), (Rows{"10 5 ", "8 0 "}));
    EXPECT_EQ(at(0, 1)->states[0].K, 0);
    EXPECT_EQ(at(0, 0)->states[0].K, 40);
    EXPECT_EQ(at(1, 0)->states[0].K, 30);
    EXPECT_EQ(world.Settings.getParameter("Veg2KFile", true), "k2.txt");
}

TEST_F(HandRun, AFrictionListEntryRecomputesTheFriction) {
    // From generation 2 the south-west cell has friction 0.8: S = 1.25 + 4,
    // south 1/4.2, east 1/1.3125. g2, E = 4.8: south 1.143 -> 1, carry 0.874;
    // east 3.657 -> 3, carry 1.426 -> 4; 16 - 5 = 11.
    dir.write("f_list.txt", "2\n0 f.txt\n1 f2.txt\n");
    dir.write("f2.txt", "3 0.8 c\n");
    ASSERT_TRUE(test_support::buildWorld(world));
    ASSERT_TRUE(test_support::simulateWorld(world));
    EXPECT_EQ(density(1), (Rows{"12 2 ", "1 0 "}));
    EXPECT_EQ(density(2), (Rows{"11 6 ", "2 0 "}));
    EXPECT_EQ(at(1, 0)->states[0].F, 0.8f);
    EXPECT_EQ(at(0, 1)->states[0].F, 0.25f);
}

TEST_F(HandRun, CoastAdaptationEndsAtTheStartOfGenerationFour) {
    // No cell of the world is coastal: nobody may receive migrants until
    // 100 years have passed, four generations of 25.
    dir.append("settings.txt", "CoastAdaptationDuration = 100\nEndTime = 4\n");
    ASSERT_TRUE(test_support::buildWorld(world));
    for (cell* c : world.UsableCells) EXPECT_FALSE(c->accessible);
    ASSERT_TRUE(test_support::simulateWorld(world));
    // 12 -> 15 -> 19 -> 23 alone; g4: x = 23.650, y = 27.380 -> 27, E = 8.1:
    // south 3.115 -> 3, east 4.985 -> 4.
    EXPECT_EQ(density(3), (Rows{"23 0 ", "0 0 "}));
    EXPECT_EQ(density(4), (Rows{"20 4 ", "3 0 "}));
    for (cell* c : world.UsableCells) EXPECT_TRUE(c->accessible);
}

TEST(TwoLayers, ALaterSourceSplitsOffTheFirstLayer) {
    test_support::WorldDirectory dir;
    dir.fixtureFiles("run_2x2");
    dir.append("settings.txt", "DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\n");
    // S2 into the north-east cell at the end of generation 1, which then
    // holds 2 of the first layer; S3 into the south-east cell at 2, empty.
    dir.write("sources.txt", "3\nS1 12 1.5 0.5 0 0 0 0 0 0\nS3 4 0.5 1.5 0 0 0 0 1 2\nS2 5 1.5 1.5 0 0 0 0 1 1\n");
    World world;
    ASSERT_TRUE(test_support::buildWorld(world));
    ASSERT_TRUE(test_support::simulateWorld(world));
    const std::vector<std::string> log = dir.logLines();
    EXPECT_TRUE(hasLine(log,
                        "ID: S2, Initial density: 5, Lat: 1.5, Long: 1.5, Initial size: 5, Long: 1.5, No resize "
                        "before the expansion: 0, No bottleneck: 0, Migration from this source before the "
                        "expansion:0, Expansion time: 1, Layer: 1"));
    EXPECT_TRUE(hasLine(log,
                        "New source S2 is generated from 2 individuals from layer 0 at time 1 (Ancestral "
                        "density before: 2, after: 0 )"));
    EXPECT_TRUE(hasLine(log,
                        "New source S3 can't be generated because the number of individuals from layer 0 is "
                        "equal to 0 at time 2 (Ancestral density before: 0, after: 0 )"));
    // Sorted by expansion time: S1, S2, S3.
    EXPECT_EQ(world.IOUtils.PopVector[1].name, "S2");
    EXPECT_EQ(world.IOUtils.PopVector[1].cellDemeIndex, 1);
    EXPECT_EQ(world.WorldMatrix(0, 1)->sourceNumber[1], 0);
    EXPECT_EQ(rasterRows(dir, world, "density", 1, 0), (Rows{"12 0 ", "1 0 "}));
    EXPECT_EQ(rasterRows(dir, world, "density", 1, 1), (Rows{"0 2 ", "0 0 "}));
    EXPECT_EQ(world.WorldMatrix(0, 1)->history->get_migrBetweenDemes(0, 1, 1), 2);
    // The layer-1 pass, in which the north-west cell holds nobody, leaves
    // what it sent in layer 0 recorded.
    EXPECT_EQ(rasterRows(dir, world, "migration", 1, 0), (Rows{"0 2 ", "1 0 "}));
    NumLayers = 1;
}

}  // namespace
}  // namespace tarnwick
