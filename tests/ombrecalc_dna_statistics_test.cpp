// ombrecalc on DNA projects in a fresh working folder, every batch summary
// switch on: the statistics line of each level and the rows of the batch
// files, against values computed by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

const char* const allSwitches =
    "batch/\n_GENE_DIVERSITY_\n_NUCLEOTIDE_COMPOSITION_\n_MOLECULAR_DIVERSITY_\n_MISMATCH_\n_THETA_\n"
    "_LINKAGE_DISEQUILIBRIUM_\n_HARDY_WEINBERG_\n_TAJIMA_\n_FU_FS_\n_EWENS_WATTERSON_\n_CHAKRABORTY_\n"
    "_PAIRWISE_DIST_\n_AMOVA_RES_\n_DETECT_SELECTION_\n_ALLELE_FREQS_\n";

// NbSamples counts the samples given.
std::string project(const std::string& samples, const std::string& profile = "GenotypicData=0\n") {
    int count = 0;
    for (std::size_t at = samples.find("SampleName="); at != std::string::npos; at = samples.find("SampleName=", at + 1))
        ++count;
    return "[Profile]\nTitle=\"DNA\"\nNbSamples=" + std::to_string(count) + "\nDataType=DNA\n" + profile +
           "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n" + samples;
}

std::string sample(const std::string& name, int size, const std::string& lines) {
    return "SampleName=\"" + name + "\"\nSampleSize=" + std::to_string(size) + "\nSampleData={\n" + lines + "}\n";
}

const std::string twoPopulations = sample("popA", 4, "h1 3 ACGTACGTAC\nh2 1 ACGTGCGTAC\n") +
                                   sample("popB", 5, "h1 2\nh3 3 ACATACGTTC\n");

class DnaStatistics : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.write("glbstreams.txt", allSwitches);
        std::filesystem::create_directory(dir / "batch");
    }

    // The fixture's settings file with these keys changed (DistanceMethod
    // and GammaAValue stand there before the keys that contain them).
    void settings(const std::map<std::string, std::string>& values) {
        std::string text = test_support::readFile(std::string(TEST_DATA_DIR) + "/ombrecalc/omr_run.oms");
        for (const auto& [key, value] : values) {
            std::size_t at = text.find("\n" + key + "=");
            ASSERT_NE(at, std::string::npos) << key;
            std::size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, key + "=" + value);
        }
        dir.write("omr_run.oms", text);
    }
    // The two lines of the statistics file, split at the tabs.
    std::vector<std::vector<std::string>> run(const std::string& projectText, const std::string& definitions) {
        dir.write("p.omp", projectText);
        dir.write("ssdefs.txt", definitions);
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.err;
        return test_support::splitTable(dir.read("out.txt"));
    }
    // The rows of a batch file that begin with the text.
    std::vector<std::string> rows(const std::string& file, const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& line : test_support::splitLines(dir.read("batch/" + file)))
            if (line.compare(0, start.size(), start) == 0) found.push_back(line);
        return found;
    }
    // The value of each named column of a statistics table.
    static std::map<std::string, std::string> columns(const std::vector<std::vector<std::string>>& table) {
        std::map<std::string, std::string> m;
        for (std::size_t i = 0; i < table.at(0).size(); ++i) m[table[0][i]] = table.at(1).at(i);
        return m;
    }
};

TEST_F(DnaStatistics, SummaryStatisticsOfTwoHaploidSamples) {
    settings({{"TaskNumber", "11"}, {"ComputeTheta", "15"}, {"DistanceMethod", "0"}, {"AllowedLevelOfMissingData", "0.05"}});
    const auto table = run(project(twoPopulations),
                           "POP_LEVEL ALL_K MEAN_K SD_K ALL_H MEAN_H ALLSD_H TOT_H ALL_S PRIVATE_S MEAN_S SD_S TOT_S "
                           "ALL_PI MEAN_PI SD_PI\n");
    ASSERT_EQ(table.size(), 2u);
    // A tab after every entry: the last field of each line is empty.
    const std::vector<std::string> header = {"K_1",   "K_2",   "mean_K", "sd_K",    "H_1",     "H_2",  "Hsd_1",  "Hsd_2",
                                             "mean_H", "sd_H",  "tot_H",  "S_1",     "S_2",     "prS_1", "prS_2",  "mean_S",
                                             "sd_S",  "tot_S", "Pi_1",   "Pi_2",    "mean_Pi", "sd_Pi", ""};
    const std::vector<std::string> values = {"2",    "2",         "2",        "0",   "0.5", "0.6",  "0",
                                             "0.252982", "0.55",  "0.0707107", "0.122222", "1", "2", "1",
                                             "2",    "1.5",       "0.707107", "3",   "0.5", "1.2",  "0.85",
                                             "0.494975", ""};
    EXPECT_EQ(table[0], header);
    EXPECT_EQ(table[1], values);

    const std::string popA = "\"p.omp\"\t\"popA\"\t", popB = "\"p.omp\"\t\"popB\"\t";
    EXPECT_EQ(rows("gen_div.sum", popA), std::vector<std::string>{popA + "4\t2\t10\t10\t1\t0.500000"});
    EXPECT_EQ(rows("gen_div.sum", popB), std::vector<std::string>{popB + "5\t2\t10\t10\t2\t0.600000"});
    EXPECT_EQ(rows("nucl_comp.sum", popA), std::vector<std::string>{popA + "30.00\t20.00\t27.50\t22.50\t100.00"});
    EXPECT_EQ(rows("theta.sum", popA),
              std::vector<std::string>{popA + "0.746568\t(Hom)\t0.879385\t(k)\t0.545455\t(S)\t0.5\t(Pi)\t"});
    std::string frequencies = "\"p.omp\"\t\tSample \"popA\"";
    for (int locus = 1; locus <= 10; ++locus)
        frequencies += "\tLocus_" + std::to_string(locus) + (locus == 5 ? "\t0.75\t0.25" : "\t1");
    EXPECT_EQ(rows("allele_freqs.sum", "\"p.omp\"\t\tSample \"popA\""), std::vector<std::string>{frequencies});
    // The first row in general notation, the second in fixed notation.
    EXPECT_EQ(rows("mold_div.sum", popA),
              std::vector<std::string>{popA + "1\t1\t1\t0.05\t1\t0\t1\t0\t1\t10\t10\t#Diff\t inf\t0.500000\t0.050000"});
    EXPECT_EQ(rows("mold_div.sum", popB), std::vector<std::string>{popB + "1.000\t1.000\t1.000\t0.050\t1\t1\t2\t0\t2\t10\t10\t"
                                                                          "#Diff\t inf\t1.200000\t0.120000"});
}

TEST_F(DnaStatistics, GroupLevelOfThePooledSample) {
    settings({{"TaskNumber", "11"}, {"ComputeTheta", "15"}});
    const std::string structure = "[[Structure]]\nStructureName=\"one\"\nNbGroups=1\nGroup={\"popA\" \"popB\"}\n";
    auto m = columns(run(project(twoPopulations + structure), "GROUP_LEVEL ALL_K ALL_H ALL_S ALL_PI\n"));
    // h1 x 5, h2, h3 x 3
    EXPECT_EQ(m["gr_K_1"], "3");
    EXPECT_EQ(m["gr_H_1"], "0.638889");
    EXPECT_EQ(m["gr_S_1"], "3");
    EXPECT_EQ(m["gr_Pi_1"], "1.22222");
}

TEST_F(DnaStatistics, IdenticalSequencesUnderOtherIds) {
    // popA holds one sequence under h1 and h2 and another under h3; h4 of
    // popB repeats h1's sequence. Searching the definitions for identical
    // ones counts the distinct sequences of the project (tot_K); only
    // inferring haplotypes from their distances also merges them within a
    // sample, for K and H: (2, 1, 1) copies give 4/3 (1 - 6/16), (3, 1)
    // give 4/3 (1 - 10/16).
    const std::string identical = sample("popA", 4, "h1 2 ACGTACGTAC\nh2 1 ACGTACGTAC\nh3 1 ACTTACGTAC\n") +
                                  sample("popB", 3, "h4 2 ACGTACGTAC\nh5 1 ACGTACGTTC\n");
    struct Case {
        const char* eliminate;
        const char* infer;
        std::vector<std::string> values;
    };
    for (const Case& c : {Case{"0", "0", {"3", "2", "0", "0.833333", "0.666667", ""}},
                          Case{"1", "0", {"3", "2", "3", "0.833333", "0.666667", ""}},
                          Case{"0", "1", {"2", "2", "3", "0.5", "0.666667", ""}},
                          Case{"1", "1", {"2", "2", "3", "0.5", "0.666667", ""}}}) {
        settings({{"TaskNumber", "1"},
                  {"EliminateRedondHaplodefs", c.eliminate},
                  {"InferHaplotypeDefinitionFromDistanceMatrix", c.infer}});
        const auto table = run(project(identical), "POP_LEVEL ALL_K TOT_K ALL_H\n");
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0], (std::vector<std::string>{"K_1", "K_2", "tot_K", "H_1", "H_2", ""}));
        EXPECT_EQ(table[1], c.values) << "eliminate " << c.eliminate << ", infer " << c.infer;
    }
}

TEST_F(DnaStatistics, KimuraDistanceWithAndWithoutGamma) {
    const std::string pair = sample("pair", 2, "k1 1 ACGTACGTAC\nk2 1 ACATACGTTC\n");
    settings({{"TaskNumber", "3"}, {"ComputeTheta", "15"}, {"DistanceMethod", "2"}});
    EXPECT_EQ(columns(run(project(pair), "POP_LEVEL ALL_PI\n"))["Pi_1"], "2.34123");
    const std::string row = rows("mold_div.sum", "\"p.omp\"\t\"pair\"").at(0);
    const std::string end = "\tK2P\t inf\t2.341234\t0.234123";
    EXPECT_EQ(row.substr(row.size() - end.size()), end);
    // Both copies distinct: no theta(Hom) nor theta(k), and no file and
    // sample columns.
    EXPECT_EQ(rows("theta.sum", "2\t"), std::vector<std::string>{"2\t(S)\t2.34123\t(Pi)\t"});

    settings({{"TaskNumber", "3"}, {"ComputeTheta", "15"}, {"DistanceMethod", "2"}, {"GammaAValue", "0.5"}});
    EXPECT_EQ(columns(run(project(pair), "POP_LEVEL ALL_PI\n"))["Pi_1"], "3.30517");
}

TEST_F(DnaStatistics, MissingDataAndGaps) {
    settings({{"TaskNumber", "3"}, {"ComputeTheta", "15"}, {"AllowedLevelOfMissingData", "0.2"}});
    const std::string gaps = sample("gaps", 5, "g1 2 ACGTACGT\ng3 1 AC-TACG?\ng4 1 ACGTTCG?\ng5 1 ACGTAC?A\n");
    auto m = columns(run(project(gaps), "POP_LEVEL ALL_K ALL_H ALL_S ALL_PI\n"));
    EXPECT_EQ(m["K_1"], "4");
    EXPECT_EQ(m["H_1"], "0.9");
    EXPECT_EQ(m["S_1"], "1");
    EXPECT_EQ(m["Pi_1"], "0.8");
    // Site 8 (2 of 5 copies missing) is not usable, site 7 (exactly the
    // allowed share) is, the gap makes an indel site.
    EXPECT_EQ(rows("mold_div.sum", "\"p.omp\"\t\"gaps\""),
              std::vector<std::string>{"\"p.omp\"\t\"gaps\"\t1\t1\t1\t0.2\t0\t1\t1\t1\t2\t8\t7\t#Diff\t inf\t"
                                       "0.800000\t0.114286"});
}

TEST_F(DnaStatistics, UnphasedGenotypesGiveMeansOverSites) {
    settings({{"TaskNumber", "3"}});
    // Six gene copies; sites 2 to 4 each with one copy of a second allele.
    const std::string individuals = sample("geno", 3, "i1 1 ACGT\nACTT\ni2 1 ACGA\nACGT\ni3 1 AGGT\nACGT\n");
    auto m = columns(run(project(individuals, "GenotypicData=1\nGameticPhase=0\n"), "POP_LEVEL ALL_K ALL_H\n"));
    EXPECT_EQ(m["K_1"], "1.75");  // (1 + 2 + 2 + 2) / 4 alleles
    EXPECT_EQ(m["H_1"], "0.25");  // (0 + 3 x 1/3) / 4
}

}  // namespace
