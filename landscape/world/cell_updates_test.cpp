#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/random_numbers.h"
#include "world/world.h"

namespace tarnwick {
namespace {

using test_support::hasLine;
using test_support::rasterRows;
using Rows = std::vector<std::string>;

const std::string NegativeCount = "[Error in State::add_BilanMigr_to_N()]: _N_POP<0 when add_BilanMigr_to_N, _N_POP= ";

using Files = std::vector<std::pair<std::string, std::string>>;

// Fixes the seed of the worlds made while it lives (0: the clock's).
struct FixedSeed {
    explicit FixedSeed(long n) { fixRandomSeed(n); }
    ~FixedSeed() { fixRandomSeed(0); }
};

// A 2 x 2 map "a b" / "c d" of the given cell size.
std::string grid2x2(const std::string& values, const std::string& cellSize) {
    return "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize " + cellSize + "\nnodata_value -9999\n" + values +
           "\n";
}

// The worked 2 x 2 world with settings and files of a case, its generator
// seeded with `seed` (0: from the clock).
struct RunCase {
    test_support::WorldDirectory dir;
    FixedSeed fixedSeed;
    World world;

    explicit RunCase(const std::string& settings, const Files& files = {}, long seed = 0) : fixedSeed(seed) {
        dir.fixtureFiles("run_2x2");
        for (const auto& [name, content] : files) dir.write(name, content);
        dir.append("settings.txt", settings);
    }
    bool run() { return test_support::buildWorld(world) && test_support::simulateWorld(world); }
    Rows density(int g) { return rasterRows(dir, world, "density", g); }
    bool negativeCountLogged() {
        for (const std::string& line : dir.logLines())
            if (line.rfind(NegativeCount, 0) == 0) return true;
        return false;
    }
};

// Every cell of the 2 x 2 world is m-map ID 1; its rates (north, east,
// south, west) are the case's.
Files mMap(const std::string& rates, const std::string& cellSize = "1") {
    return {{"mmap.asc", grid2x2("1 1 1 1", cellSize)},
            {"m_list.txt", "1\n0 m.txt\n"},
            {"m.txt", "1 " + rates + " rates\n"}};
}
const std::string MMapSettings = "mMapFile = mmap.asc\nVeg2mFile = m_list.txt\nEndTime = 1\n";

TEST(MMapModels, CappedGrowthAndAFloorPerDirection) {
    // 45 in the north-west cell of capacity 40: the capped growth gives 40
    // (remainder 0); east 40 x 0.22 = 8.8 -> 8, south 40 x 0.33 = 13.2 -> 13.
    for (const char* model : {"10", "12"}) {
        RunCase c(MMapSettings + "ChosenDemographicModel = " + model + "\n", mMap("0.11 0.22 0.33 0.44"));
        c.dir.write("sources.txt", "1\nS1 45 1.5 0.5 0 0 0 0 0 0\n");
        ASSERT_TRUE(c.run()) << model;
        EXPECT_EQ(c.density(1), (Rows{"19 8 ", "13 0 "})) << model;
        EXPECT_EQ(c.world.WorldMatrix(0, 0)->states[0].growthRemainder, 0.0f) << model;
    }
}

TEST(MMapModels, EmigrantsBeyondThePopulationAreTakenBackFromTheEastFirst) {
    // 40 would send 24 east and 28 south: 12 too many, all taken from east.
    RunCase c(MMapSettings + "ChosenDemographicModel = 10\n", mMap("0.5 0.6 0.7 0.8"));
    c.dir.write("sources.txt", "1\nS1 40 1.5 0.5 0 0 0 0 0 0\n");
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.density(1), (Rows{"0 12 ", "28 0 "}));
    EXPECT_FALSE(c.negativeCountLogged());
}

TEST(MMapModels, ACellWithoutCapacityIsEmptiedOnlyByTheEmptyingModels) {
    struct Case {
        const char* model;
        Rows generation1;
    };
    for (const Case& m : {Case{"10", {"12 0 ", "0 0 "}}, Case{"12", {"0 0 ", "0 0 "}}, Case{"1", {"12 0 ", "0 0 "}}}) {
        RunCase c(MMapSettings + "ChosenDemographicModel = " + m.model + "\n", mMap("0.1 0.2 0.3 0.4"));
        c.dir.write("k.txt", "1 0\n2 20\n3 30\n");
        ASSERT_TRUE(c.run()) << m.model;
        EXPECT_EQ(c.density(1), m.generation1) << m.model;
    }
}

TEST(Diffusion, OneGenerationByHand) {
    // Cells of 50 km: D = F x 1000 / 2500, so 0.2, 0.1, 0.16 and 0.2 for
    // friction 0.5, 0.25, 0.4 and 0.5. 100 in the north-west cell grow to
    // 150 / 2.25 = 66.7 -> 66 and flow out trunc(2/3 x 0.2 x -100) = -13 east
    // and south and trunc(1/6 x 0.2 x -100) = -3 south-east: 37. The others
    // grow nothing and take in, by their own D, trunc(2/3 x 0.1 x 100) = 6,
    // trunc(2/3 x 0.16 x 100) = 10 and trunc(1/6 x 0.2 x 100) = 3.
    RunCase c("ChosenDemographicModel = 77\nEndTime = 1\n",
              {{"present.asc", grid2x2("1 2 3 1", "50000")}, {"sources.txt", "1\nS1 100 75000 25000 0 0 0 0 0 0\n"}});
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.density(1), (Rows{"37 6 ", "10 3 "}));
    EXPECT_NEAR(c.world.WorldMatrix(0, 0)->states[0].growthRemainder, 0.666667f, 1e-5);
    // No emigrants are recorded, not even zeros at generation 0.
    EXPECT_EQ(rasterRows(c.dir, c.world, "migration", 1), (Rows{"0 0 ", "0 0 "}));
}

TEST(Diffusion, ACellWithoutCapacityEndsEmpty) {
    RunCase c("ChosenDemographicModel = 77\nEndTime = 1\n");
    c.dir.write("k.txt", "1 0\n2 20\n3 30\n");
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.density(0), (Rows{"12 0 ", "0 0 "}));
    EXPECT_EQ(c.density(1)[0].substr(0, 2), "0 ");
}

TEST(MigrationOnly, EveryPopulatedCellSitsAtItsCapacity) {
    // Without migration nobody moves; a populated cell of capacity 0 keeps
    // its individuals.
    RunCase c("ChosenDemographicModel = 5\nMigrationRate = 0\n");
    ASSERT_TRUE(c.run());
    EXPECT_EQ(c.density(1), (Rows{"40 0 ", "0 0 "}));
    EXPECT_EQ(c.density(3), (Rows{"40 0 ", "0 0 "}));
    RunCase none("ChosenDemographicModel = 5\nMigrationRate = 0\n");
    none.dir.write("k.txt", "1 0\n2 20\n3 30\n");
    ASSERT_TRUE(none.run());
    EXPECT_EQ(none.density(3), (Rows{"12 0 ", "0 0 "}));
}

TEST(MigrationOnly, EmigrantsNeverExceedTheCapacity) {
    // Poisson draws of mean 1.5 K almost always exceed K and are taken back
    // to K: the north-west cell, filled to 40, sends all of them at g1.
    RunCase c("ChosenDemographicModel = 5\nMigrationRate = 1.5\nEndTime = 6\n", {}, 3);
    ASSERT_TRUE(c.run());
    EXPECT_FALSE(c.negativeCountLogged());
    EXPECT_EQ(c.density(1)[0].substr(0, 2), "0 ");
}

TEST(NegativeCounts, OnlyTheUntrimmedModelsLeaveThemToTheClosingPass) {
    struct Case {
        const char* model;
        bool logged;
        const char* share = "0.2";  // of those sent far
    };
    // Rates summing to 3.6 and a migration rate of 1.5: every model would
    // send more than a cell holds. Models 14 and 15 never send more to the
    // neighbours than what those sent far leave, but the share sent far can
    // itself exceed a small count, and then does.
    for (const Case& m : {Case{"1", true}, Case{"5", false}, Case{"10", false}, Case{"11", false}, Case{"12", false},
                          Case{"13", false}, Case{"6", true}, Case{"16", false}, Case{"14", false, "0"},
                          Case{"15", false, "0"}, Case{"14", true}}) {
        RunCase c(MMapSettings + "EndTime = 4\nMigrationRate = 1.5\nLDDProportion = " + m.share +
                      "\nChosenDemographicModel = " + m.model + "\n",
                  mMap("0.9 0.9 0.9 0.9"), 11);
        ASSERT_TRUE(c.run()) << m.model;
        EXPECT_EQ(c.negativeCountLogged(), m.logged) << m.model;
    }
}

// Every count of every series of every cell, generation by generation.
std::string histories(World& world) {
    std::string all;
    const int end = world.Settings.getintParameter("EndTime", true);
    for (cell* c : world.UsableCells)
        for (int g = 0; g <= end; ++g)
            all += std::to_string(c->getDensity(g, 0)) + "," + std::to_string(c->getImmigrantsFromNorth(g, 0)) + "," +
                   std::to_string(c->getImmigrantsFromSouth(g, 0)) + "," +
                   std::to_string(c->getImmigrantsFromEast(g, 0)) + "," +
                   std::to_string(c->getImmigrantsFromWest(g, 0)) + ";";
    return all;
}

TEST(StochasticModels, AFixedSeedRepeatsARunExactly) {
    for (const char* model : {"2", "3", "5", "11", "13", "78"}) {
        std::string runs[3];
        const long seeds[3] = {5, 5, 6};
        for (int k = 0; k < 3; ++k) {
            Files files = mMap("0.1 0.2 0.3 0.4", "50000");
            files.push_back({"present.asc", grid2x2("1 2 3 1", "50000")});
            files.push_back({"sources.txt", "1\nS1 30 75000 25000 0 0 0 0 0 0\n"});
            RunCase c(MMapSettings + "EndTime = 8\nChosenDemographicModel = " + std::string(model) + "\n", files,
                      seeds[k]);
            ASSERT_TRUE(c.run()) << model;
            for (int g = 0; g <= 8; ++g)
                for (const char* kind : {"density", "migration"})
                    for (const std::string& row : rasterRows(c.dir, c.world, kind, g)) runs[k] += row + "\n";
            runs[k] += histories(c.world);
        }
        EXPECT_EQ(runs[0], runs[1]) << model;
        EXPECT_NE(runs[0], runs[2]) << model;
    }
}

}  // namespace
}  // namespace tarnwick
