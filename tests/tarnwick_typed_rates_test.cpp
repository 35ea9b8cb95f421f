// Tarnwick --script typing rates and counts into the window's edits that
// read, but that the run refuses (a growth rate below its model's bound, a
// migration rate outside [0, 1], ...): the refusal names the edit the value
// was typed into, by what the window shows beside it, and the setting it
// stands for; a value the edit still shows from the settings file is named
// by the file's line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_square.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using Keys = test_support::SettingsKeys;
using Lines = std::vector<std::string>;

const Lines Built = {"dialog BrowseProjectDialog world.txt", "click FrictionForm.OpenSettingsBitBtn",
                     "click FrictionForm.LoadData"};

// The square world of the genetic tests with the keys changed, played up to
// Build World, then `typed` set into edits, then `step` clicked.
ProgramResult typedRun(const ScratchDir& dir, const Keys& changes, const Lines& typed, const Lines& step) {
    for (const char* file : {"square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
        dir.copyFixture(std::string("landscape/genetics/") + file);
    dir.write("world.txt", test_support::settingsText(test_support::squareKeysWith(changes)));
    dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
    dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
    dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
    Lines script = Built;
    script.insert(script.end(), typed.begin(), typed.end());
    script.insert(script.end(), step.begin(), step.end());
    return test_support::playScript(dir, script);
}

const Keys TwoLayers = {{"DoublePopulationMode", "1"}, {"ChosenDemographicModel", "21"}, {"GrowthRate_P2", "0.5"},
                        {"MigrationRate_P2", "0.1"},   {"MigrRate_P1_to_P2", "0"},       {"MigrRate_P2_to_P1", "0"},
                        {"Veg2K_P2_File", "k_list.txt"}, {"Veg2F_P2_File", "f_list.txt"}};

TEST(TypedRates, ARefusedValueIsNamedByTheEditItWasTypedInto) {
    const std::string run = "Problem when simulating world: ";
    const Lines atRun = {"click FrictionForm.RunSimul"};
    const Lines atGenetics = {"click FrictionForm.ButtonSimulGenetdata"};
    const std::string uncapped = "0 or more: the demographic model 1 grows a cell towards its carrying capacity "
                                 "without a cap, and below 0 a cell above its capacity grows away from it";
    const std::string logistic = "0 or more: the demographic model 21 grows each population logistically towards its "
                                 "carrying capacity, and below 0 a cell above its capacity grows away from it";
    struct Case {
        const char* what;
        Keys keys;
        Lines typed, step;
        std::string message;  // of the step's last line
    };
    const std::vector<Case> cases = {
        {"a growth rate of -2", {}, {"set FrictionForm.GrowthREditOnePop -2"}, atRun,
         run + "The edit 'Growth rate' (GrowthRate) holds '-2', which is not " + uncapped},
        {"a migration rate of 5", {}, {"set FrictionForm.MigrMaxEditOnePop 5"}, atRun,
         run + "The edit 'Migration rate' (MigrationRate) holds '5', which is not within [0, 1]"},
        {"a migration rate that does not read", {}, {"set FrictionForm.MigrMaxEditOnePop 0.1x"}, atRun,
         run + "The edit 'Migration rate' (MigrationRate) holds '0.1x', which is not a finite decimal number"},
        {"a generation time of -25", {}, {"set FrictionForm.GenerationDuration -25"}, atRun,
         run + "The edit 'Generation time (years)' (GenerationTime) holds '-25', which is not within [0, "
               "2147483647]"},
        {"a growth rate of P2 of -0.5", TwoLayers, {"set FrictionForm.EditGrowthRate_Neol -0.5"}, atRun,
         run + "The edit 'Growth rate' (GrowthRate_P2) holds '-0.5', which is not " + logistic},
        {"an admixture rate of 1.5", TwoLayers, {"set FrictionForm.MigrRateFromMesolEdit 1.5"}, atRun,
         run + "The edit 'P1 to P2' (MigrRate_P1_to_P2) holds '1.5', which is not within [0, 1]"},
        {"no generation for the walk", {}, {"click FrictionForm.RunSimul", "set FrictionForm.EditMaxsimGenCoal 0"},
         atGenetics,
         "The edit 'Max. generations' (MaxNumGenerations) holds '0', which is not within [1, 2147483647]"},
        {"-1 simulations", {}, {"click FrictionForm.RunSimul", "set FrictionForm.EditNumSimulations -1"}, atGenetics,
         "The edit 'Number of simulations' (NumGeneticSimulations) holds '-1', which is not within [0, "
         "2147483647]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDir dir;
        const ProgramResult result = typedRun(dir, c.keys, c.typed, c.step);
        EXPECT_EQ(result.status, 1) << result.out;
        const std::size_t line = Built.size() + c.typed.size() + c.step.size();
        EXPECT_EQ(result.err, "ERROR line " + std::to_string(line) + ": " + c.message + "\n");
    }
}

TEST(TypedRates, AValueTheEditStillShowsIsTheFilesAndNamedByItsLine) {
    // The file's -2 is shown as "-2.0000": the edit left alone, or typed
    // back to what it showed, hands the file's value on.
    const Keys minus2 = {{"GrowthRate", "-2"}};
    const int line = test_support::settingsLineOf(test_support::squareKeysWith(minus2), "GrowthRate");
    const std::string message = "ERROR line 5: Problem when simulating world: The parameter 'GrowthRate' of the "
                                "settings file has the value '-2', which is not 0 or more: the demographic model 1 "
                                "grows a cell towards its carrying capacity without a cap, and below 0 a cell above "
                                "its capacity grows away from it (line " +
                                std::to_string(line) + " of 'world.txt')\n";
    for (const Lines& typed : {Lines{}, Lines{"set FrictionForm.GrowthREditOnePop -2.0000"}}) {
        const ScratchDir dir;
        const Lines step = typed.empty() ? Lines{"dump d.txt", "click FrictionForm.RunSimul"}
                                         : Lines{"click FrictionForm.RunSimul"};
        const ProgramResult result = typedRun(dir, minus2, typed, step);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, message);
        if (typed.empty()) {
            EXPECT_NE(dir.read("d.txt").find("GrowthREditOnePop.Text=-2.0000\n"), std::string::npos);
        }
    }
}

}  // namespace
