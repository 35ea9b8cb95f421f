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

// What two cells hold of layer 0 when the window is asked to process its
// messages, after each generation's climate step: the north-west cell
// (present 1, glacial 2) and the north-east one (glacial 2 only).
struct ClimateWindow : test_support::RecordingObserver {
    World* world = nullptr;
    struct Seen {
        int K[2];
        float F[2];
        bool centreIsLand;
    };
    std::vector<Seen> seen;

    void processMessages() override {
        const cell* nw = world->WorldMatrix(0, 0);
        const cell* ne = world->WorldMatrix(0, 2);
        seen.push_back({{nw->states[0].K, ne->states[0].K},
                        {nw->states[0].F, ne->states[0].F},
                        world->WorldMatrix(1, 1)->isLand});
    }
};

// The settings of the climate fixture in the directory without the lines
// of the given keys, plus more.
void writeSettings(const test_support::WorldDirectory& dir, const std::vector<std::string>& dropped,
                   const std::string& more) {
    std::string kept;
    for (const std::string& line : test_support::splitLines(dir.read("settings.txt"))) {
        bool drop = false;
        for (const std::string& key : dropped) drop = drop || line.rfind(key + " ", 0) == 0;
        if (!drop) kept += line + "\n";
    }
    dir.write("settings.txt", kept + more);
}

// The climate fixture: the Vostok series -66600 -8, -1000 -4, 0 0 gives
// r = 0.5 from -1000 until time 0; the run's climate times are -300 (its
// start), -200, -100 and 0.
struct Climate : ::testing::Test {
    test_support::WorldDirectory dir;
    ClimateWindow window;
    World world{&window};

    void SetUp() override {
        dir.fixtureFiles("climate");
        window.world = &world;
    }
    bool build() { return test_support::buildWorld(world); }
    bool run() { return build() && test_support::simulateWorld(world); }
    int K(int r, int c) { return world.VostokKMatrix[r][c]; }
    float F(int r, int c) { return world.VostokFMatrix[r][c]; }
};

TEST_F(Climate, CapacityAndFrictionFollowTheSeriesUntilThePresentReturns) {
    ASSERT_TRUE(build());
    // The build takes the glacial capacity.
    EXPECT_EQ(world.WorldMatrix(0, 0)->states[0].K, 20);
    ASSERT_TRUE(test_support::simulateWorld(world));
    ASSERT_EQ(window.seen.size(), 3u);
    // -200 and -100: 80 + (20 - 80) x 0.5 = 50, 0.2 + (0.6 - 0.2) x 0.5 =
    // 0.4; at 0 the present values. The north-east cell, without present
    // vegetation (its map's nodata value is not the LGM map's), stays
    // glacial.
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(window.seen[g].K[0], g < 2 ? 50 : 80) << g;
        EXPECT_FLOAT_EQ(window.seen[g].F[0], g < 2 ? 0.4f : 0.2f) << g;
        EXPECT_EQ(window.seen[g].K[1], 20) << g;
        EXPECT_FLOAT_EQ(window.seen[g].F[1], 0.6f) << g;
    }
    const std::vector<std::string> log = dir.logLines();
    EXPECT_TRUE(hasLine(log, " GenerateVostok (before) at time-300"));
    EXPECT_TRUE(hasLine(log, " GenerateVostok (after)"));
}

TEST_F(Climate, TheSeaLevelMakesTheCoasts) {
    ASSERT_TRUE(build());
    for (cell* c : world.UsableCells) EXPECT_FALSE(c->isCoast);
    ASSERT_TRUE(test_support::simulateWorld(world));
    // 10.0 keeps a cell of altitude 10.0 above water; the centre, 9.9, goes
    // under and its eight neighbours become coastal.
    for (cell* c : world.UsableCells) {
        const bool centre = c->row == 1 && c->col == 1;
        EXPECT_EQ(c->isLand, !centre) << c->row << "," << c->col;
        EXPECT_EQ(c->isCoast, !centre) << c->row << "," << c->col;
    }
    // The run's start applies no sea level; its first climate step does.
    EXPECT_FALSE(window.seen[0].centreIsLand);
}

TEST_F(Climate, AClimateStepEveryOtherGeneration) {
    // Every 200 years: at -100 only (generation 2), so generation 3 keeps
    // r = 0.5, and the sea stays where it was until then.
    writeSettings(dir, {}, "DynamicVegetationChangeTime = 200\n");
    ASSERT_TRUE(run());
    EXPECT_EQ(window.seen[0].K[0], 50);
    EXPECT_TRUE(window.seen[0].centreIsLand);
    EXPECT_FALSE(window.seen[1].centreIsLand);
    EXPECT_EQ(window.seen[2].K[0], 50);
    EXPECT_EQ(world.WorldMatrix(0, 0)->states[0].K, 50);
}

TEST_F(Climate, FrictionByTheFrictionSettings) {
    struct Case {
        const char* what;
        std::vector<std::string> dropped;
        std::string more;
        float atMinus200, atZero, glacialOnly;
    };
    // The roughness friction is 0.3 in both cells.
    const Case cases[] = {
        {"vegetation", {}, "", 0.4f, 0.2f, 0.6f},
        {"roughness", {"FrictionChoice"}, "FrictionChoice = 1\nRoughnessTopoFile = roughness.asc\n", 0.3f, 0.3f, 0.3f},
        {"their mean", {"FrictionChoice"}, "FrictionChoice = 2\nRoughnessTopoFile = roughness.asc\n", 0.35f, 0.25f,
         0.45f},
        {"no friction setting at all", {"FrictionChoice", "Veg2FFile"}, "", 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        test_support::WorldDirectory here;
        here.fixtureFiles("climate");
        ClimateWindow w;
        World other(&w);
        w.world = &other;
        writeSettings(here, c.dropped, c.more);
        ASSERT_TRUE(test_support::buildWorld(other)) << c.what;
        ASSERT_TRUE(test_support::simulateWorld(other)) << c.what;
        EXPECT_FLOAT_EQ(w.seen[0].F[0], c.atMinus200) << c.what;
        EXPECT_FLOAT_EQ(w.seen[2].F[0], c.atZero) << c.what;
        EXPECT_FLOAT_EQ(w.seen[0].F[1], c.glacialOnly) << c.what;
        // The capacity follows the climate whatever the friction.
        EXPECT_EQ(w.seen[0].K[0], 50) << c.what;
        EXPECT_EQ(w.seen[2].K[0], 80) << c.what;
    }
}

TEST_F(Climate, TheClimateStateOfATime) {
    // Present 100 and glacial 31; a series that goes on to twice the
    // glacial value.
    dir.write("k.txt", "1 100\n2 31\n");
    dir.write("vostok.txt", "-80000 -16\n-66600 -8.0\n-1000 -4.0\n0 0.0\n");
    ASSERT_TRUE(build());
    struct Case {
        int time;
        int K;
        float F;
    };
    // r = 0.5: 100 + (-69 x 0.5) = 65.5 -> 65; r = 1 glacial, r = 0
    // present; r = 2 extrapolates: 100 - 138 = -38, 0.2 + 0.8 = 1.0. A time
    // after the last one keeps its value.
    for (const Case& c : {Case{-500, 65, 0.4f}, Case{-66600, 31, 0.6f}, Case{0, 100, 0.2f}, Case{-70000, -38, 1.0f},
                          Case{5000, 100, 0.2f}}) {
        EXPECT_TRUE(world.GenerateVostok(c.time, 0));
        EXPECT_EQ(K(0, 0), c.K) << c.time;
        EXPECT_FLOAT_EQ(F(0, 0), c.F) << c.time;
        EXPECT_EQ(K(0, 2), 31) << c.time;
        EXPECT_FLOAT_EQ(F(0, 2), 0.6f) << c.time;
    }
    // Only ChangeGlobalK and ChangeGlobalF bring a state into the cells.
    EXPECT_EQ(world.WorldMatrix(0, 0)->states[0].K, 31);
    EXPECT_TRUE(world.ChangeGlobalK(0));
    EXPECT_TRUE(world.ChangeGlobalF(0));
    EXPECT_EQ(world.WorldMatrix(0, 0)->states[0].K, 100);
    EXPECT_FLOAT_EQ(world.WorldMatrix(0, 0)->states[0].F, 0.2f);
}

TEST_F(Climate, AFileOfThreePairsGivesTwoStepsAndThreePoints) {
    // A run of equal values keeps the time of its first pair; the chart
    // shows every pair, in green. The series is 0 at -66600 (before its
    // first time it gives its last value): the load fails, after the chart.
    dir.write("vostok.txt", "-2000 -1.5\n-1000 0.0\n0 0.0\n");
    EXPECT_FALSE(build());
    EXPECT_EQ(world.VostokSeries.size(), 2);
    EXPECT_EQ(world.VostokSeries.timeAt(0), -2000);
    EXPECT_EQ(world.VostokSeries.valueAt(0), -1.5f);
    EXPECT_EQ(world.VostokSeries.timeAt(1), -1000);
    EXPECT_EQ(world.VostokSeries.valueAt(1), 0.0f);
    EXPECT_EQ(world.VostokSeries.minValue(), -1.5f);
    EXPECT_EQ(world.VostokSeries.maxValue(), 0.0f);
    EXPECT_EQ(world.NumVostokRecords, 3);
    EXPECT_EQ(world.VostokTimes, (std::vector<double>{-2000, -1000, 0}));
    std::vector<std::string> points;
    for (const std::string& call : window.calls)
        if (call.rfind("VostokPoint", 0) == 0) points.push_back(call);
    EXPECT_EQ(points, (std::vector<std::string>{"VostokPoint -2000 -1.5 [] 0,128,0", "VostokPoint -1000 0 [] 0,128,0",
                                                "VostokPoint 0 0 [] 0,128,0"}));
    EXPECT_TRUE(hasLine(dir.logLines(),
                        "ERROR: {World::load_VostokTimeData()} [the Vostok File 'vostok.txt' gives the value 0 at "
                        "time -66600, by which the climate is scaled]"));
}

TEST_F(Climate, EachLoadReplacesTheSeries) {
    ASSERT_TRUE(build());
    ASSERT_TRUE(build());
    // The same file twice: the same three steps, not six.
    EXPECT_EQ(world.VostokSeries.size(), 3);
    EXPECT_EQ(world.SeaLevelSeries.size(), 1);
    EXPECT_TRUE(world.GenerateVostok(-500, 0));
    EXPECT_EQ(K(0, 0), 50);
    // Another file gives its own values: r = -2.5 / -10 = 0.25, 80 - 15.
    dir.write("vostok2.txt", "-66600 -10\n-1000 -2.5\n0 0\n");
    dir.write("sealevel2.txt", "-20000 9.95\n");
    writeSettings(dir, {}, "VostokFile = vostok2.txt\nSeaLevelFile = sealevel2.txt\n");
    ASSERT_TRUE(build());
    EXPECT_EQ(world.VostokSeries.size(), 3);
    EXPECT_EQ(world.VostokSeries.getValue(-500), -2.5f);
    EXPECT_EQ(world.SeaLevelSeries.getValue(-500), 9.95f);
    EXPECT_TRUE(world.GenerateVostok(-500, 0));
    EXPECT_EQ(K(0, 0), 65);
}

TEST_F(Climate, SeriesThatCannotScaleFailTheBuild) {
    struct Case {
        const char* what;
        std::string file, content;
        std::string logLine;  // empty: none of the load's own
    };
    const Case cases[] = {
        {"no Vostok file", "vostok.txt", "", "ERROR: {World::load_VostokTimeData()} [cannot open Vostok File]"},
        {"a Vostok file without a pair", "vostok.txt", "\n",
         "ERROR: {World::load_VostokTimeData()} [the Vostok File 'vostok.txt' holds no pair of time and value]"},
        {"a Vostok time without its value", "vostok.txt", "-70000 -8\n-66600\n",
         "ERROR: {World::load_VostokTimeData()} [Line 2 of the Vostok file 'vostok.txt': its time '-66600' has no "
         "value after it]"},
        {"a hexadecimal Vostok value", "vostok.txt", "-70000 -8\n-66600 -0x8\n",
         "ERROR: {World::load_VostokTimeData()} [Line 2 of the Vostok file 'vostok.txt': its value '-0x8' is not a "
         "finite decimal number]"},
        {"a Vostok value across a line end", "vostok.txt", "-70000\n-8 -66600 abc\n",
         "ERROR: {World::load_VostokTimeData()} [Line 2 of the Vostok file 'vostok.txt': its value 'abc' is not a "
         "finite decimal number]"},
        {"a Vostok value of 0 at -66600", "vostok.txt", "-70000 -8\n-66600 0\n0 0\n",
         "ERROR: {World::load_VostokTimeData()} [the Vostok File 'vostok.txt' gives the value 0 at time -66600, by "
         "which the climate is scaled]"},
        {"no sea-level file", "sealevel.txt", "", ""},
        {"a sea-level file without a pair", "sealevel.txt", " \n\t\n",
         "ERROR: {World::LoadSeaLevelData()} [the sea-level file 'sealevel.txt' holds no pair of time and level]"},
        {"a sea-level file with words", "sealevel.txt", "sea level\n",
         "ERROR: {World::LoadSeaLevelData()} [Line 1 of the sea-level file 'sealevel.txt': its time 'sea' is not a "
         "finite decimal number]"},
    };
    for (const Case& c : cases) {
        test_support::WorldDirectory here;
        here.fixtureFiles("climate");
        if (c.content.empty())
            std::filesystem::remove(here / c.file);
        else
            here.write(c.file, c.content);
        World other;
        EXPECT_FALSE(test_support::buildWorld(other)) << c.what;
        const std::string log = here.log();
        if (c.logLine.empty()) {
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << c.what;
        } else {
            EXPECT_TRUE(hasLine(here.logLines(), c.logLine)) << c.what;
        }
        EXPECT_EQ(log.find("Duration of BuildWorld function"), std::string::npos) << c.what;
    }
}

// A folder reads as an empty file and a device as one that never ends:
// neither is a series.
TEST_F(Climate, SeriesThatAreNoFilesFailTheBuild) {
    struct Case {
        const char* key;
        const char* path;
        std::string logLine;
    };
    const Case cases[] = {
        {"VostokFile", "/dev/zero", "ERROR: {World::load_VostokTimeData()} [cannot open Vostok File]"},
        {"VostokFile", ".", "ERROR: {World::load_VostokTimeData()} [cannot open Vostok File]"},
        {"SeaLevelFile", "/dev/zero",
         "ERROR: {World::LoadSeaLevelData()} [the sea-level file '/dev/zero' is no regular file]"},
        {"SeaLevelFile", ".", "ERROR: {World::LoadSeaLevelData()} [the sea-level file '.' is no regular file]"},
    };
    for (const Case& c : cases) {
        test_support::WorldDirectory here;
        here.fixtureFiles("climate");
        writeSettings(here, {c.key}, std::string(c.key) + " = " + c.path + "\n");
        World other;
        EXPECT_FALSE(test_support::buildWorld(other)) << c.key << " " << c.path;
        EXPECT_TRUE(hasLine(here.logLines(), c.logLine)) << c.key << " " << c.path;
        EXPECT_EQ(here.log().find("Duration of BuildWorld function"), std::string::npos) << c.key << " " << c.path;
    }
}

}  // namespace
}  // namespace tarnwick
