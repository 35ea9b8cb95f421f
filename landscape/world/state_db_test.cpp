/*
 * Tests the store of cell histories by writing counts and migrant pairs through StateDB, or
 * straight into a history's series, and reading them back through the cell or the history. The
 * store tests cover counts in 16 and 32 bits, emigrants entered as the neighbours' immigrants,
 * moves between layers, and long-distance pairs entered at once or by a pass. The global NumLayers
 * outlives a test and sets the layer count of a StateOfDemes made on its own, so the tests with
 * two layers put it back to 1. The last tests exercise the containers alone: the growing arrays
 * and the step table.
 */
#include "world/state_db.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "support/tarnwick_world.h"
#include "world/cell.h"

namespace tarnwick {
namespace {

TEST(HistoryStore, SixteenBitCountsKeepTheirLowBits) {
    test_support::WorldDirectory dir;
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1"}, 3, "AllowShortIntForNumberOfIndividuals = 1\n"));
    cell& c = *world.WorldMatrix(0, 0);
    EXPECT_TRUE(c.history->layers[0].individuals.isShort());
    // A series' own set has no bound check, unlike recordEmigrants and recordMixing, so a count
    // too large wraps: 40000 - 65536 = -25536. 32767 is the largest that comes back unchanged.
    c.history->layers[0].individuals.set(40000, 2);
    c.history->layers[0].individuals.set(32767, 3);
    EXPECT_EQ(c.getDensity(2, 0), -25536);
    EXPECT_EQ(c.getDensity(3, 0), 32767);
    // The end time of 3 gives generations 0 to 3, hence four entries.
    EXPECT_EQ(c.history->layers[0].individuals.getLength(), 4);

    World wide;
    test_support::WorldDirectory other;
    ASSERT_TRUE(test_support::buildFromMap(other, wide, {"1 1"}, 3, "AllowShortIntForNumberOfIndividuals = 0\n"));
    cell& w = *wide.WorldMatrix(0, 0);
    w.history->layers[0].individuals.set(40000, 2);
    EXPECT_EQ(w.getDensity(2, 0), 40000);
    EXPECT_EQ(w.getDensity(4, 0), 0);  // beyond the history
}

TEST(HistoryStore, BetweenLayerSeries) {
    for (int n : {2, 3}) {
        std::set<int> seen;
        // For n = 3 the pairs (0,1), (0,2), (1,0), (1,2), (2,0), (2,1) give 0 to 5 in that order.
        // Six distinct indexes with 5 the largest mean that no two pairs share a series and none
        // falls past the (n - 1) n series allocated.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != j) seen.insert(StateOfDemes::seriesIndex(i, j, n));
        EXPECT_EQ(seen.size(), static_cast<size_t>(n * (n - 1)));
        EXPECT_EQ(*seen.rbegin(), n * (n - 1) - 1);
    }
    EXPECT_EQ(StateOfDemes::seriesIndex(0, 1, 2), 0);
    EXPECT_EQ(StateOfDemes::seriesIndex(1, 0, 2), 1);

    test_support::WorldDirectory dir;
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1"}, 2));
    StateOfDemes& one = *world.WorldMatrix(0, 0)->history;
    // With one layer there is no between-layer series at all, so the setter has to drop the value
    // and the getter to answer 0 without touching the null pointer.
    one.set_migrBetweenDemes(0, 1, 5, 1);
    EXPECT_EQ(one.migrBetweenDemes, nullptr);
    EXPECT_EQ(one.get_migrBetweenDemes(0, 1, 1), 0);

    dir.write("two.txt", test_support::worldSettings("map.asc", 2, "DoublePopulationMode = 1\n"));
    World two;
    ASSERT_TRUE(test_support::buildUpToNeighbours(two, "two.txt"));
    StateOfDemes& h = *two.WorldMatrix(0, 0)->history;
    // One direction is written through the store and the other through the history, and both are
    // read from the history: the two ways must reach the same series. The pair (0, 1) has index 0,
    // which the direct read of migrBetweenDemes[0] confirms.
    two.StateDataBase->setMigrBetweenDemes(1, two.WorldMatrix(0, 0), 0, 1, 7);
    h.set_migrBetweenDemes(1, 0, 9, 1);
    EXPECT_EQ(h.get_migrBetweenDemes(0, 1, 1), 7);
    EXPECT_EQ(h.get_migrBetweenDemes(1, 0, 1), 9);
    EXPECT_EQ(h.migrBetweenDemes[0].get(1), 7);
    EXPECT_EQ(h.get_migrBetweenDemes(0, 1, 2), 0);
    EXPECT_EQ(h.get_migrBetweenDemes(0, 2, 1), 0);  // no third layer
    // Equal layers have no series: seriesIndex(1, 1, 2) would give 2, one past the last. The
    // setter and the getter each log their line instead, and the log is read only after both
    // calls.
    h.set_migrBetweenDemes(1, 1, 3, 1);
    EXPECT_EQ(h.get_migrBetweenDemes(1, 1, 1), 0);
    std::string log = dir.log();
    EXPECT_NE(log.find("StateOfDemes::set_migrBetweenDemes(const int& i, const int& j): Try to set a migration "
                       "between the same deme (i=j!!!)\n"),
              std::string::npos);
    EXPECT_NE(log.find("StateOfDemes::get_migrBetweenDemes(const int& i, const int& j): Try to get a migration "
                       "between the same deme (i=j!!!)\n"),
              std::string::npos);
    // Histories made later without a layer count of their own take it from this global, so the two
    // layers of this test must not stay in force.
    NumLayers = 1;
}

// In 32 and in 16 bits: each count lands in the neighbour on its side, as
// that neighbour's immigrants from the sender's side, and nowhere else.
TEST(HistoryStore, EmigrantsBecomeTheNeighboursImmigrants) {
    for (const bool shortCounts : {false, true}) {
        SCOPED_TRACE(shortCounts ? "16 bits" : "32 bits");
        test_support::WorldDirectory dir;
        World world;
        ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1 1", "1 1 1", "1 1 1"}, 2,
                                               shortCounts ? "AllowShortIntForNumberOfIndividuals = 1\n" : ""));
        CellGrid& g = world.WorldMatrix;
        StateDB& store = *world.StateDataBase;
        // Every count of a generation and layer, summed over the cells.
        const auto total = [&](int generation, int layer) {
            // The sum over all usable cells shows counts that landed in a wrong cell, which the
            // reads of single neighbours would miss. It is a long long, so adding up the cells
            // cannot wrap at the width of the history.
            long long sum = 0;
            for (cell* c : world.UsableCells) sum += c->getTotalImmigrants(generation, layer);
            return sum;
        };
        // The largest count each keeps.
        const int large = shortCounts ? 32767 : 40000;
        // The arguments after the layer go north, south, east, west, and g takes row then column.
        // The 1 sent north therefore reaches g(0, 1), which sees it coming from its south, and the
        // sender's own immigrants stay 0.
        store.recordEmigrants(2, g(1, 1), 0, 1, 2, 3, large);
        EXPECT_EQ(g(0, 1)->getImmigrantsFromSouth(2, 0), 1);
        EXPECT_EQ(g(2, 1)->getImmigrantsFromNorth(2, 0), 2);
        EXPECT_EQ(g(1, 2)->getImmigrantsFromWest(2, 0), 3);
        EXPECT_EQ(g(1, 0)->getImmigrantsFromEast(2, 0), large);
        EXPECT_EQ(g(1, 1)->getTotalImmigrants(2, 0), 0);
        EXPECT_EQ(total(2, 0), 6 + large);
        // A count beyond 16 bits is refused, naming the sender and the side.
        if (shortCounts) {
            // The message takes its generation from this global, not from the argument of
            // recordEmigrants; SixteenBitMixingKeepsItsBound records generation 2 and is told of
            // generation 0.
            CurrentGeneration = 2;
            const auto refused = [&] { store.recordEmigrants(2, g(1, 1), 0, 0, 32768, 0, 0); };
            EXPECT_EQ(test_support::thrownTarnwickMessage(refused),
                      "AllowShortIntForNumberOfIndividuals = 1 keeps the history's counts in 16 bits, at most 32767, "
                      "but at generation 2 P1 in the cell at row 2, column 2 (capacity 0) would send 32768 "
                      "emigrants to its south neighbour: leave the option out (or give it 0) to keep counts of up "
                      "to 2147483647");
            CurrentGeneration = 0;
            // All four counts are tested before the first is stored, so a refused call leaves the
            // 2 recorded earlier in place.
            EXPECT_EQ(g(2, 1)->getImmigrantsFromNorth(2, 0), 2);
        }
        // A corner has two neighbours; the missing ones are skipped.
        store.recordEmigrants(1, g(0, 0), 0, 9, 8, 7, 6);
        EXPECT_EQ(g(1, 0)->getImmigrantsFromNorth(1, 0), 8);
        EXPECT_EQ(g(0, 1)->getImmigrantsFromWest(1, 0), 7);
        EXPECT_EQ(total(1, 0), 15);
        // A generation or layer the store does not hold takes nothing.
        store.recordEmigrants(3, g(1, 1), 0, 5, 5, 5, 5);
        store.recordEmigrants(2, g(1, 1), 1, 5, 5, 5, 5);
        store.recordEmigrants(-1, g(1, 1), 0, 5, 5, 5, 5);
        EXPECT_EQ(total(2, 0), 6 + large);
        EXPECT_EQ(total(1, 0), 15);
        EXPECT_EQ(total(0, 0), 0);
        // Nor does a neighbour without a history, nor any cell for it.
        StateOfDemes* kept = g(0, 1)->history;
        // The slot is looked up only for a neighbour with a history, so the 4 sent north is
        // dropped. The pointer is put back before the checks, so that they read the real history
        // and would find a count stored there by mistake.
        g(0, 1)->history = nullptr;
        store.recordEmigrants(1, g(1, 1), 0, 4, 0, 0, 0);
        g(0, 1)->history = kept;
        EXPECT_EQ(g(0, 1)->getImmigrantsFromSouth(1, 0), 0);
        EXPECT_EQ(total(1, 0), 15);
    }
}

// The moves between two populations in 16 bits: up to 32767 kept, beyond
// refused naming the population they leave.
TEST(HistoryStore, SixteenBitMixingKeepsItsBound) {
    test_support::WorldDirectory dir;
    World world;
    dir.write("map.asc", test_support::asciiGrid({"1 1"}));
    dir.write("two.txt", test_support::worldSettings("map.asc", 2,
                                                     "DoublePopulationMode = 1\n"
                                                     "AllowShortIntForNumberOfIndividuals = 1\n"));
    ASSERT_TRUE(test_support::buildUpToNeighbours(world, "two.txt"));
    StateDB& store = *world.StateDataBase;
    cell& c = *world.WorldMatrix(0, 1);
    // 32767 sits exactly on the bound and is kept; one more is refused below. The cell at (0, 1)
    // appears in the messages as row 1, column 2, as they count from 1.
    store.recordMixing(1, c, 32767, 5);
    EXPECT_EQ(c.history->get_migrBetweenDemes(0, 1, 1), 32767);
    EXPECT_EQ(c.history->get_migrBetweenDemes(1, 0, 1), 5);
    const std::string bound = "AllowShortIntForNumberOfIndividuals = 1 keeps the history's counts in 16 bits, at most "
                              "32767, but at generation 0 ";
    const std::string remedy = ": leave the option out (or give it 0) to keep counts of up to 2147483647";
    EXPECT_EQ(test_support::thrownTarnwickMessage([&] { store.recordMixing(2, c, 32768, 0); }),
              bound + "P1 in the cell at row 1, column 2 (capacity 0) would send 32768 individuals to P2" + remedy);
    // Here only the second direction is too large. Both directions are tested before either is
    // stored, and the message names the population the individuals leave, now P2.
    EXPECT_EQ(test_support::thrownTarnwickMessage([&] { store.recordMixing(2, c, 0, 40000); }),
              bound + "P2 in the cell at row 1, column 2 (capacity 0) would send 40000 individuals to P1" + remedy);
    EXPECT_EQ(c.history->get_migrBetweenDemes(0, 1, 2), 0);
    NumLayers = 1;
}

// A store of many histories has its blocks from the system, zeroed page by
// page as they are first written: a count written over with 0 reads 0, and a
// further run's forgetting of the moves between layers gives every count
// back as 0, as in a store of few histories.
TEST(HistoryStore, LargeBlocksReadAsTheSmallOnes) {
    // Set before any history is made: each StateOfDemes takes its layer count from NumLayers when
    // constructed and keeps it.
    NumLayers = 2;
    // With 100000 every block holds 2 MB or more.
    for (const long histories : {3L, 100000L}) {
        SCOPED_TRACE(histories);
        StateDB store(nullptr, 1, static_cast<int>(histories));
        // The histories must be in the array before allocateStateStores, which gives series to
        // those it finds there. The array owns them, so nothing here deletes them.
        for (long k = 0; k < histories; ++k) store.histories.Add(new StateOfDemes(nullptr));
        ASSERT_TRUE(store.allocateStateStores(5));
        // The first and the last history lie at the two ends of a block's rows, where a wrong
        // column or row length would show.
        StateOfDemes& last = *store[histories - 1];
        StateOfDemes& first = *store[0];
        for (StateOfDemes* h : {&first, &last}) {
            h->layers[1].individuals.set(7, 2);
            h->layers[1].immigrantsFromWest.set(9, 1);
            h->set_migrBetweenDemes(0, 1, 11, 2);
            h->set_migrBetweenDemes(1, 0, 12, 0);
        }
        EXPECT_EQ(last.layers[1].individuals.get(2), 7);
        EXPECT_EQ(last.layers[1].immigrantsFromWest.get(1), 9);
        EXPECT_EQ(last.layers[0].immigrantsFromWest.get(1), 0);
        EXPECT_EQ(last.get_migrBetweenDemes(0, 1, 2), 11);
        last.layers[1].individuals.set(0, 2);
        EXPECT_EQ(last.layers[1].individuals.get(2), 0);
        // Only the moves between layers and the long-distance lists are forgotten; the 9
        // immigrants from the west must survive.
        store.forgetMoves();
        for (StateOfDemes* h : {&first, &last}) {
            EXPECT_EQ(h->get_migrBetweenDemes(0, 1, 2), 0);
            EXPECT_EQ(h->get_migrBetweenDemes(1, 0, 0), 0);
            EXPECT_EQ(h->layers[1].immigrantsFromWest.get(1), 9);
        }
        // A series that was forgotten must still take counts, as a further run writes into the
        // same store.
        first.set_migrBetweenDemes(0, 1, 13, 1);
        EXPECT_EQ(first.get_migrBetweenDemes(0, 1, 1), 13);
    }
    NumLayers = 1;
}

TEST(HistoryStore, LongDistancePairsInCallOrder) {
    test_support::WorldDirectory dir;
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1 1"}, 3));
    CellGrid& g = world.WorldMatrix;
    const StatesOfCell& target = g(0, 2)->history->layers[0];
    EXPECT_TRUE(target.longDistanceImmigrants(1).empty());
    world.StateDataBase->recordMigrantPair(1, g(0, 0), g(0, 2), 4, 0);
    world.StateDataBase->recordMigrantPair(1, g(0, 1), g(0, 2), 2, 0);
    // The list is returned by value and the reference keeps it alive, but it is only a view into
    // the history. It is last used before the next pair is recorded for this target.
    const MigrantPairList& pairs = target.longDistanceImmigrants(1);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].source, g(0, 0));
    EXPECT_EQ(pairs[0].count, 4);
    EXPECT_EQ(pairs[1].source, g(0, 1));
    EXPECT_EQ(pairs[1].count, 2);
    // Generation 4 lies past the end time of 3: reading it gives an empty list, while recording
    // into it throws.
    for (int gen : {0, 2, 3, 4}) EXPECT_TRUE(target.longDistanceImmigrants(gen).empty()) << gen;
    EXPECT_THROW(world.StateDataBase->recordMigrantPair(4, g(0, 0), g(0, 2), 1, 0), std::out_of_range);
}

TEST(HistoryStore, PairsOfAPassEnterTheirListsAtItsEnd) {
    test_support::WorldDirectory dir;
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1 1"}, 3));
    CellGrid& g = world.WorldMatrix;
    StateDB& store = *world.StateDataBase;
    const StatesOfCell& first = g(0, 0)->history->layers[0];
    const StatesOfCell& last = g(0, 2)->history->layers[0];
    // Generations out of order, as a pass never records them, go in order.
    store.recordMigrantPair(3, g(0, 1), g(0, 2), 7, 0);
    {
        StateDB::Pass pass(store);
        store.recordMigrantPair(2, g(0, 0), g(0, 2), 1, 0);
        // A pair for another target between the two for g(0, 2): entering them target by target
        // must still keep each target's own order.
        store.recordMigrantPair(2, g(0, 1), g(0, 0), 1, 0);
        store.recordMigrantPair(2, g(0, 1), g(0, 2), 3, 0);
        // Until finish() the pairs wait in the store and the histories do not show them.
        EXPECT_TRUE(last.longDistanceImmigrants(2).empty());
        pass.finish();
    }
    // This view goes stale at the next pair recorded for the same history, so the checks after
    // that fetch their lists anew.
    const MigrantPairList pairs = last.longDistanceImmigrants(2);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].source, g(0, 0));
    EXPECT_EQ(pairs[1].source, g(0, 1));
    EXPECT_EQ(pairs[1].count, 3);
    EXPECT_EQ(first.longDistanceImmigrants(2).size(), 1u);
    EXPECT_EQ(last.longDistanceImmigrants(3)[0].count, 7);
    store.recordMigrantPair(1, g(0, 1), g(0, 2), 5, 0);
    EXPECT_EQ(last.longDistanceImmigrants(1)[0].count, 5);
    EXPECT_EQ(last.longDistanceImmigrants(2).size(), 2u);
    // A pass that does not finish (an exception ended it) records nothing.
    {
        StateDB::Pass pass(store);
        store.recordMigrantPair(3, g(0, 0), g(0, 1), 1, 0);
    }
    EXPECT_TRUE(g(0, 1)->history->layers[0].longDistanceImmigrants(3).empty());
    // The store must have left the pass although it was not finished: this pair enters at once,
    // and a size of 1 shows that the dropped one did not come along.
    store.recordMigrantPair(3, g(0, 0), g(0, 1), 1, 0);
    EXPECT_EQ(g(0, 1)->history->layers[0].longDistanceImmigrants(3).size(), 1u);
}

// Whether the store says it holds long-distance pairs is what a backward walk
// trusts to skip the lists: it must agree with the lists themselves after
// every way of recording and forgetting them.
TEST(HistoryStore, SaysWhetherAnyLongDistancePairIsHeld) {
    test_support::WorldDirectory dir;
    World world;
    ASSERT_TRUE(test_support::buildFromMap(dir, world, {"1 1 1"}, 3));
    CellGrid& g = world.WorldMatrix;
    StateDB& store = *world.StateDataBase;
    // Searches the lists themselves over every cell and stored generation, independently of the
    // count of pairs that holdsLongDistancePairs relies on.
    auto anyHeld = [&] {
        for (int x = 0; x < 3; ++x)
            for (int gen = 0; gen <= 3; ++gen)
                if (!g(0, x)->history->layers[0].longDistanceImmigrants(gen).empty()) return true;
        return false;
    };
    auto agree = [&](const char* step) {
        EXPECT_EQ(store.holdsLongDistancePairs(), anyHeld()) << step;
    };
    agree("fresh");
    {
        StateDB::Pass pass(store);
        store.recordMigrantPair(2, g(0, 0), g(0, 1), 1, 0);
    }
    agree("a pass left unfinished");
    // The failed recording must not be counted, or the store would claim a pair that no list
    // holds.
    EXPECT_THROW(store.recordMigrantPair(9, g(0, 0), g(0, 1), 1, 0), std::out_of_range);
    agree("a generation outside the store");
    {
        StateDB::Pass pass(store);
        store.recordMigrantPair(9, g(0, 0), g(0, 1), 1, 0);
        // Unlike the direct call above, finishing a pass with such a pair must return normally,
        // since an exception here would fail the test.
        pass.finish();
    }
    agree("a finished pass of a generation outside the store");
    {
        StateDB::Pass pass(store);
        store.recordMigrantPair(2, g(0, 0), g(0, 1), 1, 0);
        pass.finish();
    }
    agree("a finished pass");
    EXPECT_TRUE(store.holdsLongDistancePairs());
    store.forgetMoves();
    agree("forgotten");
    EXPECT_FALSE(store.holdsLongDistancePairs());
    store.recordMigrantPair(1, g(0, 2), g(0, 0), 3, 0);
    agree("recorded at once");
    EXPECT_TRUE(store.holdsLongDistancePairs());
    // Allocating again while a pair is held: the check asks only that the store's answer and the
    // lists still match, whichever the answer is.
    ASSERT_TRUE(store.allocateStateStores(3));
    agree("allocated again");
}

TEST(HistoryStore, TheArrayGrowsInStepsOf500) {
    MY_TIArrayAsVector<StateOfDemes> histories(1000, 500);
    // The capacity is one more than the limit given. Four steps of 500 take it from 1001 to 3001,
    // as 2501 would not hold 3000 entries. Add returns the count after adding, hence k + 1.
    EXPECT_EQ(histories.capacity(), 1001);
    for (int k = 0; k < 3000; ++k) EXPECT_EQ(histories.Add(new StateOfDemes(nullptr)), k + 1);
    EXPECT_EQ(histories.capacity(), 3001);
    EXPECT_EQ(histories.count(), 3000);
}

TEST(StepTable, ValuesInForceAtATime) {
    TimeStoInt<float> table;
    EXPECT_EQ(table.getValue(5), 0.0f);
    table.add(0, 1.5f);
    table.add(10, 2.5f);
    table.add(20, 3.5f);
    struct Case {
        int t;
        float value;
    };
    // In both orders, so that the cache is tried forward and backward.
    const Case ascending[] = {{-5, 3.5f}, {0, 1.5f}, {5, 1.5f}, {10, 2.5f}, {15, 2.5f}, {20, 3.5f}, {25, 3.5f}};
    for (const Case& c : ascending) EXPECT_EQ(table.getValue(c.t), c.value) << c.t;
    for (int k = 6; k >= 0; --k) EXPECT_EQ(table.getValue(ascending[k].t), ascending[k].value) << ascending[k].t;

    TimeStoInt<float> equal;
    equal.add(0, 1.0f);
    equal.add(0, 2.0f);
    equal.add(5, 3.0f);
    // Of two steps at the same time, the one added later is in force.
    EXPECT_EQ(equal.getValue(0), 2.0f);
    table.clear();
    // Before the clear t = 5 read 1.5, so a place remembered from the earlier lookups would show
    // here.
    EXPECT_EQ(table.getValue(5), 0.0f);
}

TEST(ValueArrays, GrowFlushAndCopy) {
    StringArray names(2, 3);
    // The limit of 2 gives a capacity of 3, and the fourth entry adds one step of 3 to make 6.
    EXPECT_EQ(names.capacity(), 3);
    for (const char* n : {"a", "b", "c", "d"}) names.Add(n);
    EXPECT_EQ(names.capacity(), 6);
    EXPECT_EQ(std::string(names[3].c_str()), "d");
    // Copied at four entries and a capacity of 6, before the original is flushed: the copy must
    // keep its entries when the original loses its own and falls back to 3.
    StringArray copy(names);
    names.Flush();
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(names.capacity(), 3);
    EXPECT_EQ(copy.count(), 4);
    EXPECT_EQ(std::string(copy[2].c_str()), "c");
    copy.Flush();
    EXPECT_EQ(copy.capacity(), 6);  // a copy starts from the capacity it was made with
}

}  // namespace
}  // namespace tarnwick
