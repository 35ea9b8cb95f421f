/*
 * Checks the round trip of a settings file through the main window's controls. Most cases write a
 * file, open it with a script as a user would, look at the controls, call the writing routines and
 * read World.Settings again. Two cases go on to build the world and run it from copied fixtures,
 * to show that the values used are the file's and not the rounded ones in the boxes. Failures are
 * recognised by the script's result, the error stream and the log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/script_player.h"
#include "support/tarnwick_window.h"
#include "ui/friction_form.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {
namespace {

// The main window over a settings file written for each case; the log goes
// to the scratch directory.
struct SettingsControls : ::testing::Test, test_support::TarnwickWindow {
    SettingsControls() { form->show(); }

    // Builds a settings text of 27 lines that lacks just EndTime among the keys opening requires,
    // so callers add it through more or leave it out to test its absence. A key repeated in more
    // replaces the one above it. The failure cases expect line numbers 28 and 29 for the added
    // lines, so a line inserted here shifts them. The two values of 2 tell the output flags (not
    // 0) from the genetic flags (exactly 1).
    static std::string keys(int layers, const std::string& model, const std::string& more = "") {
        std::string text = "DoublePopulationMode = " + std::to_string(layers == 2) +
                           "\nGammaShapeParamAllCells = 2\nGammaScaleParamAllCells = 4\n"
                           "ChosenDemographicModel = " +
                           model +
                           "\nGrowthRate = 0.12346\nMigrationRate = 1.23456\nGrowthRate_P2 = 0.1\n"
                           "MigrationRate_P2 = 0.2\nMigrRate_P2_to_P1 = 0.3\nMigrRate_P1_to_P2 = 0.4\n"
                           "GenerationTime = 25\nRealBPTime = -1000\nFrictionChoice = 0\n"
                           "GenerateOutputMigrationBMP = 1\nGenerateOutputMDensityBMP = 2\n"
                           "GenerateOutputOccupationBMP = 0\nGenerateOutputMigrationASCII = 0\n"
                           "GenerateOutputMDensityASCII = 0\nGenerateOutputOccupationASCII = 1\n"
                           "SampleFile = a.sam\nGeneticFile = b.par\nNumGeneticSimulations = 3\n"
                           "MaxNumGenerations = 200\nNexusFile = 1\nGenealogiesFile = 2\nTauValue = 50\nAncestralSize = 0\n";
        return text + more;
    }
    // The script names the dialog's answer first, then clicks the button that opens the dialog.
    // The assertion leaves just this helper when it fails; the calling test goes on.
    void open(const std::string& text) {
        dir.write("s.txt", text);
        form->BrowseProjectDialog->fileName.clear();
        ASSERT_EQ(player.play({"dialog BrowseProjectDialog s.txt", "click FrictionForm.OpenSettingsBitBtn"}), 0)
            << err.str();
    }
    std::string stored(const char* key) { return form->World.Settings.getParameter(key, false).c_str(); }
};

TEST_F(SettingsControls, OneLayerValuesShowAndGoBackAsTheirTexts) {
    open(keys(1, "2", "EndTime = 300\nDynamicVegetationChangeTime = 40\n"));
    EXPECT_EQ(out.str(), "");
    // 0.12346 is rounded to 1.235e-01 and printed as 0.1235; 1.23456 becomes 1.235 and prints as
    // 1.2350.
    EXPECT_EQ(form->GrowthREditOnePop->text(), "0.1235");
    EXPECT_EQ(form->MigrMaxEditOnePop->text(), "1.2350");
    EXPECT_EQ(form->GenerationDuration->text(), "25");
    EXPECT_EQ(form->NbGeneration->text(), "300");
    EXPECT_EQ(form->DynamicVegetationEdit->text(), "40");
    // Code 2 is the second item, index 1, so the model-ID edit stays hidden.
    EXPECT_EQ(form->SelDemogModel->itemIndex(), 1);
    EXPECT_FALSE(form->ModelIDEdit->visible());
    EXPECT_TRUE(form->GenerateMigrationBMPCheckBox1->checked());
    EXPECT_TRUE(form->GenerateBMPCheckBox1->checked());  // output flags: not 0
    EXPECT_FALSE(form->GenerateOccupationBitmapCheckBox->checked());
    EXPECT_TRUE(form->GenerateOccupationAsciiCheckBox->checked());
    EXPECT_TRUE(form->CheckBoxNexus->checked());
    EXPECT_FALSE(form->CheckBoxGenealogy->checked());  // genetic flags: exactly 1
    EXPECT_EQ(form->EditNumSimulations->text(), "3");
    EXPECT_EQ(form->EditTauvalue->text(), "50");
    EXPECT_EQ(form->Editancestralsize->text(), "0");
    EXPECT_TRUE(form->GroupBox14->visible());
    EXPECT_FALSE(form->TabSheetMigrInterdeme->visible());

    // The boxes round; what goes back is the file's own text.
    EXPECT_EQ(form->updateNumericSettings(), 1);
    EXPECT_EQ(stored("GrowthRate"), "0.12346");
    EXPECT_EQ(stored("MigrationRate"), "1.23456");
    EXPECT_EQ(stored("GenerationTime"), "25");
    EXPECT_EQ(stored("ChosenDemographicModel"), "2");
    // The file has 2; the checked box writes 1.
    EXPECT_EQ(stored("GenerateOutputMDensityBMP"), "1");
    EXPECT_EQ(stored("GenerateOutputOccupationASCII"), "1");
    EXPECT_EQ(stored("RealBPTime"), "-1000");
    EXPECT_EQ(form->updateNumericGeneticSettings(), 1);
    EXPECT_EQ(stored("NumGeneticSimulations"), "3");
    // The file has 2 here too, but a genetic flag of 2 shows unchecked and so goes back as 0.
    EXPECT_EQ(stored("GenealogiesFile"), "0");
    EXPECT_EQ(stored("NexusFile"), "1");
    EXPECT_EQ(stored("SampleFile"), "a.sam");

    // Code 3 with one layer goes through the model-ID edit.
    open(keys(1, "3", "EndTime = 300\n"));
    // The window is reused for a second file, so this also shows that the model-ID edit, hidden by
    // the first one, becomes visible again.
    EXPECT_EQ(form->SelDemogModel->itemIndex(), 3);
    EXPECT_TRUE(form->ModelIDEdit->visible());
    EXPECT_EQ(form->ModelIDEdit->text(), "3");
    form->updateNumericSettings();
    EXPECT_EQ(stored("ChosenDemographicModel"), "3");
    // No item selected stores 0.
    form->SelDemogModel->setItemIndex(-1);
    form->updateNumericSettings();
    EXPECT_EQ(stored("ChosenDemographicModel"), "0");
}

// Rates with more digits than their boxes show reach the World as the
// settings file wrote them, after Build World and after RUN; only a typed
// text replaces one. The island fixture's 0.0078125 (0.0078 in its box)
// then moves one migrant of 128 each way.
TEST_F(SettingsControls, ValuesWithMoreDigitsThanTheBoxesShowReachTheWorldUnchanged) {
    dir.copyFixture("landscape/genetics", ".");
    dir.write("places.col", "0\n");
    // Completes the fixtures with keys they are combined with in this test: the six output flags
    // are off, and the arrival cells come from the file written just above.
    const std::string flags =
        "GenerateOutputMigrationBMP = 0\nGenerateOutputMDensityBMP = 0\nGenerateOutputOccupationBMP = 0\n"
        "GenerateOutputMigrationASCII = 0\nGenerateOutputMDensityASCII = 0\nGenerateOutputOccupationASCII = 0\n"
        "ArrivalCellFile = places.col\nSampleFile = none.sam\nGeneticFile = none.par\nNumGeneticSimulations = 1\n";
    // One fixture with its overriding values. The values are expected after Build World and again
    // after RUN; if typed is not empty, its lines are then played, the world is built once more
    // and afterTyping is expected.
    struct Case {
        const char* fixture;
        std::vector<std::pair<std::string, std::string>> values;  // key, text of the file
        std::vector<std::string> typed;                            // script lines typing into boxes
        std::vector<std::pair<std::string, std::string>> afterTyping;
    };
    // The values are chosen so that the box text would alter them: 0.00001 and 1.5e-05 both show
    // as 0.0000, which would stop migration if it were stored. The typed cases also list a value
    // that was not typed, to show that changing one box leaves the others at the file's text. The
    // two-layer case has to stay last, because the checks after the loop read its boxes.
    const std::vector<Case> cases = {
        {"island.txt",
         {{"MigrationRate", "0.0078125"}, {"GrowthRate", "0.123456789012345"}},
         {},
         {}},
        {"island.txt",
         {{"MigrationRate", "0.00001"}, {"GrowthRate", "0.3333333333333333"}},
         {"set FrictionForm.GrowthREditOnePop 0.25"},
         {{"GrowthRate", "0.25"}, {"MigrationRate", "0.00001"}}},
        {"layers.txt",
         {{"MigrationRate", "1.5e-05"},
          {"GrowthRate", "0.98765432109876"},
          {"MigrationRate_P2", "0.000049999"},
          {"GrowthRate_P2", "0.71828182845904"},
          {"MigrRate_P2_to_P1", "0.0078125"},
          {"MigrRate_P1_to_P2", "2.5e-7"}},
         {"set FrictionForm.MigrRateFromMesolEdit 0.5"},
         {{"MigrRate_P1_to_P2", "0.5"}, {"MigrRate_P2_to_P1", "0.0078125"}}},
    };
    for (const Case& c : cases) {
        std::string text = dir.read(c.fixture) + flags + "EndTime = 60\n";
        for (const auto& [key, value] : c.values) text += key + " = " + value + "\n";
        dir.write("t.txt", text);
        // Compares the stored text and the number read from it. The text shows that the spelling
        // survived, such as 1.5e-05, and the number can be compared exactly because both sides
        // start from the same digits.
        const auto expectInWorld = [&](const std::vector<std::pair<std::string, std::string>>& values,
                                       const char* when) {
            for (const auto& [key, value] : values) {
                EXPECT_EQ(stored(key.c_str()), value) << c.fixture << " " << key << " " << when;
                EXPECT_EQ(form->World.Settings.getdoubleParameter(key.c_str(), true), std::strtod(value.c_str(), nullptr))
                    << c.fixture << " " << key << " " << when;
            }
        };
        ASSERT_EQ(player.play({"dialog BrowseProjectDialog t.txt", "click FrictionForm.OpenSettingsBitBtn",
                               "click FrictionForm.LoadData"}),
                  0)
            << err.str();
        expectInWorld(c.values, "after Build World");
        // RUN is played on its own, so that the check before it sees the settings as Build World
        // left them.
        ASSERT_EQ(player.play({"click FrictionForm.RunSimul"}), 0) << err.str();
        expectInWorld(c.values, "after RUN");
        if (!c.typed.empty()) {
            ASSERT_EQ(player.play(c.typed), 0) << err.str();
            // A typed text reaches the settings when the world is built again, not at the moment
            // of typing.
            ASSERT_EQ(player.play({"click FrictionForm.LoadData"}), 0) << err.str();
            expectInWorld(c.afterTyping, "after typing");
        }
    }
    EXPECT_EQ(form->MigrMaxEdit->text(), "0.0000");  // the box still rounds
    // 0.0078125 has more digits than the box shows, yet the loop has just found it unrounded in
    // the settings.
    EXPECT_EQ(form->MigrRateFromNeolEdit->text(), "0.0078");
    EXPECT_EQ(out.str(), "");
}

TEST_F(SettingsControls, TheIslandFixtureMovesMigrants) {
    dir.copyFixture("landscape/genetics", ".");
    dir.write("places.col", "0\n");
    dir.write("t.txt", dir.read("island.txt") +
                           "GenerateOutputMigrationBMP = 0\nGenerateOutputMDensityBMP = 0\n"
                           "GenerateOutputOccupationBMP = 0\nGenerateOutputMigrationASCII = 0\n"
                           "GenerateOutputMDensityASCII = 0\nGenerateOutputOccupationASCII = 0\n"
                           "ArrivalCellFile = places.col\nSampleFile = none.sam\nGeneticFile = none.par\n"
                           "NumGeneticSimulations = 1\nEndTime = 40\n");
    ASSERT_EQ(player.play({"dialog BrowseProjectDialog t.txt", "click FrictionForm.OpenSettingsBitBtn",
                           "click FrictionForm.LoadData", "click FrictionForm.RunSimul"}),
              0)
        << err.str();
    // The box shows the rounded rate; with it the product below would be 128 x 0.0078 = 0.9984 and
    // not 1.
    EXPECT_EQ(form->MigrMaxEditOnePop->text(), "0.0078");
    // n m = 128 x 0.0078125 = 1: one migrant leaves each full island for the
    // other every generation.
    const std::string text = log();
    const std::size_t at = text.find("Mean number of migrants, layer 0 : ");
    // Stops the test when the line is absent, since the position is used for substr next.
    ASSERT_NE(at, std::string::npos) << text;
    // 35 is the length of the searched label, so the text starts at the number; stod reads that
    // and ignores the rest of the log. A change to the label needs a change here.
    EXPECT_EQ(std::stod(text.substr(at + 35)), 1.0) << text.substr(at);
}

TEST_F(SettingsControls, EveryTwoLayerCodeIsStoredBackUnchanged) {
    // Codes below 21 name no two-layer item: each shows as "Others ...".
    for (const char* code : {"1", "2", "3", "4", "5", "22", "77"}) {
        // The same window opens one file after another, so each code also has to replace the one
        // left in the edit by the file before.
        open(keys(2, code, "EndTime = 300\n"));
        EXPECT_EQ(form->SelDemogModel->itemIndex(), 3) << code;
        EXPECT_EQ(form->ModelIDEdit->text(), code);
        form->updateNumericSettings();
        EXPECT_EQ(stored("ChosenDemographicModel"), code);
    }
    EXPECT_EQ(form->SelDemogModel->items()[1], "5. Two populations with competition density-dependant");
    EXPECT_TRUE(form->TwoPopGroupBox->visible());
    EXPECT_FALSE(form->OnePopGroupBox->visible());
    EXPECT_FALSE(form->CheckBoxCoalTree->enabled());
    EXPECT_TRUE(form->TabSheetMigrInterdeme->visible());
    EXPECT_EQ(form->MigrRateFromMesolEdit->text(), "0.4000");
    // Acts as the user's choice and runs SelDemogModelChange, which hides the edit and enables
    // RunSimul. The code now comes from the item, 1 + 21 = 22, and no longer from the 77 still in
    // the edit.
    form->SelDemogModel->userSelect(1);
    EXPECT_FALSE(form->ModelIDEdit->visible());
    EXPECT_TRUE(form->RunSimul->enabled());
    form->updateNumericSettings();
    EXPECT_EQ(stored("ChosenDemographicModel"), "22");
    // The box shows 0.4000, but the untouched edit gives back the file's 0.4.
    EXPECT_EQ(stored("MigrRate_P1_to_P2"), "0.4");
}

// Covers both directions: bad files stop the opening, and bad edit texts make the writing routines
// throw. Each case differs from a readable file in one key, so the reason can be tied to it.
TEST_F(SettingsControls, AFailureNamesTheKeyOrTheTextAndStopsTheStep) {
    // A required key missing or a value that does not read stops Open
    // Settings with the reason; the log keeps its one line.
    const struct {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"EndTime missing", keys(1, "2"), "The parameter 'EndTime' is not defined in the inputfile!"},
        {"FrictionChoice 3", keys(1, "1", "EndTime = 70\nFrictionChoice = 3\n"),
         "The parameter 'FrictionChoice' of the settings file has the value '3', which is not 0, 1 or 2"},
        {"GenerationTime 25.5", keys(1, "1", "EndTime = 70\nGenerationTime = 25.5\n"),
         "The parameter 'GenerationTime' of the settings file has the value '25.5', which is not a decimal integer"},
        {"EndTime abc", keys(1, "1", "EndTime = abc\n"),
         "The parameter 'EndTime' of the settings file has the value 'abc', which is not a decimal integer within an int (line 28 of 's.txt')"},
        {"GrowthRate 0.1x", keys(1, "1", "EndTime = 70\nGrowthRate = 0.1x\n"),
         "The parameter 'GrowthRate' of the settings file has the value '0.1x', which is not a finite decimal number (line 29 of 's.txt')"},
        {"NumGeneticSimulations abc", keys(1, "1", "EndTime = 70\nNumGeneticSimulations = abc\n"),
         "The parameter 'NumGeneticSimulations' of the settings file has the value 'abc'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("s.txt", c.text);
        // Emptied for each case, so that a message from the case before cannot satisfy the search.
        err.str("");
        EXPECT_EQ(player.play({"dialog BrowseProjectDialog s.txt", "click FrictionForm.OpenSettingsBitBtn"}), 1);
        EXPECT_NE(err.str().find("ERROR line 2: Problem when loading project file: " + c.reason), std::string::npos)
            << err.str();
    }
    EXPECT_NE(log().find(" ERROR: {TFrictionForm::updateGraphicSettings()} [unable to update grpahic settings]\n"),
              std::string::npos);
    // An edit that holds no integer fails the writing routine.
    open(keys(1, "1", "EndTime = 70\n"));
    // The text differs from the 70 that was shown, so it counts as typed and has to read as an
    // integer.
    form->NbGeneration->setText("12a");
    EXPECT_THROW(form->updateNumericSettings(), std::exception);
    // NbGeneration still holds 12a, but the genetic routine does not read it; the exception comes
    // from this edit.
    form->EditNumSimulations->setText("x");
    EXPECT_THROW(form->updateNumericGeneticSettings(), std::exception);
    EXPECT_NE(log().find(" ERROR: {TFrictionForm::updateNumericSettings()} [unable to update numeric settings]\n"),
              std::string::npos);
    EXPECT_NE(log().find(" ERROR: {TFrictionForm::updateNumericGeneticSettings()} [unable to update genetic "
                         "numeric settings]\n"),
              std::string::npos);
}

TEST_F(SettingsControls, DependentControlsFollowTheirHandlers) {
    // Enabled first, because otherwise the check below would pass without the handler having run.
    // The same is done before the radio group is changed.
    form->RunSimul->setEnabled(true);
    form->NbGeneration->setText("12");
    EXPECT_FALSE(form->RunSimul->enabled());
    form->RunSimul->setEnabled(true);
    form->StaticDynamRadioGroup->setItemIndex(1);
    EXPECT_TRUE(form->DynamicVegetationEdit->enabled());
    EXPECT_FALSE(form->RunSimul->enabled());
    form->StaticDynamRadioGroup->setItemIndex(0);
    EXPECT_FALSE(form->DynVegLabel2->enabled());
    // The coalescence zoom by item, 4 without one.
    for (auto [index, zoom] : {std::pair{0, 1}, {5, 6}, {6, 8}, {7, 10}, {-1, 4}}) {
        // The first items go up by one, so index 5 gives 6; after that the zoom is 8 and 10. Index
        // -1 stands for no selection.
        form->ComboBoxZoomFactorCoalescence->userSelect(index);
        EXPECT_EQ(form->CoalescenceZoom, zoom);
    }
    // A refresh rate that does not read is refused as it is typed.
    err.str("");
    // The script itself fails with 1, and its message names the edit by its caption and quotes the
    // text that was refused.
    EXPECT_EQ(player.play({"set FrictionForm.EditRefreshRateCoalescence 1x"}), 1);
    EXPECT_EQ(err.str(), "ERROR line 1: The edit 'Refresh every ... generations' holds '1x', which is not a decimal "
                         "integer of 1 or more\n");
}

}  // namespace
}  // namespace tarnwick
