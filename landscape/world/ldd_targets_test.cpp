#include "world/ldd_targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/random_numbers.h"
#include "world/world.h"

namespace tarnwick {
namespace {

void reseed(long seed) {
    long s = -seed;
    ran3(&s);
}

// A rows x cols world of capacity 10 everywhere, built up to its links,
// with the dispersal kernel of the settings' shape and divisor.
struct Grid {
    test_support::WorldDirectory dir;
    World world;

    Grid(int rows, int cols, const std::string& kernel = "") {
        std::string row;
        for (int c = 0; c < cols; ++c) row += "1 ";
        const bool built =
            test_support::buildFromMap(dir, world, std::vector<std::string>(rows, row), 1,
                                       kernel.empty() ? "" : kernel);
        EXPECT_TRUE(built);
        for (cell* c : world.UsableCells) c->states[0].K = 10;
    }
    cell& at(int r, int c) { return *world.WorldMatrix(r, c); }
};

TEST(LddJump, TheLengthIsTheFloorOfTheDrawPlusTwo) {
    const double huge = 1e300, nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double draw;
        int longest, length;
    };
    for (const Case& c : {Case{0.0, 100, 2}, Case{0.3, 100, 2}, Case{0.999, 100, 2}, Case{3.7, 100, 5},
                          Case{12.0, 10, 10}, Case{huge, 10, 10}, Case{nan, 10, 10}})
        EXPECT_EQ(lddJumpDistance(c.draw, c.longest), c.length) << c.draw;
}

TEST(LddJump, TheEightOctants) {
    // d = 5, u1 = 0.5: a = floor(6 x 0.5) = 3 and b = 2, from (10, 20).
    const GridPlace expected[8] = {{13, 22}, {13, 18}, {7, 22}, {7, 18}, {12, 23}, {12, 17}, {8, 23}, {8, 17}};
    for (int o = 0; o < 8; ++o) {
        const GridPlace p = lddJumpPlace(10, 20, 5, 0.5, (o + 0.5) / 8);
        EXPECT_EQ(p.row, expected[o].row) << o;
        EXPECT_EQ(p.col, expected[o].col) << o;
    }
    // u1 near 1 gives a = d: no column offset in octants 0 to 3.
    const GridPlace far = lddJumpPlace(0, 0, 2, 0.99, 0.0);
    EXPECT_EQ(far.row, 2);
    EXPECT_EQ(far.col, 0);
}

TEST(ChooseLddTarget, TheCandidateOfTheDraws) {
    Grid g(9, 9);
    cell& source = g.at(4, 4);
    TSettings& s = g.world.Settings;
    int lengths[3] = {};
    for (long seed = 1; seed <= 60; ++seed) {
        // The draws of one jump: its length, its offset, its octant. From
        // the centre of a 9 x 9 grid every jump of up to 4 lands.
        reseed(seed);
        const int d = lddJumpDistance(s.sampler.drawRandomValue(s.LDDKernel, &idum), 18);
        const double u1 = ran3(&idum), u2 = ran3(&idum);
        const GridPlace p = lddJumpPlace(4, 4, d, u1, u2);
        const double next = ran3(&idum);
        if (d > 4) continue;
        ++lengths[d - 2];
        reseed(seed);
        EXPECT_EQ(chooseLDDTarget(source, 0, 2), &g.at(p.row, p.col)) << seed;
        EXPECT_EQ(ran3(&idum), next) << seed;
    }
    // The kernel's draws (mean 0.5) mostly stay below 1.
    EXPECT_GT(lengths[0], 30);
    EXPECT_GT(lengths[1] + lengths[2], 0);
}

TEST(ChooseLddTarget, NearTheEdgeTenJumpsMayAllLeaveTheGrid) {
    // Jumps of about 20 from the end of a row of five cells never land,
    // though four empty cells lie beside it.
    Grid g(1, 5, "GammaShapeParamAllCells = 20\nGammaScaleParamAllCells = 1\n");
    TSettings& s = g.world.Settings;
    for (long seed = 1; seed <= 20; ++seed) {
        reseed(seed);
        for (int k = 0; k < 10; ++k) {
            s.sampler.drawRandomValue(s.LDDKernel, &idum);
            ran3(&idum);
            ran3(&idum);
        }
        const double after = ran3(&idum);
        reseed(seed);
        EXPECT_EQ(chooseLDDTarget(g.at(0, 0), 0, 2), nullptr) << seed;
        EXPECT_EQ(ran3(&idum), after) << seed;
    }
}

TEST(ChooseLddTarget, WhichCellsMayReceive) {
    // A checkerboard of occupied cells (every cell two steps from the
    // centre among them); a column of capacity 0 and a row
    // that may not receive migrants.
    Grid g(9, 9);
    for (cell* c : g.world.UsableCells) {
        if ((c->row + c->col) % 2 == 0) c->states[0]._N_POP = 5;
        if (c->col == 5) c->states[0].K = 0;
        if (c->row == 3) c->accessible = false;
    }
    int occupied[2] = {};
    int found[2] = {};
    reseed(3);
    for (int mode : {0, 2})
        for (int k = 0; k < 300; ++k) {
            const cell* t = chooseLDDTarget(g.at(4, 4), 0, mode);
            if (t == nullptr) continue;
            ++found[mode / 2];
            EXPECT_NE(t->states[0].K, 0);
            EXPECT_TRUE(t->accessible);
            if (t->states[0]._N_POP > 0) ++occupied[mode / 2];
        }
    EXPECT_GT(found[0], 100);
    EXPECT_EQ(occupied[0], 0);
    EXPECT_GT(occupied[1], 50);
}

// The walk as a call per step, for comparison with the engine's.
cell* walkByCalls(cell& at, int steps, int layer, bool alongCoast) {
    at.lddSearchMark = true;
    if (--steps == 0) return &at;
    std::vector<cell*> found;
    for (cell* c : {at.north, at.east, at.south, at.west})
        if (c && (alongCoast ? c->isCoast : c->hydro != 0) && !c->lddSearchMark && c->states[layer].K > 0)
            found.push_back(c);
    std::vector<cell*> order = found;
    if (found.size() == 2 && ran3(&idum) >= 0.5) order = {found[1], found[0]};
    if (found.size() == 3) {
        static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}};
        const int* o = orders[rand_long(6)];
        order = {found[o[0]], found[o[1]], found[o[2]]};
    }
    for (cell* c : order)
        if (cell* t = walkByCalls(*c, steps, layer, alongCoast)) return t;
    return nullptr;
}

// A straight coast along the first row of a 3 x 7 grid.
struct StraightCoast : Grid {
    StraightCoast() : Grid(3, 7) {
        for (cell* c : world.UsableCells) c->isCoast = c->row == 0;
    }
};

TEST(FindLddTarget, OneStepStaysAndThreeStepsGoTwoCellsEitherWay) {
    StraightCoast g;
    EXPECT_EQ(Find_LDD_target_cell(g.at(0, 3), 1, 0, true, true), &g.at(0, 3));
    EXPECT_EQ(Find_LDD_target_cell(g.at(0, 3), 0, 0, true, true), nullptr);
    int west = 0;
    for (long seed = 1; seed <= 400; ++seed) {
        // East comes before west; a draw of 0.5 or more tries west first.
        reseed(seed);
        const bool westFirst = ran3(&idum) >= 0.5;
        reseed(seed);
        const cell* t = Find_LDD_target_cell(g.at(0, 3), 3, 0, true, true);
        EXPECT_EQ(t, &g.at(0, westFirst ? 1 : 5)) << seed;
        west += westFirst;
    }
    EXPECT_GT(west, 160);
    EXPECT_LT(west, 240);
}

TEST(FindLddTarget, ADeadEndAndTheNextWalk) {
    // A coast of three cells: four steps are one too many either way.
    StraightCoast g;
    for (cell* c : g.world.UsableCells) c->isCoast = c->row == 0 && c->col >= 2 && c->col <= 4;
    reseed(7);
    EXPECT_EQ(Find_LDD_target_cell(g.at(0, 3), 4, 0, true, true), nullptr);
    // Its marks stay until the next walk, which may enter the same cells.
    for (cell* c : g.world.UsableCells) EXPECT_EQ(c->lddSearchMark, c->isCoast) << c->row << "," << c->col;
    const cell* next = Find_LDD_target_cell(g.at(0, 3), 2, 0, true, true);
    EXPECT_TRUE(next == &g.at(0, 2) || next == &g.at(0, 4));
    int marked = 0;
    for (cell* c : g.world.UsableCells) marked += c->lddSearchMark;
    EXPECT_EQ(marked, 2);
    g.world.ResetLDDSearchMarks();
    for (cell* c : g.world.UsableCells) EXPECT_FALSE(c->lddSearchMark);
}

TEST(FindLddTarget, RiversAndCapacities) {
    // A river down the middle column, broken by a cell without capacity.
    Grid g(5, 3);
    for (cell* c : g.world.UsableCells) c->hydro = c->col == 1;
    g.at(3, 1).states[0].K = 0;
    EXPECT_EQ(Find_LDD_target_cell(g.at(0, 1), 3, 0, true, false), &g.at(2, 1));
    EXPECT_EQ(Find_LDD_target_cell(g.at(0, 1), 4, 0, true, false), nullptr);
    EXPECT_EQ(Find_LDD_target_cell(g.at(0, 1), 3, 0, true, true), nullptr);
}

TEST(FindLddTarget, TheSameCellsAndDrawsAsACallPerStep) {
    // Random coasts, starts and lengths: the walk ends where a walk of a
    // call per step ends, marks the same cells and leaves the generator
    // where it does.
    Grid g(8, 8);
    reseed(11);
    int found = 0;
    for (int k = 0; k < 300; ++k) {
        for (cell* c : g.world.UsableCells) {
            c->isCoast = ran3(&idum) < 0.6;
            c->states[0].K = ran3(&idum) < 0.9 ? 10 : 0;
        }
        cell& start = *g.world.UsableCells[rand_long(64)];
        const int steps = 2 + static_cast<int>(rand_long(30));
        const long seed = 100 + k;
        reseed(seed);
        for (cell* c : g.world.UsableCells) c->lddSearchMark = false;
        const cell* expected = walkByCalls(start, steps, 0, true);
        std::vector<bool> marks;
        for (cell* c : g.world.UsableCells) marks.push_back(c->lddSearchMark);
        const double next = ran3(&idum);
        for (cell* c : g.world.UsableCells) c->lddSearchMark = false;
        reseed(seed);
        EXPECT_EQ(Find_LDD_target_cell(start, steps, 0, false, true), expected) << k;
        for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(g.world.UsableCells[i]->lddSearchMark, marks[i]) << k;
        EXPECT_EQ(ran3(&idum), next) << k;
        found += expected != nullptr;
    }
    EXPECT_GT(found, 50);
    EXPECT_LT(found, 250);
}

}  // namespace
}  // namespace tarnwick
