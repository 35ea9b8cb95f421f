// Gene trees of simple demographies against their closed forms: a deme of
// constant size, and two demes that exchange one migrant each way every
// generation. Each statistic is averaged over 2000 trees of a fixed seed and
// must lie within 3 standard errors of its expectation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/coalescent_theory.h"
#include "support/tarnwick_genetics.h"
#include "world/cell.h"

namespace tarnwick {
namespace {

using test_support::dnaDifference;
using test_support::harmonic;
using test_support::Sample;

constexpr int Trees = 2000;

// Walks the tree's pairs through their common ancestors: for each node the
// pairs it joins, and the branch lengths.
struct TreeShape {
    double tmrca = 0, length = 0, pairTime = 0;
    explicit TreeShape(const TTree& tree) {
        const int n = tree.numTips;
        double pairs = 0;
        for (int i = 0; i < tree.nodeCount(); ++i) {
            const TNode* node = tree.node(i);
            if (node->ancestor) length += node->ancestor->time - node->time;
            if (node->left && node->right) {
                const double joined = double(node->leftCount) * node->rightCount;
                pairTime += joined * node->time;
                pairs += joined;
            }
        }
        pairTime /= pairs;
        EXPECT_EQ(pairs, n * (n - 1) / 2.0);
        tmrca = tree.locusRoots[0]->time;
    }
};

// The mean over pairs of tips of a function of their states at a locus.
template <class F>
double overPairs(const TTree& tree, int locus, F f) {
    double sum = 0;
    int pairs = 0;
    for (int i = 0; i < tree.numTips; ++i)
        for (int j = i + 1; j < tree.numTips; ++j, ++pairs)
            sum += f(tree.node(i)->states[locus], tree.node(j)->states[locus]);
    return sum / pairs;
}

struct Theory : ::testing::Test {
    test_support::GeneticsWorld world{101};
    test_support::GeneticRun run{*world};

    void make(const std::string& settings, const std::string& samples, const std::string& genes) {
        world.dir.write("t.sam", samples);
        world.dir.write("t.par", genes);
        ASSERT_TRUE(world.make(settings, "SampleFile = t.sam\nGeneticFile = t.par\nGenotypicData = 0\n"));
        ASSERT_TRUE(run.setUp(Trees));
    }
    // Every tree of the run, with its mutations, to `look`.
    template <class Look>
    void trees(Look look) {
        for (int s = 0; s < Trees; ++s) ASSERT_EQ(run.tree(s, 0, look), 1) << s;
    }
};

TEST_F(Theory, OneDemeWithOnePairAtMostAGeneration) {
    // N = 100 gene copies, n = 10: 45 pairs, below N, so the one-pair step.
    const int n = 10, N = 100;
    make("constant.txt", "1\nA 10 0 0.5 0.5\n", "1\n#chromosome\n2\nMICROSAT 1 0 0.002 0 0\nDNA 20 0 0.0005 0.7\n");
    const TDemeCollection& demes = world.demes();
    double sumOfRates = 0;
    for (double mu : demes.mutationRates) sumOfRates += mu;
    const double muMicrosat = demes.mutationRates[0], muDna = demes.mutationRates[1];
    const double f = run.transitionFraction();
    Sample tmrca, length, pairTime, squaredRepeats, differingSites, treeLength;
    trees([&](TTree& tree) {
        const TreeShape shape(tree);
        tmrca.add(shape.tmrca);
        length.add(shape.length);
        pairTime.add(shape.pairTime);
        squaredRepeats.add(overPairs(tree, 0, [](int a, int b) { return double(a - b) * (a - b); }));
        double differ = 0;
        for (int site = 1; site <= 20; ++site) differ += overPairs(tree, site, [](int a, int b) { return a != b; });
        differingSites.add(differ / 20);
        treeLength.add(TNode::_tot_mut);
    });
    EXPECT_WITHIN_3_ERRORS(pairTime, N);
    EXPECT_WITHIN_3_ERRORS(tmrca, 2.0 * N * (1 - 1.0 / n));
    EXPECT_WITHIN_3_ERRORS(length, 2.0 * N * harmonic(n));
    EXPECT_WITHIN_3_ERRORS(squaredRepeats, 2 * N * muMicrosat);
    const double expectedDifference = dnaDifference(N, muDna, f);
    EXPECT_WITHIN_3_ERRORS(differingSites, expectedDifference);
    // Close to 2 N mu, less the sites hit twice.
    EXPECT_NEAR(expectedDifference, 2 * N * muDna, 0.15 * 2 * N * muDna);
    EXPECT_WITHIN_3_ERRORS(treeLength, sumOfRates * 2.0 * N * harmonic(n));
}

TEST_F(Theory, OneDemeWithSeveralPairsAGeneration) {
    // N = 50, n = 20: 190 pairs, so every lineage draws its parent.
    const int N = 50;
    make("constant.txt", "1\nB 20 0 0.5 2.5\n", "1\n#chromosome\n1\nMICROSAT 1 0 0.001 0 0\n");
    Sample pairTime;
    trees([&](TTree& tree) { pairTime.add(TreeShape(tree).pairTime); });
    EXPECT_WITHIN_3_ERRORS(pairTime, N);
}

// Two demes of N = 128 that exchange m N = 1 migrant each way every
// generation (m = 1/128), long enough that no walk passes generation 0.
struct Island : Theory {
    static constexpr int N = 128;
    static constexpr double m = 1.0 / 128;

    void check() {
        const World& w = *world;
        const cell* west = w.UsableCells[0];
        const cell* east = w.UsableCells[1];
        const int end = world->Settings.getintParameter("EndTime", true);
        for (int g = 1; g <= end; ++g) {
            ASSERT_EQ(west->getImmigrantsFromEast(g, 0), 1) << g;
            ASSERT_EQ(east->getImmigrantsFromWest(g, 0), 1) << g;
            ASSERT_EQ(west->getDensity(g, 0), N) << g;
            ASSERT_EQ(east->getDensity(g, 0), N) << g;
        }
    }
    Sample times(const std::string& samples) {
        make("island.txt", samples, "1\n#chromosome\n1\nMICROSAT 1 0 0 0 0\n");
        check();
        Sample t;
        trees([&](TTree& tree) {
            t.add(tree.locusRoots[0]->time);
            EXPECT_GT(tree.locusRoots[0]->recordGeneration(0), 0);
        });
        return t;
    }
};

TEST_F(Island, GenesOfOneDeme) {
    const Sample t = times("1\nA 2 0 0.5 0.5\n");
    EXPECT_NEAR(t.mean(), 2.0 * N, 3 * t.error() + 1) << t.mean() << " +- " << t.error();
}

TEST_F(Island, GenesOfTwoDemes) {
    const Sample t = times("2\nA 1 0 0.5 0.5\nB 1 0 0.5 1.5\n");
    EXPECT_NEAR(t.mean(), 2.0 * N + 1 / (2 * m), 3 * t.error() + 1) << t.mean() << " +- " << t.error();
}

}  // namespace
}  // namespace tarnwick
