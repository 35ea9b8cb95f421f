// Tarnwick --script typing numbers into the window's edits: every edit
// read as a number reads its text as the settings file's numbers are read
// (an integral real is that integer), and a text that does not read stops
// the step with a box naming the edit by what the window shows beside it,
// and the text: status 1, nothing of the step written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_display.h"
#include "support/tarnwick_square.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using Lines = std::vector<std::string>;

// Two script lines: the first gives world.txt to the project dialog, the second opens its
// settings. Refusals count script lines from 1, so the length of this block shifts the line number
// that each longer script expects.
const Lines Open = {"dialog BrowseProjectDialog world.txt", "click FrictionForm.OpenSettingsBitBtn"};

// The left operand is taken by value, so a shared block such as Built is not changed and can begin
// many scripts. Order is kept: the lines of `a`, then those of `b`.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Constants at namespace scope are initialised in the order of their definitions in the file, so
// Open has to stand above Built, and Built above Simulated.
const Lines Built = Open + Lines{"click FrictionForm.LoadData"};
const Lines Simulated = Built + Lines{"set FrictionForm.GenerateBMPEdit1 10", "click FrictionForm.RunSimul"};

// The square world of the genetic tests with two samples of DNA and the
// density rasters asked for.
struct TypedRun {
    // The directory lives as long as the run object, so a test can still list and read what the
    // program left in it.
    ScratchDir dir;
    ProgramResult result;
    explicit TypedRun(const Lines& script) {
        for (const char* file : {"square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        // The raster key matters to the refusals too: without it an empty "ascii" folder would not
        // show that a refused run wrote nothing.
        dir.write("world.txt", test_support::settingsText(test_support::squareKeysWith({{"GenerateOutputMDensityASCII", "1"}})));
        dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
        dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
        // The script is played last, once all the files that world.txt relies on are in place.
        result = test_support::playScript(dir, script);
    }
    // Gives bare file names in the order of the directory iteration, which is unspecified, so a
    // caller that compares several names sorts them first. A folder that was never created sets
    // `error` instead of throwing and gives an empty list.
    std::vector<std::string> files(const std::string& folder) const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / folder, error))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// Builds the part of the message that all the cases share. The text is quoted exactly as typed,
// and a prefix such as "Problem when simulating world: " is left to the case.
std::string refused(const std::string& caption, const std::string& text, const std::string& rule) {
    return "The edit '" + caption + "' holds '" + text + "', which is not " + rule;
}

const std::string Integer = "a decimal integer within an int";

// In each script only the last line is refused; the lines before it have to succeed, or the line
// number in the error would be smaller than the script's length.
TEST(TypedNumbers, ATextThatIsNoNumberIsRefusedNamingItsEdit) {
    // The arrows are switched on first so that the later redraw needs the aggregation factor; the
    // refusal is expected at the `track` line, not where the text is set.
    const std::string arrows = "click OutputsViewer.DrawMigrationDirectionCheck";
    struct Case {
        const char* what;
        Lines script;
        std::string message;  // of the script's last line
    };
    // Refusals at LoadData and RunSimul carry a "Problem when ..." prefix, the others stand bare.
    // The refresh rate is refused by the `set` line itself, the other edits only when a later step
    // reads them. The texts cover trailing letters (4o), a fraction (12.5), hexadecimal (0x10, not
    // taken as 16) and a real beyond the range of a double (1e999).
    const std::vector<Case> cases = {
        {"the step of the series, before RUN runs", Built + Lines{"set FrictionForm.GenerateBMPEdit1 abc",
                                                                   "click FrictionForm.RunSimul"},
         "Problem when simulating world: " + refused("Bitmaps every ... generations", "abc", Integer)},
        {"a step of 12.5 generations", Built + Lines{"set FrictionForm.GenerateBMPEdit1 12.5", "click FrictionForm.RunSimul"},
         "Problem when simulating world: " + refused("Bitmaps every ... generations", "12.5", Integer)},
        {"the step of the series written again",
         Simulated + Lines{"set FrictionForm.GenerateBMPEdit1 1o", "click FrictionForm.GenerateDensityBitmapButton"},
         refused("Bitmaps every ... generations", "1o", Integer)},
        {"the step of the genetic bitmaps, before the walk",
         Simulated + Lines{"check FrictionForm.CheckBoxGeneticBitmap 1", "set FrictionForm.EditEveryGeneration 5x",
                     "click FrictionForm.ButtonSimulGenetdata"},
         refused("every ... generations", "5x", Integer)},
        {"the refresh rate, as it is typed", Simulated + Lines{"set FrictionForm.EditRefreshRateCoalescence abc"},
         refused("Refresh every ... generations", "abc", "a decimal integer of 1 or more")},
        {"a refresh rate of 0", Simulated + Lines{"set FrictionForm.EditRefreshRateCoalescence 0"},
         refused("Refresh every ... generations", "0", "a decimal integer of 1 or more")},
        {"the aggregation factor of the arrows, at a redraw",
         Simulated + Lines{arrows, "set OutputsViewer.AggrFactorEdit abc", "track OutputsViewer.SelectTime 50"},
         refused("Aggr. factor", "abc", Integer)},
        {"the least density of the arrival map",
         Simulated + Lines{"set OutputsViewer.MinDensityArrivalTime x", "click OutputsViewer.ArrivalButton"},
         refused("Min density", "x", Integer)},
        {"the time of the intermediate vegetation",
         Built + Lines{"set FrictionForm.DisplTime -1000x", "click FrictionForm.IntermediateVeg"},
         refused("Time ... years", "-1000x", Integer)},
        {"the number of generations", Open + Lines{"set FrictionForm.NbGeneration 4o", "click FrictionForm.LoadData"},
         "Problem when loading project file: " + refused("Generations", "4o", Integer)},
        {"the start in years", Open + Lines{"set FrictionForm.RealTimeBP 0x10", "click FrictionForm.LoadData"},
         "Problem when loading project file: " + refused("Start (years BP)", "0x10", Integer)},
        {"the model ID", Open + Lines{"select FrictionForm.SelDemogModel 3", "set FrictionForm.ModelIDEdit 1.5",
                                      "click FrictionForm.LoadData"},
         "Problem when loading project file: " + refused("Alternative model ID", "1.5", Integer)},
        {"the number of simulations",
         Simulated + Lines{"set FrictionForm.EditNumSimulations two", "click FrictionForm.ButtonSimulGenetdata"},
         refused("Number of simulations", "two", Integer)},
        {"the generations of the walk",
         Simulated + Lines{"set FrictionForm.EditMaxsimGenCoal 1e999", "click FrictionForm.ButtonSimulGenetdata"},
         refused("Max. generations", "1e999", Integer)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new run for each case has its own directory, so no files carry over from the case
        // before.
        const TypedRun run(c.script);
        EXPECT_FALSE(run.result.timedOut);
        EXPECT_EQ(run.result.status, 1) << run.result.out;
        EXPECT_EQ(run.result.err, "ERROR line " + std::to_string(c.script.size()) + ": " + c.message + "\n");
        // A refused step writes nothing of its own.
        EXPECT_EQ(run.files("GeneticsOutput"), std::vector<std::string>{});
        // Checked only where the run itself is refused: scripts that begin with Simulated have
        // already written their rasters by the time the last line fails.
        if (c.script.back() == "click FrictionForm.RunSimul") {
            EXPECT_EQ(run.files("ascii"), std::vector<std::string>{});
        }
    }
}

// One script takes all the accepted forms: 4e1 is 40, 1e1 is 10, and "2.0 " with its trailing
// blank is 2. The results are then read from the raster names and from a caption.
TEST(TypedNumbers, AnIntegralRealOrANumberBetweenBlanksIsThatInteger) {
    const TypedRun run(Open + Lines{"set FrictionForm.NbGeneration 4e1", "click FrictionForm.LoadData",
                                    "set FrictionForm.GenerateBMPEdit1 1e1", "click FrictionForm.RunSimul",
                                    "set OutputsViewer.MinDensityArrivalTime 2.0 ",
                                    "click OutputsViewer.ArrivalButton", "set FrictionForm.EditRefreshRateCoalescence 5",
                                    "dump d.txt", "click FrictionForm.ButtonSimulGenetdata"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // 40 generations in steps of 10.
    std::vector<std::string> rasters = run.files("ascii");
    // Sorting makes the comparison independent of the directory's order; as text, g0 comes before
    // g10 and g10 before g20, so here it is also the order of time.
    std::sort(rasters.begin(), rasters.end());
    EXPECT_EQ(rasters, (std::vector<std::string>{"density_g0.asc", "density_g10.asc", "density_g20.asc",
                                                 "density_g30.asc", "density_g40.asc"}));
    // The caption shows the density as the integer 2, not as the typed "2.0 ".
    EXPECT_EQ(test_support::dumpValues(run.dir.read("d.txt"))["MapViewer1.Caption"], "Time of first reach of 2 people");
    EXPECT_EQ(run.files("GeneticsOutput").size(), 4u);  // two projects and the two maps
}

}  // namespace
