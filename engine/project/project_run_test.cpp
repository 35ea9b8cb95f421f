/*
 * Checks Project::run() from start to finish on small projects, by the return value, lastRunEnd,
 * the lines in SumStat and the files left behind, then a few of its parts alone. The fixture
 * ProjectRun writes settings and definitions into a scratch folder and makes the calls in the
 * order a run needs. SumStat, the input file name and the count of finished projects are shared by
 * the whole process, so the fixture resets what a former test could leave. Pooling and the AMOVA
 * structure are tested on a Project directly, without run().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "project/project.h"
#include "project/project_for_tests.h"
#include "run/sum_stat.h"
#include "samples/popul_dna.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using test_support::ScratchDir;

// A project run in a scratch working folder, as the batch driver starts it:
// settings read, then the two switches of the run-control file.
class ProjectRun : public ::testing::Test {
protected:
    // Declared before the project, so the folder is still there when the project is destroyed.
    ScratchDir dir;
    Project project;

    // num_proj_done has to be 0 for a header to be written. The tests compare SumStat's lines as a
    // whole, so they rely on the definitions being read anew from a file that does not exist.
    void SetUp() override {
        dir.enter();
        silentOmbrelin = true;
        settings::num_proj_done = 0;
        SumStat.readDefSSFile("absent");
    }
    void TearDown() override {
        SumStat.readDefSSFile("absent");
        silentOmbrelin = false;
    }

    // The definitions name the levels and the statistics to output. Returns what Project::run()
    // returns; projectOpen is set here, so a project that is refused is refused for another
    // reason.
    int run(const std::string& projectFile, const std::string& settingsText, const std::string& definitions) {
        dir.write("omr_run.oms", settingsText);
        SumStat.readDefSSFile(dir.write("ssdefs.txt", definitions).c_str());
        project.runSettings.settingsFileName = dir.file("omr_run.oms").c_str();
        project.runSettings.read_settings(project.runSettings.settingsFileName);
        // Set after the settings are read, which would overwrite them.
        project.runSettings.appendResults = 0;
        project.runSettings.KeepNullDistrib = 0;
        settings::input_file = projectFile.c_str();
        project.build_res_bac_names();
        project.projectOpen = 1;
        return project.run();
    }
    // The fixture is used under its bare name, which works because the scratch folder is the
    // working folder.
    int runFixture(const std::string& fixture, const std::string& settingsText, const std::string& definitions) {
        dir.copyFixture("ombrecalc/" + fixture);
        return run(fixture, settingsText, definitions);
    }
};

TEST_F(ProjectRun, BothLevelsAppendTheirLinesInOrder) {
    ASSERT_EQ(runFixture("islands.omp", "TaskNumber=1\n", "POP_LEVEL\nGROUP_LEVEL\nMEAN_K\nTOT_S\n"), 1);
    EXPECT_EQ(project.lastRunEnd, Project::RunEnd::done);
    // The group columns come first because that level runs first. Its mean K is (3 + 1) / 2 = 2,
    // and that of the samples is (2 + 2 + 1) / 3 = 1.66667.
    EXPECT_EQ(SumStat.headerLine, "gr_mean_K\tgr_tot_S\tmean_K\ttot_S\t\n");
    // K of the two groups 3 and 1, of the samples 2, 2 and 1; no total S
    // without the molecular indices
    EXPECT_EQ(SumStat.statsLine, "2\t0\t1.66667\t0\t\n");
    // the project is emptied and the cleaned copy removed; its folder stays
    EXPECT_EQ(project.samples->count(), 0);
    EXPECT_FALSE(dir.exists("tempProj.omp"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "islands.res"));
    // The copy is read from memory; the project keeps its name.
    EXPECT_STREQ(settings::input_file.c_str(), "islands.omp");
}

TEST_F(ProjectRun, HeaderOnlyForTheFirstProjectOfABatch) {
    // One project counts as finished, so the statistics come without a header.
    settings::num_proj_done = 1;
    ASSERT_EQ(runFixture("islands.omp", "TaskNumber=1\n", "POP_LEVEL\nMEAN_K\n"), 1);
    EXPECT_EQ(SumStat.headerLine, "");
    EXPECT_EQ(SumStat.statsLine, "1.66667\t\n");
}

TEST_F(ProjectRun, NeitherLevelAppendsNothing) {
    // A keyword without a level still gives 1: the refusal for lacking columns needs a level to
    // have been asked for.
    ASSERT_EQ(runFixture("islands.omp", "TaskNumber=1\n", "MEAN_K\n"), 1);
    EXPECT_EQ(SumStat.headerLine, "");
    EXPECT_EQ(SumStat.statsLine, "");
}

// Its group level would be columns of zeros: the run is refused before any
// level is computed.
TEST_F(ProjectRun, GroupLevelOfAProjectWithoutStructure) {
    dir.write("flat.omp",
              "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
              "SampleName=\"a\"\nSampleSize=2\nSampleData={\nx1 2 ACGT\n}\n");
    EXPECT_EQ(run("flat.omp", "TaskNumber=1\n", "GROUP_LEVEL POP_LEVEL MEAN_H\n"), 0);
    EXPECT_EQ(project.lastRunEnd, Project::RunEnd::no_structure);
    EXPECT_EQ(SumStat.headerLine, "");
    EXPECT_EQ(SumStat.statsLine, "");
    // The marker is for unreadable projects; this one was read and then refused.
    EXPECT_FALSE(dir.exists("omr_pro.txt"));
    // The same Project runs again, which shows that the refusal left it usable and that a missing
    // structure does not matter to the population level.
    ASSERT_EQ(run("flat.omp", "TaskNumber=1\n", "POP_LEVEL MEAN_H\n"), 1);
    EXPECT_EQ(SumStat.headerLine, "mean_H\t\n");
}

// What the population level runs with, after the group level has read the
// settings file again.
TEST_F(ProjectRun, SwitchesTheChecksChangedHoldAtThePopulationLevel) {
    struct Case {
        const char* fixture;
        const char* settingsText;
        const char* levels;
        // Picks the one setting a case looks at. The lambdas below capture nothing, so they
        // convert to this plain function pointer.
        long (*field)(const settings&);
        long expected;
    };
    auto task = [](const settings& s) { return s.TaskNumber; };
    auto individual = [](const settings& s) { return long(s.IncludeIndividualLevel); };
    auto chain = [](const settings& s) { return s.MarkovChainDememorisationStepsLD; };
    auto chainHW = [](const settings& s) { return s.MarkovChainDememorisationStepsHW; };
    auto nulls = [](const settings& s) { return long(s.KeepNullDistrib); };
    // A sum of 0 shows that all five switches are off, as none of them is negative.
    auto prints = [](const settings& s) {
        return long(s.PrintDistanceMatrix + s.PrintHaplDistMat + s.PrintPopDistMat + s.PrintMinSpannNetworkPop +
                    s.PrintMinSpannNetworkGlob);
    };
    // The expected numbers follow from the bits: 33 is 32 + 1 and loses the 32, 65536 gains 1024
    // to give 0x10400, and 385 is 256 + 128 + 1 and keeps the 1. Pairs that differ only in the
    // levels show what the second reading of the settings changes.
    const Case cases[] = {
        // haploid data: no Hardy-Weinberg test, no individual level
        {"islands.omp", "TaskNumber=33\nIncludeIndividualLevel=1\n", "GROUP_LEVEL POP_LEVEL", task, 1},
        {"islands.omp", "TaskNumber=33\nIncludeIndividualLevel=1\n", "GROUP_LEVEL POP_LEVEL", individual, 0},
        {"islands.omp", "TaskNumber=33\nIncludeIndividualLevel=1\n", "POP_LEVEL", task, 1},
        // a Mantel test gets the pairwise distances
        {"islands.omp", "TaskNumber=65536\n", "GROUP_LEVEL POP_LEVEL", task, 0x10400},
        // the chain minimums follow the file after the group level
        {"islands.omp", "MarkovChainDememorisationStepsLD=100\n", "GROUP_LEVEL POP_LEVEL", chain, 100},
        {"islands.omp", "MarkovChainDememorisationStepsLD=100\n", "POP_LEVEL", chain, 1000},
        {"islands.omp", "MarkovChainDememorisationStepsHW=499\n", "POP_LEVEL", chainHW, 1000},
        {"islands.omp", "MarkovChainDememorisationStepsHW=500\n", "POP_LEVEL", chainHW, 500},
        // and so does KeepNullDistrib, which the run-control file had set to 0
        {"islands.omp", "KeepNullDistrib=1\n", "GROUP_LEVEL POP_LEVEL", nulls, 1},
        {"islands.omp", "KeepNullDistrib=1\n", "POP_LEVEL", nulls, 0},
        // microsatellites: no Ewens-Watterson nor Chakraborty test
        {"diploid_microsat.omp", "TaskNumber=385\n", "GROUP_LEVEL POP_LEVEL", task, 1},
        // unphased genotypes: nothing of the distance reports
        {"diploid_microsat.omp",
         "PrintDistanceMatrix=1\nPrintHaplDistMat=1\nPrintMinSpannNetworkPop=1\nPrintMinSpannNetworkGlob=1\n",
         "GROUP_LEVEL POP_LEVEL", prints, 0},
        {"diploid_microsat.omp", "IncludeIndividualLevel=1\nComputeConventionalFST=1\n", "GROUP_LEVEL POP_LEVEL",
         individual, 0},
        {"diploid_microsat.omp", "IncludeIndividualLevel=1\n", "GROUP_LEVEL POP_LEVEL", individual, 1},
    };
    for (const Case& c : cases) {
        // A new project for each case, so that no switch changed by one case reaches the next. The
        // fixture's run() would use the shared project, so its steps are repeated here.
        Project fresh;
        dir.copyFixture(std::string("ombrecalc/") + c.fixture);
        dir.write("omr_run.oms", c.settingsText);
        SumStat.readDefSSFile(dir.write("ssdefs.txt", c.levels).c_str());
        fresh.runSettings.settingsFileName = dir.file("omr_run.oms").c_str();
        fresh.runSettings.read_settings(fresh.runSettings.settingsFileName);
        // Overrides the file as the batch driver does; the group level's second reading brings the
        // file's value back, as two of the cases expect.
        fresh.runSettings.KeepNullDistrib = 0;
        settings::input_file = c.fixture;
        fresh.build_res_bac_names();
        fresh.projectOpen = 1;
        ASSERT_EQ(fresh.run(), 1) << c.fixture << " " << c.settingsText;
        // The settings can still be looked at after the run, because clean() empties the data but
        // not the settings.
        EXPECT_EQ(c.field(fresh.runSettings), c.expected) << c.fixture << " " << c.settingsText << " " << c.levels;
    }
}

TEST_F(ProjectRun, UnreadableProjectLeavesTheFailureMarker) {
    // The data section is empty, so the promised sample is never found and the reading itself
    // fails.
    dir.write("broken.omp", "[Profile]\nNbSamples=1\nDataType=DNA\n[Data]\n");
    EXPECT_EQ(run("broken.omp", "TaskNumber=1\n", "POP_LEVEL MEAN_K\n"), 0);
    EXPECT_EQ(project.lastRunEnd, Project::RunEnd::unreadable);
    EXPECT_EQ(dir.read("omr_pro.txt"), "error\n");
    EXPECT_EQ(SumStat.statsLine, "");
    EXPECT_FALSE(dir.exists("tempProj.omp"));
}

TEST_F(ProjectRun, ProjectFailingTheChecksLeavesNoMarker) {
    // The file reads without trouble, but its single haplotype has no known site, and the check of
    // the data refuses it.
    dir.write("missing.omp",
              "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
              "SampleName=\"a\"\nSampleSize=1\nSampleData={\nx1 1 ????\n}\n");
    EXPECT_EQ(run("missing.omp", "TaskNumber=1\n", "POP_LEVEL MEAN_K\n"), 0);
    EXPECT_EQ(project.lastRunEnd, Project::RunEnd::failed_checks);
    EXPECT_FALSE(dir.exists("omr_pro.txt"));
    // The checks come before the levels, so not even a header has been appended.
    EXPECT_EQ(SumStat.headerLine, "");
}

TEST_F(ProjectRun, ClosedOrMissingProjectRunsNothing) {
    dir.copyFixture("ombrecalc/islands.omp");
    // The file is there, so only the unset projectOpen can stop this run; the second call sets it
    // and gets as far as the missing file.
    settings::input_file = "islands.omp";
    EXPECT_EQ(project.run(), 0);  // not opened by the batch driver
    EXPECT_EQ(project.lastRunEnd, Project::RunEnd::not_run);
    EXPECT_EQ(run("absent.omp", "TaskNumber=1\n", "POP_LEVEL MEAN_K\n"), 0);
    EXPECT_EQ(project.lastRunEnd, Project::RunEnd::not_opened);
    EXPECT_FALSE(dir.exists("omr_pro.txt"));
}

TEST_F(ProjectRun, ResultAndBackupNamesFromTheProjectPath) {
    struct Case {
        const char* path;
        const char* result;
        const char* backup;
        const char* folder;
    };
    // Only the last extension is replaced, a name without one just gains the new one, and both
    // kinds of slash end a folder.
    const Case cases[] = {
        {"run/pop.omp", "run/pop.htm", "run/pop.bac", "run/"},
        {"pop.omp", "pop.htm", "pop.bac", ""},
        {"a\\b.x.omp", "a\\b.x.htm", "a\\b.x.bac", "a\\"},
        {"/data/sims/sim", "/data/sims/sim.htm", "/data/sims/sim.bac", "/data/sims/"},
    };
    for (const Case& c : cases) {
        settings::input_file = c.path;
        project.build_res_bac_names();
        EXPECT_STREQ(project.runSettings.resultFileName.c_str(), c.result) << c.path;
        EXPECT_STREQ(project.runSettings.backupFileName.c_str(), c.backup) << c.path;
        EXPECT_STREQ(project.runSettings.projectDirectory.c_str(), c.folder) << c.path;
    }
}

TEST(ProjectPooling, OneSamplePerGroupInOneFlatGroup) {
    ScratchDir dir;
    dir.enter();
    dir.copyFixture("ombrecalc/islands.omp");
    Project project;
    ASSERT_EQ(for_tests::read_project(project, dir.file("islands.omp")), 1);
    // Pooling needs the same preparations as in a run, since it merges haplotypes already entered
    // into the allele database.
    ASSERT_EQ(for_tests::prepare_project(project), 1);
    Samples pooled;
    Structure flat;
    project.poolSamplesInGroups(*project.samples, *project.structure, pooled, flat);

    ASSERT_EQ(pooled.count(), 2);
    const char* names[] = {"Group1", "Group2"};
    const double sizes[] = {7, 3};
    for (long g = 0; g < 2; ++g) {
        const Population& sample = *pooled[g];
        EXPECT_STREQ(sample.name.c_str(), names[g]);
        EXPECT_EQ(sample.sampleIndex, g);
        EXPECT_TRUE(sample.pooledSample);
        // The pooled samples are made to match the project's data type, here DNA.
        EXPECT_NE(dynamic_cast<const PopulDNA*>(&sample), nullptr);
        EXPECT_EQ(sample.sampleSize, sizes[g]);
    }
    // north and east hold one haplotype in common
    std::vector<int> counts;
    for (long i = 0; i < pooled[0]->haplotypes.count(); ++i) counts.push_back(pooled[0]->haplotypes[i]->count);
    // The two samples hold two haplotypes each; the shared one is merged, which leaves three, and
    // the counts add up to the sample size: 3 + 2 + 2 = 7.
    EXPECT_EQ(counts, (std::vector<int>{3, 2, 2}));

    EXPECT_STREQ(flat.name.c_str(), "Pooled flat structure");
    EXPECT_EQ(flat.nbGroups, 1);
    EXPECT_EQ(flat.nbSamplesInGroups, 2);
    EXPECT_EQ(flat.groupSizes[0], 2);
    ASSERT_EQ(flat.groups[0].count(), 2);
    // The pointers themselves are compared: the flat structure must refer to the pooled samples,
    // not to copies.
    EXPECT_EQ(flat.groups[0][0], pooled[0]);
    EXPECT_EQ(flat.groups[0][1], pooled[1]);
    // Emptied while the pooled samples still exist, the order that run_group_level() keeps too.
    flat.reset();
}

TEST(ProjectAmovaStructure, FitOfTheGroups) {
    struct Case {
        int memberships, groups, fit;
    };
    // No memberships or no groups never fit. As many groups as memberships do not fit either (3 in
    // 3), since no group then holds two samples, but a single group does, even with one sample.
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 1, 1}, {3, 3, 0}, {3, 2, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        Project project;
        project.structure->nbSamplesInGroups = c.memberships;
        project.structure->nbGroups = c.groups;
        EXPECT_EQ(project.IsAmovaStructure(), c.fit) << c.memberships << " in " << c.groups;
    }
}

}  // namespace
