/*
 * Each test enters a fresh scratch folder, writes a switch file there and puts the batch streams
 * through their cycle of reading the switches, creating the files and closing them. What is
 * checked is mainly the text left on disk, compared with the exact banner and column header of a
 * kind. Switches and stream pointers are globals shared with other tests in the process, so the
 * fixture clears the switches after every case.
 */
#include "run/batch_streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using test_support::readFile;
using test_support::ScratchDir;

// Most kinds put this block before their own header, but not all: the AMOVA and selection files
// are expected to start with a title line instead.
const std::string banner = "\n\n" + std::string(67, '-') + "\nOmbrelin batch run summary file\n";

// One start of the batch driver with the given switch file in the working
// folder: the files are created and closed again.
void start(const std::string& switchFile) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next line reads it.
    std::ofstream("glbstreams.txt") << switchFile;
    read_global_flags("");
    initialize_ombrelin_global_objects();
    close_all_global_streams();
}

// Every switch off again at the end: a later start of the streams by
// another test would otherwise create the files in its working folder.
class BatchStreams : public ::testing::Test {
protected:
    void TearDown() override {
        const ScratchDir none;
        // This folder holds no switch file, and a missing file turns every switch off. The slash
        // is added because the argument is joined to the file name as it stands.
        read_global_flags(none.path().string() + "/");
    }
};

TEST_F(BatchStreams, ThetaFileInTheNamedFolder) {
    ScratchDir folder;
    folder.enter();
    std::filesystem::create_directory("sums");
    start("sums/\n_THETA_\n");
    EXPECT_EQ(_THETA_, 1);
    EXPECT_EQ(_MISMATCH_, 0);
    EXPECT_EQ(readFile("sums/theta.sum"), banner + "\tfile_name\n");
    // Closing must also reset the pointer, since writers test it for null before they add a row.
    EXPECT_EQ(ofs_theta, nullptr);
    // A default-constructed directory iterator is the end, so this counts the entries: one file,
    // and nothing from the kinds left off.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("sums"), {}), 1);
}

TEST_F(BatchStreams, FirstLineIsAPlainPrefix) {
    ScratchDir folder;
    folder.enter();
    // No slash is put between prefix and file name, so "out" and "hw.sum" join to "outhw.sum" in
    // the working folder.
    start("out\n_HARDY_WEINBERG_\n");
    EXPECT_EQ(readFile("outhw.sum"), banner + "Hardy-Weinberg equilibrium indices\tfile_name\tpop_name\n");
    start("\n_HARDY_WEINBERG_\n");
    EXPECT_TRUE(std::filesystem::exists("hw.sum"));
    start("_THETA_\n_TAJIMA_\n");  // a switch name on line 1 is the folder
    EXPECT_EQ(_THETA_, 0);
    EXPECT_TRUE(std::filesystem::exists("_THETA_tajima.sum"));
}

TEST_F(BatchStreams, OnlyExactSwitchLinesCount) {
    ScratchDir folder;
    folder.enter();
    // A trailing space, a carriage return and a leading space each keep a line from matching. The
    // 500 characters check that an overlong line does not swallow the switch after it.
    start("\n_THETA_ \n_TAJIMA_\r\n _FU_FS_\n" + std::string(500, 'x') + "\n_AMOVA_RES_\n_AMOVA_RES_\n");
    EXPECT_EQ(_THETA_ + _TAJIMA_ + _FU_FS_, 0);
    EXPECT_EQ(_AMOVA_RES_, 1);  // after a long line, and named twice
    EXPECT_EQ(readFile("amovares.sum"), "\nAMOVA computations ...\nfile_name\n");
}

// Two starts with the same switches show which files grow and which begin anew: mismatch.sum and
// link_dis.sum gain a second header, the other two compared in full hold one.
TEST_F(BatchStreams, MismatchFilesAndWhatEachStartDoes) {
    ScratchDir folder;
    folder.enter();
    const std::string switches = "\n_MISMATCH_\n_LINKAGE_DISEQUILIBRIUM_\n";
    start(switches);
    // Rows are added between the starts to the two files that the second start must replace.
    std::ofstream("only_mismatch_sp.txt", std::ios::app) << "row\n";
    std::ofstream("l_d_val.sum", std::ios::app) << "row\n";
    start(switches);
    const std::string tail = "Mismatch distribution starting from the zero difference class\n";
    EXPECT_EQ(readFile("mismatch.sum"),
              banner + "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\t" +
                  tail + banner +
                  "Mismatch distribution\nfile_name\tpop_name\tDistance\tgamma_a\tmean\tvariance\ttheta0\ttau\t" +
                  tail);
    // The second start appended to this file as well, so only its last header is checked.
    std::string sp3 = readFile("mismatch_sp3.sum");
    EXPECT_TRUE(sp3.ends_with("\tvariance\ttau\ttheta\tM\t" + tail)) << sp3;
    EXPECT_EQ(readFile("only_mismatch_sp.txt"), "Mismatch distributions\n");
    const std::string ldValues =
        banner + "Linkage disequilibrium values\nfile_name\tpop_name\tloc_1\tloc_2\tD\tDprime\tD_hedrick\tR\tR2\tR2_hedrick\n";
    EXPECT_EQ(readFile("l_d_val.sum"), ldValues);
    const std::string ldIndices = banner + "Linkage disequilibrium indices\nalpha_lev\ty\t#usable_loci\n";
    EXPECT_EQ(readFile("link_dis.sum"), ldIndices + ldIndices);
    EXPECT_TRUE(std::filesystem::exists("mismatch_sp4.sum"));
    EXPECT_TRUE(std::filesystem::exists("l_d_proIBD.sum"));
}

TEST_F(BatchStreams, EveryKindCreatesItsFiles) {
    ScratchDir folder;
    folder.enter();
    start("\n_GENE_DIVERSITY_\n_NUCLEOTIDE_COMPOSITION_\n_MOLECULAR_DIVERSITY_\n_MISMATCH_\n_THETA_\n"
          "_LINKAGE_DISEQUILIBRIUM_\n_HARDY_WEINBERG_\n_TAJIMA_\n_FU_FS_\n_EWENS_WATTERSON_\n_CHAKRABORTY_\n"
          "_PAIRWISE_DIST_\n_AMOVA_RES_\n_DETECT_SELECTION_\n_ALLELE_FREQS_\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "glbstreams.txt") ++files;
    // Fifteen switches give 28 files, one for each stream pointer in the header, because a kind
    // such as mismatch opens several.
    EXPECT_EQ(files, 28);
    EXPECT_EQ(readFile("VCompdist.sum"), banner + "\n");
    EXPECT_EQ(readFile("fu_fs.sum"), banner +
                                          "file_name\tpop_name\tNo. of Genes copies\tNo. of Haplotypes\tTheta\tFs\t"
                                          "Prob(sim_Fs <=obs_Fs)\tP( Fs <= 0\tNo. Simulations\n");
    std::string selection = readFile("selectionDetection.sum");
    EXPECT_EQ(selection.substr(0, 60), "\nDetection of loci under selection:\nfileName\tnumSims\tNumTest");
    EXPECT_TRUE(selection.ends_with("\tnumHighFCTLociBelow_2.5e-2\tnumHighFCTLociBelow_5e-2\n")) << selection;
    EXPECT_EQ(DistanceNames[8], "Sum of squared size difference (RST)");
    EXPECT_EQ(DistanceNames[9], "");
}

// The quick end of a process asks whether a summary file is still open:
// every kind counts, and closing them all answers no.
TEST_F(BatchStreams, AnOpenFileOfAnyKindCountsAsOpenUntilAllAreClosed) {
    ScratchDir folder;
    folder.enter();
    EXPECT_FALSE(any_global_stream_open());
    for (const char* kind : {"_GENE_DIVERSITY_", "_THETA_", "_HARDY_WEINBERG_", "_DETECT_SELECTION_", "_ALLELE_FREQS_"}) {
        // The steps of start() are spelled out here because start() closes the files before the
        // open state could be asked for.
        std::ofstream("glbstreams.txt") << "\n" << kind << "\n";
        read_global_flags("");
        initialize_ombrelin_global_objects();
        EXPECT_TRUE(any_global_stream_open()) << kind;
        close_all_global_streams();
        EXPECT_FALSE(any_global_stream_open()) << kind;
    }
}

TEST_F(BatchStreams, WithoutSwitchFileNothingIsCreated) {
    ScratchDir folder;
    folder.enter();
    // A switch left on from before must be cleared by reading, even when there is no file to read.
    _THETA_ = 1;
    read_global_flags("");
    initialize_ombrelin_global_objects();
    EXPECT_EQ(_THETA_, 0);
    EXPECT_EQ(ofs_theta, nullptr);
    close_all_global_streams();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 0);
}

TEST_F(BatchStreams, FileInAMissingFolderLosesItsRows) {
    ScratchDir folder;
    folder.enter();
    // Opening an output stream does not create folders, so the file cannot be made.
    std::ofstream("glbstreams.txt") << "nowhere/\n_THETA_\n";
    read_global_flags("");
    initialize_ombrelin_global_objects();
    // The pointer is set although the stream failed, so a writer's null test passes and its row
    // goes nowhere without a crash.
    ASSERT_NE(ofs_theta, nullptr);
    EXPECT_TRUE(ofs_theta->fail());
    *ofs_theta << "row" << std::endl;
    close_all_global_streams();
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

}  // namespace
