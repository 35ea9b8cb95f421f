/*
 * Checks how the collection places samples, turns them into the tips of the gene tree, keeps its
 * active and new lists in order and goes back to the sampled state. The fixture gives each test
 * its own world with an empty grid, and sets the globals the demes share. The tests put lineages
 * into demes by hand, run the list upkeep, and compare the lists and counts that result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/tarnwick_genetics.h"
#include "world/cell.h"

namespace tarnwick {
namespace {

using Entries = std::vector<DemeEntry>;

// The reader world (cells numbered 0 (0,1), 1 (0,2), 2 (1,0), 3 (1,1),
// 4 (1,2); sources in cells 2 and 1), its collection made.
struct Collection : ::testing::Test {
    test_support::GeneticsWorld world;
    TDemeCollection& demes = world.demes();

    // The order counts: the grid is made from the world, so the world pointer is set first. The
    // demes reach their collection through CurrentDemeCollection, NodeCounter at 0 makes the first
    // tip number 1, and NumLoci 1 gives the tips per-locus lists of one entry.
    void SetUp() override {
        ASSERT_TRUE(world.make("reader.txt"));
        demes.world = world.world.get();
        demes.createDemesFromWorld();
        CurrentDemeCollection = &demes;
        NodeCounter = 0;
        NumLoci = 1;
    }
    cell* at(int r, int c) { return world->WorldMatrix.at(r, c); }
    // Takes one entry more than the count, so a comparison also checks that (-1, -1) follows the
    // last active deme.
    Entries active() { return Entries(demes.activeDemes.begin(), demes.activeDemes.begin() + demes.numActiveDemes + 1); }
};

// Cell 2 is sampled twice, with cell 1 in between. The second sample joins the deme already there:
// 3 + 5 gives 8 lineages, extraSamples is 1, and the last record is (0, 1), the second sample of
// the first deme.
TEST_F(Collection, SamplesOnOneCellAndLayerMakeOneSampleDeme) {
    my_string a = "A", b = "B", c = "C";
    int three = 3, five = 5, two = 2, layer = 0, samples = 3;
    demes.placeSample(at(1, 0), a, three, layer, samples);
    demes.placeSample(at(0, 2), c, two, layer, samples);
    TDeme* d = demes.placeSample(at(1, 0), b, five, layer, samples);
    EXPECT_EQ(demes.numActiveDemes, 2);
    EXPECT_EQ(d->label, 0);
    EXPECT_EQ(d->demeNumber, 2);
    EXPECT_EQ(d->sampleSize, 8);
    EXPECT_EQ(d->curNumLineages, 8);
    EXPECT_EQ(d->extraSamples, 1);
    EXPECT_EQ(d->samples, (std::vector<int>{3, 5}));
    EXPECT_EQ(d->sampleNames, (std::vector<my_string>{"A", "A", "B"}));
    EXPECT_EQ(demes.sampleRecords, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}}));

    demes.createInitialDemeList();
    EXPECT_EQ(demes.numSampleDemes, 2);
    EXPECT_EQ(demes.sampleDemes.values(), (Entries{{2, 0}, {1, 0}}));
    // Each sample deme owns a run of tips after those of the demes before.
    ASSERT_EQ(demes.createlineages(), 1);
    const TTree& tree = demes.tree();
    ASSERT_EQ(tree.nodeCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const TNode* tip = tree.node(i);
        EXPECT_EQ(tip->serialNumber, i + 1);
        EXPECT_EQ(tip->startCell, i < 8 ? 2 : 1) << i;
        EXPECT_EQ(tip->demeLabel, i < 8 ? 0 : 1) << i;
        EXPECT_EQ(tip->currentLayer, 0);
        EXPECT_TRUE(tip->hasLocationLists());
    }
    EXPECT_EQ(d->lineages.dataAtRank(7), tree.node(7));
    EXPECT_EQ(d->sampledLineages.count(), 8);
}

TEST_F(Collection, NoSampleMakesNoTree) {
    EXPECT_EQ(demes.createlineages(), 0);
    EXPECT_NE(world.dir.log().find("TDemeCollection::createlineages() : Tree is empty \n"), std::string::npos);
    int generation = 1;
    EXPECT_EQ(demes.buildTree(generation), 0);
    EXPECT_NE(world.dir.log().find("ERROR:{TDemeCollection::buildTree}:[Not enough lineages to perform coalescence!]\n"),
              std::string::npos);
}

// Cells 0, 2 and 3 hold a lineage and cell 1 none. The last entry, cell 3, takes place 1 and the
// count falls to 3, so a deme's position in the list may change across this call.
TEST_F(Collection, EmptyDemesLeaveTheListByTheLastTakingTheirPlace) {
    std::vector<TNode> nodes(3);
    for (int n = 0; n < 4; ++n) {
        int number = n, layer = 0;
        demes.createDemeForCell(number, world->UsableCells[n], layer);
        demes.activeDemes[n] = DemeEntry{n, 0};
    }
    demes.numActiveDemes = 4;
    demes.demeAt(0, 0)->receiveLineage(&nodes[0]);
    demes.demeAt(2, 0)->receiveLineage(&nodes[1]);
    demes.demeAt(3, 0)->receiveLineage(&nodes[2]);
    demes.removeEmptyDemes();
    EXPECT_EQ(active(), (Entries{{0, 0}, {3, 0}, {2, 0}, {-1, -1}}));
    EXPECT_EQ(demes.countLineages(), 3);
}

// Takes the deme of cell 0 from active to empty and back within one generation. The lineage it
// gets back puts it into newDemes while it still stands in activeDemes; entering it again would
// let one deme be worked through twice in a generation.
TEST_F(Collection, ADemeReachedIsEnteredOnce) {
    std::vector<TNode> nodes(4);
    int number = 0, layer = 0;
    TDeme* lost = demes.createDemeForCell(number, world->UsableCells[0], layer);
    demes.activeDemes[0] = DemeEntry{0, 0};
    demes.numActiveDemes = 1;
    lost->receiveLineage(&nodes[0]);
    demes.removeEmptyDemes();
    demes.activateNewDemes();
    ASSERT_EQ(lost->curNumLineages, 1);

    // It loses its lineage and gets one back in the same generation; the
    // cell at (1, 1) gets its first two through a move.
    TDeme* mover = lost;
    mover->lineages.append(&nodes[1]);
    ++mover->curNumLineages;
    mover->moveLineageTo(0, at(1, 1), layer);
    mover->moveLineageTo(0, at(1, 1), layer);
    TDeme* reached = demes.demeAt(3, 0);
    ASSERT_NE(reached, nullptr);
    // Arrivals wait in numIncoming until the list upkeep, so a lineage that has just moved is not
    // moved again in the same generation.
    EXPECT_EQ(reached->curNumLineages, 0);
    EXPECT_EQ(reached->numIncoming, 2);
    lost->receiveLineage(&nodes[2]);
    EXPECT_EQ(demes.numNewDemes, 2);
    EXPECT_EQ(Entries(demes.newDemes.begin(), demes.newDemes.begin() + 2), (Entries{{3, 0}, {0, 0}}));
    demes.removeEmptyDemes();
    demes.activateNewDemes();
    EXPECT_EQ(active(), (Entries{{0, 0}, {3, 0}, {-1, -1}}));
    EXPECT_EQ(reached->label, 3);
    EXPECT_EQ(reached->curNumLineages, 2);
    EXPECT_EQ(reached->lineages.dataAtRank(1), &nodes[1]);
    EXPECT_EQ(demes.numNewDemes, 0);
}

TEST_F(Collection, AResetGoesBackToTheSampledLineages) {
    my_string name = "A";
    int size = 2, layer = 0, samples = 1;
    TDeme* d = demes.placeSample(at(1, 0), name, size, layer, samples);
    demes.createInitialDemeList();
    ASSERT_EQ(demes.createlineages(), 1);
    TNode* tip = demes.tree().node(1);
    tip->states = {4};
    tip->carriesLocus[0] = 0;
    d->moveLineageTo(0, at(1, 1), layer);
    d->setSize(0);
    demes.restoreInitialDemes();
    EXPECT_EQ(d->curNumLineages, 2);
    EXPECT_EQ(d->lineages.dataAtRank(0), demes.tree().node(0));
    EXPECT_TRUE(tip->states.empty());
    EXPECT_EQ(tip->carriesLocus, std::vector<unsigned char>{1});
    EXPECT_EQ(tip->numDesc, std::vector<int>{0});
    EXPECT_EQ(d->invSize, 0.0f);
    // The arrival waiting at the other deme has to go too, or the lineage would be in two demes at
    // once.
    EXPECT_EQ(demes.demeAt(3, 0)->numIncoming, 0);
    // A second run starts from an empty grid.
    demes.createDemesFromWorld();
    // The old demes went with their grid, so d must not be used from here on.
    EXPECT_EQ(demes.demeAt(2, 0), nullptr);
    EXPECT_EQ(demes.numSampleDemes, 0);
}

TEST_F(Collection, TheTablesOfARun) {
    world->Settings.mapParameter["NumIndeLoci"] = "2";
    world->Settings.mapParameter["NumLinkedLoci"] = "4";
    demes.allocateBlocksPerChromosome();
    demes.allocateRecombinationPerChromosome();
    demes.readNumIndeLoci();
    demes.readNumLinkedLoci();
    EXPECT_EQ(demes.blocksPerChromosome.values(), (std::vector<int>{0, 0}));
    EXPECT_EQ(demes.numChromosomes, 2);
    EXPECT_EQ(demes.numLoci, 4);
    int entries = 3, simulations = 2, sampleDemes = 1;
    demes.createMRCALocations(entries);
    EXPECT_EQ(demes.mrcaLocations.values(), (std::vector<int>{-1, -1, -1}));
    demes.creatPropLineagesMatrix(simulations, sampleDemes);
    EXPECT_EQ(demes.propTableRows(), 2);
    // The last entry: (1 x 2 + 1) x 2 + 1 gives place 7 of 2 x 2 x 2 = 8. A float holds 999999
    // exactly, so the comparison can be exact.
    EXPECT_EQ(demes.propLineage(1, 1, 1), 999999.0f);
    demes.allocateBlockSizes(2);
    EXPECT_TRUE(demes.getBlockSizes(1).empty());
    EXPECT_TRUE(demes.getBlockSizes(5).empty());
}

}  // namespace
}  // namespace tarnwick
