/*
 * Exercises the chain's ways of adding, replacing and dropping nodes, and checks the order that is
 * left and, in several tests, that a later append still lands at the end, which shows that the
 * tail is right. The fixture owns five nodes and its chain only points to them, so a node can be
 * unlinked and appended again freely. Order is read back as listIndex values, which serve as the
 * nodes' names in the expected lists. The last test uses an owning chain and follows NodeCounter
 * instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/node.h"
#include "coalescent/simple_chain.h"
#include "support/tarnwick_world.h"

namespace tarnwick {
namespace {

// Five nodes a .. e at list places 0 .. 4, and a chain that points to them.
struct Chain : ::testing::Test {
    test_support::WorldDirectory dir;
    std::vector<std::unique_ptr<TNode>> nodes;
    // Declared after nodes, so it is destroyed first; it does not own, so its destructor returns
    // the links and leaves the nodes to their unique_ptrs.
    TISimpleChain<TNode> chain;

    void SetUp() override {
        NumLoci = 1;
        for (int i = 0; i < 5; ++i) {
            nodes.emplace_back(new TNode());
            // replacePairByIndex compares these numbers and not the pointers, so they must differ
            // from node to node.
            nodes.back()->listIndex = i;
        }
    }
    void fill(int n) {
        for (int i = 0; i < n; ++i) chain.append(nodes[i].get());
    }
    // The chain as the places of its nodes, read with the cursor.
    std::vector<int> places() {
        std::vector<int> p;
        for (TNode* n = chain.start(); n != nullptr; n = chain.step()) p.push_back(n->listIndex);
        return p;
    }
    TNode* node(int i) { return nodes[i].get(); }
};

TEST_F(Chain, RanksAtOrBeyondTheCountGiveTheHead) {
    EXPECT_EQ(chain.dataAtRank(0), nullptr);
    // An empty list answers with its own nullLink, so data can be read without testing the link
    // first.
    EXPECT_EQ(chain.elementAtRank(3)->data, nullptr);
    fill(3);
    EXPECT_EQ(chain.dataAtRank(1), node(1));
    EXPECT_EQ(chain.dataAtRank(3), node(0));
    EXPECT_EQ(chain.dataAtRank(5), node(0));
}

TEST_F(Chain, RemovingMovesTheTailAndAnEmptyListStartsAgain) {
    fill(3);
    // Taking the last link must set the tail back to node 1, or the append below would hang its
    // link on one already returned to the pool.
    EXPECT_EQ(chain.removeAtRank(2), node(2));
    chain.append(node(4));
    EXPECT_EQ(places(), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(chain.removeAtRank(0), node(0));
    EXPECT_EQ(chain.removeAtRank(1), node(4));
    EXPECT_EQ(chain.removeAtRank(0), node(1));
    EXPECT_EQ(chain.count(), 0);
    EXPECT_EQ(chain.removeAtRank(0), nullptr);
    chain.append(node(3));
    EXPECT_EQ(places(), (std::vector<int>{3}));
}

TEST_F(Chain, APairIsReplacedAtTheLowerRank) {
    fill(5);
    TNode merged;
    merged.listIndex = 9;
    TNode* first = nullptr;
    TNode* second = nullptr;
    // The higher rank is given first on purpose: 4 and 1 are sorted to 1 and 4, so first comes
    // from rank 1 whatever the order of the arguments.
    chain.replacePairAtRanks(first, second, &merged, 4, 1);
    EXPECT_EQ(first, node(1));
    EXPECT_EQ(second, node(4));
    EXPECT_EQ(places(), (std::vector<int>{0, 9, 2, 3}));
    // The tail moved back: an append follows rank 3.
    chain.append(node(4));
    EXPECT_EQ(places(), (std::vector<int>{0, 9, 2, 3, 4}));
    chain.removeAtRank(1);
}

TEST_F(Chain, ARankOutsideTheListChangesNothingAndReadsNoInput) {
    fill(5);
    TNode merged;
    TNode* first = node(3);
    TNode* second = node(3);
    // Both pointers start at node 3, so finding them there afterwards proves that the early return
    // wrote neither.
    chain.replacePairAtRanks(first, second, &merged, 7, 1);
    EXPECT_EQ(first, node(3));
    EXPECT_EQ(second, node(3));
    EXPECT_EQ(places(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(dir.log(),
              "7 1\nError: object with a rank higher than the size of the chain list\n"
              "Close the window (advised) or press any key to continue\n");
}

TEST_F(Chain, PairsByTheirPlaceInTheTree) {
    fill(5);
    TNode merged;
    merged.listIndex = 9;
    // Node 1 comes first in the list although it is passed second, so its link takes merged and
    // node 3 is unlinked.
    chain.replacePairByIndex(node(3), node(1), &merged);
    EXPECT_EQ(places(), (std::vector<int>{0, 9, 2, 4}));
    chain.replacePairByIndex(node(2), node(4), &merged);
    EXPECT_EQ(places(), (std::vector<int>{0, 9, 9}));
    chain.append(node(1));
    EXPECT_EQ(places(), (std::vector<int>{0, 9, 9, 1}));
}

TEST_F(Chain, AssignedNodesInTheirOrderWithoutTheNullOnes) {
    fill(3);
    // Four nodes need four links: the three already in the list are reused and the fourth comes
    // from newLink.
    chain.assign({node(4), nullptr, node(0), node(2), nullptr, node(1)});
    EXPECT_EQ(places(), (std::vector<int>{4, 0, 2, 1}));
    EXPECT_EQ(chain.count(), 4);
    chain.append(node(3));
    EXPECT_EQ(places(), (std::vector<int>{4, 0, 2, 1, 3}));
    chain.assign({nullptr, node(3)});
    EXPECT_EQ(places(), (std::vector<int>{3}));
    EXPECT_EQ(chain.dataAtRank(0), node(3));
    chain.append(node(0));
    EXPECT_EQ(places(), (std::vector<int>{3, 0}));
    chain.assign({});
    EXPECT_EQ(chain.count(), 0);
    EXPECT_EQ(chain.start(), nullptr);
}

TEST_F(Chain, APassTakesNodesAsTheirRanksWould) {
    // Taking at rank i leaves the pass at the node that now has rank i,
    // as removeAtRank(i) and dataAtRank(i) would.
    fill(5);
    TISimpleChain<TNode>::Pass pass(chain);
    EXPECT_EQ(pass.take(), node(0));
    EXPECT_EQ(pass.node(), node(1));
    pass.next();
    // No next between these takes, so the link before stays that of node 1, which becomes the tail
    // once node 4 goes.
    EXPECT_EQ(pass.take(), node(2));
    EXPECT_EQ(pass.take(), node(3));
    EXPECT_EQ(pass.node(), node(4));
    EXPECT_EQ(chain.dataAtRank(1), node(4));
    EXPECT_EQ(pass.take(), node(4));
    EXPECT_EQ(pass.node(), nullptr);
    EXPECT_EQ(pass.take(), nullptr);
    pass.next();
    EXPECT_EQ(chain.count(), 1);
    // The tail moved back with the last node taken.
    chain.append(node(3));
    EXPECT_EQ(places(), (std::vector<int>{1, 3}));

    // A new pass is needed because the first one is past its tail and does not see node 3
    // appended. Two takes without next move the head twice and leave the tail null.
    TISimpleChain<TNode>::Pass all(chain);
    all.take();
    all.take();
    EXPECT_EQ(chain.count(), 0);
    EXPECT_EQ(chain.start(), nullptr);
    chain.append(node(2));
    EXPECT_EQ(places(), (std::vector<int>{2}));

    TISimpleChain<TNode> empty;
    TISimpleChain<TNode>::Pass none(empty);
    EXPECT_EQ(none.node(), nullptr);
    EXPECT_EQ(none.take(), nullptr);
}

TEST_F(Chain, AnOwningChainDeletesWhatItDrops) {
    // The fixture's five nodes exist already, so the counts are compared with this start.
    const int before = NodeCounter;
    {
        TISimpleChain<TNode> owning(true);
        for (int i = 0; i < 3; ++i) owning.append(new TNode());
        EXPECT_EQ(NodeCounter, before + 3);
        EXPECT_EQ(owning.removeAtRank(1), nullptr);
        EXPECT_EQ(NodeCounter, before + 2);
        owning.append(new TNode());
        TISimpleChain<TNode>::Pass pass(owning);
        pass.next();
        EXPECT_EQ(pass.take(), nullptr);
        EXPECT_EQ(NodeCounter, before + 2);
        TNode* first = nullptr;
        TNode* second = nullptr;
        // One node is new and the one at rank 1 is deleted, so the count stays at 2 above the
        // start: merged in the list and first outside it.
        owning.replacePairAtRanks(first, second, new TNode(), 0, 1);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(NodeCounter, before + 2);
        // The node at the lower rank is the caller's.
        delete first;
        EXPECT_EQ(NodeCounter, before + 1);
    }
    EXPECT_EQ(NodeCounter, before);
}

}  // namespace
}  // namespace tarnwick
