// ombrecalc inferring haplotypes from sequences with missing data, where
// "identical" (equal wherever neither has missing data) is not transitive:
// the classes and K as worked out by hand from the rule of comparing every
// pair in list order; and the statistics of the sites, which read the
// sequences as written whatever the classes and the order of the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/ombrecalc_inputs.h"
#include "support/scratch_dir.h"

namespace {

using test_support::dnaProject;
using test_support::sampleBlock;
using test_support::ScratchDir;

TEST(IdenticalWithMissingData, ClassesFollowTheListOrder) {
    // a ~ b ~ c and c = d, but a and c differ; e matches a and b only.
    // Each takes the class of the last earlier one it matches: a, b, c, d
    // and e all in a's; then c and d, which differ from a, leave it, each
    // on its own (d although it equals c), and e stays. So p1 holds a + b
    // and c, p2 d and e. Counted over the project, a heads a, b, e and c
    // heads c, d: tot_K 2.
    const std::string project = dnaProject(sampleBlock("p1", 3, "a 1 ACGT\nb 1 AC?T\nc 1 ACCT\n") +
                                               sampleBlock("p2", 2, "d 1 ACCT\ne 1 ?CGT\n"),
                                           2);
    ScratchDir dir;
    dir.write("p.omp", project);
    dir.write("ssdefs.txt", "POP_LEVEL\nALL_K TOT_K ALL_H\n");
    struct Case {
        const char* infer;
        std::map<std::string, std::string> values;
    };
    for (const Case& c : {Case{"1", {{"K_1", "2"}, {"K_2", "2"}, {"tot_K", "2"}, {"H_1", "0.666667"}, {"H_2", "1"}}},
                          Case{"0", {{"K_1", "3"}, {"K_2", "2"}, {"tot_K", "0"}, {"H_1", "1"}, {"H_2", "1"}}}}) {
        dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"},
                                                                  {"AllowedLevelOfMissingData", "0.5"},
                                                                  {"InferHaplotypeDefinitionFromDistanceMatrix", c.infer}}));
        const test_support::ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> values = test_support::statisticsByName(dir.read("out.txt"));
        values.erase("");  // after the last tab
        EXPECT_EQ(values, c.values) << "infer " << c.infer;
    }
}

// The statistics of the sites with InferHaplotypeDefinitionFromDistanceMatrix
// at 1, the lines in each given order, and at 0.
std::vector<std::map<std::string, std::string>> site_statistics(const std::vector<std::string>& projects,
                                                                const std::string& ssdefs,
                                                                std::map<std::string, std::string> keys) {
    ScratchDir dir;
    dir.write("ssdefs.txt", ssdefs);
    std::vector<std::map<std::string, std::string>> found;
    for (const char* infer : {"0", "1"})
        for (std::size_t order = 0; order < projects.size(); ++order) {
            if (infer == std::string("0") && order > 0) break;
            keys["InferHaplotypeDefinitionFromDistanceMatrix"] = infer;
            dir.write("omr_run.oms", test_support::ombrecalcSettings(keys));
            dir.write("p.omp", projects[order]);
            const test_support::ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
            EXPECT_EQ(r.status, 0) << r.err;
            std::map<std::string, std::string> values = test_support::statisticsByName(dir.read("out.txt"));
            values.erase("");
            found.push_back(values);
        }
    return found;
}

TEST(IdenticalWithMissingData, SitesReadTheSequencesAsWrittenInEitherOrder) {
    // Five AACCA, one AACC? and four others differing at site 5. Whatever
    // class AACC? joins, site 5 holds 9 known bases, 5 A, 2 G, 1 T, 1 C: 25
    // of the 45 pairs differ there, so Pi is 25/45; a second sample gives
    // the distances, AMOVA and FST something to compare, and the group
    // level pools the two.
    const std::string first = "m1 1 AACC?\n";
    const std::string rest = "a1 1 AACCA\na2 1 AACCA\na3 1 AACCA\na4 1 AACCA\na5 1 AACCA\n"
                             "o1 1 AACCG\no2 1 AACCG\no3 1 AACCT\no4 1 AACCC\n";
    const std::string other = sampleBlock("q", 6, "b1 3 AACCG\nb2 1 AACCA\nb3 1 AAC?G\nb4 1 TACCG\n");
    const std::string structure = "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"p\" \"q\" }\n";
    const std::vector<std::string> projects = {
        dnaProject(sampleBlock("p", 10, first + rest) + other, 2) + structure,
        dnaProject(sampleBlock("p", 10, rest + first) + other, 2) + structure,
    };
    const auto found = site_statistics(projects,
                                       "GROUP_LEVEL POP_LEVEL ALL_S ALL_PI TOT_S TOT_H GLOBAL_FSTAT PAIRWISE_FST "
                                       "PAIRWISE_PI\n",
                                       {{"TaskNumber", "1539"},
                                        {"AllowedLevelOfMissingData", "0.5"},
                                        {"HaplAMOVA", "1"},
                                        {"NumPermutationsAMOVA", "0"},
                                        {"ComputePairwiseFST", "1"},
                                        {"PrintFstVals", "1"},
                                        {"PrintMissIntermatchs", "1"},
                                        {"NumPermutationsFST", "0"}});
    ASSERT_EQ(found.size(), 3u);
    const auto& asRead = found[0];
    EXPECT_EQ(asRead.at("S_1"), "1");
    EXPECT_EQ(asRead.at("Pi_1"), "0.555556");
    EXPECT_EQ(asRead.count("FST"), 1u);
    EXPECT_EQ(asRead.count("FST_2_1"), 1u);
    EXPECT_EQ(asRead.count("gr_Pi_1"), 1u) << "the two samples pooled";
    EXPECT_EQ(found[1], asRead) << "missing data on the first line";
    EXPECT_EQ(found[2], asRead) << "missing data on the last line";
}

TEST(IdenticalWithMissingData, SimulatedSequencesWithOnePercentMissing) {
    // Three samples of mitochondrial-like sequences: a few lineages, a few
    // changes each, 1 % of the sites missing; each line its own identifier,
    // as a simulator writes them. The sites' statistics with the haplotypes
    // inferred, in three orders of the lines, are those of the lines as
    // identifiers.
    std::mt19937 rng(51);
    auto below = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
    const char* bases = "ACGT";
    std::vector<std::string> lineages(5);
    for (std::string& l : lineages)
        for (int i = 0; i < 120; ++i) l += bases[below(4)];
    std::vector<std::vector<std::string>> lines(3);
    int id = 0;
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 14; ++i) {
            std::string seq = lineages[static_cast<std::size_t>(below(2) + s)];
            for (int c = below(3); c > 0; --c) seq[static_cast<std::size_t>(below(120))] = bases[below(4)];
            for (char& site : seq)
                if (below(100) == 0) site = '?';
            std::string line = "s";
            line += std::to_string(++id);
            line += " 1 ";
            line += seq;
            line += "\n";
            lines[static_cast<std::size_t>(s)].push_back(line);
        }
    std::vector<std::string> projects;
    for (int order = 0; order < 3; ++order) {
        std::string blocks;
        for (int s = 0; s < 3; ++s) {
            std::vector<std::string> sample = lines[static_cast<std::size_t>(s)];
            if (order == 1) std::reverse(sample.begin(), sample.end());
            if (order == 2) std::shuffle(sample.begin(), sample.end(), rng);
            std::string text;
            for (const std::string& line : sample) text += line;
            std::string name = "p";
            name += std::to_string(s + 1);
            blocks += sampleBlock(name, 14, text);
        }
        projects.push_back(dnaProject(blocks, 3) +
                           "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"p1\" \"p2\" \"p3\" }\n");
    }
    const auto found = site_statistics(projects, "POP_LEVEL ALL_S ALL_PI TOT_S TOT_H GLOBAL_FSTAT PAIRWISE_FST PAIRWISE_PI\n",
                                       {{"TaskNumber", "1539"},
                                        {"AllowedLevelOfMissingData", "0.1"},
                                        {"HaplAMOVA", "1"},
                                        {"NumPermutationsAMOVA", "0"},
                                        {"ComputePairwiseFST", "1"},
                                        {"PrintFstVals", "1"},
                                        {"PrintMissIntermatchs", "1"},
                                        {"NumPermutationsFST", "0"}});
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].size(), 3u * 2u + 2u + 1u + 3u * 2u);
    for (std::size_t order = 1; order < found.size(); ++order) EXPECT_EQ(found[order], found[0]) << "order " << order;
}

}  // namespace
