/*
 * Checks the arithmetic of a cell's state, its carries and its migration balance, on bare objects,
 * and the overflow, arrival, immigration and border rules on small worlds built from text maps.
 * The fixtures build their world in SetUp, and each test then sets the capacities, counts or
 * history it needs before calling the cell. CurrentGeneration is a global shared by all tests, so
 * those that change it put it back to 0 at their end.
 */
#include "world/cell.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/tarnwick_world.h"
#include "world/globals.h"
#include "world/random_numbers.h"

namespace tarnwick {
namespace {

TEST(CarryRule, ExactlyOneCarriesAndTheNextFractionAdds) {
    State s;
    int count = 0;
    s.carryNorth = 0.5f;
    // The carry reaches exactly 1 and stays there: an individual comes out only once the carry is
    // above 1. The next call makes 1.25, which gives one individual and leaves 0.25. These
    // fractions are exact in binary, so the floats can be compared for equality.
    s.addCarryNorth(count, 0.5f);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s.carryNorth, 1.0f);
    s.addCarryNorth(count, 0.25f);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(s.carryNorth, 0.25f);

    // One call never adds more than one individual.
    s.carryEast = 0.9f;
    // 0.9 + 1.5 is 2.4; one individual is taken and about 1.4 stays in the carry, although that is
    // still above 1.
    s.addCarryEast(count, 1.5f);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(s.carryEast, 0.9f + 1.5f - 1.0f);

    int to = 0, from = 5;
    s.carryToOtherLayer = 0.75f;
    s.carryFromOtherLayer = 0.25f;
    // Each direction keeps its own carry: 0.75 + 0.5 passes 1 and adds one to `to`, while 0.25 +
    // 0.25 gives only 0.5 and leaves `from` at 5.
    s.addCarryBetweenLayers(0.5f, to, 0.25f, from);
    EXPECT_EQ(to, 1);
    EXPECT_EQ(s.carryToOtherLayer, 0.25f);
    EXPECT_EQ(from, 5);
    EXPECT_EQ(s.carryFromOtherLayer, 0.5f);
}

TEST(Balance, BothFormsAndTheNegativeCountLines) {
    test_support::WorldDirectory dir;
    cell c;
    c.row = 1;
    c.col = 2;
    State& s = c.states[0];
    s._N_POP = 100;
    s.BilanMigr = 110;
    // The Set form takes the balance as the new count, 110, and not 100 + 110. The call without a
    // form below adds instead: 110 - 20 = 90.
    EXPECT_EQ(s.add_BilanMigr_to_N(c, State::BalanceForm::Set), 110);
    EXPECT_EQ(s.BilanMigr, 0);
    s.BilanMigr = -20;
    EXPECT_EQ(s.add_BilanMigr_to_N(c), 90);
    CurrentGeneration = 7;
    // 90 - 93 = -3: the count is set to 0, and the log keeps the negative value.
    s.BilanMigr = -93;
    EXPECT_EQ(s.add_BilanMigr_to_N(c), 0);
    EXPECT_EQ(s._N_POP, 0);
    EXPECT_EQ(s.BilanMigr, 0);
    EXPECT_EQ(dir.logLines(),
              (std::vector<std::string>{
                  "[Error in State::add_BilanMigr_to_N()]: _N_POP<0 when add_BilanMigr_to_N, _N_POP= -3",
                  "  at generation 7 for cell 1;2"}));
    CurrentGeneration = 0;
}

// The balance of a generation is counted wide: the emigrants of a full cell
// and the immigrants of its neighbours may each come near the largest int.
TEST(Balance, ACountBeyondAnIntIsRefusedAndNoneWraps) {
    test_support::WorldDirectory dir;
    cell c;
    c.row = 4;
    c.col = 0;
    State& s = c.states[1];
    s.K = 2000000000;
    s._N_POP = 2000000000;
    // The sum is exactly the largest int, which is still accepted.
    s.BilanMigr = 147483647;
    EXPECT_EQ(s.add_BilanMigr_to_N(c, State::BalanceForm::Add, 1), 2147483647);
    // The balance is -4294967294, which would wrap to 2 in a 32-bit int. Added to the count of
    // 2147483647 it gives the -2147483647 that the log must show.
    s.BilanMigr = -2147483647LL - 2147483647LL;
    EXPECT_EQ(s.add_BilanMigr_to_N(c, State::BalanceForm::Add, 1), 0);
    EXPECT_NE(dir.log().find("_N_POP= -2147483647\n"), std::string::npos);
    s._N_POP = 2000000000;
    CurrentGeneration = 3;
    // Add gives 2000000000 + 4000000000; Set takes the balance alone, here one more than the
    // largest int. The message numbers layer, row and column from 1, unlike the log line of the
    // negative count.
    for (const auto& [form, balance, count, how] :
         {std::tuple{State::BalanceForm::Add, 4000000000LL, "6000000000", "its growth and its migrants"},
          std::tuple{State::BalanceForm::Set, 2147483648LL, "2147483648", "its growth and its diffusion"}}) {
        s.BilanMigr = balance;
        EXPECT_EQ(test_support::thrownTarnwickMessage([&] { s.add_BilanMigr_to_N(c, form, 1); }),
                  std::string("The demographic model cannot go on at generation 3: P2 in the cell at row 5, column 1 "
                              "(capacity 2000000000) would hold ") +
                      count + " individuals after " + how + ", more than a count holds (2147483647)");
        // The refusal comes before the count is written, so the old one is still there.
        EXPECT_EQ(s._N_POP, 2000000000);
    }
    CurrentGeneration = 0;
}

// A 3 x 3 world whose middle cell can take 4 and its neighbours 100.
struct Overflow : ::testing::Test {
    test_support::WorldDirectory dir;
    World world;
    void SetUp() override { ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1 1", "1 1 1", "1 1 1"}, 2)); }
    State& at(int r, int c) { return world.WorldMatrix(r, c)->states[0]; }
};

TEST_F(Overflow, TheDrawnDirectionTakesTheRemainder) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) at(r, c).K = 100;
    at(1, 1).K = 4;
    // The same seed is used twice: the first pass learns which direction the draw gives, the
    // second rewinds the generator so that placeSourceWithOverflow() draws the same one.
    long seed = -31;
    ran3(&seed);
    const long drawn = rand_long(4);  // 0 north, 1 east, 2 south, 3 west
    seed = -31;
    ran3(&seed);
    // Of 10 individuals 4 stay and 6 go on: one to each of the four neighbours, and the remaining
    // 2 to the drawn one, which ends with 3.
    world.WorldMatrix(1, 1)->placeSourceWithOverflow(10, 1, 0);

    EXPECT_EQ(at(1, 1)._N_POP, 4);
    // Listed in the order of the drawn number, north, east, south, west, so that d can be compared
    // with it.
    const int neighbour[4][2] = {{0, 1}, {1, 2}, {2, 1}, {1, 0}};
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(at(neighbour[d][0], neighbour[d][1])._N_POP, d == drawn ? 3 : 1) << d;
        EXPECT_EQ(world.WorldMatrix(neighbour[d][0], neighbour[d][1])->overflowSource, 1) << d;
    }
    EXPECT_EQ(world.WorldMatrix(1, 1)->overflowSource, 1);
    // The neighbours had room for everything, so the corner is never reached.
    EXPECT_EQ(world.WorldMatrix(0, 0)->overflowSource, 0);
    EXPECT_EQ(at(0, 0)._N_POP, 0);
}

TEST_F(Overflow, AFullCellPassesTheWholeCountOn) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) at(r, c).K = 100;
    at(1, 1).K = 4;
    // Already above its capacity of 4, the cell takes nobody but is not cut back either. The 8
    // split evenly into 2 for each neighbour, so no remainder depends on a draw.
    at(1, 1)._N_POP = 6;
    world.WorldMatrix(1, 1)->placeSourceWithOverflow(8, 2, 0);
    EXPECT_EQ(at(1, 1)._N_POP, 6);
    for (int n : {at(0, 1)._N_POP, at(1, 2)._N_POP, at(2, 1)._N_POP, at(1, 0)._N_POP}) EXPECT_EQ(n, 2);
}

TEST_F(Overflow, WhatNoReachableCellCanTakeIsDroppedWithALogLine) {
    // Capacities 2 in every cell but a negative one, which counts as 0: of
    // 30 individuals 16 find room.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) at(r, c).K = 2;
    at(0, 0).K = -5;
    // The source starts in the one cell without room, so its individuals must spread over the
    // whole grid to fill the other 8 cells with 2 each; 30 - 16 = 14 are lost.
    world.WorldMatrix(0, 0)->placeSourceWithOverflow(30, 3, 0);
    int placed = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) placed += at(r, c)._N_POP;
    EXPECT_EQ(at(0, 0)._N_POP, 0);
    EXPECT_EQ(placed, 16);
    EXPECT_NE(dir.log().find("WARNING{cell::placeSourceWithOverflow}: source 3 could not place 14 individuals, no "
                             "reachable cell has room for them\n"),
              std::string::npos);
}

TEST(OverflowAlone, ACellWithoutNeighboursKeepsWhatFits) {
    test_support::WorldDirectory dir;
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1"}, 2));
    cell& only = *world.WorldMatrix(0, 0);
    only.states[0].K = 3;
    // The result is true even though 7 of the 10 are dropped.
    EXPECT_TRUE(only.placeSourceWithOverflow(10, 1, 0));
    EXPECT_EQ(only.states[0]._N_POP, 3);
    EXPECT_NE(dir.log().find("source 1 could not place 7 individuals"), std::string::npos);
    EXPECT_EQ(only.overflowSource, 1);
}

// A 2 x 3 world without its cell (0, 2), histories for 4 generations.
struct Histories : ::testing::Test {
    test_support::WorldDirectory dir;
    World world;
    void SetUp() override { ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1 -9999", "1 1 1"}, 4)); }
    cell& at(int r, int c) { return *world.WorldMatrix(r, c); }
};

TEST_F(Histories, ArrivalTimes) {
    StatesOfCell& h = at(1, 1).history->layers[0];
    // The value comes first, then the generation: 5 individuals at generation 2, 7 at generation
    // 3.
    h.individuals.set(5, 2);
    h.individuals.set(7, 3);
    EXPECT_EQ(at(1, 1).getArrivalTime(0), 2);
    // With two arguments the first is the count to reach: 6 is first reached by the 7 of
    // generation 3, and 8 never is. Asking for 0 gives -1 as well.
    EXPECT_EQ(at(1, 1).getArrivalTime(6, 0), 3);
    EXPECT_EQ(at(1, 1).getArrivalTime(8, 0), -1);
    EXPECT_EQ(at(1, 1).getArrivalTime(0, 0), -1);
    EXPECT_EQ(at(1, 0).getArrivalTime(0), -1);
    at(0, 0).history->layers[0].individuals.set(1, 0);
    // Generation 0 is a valid arrival, so "never" has to be -1.
    EXPECT_EQ(at(0, 0).getArrivalTime(0), 0);
    EXPECT_EQ(at(0, 0).getArrivalTime(1, 0), 0);
    // EndTime read later beyond the stored history reads no further.
    world.Settings.mapParameter["EndTime"] = 40;
    EXPECT_EQ(at(1, 0).getArrivalTime(0), -1);
}

TEST_F(Histories, TotalImmigrantsAreGatedByTheNeighboursLand) {
    cell& middle = at(1, 1);
    StatesOfCell& h = middle.history->layers[0];
    // Each direction has its own decimal digit, so the total shows which ones were counted: 111 is
    // north, west and east.
    h.immigrantsFromNorth.set(1, 3);
    h.immigrantsFromWest.set(10, 3);
    h.immigrantsFromEast.set(100, 3);
    h.immigrantsFromSouth.set(1000, 3);  // no south neighbour: never counted
    EXPECT_EQ(middle.getTotalImmigrants(3, 0), 111);
    at(1, 2).isLand = false;  // east below sea level
    EXPECT_EQ(middle.getTotalImmigrants(3, 0), 11);
    // The getters of a single direction return what is stored, whatever the neighbour is.
    EXPECT_EQ(middle.getImmigrantsFromEast(3, 0), 100);
    EXPECT_EQ(middle.getImmigrantsFromSouth(3, 0), 1000);
    EXPECT_EQ(middle.getTotalImmigrants(2, 0), 0);
}

TEST(BorderCells, AMissingDiagonalMakesNoBorder) {
    test_support::WorldDirectory dir;
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1 -9999", "1 1 1", "1 1 1"}, 1));
    EXPECT_TRUE(world.WorldMatrix(0, 1)->isBorderCell());  // first row, beside the removed cell
    EXPECT_TRUE(world.WorldMatrix(1, 2)->isBorderCell());  // below the removed cell
    // The middle cell has all four orthogonal neighbours and lacks only the north-east one.
    EXPECT_FALSE(world.WorldMatrix(1, 1)->isBorderCell());
    EXPECT_EQ(world.WorldMatrix(1, 1)->northEast, nullptr);
}

}  // namespace
}  // namespace tarnwick
