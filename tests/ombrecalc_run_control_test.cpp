// What ombrecalc takes from its working folder and writes there: runs that
// share a folder, files it must write and cannot, settings and definitions
// files that cannot be used, and the explanation of a refused project. Every
// such failure is exit status 1 with a message, never a line of statistics
// that is not the project's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
namespace fs = std::filesystem;

// Starts ombrecalc in the folder with its standard output thrown away and
// its standard error into errName there; does not wait.
pid_t start(const ScratchDir& dir, std::vector<std::string> args, const std::string& errName) {
    args.insert(args.begin(), OMBRECALC_BIN);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errPath = dir.file(errName);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        dup2(null, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two projects run at the same moment in one folder, again and again: each
// statistics file must hold its own project's line. A run that read the
// project back from the shared run-control file, or its cleaned copy from a
// shared file, took the other's now and then.
TEST(OmbrecalcRunControl, RunsSharingAFolderKeepTheirOwnProjects) {
    ScratchDir dir;
    dir.copyFixture("ombrecalc/islands.omp");
    dir.copyFixture("ombrecalc/three_sites.omp");
    dir.copyFixture("ombrecalc/omr_run.oms");
    dir.write("ssdefs.txt", "POP_LEVEL ALL_K MEAN_K MEAN_H\n");
    const std::vector<std::string> a = {"islands.omp", "a.txt", "0", "1", "run_silent"};
    const std::vector<std::string> b = {"three_sites.omp", "b.txt", "0", "1", "run_silent"};
    ASSERT_EQ(dir.run(OMBRECALC_BIN, a).status, 0);
    ASSERT_EQ(dir.run(OMBRECALC_BIN, b).status, 0);
    const std::string ownA = dir.read("a.txt"), ownB = dir.read("b.txt");
    ASSERT_NE(ownA, ownB);
    int wrong = 0;
    for (int round = 0; round < 60; ++round) {
        pid_t first = start(dir, round % 2 ? a : b, "first.err");
        pid_t second = start(dir, round % 2 ? b : a, "second.err");
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        const int one = wait_for(first), two = wait_for(second);
        EXPECT_EQ(one, 0) << dir.read("first.err");
        EXPECT_EQ(two, 0) << dir.read("second.err");
        if (dir.read("a.txt") != ownA || dir.read("b.txt") != ownB) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(dir.exists("tempProj.omp"));
}

// Makes the file refuse every writer, also a privileged one (then through
// the immutable flag); false when that cannot be had here.
bool make_unwritable(const std::string& path) {
    chmod(path.c_str(), 0444);
    if (geteuid() != 0) return true;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags |= FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

void make_writable(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        close(fd);
    }
    chmod(path.c_str(), 0644);
}

// An earlier run's run-control file that cannot be rewritten names another
// project: its statistics must not come out as this project's.
TEST(OmbrecalcRunControl, RunControlFileThatCannotBeRewritten) {
    ScratchDir dir;
    dir.copyFixture("ombrecalc/islands.omp");
    dir.copyFixture("ombrecalc/three_sites.omp");
    dir.copyFixture("ombrecalc/omr_run.oms");
    dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n");
    ASSERT_EQ(dir.run(OMBRECALC_BIN, {"three_sites.omp", "out.txt", "0", "1"}).status, 0);
    ASSERT_TRUE(dir.read("omr_run.txt").find("three_sites.omp") != std::string::npos);
    const std::string earlier = dir.file("omr_run.txt");
    if (!make_unwritable(earlier)) GTEST_SKIP() << "no way to make a file unwritable here";
    ProgramResult r = dir.run(OMBRECALC_BIN, {"islands.omp", "out.txt", "0", "1"});
    make_writable(earlier);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ombrecalc: cannot write the file 'omr_run.txt' in the working folder\n");
    EXPECT_EQ(dir.read("out.txt"), "");
}

struct BadFolder {
    const char* name;
    const char* definitions;  // "ssdefs.txt", when not null
    const char* folderAs;     // a folder made under this name, when not null
    const char* project;
    const char* message;      // all of standard error, {folder} the working folder
};

const BadFolder badFolders[] = {
    {"settings file is a folder", "POP_LEVEL MEAN_K\n", "omr_run.oms", "islands.omp",
     "ombrecalc: cannot open the settings file '{folder}/omr_run.oms'\n"},
    {"no definitions file", nullptr, nullptr, "islands.omp",
     "ombrecalc: cannot read the statistic definitions file 'ssdefs.txt'\n"},
    {"definitions file is a folder", nullptr, "ssdefs.txt", "islands.omp",
     "ombrecalc: cannot read the statistic definitions file 'ssdefs.txt'\n"},
    {"empty definitions file", "", nullptr, "islands.omp",
     "ombrecalc: the statistic definitions file 'ssdefs.txt' names no known statistic\n"},
    {"a level alone", "POP_LEVEL\n", nullptr, "islands.omp",
     "ombrecalc: the statistic definitions file 'ssdefs.txt' names no known statistic\n"},
    {"unknown statistic", "POP_LEVEL MEAN_Q\n", nullptr, "islands.omp",
     "ombrecalc: the statistic definitions file 'ssdefs.txt' names no known statistic\n"},
    {"statistics without level", "MEAN_K\n", nullptr, "islands.omp",
     "ombrecalc: the statistic definitions file 'ssdefs.txt' names neither POP_LEVEL nor GROUP_LEVEL\n"},
    {"group level without groups", "GROUP_LEVEL POP_LEVEL MEAN_K\n", nullptr, "flat.omp",
     "ombrecalc: GROUP_LEVEL is selected, but the project file 'flat.omp' has no [[Structure]] section\n"},
    {"run description cannot be written", "POP_LEVEL MEAN_K\n", "ombrelin.ini", "islands.omp",
     "ombrecalc: cannot write the file 'ombrelin.ini' in the working folder\n"},
};

TEST(OmbrecalcRunControl, FilesOfTheFolderThatCannotBeUsed) {
    for (const BadFolder& f : badFolders) {
        for (const char* append : {"0", "1"}) {
            SCOPED_TRACE(std::string(f.name) + ", append " + append);
            ScratchDir dir;
            dir.copyFixture("ombrecalc/islands.omp");
            dir.copyFixture("ombrecalc/omr_run.oms");
            std::string flat = dir.read("islands.omp");
            dir.write("flat.omp", flat.substr(0, flat.find("\t[[Structure]]")));
            if (f.folderAs) {
                fs::remove(dir / f.folderAs);
                fs::create_directory(dir / f.folderAs);
            }
            if (f.definitions) dir.write("ssdefs.txt", f.definitions);
            dir.write("out.txt", "earlier statistics\n");
            ProgramResult r = dir.run(OMBRECALC_BIN, {f.project, "out.txt", append, "1", "run_silent"});
            EXPECT_EQ(r.status, 1);
            std::string message = f.message;
            if (std::size_t at = message.find("{folder}"); at != std::string::npos)
                message.replace(at, 8, dir.path().string());
            EXPECT_EQ(r.err, message);
            EXPECT_EQ(dir.read("out.txt"), std::string(append) == "0" ? "" : "earlier statistics\n");
        }
    }
}

struct Refusal {
    const char* name;
    const char* from;  // text of islands.omp
    const char* to;
    const char* explanation;  // standard error after the line naming the file
};

const Refusal refusals[] = {
    {"key typo", "NbSamples=3", "NbSample=3",
     "ombrecalc: missing required keywords definition in project file\n"
     "ombrecalc:   Required item NbSamples missing\n"},
    {"no data line", "[Data]\n", "",
     "ombrecalc: missing required keywords definition in project file\n"
     "ombrecalc:   Required item [Data] missing\n"},
    {"short sequence", "e2 2 ACCTACGTAC", "e2 2 ACCTACG",
     "ombrecalc: phenotypes have different number of loci (line 21, [[Samples]], sample \"east\")\n"},
    {"unknown sample in a group", "Group={\"south\"}", "Group={\"west\"}",
     "ombrecalc: unknown sample name (line 32, [[Structure]])\n"},
    {"bad sample size", "SampleSize=3", "SampleSize=x",
     "ombrecalc: invalid value assigned to \"SampleSize\" (line 18, [[Samples]], sample \"east\")\n"
     "ombrecalc:   Project file, Line #18 : Bad value after keyword 'SampleSize' (not a count from 0 to 2147483647: "
     "'x')\n"},
};

// The reader's own first error, with where it was met, follows the line
// that names the file, in silent mode too; "omr_pro.txt" still says error.
TEST(OmbrecalcRunControl, ARefusedProjectIsExplained) {
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.copyFixture("ombrecalc/omr_run.oms");
        dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n");
        std::string text = test_support::readFile(std::string(TEST_DATA_DIR) + "/ombrecalc/islands.omp");
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        dir.write("p.omp", text);
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("ombrecalc: cannot read the project file 'p.omp'\n") + c.explanation);
        EXPECT_EQ(dir.read("omr_pro.txt"), "error\n");
        EXPECT_EQ(dir.read("out.txt"), "");
    }
}

}  // namespace
