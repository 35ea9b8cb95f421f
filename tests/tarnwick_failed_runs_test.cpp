// Tarnwick --script on small worlds whose run cannot be done as asked:
// each ends with status 1 and its reason, names the file or the box at
// fault, and leaves no file of a simulation that failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

const std::string UpToOpen = "dialog BrowseProjectDialog world.txt\nclick FrictionForm.OpenSettingsBitBtn\n";
const std::string UpToBuild = UpToOpen + "click FrictionForm.LoadData\n";
const std::string UpToRun = UpToBuild + "click FrictionForm.RunSimul\n";
const std::string UpToGenetics = UpToRun + "click FrictionForm.ButtonSimulGenetdata\n";

// The 5 x 5 square world of the genetic tests (its north-east corner is no
// cell), filled from one source in its centre, with two samples of DNA.
struct FailedRuns : ::testing::Test {
    // GoogleTest makes a new fixture object for each test, but the plays within one test share
    // this directory. What one play leaves behind, such as GeneticsOutput/, is still there for the
    // next unless the test removes it.
    ScratchDir dir;
    // Besides GoogleTest's own call before each test, a loop over cases calls this again to put
    // back the files an earlier case overwrote, so it has to be repeatable on a directory already
    // filled.
    void SetUp() override {
        for (const char* file : {"square.txt", "square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt",
                                 "f.txt", "layers.txt", "layers.asc", "layers_sources.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        // The two sizes, 8 and 6, make the 14 genes that later tests expect as 14 rows in a
        // project and as "14 genes" in a message. The two samples stand in different cells.
        dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
        dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
        // A place on the map of two cells (layers.asc).
        dir.write("l.col", "1\nA 0 0.5 0.5 0\n");
    }
    // The world of `fixture` with the genetic keys, then `more` lines (a
    // key given again takes the later value), replayed by `script`.
    ProgramResult play(const std::string& more, const std::string& script, const std::string& fixture = "square.txt") {
        // The whole file is written anew from the fixture, so a key passed in `more` to one play
        // does not linger into the next. `more` has to come last to override the keys set here,
        // and the fixture's text must end in a newline or its last line would run into SampleFile.
        dir.write("world.txt", dir.read(fixture) +
                                   "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\n"
                                   "GenotypicData = 0\nArrivalCellFile = p.col\n" +
                                   more);
        dir.write("script.txt", script);
        return test_support::runProgram(TARNWICK_BIN, {"--script", "script.txt"}, dir.path(), 120);
    }
    // The files of GeneticsOutput/, none when it was not made.
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        // With an error code the iterator of a folder that does not exist is simply at its end
        // instead of throwing, which gives the empty list. The order of the names is whatever the
        // file system returns, so callers compare with an empty list or scan the names one by one.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "GeneticsOutput", error))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> logLines() const { return test_support::splitLines(dir.read("pelterra2_win.log")); }
    // The whole log line has to be equal, so a line that merely contains the text does not count.
    bool logHas(const std::string& line) const {
        const std::vector<std::string> lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(FailedRuns, ARecombiningTreeNotFinishedWithinMaxNumGenerationsEndsTheRunAndLeavesNoProject) {
    // The 0 after the 30 sites in the default file becomes 0.01 here, which gives the recombining
    // tree this test is about.
    dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0.01 0.01 0.6\n");
    // The immigrant files of the sampled cells go with it.
    const ProgramResult cut = play("MaxNumGenerations = 20\nImmigDistrFile = 1\n", UpToGenetics);
    EXPECT_EQ(cut.status, 1) << cut.out;
    // Only the start of the message is compared, up to the generation limit, because the text goes
    // on after it.
    EXPECT_NE(cut.err.find("ERROR line 5: ****ERROR:{World::SimulateGeneticData()} [The gene tree of simulation 1, "
                           "chromosome 1 could not be finished: its lineages found no common ancestor within "
                           "MaxNumGenerations (20 generations)"),
              std::string::npos)
        << cut.err;
    EXPECT_EQ(outputs(), std::vector<std::string>{});
    EXPECT_FALSE(logHas("Genetic simulation done."));

    // Given the generations, every locus finds its ancestor: every gene
    // holds its 30 sites.
    std::filesystem::remove_all(dir / "GeneticsOutput");
    // The same genetic file with a far larger limit shows that it was the 20 generations that
    // stopped the first play, not the input.
    const ProgramResult whole = play("MaxNumGenerations = 1000000\nImmigDistrFile = 1\n", UpToGenetics);
    ASSERT_EQ(whole.status, 0) << whole.err;
    int immigrantFiles = 0;
    // The name is matched at both ends: rfind from position 0 tests the prefix, and the last 6
    // characters are "_P1.nm". The part between them is left open.
    for (const std::string& name : outputs())
        if (name.rfind("world_s_Immigrants_", 0) == 0 && name.size() > 6 && name.substr(name.size() - 6) == "_P1.nm") {
            ++immigrantFiles;
            EXPECT_EQ(test_support::splitLines(dir.read("GeneticsOutput/" + name)).size(), 41u) << name;
        }
    // Two samples in two cells give two files in total, although the play makes two simulations.
    EXPECT_EQ(immigrantFiles, 2);
    for (const char* project : {"GeneticsOutput/world_s_1.omp", "GeneticsOutput/world_s_2.omp"}) {
        int rows = 0;
        for (const std::string& line : test_support::splitLines(dir.read(project))) {
            // A gene's row is told from the rest of the project by an underscore as its second
            // character. The length test comes first so that line[1] exists.
            if (line.size() < 2 || line[1] != '_') continue;
            ++rows;
            // The line is handed over as a one-row table, hence the newline put back and the [0].
            // The sequence is the third field, which is why at least three fields are required
            // before it is read.
            const std::vector<std::string> fields = test_support::splitTable(line + "\n")[0];
            ASSERT_GE(fields.size(), 3u) << line;
            EXPECT_EQ(fields[2].size(), 30u) << project << ": " << line;
            EXPECT_EQ(fields[2].find_first_not_of("AGCT"), std::string::npos) << line;
        }
        // 8 genes of A and 6 of B. The count also keeps the checks above from passing on a project
        // where no row was recognised.
        EXPECT_EQ(rows, 14) << project;
    }
}

// What the run reads is read before its first file: a chromosome that does
// not read, a key that is missing, a sample beyond the machine's memory, a
// sample line that does not read or samples the user will not go without
// after samples placed (whose immigrant files wait for the run).
TEST_F(FailedRuns, ARunRefusedBeforeItsFirstSimulationWritesNoFile) {
    const std::string everyFile = UpToRun +
                                  "check FrictionForm.CheckBoxTempCoal 1\ncheck FrictionForm.CheckBoxNexus 1\n"
                                  "check FrictionForm.CheckBoxGenealogy 1\ncheck FrictionForm.CheckBoxCoaldist 1\n"
                                  "check FrictionForm.CheckBoxImmigrants 1\n";
    const std::string genetics = "click FrictionForm.ButtonSimulGenetdata\n";
    // A sample beyond half the machine's memory at some 3 KB a gene of 30
    // loci (a tip and a common ancestor each): 6,000,000 genes on a machine
    // of up to 36 GB, more on a larger one.
    const double machine = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    // Half the memory divided by 3000 bytes, plus one: 64e9 bytes give 10,666,667 genes, while
    // 16e9 bytes give 2,666,667 and the floor of 6,000,000 is used instead. The page product is
    // taken in double so that it is not computed in integers.
    const std::string genes = std::to_string(std::max(6000000LL, static_cast<long long>(machine / 2 / 3000) + 1));
    // An empty `samples` or `genes` keeps the file SetUp wrote, and an empty `answer` adds no line
    // to the script.
    struct Case {
        const char* what;
        std::string settings, samples, genes, fixture, message, answer = "";
    };
    // The total in the memory message is the computed size of B plus the 8 genes of A. The case of
    // two layers names l.col because its map has only two cells, and the place in p.col at 2.5,
    // 2.5 is not on it.
    const std::vector<Case> cases = {
        {"chromosome 2 does not read", "", "", "2\n#chromosome\n1\nDNA 30 0 0.01 0.6\n#chromosome\n1\nDNA x 0 0.01 0.6\n",
         "square.txt",
         "ERROR line 10: ****ERROR:{World::SimulateGeneticData()} [Chromosome 2 of the genetic data file 'g.par' cannot "
         "be read!]"},
        {"two layers without PropFile", "ArrivalCellFile = l.col\n", "2\nA 4 0 0.5 0.5\nB 4 1 0.5 0.5\n", "",
         "layers_without_PropFile.txt",
         "ERROR line 10: The parameter 'PropFile' is not defined in the inputfile!"},
        {"a sample beyond the machine's memory", "", "2\nA 8 0 2.5 2.5\nB " + genes + " 0 0.5 1.5\n", "", "square.txt",
         "ERROR line 10: ****ERROR:{World::SimulateGeneticData()} [The sample file 's.sam' asks for " +
             std::to_string(std::stoll(genes) + 8) +
             " genes, more than this machine's memory can hold for the gene trees of 30 loci]"},
        {"loci beyond the machine's memory", "", "", "1\n#chromosome\n1\nDNA 2000000000 0 0.01 0.6\n", "square.txt",
         "ERROR line 10: ****ERROR:{World::SimulateGeneticData()} [The genetic data file 'g.par' asks for 2000000000 "
         "loci, more than this machine's memory can hold for 14 genes]"},
        {"a sample line that does not read", "", "3\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\nC x 0 1.5 1.5\n", "", "square.txt",
         "ERROR line 10: line 4 of the sample file 's.sam' does not hold a name, a size, a layer, y and x: its size 'x' "
         "is not a decimal integer within an int"},
        {"samples the user will not go without", "", "3\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\nS 6 0 4.5 4.5\n", "",
         "square.txt", "ERROR line 11: The genetic simulation was stopped: samples of 's.sam' cannot be used (S in the "
         "sea)", "answer Cancel\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the sample or genetic file of one case would still be in place for the
        // next, which could then fail for the wrong reason.
        SetUp();
        std::string withoutPropFile;
        // Lines that begin with PropFile are dropped and the others kept with their newline, which
        // leaves a world of two layers that lacks just this key.
        for (const std::string& line : test_support::splitLines(dir.read("layers.txt")))
            if (line.rfind("PropFile", 0) != 0) withoutPropFile += line + "\n";
        dir.write("layers_without_PropFile.txt", withoutPropFile);
        if (!c.samples.empty()) dir.write("s.sam", c.samples);
        if (!c.genes.empty()) dir.write("g.par", c.genes);
        // The folder is cleared before each play so that the final check sees only what this case
        // wrote.
        std::filesystem::remove_all(dir / "GeneticsOutput");
        const ProgramResult result = play(c.settings, everyFile + c.answer + genetics, c.fixture);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(outputs(), std::vector<std::string>{});
    }
}

// An OK/Cancel box the script does not answer is named as the cause; a
// sample in a layer the world lacks is named in that box.
TEST_F(FailedRuns, TheBoxOfUnusableSamplesNamesThemAndWantsItsAnswer) {
    // B stands on the corner that is no cell and L in a second layer that this world of one layer
    // lacks, so A alone remains usable.
    dir.write("s.sam", "3\nA 8 0 2.5 2.5\nB 6 0 4.5 4.5\nL 6 1 0.5 1.5\n");
    const std::string box = "One or more samples can not be used (B in the sea; L in layer 1, which the world does "
                            "not have), see pelterra2_win.log for more details. Do you want to continue?";
    const ProgramResult unanswered = play("", UpToGenetics);
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_EQ(unanswered.err, "SCRIPT ERROR line 5: no answer for the box '" + box + "'\n");
    EXPECT_EQ(outputs(), std::vector<std::string>{});

    // The answer has to stand before the click, since the box opens during that click.
    const ProgramResult answered = play("", UpToRun + "answer OK\nclick FrictionForm.ButtonSimulGenetdata\n");
    ASSERT_EQ(answered.status, 0) << answered.err;
    EXPECT_NE(answered.out.find("MESSAGEBOX [WARNING: Sample(s) cannot be used] " + box + " -> OK\n"),
              std::string::npos)
        << answered.out;
    // The newline is part of the text searched for, so that a count such as 10 would not match.
    EXPECT_NE(dir.read("GeneticsOutput/world_s_1.omp").find("NbSamples=1\n"), std::string::npos);
}

TEST_F(FailedRuns, AFailedBuildOrRunNamesTheFileAtFault) {
    struct Case {
        const char* what;
        std::string settings, script, message;
    };
    std::filesystem::create_directory(dir / "folder");
    const std::vector<Case> cases = {
        {"a dynamic world without a Vostok file", "LGMVegetationFile = square.asc\n", UpToBuild,
         "ERROR line 3: A dynamic environment (LGMVegetationFile) needs a Vostok file: VostokFile is not given\n"
         "ERROR line 3: Error with constructing a World from the settings file 'world.txt'\n"},
        {"a Vostok file that is not there", "LGMVegetationFile = square.asc\nVostokFile = none.txt\n", UpToBuild,
         "ERROR line 3: The Vostok file 'none.txt' of VostokFile cannot be used (see the log pelterra2_win.log)\n"
         "ERROR line 3: Error with constructing a World from the settings file 'world.txt'\n"},
        {"no vegetation map", "PresVegetationFile = nowhere.asc\n", UpToBuild,
         "ERROR line 3: Cannot read the input vegetation map 'nowhere.asc' of PresVegetationFile\n"
         "ERROR line 3: Error with constructing a World from the settings file 'world.txt'\n"},
        {"no conversion-table list", "Veg2KFile = nowhere.txt\n", UpToBuild,
         "ERROR line 3: Problem when loading project file: Unable to open the dynamic conversion table Veg2K file "
         "'nowhere.txt'. Check its name in the settings file and retry.\n"},
        {"no arrival-cell file", "ArrivalCellFile = nowhere.col\n", UpToRun,
         "ERROR line 4: The arrival-cell file 'nowhere.col' of ArrivalCellFile cannot be read: it is missing, a "
         "folder or a device\n"},
        {"a folder for the arrival cells", "ArrivalCellFile = folder\n", UpToRun,
         "ERROR line 4: The arrival-cell file 'folder' of ArrivalCellFile cannot be read: it is missing, a folder or "
         "a device\n"},
        {"a device for the arrival cells", "ArrivalCellFile = /dev/null\n", UpToRun,
         "ERROR line 4: The arrival-cell file '/dev/null' of ArrivalCellFile cannot be read: it is missing, a folder "
         "or a device\n"},
        {"a place in a layer the world lacks", "ArrivalCellFile = bad.col\n", UpToRun,
         "ERROR line 4: The arrival times of the places of 'bad.col' (ArrivalCellFile) were not all written: the "
         "place A on line 2 of 'bad.col' lies in layer 1, which the world does not have (see the log "
         "pelterra2_win.log)\n"},
    };
    dir.write("bad.col", "1\nA 1 2.5 2.5 0\n");
    // The directory is not reset between cases: each one changes only the added settings lines,
    // and none overwrites a file another needs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult result = play(c.settings, c.script);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_EQ(result.err, c.message);
    }
}

TEST_F(FailedRuns, ASelectBeyondAListsItemsIsAScriptError) {
    struct Case {
        const char* line;
        std::string error;
    };
    // Indices count from 0, so a list of 4 items takes 0 to 3 and 4 is the first one refused. The
    // cases cover that bound, a value far beyond it and a negative one.
    const std::vector<Case> cases = {
        {"select FrictionForm.ComboBoxZoomFactorCoalescence 99",
         "SCRIPT ERROR line 1: index 99 is not one of the 8 items of FrictionForm.ComboBoxZoomFactorCoalescence\n"},
        {"select FrictionForm.RadioGroupColorGenetics 2",
         "SCRIPT ERROR line 1: index 2 is not one of the 2 items of FrictionForm.RadioGroupColorGenetics\n"},
        {"select FrictionForm.PageControl1 4",
         "SCRIPT ERROR line 1: index 4 is not one of the 4 items of FrictionForm.PageControl1\n"},
        {"select FrictionForm.ZoomFactorPP -1",
         "SCRIPT ERROR line 1: index -1 is not one of the 8 items of FrictionForm.ZoomFactorPP\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramResult result = play("", std::string(c.line) + "\ndump d.txt\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error);
        EXPECT_FALSE(dir.exists("d.txt"));
    }
    // 7 is the last valid index of the 8 items.
    const ProgramResult last = play("", "select FrictionForm.ComboBoxZoomFactorCoalescence 7\ndump d.txt\n");
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_NE(dir.read("d.txt").find("FrictionForm.ComboBoxZoomFactorCoalescence.Text=10\n"), std::string::npos);
}

// The first generation at which the population stands on the map's edge:
// 0 for a source there; none when it never gets there.
TEST_F(FailedRuns, TheDateOfEdgeColonizationOfASourceOnTheEdge) {
    // Positions are given as y, then x: 4.5 and 0.5 are the top row and first column, an edge cell
    // that is occupied from the start.
    dir.write("square_sources.txt", "1\nC 20 4.5 0.5 0 0 0 0 0 0\n");
    ASSERT_EQ(play("", UpToRun).status, 0);
    EXPECT_TRUE(logHas("Date of edge colonization, layer 0 : 0"));
    dir.write("square_sources.txt", "1\nC 20 2.5 2.5 0 0 0 0 0 0\n");
    // The source is back in the centre, and with a migration rate of 0 nobody leaves it, so the
    // edge stays empty for the whole run.
    ASSERT_EQ(play("MigrationRate = 0\n", UpToRun).status, 0);
    EXPECT_TRUE(logHas("Date of edge colonization, layer 0 : none (the edge of the map was not reached)"));
}

}  // namespace
