// Tarnwick --script on the 5 x 5 square world with bad input, one case a
// row: each failed step ends the script with status 1 and its reason on
// standard error, and leaves no project file of the run behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_square.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

// The square world's settings with a sample file, a genetic data file and
// two genetic simulations; a key given "" is left out.
std::string settingsWith(const std::map<std::string, std::string>& changes) {
    return test_support::settingsText(test_support::squareKeysWith(changes));
}

const std::vector<std::string> wholeRun = {"dialog BrowseProjectDialog world.txt",
                                           "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
                                           "click FrictionForm.RunSimul", "click FrictionForm.ButtonSimulGenetdata"};

// The rows below fill this aggregate by position, so the order of the fields is part of every
// table. settings and files have the same type: exchanging them in a row still compiles, and a
// settings key would then be written as a file name.
struct BadInput {
    const char* name;
    // An empty string means different things in the two maps: here it drops the key from the
    // settings, while in files it writes a file with no content.
    std::map<std::string, std::string> settings;
    // Files written over the fixture's (name, content).
    std::map<std::string, std::string> files;
    // The message standard error must hold.
    const char* message;
    // A row of four values runs the whole workflow through this default. A fifth value replaces
    // it, as in the rows that open another settings file than world.txt and stop at LoadData.
    std::vector<std::string> script = wholeRun;
};

struct Square : ::testing::Test {
    // Googletest builds a new Square for each TEST_F, so no test sees another's files. The rows
    // inside one test do share this directory, which is why the loops below put back or remove
    // what an earlier row left.
    ScratchDir dir;
    // Lays down input that runs to the end, so that a row's own change is the one reason for its
    // failure. Googletest calls this before each test; the genetic test also calls it by hand
    // before each row.
    void SetUp() override {
        for (const char* file : {"square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        // The count of samples comes first, then a line for each. The second field is its number
        // of genes, 8 + 6 = 14, the number the "loci beyond the machine" row expects in its
        // message; the last two are its position, which must lie on the 5 x 5 map.
        dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
        dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
    }
    // Writes the settings anew on each call, then the row's files on top, and runs the script. It
    // restores nothing: a file replaced by one row stays replaced for the next unless the caller
    // copies the good one back first.
    ProgramResult play(const BadInput& c) {
        dir.write("world.txt", settingsWith(c.settings));
        for (const auto& [name, content] : c.files) dir.write(name, content);
        return test_support::playScript(dir, c.script);
    }
    std::vector<std::string> projects() const { return test_support::projectFiles(dir); }
};

// The control for the refusals below: the unchanged input has to succeed, or a failing row would
// say nothing about the value it changes. The two projects come from the two genetic simulations,
// numbered 1 and 2.
TEST_F(Square, TheWholeRunOfTheGoodInputEndsWithStatusZeroAndItsProjects) {
    const ProgramResult result = play({"good", {}, {}, ""});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(projects(), (std::vector<std::string>{"world_s_1.omp", "world_s_2.omp"}));
}

// Each failed step of the workflow: reading the settings, building the
// world, running it, and the genetic simulation.
TEST_F(Square, AFailedStepEndsTheScriptWithStatusOneAndItsReasonOnStandardError) {
    // The rows follow the workflow from a settings file that is not there to a genetic data file
    // whose first line says 2 while one #chromosome block follows. The position of the failed
    // command is left open here; the later tests pin it where it matters.
    const std::vector<BadInput> cases = {
        {"settings file missing", {}, {}, "Inputfile 'nowhere.txt' could not be opened!",
         {"dialog BrowseProjectDialog nowhere.txt", "click FrictionForm.OpenSettingsBitBtn",
          "click FrictionForm.LoadData"}},
        {"vegetation map missing", {{"PresVegetationFile", "nowhere.asc"}}, {}, "Cannot read the input vegetation map"},
        {"unknown demographic model", {{"ChosenDemographicModel", "99"}}, {}, "demographic model"},
        {"GenotypicData missing", {{"GenotypicData", ""}}, {}, "The parameter 'GenotypicData' is not defined"},
        {"chromosome announced, not described", {}, {{"g.par", "2\n#chromosome\n1\nDNA 30 0 0.01 0.6\n"}},
         "The genetic data file 'g.par' announces 2 chromosomes and describes 1"},
    };
    for (const BadInput& c : cases) {
        // The checks in the loop are EXPECTs, so a failing row does not stop the others, and this
        // trace puts the row's name on each failure.
        SCOPED_TRACE(c.name);
        // Removes the output an earlier row may have left, so that the check of projects() speaks
        // for this row alone.
        std::filesystem::remove_all(dir / "GeneticsOutput");
        const ProgramResult result = play(c);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // rfind from position 0 can match only at the start, so standard error has to open with
        // the error line; the message itself may stand anywhere after it.
        EXPECT_EQ(result.err.rfind("ERROR line ", 0), 0u) << result.err;
        EXPECT_EQ(projects(), std::vector<std::string>{});
    }
}

// Settings values that do not read whole, lie outside their meaning or are
// missing: refused naming the key, before the world is built. (A rate is
// checked as its edit box gives it back, so the value is named by its
// first digits only.)
TEST_F(Square, SettingsValuesOutsideTheirMeaningAreRefusedNamingTheKey) {
    // Rows that set DoublePopulationMode to 1 also give the second population's keys, so that the
    // bad rate is what gets refused and not a missing key. A GenerationTime of 2e9 reads as an
    // integer that fits an int, but two such generations already make 4000000000, above
    // 2147483647. For model 78, 500000000 x 10/3 is far above 1. Writing folder/x makes "folder" a
    // directory, which is then given as the settings file.
    const std::vector<BadInput> cases = {
        {"migration rate inf", {{"MigrationRate", "inf"}}, {}, "'MigrationRate' of the settings file has the value 'inf'"},
        {"migration rate 1e999", {{"MigrationRate", "1e999"}}, {}, "'MigrationRate' of the settings file has the value '1e999'"},
        {"migration rate 2147483647", {{"MigrationRate", "2147483647"}}, {},
         "'MigrationRate' of the settings file has the value '2147"},
        {"migration rate 5", {{"MigrationRate", "5"}}, {}, "'MigrationRate' of the settings file has the value '5"},
        {"migration rate -0.1", {{"MigrationRate", "-0.1"}}, {}, "which is not within [0, 1]"},
        {"two-population migration 4294967296",
         {{"DoublePopulationMode", "1"}, {"MigrationRate_P2", "4294967296"}, {"GrowthRate_P2", "0.5"},
          {"MigrRate_P1_to_P2", "0"}, {"MigrRate_P2_to_P1", "0"}, {"Veg2K_P2_File", "k_list.txt"},
          {"Veg2F_P2_File", "f_list.txt"}},
         {}, "'MigrationRate_P2' of the settings file has the value '429"},
        {"admixture -1e30",
         {{"DoublePopulationMode", "1"}, {"MigrationRate_P2", "0.1"}, {"GrowthRate_P2", "0.5"},
          {"MigrRate_P1_to_P2", "-1e30"}, {"MigrRate_P2_to_P1", "0"}, {"Veg2K_P2_File", "k_list.txt"},
          {"Veg2F_P2_File", "f_list.txt"},
          {"ChosenDemographicModel", "22"}},
         {}, "'MigrRate_P1_to_P2' of the settings file has the value '-1"},
        {"years beyond an int", {{"GenerationTime", "2e9"}}, {}, "do not fit the calendar of the run"},
        {"the diffusion model 78 on cells of 1", {{"ChosenDemographicModel", "78"}}, {},
         "The diffusion model 78 cannot work on this world: with a cell size of 1.000000 and a friction up to "
         "0.500000 its diffusion coefficient is 500000000.000000, and D x 10/3 must not exceed 1"},
        {"model code -2147483648", {{"ChosenDemographicModel", "-2147483648"}}, {},
         "'ChosenDemographicModel' of the settings file has the value '-2147483648'"},
        {"EndTime 4.5", {{"EndTime", "4.5"}}, {}, "'EndTime' of the settings file has the value '4.5'"},
        {"GenerationTime abc", {{"GenerationTime", "abc"}}, {}, "'GenerationTime' of the settings file has the value 'abc'"},
        {"NumGeneticSimulations abc", {{"NumGeneticSimulations", "abc"}}, {},
         "'NumGeneticSimulations' of the settings file has the value 'abc'"},
        {"MaxNumGenerations 0", {{"MaxNumGenerations", "0"}}, {},
         "'MaxNumGenerations' of the settings file has the value '0', which is not within [1, 2147483647]"},
        {"EndTime missing", {{"EndTime", ""}}, {}, "The parameter 'EndTime' is not defined in the inputfile!"},
        {"GrowthRate missing", {{"GrowthRate", ""}}, {}, "The parameter 'GrowthRate' is not defined in the inputfile!"},
        {"settings path a folder", {}, {{"folder/x", ""}}, "Inputfile 'folder' could not be opened!",
         {"dialog BrowseProjectDialog folder", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData"}},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "GeneticsOutput");
        const ProgramResult result = play(c);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Mean number"), std::string::npos);
        EXPECT_EQ(projects(), std::vector<std::string>{});
    }
    // An integer written as an integral real reads as that integer: 4e1 is 40.
    std::vector<std::string> withDump = wholeRun;
    // The dump comes after the whole run as a sixth command, so it shows the value the form holds
    // at the end.
    withDump.push_back("dump d.txt");
    const ProgramResult forty = play({"EndTime 4e1", {{"EndTime", "4e1"}}, {}, "", withDump});
    ASSERT_EQ(forty.status, 0) << forty.err;
    // The line feed belongs to the search: without it a value of 400 would also match.
    EXPECT_NE(dir.read("d.txt").find("FrictionForm.LastGeneration=40\n"), std::string::npos);
}

std::string mapHeader(const std::string& cols, const std::string& rows, const std::string& size) {
    return "ncols " + cols + "\nnrows " + rows + "\nxllcorner 0\nyllcorner 0\ncellsize " + size +
           "\nnodata_value -9999\n";
}

// Maps that cannot make a world: refused naming the map before anything is
// allocated for them.
TEST_F(Square, MapsThatCannotMakeAWorldAreRefusedNamingTheMap) {
    // Each row is ten characters long with its line feed, so substr(10) below drops exactly one.
    // That leaves 20 values, and the first one missing is value 21, at row 5, column 1.
    const std::string fiveRows = "5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n";
    // The 3000 x 3000 header announces 9000000 values over a file that holds one, so the refusal
    // has to come from comparing the two. /dev/zero never ends: a reader that went on to its end
    // would not return, which the timedOut check would report.
    const std::vector<BadInput> cases = {
        {"no column", {}, {{"square.asc", mapHeader("0", "5", "1")}},
         "The vegetation map 'square.asc' has a grid of 0 columns and 5 rows: a world needs at least one cell"},
        {"cell size 0", {}, {{"square.asc", mapHeader("5", "5", "0") + fiveRows}},
         "The vegetation map 'square.asc' has a cell size that is not above 0"},
        {"3000 x 3000 announced, one value given", {}, {{"square.asc", mapHeader("3000", "3000", "1") + "5\n"}},
         "The vegetation map 'square.asc' announces 3000 x 3000 values, more than its"},
        {"a device for a map", {{"PresVegetationFile", "/dev/zero"}}, {}, "Cannot read the input vegetation map"},
        {"a value that does not read", {}, {{"square.asc", mapHeader("5", "5", "1") + "5 5 x 5 5\n" + fiveRows}},
         "Line 7 of the map 'square.asc' of PresVegetationFile: its value 3 (row 1, column 3) 'x' is not a decimal "
         "integer within an int"},
        {"fewer values than the header announces", {}, {{"square.asc", mapHeader("5", "5", "1") + fiveRows.substr(10)}},
         "The map 'square.asc' of PresVegetationFile ends before its value 21 (row 5, column 1) of the 5 x 5 its "
         "header announces"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // The one fixture file these rows overwrite. The /dev/zero row writes no file and changes
        // the setting instead, so it needs nothing else put back.
        dir.copyFixture("landscape/genetics/square.asc");
        const ProgramResult result = play(c);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        // Joining the prefix to the message ties the refusal to the third command, LoadData, so a
        // map refused only when the world runs would fail here.
        EXPECT_NE(result.err.find("ERROR line 3: " + std::string(c.message)), std::string::npos) << result.err;
        EXPECT_EQ(projects(), std::vector<std::string>{});
    }
}

// Source lines and conversion tables that do not read or name what is not
// there: refused naming the file and the line or the entry.
TEST_F(Square, SourcesAndTablesThatDoNotReadAreRefusedNamingTheFile) {
    const std::vector<BadInput> cases = {
        {"coordinates that are no numbers", {}, {{"square_sources.txt", "1\nC 20 x y 0 0 0 0 0 0\n"}},
         "ERROR line 4: Line 2 of the population source file 'square_sources.txt' (source C): its latitude 'x' is "
         "not a finite decimal number within single precision"},
        {"a size that is no integer", {}, {{"square_sources.txt", "1\nC 20.5 2.5 2.5 0 0 0 0 0 0\n"}},
         "ERROR line 4: Line 2 of the population source file 'square_sources.txt' (source C): its initial size "
         "'20.5' is not a decimal integer within an int"},
        {"a size beyond an int", {}, {{"square_sources.txt", "1\nC 20 2.5 2.5 4294967296 0 0 0 0 0\n"}},
         "its size before the expansion '4294967296' is not a decimal integer within an int"},
        {"no source", {}, {{"square_sources.txt", "0\n"}},
         "ERROR line 4: The population source file 'square_sources.txt' does not begin with a number of sources of 1 "
         "or more"},
        {"1e8 sources announced, one given", {}, {{"square_sources.txt", "100000000\nC 20 2.5 2.5 0 0 0 0 0 0\n"}},
         "ERROR line 4: The population source file 'square_sources.txt' announces 100000000 sources and holds the "
         "ten fields of 1"},
        {"a negative capacity", {}, {{"k.txt", "1 40\n2 -20\n3 30\n5 -20\n"}},
         "ERROR line 3: Line 2 of the conversion table 'k.txt': its carrying capacity '-20' is not a count between 0 "
         "and 2147483646"},
        {"a capacity beyond an int", {{"ChosenDemographicModel", "5"}}, {{"k.txt", "5 4294967296\n"}},
         "ERROR line 3: Line 1 of the conversion table 'k.txt': its carrying capacity '4294967296' is not a decimal "
         "integer within an int"},
        {"a list naming a missing table", {}, {{"k_list.txt", "1\n0 nothere.txt\n"}},
         "ERROR line 3: The conversion table 'nothere.txt' cannot be opened"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"square_sources.txt", "k.txt", "k_list.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        const ProgramResult result = play(c);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(projects(), std::vector<std::string>{});
    }
}

// The samples, the genetic data file and the gene trees: a simulation that
// cannot be done is refused naming the file, the line or the simulation,
// and leaves no project file.
TEST_F(Square, GeneticSimulationsThatCannotBeDoneLeaveNoProject) {
    const std::string dna = "1\n#chromosome\n1\n";
    const std::vector<BadInput> cases = {
        {"a mutation rate of -0.01", {}, {{"g.par", dna + "DNA 30 0 -0.01 0.6\n"}},
         "Line 4 of the genetic data file 'g.par' is no block line"},
        {"a mutation rate of 1e10", {}, {{"g.par", dna + "DNA 30 0 1e10 0.6\n"}},
         "Line 4 of the genetic data file 'g.par' is no block line"},
        {"1e8 chromosomes announced", {}, {{"g.par", "100000000\n#chromosome\n1\nDNA 30 0 0.01 0.6\n"}},
         "The genetic data file 'g.par' announces 100000000 chromosomes and describes 1"},
        {"INT_MAX chromosomes announced", {}, {{"g.par", "2147483647\n#chromosome\n1\nDNA 30 0 0.01 0.6\n"}},
         "The genetic data file 'g.par' announces 2147483647 chromosomes and describes 1"},
        {"loci beyond the machine", {}, {{"g.par", dna + "DNA 2000000000 0 0.01 0.6\n"}},
         "The genetic data file 'g.par' asks for 2000000000 loci, more than this machine's memory can hold for 14 "
         "genes"},
        {"5 samples announced, 2 given", {}, {{"s.sam", "5\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n"}},
         "line 4 of the sample file 's.sam' is missing: the file announces 5 samples"},
        {"samples off the map, the box unanswered", {}, {{"s.sam", "2\nA 8 0 12.5 2.5\nB 6 0 0.5 40\n"}},
         "SCRIPT ERROR line 5: no answer for the box 'One or more samples can not be used (A outside the world; B "
         "outside the world)"},
        {"a tree MaxNumGenerations cannot finish", {{"MaxNumGenerations", "5"}}, {},
         "The gene tree of simulation 1, chromosome 1 could not be finished"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows replace g.par or s.sam, which SetUp writes itself, so calling it again brings both
        // back together with the copied files.
        SetUp();
        std::filesystem::remove_all(dir / "GeneticsOutput");
        const ProgramResult result = play(c);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find("ERROR line 5: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(projects(), std::vector<std::string>{});
    }
}

}  // namespace
