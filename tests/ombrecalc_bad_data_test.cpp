// ombrecalc on project files whose data would otherwise be read as other
// data: fractional absolute frequencies, microsatellite sizes that are no
// sizes, files that end before their samples, individuals without their
// second line and data types the program does not know. Each is refused with
// status 1, a message on standard error that names what was refused, and an
// emptied statistics file; the well-formed neighbour of each case runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ombrecalc_inputs.h"
#include "support/ombrecalc_settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::statisticsByName;

class BadData : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"}}));
        dir.write("ssdefs.txt", "POP_LEVEL\nALL_K\nALL_H\nALL_S\n");
    }
    ProgramResult run(const std::string& project) {
        dir.write("p.omp", project);
        dir.write("out.txt", "earlier statistics\n");
        return dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
    }
    // Status 1, the message among the lines of standard error, nothing in
    // the statistics file.
    void expect_refused(const ProgramResult& r, const std::string& message) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ombrecalc: " + message + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("out.txt"), "");
    }
};

std::string profile(const std::string& type, int genotypic, int samples, const std::string& more = "") {
    return "[Profile]\nNbSamples=" + std::to_string(samples) + "\nDataType=" + type +
           "\nGenotypicData=" + std::to_string(genotypic) + (genotypic ? "\nGameticPhase=1" : "") +
           (type == "FREQUENCY" ? std::string() : type == "MICROSAT" ? "\nLocusSeparator=WHITESPACE" : "\nLocusSeparator=NONE") +
           "\n" + more + "[Data]\n[[Samples]]\n";
}

TEST_F(BadData, FractionalAbsoluteFrequencyIsRefusedWithItsSampleAndLine) {
    struct Case {
        const char* name;
        std::string project;
        std::string message;
    };
    const Case cases[] = {
        {"haploid DNA", profile("DNA", 0, 1) + test_support::sampleBlock("a", 2, "a 2 ACCT\nb 0.5 ACCT\n"),
         "sample 'a', line 12: the absolute frequency 0.5 is not a whole count (relative frequencies need "
         "Frequency=REL in the profile)"},
        {"frequency data", profile("FREQUENCY", 0, 1) + test_support::sampleBlock("f", 3, "hA 2\nhB 1.25\n"),
         "sample 'f', line 11: the absolute frequency 1.25 is not a whole count (relative frequencies need "
         "Frequency=REL in the profile)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(run(c.project), c.message);
    }
    // The same fractions as relative frequencies are counts of the sample
    // size: 0.75 and 0.25 of 4 copies.
    ProgramResult r = run(profile("DNA", 0, 1, "Frequency=REL\n") +
                          test_support::sampleBlock("a", 4, "a 0.75 ACCT\nb 0.25 ACGT\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto line = statisticsByName(dir.read("out.txt"));
    EXPECT_EQ(line.at("K_1"), "2");
    EXPECT_EQ(line.at("S_1"), "1");
    EXPECT_EQ(line.at("H_1"), "0.5");  // (4/3)(1 - 9/16 - 1/16)
}

TEST_F(BadData, MicrosatelliteAllelesAreSizesInBothPloidies) {
    // The first gene copy's first locus; haploid and diploid read alike.
    auto haploid = [](const std::string& allele) {
        return profile("MICROSAT", 0, 1) + test_support::sampleBlock("m", 3, "a 2 14 12\nb 1 " + allele + " 12\n");
    };
    auto diploid = [](const std::string& allele) {
        return profile("MICROSAT", 1, 1) + test_support::sampleBlock("m", 2, "a 1 14 12\n  " + allele + " 12\nb 1 14 12\n  14 12\n");
    };
    const char* refused[] = {"abc", "NaN", "-", "??", "0x10", "12a", "+12", "1?", "2147483648", "99999999999999999999"};
    for (const char* allele : refused) {
        for (bool genotypic : {false, true}) {
            SCOPED_TRACE(std::string(allele) + (genotypic ? " diploid" : " haploid"));
            ProgramResult r = run(genotypic ? diploid(allele) : haploid(allele));
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("ombrecalc: cannot read the project file 'p.omp'"), std::string::npos) << r.err;
            EXPECT_EQ(dir.read("out.txt"), "");
        }
    }
    // Beyond the int range the message names the allele.
    expect_refused(run(diploid("2147483648")),
                   "microsatellite allele '2147483648' is not a size of digits up to 2147483647 nor the missing-data "
                   "character");
    // The largest size, a leading zero and the missing-data character are
    // alleles; the range of the largest size stays exact.
    dir.write("ssdefs.txt", "POP_LEVEL\nALL_RANGE\n");
    for (const char* allele : {"2147483647", "014", "?"}) {
        for (bool genotypic : {false, true}) {
            SCOPED_TRACE(std::string(allele) + (genotypic ? " diploid" : " haploid"));
            ProgramResult r = run(genotypic ? diploid(allele) : haploid(allele));
            ASSERT_EQ(r.status, 0) << r.err;
            const auto line = statisticsByName(dir.read("out.txt"));
            if (std::string(allele) == "2147483647") {
                EXPECT_EQ(line.at("R_1"), "2.14748e+09");  // 2147483647 - 14 at the one varying locus
            }
        }
    }
}

TEST_F(BadData, FileThatEndsBeforeItsSamplesIsRefused) {
    const std::string two = test_support::sampleBlock("a", 2, "x 2 ACGT\n") + test_support::sampleBlock("b", 2, "y 2 ACGA\n");
    const std::string third = test_support::sampleBlock("c", 1, "z 1 TCGA\n");
    const std::string structure = "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={\"a\" \"b\"}\n";
    struct Case {
        const char* name;
        std::string project;
        std::string message;
    };
    const Case cases[] = {
        {"cut after two samples", profile("DNA", 0, 3) + two,
         "the project file holds 2 samples where NbSamples announces 3 (a truncated file?)"},
        {"cut before any", profile("DNA", 0, 2) + "SampleName=\"a\"\n",
         "the project file holds 0 samples where NbSamples announces 2 (a truncated file?)"},
        {"structure after too few", profile("DNA", 0, 3) + two + structure,
         "the project file holds 2 samples where NbSamples announces 3 (a truncated file?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(run(c.project), c.message);
    }
    // All three read; more samples than announced, and a SampleSize the
    // data contradict, are still corrected.
    for (int announced : {3, 2}) {
        SCOPED_TRACE(announced);
        ProgramResult r = run(profile("DNA", 0, announced) + two + third);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto line = statisticsByName(dir.read("out.txt"));
        EXPECT_EQ(line.at("K_3"), "1");
    }
    ProgramResult r = run(profile("DNA", 0, 1) + test_support::sampleBlock("a", 7, "x 2 ACGT\ny 1 ACGA\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).at("H_1"), "0.666667");  // of 3 copies, not 7
}

// An individual whose second line is missing, last in its block, was
// dropped without a word (K_1 and H_1 of the others alone); the same lines
// in an external file were refused for their number of loci. Both are
// refused naming the sample, the individual and its line.
TEST_F(BadData, AnIndividualWithoutItsSecondLineIsRefused) {
    dir.write("m.txt", "a 1 14 12\n 16 12\nb 1 14 12\n");
    const std::string head = profile("MICROSAT", 1, 1) + "SampleName=\"m\"\nSampleSize=2\n";
    struct Case {
        const char* name;
        std::string project, message;
    };
    const Case cases[] = {
        {"closing brace next", head + "SampleData={\na 1 14 12\n  16 12\nb 1 14 12\n}\n",
         "sample 'm', line 14: the individual 'b' has no second line (its second gene copy): line 15 closes the block"},
        {"closing brace on its line", head + "SampleData={\na 1 14 12\n  16 12\nb 1 14 12 }\n",
         "sample 'm', line 14: the individual 'b' has no second line (its second gene copy): the block closes on its "
         "line"},
        {"empty line", head + "SampleData={\na 1 14 12\n\n  16 12\n}\n",
         "sample 'm', line 12: the individual 'a' has no second line (its second gene copy): line 13 is empty"},
        {"external file", head + "SampleData=EXTERN \"m.txt\"\n",
         "sample 'm', line 3 of its external file: the individual 'b' has no second line (its second gene copy): the "
         "file ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(run(c.project), c.message);
    }
    // Whole, the individuals read: 14 twice, 16 and 18 at the first locus.
    dir.write("m.txt", "a 1 14 12\n 16 12\nb 1 14 12\n 18 12\n");
    for (const std::string& data : {std::string("SampleData={\na 1 14 12\n  16 12\nb 1 14 12\n 18 12 }\n"),
                                    std::string("SampleData=EXTERN \"m.txt\"\n")}) {
        ProgramResult r = run(head + data);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(statisticsByName(dir.read("out.txt")).at("K_1"), "3");
    }
}

// A misspelt DataType was read as STANDARD without a word, and the DNA
// statistics S, Pi, D and Fs left the line.
TEST_F(BadData, ADataTypeTheProgramDoesNotKnowIsRefused) {
    for (const char* type : {"DNS", "SEQUENCES", "SNP", ""}) {
        SCOPED_TRACE(type);
        expect_refused(run(profile(type, 0, 1) + test_support::sampleBlock("a", 2, "a 1 ACCT\nb 1 ACGT\n")),
                       std::string("  Project file, Line #3 : Bad value after keyword 'DataType' (not DNA, RFLP, "
                                   "MICROSAT, STANDARD or FREQUENCY: '") +
                           type + "')");
    }
    // The names in any case.
    ProgramResult r = run(profile("dna", 0, 1) + test_support::sampleBlock("a", 2, "a 1 ACCT\nb 1 ACGT\n"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).at("S_1"), "1");
}

}  // namespace
