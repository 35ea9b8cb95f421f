// ombrecalc on what a level and a count let into the statistics: a level's
// columns are the same whether or not the other level is asked for, an
// individual counted with a fraction is refused as a haplotype is, and an
// individual of count 0 counts nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ombrecalc_inputs.h"
#include "support/ombrecalc_settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::statisticsByName;

const fs::path sourceRoot = fs::path(TEST_DATA_DIR) / ".." / "..";

// A project of a folder (tests/data/<folder> or an example) copied into the
// scratch folder with the files it names.
struct StructuredProject {
    const char* folder;  // under tests/data, or "examples/<name>"
    const char* file;
};

void copy_folder(const ScratchDir& dir, const std::string& folder) {
    if (folder.rfind("examples/", 0) == 0)
        fs::copy(sourceRoot / "examples" / "ombrecalc" / folder.substr(9), dir.path(), fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    else
        dir.copyFixture(folder, ".");
}

std::map<std::string, std::string> run_levels(ScratchDir& dir, const char* project, const std::string& levels,
                                              const std::string& statistics) {
    dir.write("ssdefs.txt", levels + "\n" + statistics + "\n");
    const ProgramResult r = dir.run(OMBRECALC_BIN, {project, "out.txt", "0", "1", "run_silent"});
    EXPECT_EQ(r.status, 0) << project << " " << levels << "\n" << r.err;
    auto line = statisticsByName(dir.read("out.txt"));
    line.erase("");
    return line;
}

// The pooled allele counts of the group level were counted again by the
// population level: tot_H of a run with both levels was that of every gene
// copy twice over.
TEST(OmbrecalcLevels, EachLevelsColumnsAreTheSameWithOrWithoutTheOther) {
    const StructuredProject projects[] = {
        {"examples/dna", "lakes.omp"},          {"examples/microsat", "regions.omp"},
        {"ombrecalc", "diploid_microsat.omp"},  {"ombrecalc", "islands.omp"},
        {"ombrecalc", "three_sites.omp"},       {"projects", "dna_extern.omp"},
        {"projects", "dna_haploid.omp"},        {"projects", "frequency.omp"},
        {"projects", "microsat_diploid.omp"},
    };
    const std::string statistics = "ALL_K MEAN_K TOT_K ALL_H MEAN_H SD_H TOT_H ALL_S TOT_S ALL_GW TOT_GW ALL_RANGE "
                                   "TOT_RANGE";
    for (const StructuredProject& p : projects) {
        SCOPED_TRACE(p.file);
        ScratchDir dir;
        copy_folder(dir, p.folder);
        dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"}}));
        const auto population = run_levels(dir, p.file, "POP_LEVEL", statistics);
        const auto group = run_levels(dir, p.file, "GROUP_LEVEL", statistics);
        const auto both = run_levels(dir, p.file, "GROUP_LEVEL POP_LEVEL", statistics);
        ASSERT_TRUE(population.count("tot_H")) << p.file;
        std::map<std::string, std::string> expected = population;
        expected.insert(group.begin(), group.end());
        EXPECT_EQ(both, expected);
    }
}

// examples/ombrecalc/microsat/regions.omp: all three samples lie in the two
// groups, so both levels pool the same 14 gene copies. Locus 1: 10 six
// times, 12, 18 and 20 twice, 14 and 16 once; locus 2: 20 seven times, 22,
// 26 and 28 twice, 24 once. H = 14/13 (1 - sum p^2): 146/182 and 134/182.
TEST(OmbrecalcLevels, PooledDiversityOfTheRegionsExample) {
    ScratchDir dir;
    copy_folder(dir, "examples/microsat");
    const auto both = run_levels(dir, "regions.omp", "GROUP_LEVEL POP_LEVEL", "TOT_H");
    const double expected = (146.0 + 134.0) / (2 * 182.0);
    ASSERT_TRUE(both.count("tot_H") && both.count("gr_tot_H"));
    EXPECT_NEAR(std::stod(both.at("tot_H")), expected, 1e-6);
    EXPECT_NEAR(std::stod(both.at("gr_tot_H")), expected, 1e-6);
}

// Two diploid samples; the individual x of the first sample carries
// alleles (or sequences, or words) of its own.
struct Diploid {
    const char* type;
    const char* separator;
    // a1's two copies, a2's, x's, b1's; b2 is a1's first and a2's second.
    std::string a1[2], a2[2], x[2], b1[2];
};

std::string diploid_project(const Diploid& d, int phase, const std::string& xCount) {
    auto individual = [](const std::string& id, const std::string& count, const std::string* copies) {
        return id + " " + count + " " + copies[0] + "\n     " + copies[1] + "\n";
    };
    const std::string b2[2] = {d.a1[0], d.a2[1]};
    std::string text = std::string("[Profile]\nNbSamples=2\nDataType=") + d.type +
                       "\nGenotypicData=1\nGameticPhase=" + std::to_string(phase) + "\nLocusSeparator=" + d.separator +
                       "\n[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleData={\n" + individual("a1", "1", d.a1) +
                       individual("a2", "1", d.a2);
    if (!xCount.empty()) text += individual("x", xCount, d.x);
    text += "}\nSampleName=\"b\"\nSampleData={\n" + individual("b1", "1", d.b1) + individual("b2", "1", b2) +
            "}\n[[Structure]]\nStructureName=\"s\"\nNbGroups=2\nGroup={\"a\"}\nGroup={\"b\"}\n";
    return text;
}

const Diploid diploids[] = {
    {"MICROSAT", "WHITESPACE", {"10 20", "12 20"}, {"10 22", "14 20"}, {"30 40", "32 42"}, {"10 24", "16 20"}},
    {"DNA", "NONE", {"ACGT", "ACGA"}, {"ACTT", "TCGT"}, {"GGGG", "GGGC"}, {"ACGG", "CCGT"}},
    {"STANDARD", "WHITESPACE", {"r s", "r t"}, {"q s", "r s"}, {"z y", "w v"}, {"q t", "r u"}},
};

class DiploidCounts : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", std::to_string(1 | 2 | 512 | 1024)},
                                                                  {"ComputePairwiseFST", "1"},
                                                                  {"PrintFstVals", "1"},
                                                                  {"PrintMissIntermatchs", "1"},
                                                                  {"ComputeDeltaMuSqr", "1"},
                                                                  {"NumPermutationsAMOVA", "0"},
                                                                  {"NumPermutationsFST", "0"}}));
        dir.write("ssdefs.txt",
                  "GROUP_LEVEL POP_LEVEL\nALL_K ALLSD_K TOT_K ALL_H ALLSD_H TOT_H ALL_S TOT_S ALL_PI ALL_GW ALL_NGW "
                  "ALL_RANGE TOT_RANGE GLOBAL_FSTAT PAIRWISE_FST PAIRWISE_PI PAIRWISE_DMUSQR\n");
    }
    ProgramResult run(const std::string& project) {
        dir.write("p.omp", project);
        dir.write("out.txt", "earlier statistics\n");
        return dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
    }
};

// A diploid count of 1.5 was cut to 1 for K, H, FST and PI but kept for
// (delta mu)^2; it is refused as the haploid reader refuses it.
TEST_F(DiploidCounts, AFractionalIndividualIsRefused) {
    for (const Diploid& d : diploids) {
        for (int phase : {0, 1}) {
            SCOPED_TRACE(std::string(d.type) + " phase " + std::to_string(phase));
            const ProgramResult r = run(diploid_project(d, phase, "1.5"));
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("ombrecalc: sample 'a', line 15: the absolute frequency 1.5 is not a whole count "
                                 "(relative frequencies need Frequency=REL in the profile)\n"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("ombrecalc: cannot read the project file 'p.omp'\n"), std::string::npos) << r.err;
            EXPECT_EQ(dir.read("out.txt"), "");
        }
    }
    // The same individual in an external file is named with its line there.
    const Diploid& d = diploids[0];
    dir.write("a.txt", "a1 1 10 20\n 12 20\nx 0.5 30 40\n 32 42\n");
    std::string project = diploid_project(d, 0, "");
    const std::size_t from = project.find("SampleData={"), to = project.find("}\n", from);
    project.replace(from, to + 2 - from, "SampleData=EXTERN \"a.txt\"\n");
    const ProgramResult r = run(project);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ombrecalc: sample 'a', line 3 of its external file: the absolute frequency 0.5 is not a "
                         "whole count"),
              std::string::npos)
        << r.err;
}

// An individual of count 0 left FST and (delta mu)^2 as they were, but its
// alleles counted in K and the range (and in H with the phase known).
TEST_F(DiploidCounts, AnIndividualOfCountZeroCountsNowhere) {
    for (const Diploid& d : diploids) {
        for (int phase : {0, 1}) {
            SCOPED_TRACE(std::string(d.type) + " phase " + std::to_string(phase));
            ProgramResult r = run(diploid_project(d, phase, ""));
            ASSERT_EQ(r.status, 0) << r.err;
            const auto without = statisticsByName(dir.read("out.txt"));
            r = run(diploid_project(d, phase, "0"));
            ASSERT_EQ(r.status, 0) << r.err;
            const auto withZero = statisticsByName(dir.read("out.txt"));
            EXPECT_EQ(withZero, without);
            if (std::string(d.type) == "MICROSAT") {
                // Sample a: 10, 12, 14 at the first locus and 20, 22 at the
                // second; ranges 4 and 2.
                EXPECT_EQ(withZero.at("R_1"), "3");
                EXPECT_EQ(withZero.at("K_1"), phase ? "4" : "2.5");
            }
        }
    }
}

}  // namespace
