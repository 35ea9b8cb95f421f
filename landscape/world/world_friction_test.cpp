/*
 * Checks the friction for each friction choice, the marking of the coast and the coast and river
 * factors on small worlds built from a few map rows. The friction cases set the table entries by
 * hand and read back one cell or the exception's text. The coast tests share a 5 x 5 world with
 * two gaps, and mark the coast before they look at it or apply factors.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/world.h"

namespace tarnwick {
namespace {

// One settings variant; its lines are added to those of a one-row world.
struct FrictionCase {
    const char* name;
    std::string settings;
    std::string result;  // the friction of cell (0, 0), or the exception's text
};

// Cell (0, 0) has vegetation 1, roughness -2.5 and LGM vegetation 2, so each source of friction
// gives a different number and a mix-up shows.
TEST(Friction, ByTheFrictionChoice) {
    const std::string table = "Veg2FFile = f.txt\n", roughness = "RoughnessTopoFile = rough.asc\n";
    const FrictionCase cases[] = {
        {"no friction setting at all", "", "0.5"},
        {"from the vegetation", "FrictionChoice = 0\n" + table, "3"},
        {"from a negative roughness", "FrictionChoice = 1\n" + roughness, "2.5"},
        {"the mean of both", "FrictionChoice = 2\n" + table + roughness, "2.75"},
        {"with the LGM map, from its vegetation", "FrictionChoice = 0\nLGMVegetationFile = lgm.asc\n" + table, "0.25"},
        {"a table without a choice", table,
         "FrictionChoice has not been defined in the settings file, but at least one of the friction files "
         "(RoughnessTopoFile and/or Veg2FFile) has been defined"},
        {"a roughness map without a choice", roughness,
         "FrictionChoice has not been defined in the settings file, but at least one of the friction files "
         "(RoughnessTopoFile and/or Veg2FFile) has been defined"},
        {"choice 0 without a table", "FrictionChoice = 0\n" + roughness,
         "FrictionChoice=0 has been defined in the settings file so that Veg2FFile needs to be defined, but the "
         "latter is not"},
        {"choice 1 without a roughness map", "FrictionChoice = 1\n" + table,
         "FrictionChoice=1 has been defined in the settings file so that RoughnessTopoFile needs to be defined, but "
         "the latter is not"},
        {"choice 2 without a roughness map", "FrictionChoice = 2\n" + table,
         "FrictionChoice=2 has been defined in the settings file so that RoughnessTopoFile AND Veg2FFile needs to be "
         "defined, but at least one of the latter is not defined"},
        {"choice 3", "FrictionChoice = 3\n" + table + roughness,
         "The value for FrictionChoice is not allowed. It should be 0, 1 or 2"},
        {"a choice that is no number", "FrictionChoice = many\n" + table + roughness,
         "The parameter 'FrictionChoice' of the settings file has the value 'many', which is not a decimal integer "
         "within an int (line 8 of 'settings.txt')"},
    };
    for (const FrictionCase& c : cases) {
        test_support::WorldDirectory dir;
        dir.write("rough.asc", test_support::asciiGrid({"-2.5 1"}));
        dir.write("lgm.asc", test_support::asciiGrid({"2 2"}));
        World world;
        ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 2"}, 1, c.settings)) << c.name;
        // Indexed by layer, then vegetation ID. Vegetation 1 gets 3 and vegetation 2 gets 0.25,
        // which is what the LGM row must find.
        world.Veg2F[0][1] = 3.0f;
        world.Veg2F[0][2] = 0.25f;
        // Gives the exception's text, or "<no error>" when nothing was thrown; only then is there
        // a friction to read.
        std::string result = test_support::thrownTarnwickMessage([&] { world.computeInitialFNonStochastic(0); });
        if (result == "<no error>") {
            std::ostringstream f;
            f << world.WorldMatrix(0, 0)->states[0].F;
            result = f.str();
        }
        EXPECT_EQ(result, c.result) << c.name;
        // Holds for every row: the refused ones throw before the matrix is filled, the roughness
        // ones clear it, and the LGM row uses choice 0, which never fills it.
        EXPECT_TRUE(world.InitialFMatrix.empty()) << c.name;
    }
}

// The counterpart of the emptiness check above: with choice 1 and an LGM map the matrix stays,
// holding absolute values, so -2.5 is kept as 2.5.
TEST(Friction, TheRoughnessMatrixStaysWithAnLGMMap) {
    test_support::WorldDirectory dir;
    dir.write("rough.asc", test_support::asciiGrid({"-2.5 1"}));
    dir.write("lgm.asc", test_support::asciiGrid({"2 2"}));
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 2"}, 1,
                                           "FrictionChoice = 1\nRoughnessTopoFile = rough.asc\nLGMVegetationFile = "
                                           "lgm.asc\n"));
    world.computeInitialFNonStochastic(0);
    EXPECT_EQ(world.InitialFMatrix, (std::vector<std::vector<float>>{{2.5f, 1.0f}}));
}

// A 5 x 5 world without the cells (0, 2), on the map's edge, and (3, 2),
// inside it.
struct Coasts : ::testing::Test {
    test_support::WorldDirectory dir;
    World world;

    void SetUp() override {
        ASSERT_TRUE(test_support::buildFromMap(
            dir, world, {"1 1 -9999 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 -9999 1 1", "1 1 1 1 1"}, 1));
    }
    // Marks the coast anew on each call and returns the (row, column) pairs, so a test can change
    // the world between two calls.
    std::set<std::pair<int, int>> coast() {
        world.AssignIsCoastToCells();
        std::set<std::pair<int, int>> marked;
        for (cell* c : world.UsableCells)
            if (c->isCoast) marked.insert({c->row, c->col});
        return marked;
    }
};

TEST_F(Coasts, AMissingNeighbourIsSeaOnlyInsideTheGrid) {
    // Every neighbour of (3, 2) is coastal, the diagonal ones too; (1, 2)
    // below the missing (0, 2) of the first row is not.
    const std::set<std::pair<int, int>> inside{{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 3}, {4, 1}, {4, 2}, {4, 3}};
    EXPECT_EQ(coast(), inside);
    // Below sea level, (0, 0) is no coast itself but makes its neighbours
    // coastal.
    world.WorldMatrix(0, 0)->isLand = false;
    // Only the three neighbours of (0, 0) are added. The cell itself stays out, since a cell below
    // sea level is never coast.
    std::set<std::pair<int, int>> withSea = inside;
    withSea.insert({{0, 1}, {1, 0}, {1, 1}});
    EXPECT_EQ(coast(), withSea);
}

// One cell for each combination of coast and river, so that a factor applied to the wrong group
// shows.
TEST_F(Coasts, CoastAndRiverFactors) {
    world.AssignIsCoastToCells();
    // (2, 2) and (4, 2) touch the gap at (3, 2) and are coast; (1, 3) touches only the gap on the
    // map's edge and is not.
    cell* coastal = world.WorldMatrix(2, 2);
    cell* river = world.WorldMatrix(0, 0);
    cell* both = world.WorldMatrix(4, 2);
    cell* inland = world.WorldMatrix(1, 3);
    river->hydro = both->hydro = 1;
    for (cell* c : world.UsableCells) {
        // An odd capacity, so that halving it also tests the cut to a whole count: 50.5 becomes
        // 50.
        c->states[0].K = 101;
        c->states[0].F = 0.5f;
    }
    // Without the factor settings nothing changes.
    world.SetKandFValuesForCoast(0);
    world.SetKandFValuesForRiver(0);
    for (cell* c : world.UsableCells) EXPECT_EQ(c->states[0].K, 101);

    // Written straight into the settings map as text, so the factors take effect without building
    // the world again.
    world.Settings.mapParameter["CoastCarCapChangeFactor"] = "0.5";
    world.Settings.mapParameter["CoastFrictionChangeFactor"] = "1.5";
    world.Settings.mapParameter["RiverCarCapChangeFactor"] = "2";
    world.Settings.mapParameter["RiverFrictionChangeFactor"] = "0.2";
    // Coast first, then river. Were the river factors also applied to the cell that is both, its
    // capacity would be 50 x 2 = 100 and its friction 0.15, not 50 and 0.75.
    world.SetKandFValuesForCoast(0);
    world.SetKandFValuesForRiver(0);
    EXPECT_EQ(coastal->states[0].K, 50);
    EXPECT_EQ(coastal->states[0].F, 0.75f);
    EXPECT_EQ(both->states[0].K, 50);  // a river on the coast takes the coast's factors
    EXPECT_EQ(both->states[0].F, 0.75f);
    EXPECT_EQ(river->states[0].K, 202);
    EXPECT_EQ(river->states[0].F, 0.1f);
    EXPECT_EQ(inland->states[0].K, 101);
    EXPECT_EQ(inland->states[0].F, 0.5f);
}

}  // namespace
}  // namespace tarnwick
