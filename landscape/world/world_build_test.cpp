/*
 * Builds worlds from a small fixture map, some of them twice or with changed settings, and checks
 * the cells, the settings table, the log and the message boxes that result. The fixture gives each
 * test its own directory, observer and world, and a test adds or replaces files there before it
 * builds. The layer count is a global outside the world, so it outlives a test and has to be put
 * back to 1.
 */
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

struct Build : ::testing::Test {
    test_support::WorldDirectory dir;
    test_support::RecordingObserver window;
    World world{&window};

    void SetUp() override { dir.fixtureFiles("run_2x2"); }
    // The layer count is global, so a test that built two layers, or stopped halfway, would pass
    // its count on to the next test.
    void TearDown() override { NumLayers = 1; }
};

TEST_F(Build, TheRunStartsGenerationTimesEndTimeYearsAgo) {
    // 1600 generations reaching back to -40000 make 25 years a generation. The 123 is there to
    // show that the build replaces RealBPTime whatever the file says.
    dir.append("settings.txt", "EndTime = 1600\nRealBPTime = 123\n");
    // A leftover count, which the build has to put back to 0.
    world.Settings.numberOfSources = 9;
    ASSERT_TRUE(test_support::buildWorld(world));
    EXPECT_EQ(world.Settings.getParameter("RealBPTime", true), "-40000");
    EXPECT_EQ(CurrentTime, -40000);
    EXPECT_EQ(world.Settings.numberOfSources, 0);
    EXPECT_TRUE(world.FreshBuild);
    // Capacity and friction by vegetation, and a history for each cell.
    const int K[2][2] = {{40, 20}, {30, 40}};
    const float F[2][2] = {{0.5f, 0.25f}, {0.4f, 0.5f}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(world.WorldMatrix(r, c)->states[0].K, K[r][c]);
            EXPECT_EQ(world.WorldMatrix(r, c)->states[0].F, F[r][c]);
            // The history has one entry more than EndTime: 1601 for 1600 generations.
            EXPECT_EQ(world.WorldMatrix(r, c)->history->layers[0].individuals.getLength(), 1601);
        }
    EXPECT_EQ(world.WorldMatrix(0, 0)->east, world.WorldMatrix(0, 1));
    EXPECT_EQ(world.Settings.getParameter("Veg2KFile", true), "k.txt");
}

TEST_F(Build, ARebuildFromTwoLayersToOne) {
    dir.write("two.txt", dir.read("settings.txt") +
                             "DoublePopulationMode = 1\nVeg2K_P2_File = k2_list.txt\nVeg2F_P2_File = f_list.txt\n");
    dir.write("k2_list.txt", "1\n0 k2.txt\n");
    dir.write("k2.txt", "1 4\n2 2\n3 3\n");
    ASSERT_TRUE(test_support::buildWorld(world, "two.txt"));
    EXPECT_EQ(world.conversionTableLayers(), 2);
    // k2.txt gives vegetation 1 the capacity 4 where layer 0 has 40, so mixed-up layers would show
    // here.
    EXPECT_EQ(world.WorldMatrix(0, 0)->states[1].K, 4);
    EXPECT_EQ(world.WorldMatrix(0, 0)->states[1].F, 0.5f);
    // The table still holds DoublePopulationMode = 1 until a file says 0.
    dir.write("one.txt", dir.read("settings.txt") + "DoublePopulationMode = 0\n");
    ASSERT_TRUE(test_support::buildWorld(world, "one.txt"));
    EXPECT_EQ(world.conversionTableLayers(), 1);
    EXPECT_EQ(world.WorldMatrix(0, 0)->numLayers(), 1);
    // A count carried over from the first build would give 8.
    EXPECT_EQ(world.NumUsableCells, 4);
    ASSERT_TRUE(test_support::simulateWorld(world));
}

TEST_F(Build, ARunIsRefusedWhenTheWorldMustBeBuiltAgain) {
    const std::string refusal =
        "ERROR{World::SimulateWorld}: the world must be built again before it is simulated (its last build failed "
        "or never ran, or the settings read since give it another number of layers or of generations)";
    const std::string box =
        "messageBox [ERROR: simulating the world] The world must be built again before it can "
        "be simulated.";
    struct Case {
        const char* name;
        std::string settings;  // read before the run, after a good build
        bool build;            // build at all
        bool failedBuild;      // build again, failing, before the run
    };
    // The last two cases only read new settings after a good build, so the world keeps its old
    // layers and generations and no longer matches the settings.
    for (const Case& c :
         {Case{"never built", "", false, false}, Case{"a failed build", "bad.txt", true, true},
          Case{"another layer count", "two.txt", true, false}, Case{"another EndTime", "longer.txt", true, false}}) {
        test_support::WorldDirectory here;
        here.fixtureFiles("run_2x2");
        here.write("two.txt", "DoublePopulationMode = 1\n");
        here.write("longer.txt", "EndTime = 4\n");
        here.write("bad.txt", "PresVegetationFile = nowhere.asc\n");
        test_support::RecordingObserver w;
        World world(&w);
        if (c.build) {
            ASSERT_TRUE(test_support::buildWorld(world)) << c.name;
        }
        if (!c.settings.empty()) world.Settings.readInputFile(c.settings.c_str(), c.failedBuild ? 1 : 0);
        if (c.failedBuild) {
            ASSERT_FALSE(world.BuildWorld()) << c.name;
        }
        EXPECT_FALSE(test_support::simulateWorld(world)) << c.name;
        const std::vector<std::string> log = here.logLines();
        EXPECT_TRUE(hasLine(log, refusal)) << c.name;
        // The refusal has to come before the run logs its sources.
        EXPECT_FALSE(hasLine(log, "The number of population source is 1")) << c.name;
        EXPECT_EQ(w.calls.back(), box) << c.name;
        // TearDown runs once, after the whole loop, so each case puts the global back for the next
        // one.
        NumLayers = 1;
    }
}

TEST_F(Build, AMapOfAnotherSizeStopsTheBuild) {
    // Two rows as in the fixture but three columns, so the maps differ in their columns alone.
    dir.write("altitude.asc", test_support::asciiGrid({"1 1 1", "1 1 1"}));
    dir.append("settings.txt", "AltitudeTopoFile = altitude.asc\n");
    EXPECT_FALSE(test_support::buildWorld(world));
    EXPECT_TRUE(hasLine(dir.logLines(), "      ERROR: the number of columns is not equal among all input maps}"));
    EXPECT_EQ(window.calls.back(),
              "messageBox [ERROR: reading input maps] The header of the map 'altitude.asc' of AltitudeTopoFile does "
              "not read, or its grid differs from the first map's (see the log pelterra2_win.log)");
}

}  // namespace
}  // namespace tarnwick
