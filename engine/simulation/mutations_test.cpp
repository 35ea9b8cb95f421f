#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "foundation/random_numbers.h"
#include "simulation/gamma_rates.h"
#include "simulation/tree.h"

namespace ombrecalc {

namespace {

void reseed(long seed) {
    long s = seed;
    ran3(&s);
}

// A fresh genealogy of n tips with its mutation counters reset.
struct Genealogy {
    TTree tree;
    long one = 1;
    explicit Genealogy(int n, long seed = -31) {
        reseed(seed);
        tree.allocate_tree(n);
        tree.build_tree();
        TNode::_tot_mut = 0;
        TNode::hits.Flush();
    }
    ~Genealogy() { TNode::hits.Flush(); }
    long sprinkle(double theta, int sites, Mut_Type model, double gammaA = 0.0, double ratio = 0.5) {
        return tree.root()->add_mutations(theta, &one, 0, sites, model, gammaA, ratio);
    }
    int state(int node, int site) const { return tree.nodes[node].states->data[site]; }
    // Mutations on the path from the root down to the node.
    long path_mutations(int node) const {
        long m = 0;
        for (const TNode* p = &tree.nodes[node]; p != nullptr; p = p->ancestor) m += p->num_mut;
        return m;
    }
};

}  // namespace

TEST(SiteRates, FastSitesAndGammaRatesSumToOne) {
    GammaRates rates;
    EXPECT_EQ(rates.build(10, 0.0, 5.0, 0.5), 10);
    EXPECT_EQ(rates.num_fast, 6);
    for (int j = 0; j < 10; ++j) EXPECT_DOUBLE_EQ(rates.rates[j], (j < 6 ? 5.0 : 1.0) / 34.0) << j;
    EXPECT_EQ(rates.alpha, 0.0);
    EXPECT_EQ(rates.fast_rate, 5.0);

    // New rates keep the stored shape and fast rate; another size rebuilds.
    EXPECT_EQ(rates.get_new_rates(10, 0.0, 2.0, 0.1), 10);
    EXPECT_EQ(rates.num_fast, 2);
    EXPECT_DOUBLE_EQ(rates.rates[0], 2.0 / 12.0);
    EXPECT_EQ(rates.fast_rate, 5.0);

    reseed(-17);
    EXPECT_EQ(rates.get_new_rates(200, 0.5, 1.0, 1.0), 200);
    EXPECT_EQ(rates.alpha, 0.5);
    EXPECT_NEAR(std::accumulate(rates.rates.begin(), rates.rates.end(), 0.0), 1.0, 1e-12);
    double smallest = 1, largest = 0;
    for (double r : rates.rates) {
        smallest = std::min(smallest, r);
        largest = std::max(largest, r);
    }
    EXPECT_GT(largest / smallest, 10.0);  // shape 0.5 spreads the rates widely

    EXPECT_EQ(rates.build(0, 1.0, 1.0, 1.0), 0);
    EXPECT_EQ(rates.num_sites, 0);
    EXPECT_FALSE(rates.has_rates());
}

TEST(SiteRates, SiteSearchTakesTheFirstCumulativeRateAboveTheDraw) {
    GammaRates rates;
    rates.build(4, 0.0, 0.0, 0.5);  // three sites of rate 0, then one
    for (double u : {0.0, 0.3, 0.999}) EXPECT_EQ(rates.site_for(u), 3);
    rates.build(4, 0.0, 1.0, 1.0);  // equal rates: quarters
    EXPECT_EQ(rates.site_for(0.0), 0);
    EXPECT_EQ(rates.site_for(0.25), 1);
    EXPECT_EQ(rates.site_for(0.6), 2);
    EXPECT_EQ(rates.site_for(1.0), 3);  // none above: the last site
    // A fast rate of 0 on every site would leave no site: equal rates instead.
    rates.build(3, 0.0, 0.0, 1.0);
    for (double r : rates.rates) EXPECT_DOUBLE_EQ(r, 1.0 / 3);
}

TEST(Mutations, NoMutationWithoutTheta) {
    for (Mut_Type model : {STEPWISE_MUTATION, TWO_STATE_MUTATION, NUCLEOTIDE_MUTATION, NEW_ALLELE_MUTATION}) {
        Genealogy g(6);
        EXPECT_EQ(g.sprinkle(0.0, 20, model), 0);
        EXPECT_EQ(TNode::_tot_mut, 0);
        bool varied = false;
        for (int tip = 0; tip < 6; ++tip)
            for (int site = 0; site < 20; ++site) {
                EXPECT_EQ(g.state(tip, site), g.state(10, site));
                if (model != NUCLEOTIDE_MUTATION) {
                    EXPECT_EQ(g.state(tip, site), 0);
                }
                if (g.state(10, site) != g.state(10, 0)) varied = true;
            }
        // The root's nucleotides are drawn, one per site.
        EXPECT_EQ(varied, model == NUCLEOTIDE_MUTATION) << model;
    }
}

TEST(Mutations, TipsCarryWhatTheirLineageAccumulated) {
    // One site: every mutation hits it. Two states flip with each hit, pure
    // transitions stay in their pair, pure transversions change pair, steps
    // keep the parity of their number.
    Genealogy two(12, -5);
    two.sprinkle(3.0, 1, TWO_STATE_MUTATION);
    Genealogy transitions(12, -6);
    transitions.sprinkle(3.0, 1, NUCLEOTIDE_MUTATION, 0.0, 1.0);
    Genealogy transversions(12, -7);
    transversions.sprinkle(3.0, 1, NUCLEOTIDE_MUTATION, 0.0, 0.0);
    Genealogy steps(12, -8);
    steps.sprinkle(3.0, 1, STEPWISE_MUTATION);
    long hitSum = 0;
    for (int tip = 0; tip < 12; ++tip) {
        long m = two.path_mutations(tip);
        hitSum += m;
        EXPECT_EQ(two.state(tip, 0), static_cast<int>(m % 2));
        int root = transitions.state(22, 0);
        EXPECT_EQ(transitions.state(tip, 0), (transitions.path_mutations(tip) % 2) ? (root ^ 1) : root);
        root = transversions.state(22, 0);
        EXPECT_EQ(transversions.state(tip, 0) / 2, (transversions.path_mutations(tip) % 2) ? 1 - root / 2 : root / 2);
        long s = steps.path_mutations(tip);
        EXPECT_LE(std::abs(steps.state(tip, 0)), s);
        EXPECT_EQ(std::abs(steps.state(tip, 0)) % 2, s % 2);
    }
    EXPECT_GT(hitSum, 0);
    EXPECT_EQ(TNode::hits[0], TNode::_tot_mut);
}

TEST(Mutations, TwoStateHitTwiceRestoresTheState) {
    TTree tree;
    tree.allocate_tree(2);
    tree.build_tree();
    TNode::_tot_mut = 0;
    TNode::hits.Flush();
    long one = 1;
    EXPECT_EQ(tree.root()->add_mutations(0.0, &one, 2, 1, TWO_STATE_MUTATION, 0.0, 0.5), 0);
    EXPECT_EQ(tree.nodes[0].states->data[0], 0);
    EXPECT_EQ(TNode::hits[0], 2);
    tree.root()->add_mutations(0.0, &one, 3, 1, TWO_STATE_MUTATION, 0.0, 0.5);
    EXPECT_EQ(tree.nodes[1].states->data[0], 1);
    TNode::hits.Flush();
}

TEST(Mutations, NewAlleleModelNumbersTheHitsInVisitingOrder) {
    // A node's own branch, then its left subtree, then its right one.
    Genealogy g(8, -12);
    g.sprinkle(1.5, 1, NEW_ALLELE_MUTATION);
    ASSERT_GE(TNode::_tot_mut, 3);
    long counter = 0;
    std::function<void(const TNode*, int)> walk = [&](const TNode* node, int state) {
        for (long m = 0; m < node->num_mut; ++m) state = static_cast<int>(++counter);
        EXPECT_EQ(node->states->data[0], state);
        if (node->left != nullptr) walk(node->left, state);
        if (node->right != nullptr) walk(node->right, state);
    };
    walk(g.tree.root(), 0);
    EXPECT_EQ(counter, TNode::_tot_mut);
}

TEST(Mutations, EqualRatesFillTheSitesInOrderFirst) {
    Genealogy g(10, -44);
    long below = g.sprinkle(4.0, 1000, TWO_STATE_MUTATION);
    ASSERT_GT(below, 5);
    ASSERT_LT(below, 1000);
    EXPECT_EQ(below, TNode::_tot_mut);
    for (int site = 0; site < 1000; ++site) EXPECT_EQ(TNode::hits[site], site < below ? 1 : 0) << site;

    // The loci form draws every site, the first ones too.
    Genealogy h(10, -44);
    long one = 1;
    long placed = h.tree.root()->add_mutations(4.0, &one, 0, 1000, TWO_STATE_MUTATION, 0.0, 0.5, 0.0, 0);
    int hitSites = 0;
    for (int site = 0; site < 1000; ++site) hitSites += TNode::hits[site] > 0;
    EXPECT_GT(placed, 0);
    EXPECT_LT(hitSites, 1000);
    bool inOrder = true;
    for (int site = 0; site < hitSites; ++site) inOrder = inOrder && TNode::hits[site] > 0;
    EXPECT_FALSE(inOrder);
}

TEST(Mutations, RatesChooseTheSites) {
    // Rates 0, 0, 0, 1: every mutation goes to the last site.
    TNode::mut_rates.build(4, 0.0, 0.0, 0.5);
    Genealogy g(6, -3);
    long below = g.sprinkle(2.0, 4, TWO_STATE_MUTATION, 1.0);
    ASSERT_GT(below, 0);
    EXPECT_EQ(TNode::hits[3], TNode::_tot_mut);
    for (int site = 0; site < 3; ++site) EXPECT_EQ(TNode::hits[site], 0);
    TNode::mut_rates.build(0, 0.0, 1.0, 1.0);
}

TEST(Mutations, HitsGrowToTheSitesAndStatesToTheirNewLength) {
    Genealogy g(4, -2);
    g.sprinkle(1.0, 5, TWO_STATE_MUTATION);
    EXPECT_EQ(TNode::hits.count(), 5);
    EXPECT_EQ(g.tree.nodes[0].states->size, 5);
    g.sprinkle(1.0, 9, TWO_STATE_MUTATION);
    EXPECT_EQ(TNode::hits.count(), 9);
    EXPECT_EQ(g.tree.nodes[0].states->size, 9);
    EXPECT_EQ(g.tree.nodes[0].num_sites, 9);
}

// What a mutation walk leaves: every node's states, sites and mutations, the
// count it returns, the hits and the genealogy's total, and the draw that
// comes next.
struct Walked {
    std::vector<std::vector<int>> states;
    std::vector<long> mutations;
    std::vector<int> sites;
    long below = 0, total = 0;
    std::vector<long> hits;
    double next = 0.0;
    bool operator==(const Walked&) const = default;
};

Walked walked(const TTree& tree, long below) {
    Walked w;
    for (int i = 0; i < 2 * tree.sample_size - 1; ++i) {
        const TNode& node = tree.nodes[i];
        w.states.emplace_back();
        if (node.states != nullptr) w.states.back().assign(node.states->data, node.states->data + node.states->size);
        w.mutations.push_back(node.num_mut);
        w.sites.push_back(node.num_sites);
    }
    w.below = below;
    w.total = TNode::_tot_mut;
    for (long j = 0; j < TNode::hits.count(); ++j) w.hits.push_back(TNode::hits[j]);
    long one = 1;
    w.next = ran3(&one);
    return w;
}

// The tree's walk over node numbers against the root's walk node by node:
// the same genealogies (Kingman, after a bottleneck, of a range expansion,
// rebuilt smaller over a larger allocation), every mutation model, equal
// rates and gamma rates, mutations on the root, and twice on one genealogy
// (the states of the first walk in place).
TEST(Mutations, TreeWalkGivesTheRootWalksStatesCountsAndDraws) {
    struct Case {
        Mut_Type model;
        int n, sites;
        double theta, gammaA, ratio;
        int rootMutations;
        int shape;  // 0 Kingman, 1 bottleneck and scaling, 2 range expansion, 3 smaller rebuild
    };
    const Case cases[] = {
        {NUCLEOTIDE_MUTATION, 40, 30, 0.8, 0.0, 0.33, 0, 0},
        {NUCLEOTIDE_MUTATION, 200, 5, 0.05, 0.0, 0.33, 0, 0},
        {NUCLEOTIDE_MUTATION, 25, 12, 1.5, 0.7, 0.5, 3, 0},
        {TWO_STATE_MUTATION, 60, 8, 2.0, 0.0, 0.5, 0, 1},
        {TWO_STATE_MUTATION, 30, 1, 3.0, 0.0, 0.5, 2, 2},
        {STEPWISE_MUTATION, 50, 10, 1.0, 0.0, 0.5, 0, 3},
        {STEPWISE_MUTATION, 20, 4, 4.0, 0.4, 0.5, 1, 2},
        {NEW_ALLELE_MUTATION, 45, 20, 0.02, 0.0, 0.33, 0, 1},
        {NEW_ALLELE_MUTATION, 35, 3, 5.0, 0.0, 0.33, 0, 0},
        {TWO_STATE_MUTATION, 1, 6, 1.0, 0.0, 0.5, 2, 0},
        {NUCLEOTIDE_MUTATION, 10, 0, 1.0, 0.0, 0.33, 1, 0},
    };
    for (const Case& c : cases)
        for (long seed = -1; seed >= -12; --seed) {
            std::vector<Walked> results[2];
            for (int by = 0; by < 2; ++by) {
                reseed(seed);
                TTree tree;
                tree.allocate_tree(c.shape == 3 ? c.n + 17 : c.n);
                if (c.shape == 3) tree.sample_size = c.n;
                if (c.shape == 2)
                    tree.build_tree_range_exp(0.7, 2.0);
                else
                    tree.build_tree();
                if (c.shape == 1) {
                    tree.bottleneck(0.2, 3.0);
                    tree.scale_to_num_generations(40);
                }
                if (c.gammaA != 0.0) TNode::mut_rates.build(std::max(c.sites, 1), c.gammaA, 1.0, 1.0);
                for (int round = 0; round < 2; ++round) {
                    TNode::_tot_mut = 0;
                    TNode::hits.Flush();
                    long one = 1;
                    auto walk = [&](auto& on) {
                        return on.add_mutations(c.theta, &one, c.rootMutations, c.sites, c.model, c.gammaA, c.ratio);
                    };
                    const long below = by == 0 ? walk(*tree.root()) : walk(tree);
                    results[by].push_back(walked(tree, below));
                }
                TNode::hits.Flush();
            }
            EXPECT_TRUE(results[0] == results[1]) << "model " << c.model << ", " << c.n << " tips, seed " << seed;
            if (c.sites > 0 && c.theta >= 1.0 && c.n > 1) {
                EXPECT_GT(results[0][0].total, 0);
            }
        }
    TNode::mut_rates.build(0, 0.0, 1.0, 1.0);
}

// A genealogy whose links the tree cannot number (a node's ancestor that
// does not hold it) is walked as the root walks it.
TEST(Mutations, TreeWalkOfForeignLinksIsTheRootWalk) {
    Walked results[2];
    for (int by = 0; by < 2; ++by) {
        reseed(-77);
        TTree tree;
        tree.allocate_tree(12);
        tree.build_tree();
        tree.nodes[3].ancestor = &tree.nodes[20];
        TNode::_tot_mut = 0;
        TNode::hits.Flush();
        long one = 1;
        const long below = by == 0 ? tree.root()->add_mutations(2.0, &one, 0, 9, NUCLEOTIDE_MUTATION, 0.0, 0.33)
                                   : tree.add_mutations(2.0, &one, 0, 9, NUCLEOTIDE_MUTATION, 0.0, 0.33);
        results[by] = walked(tree, below);
        TNode::hits.Flush();
    }
    EXPECT_TRUE(results[0] == results[1]);
}

TEST(Snp, CandidatesAreBranchesAboveEnoughTips) {
    Genealogy g(4, -9);
    TTree& tree = g.tree;
    tree.root()->count_desc();
    TTree::matchingNodes.Flush();
    TTree::nodeWeights.Flush();
    double total = 0;
    MY_TIArrayAsVector<TNode> list(10, 10);
    list.set_owns(false);
    MY_TArrayAsVector<double> weights(10, 10);
    tree.getListofMatchingNodesNoRec(tree.root(), list, weights, total, 0.5);
    // The root and the internal nodes above 2 or more tips, in preorder.
    std::vector<TNode*> expected;
    std::function<void(TNode*)> preorder = [&](TNode* node) {
        if (node->num_desc >= 2) expected.push_back(node);
        if (node->left) preorder(node->left);
        if (node->right) preorder(node->right);
    };
    preorder(tree.root());
    ASSERT_EQ(list.count(), static_cast<long>(expected.size()));
    double sum = 0;
    for (long i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list[i], expected[static_cast<std::size_t>(i)]);
        double w = list[i]->ancestor ? list[i]->ancestor->time - list[i]->time : 0.0;
        EXPECT_DOUBLE_EQ(weights[i], w);
        sum += w;
    }
    EXPECT_EQ(list[0], tree.root());
    EXPECT_DOUBLE_EQ(total, sum);

    // Every branch at minFreq 0: the draw follows the lengths.
    TNode* chosen = tree.getRootNodeForMutation(0, 0.0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(chosen, tree.root());
    EXPECT_EQ(TTree::matchingNodes.count(), 7);
    double weightSum = 0;
    for (long i = 0; i < 7; ++i) weightSum += TTree::nodeWeights[i];
    EXPECT_NEAR(weightSum, 1.0, 1e-12);

    // Above 1: nothing qualifies.
    TTree::matchingNodes.Flush();
    TTree::nodeWeights.Flush();
    EXPECT_EQ(tree.getRootNodeForMutation(0, 1.5), nullptr);
    // Exactly 1: only the root, of weight 0.
    EXPECT_EQ(tree.getRootNodeForMutation(0, 1.0), nullptr);
    EXPECT_EQ(TTree::matchingNodes.count(), 1);
    TTree::matchingNodes.Flush();
    TTree::nodeWeights.Flush();
}

TEST(Snp, BranchesAreDrawnByLength) {
    // Two tips: the two branches have the same length, so each carries the
    // SNP half of the time; the list made on the first call is reused.
    Genealogy g(2, -71);
    g.tree.root()->count_desc();
    TTree::matchingNodes.Flush();
    TTree::nodeWeights.Flush();
    int first = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) first += g.tree.getRootNodeForMutation(0, 0.0) == &g.tree.nodes[0];
    EXPECT_EQ(TTree::matchingNodes.count(), 3);
    EXPECT_NEAR(first / static_cast<double>(draws), 0.5, 4 * std::sqrt(0.25 / draws));
    TTree::matchingNodes.Flush();
    TTree::nodeWeights.Flush();
}

TEST(Snp, TipsBelowTheChosenBranchCarryTheDerivedState) {
    Genealogy g(7, -23);
    TTree& tree = g.tree;
    tree.root()->count_desc();
    TNode* chosen = &tree.nodes[9];
    tree.root()->new_Add_SNP_Mutation(0, chosen, 0, 0);
    std::vector<bool> below(13, false);
    std::function<void(TNode*, bool)> mark = [&](TNode* node, bool under) {
        under = under || node == chosen;
        below[static_cast<std::size_t>(node - tree.nodes)] = under;
        if (node->left) mark(node->left, under);
        if (node->right) mark(node->right, under);
    };
    mark(tree.root(), false);
    int derived = 0;
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(tree.nodes[i].num_sites, 1);
        EXPECT_EQ(tree.nodes[i].states->data[0], below[static_cast<std::size_t>(i)] ? 1 : 0) << i;
        if (i < 7) derived += tree.nodes[i].states->data[0];
    }
    EXPECT_EQ(derived, chosen->num_desc);
    tree.root()->new_Add_SNP_Mutation(0, chosen, 2, 2);
    EXPECT_EQ(tree.root()->states->data[0], 2);
}

}  // namespace ombrecalc
