// ombrecalc run as a program in a fresh working folder: usage text, the
// files it writes at every start, the output arguments, the levels and the
// progress lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ScratchDir;

// Lists names only, without descending into subfolders. The sorted set lets two listings be
// compared whatever order the file system returns them in.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own scratch
// folder and sees no files left by another.
class OmbrecalcRun : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.copyFixture("ombrecalc/islands.omp");
        dir.copyFixture("ombrecalc/omr_run.oms");
        // This request fixes the columns expected below: the population level with mean_K and
        // tot_H. A test that needs other columns overwrites the file.
        dir.write("ssdefs.txt", "POP_LEVEL\nMEAN_K TOT_H\n");
    }
    ProgramResult ombrecalc(const std::vector<std::string>& args) { return dir.run(OMBRECALC_BIN, args); }
};

TEST_F(OmbrecalcRun, UsageTextAndNothingWritten) {
    const std::string usage = test_support::readFile(fs::path(TEST_DATA_DIR) / "ombrecalc/usage.txt");
    // The usage text comes with no arguments at all, or when an argument in any position contains
    // "-help" in any letter case. "data-help.omp" therefore asks for help although it looks like a
    // project name.
    const std::vector<std::vector<std::string>> calls = {
        {}, {"-HELP", "islands.omp"}, {"data-help.omp", "out.txt"}, {"islands.omp", "out.txt", "0", "1", "-Help"}};
    const std::set<std::string> before = filesIn(dir.path());
    for (const auto& args : calls) {
        ProgramResult r = ombrecalc(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(filesIn(dir.path()), before);
    }
    // The silent switch is handled before the help request, so its line precedes the usage text,
    // and still no file appears.
    ProgramResult r = ombrecalc({"run_silent", "x-help"});
    EXPECT_EQ(r.out, "Running ombrecalc in silent mode ...\n" + usage);
    EXPECT_EQ(filesIn(dir.path()), before);
}

TEST_F(OmbrecalcRun, RunControlFileSettingsOfTheStartAndSeed) {
    ProgramResult r = ombrecalc({"islands.omp", "out.txt", "0", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The program writes its working folder with symbolic links resolved, so the expected path is
    // made canonical too.
    const std::string here = fs::canonical(dir.path()).string();
    EXPECT_EQ(dir.read("omr_run.txt"), here + "\nuse_interf_settings\nislands.omp\n0\n0\nend\n");
    std::string ini = "false\ntrue\nfalse\nfalse\nWeb browser\nText editor\n" + std::string(OMBRECALC_BIN) + "\nRcmd\n" +
                      here + "\n";
    // Thirteen more settings follow the nine lines above, and an empty line ends the file.
    for (int line = 10; line <= 22; ++line) ini += "false\n";
    EXPECT_EQ(dir.read("ombrelin.ini"), ini + "\n");
    // The seed differs between runs, so only its form is checked: regex_match must cover the whole
    // file, which rules out extra lines.
    EXPECT_TRUE(std::regex_match(dir.read("randseed.txt"),
                                 std::regex("Random number generator initialized with lidum=-[0-9]+\n")))
        << dir.read("randseed.txt");
}

TEST_F(OmbrecalcRun, ProjectPathOfTheRunControlFile) {
    // One "/./" inside the path is collapsed, and only one: "a/././x.omp" keeps its second. A
    // leading "./", a "../" and a file name that starts with a dot stay as given.
    const std::pair<const char*, const char*> paths[] = {
        {"data/./x.omp", "data/x.omp"}, {"a/././x.omp", "a/./x.omp"}, {"./x.omp", "./x.omp"},
        {"../data/x.omp", "../data/x.omp"}, {"data/.x.omp", "data/.x.omp"}};
    for (auto [given, written] : paths) {
        // The result is ignored because these projects were never put in the folder; the run
        // control file is written all the same.
        ombrecalc({given, "out.txt", "0", "1"});
        EXPECT_EQ(test_support::splitLines(dir.read("omr_run.txt")).at(2), written);
    }
}

TEST_F(OmbrecalcRun, HeaderModesAndAppendFlags) {
    // islands.omp: K 2, 2 and 1; pooled gene diversity 7/15, 16/45 and
    // 16/45 at three of its ten sites.
    const std::string header = "mean_K\ttot_H\t\n", values = "1.66667\t0.117778\t\n", old = "old\n";
    // The flags follow the output file name: append first, then header mode. The string after them
    // is the whole file once the run is over, starting from the line "old".
    struct Case {
        std::vector<std::string> flags;
        std::string after;
    };
    // Expected values: mean_K is (2 + 2 + 1) / 3 = 1.66667, and tot_H is (7/15 + 16/45 + 16/45) /
    // 10 = 0.117778, the seven other sites adding 0. Mode 0 writes values, 1 header and values, 2
    // the header alone; with any other mode tried here a rewritten file ends up empty.
    const Case cases[] = {
        {{"0", "1"}, header + values},
        {{"0", "0"}, values},
        {{"0", "2"}, header},
        {{"0", "3"}, ""},
        {{"0", "-1"}, ""},
        {{"1", "0"}, old + values},
        {{"1", "1"}, old + header + values},
        {{"0.9", "1"}, header + values},  // 0.9 is cut to 0: rewritten
        {{"-1", "2"}, old + header},
        {{"2", "0"}, old + values},
        {{"1e10", "0"}, old + values},  // beyond the int range: appended
        {{"nan", "1"}, old + header + values},
        {{"1", "nan"}, old},  // a header mode that writes nothing
        {{"1", "1e10"}, old},
        {{"0", "0x1"}, header + values},
        {{"1"}, old + values},  // header mode 0 by default
        {{}, old + values},     // appended by default
    };
    for (const Case& c : cases) {
        // Restored for each case, since the previous run has changed the file.
        dir.write("out.txt", old);
        std::vector<std::string> args = {"islands.omp", "out.txt"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        ProgramResult r = ombrecalc(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read("out.txt"), c.after) << testing::PrintToString(c.flags);
    }
}

TEST_F(OmbrecalcRun, Levels) {
    struct Case {
        const char* definitions;
        std::string file;
    };
    // Group columns carry the prefix gr_ and come before the population ones. The group mean is (3
    // + 1) / 2 = 2. The deviation divides by n - 1: for 16/21 and 0 it is (16/21) / sqrt(2) =
    // 0.538748.
    const Case cases[] = {
        // groups: north and east pooled (3 haplotypes), south (1)
        {"GROUP_LEVEL\nPOP_LEVEL\nMEAN_K\nALL_K\n",
         "gr_K_1\tgr_K_2\tgr_mean_K\tK_1\tK_2\tK_3\tmean_K\t\n3\t1\t2\t2\t2\t1\t1.66667\t\n"},
        // gene diversities 16/21 and 0
        {"GROUP_LEVEL  # the groups alone\nSD_H\n", "gr_sd_H\t\n0.538748\t\n"},
    };
    for (const Case& c : cases) {
        dir.write("ssdefs.txt", c.definitions);
        ProgramResult r = ombrecalc({"islands.omp", "out.txt", "0", "1"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read("out.txt"), c.file) << c.definitions;
    }
}

TEST_F(OmbrecalcRun, ProgressLinesOrSilence) {
    ProgramResult r = ombrecalc({"islands.omp", "out.txt", "0", "1"});
    EXPECT_EQ(r.out, "Opening Project...\nComputing standard diversity indices ...\n Computations are over\n");
    // The word is recognised in any letter case, here after all four positional arguments, and its
    // single line replaces the three progress lines.
    for (const char* word : {"run_silent", "Run_Silent", "RUN_SILENT"}) {
        r = ombrecalc({"islands.omp", "out.txt", "0", "1", word});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "Running ombrecalc in silent mode ...\n");
    }
}

TEST_F(OmbrecalcRun, SwitchWordsTakeTheirPositions) {
    // "run_silent" as the output file: the values line appended to it
    dir.write("run_silent", "old\n");
    // The word switches silence on and still fills its position, so it also names the output file.
    ProgramResult r = ombrecalc({"islands.omp", "run_silent"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Running ombrecalc in silent mode ...\n");
    EXPECT_EQ(dir.read("run_silent"), "old\n1.66667\t0.117778\t\n");
    // as the append flag: rewritten, values line only
    r = ombrecalc({"islands.omp", "out.txt", "run_silent"});
    EXPECT_EQ(dir.read("out.txt"), "1.66667\t0.117778\t\n");
}

TEST_F(OmbrecalcRun, ProjectAloneWritesNoStatisticsFile) {
    const std::set<std::string> before = filesIn(dir.path());
    ProgramResult r = ombrecalc({"islands.omp"});
    EXPECT_EQ(r.status, 0);
    std::set<std::string> added;
    for (const std::string& name : filesIn(dir.path()))
        if (!before.count(name)) added.insert(name);
    // Comparing the whole set also catches an unexpected extra file, such as an output file under
    // a default name.
    EXPECT_EQ(added, (std::set<std::string>{"omr_run.txt", "ombrelin.ini", "randseed.txt", "islands.res"}));
}

TEST_F(OmbrecalcRun, LongPathsHaveNoLimit) {
    // a working folder, project path and batch folder far beyond 400 characters
    fs::path deep = dir.path();
    // Eight nested names of 60 characters, each short enough for common file systems, add 488
    // characters with their separators.
    for (int i = 0; i < 8; ++i) deep /= std::string(60, static_cast<char>('a' + i));
    fs::create_directories(deep / "data");
    fs::copy_file(dir / "islands.omp", deep / "data/islands.omp");
    fs::copy_file(dir / "omr_run.oms", deep / "omr_run.oms");
    fs::copy_file(dir / "ssdefs.txt", deep / "ssdefs.txt");
    const std::string batch = fs::canonical(deep).string() + "/";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program starts.
    std::ofstream(deep / "glbstreams.txt") << batch << "\n_THETA_\n";
    ProgramResult r = test_support::runProgram(OMBRECALC_BIN, {"data/islands.omp", "out.txt", "0", "1"}, deep);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test_support::readFile(deep / "out.txt"), "mean_K\ttot_H\t\n1.66667\t0.117778\t\n");
    EXPECT_GT(test_support::splitLines(test_support::readFile(deep / "omr_run.txt")).at(0).size(), 480u);
    // The batch folder named in glbstreams.txt is the working folder itself, so theta.sum is
    // expected here.
    EXPECT_TRUE(fs::exists(deep / "theta.sum"));
}

}  // namespace
