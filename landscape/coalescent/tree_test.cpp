#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/tree.h"
#include "support/tarnwick_genetics.h"
#include "world/random_numbers.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

// The tree ((1, 2):5 at time 2, (3, 4):6 at time 3):7 at time 7 by hand,
// tips 1 and 2 sampled in cell 10 (deme label 0), 3 and 4 in cell 11
// (label 1); each node's first record its cell and generation 10 - time.
struct HandTree : ::testing::Test {
    test_support::WorldDirectory dir;
    TTree tree;

    void SetUp() override {
        NodeCounter = 0;
        NumLoci = 1;
        NumLayers = 1;
        tree.allocateTips(4);
        for (int i = 0; i < 4; ++i) {
            TNode* tip = tree.node(i);
            tip->startCell = i < 2 ? 10 : 11;
            tip->demeLabel = i < 2 ? 0 : 1;
            tip->create_LocationVector();
            tip->Store_Node_Migration(tip->startCell, 10, 0);
        }
        join(0, 1, 2, 10);
        join(2, 3, 3, 11);
        join(4, 5, 7, 11);
        tree.resetLocusArrays(1, 1);
        tree.locusRoots[0] = tree.node(6);
    }
    TNode* join(int a, int b, int time, int cellNumber) {
        TNode* m = new TNode();
        tree.appendNode(m);
        m->isInternal = 1;
        m->left = tree.node(a);
        m->right = tree.node(b);
        m->left->ancestor = m->right->ancestor = m;
        m->time = time;
        m->create_LocationVector();
        m->Store_Node_Migration(cellNumber, 10 - time, 0);
        return m;
    }
    TNode* node(int serial) { return tree.nodeBySerial(serial); }
};

TEST_F(HandTree, NewickTextOfBothKinds) {
    node(1)->numMutations = {1};
    node(5)->numMutations = {4};
    std::ostringstream generations, mutations;
    tree.writeNewick(generations, 0, 0);
    tree.writeNewick(mutations, 2, 0);
    EXPECT_EQ(generations.str(), "((1.1:2, 2.1:2):5, (3.2:3, 4.2:3):4);\n");
    EXPECT_EQ(mutations.str(), "((1.1:1, 2.1:0):4, (3.2:0, 4.2:0):0);\n");
}

// The branch values of a Newick text of mutation counts: the numbers after
// each ":".
std::vector<int> branchValues(const std::string& newick) {
    std::vector<int> values;
    for (std::size_t at = newick.find(':'); at != std::string::npos; at = newick.find(':', at + 1))
        values.push_back(std::stoi(newick.substr(at + 1)));
    return values;
}

TEST_F(HandTree, EachLocusTreeShowsItsOwnMutations) {
    // Two loci over the same nodes, locus 0 without mutations, locus 1 at a
    // high rate; locus 1 skips tip 2, so its branch from the root to tip 1
    // runs through node 5 and carries the mutations of both segments.
    const int loci = 2;
    NumLoci = loci;
    for (int serial = 1; serial <= 7; ++serial) node(serial)->resetLoci();
    node(2)->carriesLocus[1] = 0;
    tree.resetLocusArrays(loci, 1);
    tree.locusRoots[0] = tree.locusRoots[1] = node(7);
    TNode::hits.assign(loci, 0);
    long seed = -5;
    ran3(&seed);
    node(7)->mutateLineage(&seed, 0, 0, loci, DNA, 0.0, 0, 0, 0.5f, 0, nullptr);
    const int placed = node(7)->mutateLineage(&seed, 0, 1, loci, DNA, 2.0, 0, 0, 0.5f, 0, nullptr);
    ASSERT_GT(node(5)->mutationsAt(1), 0);
    ASSERT_GT(node(1)->mutationsAt(1), 0);

    std::ostringstream first, second, generations;
    tree.writeNewick(first, 2, 0);
    tree.writeNewick(second, 2, 1);
    tree.writeNewick(generations, 0, 1);
    EXPECT_EQ(branchValues(first.str()), std::vector<int>(6, 0)) << first.str();
    EXPECT_EQ(generations.str(), "(1.1:7, (3.2:3, 4.2:3):4);\n");
    const std::vector<int> values = branchValues(second.str());
    ASSERT_EQ(values.size(), 4u) << second.str();
    EXPECT_EQ(values[0], node(5)->mutationsAt(1) + node(1)->mutationsAt(1));
    int sum = 0;
    for (int v : values) sum += v;
    EXPECT_EQ(sum, placed);
    EXPECT_EQ(sum, TNode::hits[1]);
}

TEST_F(HandTree, DescendantsOfEachBranch) {
    tree.countDescendants(false);
    EXPECT_EQ(node(7)->numDesc[0], 4);
    EXPECT_EQ(node(7)->leftCount, 2);
    EXPECT_EQ(node(5)->numDesc[0], 2);
    EXPECT_EQ(node(3)->numDesc[0], 1);
    EXPECT_EQ(node(3)->leftCount + node(3)->rightCount, 0);
}

TEST_F(HandTree, TheCommonAncestorOfASample) {
    EXPECT_EQ(tree.FindSampleMRCA(10, 0), 5);
    EXPECT_EQ(tree.FindSampleMRCA(11, 0), 6);
    EXPECT_EQ(tree.FindSampleMRCA(12, 0), -1);
    // Tips 1 and 3 in one sample: the root; a sample of one tip: its parent.
    node(3)->startCell = 10;
    EXPECT_EQ(tree.FindSampleMRCA(10, 0), 7);
    EXPECT_EQ(tree.FindSampleMRCA(11, 0), 6);
}

TEST_F(HandTree, TheNodeTable) {
    const my_string prefix = "run";
    tree.writeTreeFile(2, 3, prefix);
    EXPECT_EQ(dir.read("run_tree_sim2_chrom3.tri"),
              "7\n"
              "1\t-1 -1\t1\t10 10\t\t5\n"
              "2\t-1 -1\t1\t10 10\t\t5\n"
              "3\t-1 -1\t1\t11 10\t\t6\n"
              "4\t-1 -1\t1\t11 10\t\t6\n"
              "5\t1 2\t1\t10 8\t\t7\n"
              "6\t3 4\t1\t11 7\t\t7\n"
              "7\t5 6\t1\t11 3\t\t-1\n");
}

TEST_F(HandTree, MutationsOnEveryBranch) {
    // 1000 loci of each type, rate 0.01 a generation: Poisson means 0.02 to
    // 0.05 on the branches, 0.19 over the tree.
    const int loci = 1000;
    NumLoci = loci;
    for (int serial = 1; serial <= 7; ++serial) node(serial)->resetLoci();
    TNode::hits.assign(loci, 0);
    TNode::_tot_mut = 0;
    long seed = -2;
    ran3(&seed);
    int placed = 0;
    for (int l = 0; l < loci; ++l) {
        placed += node(7)->mutateLineage(&seed, 0, l, loci, l % 3, 0.01, 0, 0, 0.5f, 0, nullptr);
        const int root = node(7)->states[l];
        const int highest = l % 3 == Microsat ? 0 : l % 3 == RFLP ? 1 : 3;
        EXPECT_TRUE(root >= 0 && root <= highest) << l;
        // A branch without mutation keeps its parent's state.
        for (int serial = 1; serial <= 6; ++serial) {
            const TNode* n = node(serial);
            EXPECT_TRUE(n->mutationsAt(l) > 0 || n->states[l] == n->ancestor->states[l]) << l << " " << serial;
        }
    }
    EXPECT_NEAR(TNode::_tot_mut, loci * 0.19, 1e-9);
    int sum = 0;
    for (int h : TNode::hits) sum += h;
    EXPECT_EQ(sum, placed);
    EXPECT_EQ(TNode::count_hit_loci(), static_cast<int>(loci - std::count(TNode::hits.begin(), TNode::hits.end(), 0)));
    // About 0.19 a locus, sd 0.44 / sqrt(1000).
    EXPECT_NEAR(placed / double(loci), 0.19, 0.045);
}

// The state after k mutations of one type from `from`, on a tip below a
// parent, from the seed.
int after(int k, int type, int from, double q = 0, float transitions = 0.5f, int range = 0, long start = -9) {
    NumLoci = 1;
    TNode parent, tip;
    parent.states = {from};
    TNode::hits.assign(1, 0);
    long seed = start;
    ran3(&seed);
    tip.mutateLineage(&seed, k, 0, 1, type, 0.0, q, 0, transitions, range, &parent);
    EXPECT_EQ(TNode::hits[0], k);
    EXPECT_EQ(tip.mutationsAt(0), k);
    return tip.states[0];
}

TEST(MutationRules, EachTypeChangesItsState) {
    test_support::WorldDirectory dir;
    EXPECT_EQ(after(3, RFLP, 0), 1);
    EXPECT_EQ(after(2, RFLP, 1), 1);
    // Transitions only: adenine and guanine, cytosine and thymine.
    EXPECT_EQ(after(1, DNA, 0, 0, 1.0f), 1);
    EXPECT_EQ(after(1, DNA, 3, 0, 1.0f), 2);
    EXPECT_EQ(after(2, DNA, 2, 0, 1.0f), 2);
    // Transversions only: to the other pair, either of its two.
    int toThree = 0;
    for (long s = 1; s <= 400; ++s) {
        const int purine = after(1, DNA, 1, 0, 0.0f, 0, -s);
        const int pyrimidine = after(1, DNA, 2, 0, 0.0f, 0, -s);
        EXPECT_TRUE(purine == 2 || purine == 3);
        EXPECT_TRUE(pyrimidine == 0 || pyrimidine == 1);
        toThree += purine == 3;
    }
    EXPECT_NEAR(toThree, 200, 40);
    // One-repeat steps keep the parity; a parameter of exactly 1 steps one
    // repeat the other way.
    for (long s = 1; s <= 50; ++s) {
        const int q0 = after(5, Microsat, 7, 0, 0.5f, 0, -s);
        EXPECT_EQ((q0 - 7) % 2 != 0, true);
        EXPECT_LE(std::abs(q0 - 7), 5);
        EXPECT_EQ(after(5, Microsat, 7, 1.0, 0.5f, 0, -s) - 7, 7 - q0);
    }
    // A range constraint of 3 keeps the alleles within 3 repeats of the
    // root's: a one-repeat step at a bound goes back inside, a geometric one
    // past a bound stops at it; inside, both move.
    EXPECT_EQ(TNode::microsatLowerBound(3), -3);
    EXPECT_EQ(TNode::microsatUpperBound(3), 3);
    EXPECT_EQ(after(1, Microsat, 3, 0, 0.5f, 3), 2);
    EXPECT_EQ(after(1, Microsat, -3, 0, 0.5f, 3), -2);
    std::set<int> oneRepeat, geometric;
    for (long s = 1; s <= 200; ++s) {
        oneRepeat.insert(after(9, Microsat, 0, 0, 0.5f, 3, -s));
        geometric.insert(after(4, Microsat, 0, 0.8, 0.5f, 3, -s));
    }
    EXPECT_EQ(oneRepeat, (std::set<int>{-3, -1, 1, 3}));  // nine steps: odd
    EXPECT_EQ(geometric, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(after(3, Standard, 5), 5);
}

TEST(MutationRules, GeometricStepsOfMeanOneOverOneMinusQ) {
    test_support::WorldDirectory dir;
    // d = 1 + floor(ln U / ln q): mean 1 / (1 - q) = 2, variance q / (1 -
    // q)^2 = 2.
    const int draws = 4000;
    double sum = 0;
    for (long s = 1; s <= draws; ++s) sum += std::abs(after(1, Microsat, 0, 0.5, 0.5f, 0, -s));
    EXPECT_NEAR(sum / draws, 2.0, 3 * std::sqrt(2.0 / draws));
}

TEST_F(HandTree, OneSnpMutationOnABranchAboveTheMinimumFrequency) {
    tree.countDescendants(false);
    TTree::emptyMutationCaches();
    // Half of the genes at least: the branches above 5 and 6 (3 and 4
    // generations long) and the root's (none).
    int above5 = 0;
    for (int i = 0; i < 700; ++i) {
        TNode* mutated = tree.getRootNodeForMutation(0, 0.5, false);
        ASSERT_TRUE(mutated == node(5) || mutated == node(6));
        above5 += mutated == node(5);
        ASSERT_EQ(TTree::matchingNodes.size(), 3u);
    }
    // 5/9 of the length: sd 13.
    EXPECT_NEAR(above5, 700 * 5.0 / 9.0, 40);
    node(7)->new_Add_SNP_Mutation(0, node(6), 0, 0, 1);
    std::vector<int> states;
    for (int serial = 1; serial <= 7; ++serial) states.push_back(node(serial)->states[0]);
    EXPECT_EQ(states, (std::vector<int>{0, 0, 1, 1, 0, 1, 0}));
}

// The collection's pass over a walked tree of the constant world.
struct Sprinkle : ::testing::Test {
    test_support::GeneticsWorld world;
    TDemeCollection& demes = world.demes();
    test_support::GeneticRun run{*world};

    void make(const std::string& genes, const std::string& samples = "1\nA 6 0 0.5 0.5\n") {
        world.dir.write("t.sam", samples);
        world.dir.write("t.par", genes);
        ASSERT_TRUE(world.make("constant.txt", "SampleFile = t.sam\nGeneticFile = t.par\nGenotypicData = 0\n"));
        ASSERT_TRUE(run.setUp());
    }
    std::vector<int> tipStates(const TTree& tree, int locus) {
        std::vector<int> s;
        for (int i = 0; i < tree.numTips; ++i) s.push_back(tree.node(i)->states[locus]);
        return s;
    }
};

TEST_F(Sprinkle, SnpLociWhoseFrequencyNoBranchMeetsAreMarked) {
    // Block 0 asks for all genes below the branch (only the root has them),
    // block 1 for none.
    make("1\n#chromosome\n2\nSNP 2 0 1.0\nSNP 1 0 0.0\n");
    ASSERT_EQ(run.tree(0, 0, [&](TTree& tree) {
                  for (int l : {0, 1}) {
                      const std::vector<int> s = tipStates(tree, l);
                      EXPECT_EQ(tree.locusRoots[0]->states[l], 2) << l;
                      EXPECT_GT(std::count(s.begin(), s.end(), 1), 0) << l;
                      EXPECT_EQ(std::count(s.begin(), s.end(), 1) + std::count(s.begin(), s.end(), 2), 6) << l;
                  }
                  // The candidates of frequency 0 are no longer mistaken for
                  // those of 1.0, and those of 0.0 are all branches.
                  const std::vector<int> s = tipStates(tree, 2);
                  EXPECT_EQ(tree.locusRoots[0]->states[2], 0);
                  EXPECT_EQ(std::count(s.begin(), s.end(), 1) + std::count(s.begin(), s.end(), 0), 6);
                  EXPECT_EQ(TTree::matchingNodes.size(), 11u);
              }),
              1);
    EXPECT_EQ(run.mutations, 0);
}

TEST_F(Sprinkle, TheHitsCountTheLociOfThisPass) {
    make("2\n#chromosome\n1\nRFLP 10 0 0.1\n#chromosome\n1\nRFLP 2 0 0.0\n");
    ASSERT_EQ(run.tree(0, 0), 1);
    EXPECT_GT(run.mutations, 0);
    EXPECT_GT(TNode::count_hit_loci(), 0);
    EXPECT_GT(TNode::_tot_mut, 0);
    // The second chromosome mutates nothing: none of the first's hits stay.
    ASSERT_EQ(run.tree(0, 1), 1);
    EXPECT_EQ(run.mutations, 0);
    EXPECT_EQ(TNode::hits, (TIntVect{0, 0}));
    EXPECT_EQ(TNode::count_hit_loci(), 0);
    EXPECT_EQ(TNode::_tot_mut, 0);
}

TEST_F(Sprinkle, NodeNumbersRestartWithEveryTree) {
    make("1\n#chromosome\n1\nDNA 3 0 0.01 0.5\n");
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(run.tree(s, 0, [&](TTree& tree) {
                      ASSERT_EQ(tree.nodeCount(), 11);
                      for (int i = 0; i < 11; ++i) EXPECT_EQ(tree.node(i)->serialNumber, i + 1);
                      EXPECT_EQ(tree.locusRoots[0], tree.node(10));
                      EXPECT_EQ(NodeCounter, 11);
                      for (int i = 0; i < 6; ++i) EXPECT_EQ(tree.node(i)->states.size(), 3u);
                  }),
                  1);
        // The tips' states go with the chromosome.
        EXPECT_TRUE(demes.tree().node(0)->states.empty());
    }
    const my_string prefix = "walked";
    demes.tree().writeTreeFile(1, 1, prefix);
    const std::vector<std::string> lines = test_support::splitLines(world.dir.read("walked_tree_sim1_chrom1.tri"));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "11");
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(lines[i].substr(0, 10), std::to_string(i) + "\t-1 -1\t1\t") << lines[i];
    EXPECT_EQ(lines[1], "1\t-1 -1\t1\t0 5\t\t" + std::to_string(demes.tree().node(0)->ancestor->serialNumber));
    EXPECT_EQ(lines[11].substr(lines[11].size() - 4), "\t\t-1");
}

}  // namespace
}  // namespace tarnwick
