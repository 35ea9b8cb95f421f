// ombrecalc on what a level and a count let into the statistics: a level's
// columns are the same whether or not the other level is asked for, an
// individual counted with a fraction is refused as a haplotype is, an
// individual of count 0 counts nowhere and a sample of no gene copy is
// refused by name; gene copies an int cannot count and permutation tables
// this machine cannot hold are refused before they are had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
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

// The example's text with the sample blocks in the given order (names of
// alpha, beta and gamma), alpha's individuals each counted `count`.
std::string regions_with(const std::vector<std::string>& order, const std::string& count) {
    std::string text = test_support::readFile(sourceRoot / "examples" / "ombrecalc" / "microsat" / "regions.omp");
    auto block = [&](const std::string& name, const std::string& next) {
        const std::size_t from = text.find("\t\tSampleName=\"" + name + "\"");
        return text.substr(from, text.find(next, from + 1) - from);
    };
    std::map<std::string, std::string> blocks = {{"alpha", block("alpha", "\t\tSampleName=\"beta\"")},
                                                 {"beta", block("beta", "\t\tSampleName=\"gamma\"")},
                                                 {"gamma", block("gamma", "\t[[Structure]]")}};
    for (const char* id : {"a1 1 ", "a2 1 ", "a3 1 "}) {
        std::string& alpha = blocks["alpha"];
        alpha.replace(alpha.find(id), 5, std::string(id, 3) + count + " ");
    }
    const std::size_t first = text.find("\t\tSampleName=\"alpha\""), structure = text.find("\t[[Structure]]");
    std::string samples;
    for (const std::string& name : order) samples += blocks[name];
    return text.substr(0, first) + samples + text.substr(structure);
}

// A diploid sample whose individuals all counted 0 passed the checks: first
// in the regions example it gave every sample H -1 and tot_H 0, and
// wherever it stood FST and the pairwise columns were gone, with status 0.
// It is refused by name, as a haploid sample of no gene copy is.
TEST(OmbrecalcEmptySamples, ASampleOfNoGeneCopyIsRefusedByNameWhereverItStands) {
    const std::vector<std::vector<std::string>> orders = {
        {"alpha", "beta", "gamma"}, {"beta", "alpha", "gamma"}, {"beta", "gamma", "alpha"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
        ScratchDir dir;
        copy_folder(dir, "examples/microsat");
        dir.write("p.omp", regions_with(order, "1"));
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto line = statisticsByName(dir.read("out.txt"));
        for (const char* column : {"FST", "FCT", "FSC", "FST_2_1", "FST_3_1", "FST_3_2", "DMUSQ_3_2", "H_1", "tot_K"})
            EXPECT_EQ(line.count(column), 1u) << column;

        dir.write("p.omp", regions_with(order, "0"));
        r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "ombrecalc: sample 'alpha' holds no gene copy: none of its individuals counts more than 0; a "
                         "sample needs one gene copy with data at least\n"
                         "ombrecalc: the project file 'p.omp' fails the checks of the requested analyses\n");
        EXPECT_EQ(dir.read("out.txt"), "");
    }
    // The haploid sample of the DNA example, its lines counted 0.
    ScratchDir dir;
    copy_folder(dir, "examples/dna");
    std::string lakes = dir.read("lakes.omp");
    for (const char* id : {"n1 2 ", "n2 1 ", "n3 1 "}) lakes.replace(lakes.find(id), 5, std::string(id, 3) + "0 ");
    dir.write("lakes.omp", lakes);
    const ProgramResult r = dir.run(OMBRECALC_BIN, {"lakes.omp", "out.txt", "0", "1", "run_silent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ombrecalc: sample 'north' holds no gene copy: none of its data lines counts more than 0; a "
                     "sample needs one gene copy with data at least\n"
                     "ombrecalc: the project file 'lakes.omp' fails the checks of the requested analyses\n");
}

// Relative frequencies count the sample's SampleSize: the first sample of a
// REL project without its SampleSize line, or one whose frequencies of a
// small SampleSize all round to 0, was refused as holding no line that
// counts more than 0, where every line holds a frequency above 0. The
// refusal says how relative frequencies count.
TEST(OmbrecalcEmptySamples, ARelativeSampleThatCountsNoGeneCopyIsToldWhy) {
    ScratchDir dir;
    copy_folder(dir, "examples/dna");
    std::string lakes = dir.read("lakes.omp");
    lakes.replace(lakes.find("MissingData"), 0, "Frequency=REL\n\t");
    for (const auto& [absolute, relative] : std::vector<std::pair<std::string, std::string>>{
             {"n1 2 ", "n1 0.5 "}, {"n2 1 ", "n2 0.25 "}, {"n3 1 ", "n3 0.25 "}, {"s1 3 ", "s1 0.75 "},
             {"s2 1 ", "s2 0.25 "}})
        lakes.replace(lakes.find(absolute), absolute.size(), relative);
    dir.write("lakes.omp", lakes);
    ProgramResult r = dir.run(OMBRECALC_BIN, {"lakes.omp", "out.txt", "0", "1", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).at("H_1"), "0.833333");

    std::string first = lakes;
    first.erase(first.find("\t\tSampleSize=4\n"), 15);
    // 0.4, 0.3 and 0.3 of 1.
    std::string small = lakes;
    small.replace(small.find("SampleSize=4"), 12, "SampleSize=1");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"n1 0.5 ", "n1 0.4 "}, {"n2 0.25 ", "n2 0.3 "}, {"n3 0.25 ", "n3 0.3 "}})
        small.replace(small.find(from), from.size(), to);
    for (const std::string& project : {first, small}) {
        dir.write("p.omp", project);
        r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "ombrecalc: sample 'north' holds no gene copy: none of its data lines counts more than 0 "
                         "(Frequency=REL: each counts its relative frequency times the sample's SampleSize, "
                         "rounded; give the sample its SampleSize); a sample needs one gene copy with data at least\n"
                         "ombrecalc: the project file 'p.omp' fails the checks of the requested analyses\n");
        EXPECT_EQ(dir.read("out.txt"), "");
    }
}

class CopyBounds : public ::testing::Test {
protected:
    ScratchDir dir;
    ProgramResult run(const std::string& project, const std::map<std::string, std::string>& settings,
                      const std::string& statistics) {
        dir.write("omr_run.oms", test_support::ombrecalcSettings(settings));
        dir.write("ssdefs.txt", statistics + "\n");
        dir.write("p.omp", project);
        dir.write("out.txt", "earlier statistics\n");
        return dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
    }
    void expect_refused(const ProgramResult& r, const std::string& message) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ombrecalc: " + message + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("out.txt"), "");
    }
};

// Two microsatellite loci, one sample unless more blocks are given.
std::string microsat(int genotypic, int phase, const std::string& blocks, int samples = 1,
                     const std::string& more = "") {
    return "[Profile]\nNbSamples=" + std::to_string(samples) + "\nDataType=MICROSAT\nGenotypicData=" +
           std::to_string(genotypic) + "\nGameticPhase=" + std::to_string(phase) + "\nLocusSeparator=WHITESPACE\n" +
           more + "[Data]\n[[Samples]]\n" + blocks;
}

double machine_bytes() { return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE); }

// A diploid sample of 2^31 gene copies overflowed the ints of the reader
// and the analyses (H_1 0, or a halt under the sanitizer); a haploid one
// ran unless an AMOVA laid it out. Both are refused at the line whose count
// passes the bound, in the project file and in an external one; a sample
// just within it is computed.
TEST_F(CopyBounds, ASampleOfMoreGeneCopiesThanAnIntCountsIsRefusedAtItsLine) {
    const std::map<std::string, std::string> diversity = {{"TaskNumber", "1"}};
    struct Case {
        const char* name;
        std::string project, message;
    };
    dir.write("a.txt", "a1 1073741823 10 20\n 10 20\na2 1 12 20\n 10 20\n");
    const Case cases[] = {
        {"diploid", microsat(1, 0, "SampleName=\"a\"\nSampleData={\na1 1073741823 10 20\n 10 20\na2 1 12 20\n 10 20\n}\n"),
         "sample 'a', line 13: the counts up to this line add up to 2147483648 gene copies (two an individual), more "
         "than the 2147483647 a sample can hold"},
        {"diploid, phase known",
         microsat(1, 1, "SampleName=\"a\"\nSampleData={\na1 1073741823 10 20\n 10 20\na2 1 12 20\n 10 20\n}\n"),
         "sample 'a', line 13: the counts up to this line add up to 2147483648 gene copies (two an individual), more "
         "than the 2147483647 a sample can hold"},
        {"diploid, external file", microsat(1, 0, "SampleName=\"a\"\nSampleData=EXTERN \"a.txt\"\n"),
         "sample 'a', line 3 of its external file: the counts up to this line add up to 2147483648 gene copies (two an "
         "individual), more than the 2147483647 a sample can hold"},
        {"haploid", microsat(0, 1, "SampleName=\"a\"\nSampleData={\na1 2147483647 10 20\na2 1 12 20\n}\n"),
         "sample 'a', line 12: the counts up to this line add up to 2147483648 gene copies, more than the 2147483647 a "
         "sample can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(run(c.project, diversity, "POP_LEVEL ALL_K ALL_H"), c.message);
    }
    // 2147483646 copies: at the first locus 2147483645 of allele 10 and one
    // of 12, H = n/(n-1) (1 - p^2 - q^2) = 2/n; the second is monomorphic.
    for (int phase : {0, 1}) {
        SCOPED_TRACE(phase);
        const ProgramResult r = run(
            microsat(1, phase, "SampleName=\"a\"\nSampleData={\na1 1073741822 10 20\n 10 20\na2 1 12 20\n 10 20\n}\n"),
            diversity, "POP_LEVEL ALL_K ALL_H");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(std::stod(statisticsByName(dir.read("out.txt")).at("H_1")), 2.0 / 2147483646.0, 1e-15);
    }
}

// The group level pools a group's samples into one sample: two of 1.5e9
// gene copies added their counts past the int.
TEST_F(CopyBounds, AGroupPooledBeyondAnIntIsRefused) {
    const std::string blocks = "SampleName=\"a\"\nSampleData={\nh1 1500000000 10 20\nh2 1 12 20\n}\n"
                               "SampleName=\"b\"\nSampleData={\nh1 1500000000\nh3 1 14 20\n}\n"
                               "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={\"a\" \"b\"}\n";
    const std::map<std::string, std::string> diversity = {{"TaskNumber", "1"}};
    ProgramResult r = run(microsat(0, 1, blocks, 2), diversity, "POP_LEVEL ALL_H");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).count("H_2"), 1u);
    expect_refused(run(microsat(0, 1, blocks, 2), diversity, "GROUP_LEVEL POP_LEVEL ALL_H"),
                   "GROUP_LEVEL: group 1 pools 3000000002 gene copies of its samples, more than the 2147483647 a "
                   "sample can hold");
}

// Permutation tables grew one value a permutation: NumPermutationsAMOVA=1e8
// took 2.5 GB, 2147483648 grew until the system killed the run, a larger
// count ended with "not enough memory" naming nothing. A count whose
// tables this machine cannot hold is refused naming its key.
TEST_F(CopyBounds, PermutationCountsWhoseTablesThisMachineCannotHoldAreRefusedByKey) {
    copy_folder(dir, "examples/microsat");
    std::string settings = dir.read("omr_run.oms");
    settings.replace(settings.find("NumPermutationsAMOVA=0"), 22, "NumPermutationsAMOVA=10000000000000");
    dir.write("omr_run.oms", settings);
    dir.write("out.txt", "earlier statistics\n");
    ProgramResult r = dir.run(OMBRECALC_BIN, {"regions.omp", "out.txt", "0", "1", "run_silent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("ombrecalc: NumPermutationsAMOVA = 10000000000000: the AMOVA's "
                                                    "permutation tests keep [0-9]+ MB of null values, more than the "
                                                    "[0-9]+ MB of this machine\n")))
        << r.err;
    EXPECT_EQ(dir.read("out.txt"), "");

    // Three values for each replicate of the mismatch fit's bootstrap.
    if (machine_bytes() >= 3.0 * 8 * 2147483648.0) GTEST_SKIP() << "this machine holds the largest bootstrap";
    copy_folder(dir, "examples/dna");
    dir.write("omr_run.oms", test_support::ombrecalcSettings(
                                 {{"TaskNumber", "5"}, {"MismatchDemogExp", "1"}, {"NumBootExpDem", "2147483647"}}));
    // Taken, the bootstrap would run for years.
    r = test_support::runProgram(OMBRECALC_BIN, {"lakes.omp", "out.txt", "0", "1", "run_silent"}, dir.path(), 120);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("ombrecalc: NumBootExpDem = 2147483647: the bootstrap of the "
                                                    "mismatch fit of sample 'north' keeps [0-9]+ MB of replicate "
                                                    "values, more than the [0-9]+ MB of this machine\n")))
        << r.err;
}

// Under a memory limit, as cluster jobs run, the machine holds less: with
// 1 GB of address space NumPermutationsAMOVA=1e8 (some 2.4 GB of null
// values) ran half a minute and ended with "not enough memory for the run",
// naming no key. It is refused by its key before the tables are had, the
// memory named being the limit's. (A sanitizer build cannot start under
// such a limit.)
TEST_F(CopyBounds, UnderAMemoryLimitAPermutationCountWhoseTablesDoNotFitIsRefusedByKey) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
    copy_folder(dir, "examples/microsat");
    std::string settings = dir.read("omr_run.oms");
    settings.replace(settings.find("NumPermutationsAMOVA=0"), 22, "NumPermutationsAMOVA=1e8");
    dir.write("omr_run.oms", settings);
    dir.write("out.txt", "earlier statistics\n");
    dir.write("limited.sh", std::string("ulimit -v 1000000 && exec '") + OMBRECALC_BIN +
                                "' regions.omp out.txt 0 1 run_silent\n");
    const ProgramResult r = test_support::runProgram("/bin/sh", {"limited.sh"}, dir.path(), 120);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(r.err, found,
                                  std::regex("ombrecalc: NumPermutationsAMOVA = 100000000: the AMOVA's permutation "
                                             "tests keep [0-9]+ MB of null values, more than the ([0-9]+) MB of "
                                             "this machine\n")))
        << r.err;
    EXPECT_LE(std::stol(found[1].str()), 1000000 / 1024) << "the limit's memory";
    EXPECT_EQ(dir.read("out.txt"), "");
}

// The AMOVA and the pairwise comparisons list a diploid sample's gene
// copies one by one: an individual counted 10^5 times cost n^2.5 in copies
// of the growing list (20 s at 4e5). Its statistics are those of the
// haploid project of the same copies; a list this machine cannot hold is
// refused naming the sample, where the run ended killed.
TEST_F(CopyBounds, AnIndividualCountedManyTimesIsThePairOfItsCopies) {
    const std::map<std::string, std::string> structure = {
        {"TaskNumber", "1536"}, {"HaplAMOVA", "1"},       {"NumPermutationsAMOVA", "0"},
        {"ComputePairwiseFST", "1"}, {"PrintFstVals", "1"}, {"NumPermutationsFST", "0"}};
    auto project = [](int genotypic, int phase, const std::string& count) {
        auto individual = [&](const std::string& id, const std::string& n, const char* first, const char* second) {
            if (genotypic) return id + " " + n + " " + first + "\n   " + second + "\n";
            return id + "a " + n + " " + first + "\n" + id + "b " + n + " " + second + "\n";
        };
        return microsat(genotypic, phase,
                        "SampleName=\"a\"\nSampleData={\n" + individual("a1", count, "10 20", "12 20") +
                            individual("a2", "1", "10 22", "14 20") + "}\nSampleName=\"b\"\nSampleData={\n" +
                            individual("b1", "1", "10 24", "16 20") + individual("b2", "1", "10 20", "14 20") +
                            "}\n[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={\"a\" \"b\"}\n",
                        2);
    };
    ProgramResult r = run(project(0, 1, "20000"), structure, "POP_LEVEL GLOBAL_FSTAT PAIRWISE_FST");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto haploid = statisticsByName(dir.read("out.txt"));
    ASSERT_EQ(haploid.count("FST"), 1u);
    for (int phase : {0, 1}) {
        SCOPED_TRACE(phase);
        r = run(project(1, phase, "20000"), structure, "POP_LEVEL GLOBAL_FSTAT PAIRWISE_FST");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(statisticsByName(dir.read("out.txt")), haploid);
    }
    // Some 40 bytes a gene copy.
    if (machine_bytes() >= 40.0 * 2147483646.0) GTEST_SKIP() << "this machine holds the largest list";
    r = run(project(1, 0, "1073741821"), structure, "POP_LEVEL GLOBAL_FSTAT PAIRWISE_FST");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("ombrecalc: sample 'a' has 2147483644 gene copies: the AMOVA and "
                                                    "the pairwise comparisons \\(TaskNumber bits 512 and 1024\\) "
                                                    "list each gene copy of the diploid samples, 2147483648 of them in "
                                                    "[0-9]+ MB, more than the [0-9]+ MB of this machine\n")))
        << r.err;
    EXPECT_EQ(dir.read("out.txt"), "");
}

}  // namespace
