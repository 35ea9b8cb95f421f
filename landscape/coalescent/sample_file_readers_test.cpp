/*
 * Checks the sample file reader from the outside: a file is written, readCoalSimParams() runs on a
 * small world, and its return value, log text, observer calls and placed samples are compared
 * whole. The text helpers rebuild the expected messages, so a change of wording in the reader has
 * to be made here too. The table test runs its cases one after another on the same world and
 * settings file, so each pass has to reset what the one before left.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/tarnwick_genetics.h"
#include "world/cell.h"

namespace tarnwick {
namespace {

// The reader world: x 0 .. 3, y 0 .. 2; no cell in the north-west, sources
// of 10 that stay in the south-west (cell 2) and north-east (cell 1) cells;
// cells 0 (0, 1), 3 (1, 1) and 4 (1, 2) never colonised.
struct Readers : ::testing::Test {
    // Members are built in this order: the world takes the observer's address, and demes refers
    // into the world, so neither can move up.
    test_support::RecordingObserver window;
    test_support::GeneticsWorld world{11, &window};
    TDemeCollection& demes = world.demes();
    std::size_t logStart = 0;

    // Demes are made after the world they are read from. The calls are cleared and the log length
    // taken last, so that what building the world reported does not count as the reader's.
    void SetUp() override {
        ASSERT_TRUE(world.make("reader.txt"));
        demes.world = world.world.get();
        demes.createDemesFromWorld();
        window.calls.clear();
        logStart = world.dir.log().size();
    }
    // What the log got since the world was made.
    std::string newLog() { return world.dir.log().substr(logStart); }
    // The sample demes placed: (cell, layer, sample sizes).
    std::vector<std::tuple<int, int, std::vector<int>>> placed() {
        std::vector<std::tuple<int, int, std::vector<int>>> out;
        // Follows the order of activeDemes, which the expected lists rely on: a deme appears where
        // its first sample was placed. Samples on one cell and layer share an entry, so sizes 3
        // and 5 in cell 2 give {2, 0, {3, 5}}.
        for (int i = 0; i < demes.numActiveDemes; ++i) {
            const TDeme* d = demes.demeAt(demes.activeDemes[i].cell, demes.activeDemes[i].layer);
            out.emplace_back(d->demeNumber, d->layer, d->samples);
        }
        return out;
    }
};

// The question names every sample that cannot be used.
std::string question(const std::string& unusable) {
    // The recorded form is the kind of call, the title in brackets, then the text. Reasons are
    // joined with semicolons in file order.
    return "question [WARNING: Sample(s) cannot be used] One or more samples can not be used (" + unusable +
           "), see pelterra2_win.log for more details. Do you want to continue?";
}
std::string water(const std::string& name) {
    return " WARNING: {TDemeCollection::readCoalSimParams()} [the population '" + name + "' is on the water!]\n";
}
// A refusal: its log line and its box.
std::string refusalLog(const std::string& text) {
    // Takes the same text as refusalBox(), since the reader sends one reason to both the log and
    // the box.
    return "ERROR:{TDemeCollection::readCoalSimParams()}:[" + text + "]\n";
}
std::string refusalBox(const std::string& text) { return "messageBox [ERROR: sample file] " + text; }
const std::string IntegerRule = "a decimal integer within an int";
const std::string FloatRule = "a finite decimal number within single precision";
// A sample line whose fields do not read, and why.
std::string sampleLine(int line, const std::string& why) {
    return "line " + std::to_string(line) + " of the sample file 'samples.sam' does not hold a name, a size, a layer, "
           "y and x: " + why;
}
// Ends with a space: each case adds the quoted field and the rule it breaks.
const std::string NoCount =
    "line 1 of the sample file 'samples.sam' does not begin with the number of samples: its number of samples ";
std::string notColonised(const std::string& name) {
    return " WARNING: {TDemeCollection::readCoalSimParams()} [the population '" + name +
           "' has not been colonised!]\n";
}

TEST_F(Readers, SampleFiles) {
    // Names the sample being placed when the user declined, which is the last reason collected,
    // not the whole list of the question.
    const std::string Stopped = "The genetic simulation was stopped: samples of 'samples.sam' cannot be used (U in a cell never colonised)";
    // The final refusal joins reasons with commas, unlike the question, which uses semicolons.
    const std::string NoneOutside =
        "No sample of the sample file 'samples.sam' can be used: X outside the world, G outside the world";
    const std::string Unopened = "The sample file 'none.sam' cannot be opened";
    using Placed = std::vector<std::tuple<int, int, std::vector<int>>>;
    struct Case {
        const char* what;
        std::string file;
        // Appended to the settings file, where a later line has to win over an earlier one of the
        // same name.
        std::string more;  // settings lines
        // Matters just to the cases that reach the question; the others leave it true.
        bool ok;           // the answer to the question
        int result;
        std::string log;
        std::vector<std::string> calls;
        // Not empty in several refused cases: samples are placed as the reader's second pass goes,
        // and a refusal does not take back those before it.
        Placed placed;
    };
    const std::string oddLog =
        " ERROR: When simulating genotypic data, each (haploid) sample size\n must be an even number. Please "
        "correct your sample file (*.sam).\n";
    const std::string oddBox =
        "messageBox [ERROR: uneven  sample size with gentotypic data] When simulating genotypic data, each "
        "(haploid) sample size must be an even number. Please correct your sample file (*.sam).";
    const std::vector<Case> cases = {
        {"the lower-left corner and the upper-right edges", "2\nLL 2 0 0 0\nUR 4 0 2 3\n", "", true, 1, "", {},
         Placed{{2, 0, {2}}, {1, 0, {4}}}},
        {"two on one cell, layers 0 only", "3\nA 3 0 0.5 0.5\nB 5 0 0.2 0.9\nC 2 0 1.5 2.5\n", "", true, 1, "", {},
         Placed{{2, 0, {3, 5}}, {1, 0, {2}}}},
        {"no cell, then not colonised: one question, two warnings",
         "3\nW 2 0 1.5 0.5\nU 2 0 0.5 1.5\nG 2 0 0.5 0.5\n", "", true, 1, water("W") + notColonised("U"),
         {question("W in the sea; U in a cell never colonised")},
         Placed{{2, 0, {2}}}},
        {"Cancel ends the reading before the warning, with the reason", "2\nG 2 0 0.5 0.5\nU 2 0 0.5 2.5\n", "",
         false, 0, refusalLog(Stopped), {question("U in a cell never colonised"), refusalBox(Stopped)},
         Placed{{2, 0, {2}}}},
        {"an odd size with genotypic data, before the coordinates", "2\nG 2 0 0.5 0.5\nO 3 0 9 9\n",
         "GenotypicData = 1\n", true, 0, oddLog, {oddBox}, Placed{{2, 0, {2}}}},
        {"outside the world: asked, and no sample left is refused", "2\nX 2 0 0.5 -0.1\nG 2 0 2.01 2.5\n", "",
         true, 0,
         " ERROR: {TDemeCollection::readCoalSimParams()} [the population 'X' is out of World coordinates!]\n"
         " ERROR: {TDemeCollection::readCoalSimParams()} [the population 'G' is out of World coordinates!]\n" +
             refusalLog(NoneOutside),
         {question("X outside the world; G outside the world"), refusalBox(NoneOutside)}, Placed{}},
        {"outside the world: Cancel ends the reading", "2\nG 2 0 0.5 0.5\nX 2 0 2.5 0.5\n", "", false, 0,
         refusalLog("The genetic simulation was stopped: samples of 'samples.sam' cannot be used (X outside the "
                    "world)"),
         {question("X outside the world"),
          refusalBox("The genetic simulation was stopped: samples of 'samples.sam' cannot be used (X outside the "
                     "world)")},
         Placed{{2, 0, {2}}}},
        {"layers that do not exist: asked, then skipped", "3\nL1 2 1 0.5 0.5\nLm 2 -1 0.5 0.5\nG 2 0 0.5 0.5\n", "",
         true, 1,
         "ERROR:{DemeCollection::readCoalSimParams()}:[the no of deme # L1 does not exist!]\n"
         "ERROR:{DemeCollection::readCoalSimParams()}:[the no of deme # Lm does not exist!]\n",
         {question("L1 in layer 1, which the world does not have; Lm in layer -1, which the world does not have")},
         Placed{{2, 0, {2}}}},
        {"the question lists the samples outside the world too", "3\nX 2 0 0.5 -0.1\nG 2 0 0.5 0.5\nU 2 0 0.5 1.5\n",
         "", true, 1,
         " ERROR: {TDemeCollection::readCoalSimParams()} [the population 'X' is out of World coordinates!]\n" +
             notColonised("U"),
         {question("X outside the world; U in a cell never colonised")}, Placed{{2, 0, {2}}}},
        {"a field missing", "2\nG 2 0 0.5 0.5\nM 2 0 0.5\n", "", true, 0, refusalLog(sampleLine(3, "its x is missing")),
         {refusalBox(sampleLine(3, "its x is missing"))}, Placed{{2, 0, {2}}}},
        {"a field unreadable", "1\nN two 0 0.5 0.5\n", "", true, 0,
         refusalLog(sampleLine(2, "its size 'two' is not " + IntegerRule)),
         {refusalBox(sampleLine(2, "its size 'two' is not " + IntegerRule))}, Placed{}},
        {"a size with a fraction", "1\nN 2.5 0 0.5 0.5\n", "", true, 0,
         refusalLog(sampleLine(2, "its size '2.5' is not " + IntegerRule)),
         {refusalBox(sampleLine(2, "its size '2.5' is not " + IntegerRule))}, Placed{}},
        {"a negative size", "1\nN -2 0 0.5 0.5\n", "", true, 0,
         refusalLog(sampleLine(2, "its size '-2' is not 0 or more")),
         {refusalBox(sampleLine(2, "its size '-2' is not 0 or more"))}, Placed{}},
        {"a hexadecimal layer", "1\nN 2 0x0 0.5 0.5\n", "", true, 0,
         refusalLog(sampleLine(2, "its layer '0x0' is not " + IntegerRule)),
         {refusalBox(sampleLine(2, "its layer '0x0' is not " + IntegerRule))}, Placed{}},
        {"integral reals for the size and the layer", "1\nG 2e0 0.0 0.5 0.5\n", "", true, 1, "", {},
         Placed{{2, 0, {2}}}},
        {"a blank line counts as a sample line", "1\n\nG 2 0 0.5 0.5\n", "", true, 0,
         refusalLog(sampleLine(2, "its name is missing")), {refusalBox(sampleLine(2, "its name is missing"))},
         Placed{}},
        {"more lines than announced", "1\nG 2 0 0.5 0.5\n\t\nH 2 0 0.5 0.5\n\n", "", true, 0,
         refusalLog("line 4 of the sample file 'samples.sam' holds a sample beyond the 1 that the file announces on "
                    "its first line"),
         {refusalBox("line 4 of the sample file 'samples.sam' holds a sample beyond the 1 that the file announces on "
                     "its first line")},
         Placed{}},
        {"blank lines after the samples", "1\nG 2 0 0.5 0.5\n\n  \n", "", true, 1, "", {}, Placed{{2, 0, {2}}}},
        {"fewer lines than announced", "3\nG 2 0 0.5 0.5\n", "", true, 0,
         refusalLog("line 3 of the sample file 'samples.sam' is missing: the "
         "file announces 3 samples"),
         {refusalBox("line 3 of the sample file 'samples.sam' is missing: the "
         "file announces 3 samples")}, Placed{{2, 0, {2}}}},
        {"coordinates that are no numbers", "1\nN 2 0 nan 0.5\n", "", true, 0,
         refusalLog(sampleLine(2, "its y 'nan' is not " + FloatRule)),
         {refusalBox(sampleLine(2, "its y 'nan' is not " + FloatRule))}, Placed{}},
        {"a coordinate read only in part", "1\nN 2 0 0.5 0.5.5\n", "", true, 0,
         refusalLog(sampleLine(2, "its x '0.5.5' is not " + FloatRule)),
         {refusalBox(sampleLine(2, "its x '0.5.5' is not " + FloatRule))}, Placed{}},
        {"too many genes", "2\nG 2000000000 0 0.5 0.5\nH 2000000000 0 0.5 0.5\n", "", true, 0,
         refusalLog("line 2 of the sample file 'samples.sam' takes the sampled "
         "genes beyond 100000000"),
         {refusalBox("line 2 of the sample file 'samples.sam' takes the sampled "
         "genes beyond 100000000")}, Placed{}},
        {"no count", "samples\nG 2 0 0.5 0.5\n", "", true, 0, refusalLog(NoCount + "'samples' is not " + IntegerRule),
         {refusalBox(NoCount + "'samples' is not " + IntegerRule)}, Placed{}},
        {"a count with a fraction", "1.5\nG 2 0 0.5 0.5\n", "", true, 0, refusalLog(NoCount + "'1.5' is not " + IntegerRule),
         {refusalBox(NoCount + "'1.5' is not " + IntegerRule)}, Placed{}},
        {"a negative count", "-1\nG 2 0 0.5 0.5\n", "", true, 0, refusalLog(NoCount + "'-1' is not 0 or more"),
         {refusalBox(NoCount + "'-1' is not 0 or more")}, Placed{}},
        {"no file", "", "SampleFile = none.sam\n", true, 0, "\nthe .sam file has not been read\n" + refusalLog(Unopened),
         {refusalBox(Unopened)}, Placed{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.dir.write("samples.sam", c.file);
        world.dir.append("reader.txt", c.more);
        // Read after the append so that the case's own settings are in force.
        world->Settings.readInputFile("reader.txt", 0);
        // Starts the case with no samples placed; those of the case before would show in placed()
        // and count towards the limit on genes.
        demes.createDemesFromWorld();
        window.answerOk = c.ok;
        window.calls.clear();
        // Taken after the settings and demes are remade, so that anything they log stays out of
        // the comparison.
        logStart = world.dir.log().size();
        EXPECT_EQ(demes.readCoalSimParams(), c.result);
        EXPECT_EQ(newLog(), c.log);
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(placed(), c.placed);
        // Undoes the case's settings by adding lines that override them; the next pass reads them
        // in. The checks above are EXPECT ones, so this is reached even when one of them fails.
        world.dir.write("reader.txt", world.dir.read("reader.txt") + "GenotypicData = 0\nSampleFile = samples.sam\n");
    }
}

// Cell (1, 1) exists but is made water, and it was never colonised either: the reader tests for
// land first, so the reason is the sea. The result is 1 because G still finds its place, and
// because the observer answers OK without being told to.
TEST_F(Readers, ASampleUnderWater) {
    world->WorldMatrix.at(1, 1)->isLand = false;
    world.dir.write("samples.sam", "2\nS 2 0 0.5 1.5\nG 2 0 0.5 0.5\n");
    EXPECT_EQ(demes.readCoalSimParams(), 1);
    EXPECT_EQ(newLog(), water("S"));
    EXPECT_EQ(window.calls, std::vector<std::string>{question("S in the sea")});
    EXPECT_EQ(placed(), (std::vector<std::tuple<int, int, std::vector<int>>>{{2, 0, {2}}}));
}

}  // namespace
}  // namespace tarnwick
