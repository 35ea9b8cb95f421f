// Allocation failures of the genetic simulation: a test makes the n-th
// following nothrow new fail. Each failure throws CoalescentMemoryFailure
// naming the table; the run that catches it ends the program (the driver's
// tests).

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/allocation_refusal.h"
#include "support/tarnwick_genetics.h"

namespace tarnwick {
namespace {

using test_support::failNothrowAllocation;

// Each case arms one failure, makes the call and compares the text of what was thrown. All cases
// share one world, so each call meets the collection as the failures before left it.
TEST(GeneticSimulationOutOfMemory, EachTableNamesItself) {
    test_support::GeneticsWorld world;
    ASSERT_TRUE(world.make("reader.txt"));
    TDemeCollection& demes = world.demes();
    // Set by hand, as no run is started here; the last case reaches the map through this pointer.
    demes.world = world.world.get();
    struct Case {
        const char* what;
        // Which nothrow new fails, counted from the moment of arming: 1 is the very next, 2 lets
        // one succeed first.
        long failing;
        // A plain function pointer, so the lambdas capture nothing and make their arguments as
        // locals.
        void (*call)(TDemeCollection&);
        std::string line;
    };
    // The first three cases expect the same text, since one function makes all three tables; only
    // the count of the failing allocation (1, 2 or 5) tells them apart.
    const std::string grid = "TDemeCollection::createDemesFromWorld(): not enough memory";
    const std::vector<Case> cases = {
        {"the grid", 1, [](TDemeCollection& d) { d.createDemesFromWorld(); }, grid},
        {"the active list", 2, [](TDemeCollection& d) { d.createDemesFromWorld(); }, grid},
        {"the counts of all simulations", 5, [](TDemeCollection& d) { d.createDemesFromWorld(); }, grid},
        {"the sample demes", 1, [](TDemeCollection& d) { d.createInitialDemeList(); },
         "TDemeCollection::createInitialDemeList(): not enough memory"},
        {"the common-ancestor cells", 1,
         [](TDemeCollection& d) {
             int n = 4;
             d.createMRCALocations(n);
         },
         "TDemeCollection::createMRCALocations() : Memory allocation problem. Exiting program"},
        {"the proportions", 1,
         [](TDemeCollection& d) {
             int simulations = 2, sampleDemes = 1;
             d.creatPropLineagesMatrix(simulations, sampleDemes);
         },
         "TDemeCollection::creatPropLineagesMatrix() : Memory allocation problem. Exiting program"},
        {"the blocks per chromosome", 1, [](TDemeCollection& d) { d.allocateBlocksPerChromosome(); },
         "TDemeCollection::operator=(const TDeme& D): unable to allocate memory"},
        {"the tips", 2, [](TDemeCollection& d) { d.tree().allocateTips(3); },
         "TTree::allocateTips(): unable to allocate memory"},
        {"the table of the common-ancestor map", 1, [](TDemeCollection& d) { d.world->DrawMRCADensity2(); },
         "TFrictionForm::DrawMRCADensity2() : Memory allocation problem. Exiting program"},
    };
    world->Settings.mapParameter["NumIndeLoci"] = "2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty when nothing is thrown, which then differs from the expected line and fails
        // the case.
        std::string thrown;
        // Armed directly before the call, so that the count covers the allocations of the call and
        // not those of the set-up above.
        failNothrowAllocation(c.failing);
        try {
            c.call(demes);
        } catch (const CoalescentMemoryFailure& failure) {
            thrown = failure.what();
        }
        // Disarmed before the check: a call that made fewer allocations than the count would
        // otherwise leave the failure waiting for later code.
        failNothrowAllocation(0);
        EXPECT_EQ(thrown, c.line);
    }
    failNothrowAllocation(0);
    // The call that failed three times above now has its memory and must build the grid in the
    // same collection.
    demes.createDemesFromWorld();
    EXPECT_EQ(demes.numSlots, 6);
}

// The text as a regular expression that matches it alone.
std::string literal(const std::string& text) {
    std::string pattern;
    for (char ch : text) {
        // Puts a backslash before each special character: "(6 genes)" becomes "\(6 genes\)".
        // Unescaped, the parentheses would form a group and no longer match themselves.
        if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) pattern += '\\';
        pattern += ch;
    }
    return pattern;
}

// A window whose call `failAt` finds no memory the n-th time it is made
// (the table it stands for throws).
struct FailingWindow : test_support::RecordingObserver {
    std::string failAt;
    // Matching calls left until the failure: 2 lets the first pass and throws at the second. It
    // then stands at 0 and later calls take it below, so the failure comes once.
    int times = 1;
    void failHere(const char* call) {
        // The name is compared first, so calls of other names do not use up the count.
        if (failAt == call && --times == 0) coalescentOutOfMemory("a table: not enough memory");
    }
    void disableRunSimul() override {
        RecordingObserver::disableRunSimul();
        failHere("disableRunSimul");
    }
    bool askOkCancel(const Text& text, const Text& caption) override {
        // Fails before the question is recorded or answered, unlike the overrides without a
        // result, which record the call first.
        failHere("askOkCancel");
        return RecordingObserver::askOkCancel(text, caption);
    }
    void showGeneticSimulationLabel() override {
        RecordingObserver::showGeneticSimulationLabel();
        failHere("showGeneticSimulationLabel");
    }
    void setGeneticSimulationNumber(const Text& s) override {
        RecordingObserver::setGeneticSimulationNumber(s);
        failHere("setGeneticSimulationNumber");
    }
    void processMessages() override {
        RecordingObserver::processMessages();
        failHere("processMessages");
    }
    bool coalDistChecked() override {
        failHere("coalDistChecked");
        return RecordingObserver::coalDistChecked();
    }
};

// Memory a run cannot have ends the program with status 1, naming the step
// it was for and the setting that sized it; what the run wrote is taken
// back, and the simulations done stay.
TEST(GeneticSimulationOutOfMemoryDeathTest, ARunEndsNamingTheStepAndTheSettingThatSizedIt) {
    // Declared before the world that is given its address, so it is destroyed after it.
    FailingWindow window;
    test_support::GeneticsWorld world{5, &window};
    // C stands in the sea: the run asks whether to go on without it.
    world.dir.write("s.sam", "3\nA 4 0 2.5 2.5\nB 2 0 0.5 0.5\nC 2 0 4.5 4.5\n");
    world.dir.write("g.par", "1\n#chromosome\n1\nDNA 5 0 0.01 0.5\n");
    ASSERT_TRUE(world.make("square.txt", "SampleFile = s.sam\nGeneticFile = g.par\nGenotypicData = 0\n"
                                         "NumGeneticSimulations = 2\nNexusFile = 1\n"));
    struct Case {
        const char* call;
        int times;
        std::string step;
        // 1 where the failure comes in simulation 2, whose predecessor's files must then survive;
        // otherwise 0.
        int simulationsDone;
    };
    // The 6 genes are A's 4 and B's 2; C's 2 are left out with its sample. The 5 loci are those of
    // the DNA line.
    const std::string tree = " (sized by SampleFile (6 genes) and GeneticFile (5 loci))";
    const std::vector<Case> cases = {
        {"disableRunSimul", 1, "the tables of 1 chromosome (sized by GeneticFile)", 0},
        {"askOkCancel", 1, "the samples (sized by SampleFile)", 0},
        {"showGeneticSimulationLabel", 1, "the tables of 2 simulations x 1 chromosome (sized by NumGeneticSimulations)",
         0},
        {"setGeneticSimulationNumber", 2, "the project file of simulation 2 (sized by SampleFile)", 1},
        {"processMessages", 1, "the gene tree of simulation 1, chromosome 1" + tree, 0},
        {"coalDistChecked", 2, "the mutations and files of simulation 2, chromosome 1" + tree, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The runs write to the real directory from their child processes, so files of the case
        // before would otherwise be taken for this one's.
        std::filesystem::remove_all(world.dir / "GeneticsOutput");
        window.failAt = c.call;
        // Set anew for each case, before the child process starts; the countdown happens in the
        // child and does not reach this copy.
        window.times = c.times;
        const std::string message = "Not enough memory for " + c.step + ": a table: not enough memory";
        // The anchors and the escaped text demand that the error output is this one line and
        // nothing else.
        EXPECT_EXIT(world->SimulateGeneticData(), ::testing::ExitedWithCode(1), "^ERROR: " + literal(message) + "\n$");
        // The log holds the failed table's own line directly followed by the message of the run.
        EXPECT_NE(world.dir.log().find("a table: not enough memory\n" + message + "\n"), std::string::npos);
        EXPECT_EQ(world.dir.exists("GeneticsOutput/square_s_1.omp"), c.simulationsDone == 1);
        // Holds in all cases, as none of them finishes simulation 2.
        EXPECT_FALSE(world.dir.exists("GeneticsOutput/square_s_2.omp"));
        EXPECT_EQ(world.dir.exists("GeneticsOutput/square_s.bat"), c.simulationsDone == 1);
        if (c.simulationsDone == 1) {
            // Compares the whole file, so a line for simulation 2 would show as a difference.
            EXPECT_EQ(world.dir.read("GeneticsOutput/square_s.bat"), "paup GeneticsOutput/square_s_sim1_chrom1.pau\n");
            // The trees file still gets its closing summary when the run stops in simulation 2.
            EXPECT_NE(world.dir.read("GeneticsOutput/square_s_true_trees.trees").find("Mean length of the trees"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tarnwick
