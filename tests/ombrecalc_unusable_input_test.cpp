// ombrecalc inputs that once hung, ran out of memory, or went through with
// part of the file unread: a weight that makes theta too large for the
// simulations of the neutrality tests' P-values or the mismatch classes
// too many, a section after the one that ends the project file, an
// external sample file that is not there, a pre-simulated null of the
// selection scan with a field that is no number, a project file name that
// the run-control lines would split.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/ombrecalc_inputs.h"
#include "support/ombrecalc_settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::statisticsByName;

// Four gene copies, two of them one transversion (A to C) from the other
// two: 4 of the 6 pairs differ.
const std::string fourCopies = test_support::dnaProject(test_support::sampleBlock("a", 4, "h1 2 ACGT\nh2 2 CCGT\n"), 1);

class UnusableInput : public ::testing::Test {
protected:
    ScratchDir dir;
    // One run with the fixture's settings changed as given; a run that
    // outlives the limit is stopped and reported as such.
    ProgramResult run(const std::string& project, const std::map<std::string, std::string>& settings,
                      const std::string& statistics) {
        dir.write("omr_run.oms", test_support::ombrecalcSettings(settings));
        dir.write("ssdefs.txt", statistics + "\n");
        dir.write("p.omp", project);
        dir.write("out.txt", "earlier statistics\n");
        return test_support::runProgram(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"}, dir.path(), 120.0);
    }
    void expect_refused(const ProgramResult& r, const std::string& message) {
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(dir.read("out.txt"), "");
    }
};

// A transversion weight of 1e20 makes Pi 4/6 x 1e20, and Fu's theta(pi)
// with it: each of the 1000 simulations of the P-value would place about
// theta(pi) (1 + 1/2 + 1/3) mutations, and the run never ended. The
// statistics themselves do not need the simulations.
TEST_F(UnusableInput, AWeightThatMakesThetaTooLargeForTheNeutralitySimulations) {
    const std::string fu = "POP_LEVEL ALL_PI ALL_FUFS";
    expect_refused(run(fourCopies, {{"TaskNumber", "16387"}, {"TranversionWeight", "1e20"}}, fu),
                   "ombrecalc: sample 'a': Fu's Fs: each of the NumSimulFuTest=1000 simulations of its P-value would "
                   "place about 1.22222e+20 mutations (theta(pi) 6.66667e+19 of the differences between its gene "
                   "copies, weighted by TransitionWeight=1, TranversionWeight=1e+20 and DeletionWeight=1), more than "
                   "the 2147483647 a simulation can place; NumSimulFuTest=0 computes the statistics without their "
                   "P-values\n");

    ProgramResult r = run(fourCopies, {{"TaskNumber", "16387"}, {"TranversionWeight", "1e20"}, {"NumSimulFuTest", "0"}}, fu);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> line = statisticsByName(dir.read("out.txt"));
    EXPECT_EQ(line.at("Pi_1"), "6.66667e+19");
    EXPECT_EQ(line.count("FS_1"), 1u);

    // The weight of the examples: Pi 4/6, and the simulations run.
    r = run(fourCopies, {{"TaskNumber", "16387"}}, fu);
    ASSERT_EQ(r.status, 0) << r.err;
    line = statisticsByName(dir.read("out.txt"));
    EXPECT_EQ(line.at("Pi_1"), "0.666667");
}

// The mismatch distribution has a class per whole distance: a distance of
// 1e20 has none, and its 2 x 2147483647 + 1 classes of counts and
// expectations went beyond memory (the process aborted, or the
// distribution was silently dropped).
TEST_F(UnusableInput, AWeightThatMakesTheMismatchClassesTooMany) {
    const ProgramResult r = run(fourCopies, {{"TaskNumber", "5"}, {"TranversionWeight", "1e20"}}, "POP_LEVEL ALL_K");
    expect_refused(r, "ombrecalc: sample 'a': its largest distance between gene copies, 2147483647 or more "
                      "(MismatchDistanceMethod=0, TransitionWeight=1, TranversionWeight=1e+20, DeletionWeight=1), is "
                      "beyond the classes of the mismatch distribution (TaskNumber bit 4), one a whole distance below "
                      "2147483647\n");
    ASSERT_EQ(run(fourCopies, {{"TaskNumber", "5"}, {"TranversionWeight", "1e5"}}, "POP_LEVEL ALL_K").status, 0);
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).at("K_1"), "2");
}

// The sections come in one order, the Mantel section last; a section
// after the one a reader reads to its end was passed over unread (a
// [[Structure]] after [[Mantel]]: GROUP_LEVEL found no structure, and the
// pairwise columns lost the groups' order).
TEST_F(UnusableInput, ASectionOutOfOrderIsRefusedNamingItAndItsLine) {
    const std::string islands = test_support::readFile(std::string(TEST_DATA_DIR) + "/ombrecalc/islands.omp");
    const std::size_t at = islands.find("\t[[Structure]]");
    ASSERT_NE(at, std::string::npos);
    const std::string samples = islands.substr(0, at), structure = islands.substr(at);
    const std::string mantel =
        "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2\nYMatrixLabels={\"north\" \"east\" \"south\"}\n"
        "DistMatMantel={\n0\n1 0\n2 3 0\n}\nUsedYMatrixLabels={\"north\" \"east\" \"south\"}\n";
    const std::string matrix =
        "[[DistanceMatrix]]\nMatrixName=\"m\"\nMatrixSize=2\nLabelPosition=COLUMN\nMatrixData={\nn1 0\nn2 1 0\n}\n";
    const std::string order = "; the sections come in the order [Profile], [Data], [[HaplotypeDefinition]], "
                              "[[DistanceMatrix]], [[Samples]], [[Structure]], [[Mantel]]\n";
    const std::string cannot = "ombrecalc: cannot read the project file 'p.omp'\n";
    struct Case {
        const char* name;
        std::string project;
        std::string message;
    };
    for (const Case& c : {
             Case{"[[Structure]] after [[Mantel]]", samples + mantel + structure,
                  cannot + "ombrecalc: unable to read value in \"Mantel\" section (line 39, [[Structure]])\n"
                           "ombrecalc:   Project file, Line #39 : [[Structure]] after the [[Mantel]] section" +
                      order},
             Case{"[[Samples]] after [[Structure]]", islands + "[[Samples]]\nSampleName=\"west\"\n",
                  cannot + "ombrecalc: invalid keyword in section [Structure] (line 33, [[Samples]])\n"
                           "ombrecalc:   Project file, Line #33 : [[Samples]] after the [[Structure]] section" +
                      order},
             Case{"[[DistanceMatrix]] after [[Samples]]", samples + matrix + structure,
                  cannot + "ombrecalc: invalid keyword in section [Samples] (line 28, [[DistanceMatrix]])\n"
                           "ombrecalc:   Project file, Line #28 : [[DistanceMatrix]] after the [[Samples]] section" +
                      order},
         }) {
        SCOPED_TRACE(c.name);
        for (const char* levels : {"POP_LEVEL", "GROUP_LEVEL POP_LEVEL"})
            expect_refused(run(c.project, {{"TaskNumber", "1537"}, {"HaplAMOVA", "1"}, {"ComputePairwiseFST", "1"}},
                               std::string(levels) + " ALL_K PAIRWISE_FST"),
                           c.message);
    }
    // In order, the same sections read.
    const ProgramResult r = run(samples + structure + mantel, {{"TaskNumber", "1537"}, {"ComputePairwiseFST", "1"}},
                                "GROUP_LEVEL POP_LEVEL ALL_K PAIRWISE_FST");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).at("gr_K_1"), "3");
}

// An external sample file that cannot be opened gave an empty sample, and
// the run ended with "fails the checks of the requested analyses".
TEST_F(UnusableInput, AnExternalSampleFileThatCannotBeOpenedIsNamed) {
    const std::string project = test_support::dnaProject(
        test_support::sampleBlock("a", 4, "h1 2 ACGT\nh2 2 CCGT\n") +
            "SampleName=\"b\"\nSampleSize=2\nSampleData=EXTERN \"b.txt\"\n",
        2);
    dir.write("data/p.omp", project);
    dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"}}));
    dir.write("ssdefs.txt", "POP_LEVEL ALL_K\n");
    ProgramResult r = dir.run(OMBRECALC_BIN, {"data/p.omp", "out.txt", "0", "1", "run_silent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ombrecalc: cannot read the project file 'data/p.omp'\n"
                     "ombrecalc: unable to open external sample data file (line 18, [[Samples]], sample \"b\")\n"
                     "ombrecalc:   Project file, Line #18 : the external file 'data/b.txt' cannot be opened\n");
    // Beside the project file, it is read.
    dir.write("data/b.txt", "h3 2 CCGA\n");
    r = dir.run(OMBRECALC_BIN, {"data/p.omp", "out.txt", "0", "1", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).at("K_2"), "1");
}

// The run-control lines, one a line, split a project file name with a line
// feed: its first part was taken for the project and the rest for the
// run's switches (appending read from it) or further projects.
TEST_F(UnusableInput, AProjectFileNameWithALineFeed) {
    dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"}}));
    dir.write("ssdefs.txt", "POP_LEVEL ALL_K\n");
    dir.write("p\n1.omp", fourCopies);
    dir.write("out.txt", "earlier statistics\n");
    const ProgramResult r = dir.run(OMBRECALC_BIN, {"p\n1.omp", "out.txt", "0", "1", "run_silent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ombrecalc: the project file name 'p\n1.omp' holds a line feed, which the run-control file "
                     "omr_run.txt cannot hold\n");
    EXPECT_EQ(dir.read("out.txt"), "");
}

// A pre-simulated null whose FST, FCT or heterozygosity is no number lost
// that simulation unseen; now the scan is left undone, naming the field, as
// for a parameter of simParamFile.txt that is no number.
TEST_F(UnusableInput, APreSimulatedNullWithAFieldThatIsNoNumber) {
    dir.copyFixture("ombrecalc/islands.omp");
    dir.write("ssdefs.txt", "POP_LEVEL ALL_K\n");
    dir.write("omr_run.oms", test_support::ombrecalcSettings(
                                 {{"DetectSelectedLoci", "1"}, {"UseSimFileForFDist2", "1"}, {"SimFileNameForFDist2", "null.txt"}}));
    std::string null = "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = 0.1\n";
    for (int i = 0; i < 20; ++i) null += "0.1\tNA\t0.3\t0.2\t1\n";
    null += "0.1\tNA\t0x3\t0.2\t1\n";
    dir.write("null.txt", null);
    const ProgramResult r = dir.run(OMBRECALC_BIN, {"islands.omp", "out.txt", "0", "1", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Detection of loci under selection not done: line 22 of 'null.txt' holds '0x3' in field 3 "
                         "(heterozygosity), not a finite number.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(statisticsByName(dir.read("out.txt")).count("K_1"), 1u);
}

}  // namespace
