#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "project/samples.h"
#include "project/structure.h"
#include "simulation/tree.h"

namespace {

using namespace ombrecalc;

void reseed(long seed) {
    long s = -seed;
    ran3(&s);
}

// Samples of the given numbers of gene copies, named s0, s1, ...
void fill(Samples& samples, const std::vector<int>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string name = "s";
        name += std::to_string(i);
        auto* p = new Population(my_string(name.c_str()));
        p->sampleSize = sizes[i];
        p->sampleIndex = static_cast<int>(i);
        samples.pops.Add(p);
    }
}

// A structure of groups of sample positions.
void group(Structure& structure, Samples& samples, const std::vector<std::vector<int>>& groups) {
    structure.nbGroups = static_cast<int>(groups.size());
    structure.groups.reset(new TGroup[groups.size()]);
    structure.groupSizes.reset(new int[groups.size()]);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (int s : groups[g]) structure.groups[g].Add(samples[s]);
        structure.groupSizes[g] = static_cast<int>(groups[g].size());
        structure.nbSamplesInGroups += static_cast<int>(groups[g].size());
    }
}

// The time of the most recent common ancestor of every pair of tips: each
// internal node (made after its children) joins the tips below its two
// children.
std::vector<std::vector<double>> pair_times(const TTree& tree) {
    const int n = tree.sample_size;
    std::vector<std::vector<double>> times(n, std::vector<double>(n, NAN));
    std::vector<std::vector<int>> below(2 * n - 1);
    for (int i = 0; i < n; ++i) below[i] = {i};
    for (int i = n; i < 2 * n - 1; ++i) {
        const auto& left = below[tree.nodes[i].left - tree.nodes];
        const auto& right = below[tree.nodes[i].right - tree.nodes];
        for (int a : left)
            for (int b : right) times[a][b] = times[b][a] = tree.nodes[i].time;
        below[i] = left;
        below[i].insert(below[i].end(), right.begin(), right.end());
    }
    return times;
}

// A finished genealogy: one root, every other node below a parent that is
// no younger, every internal node joining two distinct lineages.
::testing::AssertionResult is_genealogy(const TTree& tree) {
    const int n = tree.sample_size;
    if (tree.num_lineages != 1) return ::testing::AssertionFailure() << tree.num_lineages << " lineages left";
    for (int i = 0; i < 2 * n - 1; ++i) {
        const TNode& node = tree.nodes[i];
        if ((node.ancestor == nullptr) != (i == 2 * n - 2)) return ::testing::AssertionFailure() << "node " << i;
        if (node.ancestor != nullptr && node.ancestor->time < node.time)
            return ::testing::AssertionFailure() << "node " << i << " older than its parent";
        if (i >= n && (node.left == nullptr || node.right == nullptr || node.left == node.right))
            return ::testing::AssertionFailure() << "internal node " << i;
    }
    return ::testing::AssertionSuccess();
}

// Means of the per-genealogy mean pair times of each class of pairs, with
// their standard errors.
struct PairTimes {
    std::vector<double> sum, sumSquares;
    int genealogies = 0;
    explicit PairTimes(int classes) : sum(classes), sumSquares(classes) {}
    template <class ClassOf>
    void add(const TTree& tree, ClassOf class_of) {
        std::vector<double> total(sum.size()), pairs(sum.size());
        const auto times = pair_times(tree);
        for (int a = 0; a < tree.sample_size; ++a)
            for (int b = a + 1; b < tree.sample_size; ++b) {
                const int c = class_of(a, b);
                total[c] += times[a][b];
                pairs[c] += 1;
            }
        for (std::size_t c = 0; c < sum.size(); ++c) {
            const double mean = total[c] / pairs[c];
            sum[c] += mean;
            sumSquares[c] += mean * mean;
        }
        ++genealogies;
    }
    double mean(int c) const { return sum[c] / genealogies; }
    double se(int c) const {
        const double m = mean(c);
        return std::sqrt((sumSquares[c] / genealogies - m * m) / (genealogies - 1));
    }
};

struct IslandCase {
    int demes;           // asked for
    int modelDemes;      // in force once the samples are placed
};

// With F = 0.2, the mean coalescence time of two copies of one sample is d
// (in units of N generations) and that of copies of different samples
// d / (1 - F), so 1 - T_w / T_b gives F back.
TEST(StructuredCoalescent, FiniteIslandPairTimes) {
    const double F = 0.2;
    for (const IslandCase c : {IslandCase{10, 10}, IslandCase{2, 23}}) {
        reseed(4711 + c.demes);
        Samples samples;
        fill(samples, {4, 4, 4});
        PairTimes times(2);
        for (int g = 0; g < 20000; ++g) {
            ASSERT_EQ(samples.tree.build_tree_struct_pop(samples, 0.0, F, c.demes), 1);
            if (g < 50) { ASSERT_TRUE(is_genealogy(samples.tree)); }
            times.add(samples.tree, [](int a, int b) { return a / 4 == b / 4 ? 0 : 1; });
            samples.tree.cleanDemes();
        }
        const double d = c.modelDemes;
        EXPECT_EQ(samples.tree.num_demes, d);
        EXPECT_NEAR(samples.tree.mig_rate, (1 / F - 1) * (d - 1) / (2000 * d), 1e-15);
        EXPECT_NEAR(times.mean(0), d, 4 * times.se(0)) << "demes " << c.demes;
        EXPECT_NEAR(times.mean(1), d / (1 - F), 4 * times.se(1)) << "demes " << c.demes;
        const double Fback = 1 - times.mean(0) / times.mean(1);
        EXPECT_NEAR(Fback, F, 0.02) << "demes " << c.demes;
    }
}

// The pair process of the hierarchical model: two lineages in one deme
// (S), in two demes of one group (W) or in two groups (B), each lineage
// moving within its group at rate a = mW N and to another group at rate
// b = mB N. The mean times solve T = 1/rate + sum of jump chances x T.
std::vector<double> hierarchical_pair_times(double a, double b, int D, int G) {
    // Rows: (coefficients of T_S, T_W, T_B | right-hand side).
    double m[3][4] = {
        {1 + 2 * a + 2 * b, -2 * a, -2 * b, 1},
        {-2 * a / (D - 1.0), 2 * a + 2 * b - 2 * a * (D - 2.0) / (D - 1.0), -2 * b, 1},
        {-2 * b / (G - 1.0) / D, -2 * b / (G - 1.0) * (D - 1.0) / D, 2 * b - 2 * b * (G - 2.0) / (G - 1.0), 1},
    };
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 3; ++r) {
            if (r == i) continue;
            const double f = m[r][i] / m[i][i];
            for (int k = 0; k < 4; ++k) m[r][k] -= f * m[i][k];
        }
    return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

TEST(StructuredCoalescent, HierarchicalIslandPairTimes) {
    const int G = 4, D = 5;
    const double FST = 0.3, FCT = 0.1, N = 1000;
    const double FSC = 1 - (1 - FST) / (1 - FCT);
    const double mW = (1 / FSC - 1) * (D - 1) / (2.0 * D * N);
    const double mB = (G - 1) * FSC * (1 - FCT) * mW / (FCT * G * (D - 1));
    double w = 0, b = 0;
    TTree::hierarchical_rates(FST, FCT, D, G, N, w, b);
    EXPECT_NEAR(w, mW, 1e-15);
    EXPECT_NEAR(b, mB, 1e-15);
    const std::vector<double> expected = hierarchical_pair_times(mW * N, mB * N, D, G);
    EXPECT_NEAR(expected[0], G * D, 1e-9) << "the mean within a deme is the number of demes";

    reseed(99);
    Samples samples;
    fill(samples, {3, 3, 3, 3});
    Structure structure;
    group(structure, samples, {{0, 1}, {2, 3}});
    PairTimes times(3);
    for (int g = 0; g < 20000; ++g) {
        ASSERT_EQ(samples.tree.build_tree_struct_pop(samples, structure, 0.0, FST, FCT, D, G), 1);
        if (g < 50) { ASSERT_TRUE(is_genealogy(samples.tree)); }
        times.add(samples.tree, [](int x, int y) { return x / 3 == y / 3 ? 0 : x / 6 == y / 6 ? 1 : 2; });
        samples.tree.cleanDemes();
    }
    EXPECT_NEAR(samples.tree.mig_rate, mW + mB, 1e-15);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(times.mean(c), expected[c], 4 * times.se(c)) << "class " << c;
}

// One group: every migrant stays in it, so the group's samples keep to its
// D demes; the pair times are those of a finite island of D demes.
TEST(StructuredCoalescent, OneGroupIsAnIslandModelOfItsDemes) {
    double mW = 0, mB = 0;
    TTree::hierarchical_rates(0.2, 0.05, 6, 1, 1000, mW, mB);
    EXPECT_EQ(mB, 0.0);
    reseed(5);
    Samples samples;
    fill(samples, {2, 2});
    Structure structure;
    group(structure, samples, {{0, 1}});
    PairTimes times(2);
    for (int g = 0; g < 5000; ++g) {
        ASSERT_EQ(samples.tree.build_tree_struct_pop(samples, structure, 0.0, 0.2, 0.05, 6, 1), 1);
        times.add(samples.tree, [](int x, int y) { return x / 2 == y / 2 ? 0 : 1; });
        samples.tree.cleanDemes();
    }
    EXPECT_NEAR(times.mean(0), 6, 4 * times.se(0));
}

TEST(StructuredCoalescent, CleaningEmptiesEveryDeme) {
    reseed(17);
    Samples samples;
    fill(samples, {5, 1, 3});
    ASSERT_EQ(samples.tree.build_tree_struct_pop(samples, 0.0, 0.1, 8), 1);
    ASSERT_TRUE(is_genealogy(samples.tree));
    EXPECT_EQ(samples.tree.sample_size, 9);
    EXPECT_GE(samples.tree.events, 8) << "at least the eight coalescences";
    samples.tree.cleanDemes();
    EXPECT_EQ(samples.tree.num_active_demes, 0);
    EXPECT_EQ(samples.tree.coal_rate_total, 0.0);
    for (std::size_t d = 0; d < samples.tree.deme_lineages.size(); ++d) {
        EXPECT_EQ(samples.tree.deme_lineages[d], 0);
        EXPECT_EQ(samples.tree.active_demes[d], -1);
        EXPECT_EQ(samples.tree.deme_pairs[d], 0.0);
        EXPECT_TRUE(samples.tree.deme_lists[d].empty());
    }
    // The next genealogy starts from the emptied demes.
    ASSERT_EQ(samples.tree.build_tree_struct_pop(samples, 0.0, 0.1, 8), 1);
    EXPECT_TRUE(is_genealogy(samples.tree));
}

// Placing the samples: each in its own deme, its copies the next tips.
TEST(StructuredCoalescent, SamplesInDistinctDemes) {
    reseed(3);
    Samples samples;
    fill(samples, {2, 3, 1, 4});
    Structure structure;
    group(structure, samples, {{0, 1}, {2, 3}});
    for (int round = 0; round < 200; ++round) {
        TTree& tree = samples.tree;
        tree.createInitialNodes(structure, 3, 5);
        ASSERT_EQ(tree.num_active_demes, 4);
        std::set<int> demes, groups;
        int tip = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = tree.active_demes[static_cast<std::size_t>(i)];
            demes.insert(d);
            const int size = static_cast<int>(samples[i]->sampleSize);
            ASSERT_EQ(tree.deme_lineages[static_cast<std::size_t>(d)], size);
            for (int k = 0; k < size; ++k) EXPECT_EQ(tree.deme_lists[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)], &tree.nodes[tip++]);
            if (i % 2 == 1) {
                const int other = tree.active_demes[static_cast<std::size_t>(i - 1)];
                EXPECT_EQ(d / 3, other / 3) << "a group's samples share their model group";
                groups.insert(d / 3);
            }
        }
        EXPECT_EQ(demes.size(), 4u);
        EXPECT_EQ(groups.size(), 2u) << "two structure groups in two model groups";
        EXPECT_EQ(tree.coal_rate_total, 1 + 3 + 0 + 6);
    }
}

TEST(StructuredCoalescent, NoProcessWithoutDemesOrDifferentiation) {
    Samples samples;
    fill(samples, {3, 3});
    EXPECT_EQ(samples.tree.build_tree_struct_pop(samples, 0.0, 0.0, 10), 0);
    EXPECT_EQ(samples.tree.build_tree_struct_pop(samples, 0.0, -0.5, 10), 0) << "a negative rate";
    Structure structure;
    group(structure, samples, {{0, 1}});
    EXPECT_EQ(samples.tree.build_tree_struct_pop(samples, structure, 0.0, 0.3, 0.0, 5, 2), 0) << "FCT 0";
    EXPECT_EQ(samples.tree.build_tree_struct_pop(samples, structure, 0.0, 0.3, 0.1, 0, 2), 0);
}

}  // namespace
