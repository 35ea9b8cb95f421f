#include "world/efficient_lattice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/globals.h"
#include "world/settings.h"
#include "world/world.h"

namespace tarnwick {
namespace {

TEST(EfficientLattice, RatesByGenerationsLeft) {
    struct Case {
        double t, rate;
    };
    for (Case c : {Case{1, 0.1}, Case{1.9, 0.1}, Case{10, 0.193963}, Case{50, 0.195632}, Case{51, 0.195789},
                   Case{100, 0.195863}})
        EXPECT_NEAR(efficientLatticeMigrationRate(0.1, c.t), c.rate, 5e-7) << c.t;
    // Towards 2 / (pi (5 m^2 - 8 m + 4)) for long times.
    EXPECT_NEAR(efficientLatticeMigrationRate(0.1, 1e7), 2 / (3.141592653589793 * 3.25), 1e-6);
}

TEST(EfficientLattice, TheTableOfARun) {
    test_support::WorldDirectory dir;
    TSettings settings;
    settings.mapParameter["EndTime"] = "100";
    settings.mapParameter["MigrationRate"] = "0.1";
    GlobalSettings = &settings;
    buildMigrationRateByGeneration();
    ASSERT_NE(MigrationRateByGeneration, nullptr);
    EXPECT_EQ(MigrationRateByGeneration[0], -999.0f);
    EXPECT_NEAR(MigrationRateByGeneration[1], 0.195863f, 5e-7);
    EXPECT_NEAR(MigrationRateByGeneration[50], 0.195789f, 5e-7);  // 51 generations to come
    EXPECT_NEAR(MigrationRateByGeneration[91], 0.193963f, 5e-7);  // 10
    EXPECT_EQ(MigrationRateByGeneration[100], 0.1f);
    releaseMigrationRateByGeneration();
    EXPECT_EQ(MigrationRateByGeneration, nullptr);
    GlobalSettings = nullptr;
}

TEST(EfficientLattice, ARunUsesTheRateOfItsGeneration) {
    // The worked model-1 run with m 0.3 and EndTime 3 takes m = 0.347034
    // at g1 (3 generations to come), 0.400603 at g2 and 0.3 at g3.
    EXPECT_NEAR(efficientLatticeMigrationRate(0.3, 3), 0.347034, 5e-7);
    EXPECT_NEAR(efficientLatticeMigrationRate(0.3, 2), 0.400603, 5e-7);
    test_support::WorldDirectory dir;
    dir.fixtureFiles("run_2x2");
    dir.append("settings.txt", "AllowZelvaneEfficientLattice = 1\n");
    World world;
    ASSERT_TRUE(test_support::buildWorld(world));
    ASSERT_TRUE(UseEfficientLattice);
    ASSERT_TRUE(test_support::simulateWorld(world));
    EXPECT_EQ(MigrationRateByGeneration, nullptr);
    using Rows = std::vector<std::string>;
    // g1, NW: 15 x 0.347034 = 5.2055: south 2.002 -> 2, east 3.203 -> 3.
    EXPECT_EQ(test_support::rasterRows(dir, world, "density", 1), (Rows{"10 3 ", "2 0 "}));
    // g2, NW: 10.652 -> 14, E = 5.608: south 2.157 -> 2, east 3.451 -> 3; NE
    // 3 -> 4, E = 1.602: west and south 0.801 -> 0 (carries 0.801).
    EXPECT_EQ(test_support::rasterRows(dir, world, "density", 2), (Rows{"9 7 ", "4 0 "}));
    // g3, NW: 9.101 -> 12, E = 3.6: south 1.385 -> 1, east 2.215 -> 2; NE
    // 7.186 -> 9, E = 2.7: west and south 1.35 -> 1, carries 2.151 -> 2.
    EXPECT_EQ(test_support::rasterRows(dir, world, "density", 3), (Rows{"11 7 ", "7 2 "}));
    UseEfficientLattice = false;
}

}  // namespace
}  // namespace tarnwick
