#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "coalescent/coalescence_records.h"
#include "coalescent/coalescent_state.h"
#include "coalescent/deme.h"
#include "coalescent/tree.h"
#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/random_numbers.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

TEST(MultipleCoalescence, RecordsSortedByTheHeapSort) {
    NumLoci = 1;
    std::vector<TNode> lineages(5);
    std::vector<TNode*> nodes;
    for (TNode& n : lineages) nodes.push_back(&n);
    struct Case {
        std::vector<int> parents;
        // The sorted records as the nodes drawn: by hand, through the
        // first-minimum swap and the heap sort of ranks 1 .. 4.
        std::vector<int> sorted;
    };
    const std::vector<Case> cases = {
        // (1, 5b, 5c, 2, 5e) after the swap; the heap leaves the 5s
        // as c, e, b.
        {{2, 5, 5, 1, 5}, {3, 0, 2, 4, 1}},
        {{7, 3, 7, 3, 9}, {1, 3, 0, 2, 4}},
        {{4, 4, 4, 4, 4}, {0, 2, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        DescNodeVect records;
        for (int i = 0; i < 5; ++i) records.push_back(TDescNode{c.parents[i], nodes[i], -1});
        sortByParent(records);
        std::vector<int> order;
        for (const TDescNode& r : records)
            for (int i = 0; i < 5; ++i)
                if (r.node == nodes[i]) order.push_back(i);
        EXPECT_EQ(order, c.sorted) << c.parents[0] << c.parents[1] << c.parents[2];
    }
}

// A sample deme of n lineages in a cell of its own, without a world, the
// tree's loci counted for them.
struct OneDeme : ::testing::Test {
    test_support::WorldDirectory dir;
    cell place;
    TTree tree;
    std::unique_ptr<TDeme> deme;

    void make(int n, int size, int loci = 1) {
        NodeCounter = 0;
        NumLoci = loci;
        place.demeIndex = 6;
        tree.allocateTips(n);
        for (int i = 0; i < n; ++i) tree.node(i)->create_LocationVector();
        deme = std::make_unique<TDeme>(&place, "A", n, 0);
        deme->label = 2;
        deme->attachSampledLineages(tree, 0, 6, 0);
        deme->setSize(size);
        tree.resetLocusArrays(loci, n);
        TotalLocusLineages = loci * n;
    }
    std::vector<int> lineageSerials() {
        std::vector<int> s;
        for (TNode* n : deme->lineages) s.push_back(n->serialNumber);
        return s;
    }
};

TEST_F(OneDeme, EveryLineageOfADemeOfOneJoinsTheSameParent) {
    make(5, 1);
    EXPECT_EQ(deme->coalesce_curNumLineagesMulti(3, 7, tree), 4);
    EXPECT_EQ(deme->curNumLineages, 1);
    ASSERT_EQ(tree.nodeCount(), 9);
    // Each new node joins the next lineage with the node made before.
    const TNode* root = tree.node(8);
    EXPECT_EQ(lineageSerials(), std::vector<int>{9});
    EXPECT_EQ(root->right, tree.node(7));
    EXPECT_EQ(tree.node(6)->right, tree.node(5));
    EXPECT_EQ(tree.node(5)->left->isInternal + tree.node(5)->right->isInternal, 0);
    for (int i = 5; i < 9; ++i) {
        const TNode* m = tree.node(i);
        EXPECT_EQ(m->serialNumber, i + 1);
        EXPECT_EQ(m->listIndex, i);
        EXPECT_EQ(m->isInternal, 1);
        EXPECT_EQ(m->time, 3);
        EXPECT_EQ(m->currentLayer, -1);
        ASSERT_EQ(m->numRecords(), 1);
        EXPECT_EQ(m->recordDeme(0), 6);
        EXPECT_EQ(m->recordGeneration(0), 7);
        EXPECT_EQ(m->left->ancestor, m);
        EXPECT_EQ(m->right->secondAncestor, m);
    }
    EXPECT_EQ(tree.locusRoots[0], root);
    EXPECT_EQ(root->demeLabel, 2);
    EXPECT_EQ(tree.node(7)->demeLabel, -1);
    EXPECT_EQ(tree.locusLineages[0], 1);
    EXPECT_EQ(TotalLocusLineages, 1);
    EXPECT_EQ(deme->coalesce_curNumLineagesMulti(3, 7, tree), 0);
}

// A node as its ancestry: a gene by its serial number, a common ancestor as
// (left,right).
std::string joined(const std::string& left, const std::string& right) {
    // Piece by piece: the optimiser warns of overlapping copies otherwise.
    std::string text = "(";
    text += left;
    text += ",";
    text += right;
    text += ")";
    return text;
}

std::string ancestry(const TNode* n) {
    if (n->isInternal) return joined(ancestry(n->left), ancestry(n->right));
    std::string text = "t";
    text += std::to_string(n->serialNumber);
    return text;
}

// The multiple step worked out from its draws: every lineage, in the
// deme's order, draws its parent among `size`; the records sorted by
// parent; each record whose parent equals the one before joins that
// record's node (left) with the node before (right, which may be the
// ancestor just made), and the new node takes, in the deme's list, the
// place of the first of the two there while the other leaves the list.
struct ExpectedStep {
    std::vector<std::string> joins;    // the new nodes, in the order made
    std::vector<std::string> lineages; // the deme's list after the step
};

ExpectedStep expectedStep(const std::vector<TNode*>& lineages, int size, long seed) {
    ran3(&seed);
    long one = 1;
    DescNodeVect records;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lineages.size(); ++i) {
        records.push_back(TDescNode{static_cast<int>(ran3(&one) * size), lineages[i], static_cast<int>(i)});
        names.push_back(ancestry(lineages[i]));
    }
    sortByParent(records);
    std::vector<std::string> byRecord;
    for (const TDescNode& r : records) byRecord.push_back(names[r.place]);
    ExpectedStep e;
    e.lineages = names;
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].parent != records[i - 1].parent) continue;
        const std::string a = byRecord[i], b = byRecord[i - 1], m = joined(a, b);
        auto at = std::find_if(e.lineages.begin(), e.lineages.end(), [&](const std::string& x) { return x == a || x == b; });
        *at = m;
        auto other = std::find_if(at + 1, e.lineages.end(), [&](const std::string& x) { return x == a || x == b; });
        e.lineages.erase(other);
        byRecord[i] = m;
        e.joins.push_back(m);
    }
    return e;
}

TEST_F(OneDeme, TheMultipleStepJoinsAsItsDrawsSayAndKeepsTheListsOrder) {
    // Demes of many lineages for their size, generation after generation:
    // groups of one parent, several in a row, run down to a few lineages.
    for (const auto& [n, size] : {std::pair{300, 40}, std::pair{120, 7}, std::pair{64, 64}}) {
        SCOPED_TRACE(std::to_string(n) + " in " + std::to_string(size));
        make(n, size);
        long seed = -17 - n;
        for (int generation = 1; generation <= 6 && deme->curNumLineages > 1; ++generation) {
            std::vector<TNode*> before;
            for (TNode* node : deme->lineages) before.push_back(node);
            const ExpectedStep expected = expectedStep(before, size, seed);
            const int made = tree.nodeCount();
            long reseed = seed;
            ran3(&reseed);
            ASSERT_EQ(deme->coalesce_curNumLineagesMulti(generation, 0, tree), static_cast<int>(expected.joins.size()));
            std::vector<std::string> joins, lineages;
            for (int i = made; i < tree.nodeCount(); ++i) joins.push_back(ancestry(tree.node(i)));
            for (TNode* node : deme->lineages) lineages.push_back(ancestry(node));
            EXPECT_EQ(joins, expected.joins) << generation;
            EXPECT_EQ(lineages, expected.lineages) << generation;
            EXPECT_EQ(deme->curNumLineages, static_cast<int>(lineages.size()));
            EXPECT_EQ(deme->lineages.count(), deme->curNumLineages);
            --seed;
        }
        EXPECT_LT(deme->curNumLineages, n / 2);
    }
}

TEST_F(OneDeme, ALocusCarriedByOneLineageKeepsItsCount) {
    make(2, 1, 2);
    tree.node(1)->carriesLocus[1] = 0;
    tree.node(1)->lastLocus = 0;
    EXPECT_EQ(deme->coalesce_curNumLineagesMulti(1, 0, tree), 1);
    const TNode* m = tree.node(2);
    EXPECT_EQ(m->carriesLocus, (std::vector<unsigned char>{1, 1}));
    EXPECT_EQ(m->firstLocus, 0);
    EXPECT_EQ(m->lastLocus, 1);
    EXPECT_EQ(tree.locusLineages, (std::vector<int>{1, 2}));
    EXPECT_EQ(tree.locusRoots[0], m);
    EXPECT_EQ(tree.locusRoots[1], nullptr);
    EXPECT_EQ(TotalLocusLineages, 3);
}

TEST_F(OneDeme, OnePairAtMostAGeneration) {
    make(2, 1000);
    long reseed = -5;
    ran3(&reseed);
    int generations = 0, joined = 0;
    while (joined == 0 && generations < 100000) joined = deme->coalesce_curNumLineages(++generations, 0, tree);
    ASSERT_EQ(joined, 1);
    const TNode* m = tree.node(2);
    EXPECT_EQ(deme->lineages.dataAtRank(0), m);
    EXPECT_EQ(deme->curNumLineages, 1);
    EXPECT_EQ(m->left, tree.node(0));
    EXPECT_EQ(m->right, tree.node(1));
    EXPECT_EQ(m->time, generations);
    EXPECT_EQ(deme->coalesce_curNumLineages(1, 0, tree), 0);
}

TEST_F(OneDeme, ADemeOfSizeZeroIsReportedAndJoinsNothing) {
    make(3, 0);
    EXPECT_EQ(deme->coalesce_curNumLineages(1, 0, tree), 0);
    EXPECT_EQ(deme->coalesce_curNumLineagesMulti(1, 0, tree), 0);
    const std::string line = "TDeme::coalesce_curNumLineages() : deme size of population 2 is zero !\n";
    EXPECT_EQ(dir.log(), line + line);
    EXPECT_EQ(deme->curNumLineages, 3);
}

}  // namespace
}  // namespace tarnwick
