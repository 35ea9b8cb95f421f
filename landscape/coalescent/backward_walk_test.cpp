/*
 * Runs the backward walk of sampled genes over small simulated worlds and checks what it leaves
 * behind: log lines, the window's recorded calls and status, the tree and the demes. Each test
 * starts with make, which prepares the world and the genetic run. It then walks through run.tree
 * where the tree gets finished, or through build where a bound stops the walk with lineages left
 * over. Several expected figures rest on g + c = EndTime + 1, which ties the generation read to
 * the generations walked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/genetic_data_file.h"
#include "coalescent/walk_settings.h"
#include "support/tarnwick_genetics.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/state_db.h"

namespace tarnwick {
namespace {

using test_support::hasLine;

const std::string OneMicrosat = "1\n#chromosome\n1\nMICROSAT 1 0 0.001 0 0\n";

// A fixture world simulated, with a sample file and a genetic data file of
// the test's, and the genetic run's set-up done.
struct Walk : ::testing::Test {
    // The order of these members matters: world takes the address of window, and demes and run are
    // bound to world.
    test_support::RecordingObserver window;
    test_support::GeneticsWorld world{23, &window};
    TDemeCollection& demes = world.demes();
    test_support::GeneticRun run{*world};

    // The files are written before world.make, whose settings name them; more is appended as
    // further setting lines. A failing ASSERT here returns from make only, not from the test that
    // called it.
    void make(const std::string& settings, const std::string& samples, const std::string& genes = OneMicrosat,
              const std::string& more = "") {
        world.dir.write("walk.sam", samples);
        world.dir.write("walk.par", genes);
        ASSERT_TRUE(world.make(settings, "SampleFile = walk.sam\nGeneticFile = walk.par\nGenotypicData = 0\n" + more));
        ASSERT_TRUE(run.setUp());
        // Calls made during the set-up are dropped, so that a test's call counts begin with the
        // walk.
        window.calls.clear();
    }
    // Gives the result of buildTree itself, 0 where the walk stopped with lineages left. The demes
    // stay as the walk left them, ready to be inspected.
    int build(int simulation = 1) { return demes.buildTree(simulation); }
    // A setting changed, and read again as the next run would.
    void set(const char* key, const char* value) {
        world->Settings.mapParameter[key] = value;
        // walkSettings holds values already taken from the map, so a changed entry reaches it only
        // through this second reading.
        demes.walkSettings = readWalkSettings(world->Settings, NumLayers, world->IOUtils.PopVector.numSources > 1);
    }
    int count(const std::string& line) {
        const std::vector<std::string> log = world.dir.logLines();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
    int calls(const std::string& call) {
        return static_cast<int>(std::count(window.calls.begin(), window.calls.end(), call));
    }
};

TEST_F(Walk, SourcesResizedMixedAndMergedBeforeTimeZero) {
    make("origins.txt", "2\nA 3 0 0.5 0.5\nB 3 0 0.5 2.5\n");
    ASSERT_EQ(run.tree(0, 0), 1);
    EXPECT_EQ(count("At generation 0 resizing of Source S1 to 30"), 1);
    EXPECT_EQ(count("At generation -2 resizing of Source S2 to 5"), 1);
    EXPECT_EQ(count("At generation -4 (tau) all remaining demes are merged in one single deme of size 40"), 1);
    EXPECT_EQ(count("WARNING: Only one population left -> multi origins migrations skipped!"), 0);
    // The walk began at EndTime 3 and ended with it.
    EXPECT_EQ(CurrentGeneration, 3);
    const TTree& tree = demes.tree();
    // Six sampled genes need 5 joins to reach one ancestor: tips 0 to 5 and joins 6 to 10.
    EXPECT_EQ(tree.nodeCount(), 11);
    // Everything below tau coalesced in the first deme's cell.
    for (int i = 6; i < tree.nodeCount(); ++i)
        if (tree.node(i)->recordGeneration(0) < -4) {
            EXPECT_EQ(tree.node(i)->recordDeme(0), 0);
        }
}

TEST_F(Walk, OneSourceLeftIsWarnedOfOncePerTree) {
    make("origins.txt", "1\nA 4 0 0.5 0.5\n");
    const std::string warning = "WARNING: Only one population left -> multi origins migrations skipped!";
    // One line for each tree whose walk went below generation 1.
    int below = 0;
    // The log keeps the lines of earlier trees, so the count is compared with a running total, not
    // with 0 or 1.
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(run.tree(s, 0, [&](TTree& tree) { below += tree.locusRoots[0]->recordGeneration(0) < 1; }), 1);
        EXPECT_EQ(count(warning), below);
    }
    // Without a root below generation 1 the comparisons above would hold as 0 = 0 and show
    // nothing.
    EXPECT_GT(below, 0);
    EXPECT_EQ(count("At generation -2 resizing of Source S2 to 5"), 0);
}

TEST_F(Walk, TheBoundEndsAWalkWithoutItsTree) {
    make("constant.txt", "1\nA 10 0 0.5 0.5\n", OneMicrosat, "MaxNumGenerations = 3\n");
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(count("num_lineages = " + std::to_string(window.status.remainingLineages)), 1);
    // Generations 5 and 4 are walked and each joins at most one pair, so 10 lineages can fall to 8
    // but no lower.
    EXPECT_GE(window.status.remainingLineages, 8);
    // The last generation walked stays.
    EXPECT_EQ(CurrentGeneration, 4);
    EXPECT_EQ(window.status.coalTime, 2);
    EXPECT_EQ(window.status.frictionTime, 3);

    set("MaxNumGenerations", "1");
    // The first walk may have joined lineages, so the demes are put back to start from 10 again. A
    // bound of 1 lets no generation through, and the 10 remain.
    demes.restoreInitialDemes();
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(count("num_lineages = 10"), 1);
    EXPECT_EQ(window.status.coalTime, 0);
}

TEST_F(Walk, ADemeOfSizeZeroTakesTheOnePairStep) {
    make("constant.txt", "1\nA 3 0 0.5 0.5\n", OneMicrosat, "MaxNumGenerations = 3\n");
    // The sampled cell's history emptied: 3 lineages in a deme of 0.
    for (int g = 0; g <= 5; ++g) world->StateDataBase->row(StateDB::Individuals, 0, g).set(*world->UsableCells[0], 0);
    EXPECT_EQ(build(), 0);
    // One line for each generation the bound lets through, 5 and 4; nothing is joined in them.
    EXPECT_EQ(count("TDeme::coalesce_curNumLineages() : deme size of population 0 is zero !"), 2);
    EXPECT_EQ(count("num_lineages = 3"), 1);
}

TEST_F(Walk, TheWindowFollowsTheWalk) {
    make("constant.txt", "1\nA 10 0 0.5 0.5\n");
    window.geneticBitmap = true;
    window.coalescentTree = true;
    ASSERT_EQ(run.tree(0, 0), 1);
    const CoalescenceStatus& s = window.status;
    EXPECT_EQ(s.remainingLineages, 1);
    EXPECT_EQ(s.activeDemes, 1);
    EXPECT_EQ(s.coalEvents, 9);
    EXPECT_EQ(s.migrationEvents, 0);
    // g + c = EndTime + 1 before the last step back; g is now the one below
    // the last walked.
    EXPECT_EQ(s.frictionTime + s.coalTime, 5);
    // The generation shown stops at 0 when the walk goes below it: after 12 generations
    // frictionTime is 5 - 12 = -7, and 0 is shown.
    EXPECT_EQ(window.shownGeneration, s.frictionTime < 1 ? 0 : s.frictionTime);
    EXPECT_EQ(demes.tree().locusRoots[0]->time, s.coalTime);
    EXPECT_EQ(window.statusUpdates, s.coalTime + 1);
    EXPECT_EQ(window.demeColour.red + window.demeColour.green + window.demeColour.blue, 255 + 255);
    EXPECT_EQ(window.coalescenceRefreshRate, 10);
    EXPECT_EQ(CurrentGeneration, 5);
    EXPECT_FALSE(RecombinationActive);
    // Every generation's bitmap, the start's and 0 at the end; the map every
    // tenth generation and at the end; then the tree and the page.
    EXPECT_EQ(window.calls.front(), "WriteGeneticBmpSeries 5");
    // Generation 5 is written at the start and again when it is walked. Generation 0 is written at
    // the end, and once more if the walk passed through it, which leaves frictionTime below 0 and
    // makes the comparison add 1.
    EXPECT_EQ(calls("WriteGeneticBmpSeries 5"), 2);
    EXPECT_EQ(calls("WriteGeneticBmpSeries 0"), 1 + (s.frictionTime < 0));
    // The division counts the tenth generations reached and the 1 is the drawing at the end: 23
    // generations give 2 + 1 = 3.
    EXPECT_EQ(calls("DrawActiveDemes"), s.coalTime / 10 + 1);
    EXPECT_EQ(calls("DrawCoalescenceMapDensity"), s.coalTime / 10 + 1);
    EXPECT_EQ(calls("processMessages"), s.coalTime);
    const std::vector<std::string> end(window.calls.end() - 4, window.calls.end());
    EXPECT_EQ(end, (std::vector<std::string>{"DrawCoalescentTree 1 0", "DrawCoalescenceMapDensity", "DrawActiveDemes",
                                             "ShowCoalescencePage"}));
}

TEST_F(Walk, RefreshRatesThatAreNotWholeNumbersCountAsOne) {
    make("constant.txt", "1\nA 10 0 0.5 0.5\n");
    struct Case {
        std::string text;
        int rate;
    };
    // Blanks around a number are cut off, so the second text counts as 7, while 2x is not a number
    // as a whole and falls back to 1.
    for (const Case& c : {Case{"3", 3}, Case{" 7 ", 7}, Case{"0", 1}, Case{"-4", 1}, Case{"abc", 1}, Case{"2x", 1},
                          Case{"", 1}}) {
        window.refreshRate = c.text;
        window.viewer = true;
        window.display = 1;
        window.calls.clear();
        ASSERT_EQ(run.tree(0, 0), 1);
        EXPECT_EQ(window.coalescenceRefreshRate, c.rate) << c.text;
        EXPECT_EQ(calls("DrawCoalescenceMapOccupation"), window.status.coalTime / c.rate + 1) << c.text;
        EXPECT_EQ(calls("DrawCoalescenceMapDensity"), 0);
    }
}

TEST_F(Walk, LinkedLociSetTheRecombinationFlag) {
    make("constant.txt", "1\nA 4 0 0.5 0.5\n", "1\n#chromosome\n1\nMICROSAT 2 0.1 0.001 0 0\n");
    ASSERT_EQ(run.tree(0, 0), 1);
    EXPECT_TRUE(RecombinationActive);
    // The box asks for the tree, which is not drawn with recombination.
    window.coalescentTree = true;
    // Describing genes without recombination must also clear the flag that the first tree left at
    // true.
    demes.describeGenetics(readGeneticDescription(world.dir.write("walk.par", OneMicrosat)));
    ASSERT_EQ(run.tree(1, 0), 1);
    EXPECT_FALSE(RecombinationActive);
    EXPECT_EQ(calls("DrawCoalescentTree 1 0"), 0);
    EXPECT_EQ(calls("DrawCoalescentTree 2 0"), 1);
}

TEST_F(Walk, ALoneGeneIsItsOwnAncestor) {
    make("constant.txt", "1\nA 1 0 0.5 0.5\n");
    window.coalescentTree = true;
    ASSERT_EQ(run.tree(0, 0, [&](TTree& tree) {
                  EXPECT_EQ(tree.locusRoots[0], tree.node(0));
                  EXPECT_EQ(tree.node(0)->states, std::vector<int>{0});
              }),
              1);
    // A single lineage has nothing to join, so no generation is walked, yet the tree counts as
    // finished and is drawn.
    EXPECT_EQ(window.status.coalTime, 0);
    EXPECT_EQ(calls("DrawCoalescentTree 1 0"), 1);
    EXPECT_EQ(calls("processMessages"), 0);
}

TEST_F(Walk, OverflowCellsAreGatheredIntoTheirSourceAtGenerationOne) {
    make("overflow.txt", "1\nV 3 0 0.5 0.5\n", OneMicrosat, "MaxNumGenerations = 3\n");
    EXPECT_EQ(build(), 0);
    // Walked: generations 2 and 1, then the gathering.
    ASSERT_EQ(demes.numActiveDemes, 1);
    EXPECT_EQ(demes.activeDemes[0], (DemeEntry{1, 0}));
    const TDeme& source = *demes.demeAt(1, 0);
    int overflow = 0;
    for (int n : {0, 1, 2}) overflow += world->UsableCells[n]->getDensity(0, 0);
    EXPECT_EQ(overflow, 25);
    EXPECT_EQ(source.size, 25);
    // Each join adds a node and takes a lineage away, so lineages plus joins stay at 3: after one
    // join, 2 + 4 - 3 = 3.
    EXPECT_EQ(source.curNumLineages + demes.tree().nodeCount() - 3, 3);
    EXPECT_EQ(demes.demeAt(0, 0)->curNumLineages, 0);
}

TEST_F(Walk, ADemeOutsideTheSourcesBelowGenerationOneIsNamedOnce) {
    make("overflow.txt", "1\nV 3 0 0.5 0.5\n");
    // No gathering: the lineages stay in the overflow cell.
    set("AllowSourcePopulationOverflow", "1");
    ASSERT_EQ(run.tree(0, 0), 1);
    const std::string named =
        "WARNING:{TDemeCollection::buildTree}:[Cell 0 holds lineages below generation 1 but is no population source "
        "of layer 0: no resizing and no multi-origin migration for it]";
    // Guards the checks below: a tree finished at generation 1 or later would bring neither the
    // warning nor the merge at tau.
    ASSERT_LT(demes.tree().locusRoots[0]->recordGeneration(0), 1);
    EXPECT_EQ(count(named), 1);
    EXPECT_EQ(count("At generation 0 (tau) all remaining demes are merged in one single deme of size " +
                    std::to_string(world->UsableCells[0]->getDensity(0, 0))),
              1);
    for (int i = 3; i < demes.tree().nodeCount(); ++i) EXPECT_EQ(demes.tree().node(i)->recordDeme(0), 0);
}

}  // namespace
}  // namespace tarnwick
