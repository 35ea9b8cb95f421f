#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/tarnwick_genetics.h"
#include "world/cell.h"
#include "world/random_numbers.h"
#include "world/state_db.h"

namespace tarnwick {
namespace {

// The 5 x 5 grid world, built, its histories written by the tests: the
// cell at (r, c) is number 5 r + c; the middle one, 12, has the neighbours
// 7 (north), 17 (south), 11 (west) and 13 (east).
struct Migration : ::testing::Test {
    test_support::GeneticsWorld world;
    TDemeCollection& demes = world.demes();
    std::size_t logStart = 0;

    void build(const std::string& more = "") {
        world.dir.append("grid.txt", more);
        ASSERT_TRUE(test_support::buildWorld(*world, "grid.txt"));
        demes.world = world.world.get();
        demes.createDemesFromWorld();
        // Moves are recorded as the run's PropFile asks.
        demes.walkSettings.propFile = world->Settings.getintParameter("PropFile", true);
        CurrentDemeCollection = &demes;
        NodeCounter = 0;
        NumLoci = 1;
        NumMigrationEvents = 0;
    }
    cell* number(int n) { return world->UsableCells[n]; }
    // A stored count of a cell.
    void store(StateDB::Series series, int cellNumber, int layer, int generation, int value) {
        world->StateDataBase->row(series, layer, generation).set(*number(cellNumber), value);
    }
    void density(int cellNumber, int layer, int generation, int value) {
        store(StateDB::Individuals, cellNumber, layer, generation, value);
    }
    // A sample deme of k lineages in the cell and layer, of size n, at
    // generation g of the walk; its tips made.
    TDeme& lineages(int cellNumber, int layer, int k, int n, int g) {
        my_string name = "S";
        int samples = 1;
        TDeme* d = demes.placeSample(number(cellNumber), name, k, layer, samples);
        demes.createInitialDemeList();
        demes.createlineages();
        for (int l = 0; l < NumLayers; ++l) demes.tree().resetToTips(g, l);
        HistoryGeneration = g;
        d->setSize(n);
        logStart = world.dir.log().size();
        return *d;
    }
    // The lineages queued in the deme of a cell and layer, as serials.
    std::vector<int> arrived(int cellNumber, int layer = 0) {
        std::vector<int> s;
        if (TDeme* d = demes.demeAt(cellNumber, layer))
            for (TNode* n : d->incomingLineages) s.push_back(n->serialNumber);
        return s;
    }
    std::string newLog() { return world.dir.log().substr(logStart); }
    // The migration records of a tip after its start, as "deme/generation/layer".
    std::vector<std::string> moves(int tip) {
        std::vector<std::string> out;
        const TNode* n = demes.tree().node(tip);
        for (int k = 1; k < n->numRecords(); ++k)
            out.push_back(std::to_string(n->recordDeme(k)) + "/" + std::to_string(n->recordGeneration(k)) + "/" +
                          std::to_string(n->recordLayer(k)));
        return out;
    }
};

// Whether the call drew nothing from ran3: the next uniform after it is the
// one after a fresh seed.
template <class Call>
bool drawsNothing(Call call) {
    long seed = -3;
    ran3(&seed);
    call();
    const double after = ran3(&seed);
    seed = -3;
    ran3(&seed);
    return ran3(&seed) == after;
}

TEST_F(Migration, NoImmigrantsNoDrawEvenWhenTheCellEmpties) {
    build();
    TDeme& d = lineages(12, 0, 3, 10, 5);
    EXPECT_TRUE(drawsNothing([&] { d.implementMigration(0); }));
    EXPECT_EQ(d.curNumLineages, 3);
    EXPECT_EQ(newLog(), "");
    // Below generation 0 the walk reads generation 0, whose immigrants are
    // none.
    EXPECT_TRUE(drawsNothing([&] { HistoryGeneration = 0, d.implementMigration(0); }));
}

TEST_F(Migration, AnEmptyCellBehindSendsEveryLineageWhileImmigrantsLast) {
    build();
    TDeme& d = lineages(12, 0, 3, 10, 5);
    store(StateDB::FromNorth, 12, 0, 5, 3);
    d.implementMigration(0);
    EXPECT_EQ(d.curNumLineages, 0);
    EXPECT_EQ(arrived(7), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(NumMigrationEvents, 3);
    EXPECT_EQ(newLog(), "");
    // One layer: the moves are not recorded.
    EXPECT_TRUE(moves(0).empty());
}

TEST_F(Migration, AMissingNeighboursShareGoesToTheNextOne) {
    build();
    // Cell 2 on the north edge, with 3 stored as from the north.
    TDeme& d = lineages(2, 0, 3, 10, 5);
    store(StateDB::FromNorth, 2, 0, 5, 3);
    d.implementMigration(0);
    EXPECT_EQ(arrived(7), (std::vector<int>{1, 2, 3}));
}

// The step worked out from its draws for a deme whose cell was occupied a
// generation back by more than its lineages: each lineage in turn draws
// among the size left; below the immigrants left it moves, north for the
// first of them, east for the others, and both counts fall.
TEST_F(Migration, ManyLineagesMoveAsTheirDrawsSayAndTheOthersKeepTheirOrder) {
    for (const auto& [k, seed] : {std::pair{200, -5L}, std::pair{350, -23L}, std::pair{60, -71L}}) {
        SCOPED_TRACE(k);
        build();
        TDeme& d = lineages(12, 0, k, 400, 5);
        density(12, 0, 4, 400);
        store(StateDB::FromNorth, 12, 0, 5, 60);
        store(StateDB::FromEast, 12, 0, 5, 40);
        std::vector<int> north, east, stay;
        long expected = seed;
        ran3(&expected);
        long one = 1;
        int nN = 60, nE = 40, size = 400;
        for (int serial = 1; serial <= k; ++serial) {
            const int r = static_cast<int>(ran3(&one) * size);
            if (r >= nN + nE) {
                stay.push_back(serial);
                continue;
            }
            (r < nN ? north : east).push_back(serial);
            --(r < nN ? nN : nE);
            --size;
        }
        long actual = seed;
        ran3(&actual);
        d.implementMigration(0);
        EXPECT_EQ(arrived(7), north);
        EXPECT_EQ(arrived(13), east);
        std::vector<int> left;
        for (TNode* n : d.lineages) left.push_back(n->serialNumber);
        EXPECT_EQ(left, stay);
        EXPECT_EQ(d.curNumLineages, static_cast<int>(stay.size()));
        EXPECT_EQ(d.lineages.count(), d.curNumLineages);
        EXPECT_EQ(NumMigrationEvents, k - d.curNumLineages);
        EXPECT_GT(north.size(), 0u);
        EXPECT_GT(east.size(), 0u);
        demes.tree().allocateTips(0);
    }
}

TEST_F(Migration, LineagesLeftInAnEmptyCellAreRedistributed) {
    struct Case {
        const char* what;
        int cellNumber;
        int generation;
        std::vector<int> occupied;  // a generation before, or at 0
        int target;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"to the one occupied neighbour", 12, 5, {13}, 13, "extra gene move to east\nextra gene move to east\n"},
        {"two cells away", 12, 5, {2}, 2, "extra gene move two times north\nextra gene move two times north\n"},
        {"at generation 0, by the counts of 0", 12, 0, {11}, 11, "extra gene move to west\nextra gene move to west\n"},
        {"a second-row cell has no cell two rows up", 7, 5, {}, -1,
         "ERROR[TDeme::implementMigration]: Lineages are prisonner in Cell 7, Deme 0, at generation 5\n"},
        {"nobody near", 12, 5, {0, 4}, -1,
         "ERROR[TDeme::implementMigration]: Lineages are prisonner in Cell 12, Deme 0, at generation 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        const int before = c.generation > 0 ? c.generation - 1 : 0;
        for (int n : c.occupied) density(n, 0, before, 6);
        // One immigrant from the west: the first lineage goes there, the
        // other two stay and are moved on.
        const int west = c.cellNumber - 1;
        TDeme& d = lineages(c.cellNumber, 0, 3, 10, c.generation);
        store(StateDB::FromWest, c.cellNumber, 0, c.generation, 1);
        d.implementMigration(0);
        EXPECT_EQ(arrived(west).front(), 1);
        EXPECT_EQ(newLog(), "WARNING[TDeme::Move_Genes_If_NextSize_Equal_Zero]: Cell " + std::to_string(c.cellNumber) +
                                ", Deme 0, Generation " + std::to_string(c.generation - 1) +
                                " -> Redistribution of 2 lineages in neighbouring cells!\n" + c.lines);
        if (c.target == west) {
            EXPECT_EQ(arrived(c.target), (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(d.curNumLineages, 0);
        } else if (c.target >= 0) {
            EXPECT_EQ(arrived(c.target), (std::vector<int>{2, 3}));
            EXPECT_EQ(d.curNumLineages, 0);
            EXPECT_EQ(NumMigrationEvents, 3);
        } else {
            EXPECT_EQ(d.curNumLineages, 2);
            EXPECT_EQ(NumMigrationEvents, 1);
        }
        demes.tree().allocateTips(0);
    }
}

TEST_F(Migration, EachOccupiedPlaceIsOneSlot) {
    build();
    // North and east occupied and one long-distance source, cell 0: a third
    // each.
    density(7, 0, 4, 1);
    density(13, 0, 4, 50);
    density(0, 0, 4, 3);
    world->StateDataBase->recordMigrantPair(5, number(0), number(12), 1, 0);
    int north = 0, east = 0, distant = 0;
    const int trees = 300;
    for (int t = 0; t < trees; ++t) {
        demes.createDemesFromWorld();
        TDeme& d = lineages(12, 0, 2, 10, 5);
        // The first lineage takes the long-distance immigrant, the second is
        // redistributed.
        d.implementMigration(0);
        ASSERT_GE(arrived(0).size(), 1u);
        north += arrived(7).size();
        east += arrived(13).size();
        distant += arrived(0).size() - 1;
    }
    EXPECT_EQ(north + east + distant, trees);
    // Binomial(300, 1/3): sd 8.2.
    EXPECT_NEAR(north, trees / 3.0, 25);
    EXPECT_NEAR(east, trees / 3.0, 25);
    EXPECT_NEAR(distant, trees / 3.0, 25);
}

TEST_F(Migration, LongDistanceImmigrantsTakeLineagesToTheirSources) {
    build();
    TDeme& d = lineages(12, 0, 3, 10, 5);
    world->StateDataBase->recordMigrantPair(5, number(24), number(12), 2, 0);
    world->StateDataBase->recordMigrantPair(5, number(0), number(12), 1, 0);
    density(12, 0, 4, 10);
    // With 10 at g - 1 each lineage moves with the immigrants left over the
    // size left; the pairs are used up in their order.
    long seed = -8;
    ran3(&seed);
    int moved = 0;
    for (int g = 0; g < 200 && d.curNumLineages > 0; ++g) {
        d.implementMigration(0);
        moved = 3 - d.curNumLineages;
    }
    EXPECT_EQ(moved, 3);
    const std::vector<int> far = arrived(24), near = arrived(0);
    EXPECT_EQ(far.size() + near.size(), 3u);
    // The stored pairs are the history's: each call starts from them again.
    EXPECT_EQ(world->WorldMatrix.at(2, 2)->history->layers[0].longDistanceImmigrants(5).size(), 2u);
    EXPECT_EQ(world->WorldMatrix.at(2, 2)->history->layers[0].longDistanceImmigrants(5)[0].count, 2);
}

TEST_F(Migration, TheOtherLayer) {
    build("DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\n");
    ASSERT_EQ(NumLayers, 2);
    TDeme& d = lineages(12, 0, 2, 10, 5);
    world->StateDataBase->setMigrBetweenDemes(5, number(12), 1, 0, 2);
    d.implementMigration(0);
    EXPECT_EQ(arrived(12, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(demes.tree().node(0)->currentLayer, 1);
    EXPECT_EQ(moves(0), std::vector<std::string>{"12/4/1"});

    // Nobody of layer 1 anywhere near at g - 1, but some of the other layer
    // in the south: all go there, the move unrecorded.
    TDeme& back = *demes.demeAt(12, 1);
    back.mergeIncomingLineages();
    back.setSize(10);
    store(StateDB::FromEast, 12, 1, 5, 1);
    density(17, 0, 4, 5);
    logStart = world.dir.log().size();
    back.implementMigration(1);
    EXPECT_EQ(arrived(13, 1), std::vector<int>{1});
    EXPECT_EQ(arrived(17, 0), std::vector<int>{2});
    EXPECT_EQ(newLog(),
              "WARNING[TDeme::Move_Genes_If_NextSize_Equal_Zero]: Cell 12, Deme 1, Generation 4 -> Redistribution of 1 "
              "lineages in neighbouring cells!\nextra gene move to south of the other population\n");
    EXPECT_EQ(moves(0), (std::vector<std::string>{"12/4/1", "13/4/1"}));
    EXPECT_EQ(moves(1), std::vector<std::string>{"12/4/1"});
}

TEST_F(Migration, MultipleOriginsSendToTheOtherActiveDemes) {
    build();
    my_string name = "S";
    int four = 4, one = 1, layer = 0, samples = 2;
    demes.placeSample(number(3), name, four, layer, samples);
    demes.placeSample(number(20), name, one, layer, samples);
    demes.createInitialDemeList();
    demes.createlineages();
    TDeme& d = *demes.demeAt(3, 0);
    // Every lineage draws a migration at rate 1; a moved lineage's place is
    // taken by the next, which is not examined.
    d.implementMultiOriginMigration(-2, 1.0f, 0);
    EXPECT_EQ(arrived(20), (std::vector<int>{1, 3}));
    EXPECT_EQ(d.curNumLineages, 2);
    EXPECT_EQ(NumMigrationEvents, 2);
    // At rate 0 nobody moves.
    d.implementMultiOriginMigration(-2, 0.0f, 0);
    EXPECT_EQ(d.curNumLineages, 2);
    // Alone in the list, the draws find no other deme.
    demes.numActiveDemes = 1;
    logStart = world.dir.log().size();
    d.implementMultiOriginMigration(-2, 1.0f, 0);
    EXPECT_EQ(newLog(),
              "WARNING:{TDeme::implementMultiOriginMigration}:[Impossible to find 2 different demes!, security "
              "number reached]\n");
    EXPECT_EQ(d.curNumLineages, 2);
}

}  // namespace
}  // namespace tarnwick
