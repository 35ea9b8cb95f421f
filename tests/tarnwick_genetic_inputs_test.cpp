// Tarnwick --script on the 5 x 5 square world with genetic data files and
// genetic settings that read but do not mean what the run would do with
// them: a block whose type stands elsewhere than in its first field, values
// after a block's own, lines beyond what the file announces, and a number of
// simulations whose tables no machine holds. Each is refused naming the
// file and the line (or the key), with status 1 and no project file; a
// block whose comment names another type runs as its own type.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_square.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

const std::vector<std::string> WholeRun = {"dialog BrowseProjectDialog world.txt",
                                           "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
                                           "click FrictionForm.RunSimul", "click FrictionForm.ButtonSimulGenetdata"};

struct GeneticInputs : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        for (const char* file : {"square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
    }
    ProgramResult play(const std::string& genes, const test_support::SettingsKeys& changes = {}) {
        dir.write("g.par", genes);
        dir.write("world.txt", test_support::settingsText(test_support::squareKeysWith(changes)));
        std::filesystem::remove_all(dir / "GeneticsOutput");
        return test_support::playScript(dir, WholeRun);
    }
    std::vector<std::string> projects() const { return test_support::projectFiles(dir); }
    // The data rows of a project file: those that begin with a sample label.
    std::vector<std::string> dataRows(const std::string& project) const {
        std::vector<std::string> rows;
        for (const std::string& line : test_support::splitLines(dir.read("GeneticsOutput/" + project)))
            if (std::regex_search(line, std::regex("^\\d+_\\d+\t"))) rows.push_back(line);
        return rows;
    }
};

const std::string Chromosome = "1\n#chromosome\n";

std::string blockLine(int line, const std::string& why) {
    return "ERROR line 5: Line " + std::to_string(line) +
           " of the genetic data file 'g.par' is no block line of chromosome 1 (a type, a number of loci of 1 or more, "
           "then rates of recombination and mutation within [0, 1] and the type's values): " +
           why;
}

TEST_F(GeneticInputs, ABlocksTypeIsItsFirstFieldAndOnlyACommentFollowsItsValues) {
    struct Case {
        const char* what;
        std::string genes, message;
    };
    const std::vector<Case> cases = {
        {"SNP with a value after its minimum frequency", Chromosome + "1\nSNP 30 0 0.05 0.5 # not DNA\n",
         blockLine(4, "the field '0.5' after its minimum frequency is no comment (a comment begins with #)")},
        {"a second block in lower case", Chromosome + "2\nDNA 10 0 0.01 0.6\nsnp 20 0 0.1\n",
         blockLine(5, "its first field 'snp' is no data type (MICROSAT, DNA, SNP or RFLP, in capitals)")},
        {"the type after the numbers", Chromosome + "1\n30 0 0.01 0.6 DNA\n",
         blockLine(4, "its first field '30' is no data type (MICROSAT, DNA, SNP or RFLP, in capitals)")},
        {"two type words run together", Chromosome + "1\nSNP/DNA 30 0 0.01 0.6\n",
         blockLine(4, "its first field 'SNP/DNA' is no data type (MICROSAT, DNA, SNP or RFLP, in capitals)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult result = play(c.genes);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Chromosome 1 of the genetic data file 'g.par' cannot be read!"), std::string::npos)
            << result.err;
        EXPECT_EQ(projects(), std::vector<std::string>{});
    }
}

// A comment that names another type leaves the block its own: 30 RFLP
// sites, each a 0 or a 1, written together.
TEST_F(GeneticInputs, ACommentNamingAnotherTypeLeavesTheBlockItsOwnType) {
    const ProgramResult result = play(Chromosome + "1\nRFLP 30 0 0.01 # like SNP\n");
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(projects(), (std::vector<std::string>{"world_s_1.omp", "world_s_2.omp"}));
    const std::string project = dir.read("GeneticsOutput/world_s_1.omp");
    EXPECT_NE(project.find("\n#RFLP\n#Num linked loci      : 30\n"), std::string::npos);
    EXPECT_NE(project.find("\tDataType=RFLP\n\tLocusSeparator=NONE\n"), std::string::npos);
    const std::vector<std::string> rows = dataRows("world_s_1.omp");
    ASSERT_EQ(rows.size(), 14u);
    for (const std::string& row : rows)
        EXPECT_TRUE(std::regex_match(row, std::regex("\\d+_\\d+\t1\t[01]{30}\t"))) << row;
}

// A line the file does not announce would be passed over: a block line
// beyond its chromosome's count, a chromosome beyond the file's.
TEST_F(GeneticInputs, AGeneticDataFileHoldingMoreThanItAnnouncesIsRefused) {
    struct Case {
        const char* what;
        std::string genes, message;
    };
    const std::vector<Case> cases = {
        {"a second block line of a count of one", Chromosome + "1\nDNA 30 0 0.01 0.6\nRFLP 10 0 0.01\n",
         "ERROR line 5: ****ERROR:{World::SimulateGeneticData()} [Line 5 of the genetic data file 'g.par' follows "
         "the 1 block line that chromosome 1 announces (line 3): between chromosomes only blank lines and comments "
         "may stand]"},
        {"a second chromosome of a count of one", Chromosome + "1\nDNA 30 0 0.01 0.6\n#chromosome\n1\nRFLP 10 0 0.01\n",
         "ERROR line 5: ****ERROR:{World::SimulateGeneticData()} [The genetic data file 'g.par' announces 1 "
         "chromosomes and describes 2 (a line holding #chromosome before each)]"},
        {"a block line before the first chromosome", "1\nDNA 30 0 0.01 0.6\n#chromosome\n1\nDNA 30 0 0.01 0.6\n",
         "ERROR line 5: ****ERROR:{World::SimulateGeneticData()} [Line 2 of the genetic data file 'g.par' stands "
         "before its first chromosome (a line holding #chromosome): only blank lines and comments may]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult result = play(c.genes);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(projects(), std::vector<std::string>{});
    }
    // Blank lines and comments around the chromosomes are no entries.
    const ProgramResult commented = play("1\n# one chromosome\n\n#chromosome\n1\nDNA 30 0 0.01 0.6\n\n# done\n");
    EXPECT_EQ(commented.status, 0) << commented.err;
    EXPECT_EQ(projects(), (std::vector<std::string>{"world_s_1.omp", "world_s_2.omp"}));
}

// Two populations: every simulation and chromosome keeps the cell of its
// common ancestor and, per sample deme, the share of its lineages from the
// second source. With 200 sample demes the tables of 2147483647 trees take
// some 1.7 TB, more than a machine holds: refused before the first file.
TEST_F(GeneticInputs, NumGeneticSimulationsWhoseTablesNoMachineHoldsIsRefusedNamingTheKey) {
    constexpr int Demes = 200;
    // A source of layer 0 and a sample in each cell of a row.
    std::ostringstream row, sources, samples;
    sources << Demes + 1 << "\n";
    samples << Demes << "\n";
    for (int c = 0; c < Demes; ++c) {
        row << (c ? " 1" : "1");
        sources << "S" << c << " 100 0.5 " << c << ".5 0 0 0 0 0 0\n";
        samples << "D" << c << " 2 0 0.5 " << c << ".5\n";
    }
    sources << "P2 30 0.5 0.5 0 0 0 0 1 2\n";
    dir.write("line.asc", "ncols " + std::to_string(Demes) +
                              "\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n" + row.str() +
                              "\n");
    dir.write("line_sources.txt", sources.str());
    dir.write("s.sam", samples.str());
    dir.write("p.col", "1\nA 0 0.5 0.5 0\n");
    const test_support::SettingsKeys twoLayers = {
        {"DoublePopulationMode", "1"}, {"PresVegetationFile", "line.asc"}, {"PopDensityFile", "line_sources.txt"},
        {"Veg2K_P2_File", "k_list.txt"}, {"Veg2F_P2_File", "f_list.txt"},   {"MigrationRate", "0.1"},
        {"MigrationRate_P2", "0.2"},     {"GrowthRate_P2", "0.1"},          {"MigrRate_P2_to_P1", "0.1"},
        {"MigrRate_P1_to_P2", "0"},      {"EndTime", "4"},                  {"PropFile", "1"},
        {"NumGeneticSimulations", "2147483647"}};
    const ProgramResult result = play(Chromosome + "1\nDNA 10 0 0.01 0.6\n", twoLayers);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find("ERROR line 5: ****ERROR:{World::SimulateGeneticData()} [NumGeneticSimulations "
                              "2147483647 asks for the tables of 2147483647 gene trees (1 chromosome a simulation, "
                              "with the lineage proportions of 200 sample demes), more than this machine's memory "
                              "can hold]"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(projects(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir / "GeneticsOutput/world_s.coal"));
    // The same world at two simulations runs.
    std::map<std::string, std::string> two(twoLayers.begin(), twoLayers.end());
    two["NumGeneticSimulations"] = "2";
    const ProgramResult run = play(Chromosome + "1\nDNA 10 0 0.01 0.6\n", two);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(projects(), (std::vector<std::string>{"world_s_1.omp", "world_s_2.omp"}));
}

// Under a memory limit, as a cluster job runs, the machine holds less: the
// tables of 2147483647 simulations of one chromosome (some 8.6 GB) do not
// fit in 2 GB of address space. (A sanitizer build cannot start under such
// a limit.)
TEST_F(GeneticInputs, UnderAMemoryLimitNumGeneticSimulationsWhoseTablesDoNotFitIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
    dir.write("g.par", Chromosome + "1\nDNA 10 0 0.01 0.6\n");
    dir.write("world.txt",
              test_support::settingsText(test_support::squareKeysWith({{"NumGeneticSimulations", "2147483647"}})));
    std::string script;
    for (const std::string& line : WholeRun) script += line + "\n";
    dir.write("script.txt", script);
    dir.write("limited.sh", std::string("ulimit -v 2000000 && exec '") + TARNWICK_BIN + "' --script script.txt\n");
    const ProgramResult result = test_support::runProgram("/bin/sh", {"limited.sh"}, dir.path(), 120);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find("ERROR line 5: ****ERROR:{World::SimulateGeneticData()} [NumGeneticSimulations "
                              "2147483647 asks for the tables of 2147483647 gene trees (1 chromosome a simulation), "
                              "more than this machine's memory can hold]"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(projects(), std::vector<std::string>{});
}

}  // namespace
