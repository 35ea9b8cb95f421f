// Tarnwick --script in a fresh directory on the 2 x 2 world worked by hand
// ("1 2" / "3 1", one source of 12 in the north-west cell, model 1): the
// workflow's states and messages, the log after RUN, the series files byte
// for byte, the outputs viewer and the cell charts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fltk_toolkit.h"
#include "support/scratch_dir.h"
#include "support/tarnwick_display.h"
#include "ui/friction_form.h"

namespace {

using test_support::bmpOfCells;
using test_support::checkReadable;
using test_support::contains;
using test_support::Geometry;
using test_support::Picture;
using test_support::Placed;
using test_support::ProgramResult;
using test_support::Rgb;
using test_support::reachOf;
using test_support::readBmp;
using test_support::readGeometry;
using test_support::levelColour;
using test_support::levelGrey;
using test_support::ScratchDir;
using test_support::zoomed;
using ::testing::HasSubstr;

// Indexed as [generation][row][column], with row 0 in the north. Generation 3 reads 10, 8 / 6, 1.
// The largest value at EndTime is 10, but the largest of the whole run is the 12 of generations 0
// and 1, and several tests below turn on that difference.
const std::vector<std::vector<int>> handDensities[4] = {
    {{12, 0}, {0, 0}}, {{12, 2}, {1, 0}}, {{11, 5}, {3, 0}}, {{10, 8}, {6, 1}}};

// Builds a complete settings file for the 2 x 2 world. The text of more goes last, after a
// newline, so it must hold whole lines of its own. A key repeated there takes the place of the
// first one: the test with broken.txt passes a second PresVegetationFile and expects the message
// to name nowhere.asc.
std::string settingsText(const std::string& more = "", int endTime = 3) {
    return "DoublePopulationMode = 0\n"
           "GammaShapeParamAllCells = 2\n"
           "GammaScaleParamAllCells = 4\n"
           "PresVegetationFile = present.asc\n"
           "Veg2KFile = k_list.txt\n"
           "Veg2FFile = f_list.txt\n"
           "FrictionChoice = 0\n"
           "ChosenDemographicModel = 1\n"
           "GrowthRate = 0.5\n"
           "MigrationRate = 0.3\n"
           "GenerationTime = 25\n"
           "EndTime = " +
           std::to_string(endTime) +
           "\n"
           "RealBPTime = 0\n"
           "PopDensityFile = sources.txt\n"
           "GenerateOutputMigrationBMP = 0\n"
           "GenerateOutputMDensityBMP = 0\n"
           "GenerateOutputOccupationBMP = 0\n"
           "GenerateOutputMigrationASCII = 0\n"
           "GenerateOutputMDensityASCII = 0\n"
           "GenerateOutputOccupationASCII = 0\n"
           "SampleFile = samples.sam\n"
           "GeneticFile = genetics.par\n"
           "NumGeneticSimulations = 2\n"
           "MaxNumGenerations = 100\n"
           "ArrivalCellFile = places.col\n" +
           more;
}

// Gives each test its own scratch directory with a runnable world. The files stay there between
// several plays of one test, so a second play starts with what the first one wrote.
struct Window : ::testing::Test {
    ScratchDir dir;
    // The fixture comes first because settings.txt is then written over whatever the fixture
    // brought under that name. The maps and lists that the settings refer to are not written here
    // and have to come from the fixture.
    void SetUp() override {
        dir.copyFixture("landscape/run_2x2", ".");
        dir.write("settings.txt", settingsText());
        // One place, in the north-west cell.
        dir.write("places.col", "1\nA 0 1.5 0.5 0\n");
    }
    ProgramResult play(const std::vector<std::string>& lines) {
        std::string script;
        for (const auto& line : lines) script += line + "\n";
        dir.write("script.txt", script);
        return dir.run(TARNWICK_BIN, {"--script", "script.txt"});
    }
    // The dump's properties by their names.
    std::map<std::string, std::string> dump(const std::string& name = "dump.txt") {
        // The map is returned by value, and the tests keep it in a non-const variable because
        // operator[] needs one. A property that the dump lacks reads as an empty string, so
        // comparing it with a non-empty expectation fails.
        return test_support::dumpValues(dir.read(name));
    }
    // The program on a display of its own (xvfb-run), through the window
    // session script (see its options: --wm, --idle).
    ProgramResult onDisplay(const std::vector<std::string>& command) { return test_support::onDisplay(dir, command); }
    // Splits the program's log at the newlines and drops them. The tests search for whole lines,
    // so an expected text must match a line from its first character to its last.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        std::istringstream in(dir.read("pelterra2_win.log"));
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
};

const std::vector<std::string> openAndBuild = {"dialog BrowseProjectDialog settings.txt",
                                               "click FrictionForm.OpenSettingsBitBtn",
                                               "click FrictionForm.LoadData"};

// Joins two scripts. The tests spell out the vector type on the right-hand side because a bare
// braced list cannot be an operand of +.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    // The left operand is a copy, so the shared openAndBuild stays as it is for the next test.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Walks through the workflow once and takes a dump in five states: at the start, after a cancelled
// dialog, with settings opened, with the world built, and after the run. The expectations then
// compare which controls each state shows and enables.
TEST_F(Window, WorkflowStatesFromStartToASimulatedWorld) {
    // Two clicks come too early on purpose: LoadData before any settings are open, and RunSimul
    // before a world is built. Both are reported on the output and skipped, and the script still
    // ends with status 0.
    const ProgramResult started = play({"click FrictionForm.LoadData", "dump d0.txt",
                                        "cancel BrowseProjectDialog", "click FrictionForm.OpenSettingsBitBtn",
                                        "dump d1.txt", "dialog BrowseProjectDialog settings.txt",
                                        "click FrictionForm.OpenSettingsBitBtn", "dump d2.txt",
                                        "click FrictionForm.RunSimul", "click FrictionForm.LoadData", "dump d3.txt", "click FrictionForm.RunSimul",
                                        "dump d4.txt"});
    ASSERT_EQ(started.status, 0) << started.err;
    // The reason in brackets tells the two cases apart: LoadData sits in a part of the form that
    // is still hidden, while RunSimul can be seen by then but is disabled.
    EXPECT_EQ(started.out,
              "IGNORED click FrictionForm.LoadData (hidden)\n"
              "IGNORED click FrictionForm.RunSimul (disabled)\n");
    auto d0 = dump("d0.txt"), d1 = dump("d1.txt"), d2 = dump("d2.txt"), d3 = dump("d3.txt"), d4 = dump("d4.txt");
    EXPECT_EQ(d0["FrictionForm.GroupBox14.Visible"], "0");
    EXPECT_EQ(d0["FrictionForm.LabelCoalescentSimulStatus.Caption"], "No demographic simulations available");
    EXPECT_EQ(d0["FrictionForm.EditinputProjectFileName.Text"],
              "Open a Settings file before changing parameter values below...");
    EXPECT_EQ(d0["FrictionForm.EditMaxsimGenCoal.Text"], "5000");
    EXPECT_EQ(d0["FrictionForm.ComboBoxZoomFactorCoalescence.ItemIndex"], "2");
    EXPECT_EQ(d0["FrictionForm.ComboBoxNoPop.Visible"], "1");
    EXPECT_EQ(d0["FrictionForm.ComboBoxNoPop.Enabled"], "0");
    // This compares the two dumps as whole maps, so a change in any dumped property would show,
    // including those not named in this test.
    EXPECT_EQ(d1, d0);  // cancelling changes nothing
    EXPECT_EQ(d2["FrictionForm.GroupBox14.Visible"], "1");
    EXPECT_EQ(d2["FrictionForm.RunSimul.Enabled"], "0");
    // The settings file says 0.5, and the edit shows it with four decimals.
    EXPECT_EQ(d2["FrictionForm.GrowthREditOnePop.Text"], "0.5000");
    EXPECT_EQ(d2["FrictionForm.EditNumSimulations.Text"], "2");
    // The list counts from 0 and the settings key from 1, so ChosenDemographicModel = 1 selects
    // item 0.
    EXPECT_EQ(d2["FrictionForm.SelDemogModel.ItemIndex"], "0");
    EXPECT_EQ(d3["FrictionForm.RunSimul.Enabled"], "1");
    EXPECT_EQ(d3["FrictionForm.ResultBitBtn.Enabled"], "1");
    EXPECT_EQ(d3["FrictionForm.LoadVostokDataButton.Enabled"], "1");
    // A built world alone is not enough for the genetic part. Its button and its number of
    // simulations stay disabled here and are enabled in d4, after the run has produced a
    // demographic history.
    EXPECT_EQ(d3["FrictionForm.ButtonSimulGenetdata.Enabled"], "0");
    EXPECT_EQ(d3["FrictionForm.EditNumSimulations.Enabled"], "0");
    EXPECT_EQ(d3["FrictionForm.LabelCoalescentSimulStatus.Caption"], "No demographic database available");
    // The dump joins the items of a list with a bar. The world has two rows, so the list offers 0
    // and 1.
    EXPECT_EQ(d3["FrictionForm.ActiveRow.Items"], "0|1");
    EXPECT_EQ(d3["FrictionForm.GridCols"], "2");
    // The build's own clock: 3 generations of 25 years before 0.
    EXPECT_EQ(d3["FrictionForm.RealTimeBP.Text"], "-75");
    EXPECT_EQ(d3["OutputsViewer.Caption"], "Outputs");
    EXPECT_EQ(d3["OutputsViewer.FrictionButton.Enabled"], "1");
    EXPECT_EQ(d3["OutputsViewer.AggrFactorEdit.Enabled"], "0");
    // None of the four cells of the hand-worked map is missing. The test with a nodata cell
    // expects 3 here.
    EXPECT_EQ(d3["OutputsViewer.NbActiveCells.Caption"], "4");
    EXPECT_EQ(d4["FrictionForm.ButtonSimulGenetdata.Enabled"], "1");
    EXPECT_EQ(d4["FrictionForm.LabelCoalescentSimulStatus.Caption"], "Ready to simulate genetics");
    EXPECT_EQ(d4["FrictionForm.EditNumSimulations.Enabled"], "1");
    EXPECT_EQ(d4["FrictionForm.EditTauvalue.Enabled"], "0");  // one source
    EXPECT_EQ(d4["FrictionForm.GenerateDensityBitmapButton.Enabled"], "1");
    EXPECT_EQ(d4["FrictionForm.ProgressBar1.Position"], "100");
    EXPECT_EQ(d4["FrictionForm.LastGeneration"], "3");
    EXPECT_EQ(d4["OutputsViewer.SelectTime.Enabled"], "1");
    // The track bar runs in percent, not in generations. After the run it stands at its end, 100,
    // which is generation 3.
    EXPECT_EQ(d4["OutputsViewer.SelectTime.Position"], "100");
    EXPECT_EQ(d4["OutputsViewer.DisplTime.Caption"], "3");

    // After "Simulating the world ..." the engine logs its run, then the
    // window its summary in this order.
    const auto log = logLines();
    // The iterator is used twice: the lines from it to the end must match exactly, and the line
    // that announces the simulation must lie before it.
    auto at = std::find(log.begin(), log.end(), "End of world simulation");
    ASSERT_NE(at, log.end());
    // By hand: the south-east cell is the last to be settled, at generation 3, and the source lies
    // on the edge from generation 0. The migrants at EndTime are 1 + 3 + 2 + 1 = 7 over 4 cells,
    // which gives 1.75.
    EXPECT_EQ(std::vector<std::string>(at, log.end()),
              (std::vector<std::string>{"End of world simulation", "Date of entire colonization, layer 0 : 3",
                                        "Date of edge colonization, layer 0 : 0",
                                        "Mean number of migrants, layer 0 : 1.75", "Demographic simulation done."}));
    // The search stops at the end-of-simulation line, so finding nothing returns that same
    // iterator. The check therefore covers the order of the two lines as well as the presence of
    // the first.
    EXPECT_NE(std::find(log.begin(), at, "Simulating the world ..."), at);
    // Place A lies in the cell of the source, which has people from the start, so its arrival time
    // is 0.
    EXPECT_EQ(dir.read("places_output.txt"), "TIMES OF ARRIVAL\nA : 0\n");
}

TEST_F(Window, MessageBoxesOfTheWorkflow) {
    // Viewing a settings file without a name is refused and the script goes
    // on; a settings file that cannot be opened, or a world that cannot be
    // built, ends it after its line with status 1.
    dir.write("broken.txt", settingsText("PresVegetationFile = nowhere.asc\n"));
    const ProgramResult result = play({"set FrictionForm.EditinputProjectFileName ",
                                       "click FrictionForm.Button_ViewSettingsFile", "dump d1.txt",
                                       "dialog BrowseProjectDialog missing.txt",
                                       "click FrictionForm.OpenSettingsBitBtn", "dump never.txt"});
    EXPECT_EQ(result.status, 1);
    // The engine writes its own error line to the output before the window reports the same
    // failure in a box, so the text about missing.txt appears twice in this order.
    EXPECT_EQ(result.out,
              "MESSAGEBOX [ERROR: Settings File] Error when opening Settings file -> OK\n"
              "\nERROR: Inputfile 'missing.txt' could not be opened!\n"
              "MESSAGEBOX [Friction] Problem when loading project file: Inputfile 'missing.txt' could not be "
              "opened! -> OK\n");
    EXPECT_EQ(result.err,
              "ERROR line 5: Problem when loading project file: Inputfile 'missing.txt' could not be opened!\n");
    // A file that could not be opened leaves the parameter controls hidden, as they are at the
    // start.
    EXPECT_EQ(dump("d1.txt")["FrictionForm.GroupBox14.Visible"], "0");
    // The dump was the line after the failing click, so a file by this name would mean that the
    // script had gone on.
    EXPECT_FALSE(dir.exists("never.txt"));
    const auto log = logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "ERROR: Inputfile 'missing.txt' could not be opened!"), log.end());

    const ProgramResult broken = play({"dialog BrowseProjectDialog broken.txt", "click FrictionForm.OpenSettingsBitBtn",
                                       "click FrictionForm.LoadData", "dump never.txt"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out,
              "MESSAGEBOX [ERROR: reading input maps] Cannot read the input vegetation map 'nowhere.asc' of "
              "PresVegetationFile -> OK\n"
              "MESSAGEBOX [ERROR: BuildWorld] Error with constructing a World from the settings file 'broken.txt' -> "
              "OK\n");
    // One click can report more than one failure. The reason comes first, then the step that
    // failed because of it, both under the same line number.
    EXPECT_EQ(broken.err,
              "ERROR line 3: Cannot read the input vegetation map 'nowhere.asc' of PresVegetationFile\n"
              "ERROR line 3: Error with constructing a World from the settings file 'broken.txt'\n");
    EXPECT_FALSE(dir.exists("never.txt"));
}

// Compares whole files, so headers, row order and padding count as much as the colours. A change
// to the picture writer shows up here even if the picture looks the same.
TEST_F(Window, SeriesAreTheHandComputedPicturesByteForByte) {
    // The run writes three picture series and one text series. Afterwards the palette is switched
    // to grey and the density series is drawn again over the first one. Migration and occupation
    // are unticked before that, and their files are expected as the run left them, migration in
    // colour.
    const ProgramResult result =
        play(openAndBuild + std::vector<std::string>{"set FrictionForm.GenerateBMPEdit1 1",
                                                     "check FrictionForm.GenerateBMPCheckBox1 1",
                                                     "check FrictionForm.GenerateOccupationBitmapCheckBox 1",
                                                     "check FrictionForm.GenerateMigrationBMPCheckBox1 1",
                                                     "check FrictionForm.GenerateDensityAsciiCheckBox 1",
                                                     "click FrictionForm.RunSimul", "dump d1.txt",
                                                     "select OutputsViewer.ColorChoiceRadioGroup1 1",
                                                     "check FrictionForm.GenerateMigrationBMPCheckBox1 0",
                                                     "check FrictionForm.GenerateOccupationBitmapCheckBox 0",
                                                     "click FrictionForm.GenerateDensityBitmapButton"});
    ASSERT_EQ(result.status, 0) << result.err;
    // RUN keeps the scale maximum of the viewer's legend: 10 at EndTime, + 1.
    EXPECT_EQ(dump("d1.txt")["FrictionForm.ScaleMaximum"], "11");
    // The maximum of the density series is the largest density at EndTime,
    // 10; the grey series is the one written last.
    for (int g = 0; g <= 3; ++g) {
        // The second vector copies the first for its 2 x 2 shape; the loop fills in both.
        std::vector<std::vector<Rgb>> grey(2, std::vector<Rgb>(2)), occupied = grey;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                // The maximum stays 10 for the whole series, also for generations 0 and 1, where
                // the north-west cell holds 12 and lies above it.
                grey[r][c] = levelGrey(handDensities[g][r][c], 10);
                // Occupation asks whether anybody lives in the cell, not how many: 1 and 12 are
                // both black, and 0 is white.
                occupied[r][c] = handDensities[g][r][c] > 0 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
            }
        // The second argument is the zoom. At 4 pixels a cell, the 2 x 2 world becomes a picture
        // of 8 x 8.
        EXPECT_EQ(dir.read("bmp/density_g" + std::to_string(g) + ".bmp"), bmpOfCells(grey, 4)) << g;
        EXPECT_EQ(dir.read("bmp/occupation_g" + std::to_string(g) + ".bmp"), bmpOfCells(occupied, 4)) << g;
        EXPECT_TRUE(dir.exists("ascii/density_g" + std::to_string(g) + ".asc"));
    }
    // Migration at EndTime "1 3" / "2 1": maximum 3.
    const std::vector<std::vector<int>> migration3 = {{1, 3}, {2, 1}};
    std::vector<std::vector<Rgb>> colour(2, std::vector<Rgb>(2));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) colour[r][c] = levelColour(migration3[r][c], 3);
    // Expected in colour although grey was chosen later, because this series was no longer ticked
    // when the button was clicked.
    EXPECT_EQ(dir.read("bmp/migration_g3.bmp"), bmpOfCells(colour, 4));
}

// Covers two edges of the series: values above the scale's maximum, and a step that is not smaller
// than EndTime.
TEST_F(Window, ColourSeriesWrapAboveTheMaximumAndAStepOfEndTimeWritesNothing) {
    // The run draws with step 2. The step is then raised to 3, the same as EndTime, and the click
    // is expected to log two refusals and leave the pictures of the run as they were.
    const ProgramResult result =
        play(openAndBuild + std::vector<std::string>{"set FrictionForm.GenerateBMPEdit1 2",
                                                     "check FrictionForm.GenerateBMPCheckBox1 1",
                                                     "click FrictionForm.RunSimul",
                                                     "set FrictionForm.GenerateBMPEdit1 3",
                                                     "check FrictionForm.GenerateDensityAsciiCheckBox 1",
                                                     "click FrictionForm.GenerateDensityBitmapButton"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Generations 0, 2 and EndTime 3; 12 against 10 gives v 600: red 94.
    for (int g : {0, 2, 3}) {
        std::vector<std::vector<Rgb>> colour(2, std::vector<Rgb>(2));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) colour[r][c] = levelColour(handDensities[g][r][c], 10);
        EXPECT_EQ(dir.read("bmp/density_g" + std::to_string(g) + ".bmp"), bmpOfCells(colour, 4)) << g;
    }
    // Ties the helper itself to a number worked by hand, since the file comparison above relies on
    // it. 12 x 500 / 10 = 600, and 600 + 6 = 606 leaves 94 after taking away 2 x 256.
    EXPECT_EQ(levelColour(12, 10).r, 94);
    // Generation 1 falls between the steps, and EndTime is the one generation drawn out of step.
    EXPECT_FALSE(dir.exists("bmp/density_g1.bmp"));
    // The text series was ticked after the run, so its first chance to be written was the refused
    // click. Nothing of it may exist, not even generation 0.
    EXPECT_FALSE(dir.exists("ascii/density_g0.asc"));
    const auto log = logLines();
    // The lines are compared letter by letter, so the spelling here has to stay the same as in the
    // program's message.
    EXPECT_NE(std::find(log.begin(), log.end(), "Cannot draw the list of BMP, because BMP timeframe exeeds EndTime..."),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Cannot draw the list of ascii, because timeframe exceeds EndTime..."),
              log.end());
}

// A failure to save must not cut the simulation short. The run still tries each generation and the
// script fails afterwards.
TEST_F(Window, ASeriesThatCannotBeSavedIsLoggedAndTheRunEnds) {
    // A plain file that already has the folder's name makes creating the folder fail whatever
    // rights the test runs with. Taking away permissions would not stop a test run as root.
    dir.write("bmp", "a file where the folder should be");
    dir.write("ascii", "a file too");
    const ProgramResult result =
        play(openAndBuild + std::vector<std::string>{"set FrictionForm.GenerateBMPEdit1 1",
                                                     "check FrictionForm.GenerateBMPCheckBox1 1",
                                                     "check FrictionForm.GenerateDensityAsciiCheckBox 1",
                                                     "click FrictionForm.RunSimul", "dump d.txt"});
    // The run goes to its end, then the script ends with its failures.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "MESSAGEBOX [ERROR: folder] Cannot create bmp directory -> OK\n"
              "MESSAGEBOX [ERROR: folder] Cannot create ascii directory -> OK\n");
    EXPECT_EQ(result.err,
              "ERROR line 7: Cannot create bmp directory\nERROR line 7: Cannot create ascii directory\n");
    EXPECT_FALSE(dir.exists("d.txt"));
    const auto log = logLines();
    // One log line for each of the generations 0 to 3 shows that the run did not stop at the first
    // picture it could not save.
    for (int g = 0; g <= 3; ++g)
        EXPECT_NE(std::find(log.begin(), log.end(),
                            "Could not load or save the bitmap to file bmp/density_g" + std::to_string(g) + ".bmp"),
                  log.end());
}

// Follows the viewer through a change of generation, zoom and display, then compares both the
// captions and the saved pictures with the hand-worked values.
TEST_F(Window, ViewerShowsTheMapLegendAndCellAndSavesThem) {
    // Mouse positions are pixels of the picture, x first. At zoom 4, the point 5 1 is column 5 / 4
    // = 1 and row 0. After zoom item 1, which is zoom 2, the point 0 2 is column 0 and row 2 / 2 =
    // 1.
    const ProgramResult result = play(
        openAndBuild + std::vector<std::string>{"click FrictionForm.RunSimul", "image OutputsViewer.OutputImage map.bmp",
                                                "mouse OutputsViewer.OutputImage 5 1 move", "dump d1.txt",
                                                "track OutputsViewer.SelectTime 40",
                                                "select OutputsViewer.ImmZoomFact 1",
                                                "mouse OutputsViewer.OutputImage 0 2 move", "dump d2.txt",
                                                "dialog SaveBMPDialog saved.bmp", "click OutputsViewer.SaveToBMPButton",
                                                "cancel SaveBMPDialog", "click OutputsViewer.SaveLegendButton",
                                                "dialog SaveBMPDialog legend.bmp", "click OutputsViewer.SaveLegendButton",
                                                "select OutputsViewer.DisplayChoiceRadioGroup1 2", "dump d3.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The screen's legend covers every generation the viewer shows: 12 at
    // generations 0 and 1, + 1 (the files' maximum stays 10 at EndTime, + 1);
    // the screen map of generation 3 at zoom 4.
    std::vector<std::vector<Rgb>> colour(2, std::vector<Rgb>(2));
    // The map was saved before the track bar moved, so it shows generation 3, coloured against 13
    // and not against the 10 of the series files.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) colour[r][c] = levelColour(handDensities[3][r][c], 13);
    EXPECT_EQ(dir.read("map.bmp"), bmpOfCells(colour, 4));
    auto d1 = dump("d1.txt");
    // The two maxima are kept apart: 12 + 1 for what the viewer can show, and 10 + 1 for the
    // files. Mixing them up would change the colours of one or the other.
    EXPECT_EQ(d1["FrictionForm.LegendMaximum"], "13");
    EXPECT_EQ(d1["FrictionForm.ScaleMaximum"], "11");
    EXPECT_EQ(d1["OutputsViewer.SelRow_y.Caption"], "0");  // the north row
    EXPECT_EQ(d1["OutputsViewer.SelCol_x.Caption"], "1");
    // The north-east cell at generation 3 holds 8 people.
    EXPECT_EQ(d1["OutputsViewer.CellDensity.Caption"], "8");
    // 40 of 100 over 3 generations: generation 1, 25 years, 25 - 75.
    auto d2 = dump("d2.txt");
    EXPECT_EQ(d2["FrictionForm.ShownGeneration"], "1");
    EXPECT_EQ(d2["OutputsViewer.DisplTime.Caption"], "1");
    EXPECT_EQ(d2["OutputsViewer.DisplSimulTime.Caption"], "25");
    EXPECT_EQ(d2["OutputsViewer.DisplRealTime.Caption"], "-50");
    EXPECT_EQ(d2["FrictionForm.MapZoom"], "2");
    // Two columns at 2 pixels each. The control takes the size of its picture, so the width
    // confirms the new zoom.
    EXPECT_EQ(d2["OutputsViewer.OutputImage.Width"], "4");
    EXPECT_EQ(d2["OutputsViewer.SelRow_y.Caption"], "1");
    // The south-west cell at generation 1. Reading generation 3 by mistake would give 6, and the
    // wrong row would give 12.
    EXPECT_EQ(d2["OutputsViewer.CellDensity.Caption"], "1");
    // Generation 1's 12 in its own colour, not wrapped past the legend's top.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) colour[r][c] = levelColour(handDensities[1][r][c], 13);
    // The dialog is cancelled between the two saves. The map is still intact here, so the
    // cancelled save of the legend did not go to the earlier name.
    EXPECT_EQ(dir.read("saved.bmp"), bmpOfCells(colour, 2));
    // 54 bytes of headers, then 500 rows of 152 bytes. A row of 50 pixels at three bytes takes 150
    // and is padded to the next multiple of four.
    EXPECT_EQ(dir.read("legend.bmp").size(), 54u + 152u * 500u);
    // Occupation: one layer, black where people live; its legend.
    auto d3 = dump("d3.txt");
    EXPECT_EQ(d3["OutputsViewer.ColorPalette.Height"], "300");
    // Switching to occupation replaces the density maximum, as a cell is either occupied or not.
    // Code that reads the scale maximum must expect it to change with the display.
    EXPECT_EQ(d3["FrictionForm.ScaleMaximum"], "1");
}

// 37 x 500 / 100 is exactly 185. Truncating a quotient that came out slightly too small would give
// 184, so this position guards the rounding. At 25 years a generation it is 185 x 25 = 4625 years.
TEST_F(Window, TrackBarAt37Of500GenerationsShows185) {
    dir.write("settings.txt", settingsText("", 500));
    const ProgramResult result = play(openAndBuild + std::vector<std::string>{
                                          "click FrictionForm.RunSimul", "track OutputsViewer.SelectTime 37",
                                          "dump d.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto d = dump("d.txt");
    EXPECT_EQ(d["FrictionForm.ShownGeneration"], "185");
    EXPECT_EQ(d["OutputsViewer.DisplTime.Caption"], "185");
    EXPECT_EQ(d["OutputsViewer.DisplSimulTime.Caption"], "4625");
}

// The active cell can be chosen from the lists or by a click on the map, and both ways must lead
// to the same charts.
TEST_F(Window, ChartsOfTheActiveCell) {
    // The first choice changes the column alone, so the row stays 0 and the cell is (0,1). The
    // click at pixel 1 5 of the map at zoom 4 gives column 0 and row 5 / 4 = 1, the cell (1,0).
    const ProgramResult result = play(
        openAndBuild + std::vector<std::string>{"click FrictionForm.RunSimul", "select FrictionForm.ActiveCol 1",
                                                "dump d1.txt", "mouse OutputsViewer.OutputImage 1 5 left",
                                                "dump d2.txt", "dialog SaveWMFDialog1 chart.svg",
                                                "click FrictionForm.DemogSaveToWMFButton",
                                                "click FrictionForm.BitBtn1", "click FrictionForm.CheckBox1",
                                                "track FrictionForm.ScrollBar3 300", "dump d3.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto d1 = dump("d1.txt");
    EXPECT_EQ(d1["FrictionForm.MessageBar.Text"], "Cell (0,1)");
    // Points are written as generation:value. These are the north-east values of handDensities
    // read through the generations: 0, 2, 5, 8.
    EXPECT_EQ(d1["FrictionForm.DemograpicChart.Series0.Points"], "0:0 1:2 2:5 3:8");
    // The running sum of the series above: 0, 0 + 2 = 2, 2 + 5 = 7, 7 + 8 = 15. The title of the
    // chart repeats the last value.
    EXPECT_EQ(d1["FrictionForm.Cumul_Dens_chart.Series0.Points"], "0:0 1:2 2:7 3:15");
    EXPECT_EQ(d1["FrictionForm.Cumul_Dens_chart.Title"], "Number of people after 3 generations: 15");
    // The north-east cell has no north and no east neighbour.
    EXPECT_EQ(d1["FrictionForm.MigrationChart.Series0.Points"], "0:0 1:0 2:0 3:0");
    EXPECT_EQ(d1["FrictionForm.MigrationChart.Series3.Title"], "West");
    auto d2 = dump("d2.txt");
    EXPECT_EQ(d2["FrictionForm.MessageBar.Text"], "Cell (1,0)");
    // A click on the map also brings the sheet with the time series to the front, which is page 1.
    EXPECT_EQ(d2["FrictionForm.PageControl1.ActivePageIndex"], "1");
    EXPECT_EQ(d2["FrictionForm.DemograpicChart.Series0.Points"], "0:0 1:1 2:3 3:6");
    EXPECT_THAT(dir.read("chart.svg"), HasSubstr("Density per generation"));
    // The copy belongs to the cell clicked last. In the south-west 0 + 1 + 3 + 6 = 10, whereas the
    // cell chosen first would give 15.
    EXPECT_THAT(dir.read("clipboard_Cumul_Dens_chart.svg"), HasSubstr("Number of people after 3 generations: 10"));
    const auto log = logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "Chart copied to clipboard file clipboard_Cumul_Dens_chart.svg"),
              log.end());
    auto d3 = dump("d3.txt");
    // The check box and the scroll bar at the end of the script act on the migration chart. All
    // three properties are read after both steps.
    EXPECT_EQ(d3["FrictionForm.MigrationChart.View3D"], "1");
    EXPECT_EQ(d3["FrictionForm.MigrationChart.Rotation"], "300");
    EXPECT_EQ(d3["FrictionForm.MigrationChart.Orthogonal"], "0");
}

// The file name holds a space, a semicolon and a command substitution. It has to reach the
// desktop's opener as one argument, with no shell reading it on the way.
TEST_F(Window, ViewSettingsFileHandsTheNameToTheDesktopUnchanged) {
    dir.writeExecutable("bin/xdg-open", "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD.part\"\n"
                                        "mv \"$RECORD.part\" \"$RECORD\"\n");
    dir.write("script.txt", "set FrictionForm.EditinputProjectFileName my settings;$(touch x).txt\n"
                            "click FrictionForm.Button_ViewSettingsFile\n");
    // The test's own bin folder goes first in the search path, so the recording script is found
    // before an xdg-open installed on the machine.
    const std::string path = dir.file("bin") + ":" + std::getenv("PATH");
    // The variables are set through env for the started program alone. The environment of the test
    // process does not change, and the recording script inherits RECORD from the program.
    const ProgramResult result = dir.run("/usr/bin/env", {"PATH=" + path, "RECORD=" + dir.file("record.txt"),
                                                          TARNWICK_BIN, "--script", "script.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The program may end before the opener has finished, so the test polls for the record, at
    // most 200 times 10 ms, about 2 seconds. If it does not appear, the comparison below fails.
    for (int i = 0; i < 200 && !dir.exists("record.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Two lines mean one argument. Had the name been split at its space, there would be a third
    // line.
    EXPECT_EQ(dir.read("record.txt"), dir.file("bin/xdg-open") + "\nmy settings;$(touch x).txt\n");
    // If a shell had read the name, the command inside it would have created this file.
    EXPECT_FALSE(dir.exists("x"));
}

// Opens the map viewers in colour and in grey and compares their pictures with colours worked out
// here. Viewers are numbered in the order they are opened, so the order of the clicks decides
// which number belongs to which map.
TEST_F(Window, MapViewersOfCapacityFrictionAndArrival) {
    // Five clicks open five viewers: capacity and friction in colour, the same two after the
    // switch to grey, then arrival. MapViewer1 is saved last and must still show its colours,
    // although the palette has been changed since.
    const ProgramResult result = play(
        openAndBuild + std::vector<std::string>{"click FrictionForm.RunSimul", "click OutputsViewer.CarrCapButton",
                                                "click OutputsViewer.FrictionButton",
                                                "select OutputsViewer.ColorChoiceRadioGroup1 1",
                                                "click OutputsViewer.CarrCapButton",
                                                "click OutputsViewer.FrictionButton",
                                                "click OutputsViewer.ArrivalButton", "dump d.txt",
                                                "dialog SaveBMPDialog saved.bmp",
                                                "click MapViewer1.SaveToBMPButton"});
    ASSERT_EQ(result.status, 0) << result.err;
    // K 40, 20 / 30, 40 against 2000; F 0.5, 0.25 / 0.4, 0.5.
    const int k[2][2] = {{40, 20}, {30, 40}};
    const float f[2][2] = {{0.5f, 0.25f}, {0.4f, 0.5f}};
    std::vector<std::vector<Rgb>> capacity(2, std::vector<Rgb>(2)), capacityGrey = capacity, friction = capacity,
                                                                    frictionGrey = capacity, arrival = capacity;
    // The first generation at which each cell of handDensities holds at least one person.
    const int arrivals[2][2] = {{0, 1}, {1, 3}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            capacity[r][c] = levelColour(k[r][c], 2000);
            capacityGrey[r][c] = levelGrey(k[r][c], 2000);
            // The product is cut to a whole number before the whole-number division. For 0.25 that
            // is 125000 / 2000 = 62, where rounding would give 63. The operands are floats widened
            // to double, and changing their type or the order could shift a colour by one.
            const int v = static_cast<int>(static_cast<double>(f[r][c]) * 1000 * 500) / 2000;
            friction[r][c] = {0, v, 0};
            // Grey runs the other way, from light at low friction to dark at high friction: 0.25
            // gives 250 - 62 = 188, and 0.5 gives 250 - 125 = 125.
            const int g = 250 - static_cast<int>(static_cast<double>(f[r][c]) * 250);
            frictionGrey[r][c] = {g, g, g};
            // Scaled to EndTime 3: arrival at 0 gives 0 and is drawn white, 1 gives 83 and the
            // grey 167, and 3 gives 250, which is black.
            const int a = arrivals[r][c] * 250 / 3;
            arrival[r][c] = a < 1 ? Rgb{255, 255, 255} : Rgb{250 - a, 250 - a, 250 - a};
        }
    // Keeps the hand-worked value for 0.25 in view, so a mistake in the formula above cannot
    // quietly agree with the program.
    EXPECT_EQ(friction[0][1].g, 62);
    EXPECT_EQ(dir.read("saved.bmp"), bmpOfCells(capacity, 4));
    auto d = dump("d.txt");
    EXPECT_EQ(d["MapViewer1.Caption"], "Carrying Capacity");
    EXPECT_EQ(d["MapViewer2.Caption"], "Friction");
    // The fifth viewer is the arrival map. Its number counts the four opened before it.
    EXPECT_EQ(d["MapViewer5.Caption"], "Time of first reach of 1 people");
    EXPECT_EQ(result.out, "");
    // A fresh run of the program, so the numbering starts again: 1 is friction in colour, 2 and 3
    // are capacity and friction in grey, and 4 is arrival.
    const ProgramResult saved = play({"dialog BrowseProjectDialog settings.txt", "click FrictionForm.OpenSettingsBitBtn",
                                      "click FrictionForm.LoadData", "click FrictionForm.RunSimul",
                                      "click OutputsViewer.FrictionButton",
                                      "image MapViewer1.ImageFrictionAndPaths f.bmp",
                                      "select OutputsViewer.ColorChoiceRadioGroup1 1",
                                      "click OutputsViewer.CarrCapButton", "click OutputsViewer.FrictionButton",
                                      "click OutputsViewer.ArrivalButton",
                                      "image MapViewer2.ImageFrictionAndPaths kg.bmp",
                                      "image MapViewer3.ImageFrictionAndPaths fg.bmp",
                                      "image MapViewer4.ImageFrictionAndPaths a.bmp"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(dir.read("f.bmp"), bmpOfCells(friction, 4));
    EXPECT_EQ(dir.read("kg.bmp"), bmpOfCells(capacityGrey, 4));
    EXPECT_EQ(dir.read("fg.bmp"), bmpOfCells(frictionGrey, 4));
    EXPECT_EQ(dir.read("a.bmp"), bmpOfCells(arrival, 4));
    const auto log = logLines();
    // Counts the lines instead of searching for one, so a failure would report how often a picture
    // could not be changed.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Could not load or alter bitmap"), 0);
}

// Runs the same steps without and with a window. The dumps must be equal, so the tests that run
// without a window also speak for the program as the user sees it.
TEST_F(Window, TheWindowShowsWhatTheScriptDoesWithoutIt) {
    const std::vector<std::string> steps =
        openAndBuild + std::vector<std::string>{"click FrictionForm.RunSimul", "click FrictionForm.ResultBitBtn",
                                                "select OutputsViewer.ImmZoomFact 7",
                                                "image OutputsViewer.OutputImage map.bmp", "dump dump.txt"};
    ProgramResult headless = play(steps);
    ASSERT_EQ(headless.status, 0) << headless.err;
    // Has to be read now, because the second run writes its dump to the same name.
    const std::string expected = dir.read("dump.txt");
    std::string script;
    for (const auto& line : steps) script += line + "\n";
    // The pictures of the windows are asked for in the second script alone, after the dump, so the
    // steps that lead to the dump are the same in both runs.
    script += "screenshot FrictionForm main.bmp\nscreenshot OutputsViewer viewer.bmp\nlayout OutputsViewer viewer.txt\n";
    dir.write("window.txt", script);
    ProgramResult shown = onDisplay({TARNWICK_BIN, "--script", "window.txt", "--window"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, headless.out);
    EXPECT_EQ(dir.read("dump.txt"), expected);
    // Both pictures are read back from files, so the checks see what was really drawn and not what
    // the controls claim.
    const Picture main = readBmp(dir.read("main.bmp")), viewer = readBmp(dir.read("viewer.bmp"));
    // The main window fits its content, at least the form's size; the
    // viewer is its window, at least its least size (beside the main window
    // on this bare display it may be smaller than its content); both at
    // most a 1280 x 800 screen.
    EXPECT_GE(main.width, 900);
    EXPECT_GE(main.height, 700);
    const Geometry viewerWindow = readGeometry(dir.read("viewer.txt"));
    EXPECT_EQ(viewer.width, viewerWindow.width);
    EXPECT_EQ(viewer.height, viewerWindow.height);
    EXPECT_GE(viewer.width, viewerWindow.minWidth);
    EXPECT_GE(viewer.height, viewerWindow.minHeight);
    EXPECT_GE(viewerWindow.minHeight, 300);
    for (const Picture* shot : {&main, &viewer}) {
        EXPECT_LE(shot->width, 1280);
        EXPECT_LE(shot->height, 800);
    }
    // A blank window would have one colour throughout, so at least one pixel must differ from the
    // first.
    for (const Picture* shot : {&main, &viewer})
        EXPECT_NE(std::find_if(shot->pixels.begin(), shot->pixels.end(),
                               [&](std::uint32_t p) { return p != shot->pixels[0]; }),
                  shot->pixels.end());
    const Picture map = readBmp(dir.read("map.bmp"));
    // Zoom item 7 stands for zoom 8, and two columns of 8 pixels make 16.
    EXPECT_EQ(map.width, 16);
    // Looks for the map, pixel for pixel, somewhere inside the screenshot. The window must
    // therefore show it whole and unscaled.
    EXPECT_TRUE(contains(viewer, map));
}

// Left alone, the window sleeps: no polling loop, and no stream of new
// titles for a window manager to answer. Processor time of the program (and
// of openbox) over 10 s, from /proc, after 3 s of start-up.
TEST_F(Window, AnIdleWindowUsesNoProcessor) {
    for (bool manager : {false, true}) {
        // The options of the session script have to come before the program, and no script follows
        // the program's name, so the window is left alone.
        std::vector<std::string> command;
        if (manager) command.push_back("--wm");
        command.insert(command.end(), {"--idle", "10", TARNWICK_BIN});
        const ProgramResult idle = onDisplay(command);
        ASSERT_EQ(idle.status, 0) << idle.err;
        // The figures follow the word "ticks": the program's, the window manager's, and the ticks
        // per second. If the word is missing, substr throws and the test fails there.
        std::istringstream words(idle.out.substr(idle.out.find("ticks")));
        std::string word;
        long program = -1, wm = -1, hz = 0;
        words >> word >> program >> wm >> hz;
        // hz starts at 0 and stays so if the line is cut short, so this catches unreadable output
        // before the limits below are worked out from it.
        ASSERT_GT(hz, 0) << idle.out;
        // Under 2 % of one processor over the 10 s.
        EXPECT_LT(program, hz * 10 / 50) << "window manager: " << manager;
        // The first pass starts no window manager, so its figure is left unchecked there.
        if (manager) {
            EXPECT_LT(wm, hz * 10 / 50);
        }
    }
}

// Under a window manager a viewer is mapped some time after it is shown:
// the screenshot right after the click waits for it.
TEST_F(Window, AJustOpenedViewerCanBeShotUnderAWindowManager) {
    // The screenshot follows the opening click directly, with no step between them that could give
    // the window time to appear.
    dir.write("window.txt", "dialog BrowseProjectDialog settings.txt\nclick FrictionForm.OpenSettingsBitBtn\n"
                            "click FrictionForm.LoadData\nclick FrictionForm.RunSimul\nclick OutputsViewer.CarrCapButton\n"
                            "screenshot MapViewer1 viewer.bmp\nimage MapViewer1.ImageFrictionAndPaths map.bmp\n"
                            "screenshot FrictionForm main.bmp\nlayout MapViewer1 viewer.txt\n");
    const ProgramResult shown = onDisplay({"--wm", TARNWICK_BIN, "--script", "window.txt", "--window"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const Picture viewer = readBmp(dir.read("viewer.bmp")), map = readBmp(dir.read("map.bmp"));
    EXPECT_GE(viewer.width, 497);
    // The map as large as its viewport lets it be.
    const Geometry shownViewer = readGeometry(dir.read("viewer.txt"));
    // The layout gives the size at which the picture is shown, while the image command saves it at
    // its own size. The ratio of the two widths is the whole-number factor by which the viewer
    // enlarged the map.
    const Placed* image = shownViewer.find("ImageFrictionAndPaths");
    ASSERT_NE(image, nullptr);
    // Guards the division on the next line, since an unreadable picture could have width 0.
    ASSERT_GT(map.width, 0);
    EXPECT_GT(image->w / map.width, 1);
    EXPECT_TRUE(contains(viewer, zoomed(map, image->w / map.width)));
}

// After each step of a run, every sheet of the main window and every open
// viewer as the user sees them: only the selected sheet drawn, nothing cut
// or covered, every control and picture in reach.
TEST_F(Window, EverySheetAndViewerReadsWellAfterAScriptedRun) {
    // These files bring in two more worlds, one with a single layer and one with two, beside the 2
    // x 2 world written by SetUp.
    for (const char* file : {"square.txt", "square.asc", "square_sources.txt", "layers.txt", "layers.asc",
                             "layers_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
        dir.copyFixture(std::string("landscape/genetics/") + file);
    dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
    dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
    // The argument is read in full before write is called, so a file can be read and replaced
    // under the same name in one statement.
    dir.write("square.txt", dir.read("square.txt") + "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\n"
                                                    "ArrivalCellFile = places.col\nGenotypicData = 0\n");
    // The window asks a two-layer file for the second layer's rates and every
    // file for the genetic keys.
    dir.write("layers.txt", dir.read("layers.txt") +
                                "GrowthRate_P2 = 0.5\nMigrationRate_P2 = 0.1\nMigrRate_P1_to_P2 = 0\n"
                                "MigrRate_P2_to_P1 = 0\nSampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\n");
    // A world of 200 x 150 cells: its map is larger than the viewer's viewport.
    std::string wide = "ncols 200\nnrows 150\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
    // The classes run from 1 to 3 in diagonal stripes, the same classes as in the 2 x 2 world. No
    // cell is missing, and neighbouring cells in a row differ, so the picture is not one plain
    // area.
    for (int r = 0; r < 150; ++r) {
        // Appended in steps: the optimiser misreads a temporary sum as
        // overlapping copies.
        for (int c = 0; c < 200; ++c) {
            if (c) wide += ' ';
            wide += std::to_string(1 + (r + c) % 3);
        }
        wide += "\n";
    }
    dir.write("wide.asc", wide);
    // The second PresVegetationFile replaces the present.asc named earlier in the same text.
    // EndTime is 2.
    dir.write("wide.txt", settingsText("PresVegetationFile = wide.asc\n", 2));

    // One situation to look at: the script that leads to it and what should then be seen. The
    // program is started afresh for each state, so the steps must begin from nothing.
    struct State {
        std::string name;
        // steps lead to the state, and viewers names the windows that are open by then. Those
        // windows are laid out and photographed after the sheets.
        std::vector<std::string> steps, viewers;
        // Controls of the main window and whether they are shown on their sheet.
        std::vector<std::pair<std::string, bool>> shown;
    };
    // Two of the names are compared again further down to choose extra checks, so a renamed state
    // would skip its checks without failing.
    const std::vector<State> states = {
        {"start", {}, {}, {{"OpenSettingsBitBtn", true}, {"GrowthREditOnePop", false}, {"LoadData", false}}},
        {"two layers",
         // The controls show the layers of the world built last.
         {"dialog BrowseProjectDialog layers.txt", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
          "dialog BrowseProjectDialog layers.txt", "click FrictionForm.OpenSettingsBitBtn"},
         {},
         {{"GrowthREdit", true}, {"MigrMaxEdit2ndPop", true}, {"GrowthREditOnePop", false}, {"ChartMigrIntedeme", true}}},
        {"one layer, run",
         {"dialog BrowseProjectDialog square.txt", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
          "click FrictionForm.RunSimul", "select FrictionForm.ActiveRow 2", "select FrictionForm.ActiveCol 2"},
         {"OutputsViewer"},
         {{"GrowthREditOnePop", true}, {"GrowthREdit", false}, {"ChartMigrIntedeme", false}, {"DemograpicChart", true}}},
        {"genetics and vegetation",
         {"dialog BrowseProjectDialog square.txt", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
          "click FrictionForm.RunSimul", "click FrictionForm.ButtonSimulGenetdata", "click FrictionForm.LoadVostokDataButton",
          "select OutputsViewer.ImmZoomFact 7", "click OutputsViewer.CarrCapButton",
          "image FrictionForm.CoalescenceImage coalescence.bmp", "image FrictionForm.PresentVegImage present.bmp",
          "image FrictionForm.LGMVegImage lgm.bmp", "image FrictionForm.IntermediateVeg intermediate.bmp",
          "image OutputsViewer.OutputImage viewermap.bmp", "image MapViewer1.ImageFrictionAndPaths capacity.bmp"},
         {"OutputsViewer", "MapViewer1"},
         {{"CoalescenceImage", true}, {"ButtonMRCAMaps", true}, {"VostokGraphic", true}, {"VostokPalette", true}}},
        {"a wide world",
         {"dialog BrowseProjectDialog wide.txt", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
          "click FrictionForm.RunSimul", "click OutputsViewer.FrictionButton"},
         {"OutputsViewer", "MapViewer1"},
         {}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        std::vector<std::string> script = state.steps;
        // Each of the four sheets is selected and then described in three ways: its layout, its
        // picture and the model's properties. The index in the file names is the number of the
        // sheet.
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k);
            script.insert(script.end(), {"select FrictionForm.PageControl1 " + n, "layout FrictionForm sheet" + n + ".txt",
                                         "screenshot FrictionForm sheet" + n + ".bmp", "dump dump" + n + ".txt"});
        }
        // This comes after the loop over the sheets, so the viewers are photographed while sheet 3
        // is selected in the main window.
        for (const std::string& viewer : state.viewers)
            script.insert(script.end(), {"layout " + viewer + " " + viewer + ".txt",
                                         "screenshot " + viewer + " " + viewer + ".bmp"});
        std::string text;
        for (const auto& line : script) text += line + "\n";
        dir.write("walk.txt", text);
        const ProgramResult shown = onDisplay({TARNWICK_BIN, "--script", "walk.txt", "--window"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        // An ignored click would leave the program in another state than the one named, and the
        // checks would then say nothing about it.
        ASSERT_THAT(shown.out, ::testing::Not(HasSubstr("IGNORED")));

        std::vector<Picture> sheets;
        for (int k = 0; k < 4; ++k) {
            const std::string where = state.name + ", sheet " + std::to_string(k);
            const Geometry g = readGeometry(dir.read("sheet" + std::to_string(k) + ".txt"));
            checkReadable(g, where);
            int ownShown = 0;
            for (const Placed& p : g.widgets) {
                // Controls with a negative sheet number belong to no sheet and are left out of
                // this check. The others may be visible on their own sheet alone.
                if (p.sheet >= 0 && p.sheet != k) {
                    EXPECT_FALSE(p.shown) << where << ": " << p.name << " of sheet " << p.sheet;
                }
                if (p.sheet == k && p.shown) ++ownShown;
            }
            // An empty sheet would pass the checks for hidden and covered controls, so a least
            // number of visible ones is asked for.
            EXPECT_GT(ownShown, 5) << where;
            // The model's sheets follow: only the selected one is visible.
            auto d = dump("dump" + std::to_string(k) + ".txt");
            // The order of the names is the order of the pages, and j is compared with the
            // selected page k.
            const char* sheetNames[4] = {"GenOutput", "TimeSeries", "TabSheetCoalSimul", "TabSheetVostok"};
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(d[std::string("FrictionForm.") + sheetNames[j] + ".Visible"], j == k ? "1" : "0") << where;
            for (const auto& [control, visible] : state.shown) {
                const Placed* p = g.find(control);
                ASSERT_NE(p, nullptr) << control;
                // A control is judged while its own sheet is in front. On the other three it is
                // hidden anyway, which the loop above has checked.
                if (p->sheet == k) {
                    EXPECT_EQ(p->shown, visible) << where << ": " << control;
                }
            }
            sheets.push_back(readBmp(dir.read("sheet" + std::to_string(k) + ".bmp")));
            // Picture and layout must describe the same window size, or positions from one could
            // not be used in the other.
            EXPECT_EQ(sheets.back().width, g.width) << where;
        }
        // Switching the sheet changes what is drawn.
        for (int k = 1; k < 4; ++k) EXPECT_NE(sheets[k].pixels, sheets[0].pixels) << state.name << ", sheet " << k;
        for (const std::string& viewer : state.viewers)
            checkReadable(readGeometry(dir.read(viewer + ".txt")), state.name + ", " + viewer);

        // The steps of this state saved the pictures under these names, after the last change of
        // zoom, so the files and the screenshots show the same pictures.
        if (state.name == "genetics and vegetation") {
            // The pictures, whole, in the screenshots of their sheets and viewers.
            EXPECT_TRUE(contains(sheets[2], readBmp(dir.read("coalescence.bmp"))));
            for (const char* picture : {"present.bmp", "lgm.bmp", "intermediate.bmp"})
                EXPECT_TRUE(contains(sheets[3], readBmp(dir.read(picture)))) << picture;
            EXPECT_TRUE(contains(readBmp(dir.read("OutputsViewer.bmp")), readBmp(dir.read("viewermap.bmp"))));
            const Picture capacity = readBmp(dir.read("capacity.bmp"));
            const Geometry mapViewer = readGeometry(dir.read("MapViewer1.txt"));
            const Placed* shown = mapViewer.find("ImageFrictionAndPaths");
            // Checks the pointer and the width together, since the next line divides one by the
            // other.
            ASSERT_TRUE(shown && capacity.width > 0);
            EXPECT_TRUE(contains(readBmp(dir.read("MapViewer1.bmp")), zoomed(capacity, shown->w / capacity.width)));
            // The palette and the Vostok chart on their sheet, in reach.
            const Geometry vostok = readGeometry(dir.read("sheet3.txt"));
            // Being in the layout is not enough. Each of these controls must be shown and must be
            // within the user's reach.
            for (const char* control : {"VostokPalette", "VostokGraphic", "PresentVegImage", "LGMVegImage", "IntermediateVeg"}) {
                const Placed* p = vostok.find(control);
                ASSERT_NE(p, nullptr) << control;
                EXPECT_TRUE(p->shown && reachOf(vostok, *p).reachable) << control;
            }
        }
        if (state.name == "a wide world") {
            // The map larger than its viewport scrolls; the legend stands beside it.
            const Geometry g = readGeometry(dir.read("OutputsViewer.txt"));
            const Placed *map = g.find("OutputImage"), *area = g.find("ScrollBoxSimFrictionOutput"),
                         *legend = g.find("ScrollBox2");
            ASSERT_TRUE(map && area && legend);
            // Without this the two checks that follow would prove little, because a map that fits
            // its viewport needs no scrolling.
            EXPECT_GT(map->w, area->w);
            EXPECT_EQ(map->scroll, "ScrollBoxSimFrictionOutput");
            // The legend must start at or beyond the right edge of the viewport. Comparing it with
            // the map's width would be wrong, since the map extends out of sight.
            EXPECT_GE(legend->x, area->x + area->w);
        }
    }
}

// A click on a tab (a mouse press and release handed to the window as the
// display hands them) selects its sheet in the window and in the model. The
// test runs itself again on a display of its own.
TEST_F(Window, AClickOnATabSelectsItsSheet) {
    // The variable tells the two runs apart. Without it the test starts itself on a new display
    // and judges the result; with it, it carries on below and opens the window.
    if (!std::getenv("TARNWICK_ON_DISPLAY")) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The filter repeats the name of this test, so a new name has to be changed here too.
        const ProgramResult run = onDisplay({"/usr/bin/env", "TARNWICK_ON_DISPLAY=1", self,
                                             "--gtest_filter=Window.AClickOnATabSelectsItsSheet"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        // A run whose filter matches no test also ends with status 0, so the count of passed tests
        // is checked as well.
        EXPECT_THAT(run.out, HasSubstr("[  PASSED  ] 1 test"));
        // The outer run ends here and opens no window of its own.
        return;
    }
    // The application refers to the two objects declared before it. Locals are destroyed in
    // reverse order, so it goes first and they outlast it.
    tarnwick::FltkInteraction user;
    tarnwick::FltkToolkit toolkit;
    tarnwick::TApplication app(user, &toolkit);
    // Application and toolkit need each other. The application takes the toolkit when it is built,
    // and the toolkit gets the application here, before a form is shown.
    toolkit.setApplication(app);
    auto& form = static_cast<tarnwick::TFrictionForm&>(
        app.adopt(std::make_unique<tarnwick::TFrictionForm>(app), "FrictionForm"));
    form.show();
    toolkit.settle();
    Fl_Window* window = Fl::first_window();
    ASSERT_NE(window, nullptr);
    // Waits at most 40 times 0.05 seconds, about 2 seconds. Fl::wait also handles events, which a
    // plain sleep would not do.
    for (int i = 0; i < 40 && !window->visible(); ++i) Fl::wait(0.05);
    // Relies on the tabs being the first child of the main window. If the layout changes, the cast
    // gives null and the next check stops the test.
    auto* tabs = dynamic_cast<Fl_Tabs*>(window->child(0));
    ASSERT_NE(tabs, nullptr);
    // Finds the second tab by asking which sheet lies under each x, so the test does not depend on
    // the font or the length of the labels. If no x fits, x ends at the width and the check below
    // fails.
    int x = 0;
    while (x < tabs->w() && tabs->which(x, 10) != tabs->child(1)) ++x;
    ASSERT_LT(x, tabs->w());
    // Five pixels further in, so the click does not fall on the border between two tabs. The
    // position is set both in the window and on the screen.
    Fl::e_x = Fl::e_x_root = x + 5;
    Fl::e_y = Fl::e_y_root = 10;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, window);
    // The button is no longer held when the release arrives. FLTK switches the tab on the release,
    // so the press alone would not be enough.
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, window);
    toolkit.settle();
    // The first three checks ask the model, and the geometry below asks the window. A click that
    // changed just one of them would be caught.
    EXPECT_EQ(form.PageControl1->activePageIndex(), 1);
    EXPECT_TRUE(form.TimeSeries->visible());
    EXPECT_FALSE(form.GenOutput->visible());
    const Geometry g = readGeometry(toolkit.geometry(form, "FrictionForm"));
    ASSERT_TRUE(g.find("ActiveRow") && g.find("OpenSettingsBitBtn"));
    EXPECT_TRUE(g.find("ActiveRow")->shown);
    EXPECT_FALSE(g.find("OpenSettingsBitBtn")->shown);
}

TEST_F(Window, VegetationMapsOfTheVostokTab) {
    // The present map is saved at the zoom it starts with and again at zoom item 0, which is 1.
    // The time is then set beyond the range before the click on the intermediate map.
    const ProgramResult result = play(
        openAndBuild + std::vector<std::string>{"click FrictionForm.LoadVostokDataButton",
                                                "image FrictionForm.PresentVegImage present.bmp",
                                                "select FrictionForm.ZoomFactorPP 0",
                                                "image FrictionForm.PresentVegImage present1.bmp",
                                                "track FrictionForm.SelectVostokTime 1", "dump d1.txt",
                                                "set FrictionForm.DisplTime -300000",
                                                "click FrictionForm.IntermediateVeg", "dump d2.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    // This box refuses the input without ending the script, so the status is 0 and the dump after
    // it exists.
    EXPECT_EQ(result.out, "MESSAGEBOX [ERROR: vostok Time] Time must be between 0 and -260'000 -> OK\n");
    // K 40, 20 / 30, 40: the scale is 41; w = 500 K div 41.
    auto colour = [](int k) {
        // The scale is the largest capacity plus 1, as with the densities. K 20 gives 10000 / 41 =
        // 243 and stays green. K 30 gives 365, and 365 + 6 = 371 leaves 115 of red after 256. K 40
        // gives 487 and a red of 237.
        const int w = 500 * k / 41;
        return w < 251 ? Rgb{0, w, 0} : Rgb{(w + 6) % 256, 250, 0};
    };
    const std::vector<std::vector<Rgb>> present = {{colour(40), colour(20)}, {colour(30), colour(40)}};
    EXPECT_EQ(colour(20).g, 243);
    EXPECT_EQ(dir.read("present.bmp"), bmpOfCells(present, 2));
    EXPECT_EQ(dir.read("present1.bmp"), bmpOfCells(present, 1));
    auto d1 = dump("d1.txt");
    // One step of the track bar is a hundredth of the 260'000 years, 2600, counted backwards from
    // the present.
    EXPECT_EQ(d1["FrictionForm.DisplTime.Text"], "-2600");
    EXPECT_EQ(d1["FrictionForm.VostokPalette.Height"], "500");
    EXPECT_EQ(d1["FrictionForm.VostokGraphic.Series0.Colour"], "255,0,0");
    // The refused time must leave the intermediate map as the track bar had drawn it.
    EXPECT_EQ(dump("d2.txt")["FrictionForm.IntermediateVeg.Picture"], d1["FrictionForm.IntermediateVeg.Picture"]);
}

TEST_F(Window, WorkflowButtonsAreIgnoredWhileTheEngineRuns) {
    // The three lines that start with "during" are given before the run and take effect while it
    // is going on. The two clicks are then refused, and the edit is accepted.
    const ProgramResult result =
        play(openAndBuild + std::vector<std::string>{"during click FrictionForm.LoadData",
                                                     "during click OutputsViewer.CarrCapButton",
                                                     "during set FrictionForm.GenerateBMPEdit1 7",
                                                     "click FrictionForm.RunSimul", "dump d1.txt",
                                                     "click FrictionForm.LoadData", "dump d2.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "IGNORED click FrictionForm.LoadData (busy)\n"
              "IGNORED click OutputsViewer.CarrCapButton (busy)\n");
    auto d1 = dump("d1.txt");
    EXPECT_EQ(d1["FrictionForm.GenerateBMPEdit1.Text"], "7");  // an edit stays in reach
    // Had the ignored click rebuilt the world, the history would be gone and the label would read
    // as it does in the second dump.
    EXPECT_EQ(d1["FrictionForm.LabelCoalescentSimulStatus.Caption"], "Ready to simulate genetics");
    // The same click after the run is accepted. Building the world again drops the history, so
    // genetics have to wait for another run.
    EXPECT_EQ(dump("d2.txt")["FrictionForm.LabelCoalescentSimulStatus.Caption"], "No demographic database available");
}

TEST_F(Window, AMissingCellIsDrawnAsSea) {
    // Replaces the fixture's map with one whose south-west cell holds the nodata value. The source
    // cell in the north-west keeps its class.
    dir.write("present.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n1 2\n-9999 1\n");
    const ProgramResult result = play(openAndBuild + std::vector<std::string>{
                                          "click FrictionForm.RunSimul", "image OutputsViewer.OutputImage map.bmp",
                                          "mouse OutputsViewer.OutputImage 1 5 move", "dump d.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Picture map = readBmp(dir.read("map.bmp"));
    // The pixel loop below reads up to row 7, so a picture of another size must stop the test
    // first.
    ASSERT_EQ(map.width, 8);
    // The south-west cell at zoom 4 covers the rows 4 to 7 and the columns 0 to 3. The mouse
    // position 1 5 of the script falls into it too.
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(map.at(x, y), 0x0000FFu) << x << "," << y;  // sea blue
    auto d = dump("d.txt");
    EXPECT_EQ(d["OutputsViewer.NbActiveCells.Caption"], "3");
    // Pointing at the sea gives a density of 0, not an error or the value of the cell shown
    // before.
    EXPECT_EQ(d["OutputsViewer.CellDensity.Caption"], "0");
}

TEST_F(Window, RightClickDrawsTheImmigrationDirection) {
    // Item 3 is zoom 4, the zoom already in use, so the second picture differs from the first by
    // the line alone.
    const ProgramResult result = play(openAndBuild + std::vector<std::string>{
                                          "click FrictionForm.RunSimul", "mouse OutputsViewer.OutputImage 1 1 right",
                                          "image OutputsViewer.OutputImage line.bmp", "dump d.txt",
                                          "select OutputsViewer.ImmZoomFact 3",
                                          "image OutputsViewer.OutputImage again.bmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    // At generation 3 the north-west cell received its one immigrant from
    // the east: a line 20 cells long to the east from its top-left corner.
    auto d = dump("d.txt");
    EXPECT_EQ(d["OutputsViewer.DirectionX"], "20");
    EXPECT_EQ(d["OutputsViewer.DirectionY"], "0");
    const Picture line = readBmp(dir.read("line.bmp"));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(line.at(x, 0), 0xFF0000u) << x;  // red
    const Rgb first = levelColour(10, 13);  // against the screen legend's 12 + 1
    // The row below the line keeps the colour of the cell. Picture::at returns red in the high
    // byte, so the three parts are put together in that order.
    EXPECT_EQ(line.at(0, 1), static_cast<std::uint32_t>(first.b | first.g << 8 | first.r << 16));
    // The next redraw has no line.
    std::vector<std::vector<Rgb>> colour(2, std::vector<Rgb>(2));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) colour[r][c] = levelColour(handDensities[3][r][c], 13);
    EXPECT_EQ(dir.read("again.bmp"), bmpOfCells(colour, 4));
}

// The 5 x 5 square world of the genetic tests (its north-east corner
// missing), two samples, one DNA block.
TEST_F(Window, GeneticSimulationsFromTheWindow) {
    // These files replace those of the 2 x 2 world where the names are the same; square.txt is the
    // settings file for this test.
    for (const char* file : {"square.txt", "square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
        dir.copyFixture(std::string("landscape/genetics/") + file);
    dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
    dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
    dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
    dir.write("square.txt", dir.read("square.txt") +
                                "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\nArrivalCellFile = p.col\n");
    // The same steps are played twice, first with a key missing and then with it added. The button
    // for the genetic simulation is the sixth line, which is the number in the expected error.
    const std::vector<std::string> steps = {"dialog BrowseProjectDialog square.txt", "click FrictionForm.OpenSettingsBitBtn",
                                            "click FrictionForm.LoadData",           "click FrictionForm.RunSimul",
                                            "check FrictionForm.CheckBoxCoalTree 1", "click FrictionForm.ButtonSimulGenetdata",
                                            "click FrictionForm.ButtonMRCAMaps",     "click FrictionForm.ButtonDrawCoalescentMap",
                                            "dump dump.txt"};
    // Without GenotypicData the genetic simulation fails with the reason and
    // the script ends there.
    ProgramResult failed = play(steps);
    // Building and running the world succeed without the key, so the output holds one box, from
    // the genetic step.
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out,
              "MESSAGEBOX [ERROR: genetic simulation] The parameter 'GenotypicData' is not defined in the inputfile! "
              "-> OK\n");
    EXPECT_EQ(failed.err, "ERROR line 6: The parameter 'GenotypicData' is not defined in the inputfile!\n");
    EXPECT_FALSE(dir.exists("dump.txt"));

    // Adds the missing key to the file extended above, so nothing else differs between the two
    // plays.
    dir.write("square.txt", dir.read("square.txt") + "GenotypicData = 0\n");
    ProgramResult done = play(steps);
    ASSERT_EQ(done.status, 0) << done.err;
    auto d = dump();
    EXPECT_EQ(d["FrictionForm.LabelCoalescentSimulStatus.Caption"], "Simulations are over!");
    // The counter of the simulations is hidden again once they are over.
    EXPECT_EQ(d["FrictionForm.LabelNumberOfGenetSimul.Visible"], "0");
    EXPECT_EQ(d["FrictionForm.ButtonMRCAMaps.Enabled"], "1");
    EXPECT_EQ(d["MapViewer1.Caption"], "MRCA Distribution Map");
    EXPECT_EQ(d["MapViewer2.Caption"], "Number of Coalescent Events Map");
    // Coalescence zoom 3 from the combo box's third item: 15 x 15 pixels.
    EXPECT_EQ(d["MapViewer1.ImageFrictionAndPaths.Width"], "15");
    EXPECT_EQ(d["FrictionForm.CoalescenceImage.Height"], "15");
    EXPECT_TRUE(dir.exists("GeneticsOutput/square_s_2.omp"));
    // Two simulations were asked for and the tree box was ticked, so there is one picture for
    // each, numbered from 1.
    for (const char* picture : {"GeneticsOutput/square_s_CoalTree_1.bmp", "GeneticsOutput/square_s_CoalTree_2.bmp"}) {
        const Picture tree = readBmp(dir.read(picture));
        EXPECT_EQ(tree.width, 15);
        // The last pixel of the top row. At 3 pixels a cell, columns 12 to 14 belong to the fifth
        // cell.
        EXPECT_EQ(tree.at(14, 0), 0x0000FFu) << picture;  // the missing north-east cell
    }
}

// Opening other settings changes EndTime while the world and its history stay those of the earlier
// run. Generations past the stored ones must count as empty.
TEST_F(Window, AnotherEndTimeReadsNothingBeyondTheStoredHistory) {
    dir.write("longer.txt", settingsText("", 6));
    dir.write("none.txt", settingsText("", 0));
    // LoadData is not clicked after the new files are opened, so the history still ends at
    // generation 3 while EndTime becomes 6 and later 0. Switching the display to item 1 and back
    // makes the viewer draw again under the new EndTime.
    const ProgramResult result = play(
        openAndBuild + std::vector<std::string>{"click FrictionForm.RunSimul", "dialog BrowseProjectDialog longer.txt",
                                                "click FrictionForm.OpenSettingsBitBtn", "select FrictionForm.ActiveCol 1",
                                                "select OutputsViewer.DisplayChoiceRadioGroup1 1",
                                                "select OutputsViewer.DisplayChoiceRadioGroup1 0",
                                                "set FrictionForm.GenerateBMPEdit1 1",
                                                "check FrictionForm.GenerateBMPCheckBox1 1",
                                                "click FrictionForm.GenerateDensityBitmapButton", "dump d.txt",
                                                "dialog BrowseProjectDialog none.txt",
                                                "click FrictionForm.OpenSettingsBitBtn",
                                                "click OutputsViewer.ArrivalButton",
                                                "image MapViewer1.ImageFrictionAndPaths arrival.bmp"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto d = dump("d.txt");
    // The cumulative curve of the north-east cell stays at its total of
    // generation 3 up to the new EndTime.
    EXPECT_EQ(d["FrictionForm.Cumul_Dens_chart.Series0.Points"], "0:0 1:2 2:7 3:15 4:15 5:15 6:15");
    // The title names the new EndTime, but the total is the 15 people counted up to generation 3.
    EXPECT_EQ(d["FrictionForm.Cumul_Dens_chart.Title"], "Number of people after 6 generations: 15");
    EXPECT_EQ(d["FrictionForm.ScaleMaximum"], "1");  // the legend's maximum at generation 6 is 0, + 1
    const std::vector<std::vector<Rgb>> white(2, std::vector<Rgb>(2, Rgb{255, 255, 255}));
    // Step 1 is smaller than 6, so the series is drawn as usual. At generation 6 there is nobody
    // to show, and density 0 is white.
    EXPECT_EQ(dir.read("bmp/density_g6.bmp"), bmpOfCells(white, 4));
    // EndTime 0: the north-west cell, reached at the start, is white; the
    // others, not reached by then, take the colour of the cells never reached.
    const Rgb never{255, 160, 0};
    // By the history the other cells were reached at 1, 1 and 3, which is later than EndTime 0.
    // The scale would divide by EndTime, so 0 is the case to watch when the arrival colours are
    // changed.
    EXPECT_EQ(dir.read("arrival.bmp"), bmpOfCells({{Rgb{255, 255, 255}, never}, {never, never}}, 4));
}

}  // namespace
