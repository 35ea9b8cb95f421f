// ombrecalc on RFLP, microsatellite, standard, frequency and genotypic
// standard projects in a fresh working folder: the statistics line, the
// rows of the batch files and the progress lines, against values computed
// by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/nested_amova.h"
#include "support/ombrecalc_inputs.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::linesStartingWith;
using test_support::ProgramResult;
using test_support::ScratchDir;

// A one-sample project of the data type, its profile lines and sample
// lines.
std::string project(const std::string& type, const std::string& profile, const std::string& sampleName, int size,
                    const std::string& lines) {
    return "[Profile]\nTitle=\"" + type + "\"\nNbSamples=1\nDataType=" + type + "\n" + profile + "[Data]\n[[Samples]]\n" +
           test_support::sampleBlock(sampleName, size, lines);
}

const std::string rflp = project("RFLP", "GenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n", "popR", 6,
                                 "r1 3 0101\nr2 1 0111\nr3 2 -101\n");
const std::string microsat = project("MICROSAT", "GenotypicData=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n",
                                     "popM", 4, "m1 2 10 20\nm2 1 12 20\nm3 1 13 22\n");
const std::string standard = project("STANDARD", "GenotypicData=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n",
                                     "popS", 6, "s1 3 A X\ns2 1 B Y\ns3 2 C X\n");
const std::string frequency = project("FREQUENCY", "GenotypicData=0\n", "popF", 6, "hA 3\nhB 1\nhC 2\n");

// Tajima's D of n gene copies with mean pairwise difference pi and S
// segregating sites.
double tajima_d(int n, double pi, double S) {
    double a1 = 0, a2 = 0;
    for (int i = 1; i < n; ++i) {
        a1 += 1.0 / i;
        a2 += 1.0 / (double(i) * i);
    }
    const double b1 = (n + 1.0) / (3.0 * (n - 1.0)), b2 = 2.0 * (double(n) * n + n + 3.0) / (9.0 * n * (n - 1.0));
    const double c1 = b1 - 1.0 / a1, c2 = b2 - (n + 2.0) / (a1 * n) + a2 / (a1 * a1);
    const double e1 = c1 / a1, e2 = c2 / (a1 * a1 + a2);
    return (pi - S / a1) / std::sqrt(e1 * S + e2 * S * (S - 1.0));
}

class OtherDataTypes : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.write("glbstreams.txt",
                  "batch/\n_GENE_DIVERSITY_\n_MOLECULAR_DIVERSITY_\n_MISMATCH_\n_THETA_\n_TAJIMA_\n_HARDY_WEINBERG_\n");
        // MEAN_K has its column whatever the tasks: a run for the batch rows
        // alone still writes a line.
        dir.write("ssdefs.txt", "POP_LEVEL ALL_K ALL_H ALL_S ALL_TAJIMAD ALL_GW ALL_RANGE MEAN_K\n");
    }
    // One run of the project with the fixture's settings changed as given;
    // the statistics by column.
    std::map<std::string, std::string> run(const std::string& projectText, std::map<std::string, std::string> keys) {
        keys.emplace("NumSimulFuTest", "0");
        // The batch files of this run only.
        std::filesystem::remove_all(dir / "batch");
        std::filesystem::create_directory(dir / "batch");
        dir.write("omr_run.oms", test_support::ombrecalcSettings(keys));
        dir.write("p.omp", projectText);
        last = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1"});
        EXPECT_EQ(last.status, 0) << last.err;
        return test_support::statisticsByName(dir.read("out.txt"));
    }
    std::vector<std::string> rows(const std::string& file, const std::string& prefix) {
        return linesStartingWith(dir.read("batch/" + file), prefix);
    }
    // The end of a row as long as the expected end.
    static std::string ending(const std::string& row, const std::string& expected) {
        return row.size() < expected.size() ? row : row.substr(row.size() - expected.size());
    }
    bool printed(const std::string& line) const { return last.out.find(line + "\n") != std::string::npos; }

    ProgramResult last;
};

const std::string popR = "\"p.omp\"\t\"popR\"\t";

TEST_F(OtherDataTypes, RflpStatisticsAndRows) {
    auto m = run(rflp, {{"TaskNumber", "65"}, {"DeletionWeight", "1"}});
    // Substitution sites: 1; with the deletion column 2 polymorphic sites;
    // pi = 13/15.
    EXPECT_EQ(m["K_1"], "3");
    EXPECT_EQ(m["H_1"], "0.733333");
    EXPECT_EQ(m["S_1"], "1");
    EXPECT_EQ(m["D_1"], "-0.0500174");
    EXPECT_NEAR(std::stod(m["D_1"]), tajima_d(6, 13.0 / 15, 2), 1e-6);
    EXPECT_EQ(m.count("GW_1"), 0u);
    EXPECT_EQ(rows("gen_div.sum", popR), std::vector<std::string>{popR + "6\t3\t4\t4\t2\t0.733333"});
    EXPECT_EQ(rows("tajima.sum", popR),
              std::vector<std::string>{popR + "6\t1\t0.437956\t0.866667\t-0.050017\t-1.000000"});
    EXPECT_TRUE(printed("Testing neutrality: Computing Tajima's D ..."));

    // Section 2 shows no progress line and writes no row.
    run(rflp, {{"TaskNumber", "67"}, {"DeletionWeight", "1"}});
    EXPECT_EQ(last.out.find("molecular diversity"), std::string::npos) << last.out;
    EXPECT_TRUE(rows("mold_div.sum", popR).empty());
    EXPECT_TRUE(rows("theta.sum", popR).empty());
}

TEST_F(OtherDataTypes, RflpMismatchRowsNameTheirDistanceWithoutGamma) {
    for (const auto& [method, label] : std::map<std::string, std::string>{{"0", "Pairwise difference"},
                                                                          {"1", "Proportion of difference"}}) {
        run(rflp, {{"TaskNumber", "4"}, {"MismatchDistanceMethod", method}});
        const std::vector<std::string> found = rows("mismatch.sum", popR);
        ASSERT_EQ(found.size(), 1u) << method;
        // Deletions count: pairs at 0, 1 and 2 differences.
        EXPECT_EQ(found[0], popR + label + "\t inf\t4\t9\t2\t") << method;
        EXPECT_EQ(rows("mismatch_sp4.sum", popR), std::vector<std::string>{popR + label + "\t inf\t"});
        EXPECT_TRUE(printed("Computing mismatch distribution ..."));
    }
}

TEST_F(OtherDataTypes, RflpScansTakeTheDeletionWeightAnEarlierSectionLeft) {
    struct Case {
        const char* tasks;
        const char* weight;
        double pi, S;
    };
    // A fresh sample scans with the weight 1 it is made with: bit 1 counts
    // the deletion column among the polymorphic sites, which Tajima's D of
    // bit 64 then takes, its distances without deletions (pi = 5/15). Bit 64
    // alone sets the weight before its scan.
    for (const Case& c : {Case{"65", "0", 5.0 / 15, 2}, Case{"64", "0", 5.0 / 15, 1}, Case{"64", "1", 13.0 / 15, 2}}) {
        auto m = run(rflp, {{"TaskNumber", c.tasks}, {"DeletionWeight", c.weight}});
        EXPECT_NEAR(std::stod(m["D_1"]), tajima_d(6, c.pi, c.S), 1e-5) << c.tasks << " " << c.weight;
    }
    // Section 2 takes the whole part of 0.5 (no deletions) and leaves the
    // scan done: section 4 with 0.5 counts them. Bit 4 alone scans with the
    // weight 1 it is made with, then measures with 0.
    run(rflp, {{"TaskNumber", "6"}, {"DeletionWeight", "0.5"}});
    EXPECT_EQ(rows("mismatch.sum", popR), std::vector<std::string>{popR + "Pairwise difference\t inf\t4\t9\t2\t"});
    run(rflp, {{"TaskNumber", "4"}, {"DeletionWeight", "0"}});
    EXPECT_EQ(rows("mismatch.sum", popR), std::vector<std::string>{popR + "Pairwise difference\t inf\t10\t5\t"});
}

TEST_F(OtherDataTypes, MicrosatelliteStatisticsAndRows) {
    auto m = run(microsat, {{"TaskNumber", "3"}, {"ComputeTheta", "1"}});
    EXPECT_EQ(m["K_1"], "3");
    EXPECT_EQ(m["H_1"], "0.833333");
    // Mean over the loci of k / (range + 1): 3/4 and 2/3.
    EXPECT_EQ(m["GW_1"], "0.708333");
    EXPECT_EQ(m["R_1"], "2.5");
    EXPECT_EQ(m.count("S_1"), 0u);
    EXPECT_EQ(m.count("D_1"), 0u);
    // Differing loci over the 6 pairs of gene copies: 8; pi = 8/6.
    EXPECT_EQ(linesStartingWith(dir.read("batch/mold_div.sum"), "none\t"),
              std::vector<std::string>{"none\tnone\tnone\t0.05\tnone\tnone\tnone\tnone\t2\tnone\t2\t1.333333\t0.666667"});
    const std::vector<std::string> theta = rows("theta.sum", "\"p.omp\"\t\"popM\"\t");
    ASSERT_EQ(theta.size(), 1u);
    EXPECT_EQ(ending(theta[0], "\t(Hom)\t"), "\t(Hom)\t");
    EXPECT_FALSE(printed("Computing molecular diversity indices ..."));
}

TEST_F(OtherDataTypes, StandardAndFrequencyStatisticsAndRows) {
    auto m = run(standard, {{"TaskNumber", "3"}, {"ComputeTheta", "5"}});
    EXPECT_EQ(m["K_1"], "3");
    EXPECT_EQ(m["H_1"], "0.733333");
    // Differing loci summed over the 15 pairs: 16.
    const std::vector<std::string> mol = linesStartingWith(dir.read("batch/mold_div.sum"), "none\t");
    ASSERT_EQ(mol.size(), 1u);
    const std::string end = "\t2\tnone\t2\t1.066667\t0.533333";
    EXPECT_EQ(ending(mol[0], end), end);
    EXPECT_TRUE(rows("theta.sum", "\"p.omp\"\t\"popS\"\t").empty());

    m = run(frequency, {{"TaskNumber", "7"}, {"ComputeTheta", "1"}});
    EXPECT_EQ(m["K_1"], "3");
    EXPECT_EQ(m["H_1"], "0.733333");
    const std::vector<std::string> frequencyRow = linesStartingWith(dir.read("batch/mold_div.sum"), "none\t");
    ASSERT_EQ(frequencyRow.size(), 1u);
    EXPECT_EQ(ending(frequencyRow[0], "\tnone\tnone"), "\tnone\tnone");
    EXPECT_FALSE(printed("Computing mismatch distribution ..."));
    EXPECT_TRUE(printed("Computing standard diversity indices ..."));
}

TEST_F(OtherDataTypes, HardyWeinbergTestReachesOnlyTheReport) {
    const std::string genotypes =
        project("STANDARD", "GenotypicData=1\nGameticPhase=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n", "popG", 10,
                "g1 3 A X\n     A X\ng2 3 B Y\n     B Y\ng3 2 A X\n     B Y\ng4 2 A Y\n     A X\n");
    const std::map<std::string, std::string> keys = {{"MakeHWExactTest", "1"}, {"MarkovChainStepsHW", "10000"}};
    auto with = [&](const char* tasks) {
        auto k = keys;
        k.emplace("TaskNumber", tasks);
        run(genotypes, k);
        return dir.read("out.txt");
    };
    const std::string plain = with("1");
    const std::string hwHeader = dir.read("batch/hw.sum");
    EXPECT_FALSE(printed("Testing Hardy-Weinberg equilibrium ..."));
    const std::string tested = with("33");
    EXPECT_TRUE(printed("Testing Hardy-Weinberg equilibrium ...")) << last.out;
    EXPECT_EQ(tested, plain);
    EXPECT_EQ(dir.read("batch/hw.sum"), hwHeader);
    // Its banner and header, no row.
    EXPECT_EQ(hwHeader, "\n\n" + std::string(67, '-') +
                            "\nOmbrelin batch run summary file\nHardy-Weinberg equilibrium indices\tfile_name\tpop_name\n");
}

// Two samples of the haplotypes hA, hB and hC in one group, as a frequency
// project and as a standard project of one locus with the same alleles.
std::string two_samples(const std::string& type, const std::string& profile, const std::string& alleleA,
                        const std::string& alleleB, const std::string& alleleC) {
    auto lines = [&](int a, int b, int c) {
        return "hA " + std::to_string(a) + alleleA + "\nhB " + std::to_string(b) + alleleB + "\nhC " + std::to_string(c) +
               alleleC + "\n";
    };
    return "[Profile]\nTitle=\"two\"\nNbSamples=2\nDataType=" + type + "\n" + profile + "[Data]\n[[Samples]]\n" +
           test_support::sampleBlock("popA", 6, lines(3, 1, 2)) + test_support::sampleBlock("popB", 6, lines(1, 4, 1)) +
           "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"popA\" \"popB\" }\n";
}

TEST_F(OtherDataTypes, FrequencyProjectWithAConstantMatrixWritesNoMissingDataFile) {
    // The textbook FST of the two samples, haplotypes one apart.
    std::vector<test_support::GeneCopy> copies;
    const int counts[2][3] = {{3, 1, 2}, {1, 4, 1}};
    for (int pop = 0; pop < 2; ++pop)
        for (int h = 0; h < 3; ++h)
            for (int c = 0; c < counts[pop][h]; ++c) copies.push_back({0, pop, 0, h});
    const test_support::NestedAmova textbook = test_support::nested_amova(
        copies, [](int a, int b) { return a == b ? 0.0 : 1.0; }, test_support::Hierarchy::populations);
    std::ostringstream fst;
    fst << textbook.fst;
    ASSERT_EQ(fst.str(), "0.111111");

    dir.write("ssdefs.txt", "POP_LEVEL\nGLOBAL_FSTAT\n");
    const std::map<std::string, std::string> keys = {
        {"TaskNumber", "1536"}, {"HaplAMOVA", "1"}, {"NumPermutationsAMOVA", "0"}, {"NumPermutationsFST", "0"}};
    // Without a matrix in the project the frequency data take the
    // conventional matrix, held as two constants.
    auto m = run(two_samples("FREQUENCY", "GenotypicData=0\n", "", "", ""), keys);
    EXPECT_EQ(m["FST"], fst.str());
    EXPECT_FALSE(dir.exists("MissDataPerLocus.txt"));

    // The full matrix of the same alleles as standard data writes it.
    m = run(two_samples("STANDARD", "GenotypicData=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n", " A", " B", " C"),
            keys);
    EXPECT_EQ(m["FST"], fst.str());
    EXPECT_EQ(dir.read("MissDataPerLocus.txt"), "Locus#\tFreq. missing data\n1\t0\n");
}

}  // namespace
