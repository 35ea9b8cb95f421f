// Tarnwick's simulated project files read by the built ombrecalc: each data
// type runs to a statistics line, and the DNA statistics equal the counts
// the test makes itself from the file's data lines.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ombrecalc_inputs.h"
#include "support/tarnwick_genetics.h"
#include "support/text_tables.h"

namespace {

using test_support::splitLines;

// The gene copies of every sample of a project file: the data lines between
// "SampleData= {" and "}", without their label columns, the chromosome
// texts joined.
std::vector<std::vector<std::string>> samplesOf(const std::string& project) {
    std::vector<std::vector<std::string>> samples;
    bool in = false;
    for (const std::string& line : splitLines(project)) {
        if (line == "}") in = false;
        if (in && !line.empty()) {
            const std::vector<std::string> fields = test_support::splitFields(line, '\t');
            std::string genes;
            for (std::size_t f = 2; f + 1 < fields.size(); ++f) genes += fields[f];
            samples.back().push_back(genes);
        }
        if (line.find("SampleData= {") != std::string::npos) {
            in = true;
            samples.emplace_back();
        }
    }
    return samples;
}

// Distinct sequences, segregating sites and the mean number of pairwise
// differences of a sample of equal-length sequences.
struct DnaCounts {
    int K = 0, S = 0;
    double Pi = 0;
    explicit DnaCounts(const std::vector<std::string>& genes) {
        K = static_cast<int>(std::set<std::string>(genes.begin(), genes.end()).size());
        const std::size_t sites = genes.empty() ? 0 : genes[0].size();
        for (std::size_t s = 0; s < sites; ++s) {
            std::set<char> bases;
            for (const std::string& g : genes) bases.insert(g[s]);
            S += bases.size() > 1;
        }
        double pairs = 0;
        for (std::size_t i = 0; i < genes.size(); ++i)
            for (std::size_t j = i + 1; j < genes.size(); ++j, ++pairs)
                for (std::size_t s = 0; s < sites; ++s) Pi += genes[i][s] != genes[j][s];
        Pi /= pairs;
    }
};

struct RoundTrip : ::testing::Test {
    test_support::GeneticsWorld world{23};

    void SetUp() override {
        world.dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        ASSERT_TRUE(world.make("square.txt", "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 1\n"));
    }
    // The project file of one simulation of `genes` over two samples.
    std::string simulate(const std::string& genes, int genotypic) {
        world.dir.write("g.par", genes);
        world->Settings.mapParameter["GenotypicData"] = std::to_string(genotypic).c_str();
        EXPECT_TRUE(world->SimulateGeneticData());
        return "GeneticsOutput/square_s_1.omp";
    }
    // ombrecalc on the file; the statistics by name.
    // `inferred`: haplotypes inferred from their distances, which merges the
    // lines of identical sequences.
    std::map<std::string, std::string> statistics(const std::string& project, bool inferred = false) {
        world.dir.write("ssdefs.txt", "POP_LEVEL ALL_K ALL_S ALL_PI\n");
        world.dir.write("omr_run.oms",
                        test_support::ombrecalcSettings({{"TaskNumber", "11"},
                                                         {"ComputeTheta", "15"},
                                                         {"InferHaplotypeDefinitionFromDistanceMatrix", inferred ? "1" : "0"}}));
        const test_support::ProgramResult r =
            world.dir.run(OMBRECALC_BIN, {project, "stats.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = splitLines(world.dir.read("stats.txt"));
        EXPECT_EQ(lines.size(), 2u);
        return test_support::statisticsByName(world.dir.read("stats.txt"));
    }
};

#ifdef OMBRECALC_BIN

TEST_F(RoundTrip, HaploidDnaStatisticsAreTheFilesOwnCounts) {
    const std::string project = simulate("1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n", 0);
    std::map<std::string, std::string> m = statistics(project);
    const auto samples = samplesOf(world.dir.read(project));
    ASSERT_EQ(samples.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const DnaCounts counts(samples[i]);
        const std::string n = std::to_string(i + 1);
        ASSERT_EQ(m.count("K_" + n), 1u) << n;
        // Every data line is a haplotype of its own name: ombrecalc counts
        // the lines, which are at least the distinct sequences.
        EXPECT_EQ(std::stoi(m["K_" + n]), static_cast<int>(samples[i].size())) << n;
        EXPECT_GE(std::stoi(m["K_" + n]), counts.K) << n;
        EXPECT_EQ(std::stoi(m["S_" + n]), counts.S) << n;
        EXPECT_NEAR(std::stod(m["Pi_" + n]), counts.Pi, 1e-4 * (1 + counts.Pi)) << n;
    }
    // Inferred from their distances, the haplotypes are the distinct
    // sequences; S and Pi do not change.
    std::map<std::string, std::string> inferred = statistics(project, true);
    for (int i = 0; i < 2; ++i) {
        const DnaCounts counts(samples[i]);
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(std::stoi(inferred["K_" + n]), counts.K) << n;
        EXPECT_EQ(inferred["S_" + n], m["S_" + n]) << n;
        EXPECT_NEAR(std::stod(inferred["Pi_" + n]), counts.Pi, 1e-4 * (1 + counts.Pi)) << n;
    }
}

TEST_F(RoundTrip, GenotypicDnaSegregatingSitesAreTheFilesOwnCounts) {
    const std::string project = simulate("1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n", 1);
    const std::string text = world.dir.read(project);
    EXPECT_NE(text.find("\tGenotypicData=1\n\tGameticPhase=0\n"), std::string::npos);
    std::map<std::string, std::string> m = statistics(project);
    const auto samples = samplesOf(text);
    ASSERT_EQ(samples.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        ASSERT_EQ(m.count("S_" + n), 1u) << n;
        EXPECT_EQ(std::stoi(m["S_" + n]), DnaCounts(samples[i]).S) << n;
    }
}

TEST_F(RoundTrip, EveryDataTypeGivesAStatisticsLine) {
    for (const std::string genes : {"1\n#chromosome\n1\nMICROSAT 3 0 0.01 0 0\n", "1\n#chromosome\n1\nRFLP 6 0 0.05\n",
                                    "2\n#chromosome\n1\nDNA 5 0 0.01 0.5\n#chromosome\n1\nMICROSAT 2 0 0.01 0 0\n",
                                    "1\n#chromosome\n2\nRFLP 3 0 0.05\nMICROSAT 2 0 0.01 0 0\n"}) {
        const std::map<std::string, std::string> m = statistics(simulate(genes, 0));
        EXPECT_EQ(m.count("K_1"), 1u) << genes;
        EXPECT_EQ(m.count("K_2"), 1u) << genes;
    }
}

#else

TEST(RoundTrip, NeedsOmbrecalc) { GTEST_SKIP() << "ombrecalc is not built: no round trip through it"; }

#endif

}  // namespace
