#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/tarnwick_genetics.h"
#include "world/population_source.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

// Tips 1 and 2 of cell 10 under node 4, which with tip 3 is under the root
// 5; two layers, and a source of layer 1 introduced at generation 5 in cell
// 10 (after a first source at 0). Each tip's first record: cell 10,
// generation 8, layer 1.
struct LateSource : ::testing::Test {
    test_support::WorldDirectory dir;
    TTree tree;
    PopulationVector sources;

    void SetUp() override {
        NodeCounter = 0;
        NumLoci = 1;
        NumLayers = 2;
        sources.Pop_vector = std::make_unique<PopulationSource[]>(2);
        sources.numSources = 2;
        sources[1].expansionTime = 5;
        sources[1].cellDemeIndex = 10;
        sources[1].layer = 1;
        tree.allocateTips(3);
        join(0, 1);
        join(3, 2);
        for (int i = 0; i < 3; ++i) {
            tree.node(i)->create_LocationVector();
            tree.node(i)->startCell = 10;
            tree.node(i)->Store_Node_Migration(10, 8, 1);
        }
    }
    void join(int a, int b) {
        TNode* m = new TNode();
        tree.appendNode(m);
        m->create_LocationVector();
        m->left = tree.node(a);
        m->right = tree.node(b);
        m->left->ancestor = m->right->ancestor = m;
    }
    void TearDown() override { NumLayers = 1; }
    TNode* node(int serial) { return tree.nodeBySerial(serial); }
};

TEST_F(LateSource, LineagesThatLeaveTheSourceAtItsSplitCount) {
    // Node 4 arose in layer 0 of the source's cell just below its
    // introduction: its first record follows the tips' own in that cell.
    node(4)->Store_Node_Migration(10, 4, 0);
    node(5)->Store_Node_Migration(10, 2, 0);
    EXPECT_FLOAT_EQ(tree.LineagesProportionInTree(sources), 2.0f / 3.0f);
    // The root's records are not examined; a record of the tip there counts.
    node(5)->clearRecords();
    node(5)->Store_Node_Migration(10, 4, 0);
    EXPECT_FLOAT_EQ(tree.LineagesProportionInTree(sources), 2.0f / 3.0f);
    node(3)->Store_Node_Migration(10, 4, 0);
    EXPECT_FLOAT_EQ(tree.LineagesProportionInTree(sources), 1.0f);
    // A record just before, in another cell, or one below the split first:
    // not from the source.
    node(1)->Store_Node_Migration(11, 6, 1);
    node(2)->Store_Node_Migration(10, 3, 0);
    EXPECT_FLOAT_EQ(tree.LineagesProportionInTree(sources), 1.0f / 3.0f);
    // A root that arose in layer 1 makes every lineage count.
    node(5)->clearRecords();
    node(5)->Store_Node_Migration(10, 2, 1);
    EXPECT_FLOAT_EQ(tree.LineagesProportionInTree(sources), 1.0f);
    // Without a late source nothing counts.
    sources[1].expansionTime = 0;
    node(5)->clearRecords();
    EXPECT_FLOAT_EQ(tree.LineagesProportionInTree(sources), 0.0f);
}

// The two-layer world: layer 1 splits off 30 of layer 0's 100 in the west
// cell at generation 2; nobody migrates.
struct TwoLayers : ::testing::Test {
    test_support::GeneticsWorld world;
    TDemeCollection& demes = world.demes();
    test_support::GeneticRun run{*world};

    void make(const std::string& samples) {
        world.dir.write("p.sam", samples);
        world.dir.write("p.par",
                        "2\n#chromosome\n1\nMICROSAT 1 0 0.001 0 0\n#chromosome\n2\nRFLP 1 0 0.1\nRFLP 1 0 0.1\n");
        ASSERT_TRUE(world.make("layers.txt", "SampleFile = p.sam\nGeneticFile = p.par\nGenotypicData = 0\n"
                                             "MigrationRate = 0\n"));
        ASSERT_EQ(NumLayers, 2);
        ASSERT_TRUE(run.setUp(2));
    }
    std::string propFile(int s) {
        my_string prefix = "p";
        demes.writePropFile(s, prefix);
        return world.dir.read("p_Proportion_" + std::to_string(s + 1) + ".prop");
    }
};

const std::string PropHeader = "Proportion of lineages sampled in P2 which derived from the P2 source population\n";

TEST_F(TwoLayers, TheSecondLayersLineagesAllComeFromItsSource) {
    make("1\nA 4 1 0.5 0.5\n");
    ASSERT_EQ(run.tree(0, 0, [&](TTree& tree) {
                  // Each tip starts in layer 1 (the .tri shows layer + 1) and
                  // every lineage went to layer 0 at the split, generation 1.
                  const my_string prefix = "p";
                  tree.writeTreeFile(1, 1, prefix);
                  const std::vector<std::string> lines =
                      test_support::splitLines(world.dir.read("p_tree_sim1_chrom1.tri"));
                  ASSERT_EQ(lines.size(), 8u);
                  for (int i = 1; i <= 4; ++i) {
                      EXPECT_EQ(lines[i].substr(0, 8), std::to_string(i) + "\t-1 -1\t") << i;
                      EXPECT_EQ(lines[i].find("\t0 2 4\t"), 9u) << lines[i];
                  }
                  int splits = 0;
                  for (int i = 0; i < tree.nodeCount(); ++i)
                      for (int k = 0; k < tree.node(i)->numRecords(); ++k)
                          splits += tree.node(i)->recordGeneration(k) == 1 && tree.node(i)->recordLayer(k) == 0 &&
                                    tree.node(i)->recordDeme(k) == 0 && k > 0;
                  EXPECT_GE(splits, 1);
              }),
              1);
    ASSERT_EQ(run.tree(0, 1), 1);
    EXPECT_EQ(propFile(0), PropHeader +
                               "#Chrom\tTotal_prop\tA\t\n"
                               "Chrom_1\t1\t1\t\n"
                               "Chrom_2 Not available with recombination!\n");
    // The second simulation was never filled.
    EXPECT_EQ(propFile(1), PropHeader +
                               "#Chrom\tTotal_prop\tA\t\n"
                               "Chrom_1\t999999\t999999\t\n"
                               "Chrom_2 Not available with recombination!\n");
}

TEST_F(TwoLayers, BothLayersOfACellSampled) {
    make("2\nA 4 1 0.5 0.5\nB 4 0 0.5 0.5\n");
    ASSERT_EQ(demes.numSampleDemes, 2);
    int countedB = 0;
    ASSERT_EQ(run.tree(0, 0, [&](TTree& tree) {
                  // A gene of layer 0 counts when the first node above it
                  // below generation 2 arose at 1 (in the source's cell and
                  // layer 0, after a record in that cell).
                  for (int i = 4; i < 8; ++i) {
                      const TNode* n = tree.node(i)->ancestor;
                      while (n && n->recordGeneration(0) >= 2) n = n->ancestor;
                      countedB += n && n->ancestor && n->recordGeneration(0) == 1;
                  }
              }),
              1);
    EXPECT_FLOAT_EQ(demes.propLineage(0, 0, 0), (4 + countedB) / 8.0f);
    EXPECT_FLOAT_EQ(demes.propLineage(1, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(demes.propLineage(2, 0, 0), countedB / 4.0f);
    EXPECT_EQ(propFile(0).substr(PropHeader.size(), 28), "#Chrom\tTotal_prop\tA\tB\t\nChrom");
}

}  // namespace
}  // namespace tarnwick
