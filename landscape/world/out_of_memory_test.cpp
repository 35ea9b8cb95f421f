// Allocation failures: a test makes the n-th following nothrow new (plain,
// array or aligned) fail.

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>

#include "support/allocation_refusal.h"
#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/migration_matrix.h"
#include "world/population_source.h"
#include "world/random_numbers.h"

namespace tarnwick {
namespace {

using test_support::failNothrowAllocation;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whichever of the three allocations fails, the call must report it, leave no cells and no matrix
// behind, and succeed when repeated on the same world.
TEST(OutOfMemory, APartlyMadeGridIsReleasedAndTheNextOneIsMade) {
    // The entries, the marks of the cells made, then the cells.
    for (long failing : {1, 2, 3}) {
        // A new directory and world for each round, so no round depends on an earlier one; the
        // directory, declared first, is destroyed last.
        test_support::WorldDirectory dir;
        World world;
        world.Settings.mapParameter["RealBPTime"] = "-100";
        world.NumRows = 2;
        world.NumCols = 3;
        failNothrowAllocation(failing);
        EXPECT_FALSE(world.AllocateCells()) << failing;
        failNothrowAllocation(0);
        EXPECT_EQ(world.NumCells, 0) << failing;
        EXPECT_FALSE(world.WorldMatrix.exists()) << failing;
        EXPECT_TRUE(
            contains(dir.log(), "      ERROR: {World::AllocateCells()} [unable to allocate {World::WorldMatrix}]\n"))
            << failing;

        EXPECT_TRUE(world.AllocateCells()) << failing;
        EXPECT_EQ(world.NumCells, 6) << failing;
        // The last cell of the 2 by 3 grid; its unequal row and column numbers would reveal
        // swapped ones.
        EXPECT_EQ(world.WorldMatrix(1, 2)->row, 1) << failing;
        EXPECT_EQ(world.WorldMatrix(1, 2)->col, 2) << failing;
    }
}

// The three cases fail at successive depths of one call. Each must undo everything, so that the
// base holds no history and no usable cell points to one, and a second call then makes all five.
TEST(OutOfMemory, HistoriesThatCannotBeMadeFailTheBuild) {
    struct Case {
        const char* what;
        long failing;
    };
    // Five usable cells: their layers, then the histories (together), then
    // the block that holds the layer's five series of every history.
    for (Case c : {Case{"the layers", 1}, Case{"the histories", 2}, Case{"the series", 3}}) {
        test_support::WorldDirectory dir;
        dir.fixture("world_2x3.txt");
        dir.fixture("present_2x3.asc");
        World world;
        ASSERT_TRUE(test_support::buildUpToNoDataRemoval(world, "world_2x3.txt"));
        // Set after the earlier build steps, so the count starts with the allocations of
        // CreateCellHistories.
        failNothrowAllocation(c.failing);
        EXPECT_FALSE(world.CreateCellHistories()) << c.what;
        failNothrowAllocation(0);
        EXPECT_EQ(world.StateDataBase->count(), 0) << c.what;
        for (cell* usable : world.UsableCells) EXPECT_EQ(usable->history, nullptr) << c.what;
        EXPECT_TRUE(contains(dir.log(), "      ERROR: {World::CreateCellHistories()} [unable to allocate the cell histories]\n"))
            << c.what;
        // Only the third case gets as far as the series, so that message is expected there and
        // must be absent in the other two.
        EXPECT_EQ(contains(dir.log(), "ERROR{TimeStoFull::AllocateTimeStoFullMemory}: Cannot allocate memory!\n"),
                  c.failing > 2)
            << c.what;
        EXPECT_TRUE(world.CreateCellHistories()) << c.what;
        EXPECT_EQ(world.StateDataBase->count(), 5) << c.what;
    }
}

// With five cells the layers come first; with 1002 the array of histories is the first allocation,
// so refusing number 1 stops the build before a history exists.
TEST(OutOfMemory, AHistoriesArrayThatCannotGrowFailsTheBuild) {
    test_support::WorldDirectory dir;
    std::string row;
    for (int i = 0; i < 1002; ++i) row += "1 ";
    test_support::writeWorld(dir, {row}, 1);
    World world;
    ASSERT_TRUE(test_support::buildUpToNoDataRemoval(world, "settings.txt"));
    failNothrowAllocation(1);  // the array for 1002 histories, before any
    EXPECT_FALSE(world.CreateCellHistories());
    failNothrowAllocation(0);
    EXPECT_EQ(world.StateDataBase->count(), 0);
    EXPECT_TRUE(contains(dir.log(), "[unable to allocate the cell histories]"));
}

// With 3 refused, the array of rows and the first row have been made and the second row fails, so
// the part already made must be given up too.
TEST(OutOfMemory, AMigrationMatrixThatCannotBeHadHoldsNoData) {
    // The array of rows, then each row.
    for (long failing : {1, 3}) {
        test_support::WorldDirectory dir;
        failNothrowAllocation(failing);
        const TMigrationMatrix m(3, 0.5f);
        failNothrowAllocation(0);
        EXPECT_EQ(m.rows, nullptr) << failing;
        EXPECT_EQ(m.size, 0) << failing;
        std::ostringstream out;
        m.print(out);
        EXPECT_EQ(out.str(), "Matrix contains no data\n") << failing;
        EXPECT_TRUE(contains(dir.log(), "TMigrationMatrix::allocate_matrix(): memory error !\n")) << failing;
    }
}

TEST(OutOfMemory, GammaWeightsEndTheProgramWithStatusOne) {
    test_support::WorldDirectory dir;
    double w[4];
    // EXPECT_EXIT runs the block in a child process: the exit and the refusal set there do not
    // reach this one, so nothing is reset afterwards.
    EXPECT_EXIT(
        {
            failNothrowAllocation(1);
            init_gamma_weights(w, 4, 0.5);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            failNothrowAllocation(2);
            init_gamma_weights(w, 4, 0.5, 4);
        },
        ::testing::ExitedWithCode(1), "");
    // Both children wrote to the same log, so the message stands there twice in a row.
    EXPECT_TRUE(contains(dir.log(), "Memory allocation error, exiting ...\nMemory allocation error, exiting ...\n"));
}

TEST(OutOfMemory, AnArrayOfSourcesEndsTheProgramWithStatusOne) {
    test_support::WorldDirectory dir;
    dir.write("sources.txt", "2\nA 3 1.5 0.5 0 0 0 0 0 0\nB 4 0.5 1.5 0 0 0 0 0 0\n");
    TSettings settings;
    settings.mapParameter["EndTime"] = "3";
    PopulationVector sources;
    const my_string name("sources.txt");
    EXPECT_EXIT(
        {
            failNothrowAllocation(1);
            sources.readPopVector(name, settings);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(contains(dir.log(), "The number of population source is 2\n\nUnable to allocate memory for Pop_vector ...\n"));
    // Only the child process ended; here no refusal is set, and the same object reads both
    // sources.
    EXPECT_EQ(sources.readPopVector(name, settings), 2);
}

}  // namespace
}  // namespace tarnwick
