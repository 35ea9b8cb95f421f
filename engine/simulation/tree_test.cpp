/*
 * Checks the genealogy builders and haplotype counts of TTree in two ways: by replaying the random
 * stream and by comparing averages with closed-form results. A replay test copies the coming
 * draws, reseeds to the same point, builds, and then recomputes links and times from the copied
 * numbers in the order the builder must use them. The statistical tests build thousands of trees
 * over one allocation and accept four standard errors. The generator and the static members of
 * TNode are shared by the whole process, so tests reseed, and reset those members where they
 * matter.
 */
#include "simulation/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/random_numbers.h"

namespace ombrecalc {

namespace {

// A negative seed restarts the sequence of ran3, and this call uses up its first number.
// Prediction and build both go through here, so both skip that number and stay aligned. The copy
// is there because ran3 takes a pointer and changes what it points to.
void reseed(long seed) {
    long s = seed;
    ran3(&s);
}

// The draws that follow reseed(seed).
std::vector<double> draws_after(long seed, int n) {
    // This leaves the generator n draws further on, so a caller must reseed with the same value
    // before running the code it predicts.
    reseed(seed);
    std::vector<double> v;
    long one = 1;
    for (int i = 0; i < n; ++i) v.push_back(ran3(&one));
    return v;
}

// Takes the next number of the running sequence. When it equals the entry after the last predicted
// one, the builder made exactly the expected number of draws.
double next_draw() {
    long one = 1;
    return ran3(&one);
}

struct Mean {
    double sum = 0, sum2 = 0;
    int n = 0;
    void add(double x) {
        sum += x;
        sum2 += x * x;
        ++n;
    }
    double mean() const { return sum / n; }
    // Variance over all n values divided by n - 1, which equals the sample variance over n. For
    // the values 1 and 3 the mean is 2 and the result sqrt((5 - 4) / 1) = 1. At least two values
    // are needed, or the divisor is 0.
    double se() const { return std::sqrt((sum2 / n - mean() * mean()) / (n - 1)); }
};

double total_length(const TTree& tree) {
    double length = 0;
    // The root, at index 2n - 2, has no ancestor and is left out; every other node must already be
    // linked.
    for (int i = 0; i < 2 * tree.sample_size - 2; ++i) length += tree.nodes[i].ancestor->time - tree.nodes[i].time;
    return length;
}

// Every node but the root has a parent that is older and points back at it;
// the root's subtree holds every tip once.
void expect_consistent(TTree& tree) {
    const int n = tree.sample_size;
    TNode* root = tree.root();
    // A failed ASSERT leaves only this helper, so the calling test goes on. Here it prevents
    // reading through a null root.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ancestor, nullptr);
    for (int i = 0; i < 2 * n - 2; ++i) {
        TNode& node = tree.nodes[i];
        ASSERT_NE(node.ancestor, nullptr) << i;
        EXPECT_TRUE(node.ancestor->left == &node || node.ancestor->right == &node) << i;
        EXPECT_GE(node.ancestor->time, node.time) << i;
    }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(tree.nodes[i].left, nullptr);
        EXPECT_EQ(tree.nodes[i].time, 0.0);
    }
    EXPECT_EQ(root->count_desc(), n);
}

// The indexes of the lineages of the work list, as the builders join them.
struct Lineages {
    // Holds node indexes, starting with the tips. The test makes the builder's replacements
    // itself, so a position drawn from the stream can be turned into a node.
    std::vector<int> at;
    explicit Lineages(int n) {
        for (int i = 0; i < n; ++i) at.push_back(i);
    }
};

}  // namespace

TEST(Genealogy, AllocationGivesFreshNodesNumberedFromTheCounter) {
    // The counter is static, so without this reset the ids would go on from the nodes of earlier
    // tests. Four tips give 2 x 4 - 1 = 7 nodes with ids 1 .. 7.
    TNode::node_count = 0;
    TTree tree;
    EXPECT_EQ(tree.sample_size, 0);
    EXPECT_EQ(tree.root(), nullptr);
    ASSERT_EQ(tree.allocate_tree(4), 1);
    EXPECT_EQ(tree.sample_size, 4);
    EXPECT_EQ(tree.num_lineages, 4);
    for (int i = 0; i < 7; ++i) {
        const TNode& node = tree.nodes[i];
        EXPECT_EQ(node.id, i + 1);
        EXPECT_EQ(node.time, 0.0);
        EXPECT_EQ(node.states, nullptr);
        EXPECT_TRUE(node.is_distinct);
        EXPECT_EQ(node.freq, 1);
        EXPECT_EQ(node.ancestor, nullptr);
    }
    // A refused allocation must also drop the former nodes, so that a later build reports 0 and
    // does not work on a stale tree.
    EXPECT_EQ(tree.allocate_tree(0), 0);
    EXPECT_EQ(tree.nodes, nullptr);
    EXPECT_EQ(tree.build_tree(), 0);
    EXPECT_EQ(tree.root(), nullptr);
}

TEST(Genealogy, KingmanDrawsAllTimesThenThePairs) {
    const int n = 5;
    // n - 1 waiting times, two picks for each of the n - 1 joins, and one number more to check
    // where the stream stands: 13 for five tips.
    std::vector<double> u = draws_after(-4242, 3 * (n - 1) + 1);
    reseed(-4242);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(n), 1);
    ASSERT_EQ(tree.build_tree(), 1);

    double t = 0;
    std::size_t d = 0;
    for (int i = n; i >= 2; --i) {
        // With i lineages the wait is exponential at rate i(i - 1)/2, here by inversion. For five
        // tips i = 5 dates node 5, the first internal one, and i = 2 dates node 8, the root.
        t -= 2 * std::log(1 - u[d++]) / (i * (i - 1));
        EXPECT_DOUBLE_EQ(tree.nodes[2 * n - i].time, t) << i;
    }
    Lineages list(n);
    for (int k = n; k >= 2; --k) {
        const TNode& parent = tree.nodes[2 * n - k];
        int a = static_cast<int>(k * u[d++]);
        EXPECT_EQ(parent.left, &tree.nodes[list.at[a]]) << k;
        // The last lineage fills the gap so that the second pick runs over the first k - 1 places,
        // and the parent then takes the second child's place. From 0 1 2 3 4 with a = 1 and b = 2,
        // the list becomes 0 4 2 3 and then 0 4 5 3.
        list.at[a] = list.at[k - 1];
        int b = static_cast<int>((k - 1) * u[d++]);
        EXPECT_EQ(parent.right, &tree.nodes[list.at[b]]) << k;
        list.at[b] = 2 * n - k;
    }
    EXPECT_EQ(next_draw(), u.back());
    expect_consistent(tree);
}

TEST(Genealogy, OneTipIsItsOwnRootTwoTipsHangBelowIt) {
    // Taken before anything is built, because reading it moves the generator.
    const double first = draws_after(-3, 1)[0];
    TTree single;
    single.allocate_tree(1);
    reseed(-3);
    ASSERT_EQ(single.build_tree(), 1);
    EXPECT_EQ(single.root(), &single.nodes[0]);
    EXPECT_EQ(single.nodes[0].ancestor, nullptr);
    EXPECT_EQ(next_draw(), first);  // no draw made

    TTree pair;
    pair.allocate_tree(2);
    ASSERT_EQ(pair.build_tree(), 1);
    TNode* root = pair.root();
    EXPECT_TRUE((root->left == &pair.nodes[0] && root->right == &pair.nodes[1]) ||
                (root->left == &pair.nodes[1] && root->right == &pair.nodes[0]));
}

TEST(Genealogy, KingmanMomentsOfTenTips) {
    // Root time 2(1 - 1/n), total length 2 a1, mutations theta times that.
    const int n = 10, trees = 20000;
    const double theta = 0.7;
    // While i lineages remain, the expected length added is i x 2/(i(i - 1)) = 2/(i - 1); summed
    // over i = 2 .. n this gives 2 a1.
    double a1 = 0;
    for (int i = 1; i < n; ++i) a1 += 1.0 / i;
    ASSERT_NEAR(2 * a1, 5.65794, 1e-5);
    reseed(-777);
    TTree tree;
    tree.allocate_tree(n);
    Mean root, length, mutations;
    long one = 1;
    for (int k = 0; k < trees; ++k) {
        tree.build_tree();
        root.add(tree.root()->time);
        length.add(total_length(tree));
        // Both are static and would otherwise carry the mutations of earlier trees into this one.
        TNode::_tot_mut = 0;
        TNode::hits.Flush();
        mutations.add(tree.root()->add_mutations(theta, &one, 0, 50, TWO_STATE_MUTATION, 0.0, 0.5));
    }
    expect_consistent(tree);
    EXPECT_NEAR(root.mean(), 2 * (1 - 1.0 / n), 4 * root.se());
    EXPECT_NEAR(length.mean(), 2 * a1, 4 * length.se());
    EXPECT_NEAR(mutations.mean(), theta * 2 * a1, 4 * mutations.se());
    TNode::hits.Flush();
}

TEST(Genealogy, TwoTipsCoalesceBeforeTheExpansionAtTheDerivedRate) {
    // Coalescence at rate 1, each lineage leaving at rate M: the first event
    // comes at rate 1 + 2M and is a coalescence with probability 1/(1 + 2M).
    struct Case {
        double T, M;
    };
    for (Case c : {Case{0.5, 1.0}, Case{1.5, 0.25}, Case{0.8, 0.0}}) {
        reseed(-99);
        TTree tree;
        tree.allocate_tree(2);
        const int trials = 20000;
        int before = 0;
        for (int k = 0; k < trials; ++k) {
            tree.build_tree_range_exp(c.T, c.M);
            EXPECT_GE(tree.root()->time, 0.0);
            if (tree.root()->time < c.T) ++before;
        }
        // The chance that the first event comes before T, times the chance that it is a
        // coalescence; for T = 0.5 and M = 1 it is (1 - e^-1.5)/3, about 0.259. Later events add
        // nothing, since a lineage that has left returns only at T.
        double p = (1 - std::exp(-(1 + 2 * c.M) * c.T)) / (1 + 2 * c.M);
        double sd = std::sqrt(p * (1 - p) / trials);
        EXPECT_NEAR(static_cast<double>(before) / trials, p, 4 * sd) << c.T << " " << c.M;
        expect_consistent(tree);
    }
}

TEST(Genealogy, RangeExpansionReplaysItsDraws) {
    // Three tips, T = 0.3, M = 2: waiting times and events alternate; a
    // draw past T is dropped and the emigrants rejoin.
    const int n = 3;
    const double T = 0.3, M = 2.0;
    // More than enough: each event before T shortens the list of lineages in the deme by one, so
    // three tips need fewer than twenty numbers.
    std::vector<double> u = draws_after(-13, 200);
    reseed(-13);
    TTree tree;
    tree.allocate_tree(n);
    ASSERT_EQ(tree.build_tree_range_exp(T, M), 1);

    std::size_t d = 0;
    std::vector<int> here = {0, 1, 2}, away;
    std::vector<double> times;
    std::vector<std::pair<int, int>> joins;
    double h = 0;
    int c = 0, migrations = 0, cuts = 0;
    auto coalesce = [&] {
        int f = static_cast<int>(here.size());
        int a = static_cast<int>(f * u[d++]);
        int first = here[a];
        here[a] = here[f - 1];
        here.pop_back();
        int b = static_cast<int>((f - 1) * u[d++]);
        joins.push_back({first, here[b]});
        here[b] = n + c++;
        times.push_back(h);
    };
    while (here.size() + away.size() > 1) {
        int f = static_cast<int>(here.size());
        if (h < T) {
            // Events come at rate f((f - 1)/2 + M), pairs plus emigrants: 3 x (1 + 2) = 9 for
            // three lineages and M = 2. An empty deme has no event to wait for, so it goes to T
            // without a draw.
            if (f > 0)
                h -= std::log(1 - u[d++]) / (f * ((f - 1) / 2.0 + M));
            else
                h = T;
            // An exponential wait has no memory, so the time can restart from T at the new rate.
            // The pass ends without an event, and the next one draws a fresh wait.
            if (h >= T) {
                here.insert(here.end(), away.begin(), away.end());
                away.clear();
                h = T;
                ++cuts;
                continue;
            }
            // The emigration share of the total rate: 4/6 for three lineages and M = 2. For a lone
            // lineage it is 1, above any draw, so no coalescence is tried without a partner.
            if (2 * M / (f - 1 + 2 * M) > u[d++]) {
                int i = static_cast<int>(f * u[d++]);
                away.push_back(here[i]);
                here[i] = here[f - 1];
                here.pop_back();
                ++migrations;
            } else {
                coalesce();
            }
        } else {
            h -= std::log(1 - u[d++]) / (f * (f - 1) / 2.0);
            coalesce();
        }
    }
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_GT(migrations, 0);  // the seed exercises both kinds of event
    EXPECT_EQ(cuts, 1);
    for (int k = 0; k < 2; ++k) {
        const TNode& node = tree.nodes[n + k];
        EXPECT_DOUBLE_EQ(node.time, times[k]);
        EXPECT_EQ(node.left, &tree.nodes[joins[k].first]);
        EXPECT_EQ(node.right, &tree.nodes[joins[k].second]);
    }
    EXPECT_EQ(next_draw(), u[d]);
    expect_consistent(tree);
}

TEST(Genealogy, RangeExpansionWithoutMigrationNeverLeavesTheDeme) {
    // M = 0: the migration test never succeeds, so every event is a
    // coalescence inside the deme, the last one possibly after T.
    reseed(-5);
    TTree tree;
    tree.allocate_tree(6);
    for (int k = 0; k < 200; ++k) {
        ASSERT_EQ(tree.build_tree_range_exp(1e9, 0.0), 1);
        expect_consistent(tree);
    }
    // T = 0 is the standard coalescent: the times grow from the tips.
    tree.build_tree_range_exp(0.0, 3.0);
    expect_consistent(tree);
    // Six tips make nodes 6 .. 10 internal, numbered as they are created, so each must be at least
    // as old as the one before it.
    for (int i = 7; i < 11; ++i) EXPECT_GE(tree.nodes[i].time, tree.nodes[i - 1].time);
}

TEST(Genealogy, BottleneckAndScaling) {
    reseed(-11);
    TTree tree;
    tree.allocate_tree(6);
    tree.build_tree();
    std::vector<double> before;
    for (int i = 0; i < 11; ++i) before.push_back(tree.nodes[i].time);
    // The time of the third internal node. Nodes 9 and 10 lie above it and are stretched, while
    // node 8 itself must stay, because the comparison is strict.
    const double f = before[8];
    tree.bottleneck(f, 1.0);
    for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(tree.nodes[i].time, before[i]);
    tree.bottleneck(f, 4.0);
    for (int i = 0; i < 11; ++i)
        EXPECT_DOUBLE_EQ(tree.nodes[i].time, before[i] > f ? (before[i] - f) * 4 + f : before[i]) << i;
    tree.scale_to_num_generations(1000);
    for (int i = 6; i < 11; ++i)
        EXPECT_DOUBLE_EQ(tree.nodes[i].time, 1000 * (before[i] > f ? (before[i] - f) * 4 + f : before[i]));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tree.nodes[i].time, 0.0);
}

TEST(Genealogy, RebuildingKeepsStatesAndRelinksEverything) {
    reseed(-8);
    TTree tree;
    tree.allocate_tree(5);
    tree.build_tree();
    long one = 1;
    tree.root()->add_mutations(1.0, &one, 0, 3, TWO_STATE_MUTATION, 0.0, 0.5);
    // The same pointer after the rebuild shows that the storage was reused, while the consistency
    // checks would catch a link left from the earlier tree.
    myVectInt* kept = tree.nodes[2].states;
    ASSERT_NE(kept, nullptr);
    tree.build_tree_range_exp(0.5, 1.0);
    expect_consistent(tree);
    EXPECT_EQ(tree.nodes[2].states, kept);
    tree.build_tree();
    expect_consistent(tree);
    TNode::hits.Flush();
}

TEST(Genealogy, HaplotypeCountsGoToTheFirstTipOfEachHaplotype) {
    TTree tree;
    tree.allocate_tree(6);
    const std::vector<std::vector<int>> states = {{0, 1}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {2, 0}};
    for (int i = 0; i < 6; ++i) {
        // The node owns this vector: its destructor deletes it.
        tree.nodes[i].states = new myVectInt(2);
        tree.nodes[i].num_sites = 2;
        for (int j = 0; j < 2; ++j) tree.nodes[i].states->data[j] = states[i][j];
    }
    tree.compute_hapl_freq();
    std::vector<bool> distinct;
    std::vector<int> freq;
    for (int i = 0; i < 6; ++i) {
        distinct.push_back(tree.nodes[i].is_distinct);
        if (tree.nodes[i].is_distinct) freq.push_back(tree.nodes[i].freq);
    }
    EXPECT_EQ(distinct, (std::vector<bool>{true, true, false, false, false, true}));
    EXPECT_EQ(freq, (std::vector<int>{3, 2, 1}));

    // A range of its own: tips 2 .. 4 only.
    tree.compute_hapl_freq(2, 3);
    EXPECT_TRUE(tree.nodes[2].is_distinct);
    EXPECT_EQ(tree.nodes[2].freq, 2);
    EXPECT_FALSE(tree.nodes[3].is_distinct);
    EXPECT_TRUE(tree.nodes[4].is_distinct);
    EXPECT_EQ(tree.nodes[4].freq, 1);

    // States of another length are another haplotype; all identical gives one.
    tree.nodes[1].num_sites = 1;
    for (int i = 0; i < 6; ++i) tree.nodes[i].states->data[0] = tree.nodes[i].states->data[1] = 7;
    tree.compute_hapl_freq();
    EXPECT_EQ(tree.nodes[0].freq, 5);
    EXPECT_TRUE(tree.nodes[1].is_distinct);
    tree.nodes[1].num_sites = 2;
    tree.compute_hapl_freq();
    EXPECT_EQ(tree.nodes[0].freq, 6);
}

// Random tips of few states, some without states or of another length,
// over ranges: each tip is distinct exactly when no earlier tip of the range
// has its states, and the first of each haplotype counts them all.
TEST(Genealogy, HaplotypeCountsOfRandomTipsAndRanges) {
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const int n = 1 + static_cast<int>(random() % 300);
        const int sites = static_cast<int>(random() % 6);
        TTree tree;
        tree.allocate_tree(n);
        for (int i = 0; i < n; ++i) {
            TNode& tip = tree.nodes[i];
            if (random() % 25 == 0) continue;  // no states
            tip.states = new myVectInt(sites);
            tip.num_sites = random() % 20 == 0 && sites > 0 ? sites - 1 : sites;
            for (int j = 0; j < sites; ++j) tip.states->data[j] = static_cast<int>(random() % (round % 3 + 2));
        }
        auto same = [&](int a, int b) {
            const TNode& p = tree.nodes[a];
            const TNode& q = tree.nodes[b];
            // A tip without states counts as having length 0, so it matches other such tips and
            // those with zero sites.
            const int lp = p.states != nullptr ? p.num_sites : 0, lq = q.states != nullptr ? q.num_sites : 0;
            if (lp != lq) return false;
            for (int j = 0; j < lp; ++j)
                if (p.states->data[j] != q.states->data[j]) return false;
            return true;
        };
        const int first = static_cast<int>(random() % static_cast<unsigned>(n));
        // Even rounds run to the last tip; odd rounds take 0 to n - first tips, so empty ranges
        // occur too.
        const int count =
            round % 2 == 0 ? n - first : static_cast<int>(random() % static_cast<unsigned>(n - first + 1));
        tree.compute_hapl_freq(first, count);
        for (int i = first; i < first + count; ++i) {
            // The plain quadratic search for the earliest equal tip in the range, the reference
            // for the result under test.
            int head = i;
            for (int j = first; j < i && head == i; ++j)
                if (same(j, i)) head = j;
            EXPECT_EQ(tree.nodes[i].is_distinct, head == i) << round << " " << i;
            if (head != i) continue;
            int members = 0;
            for (int j = i; j < first + count; ++j) members += same(i, j) ? 1 : 0;
            EXPECT_EQ(tree.nodes[i].freq, members) << round << " " << i;
        }
    }
}

TEST(Genealogy, StateVectorsCopyAndResize) {
    myVectInt a(3), b(5), empty(0);
    for (int i = 0; i < 3; ++i) a.data[i] = i + 10;
    b = a;
    EXPECT_EQ(b.size, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.data[i], i + 10);
    // Taking over an empty vector must give up the old storage and leave a null pointer.
    b = empty;
    EXPECT_EQ(b.size, 0);
    EXPECT_EQ(b.data, nullptr);
}

}  // namespace ombrecalc
