/*
 * Runs the structure analyses on small projects written as text into a scratch directory and
 * compares the outcome with an independent nested AMOVA, with hand-counted fractions or with the
 * state before the run. The fixture writes, reads and prepares a project and sets plain defaults,
 * which each test then changes before it calls GenStructCalculations(). Much of the checking
 * concerns what must be unchanged afterwards: task bits, settings, matrix and current pointers.
 * Since the summary statistics and the silent flag are global, they are reset after each test. The
 * last test compares a run of the built program with one in this process from the same seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "project/project.h"
#include "project/project_for_tests.h"
#include "run/sum_stat.h"
#include "support/nested_amova.h"
#include "support/ombrecalc_settings.h"
#include "support/program_run.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using test_support::GeneCopy;
using test_support::Hierarchy;
using test_support::NestedAmova;
using test_support::ScratchDir;

// Twelve sites: polymorphic ones with and without missing data, monomorphic
// ones, and site 12 at which samples b and c have no data. Groups {a, b}
// and {c}.
struct Haplotype {
    const char* name;
    int count;
    // Borrowed, not copied: a sequence taken from a std::string must not outlive that string.
    const char* sequence;
};
// The samples hold 5, 4 and 3 gene copies, 12 in all, which is the denominator of the missing
// fractions tested below.
const std::vector<std::vector<Haplotype>> lociSamples = {
    {{"a1", 2, "ACGTACGTACGT"}, {"a2", 2, "ACGAACGTAC?G"}, {"a3", 1, "TCGAACGTACG?"}},
    {{"b1", 3, "ACGTTCGTACG?"}, {"b2", 1, "ACGTACGAAC??"}},
    {{"c1", 2, "TCGTACGAACG?"}, {"c2", 1, "TCGTACGTAGG?"}},
};

// Writes a haploid DNA project. The samples are named a, b, c by position, which the group lines
// must match, and each size is the sum of the counts, for instance 2 + 2 + 1 = 5 for the first.
// The group lines are appended as given, so a test can pass an unfit structure.
std::string project_text(const std::vector<std::vector<Haplotype>>& samples, const std::string& groups) {
    std::ostringstream text;
    text << "[Profile]\nTitle=\"loci\"\nNbSamples=" << samples.size()
         << "\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n";
    for (std::size_t s = 0; s < samples.size(); ++s) {
        int size = 0;
        for (const Haplotype& h : samples[s]) size += h.count;
        text << "SampleName=\"" << static_cast<char>('a' + s) << "\"\nSampleSize=" << size << "\nSampleData={\n";
        for (const Haplotype& h : samples[s]) text << h.name << " " << h.count << " " << h.sequence << "\n";
        text << "}\n";
    }
    text << "[[Structure]]\nStructureName=\"s\"\n" << groups;
    return text.str();
}

const char* const twoGroups = "NbGroups=2\nGroup={\"a\" \"b\"}\nGroup={\"c\"}\n";

// Keeps one project per test in a directory of its own. The tests that need several projects make
// fresh ones and use only the directory and the report stream from here.
class StructureAnalyses : public ::testing::Test {
protected:
    ScratchDir dir;
    Project project;
    std::fstream report;

    void SetUp() override {
        // Files with relative names, such as MissDataPerLocus.txt, land in the scratch directory
        // because it is the current one from here on.
        dir.enter();
        silentOmbrelin = true;
        SumStat.doGlobalFstat = true;
        // The single flags start at false, so that finding them true later shows that the analysis
        // itself raised them.
        SumStat.doFIS = SumStat.doFST = SumStat.doFCT = SumStat.doFSC = SumStat.doFIT = false;
    }
    void TearDown() override {
        SumStat.doGlobalFstat = false;
        SumStat.doFIS = SumStat.doFST = SumStat.doFCT = SumStat.doFSC = SumStat.doFIT = false;
        silentOmbrelin = false;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void read(const std::string& text) {
        dir.write("p.omp", text);
        ASSERT_EQ(for_tests::read_project(project, dir.file("p.omp")), 1);
        ASSERT_EQ(for_tests::prepare_project(project), 1);
        settings& s = project.runSettings;
        s.dataType = project.profile.DataType;
        // An empty result name has no folder part, so the file of missing data is written to the
        // current directory.
        s.resultFileName = "";
        // Without permutations the expected values need no random numbers.
        s.NumPermutationsAMOVA = 0;
        s.ComputeDistanceMatrixAMOVA = 1;
        s.AllowedLevelOfMissingData = 0.05;
        // 0x200 is the AMOVA bit. Tests that want other analyses overwrite it after reading.
        s.TaskNumber = 0x200;
        s.HaplAMOVA = 1;
    }
};

// The gene copies of one site, missing ones left out.
std::vector<GeneCopy> site_copies(int site, const std::vector<std::vector<int>>& groups) {
    // For the first site and the groups {a, b} and {c}, sample a gives four copies of A and one T,
    // b gives four A and c gives three T, 12 copies in all.
    std::vector<GeneCopy> copies;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (int s : groups[g])
            for (const Haplotype& h : lociSamples[static_cast<std::size_t>(s)]) {
                const char base = h.sequence[site];
                if (base == '?') continue;
                for (int c = 0; c < h.count; ++c) copies.push_back({static_cast<int>(g), s, 0, base});
            }
    return copies;
}

// Two copies are at distance 0 or 1, which is what counting differences amounts to at a single
// site.
double differ(int a, int b) { return a == b ? 0.0 : 1.0; }

TEST_F(StructureAnalyses, EveryPolymorphicLocusGetsItsOwnAnalysisAndTheAveragesReplaceTheGlobalIndices) {
    read(project_text(lociSamples, twoGroups));
    settings& s = project.runSettings;
    s.LocByLocAMOVA = 1;
    s.DistanceMethodAMOVA = 2;  // the loci are compared by their differences all the same
    project.GenStructCalculations(&report);
    EXPECT_EQ(s.DistanceMethodAMOVA, 2);
    // The run by locus works with a narrowed task and must hand the original back.
    EXPECT_EQ(s.TaskNumber, 0x200);

    const std::vector<std::vector<int>> groups = {{0, 1}, {2}};
    double va = 0, vb = 0, vc = 0, vt = 0;
    for (int site = 0; site < 12; ++site) {
        SCOPED_TRACE(std::string("site ").append(std::to_string(site + 1)));
        const double* values = project.alleleDB[site]->results.get().amova;
        // Site 12 varies, T against G within sample a, so it gets past the test for variation. Its
        // samples cannot be built, however, and it carries the mark -2 and not zeros.
        if (site == 11) {
            // Samples b and c have no data there.
            for (int k = 0; k < 10; ++k) EXPECT_EQ(values[k], -2.0);
            continue;
        }
        std::vector<GeneCopy> copies = site_copies(site, groups);
        bool polymorphic = false;
        // Comparing with the first copy is enough to find variation. Site 2 has C throughout and
        // must hold ten zeros, while site 1 has A and T and is analysed.
        for (const GeneCopy& c : copies) polymorphic = polymorphic || c.haplotype != copies[0].haplotype;
        if (!polymorphic) {
            for (int k = 0; k < 10; ++k) EXPECT_EQ(values[k], 0.0);
            continue;
        }
        const NestedAmova t = test_support::nested_amova(copies, differ, Hierarchy::groups);
        // Va, Vb, Vc, Vd, VT, FIS, FST, FSC, FCT, FIT.
        const double expected[10] = {t.var[0], t.var[1], t.var[2], 0, t.varTotal, 0, t.fst, t.fsc, t.fct, 0};
        for (int k = 0; k < 10; ++k) EXPECT_NEAR(values[k], expected[k], 1e-12) << "value " << k;
        // Only the analysed sites add to the sums; site 12 with its -2 must not enter the
        // averages.
        va += t.var[0], vb += t.var[1], vc += t.var[2], vt += t.varTotal;
    }
    EXPECT_TRUE(SumStat.doFST && SumStat.doFSC && SumStat.doFCT);
    // The averages are ratios of sums and not means of ratios. Two loci with 1 of 2 and 3 of 4
    // would give 4/6 = 0.667, where the mean of the ratios would be 0.625.
    EXPECT_NEAR(SumStat.fst, (va + vb) / vt, 1e-12);
    EXPECT_NEAR(SumStat.fsc, vb / (vb + vc), 1e-12);
    EXPECT_NEAR(SumStat.fct, va / vt, 1e-12);
}

TEST_F(StructureAnalyses, TheLocusByLocusAnalysisPutsBackTheMatrixAndTheSettings) {
    // A project with its own distance matrix.
    std::string text = project_text(lociSamples, twoGroups);
    // Entry (i, j) is i - j, so a value that does not belong to its place shows at once: (6, 0) is
    // 6 and (4, 2) is 2.
    text.insert(text.find("[[Samples]]"),
                "[[DistanceMatrix]]\nMatrixSize=7\nMatrixData={\na1 a2 a3 b1 b2 c1 c2\n0\n1 0\n2 1 0\n3 2 1 0\n4 3 2 1 "
                "0\n5 4 3 2 1 0\n6 5 4 3 2 1 0\n}\n");
    read(text);
    settings& s = project.runSettings;
    ASSERT_EQ(project.distMat.size, 7);
    // The matrix read from the project must be used, and not one computed from the sequences.
    s.ComputeDistanceMatrixAMOVA = 0;
    s.LocByLocAMOVA = 1;
    s.HaplAMOVA = 0;
    s.KeepNullDistrib = 1;
    s.NumPermutationsAMOVA = 10;
    s.ComputePairwiseFST = 1;
    // 0x10600 asks for the AMOVA, the pairwise comparisons and the Mantel test together. The last
    // two bits have to disappear for the loci and come back afterwards.
    s.TaskNumber = 0x10600;
    project.GenStructCalculations(&report);
    EXPECT_EQ(s.TaskNumber, 0x10600);
    EXPECT_EQ(s.ComputePairwiseFST, 1);
    EXPECT_EQ(s.KeepNullDistrib, 1);
    EXPECT_EQ(project.distMat.size, 7);
    EXPECT_EQ(project.distMat.matrix(6, 0), 6);
    EXPECT_EQ(project.distMat.matrix(4, 2), 2);
    // The labels must return with the numbers, since each locus overwrites them with those of its
    // own list.
    EXPECT_EQ(project.distMat.labels[3], "b1");
    EXPECT_EQ(s.current_structure, project.structure.get());
    EXPECT_EQ(s.current_dist_mat, &project.distMat);
    EXPECT_EQ(s.current_samples, project.samples.get());

    // Also when a structure of groups of one sample ends the analysis at
    // its first locus.
    Project unfit;
    std::string threeGroups = project_text(lociSamples, "NbGroups=3\nGroup={\"a\"}\nGroup={\"b\"}\nGroup={\"c\"}\n");
    // Cuts the matrix section out of the first text and puts it at the same place in this one, so
    // both projects have the same 7 by 7 matrix.
    threeGroups.insert(threeGroups.find("[[Samples]]"), text.substr(text.find("[[DistanceMatrix]]"),
                                                                   text.find("[[Samples]]") - text.find("[[DistanceMatrix]]")));
    dir.write("u.omp", threeGroups);
    ASSERT_EQ(for_tests::read_project(unfit, dir.file("u.omp")), 1);
    ASSERT_EQ(for_tests::prepare_project(unfit), 1);
    unfit.runSettings.dataType = DNA;
    unfit.runSettings.TaskNumber = 0x200;
    unfit.runSettings.LocByLocAMOVA = 1;
    // Differs from the 0 used for DNA loci, so a method that was not put back would be noticed.
    unfit.runSettings.DistanceMethodAMOVA = 3;
    unfit.GenStructCalculations(&report);
    EXPECT_EQ(unfit.distMat.size, 7);
    EXPECT_EQ(unfit.distMat.matrix(5, 1), 4);
    EXPECT_EQ(unfit.runSettings.DistanceMethodAMOVA, 3);
    EXPECT_EQ(unfit.runSettings.current_structure, unfit.structure.get());
    // Index 6 is FST. The analysis stops at the first locus that varies, before any value is
    // stored for it.
    EXPECT_EQ(unfit.alleleDB[0]->results.get().amova[6], 0.0) << "no locus analysed";

    // And when a per-locus run fails for want of memory.
    s.TaskNumber = 0x200;
    // Fits into a 64-bit long, but even one byte per permutation would be far more than can be
    // allocated. HaplAMOVA is 0 and only the AMOVA bit is set, so the exception has to come from a
    // run by locus.
    s.NumPermutationsAMOVA = 4000000000000000000L;
    s.KeepNullDistrib = 1;
    EXPECT_THROW(project.GenStructCalculations(&report), std::bad_alloc);
    // The exception passes through the destructors that put things back, so the task, settings,
    // matrix and pointers must be as after a normal end.
    EXPECT_EQ(s.TaskNumber, 0x200);
    EXPECT_EQ(s.KeepNullDistrib, 1);
    EXPECT_EQ(project.distMat.size, 7);
    EXPECT_EQ(project.distMat.matrix(6, 0), 6);
    EXPECT_EQ(s.current_structure, project.structure.get());
    s.NumPermutationsAMOVA = 10;

    // Alone, the per-locus runs keep no null distribution.
    std::filesystem::remove(dir / ".va");
    s.TaskNumber = 0x200;
    project.GenStructCalculations(&report);
    EXPECT_FALSE(dir.exists(".va"));
    EXPECT_EQ(s.KeepNullDistrib, 1);
}

TEST_F(StructureAnalyses, WhichAnalysesRunForWhichBits) {
    struct Case {
        const char* name;
        // The bits in use are 0x200 for the AMOVA, 0x400 for the pairwise comparisons, 0x2000 for
        // the exact test and 0x10000 for the Mantel test.
        long task;
        int hapl, locusByLocus;
        long after;     // TaskNumber afterwards
        bool analysed;  // the project's record was filled
    };
    // The first case is the one in which the AMOVA bit is cleared around the call and has to be
    // back at the end. In the case by locus the records belong to the loci, so the project's own
    // must stay untouched.
    const Case cases[] = {
        {"pairwise comparisons without an AMOVA", 0x600, 0, 0, 0x600, false},
        {"AMOVA", 0x200, 1, 0, 0x200, true},
        {"the Mantel test without HaplAMOVA", 0x10200, 0, 0, 0x10200, false},
        {"AMOVA and the Mantel test", 0x10200, 1, 0, 0x10200, true},
        {"locus by locus only", 0x200, 0, 1, 0x200, false},
        {"exact test only", 0x2000, 1, 0, 0x2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case, as the calculations leave flags and results in it.
        Project fresh;
        dir.write("p.omp", project_text(lociSamples, twoGroups));
        ASSERT_EQ(for_tests::read_project(fresh, dir.file("p.omp")), 1);
        ASSERT_EQ(for_tests::prepare_project(fresh), 1);
        settings& s = fresh.runSettings;
        s.dataType = DNA;
        s.TaskNumber = c.task;
        s.HaplAMOVA = c.hapl;
        s.LocByLocAMOVA = c.locusByLocus;
        s.NumPermutationsAMOVA = 0;
        // A mark that no analysis has written here yet. A filled record of this grouped haploid
        // data has type 3.
        fresh.amovaResults.type = -1;
        fresh.GenStructCalculations(&report);
        EXPECT_EQ(s.TaskNumber, c.after);
        EXPECT_EQ(fresh.amovaResults.type == 3, c.analysed);
    }
}

TEST_F(StructureAnalyses, UnphasedGenotypesWithConventionalFstLeaveOnlyTheExactTest) {
    dir.write("g.omp",
              "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=1\nGameticPhase=0\nLocusSeparator=NONE\n"
              "MissingData='?'\n[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleSize=2\nSampleData={\ni1 1 ACGT\nACGA\n"
              "i2 1 ACGT\nTCGT\n}\nSampleName=\"b\"\nSampleSize=2\nSampleData={\ni3 1 TCGA\nTCGA\ni4 1 ACGA\nTCGT\n}\n"
              "[[Structure]]\nNbGroups=1\nGroup={\"a\" \"b\"}\n");
    ASSERT_EQ(for_tests::read_project(project, dir.file("g.omp")), 1);
    ASSERT_EQ(for_tests::prepare_project(project), 1);
    settings& s = project.runSettings;
    s.dataType = DNA;
    // 0x2600 is the exact test with the pairwise comparisons and the AMOVA; dropping the last two
    // leaves 0x2000.
    s.TaskNumber = 0x2600;
    s.HaplAMOVA = 1;
    s.ComputeConventionalFST = 1;
    project.amovaResults.type = -1;
    test_support::ReportCapture capture;
    project.GenStructCalculations(&report);
    const std::vector<int> codes = test_support::report_codes(capture);
    ASSERT_FALSE(codes.empty());
    // Only the first code is checked, because the exact test runs afterwards and its reports are
    // not the subject here.
    EXPECT_EQ(codes[0], 202);
    EXPECT_EQ(s.TaskNumber, 0x2000);
    // The mark set above is still there, so no AMOVA has filled the record.
    EXPECT_EQ(project.amovaResults.type, -1);
}

TEST_F(StructureAnalyses, TheMissingDataFileFollowsAComputedMatrix) {
    read(project_text(lociSamples, twoGroups));
    settings& s = project.runSettings;
    // The pairwise comparisons alone are enough to have the matrix computed, and the file is
    // written along with it.
    s.TaskNumber = 0x400;
    s.HaplAMOVA = 0;
    s.ComputePairwiseFST = 1;
    project.GenStructCalculations(&report);
    const std::vector<std::string> lines = test_support::splitLines(dir.read("MissDataPerLocus.txt"));
    // The heading and one line for each of the 12 sites.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Locus#\tFreq. missing data");
    EXPECT_EQ(lines[1], "1\t0");
    // Site 11: 3 of 12 gene copies, site 12: 8 of 12.
    EXPECT_EQ(lines[11], "11\t0.25");
    // A stream prints six significant digits by default, hence 8/12 as 0.666667.
    EXPECT_EQ(lines[12], "12\t0.666667");

}

TEST_F(StructureAnalyses, StructuresThatCannotCarryAnAmova) {
    struct Case {
        const char* groups;
        int fit;
        std::vector<int> codes;
    };
    // The counts decide: 3 groups with 3 memberships are refused, 1 with 1 is the exception that
    // passes, and 2 with 3 differ. The last two must pass without any warning.
    const Case cases[] = {
        {"NbGroups=3\nGroup={\"a\"}\nGroup={\"b\"}\nGroup={\"c\"}\n", 0, {125}},
        {"NbGroups=1\nGroup={\"a\"}\n", 1, {}},
        {"NbGroups=2\nGroup={\"a\" \"b\"}\nGroup={\"c\"}\n", 1, {}},
    };
    for (const Case& c : cases) {
        Project fresh;
        dir.write("p.omp", project_text(lociSamples, c.groups));
        ASSERT_EQ(for_tests::read_project(fresh, dir.file("p.omp")), 1);
        test_support::ReportCapture capture;
        EXPECT_EQ(fresh.IsAmovaStructure(), c.fit) << c.groups;
        EXPECT_EQ(test_support::report_codes(capture), c.codes);
    }
}

TEST_F(StructureAnalyses, TheBootstrapOverLociDrawsOnlyFromSixLociOn) {
    for (int loci : {5, 6, 9}) {
        SCOPED_TRACE(std::to_string(loci) + " loci");
        // Every site polymorphic, no missing data.
        std::vector<std::vector<Haplotype>> samples = {{{"x1", 2, nullptr}, {"x2", 1, nullptr}},
                                                       {{"y1", 2, nullptr}, {"y2", 2, nullptr}}};
        // Each site repeats the same pattern of alleles, so the loci must agree exactly in their
        // FST.
        const std::string x1(static_cast<std::size_t>(loci), 'A'), x2(static_cast<std::size_t>(loci), 'C'),
            y2(static_cast<std::size_t>(loci), 'G');
        samples[0][0].sequence = x1.c_str();
        samples[0][1].sequence = x2.c_str();
        samples[1][0].sequence = x1.c_str();
        samples[1][1].sequence = y2.c_str();
        Project fresh;
        dir.write("p.omp", project_text(samples, "NbGroups=1\nGroup={\"a\" \"b\"}\n"));
        ASSERT_EQ(for_tests::read_project(fresh, dir.file("p.omp")), 1);
        ASSERT_EQ(for_tests::prepare_project(fresh), 1);
        settings& s = fresh.runSettings;
        s.dataType = DNA;
        s.TaskNumber = 0x200;
        s.LocByLocAMOVA = 1;
        s.NumPermutationsAMOVA = 0;
        // A negative seed restarts ran3, which makes the stream repeatable. With no permutations,
        // only the bootstrap over loci is expected to draw from it.
        long seed = -31;
        ran3(&seed);
        fresh.GenStructCalculations(&report);
        long one = 1;
        // The next number of the stream tells how far the analysis has moved it.
        const double after = ran3(&one);
        seed = -31;
        ran3(&seed);
        // Replays the stream and throws away the expected draws, 20000 times the number of loci:
        // 120000 for six loci, 180000 for nine and none for five. The next number then matches
        // only if the count was right.
        for (long i = 0; i < (loci > 5 ? 20000L * loci : 0); ++i) ran3(&one);
        EXPECT_EQ(after, ran3(&one));
        EXPECT_EQ(fresh.alleleDB[0]->results.get().amova[6], fresh.alleleDB[loci - 1]->results.get().amova[6])
            << "every locus the same FST";
        EXPECT_GT(fresh.alleleDB[0]->results.get().amova[6], 0);
    }
}

}  // namespace

namespace {

// The built program's AMOVA, when it is the run's only analysis that
// draws, is reproduced in this process from the seed it recorded.
TEST(AmovaRunSeed, ThePValuesOfARunFollowFromItsRecordedSeed) {
    // This test does not use the fixture, so it enters its directory and puts the silent flag back
    // itself.
    ScratchDir dir;
    dir.enter();
    dir.write("omr_run.oms",
              test_support::ombrecalcSettings({{"TaskNumber", "512"}, {"HaplAMOVA", "1"}, {"NumPermutationsAMOVA", "100"}}));
    dir.write("p.omp", project_text(lociSamples, twoGroups));
    dir.write("ssdefs.txt", "POP_LEVEL\nGLOBAL_FSTAT\n");
    dir.write("glbstreams.txt", "batch/\n_AMOVA_RES_\n");
    std::filesystem::create_directory(dir / "batch");
    // Runs as a separate process; the two runs share only the files in the directory.
    const test_support::ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string seedLine = dir.read("randseed.txt");
    // The program records its seed after an equals sign, and the number is read from there.
    const long lidum = std::stol(seedLine.substr(seedLine.find('=') + 1));
    test_support::Row row = test_support::splitTable(dir.read("batch/amovares.sum")).back();
    ASSERT_EQ(row.size(), 18u);

    silentOmbrelin = true;
    // A static counter, which earlier tests in this process may have moved.
    settings::num_proj_done = 0;
    SumStat.readDefSSFile("ssdefs.txt");
    Project project;
    project.runSettings.settingsFileName = "omr_run.oms";
    project.runSettings.read_settings(project.runSettings.settingsFileName);
    project.runSettings.KeepNullDistrib = 0;
    settings::input_file = "p.omp";
    project.build_res_bac_names();
    project.projectOpen = 1;
    // Seeded last, directly before the run, so that the preparation above cannot use up numbers of
    // the stream.
    initialize_ran3(lidum);
    ASSERT_EQ(project.run(), 1);
    // Formats with the default precision of a stream, so the comparison is between texts and the
    // digits lost in the file do not matter.
    auto text = [](double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    EXPECT_EQ(row[13], "110");
    // The columns hold the P values in the order FCT, FSC, FST.
    EXPECT_EQ(row[14], text(project.amovaResults.p_fct));
    EXPECT_EQ(row[15], text(project.amovaResults.p_fsc));
    EXPECT_EQ(row[16], text(project.amovaResults.p_fst));
    SumStat.readDefSSFile("absent");
    silentOmbrelin = false;
}

}  // namespace
