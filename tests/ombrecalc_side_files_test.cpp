// What an ombrecalc run leaves in its working folder besides the
// statistics: no file deleted, the batch summary files, the phase files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/ombrecalc_inputs.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ScratchDir;

// Runs the ombrecalc program in a scratch folder and judges it by the files it finds there
// afterwards. SetUp lays down a project, its settings and a statistics list; a test then plants or
// overwrites files, starts the program through ombrecalc() and reads the results back through dir.
// The starting files have to be in place before the run, since the program takes its settings and
// statistics list from the folder and not from its arguments. GoogleTest builds a new fixture
// object for each test, so planted files don't carry over from one test to the next.
class OmbrecalcSideFiles : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.copyFixture("ombrecalc/islands.omp");
        dir.copyFixture("ombrecalc/omr_run.oms");
        // One statistic at one level keeps out.txt down to a single column, which lets a test
        // compare the whole file as a short literal.
        dir.write("ssdefs.txt", "POP_LEVEL\nMEAN_K\n");
    }
    // The exit status is handed back unchecked, so the caller has to assert it before trusting the
    // files.
    ProgramResult ombrecalc() { return dir.run(OMBRECALC_BIN, {"islands.omp", "out.txt", "0", "1", "run_silent"}); }
};

TEST_F(OmbrecalcSideFiles, NoFileOfTheWorkingFolderIsDeleted) {
    for (const char* name : {".js", "_tree.htm", "trans_out.txt", "dum_omr.omp", "tempProj.omp", "islands.htm"})
        dir.write(name, "kept\n");
    ASSERT_EQ(ombrecalc().status, 0);
    for (const char* name : {".js", "_tree.htm", "trans_out.txt", "dum_omr.omp", "islands.htm"})
        EXPECT_EQ(dir.read(name), "kept\n") << name;
    EXPECT_EQ(dir.read("tempProj.omp"), "kept\n");  // the cleaned copy is made in memory
    // No test code creates this folder, so its presence shows that the run did write output here
    // while leaving the planted files alone.
    EXPECT_TRUE(fs::is_directory(dir / "islands.res"));
}

// The report, its browser pages and tree script exist only as text that goes
// nowhere: a run in either report form creates none of their files and
// removes nothing.
TEST_F(OmbrecalcSideFiles, NoReportFileInEitherForm) {
    const std::set<std::string> kept = {"old.xml", "old.htm", "old.html", "old.js"};
    for (const std::string& name : kept) dir.write(name, "kept\n");
    // Walks the folder afresh at each call, subfolders included, so a report placed inside a
    // result folder would be found too. Paths are relative to the scratch folder, which lets the
    // planted top-level names match the entries of kept exactly.
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            found.insert(fs::relative(entry.path(), dir.path()).string());
        return found;
    };
    for (const char* xml : {"0", "1"}) {
        // Replaces the settings copied by SetUp. The second pass runs in the same folder, so its
        // listing also covers what the first pass left.
        dir.write("omr_run.oms", test_support::ombrecalcSettings({{"XMLOutput", xml}, {"TaskNumber", "515"},
                                                                  {"HaplAMOVA", "1"}, {"LocByLocAMOVA", "1"}}));
        ASSERT_EQ(ombrecalc().status, 0);
        for (const std::string& name : names()) {
            const std::string ext = fs::path(name).extension().string();
            if (kept.count(name) != 0) continue;
            EXPECT_TRUE(ext != ".xml" && ext != ".htm" && ext != ".html" && ext != ".js")
                << "XMLOutput=" << xml << " made " << name;
        }
        // Comparing the content catches a planted file that was rewritten as well as one that was
        // removed.
        for (const std::string& name : kept) EXPECT_EQ(dir.read(name), "kept\n") << name;
        for (const char* name : {"islands.omp", "ssdefs.txt", "omr_run.oms"}) EXPECT_TRUE(dir.exists(name)) << name;
        EXPECT_EQ(dir.read("out.txt"), "mean_K\t\n1.66667\t\n");
    }
}

// Opening of a batch summary file: two line breaks, a rule of 67 dashes and the title line. The
// expected texts below add their own column headers to it.
const std::string banner = "\n\n" + std::string(67, '-') + "\nOmbrelin batch run summary file\n";

TEST_F(OmbrecalcSideFiles, BatchSummaryFilesInTheirFolder) {
    fs::create_directory(dir / "batch");
    // The first line gives the folder of the summary files, the following ones the analyses that
    // get one.
    dir.write("glbstreams.txt", "batch/\n_THETA_\n_MISMATCH_\n_LINKAGE_DISEQUILIBRIUM_\n_HARDY_WEINBERG_\n");
    dir.write("batch/only_mismatch_sp.txt", "rows of an earlier batch\n");
    dir.write("batch/l_d_val.sum", "rows of an earlier batch\n");
    // Two runs tell appending from rewriting: an appended file holds its header twice, a rewritten
    // one holds it once. After a single run into an empty folder both would look the same.
    for (int start = 1; start <= 2; ++start) ASSERT_EQ(ombrecalc().status, 0);

    const std::string theta = banner + "\tfile_name\n";
    EXPECT_EQ(dir.read("batch/theta.sum"), theta + theta);
    const std::string hw = banner + "Hardy-Weinberg equilibrium indices\tfile_name\tpop_name\n";
    EXPECT_EQ(dir.read("batch/hw.sum"), hw + hw);
    const std::string mismatch = banner +
                                 "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\t"
                                 "tau\tMismatch distribution starting from the zero difference class\n";
    EXPECT_EQ(dir.read("batch/mismatch.sum"), mismatch + mismatch);
    // Rewritten at each start: the planted row is gone and the header stands once, here without
    // the banner.
    EXPECT_EQ(dir.read("batch/only_mismatch_sp.txt"), "Mismatch distributions\n");
    EXPECT_EQ(dir.read("batch/l_d_val.sum"),
              banner + "Linkage disequilibrium values\nfile_name\tpop_name\tloc_1\tloc_2\tD\tDprime\tD_hedrick\tR\tR2\t"
                       "R2_hedrick\n");
    const std::string linkage = banner + "Linkage disequilibrium indices\nalpha_lev\ty\t#usable_loci\n";
    EXPECT_EQ(dir.read("batch/link_dis.sum"), linkage + linkage);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "batch")) names.insert(entry.path().filename().string());
    // The whole set is compared, so an extra file fails the test just as a missing one does.
    // Directory order is unspecified; std::set sorts the names.
    EXPECT_EQ(names, (std::set<std::string>{"theta.sum", "mismatch.sum", "mismatch_sp3.sum", "mismatch_sp4.sum",
                                            "only_mismatch_sp.txt", "link_dis.sum", "l_d_pro.sum", "l_d_proIBD.sum",
                                            "l_d_val.sum", "hw.sum"}));
    EXPECT_FALSE(dir.exists("theta.sum"));
}

TEST_F(OmbrecalcSideFiles, PhaseFilesOfAHaploidProjectReadBack) {
    std::string settings = dir.read("omr_run.oms");
    // The length 21 spans the whole "GibbsOutputGamPhase=0". If the settings lacked that text,
    // find would return npos and replace would throw, so the test can't go on with the option left
    // off.
    settings.replace(settings.find("GibbsOutputGamPhase=0"), 21, "GibbsOutputGamPhase=1");
    // One sample gives one numbered file, the "#0" in the list checked below.
    settings.replace(settings.find("GibbsNumSamples=2000"), 20, "GibbsNumSamples=1");
    dir.write("omr_run.oms", settings);
    // Both levels write phase files under the same names, so what is read afterwards comes from
    // the level that ran last.
    dir.write("ssdefs.txt", "GROUP_LEVEL\nPOP_LEVEL\nMEAN_K\n");
    ASSERT_EQ(ombrecalc().status, 0);

    EXPECT_EQ(dir.read("PhaseDistribution/Kerran_PhaseDistribution.omb"),
              "Kerran_Best_Phases.omp\nKerran_EstimatedPhase#0.omp\n");
    // the population level's samples: the group level's files were rewritten
    const std::string samples =
        "\t\tSampleName=\"north\"\n\t\tSampleSize=2\n\t\tSampleData= {\n\n\t\t}\n"
        "\t\tSampleName=\"east\"\n\t\tSampleSize=2\n\t\tSampleData= {\n\n\t\t}\n"
        "\t\tSampleName=\"south\"\n\t\tSampleSize=1\n\t\tSampleData= {\n\n\t\t}\n"
        "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\nGroup={\n    \"north\"\n    \"east\"\n"
        "    \"south\"\n\t}\n";
    const std::string profile = "\tNbSamples=3\n\tGenotypicData=1\n\tGameticPhase=1\n\tRecessiveData=0\n"
                                "\tDataType=DNA\n\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n\n";
    // Both phase files share profile and samples and differ in their title alone. The samples
    // declare sizes 2, 2 and 1, yet their data blocks are empty, which is what the second run
    // trips over.
    EXPECT_EQ(dir.read("PhaseDistribution/Kerran_Best_Phases.omp"),
              "\n[Profile]\n\tTitle=\"Modal phase estimated with the Kerran algorithm\"\n" + profile + samples);
    EXPECT_EQ(dir.read("PhaseDistribution/Kerran_EstimatedPhase#0.omp"),
              "\n[Profile]\n\tTitle=\"Genotypic data with phase estimated with the Kerran algorithm\"\n" + profile +
                  samples);

    // the project reader takes the file; its samples hold no individuals, so
    // the checks of the run refuse it
    ProgramResult r = dir.run(OMBRECALC_BIN, {"PhaseDistribution/Kerran_Best_Phases.omp", "again.txt", "0", "1"});
    EXPECT_FALSE(dir.exists("omr_pro.txt"));
    // The full error text is compared: it names 'north', the first sample, and says nothing of
    // 'east' and 'south', which are just as empty.
    EXPECT_EQ(r.err,
              "ombrecalc: sample 'north' holds no gene copy: none of its individuals counts more than 0; a sample "
              "needs one gene copy with data at least\n"
              "ombrecalc: the project file 'PhaseDistribution/Kerran_Best_Phases.omp' fails the checks of the "
              "requested analyses\n");
}

}  // namespace
