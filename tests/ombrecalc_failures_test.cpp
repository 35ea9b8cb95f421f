// ombrecalc runs that do not go through: exit status 1, a message on
// standard error, and the output file as the append flag leaves it (empty
// when rewritten, as it was when appended), so that kestrune, which reads
// the file and not the status, sees no statistics.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

const char* const brokenProject = "[Profile]\nNbSamples=1\nDataType=DNA\n[Data]\n";
const char* const onlyMissingData =
    "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
    "SampleName=\"a\"\nSampleSize=1\nSampleData={\nx1 1 ????\n}\n";

struct Failure {
    const char* name;
    const char* project;       // the first argument
    const char* projectText;   // written under that name, when not null
    bool settingsFile;         // "omr_run.oms" present
    const char* message;       // on standard error
    const char* failureMarker; // "omr_pro.txt", when it is written
    bool seeded;               // "randseed.txt" written
};

const Failure failures[] = {
    {"missing project", "absent.omp", nullptr, true, "ombrecalc: cannot open the project file 'absent.omp'\n", "error\n",
     false},
    {"unreadable project", "broken.omp", brokenProject, true, "ombrecalc: cannot read the project file 'broken.omp'\n",
     "error\n", true},
    {"failed check", "missing.omp", onlyMissingData, true,
     "ombrecalc: sample 'a' holds nothing but missing data; a sample needs one gene copy with data at least\n"
     "ombrecalc: the project file 'missing.omp' fails the checks of the requested analyses\n",
     nullptr, true},
    {"missing settings", "islands.omp", nullptr, false, "ombrecalc: cannot open the settings file '", nullptr, false},
    {"switch word as the project", "run_silent", nullptr, true, "ombrecalc: cannot open the project file 'run_silent'\n",
     "error\n", false},
};

TEST(OmbrecalcFailures, StatusMessageAndOutputFile) {
    for (const Failure& f : failures) {
        for (const char* append : {"0", "1"}) {
            ScratchDir dir;
            dir.copyFixture("ombrecalc/islands.omp");
            if (f.settingsFile) dir.copyFixture("ombrecalc/omr_run.oms");
            if (f.projectText) dir.write(f.project, f.projectText);
            dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n");
            dir.write("out.txt", "earlier statistics\n");
            ProgramResult r = dir.run(OMBRECALC_BIN, {f.project, "out.txt", append, "1"});
            SCOPED_TRACE(std::string(f.name) + ", append " + append);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.substr(0, std::string(f.message).size()), f.message) << r.err;
            EXPECT_EQ(dir.read("out.txt"), std::string(append) == "0" ? "" : "earlier statistics\n");
            EXPECT_EQ(dir.exists("omr_pro.txt"), f.failureMarker != nullptr);
            if (f.failureMarker) {
                EXPECT_EQ(dir.read("omr_pro.txt"), f.failureMarker);
            }
            EXPECT_EQ(dir.exists("randseed.txt"), f.seeded);
            EXPECT_FALSE(dir.exists("tempProj.omp"));
        }
    }
}

TEST(OmbrecalcFailures, OutputFileThatCannotBeWritten) {
    ScratchDir dir;
    dir.copyFixture("ombrecalc/islands.omp");
    dir.copyFixture("ombrecalc/omr_run.oms");
    dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n");
    ProgramResult r = dir.run(OMBRECALC_BIN, {"islands.omp", "no/such/folder/out.txt", "0", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ombrecalc: cannot write the summary-statistics file 'no/such/folder/out.txt'\n");
}

TEST(OmbrecalcFailures, RunControlFileThatCannotBeRead) {
    ScratchDir dir;
    dir.copyFixture("ombrecalc/islands.omp");
    dir.copyFixture("ombrecalc/omr_run.oms");
    dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n");
    // a folder in the place of the run-control file: it cannot be written
    std::filesystem::create_directory(dir / "omr_run.txt");
    dir.write("out.txt", "earlier statistics\n");
    ProgramResult r = dir.run(OMBRECALC_BIN, {"islands.omp", "out.txt", "0", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ombrecalc: cannot write the file 'omr_run.txt' in the working folder\n");
    EXPECT_EQ(dir.read("out.txt"), "");
}

// The fixture's settings file with one line put in the place of the line
// of `key`.
std::string settings_with(ScratchDir& dir, const std::string& key, const std::string& line) {
    dir.copyFixture("ombrecalc/omr_run.oms");
    std::string text = std::regex_replace(dir.read("omr_run.oms"), std::regex("\n" + key + "=[^\n]*\n"),
                                          "\n" + line + "\n", std::regex_constants::format_first_only);
    dir.write("omr_run.oms", text);
    return text;
}

// A number that does not read whole in the settings file ends the run: its
// digits joined would select other analyses or other parameters.
TEST(OmbrecalcFailures, SettingThatIsNoNumber) {
    struct Bad {
        const char* key;
        const char* line;
        const char* message;
    };
    const Bad bad[] = {
        {"TaskNumber", "TaskNumber=1 # 2", "'TaskNumber' in '...omr_run.oms' is not a whole number: '1 # 2'"},
        {"TaskNumber", "TaskNumber=0.5", "'TaskNumber' in '...omr_run.oms' is not a whole number: '0.5'"},
        {"TaskNumber", "TaskNumber=abc", "'TaskNumber' in '...omr_run.oms' is not a whole number: 'abc'"},
        {"TaskNumber", "TaskNumber=3x\r", "'TaskNumber' in '...omr_run.oms' is not a whole number: '3x'"},
        {"TaskNumber", "TaskNumber= ", "'TaskNumber' in '...omr_run.oms' is not a whole number: ''"},
        {"AllowedLevelOfMissingData", "AllowedLevelOfMissingData=0,05",
         "'AllowedLevelOfMissingData' in '...omr_run.oms' is not a number: '0,05'"},
        {"PrecProbPopDiff", "PrecProbPopDiff=0.5",
         "'PrecProbPopDiff' in '...omr_run.oms' is not a whole number: '0.5'"},
    };
    for (const Bad& b : bad) {
        for (const char* append : {"0", "1"}) {
            ScratchDir dir;
            dir.copyFixture("ombrecalc/islands.omp");
            settings_with(dir, b.key, b.line);
            dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n");
            dir.write("out.txt", "earlier statistics\n");
            ProgramResult r = dir.run(OMBRECALC_BIN, {"islands.omp", "out.txt", append, "1"});
            SCOPED_TRACE(std::string(b.line) + ", append " + append);
            EXPECT_EQ(r.status, 1);
            // the settings file is named with the run's folder before it
            const std::string message(b.message);
            const std::size_t folder = message.find("...");
            ASSERT_NE(folder, std::string::npos);
            std::string start = "ombrecalc: the setting ", end = "/";
            start.append(message, 0, folder);
            end.append(message, folder + 3).append("\n");
            EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
            EXPECT_TRUE(r.err.ends_with(end)) << r.err;
            EXPECT_EQ(dir.read("out.txt"), std::string(append) == "0" ? "" : "earlier statistics\n");
        }
    }
}

// Numbers with blanks around them or a carriage return, and a key line
// without a value (a missing key), read as before.
TEST(OmbrecalcFailures, SettingsWithBlanksReadAsWritten) {
    ScratchDir reference;
    reference.copyFixture("ombrecalc/islands.omp");
    reference.copyFixture("ombrecalc/omr_run.oms");
    reference.write("ssdefs.txt", "POP_LEVEL MEAN_K MEAN_H\n");
    ProgramResult expected = reference.run(OMBRECALC_BIN, {"islands.omp", "out.txt", "0", "1"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string statistics = reference.read("out.txt");
    ASSERT_FALSE(statistics.empty());
    const char* const good[][2] = {
        {"TaskNumber", "TaskNumber=1 "},
        {"TaskNumber", "TaskNumber=1\t\r"},
        {"TaskNumber", "TaskNumber= +1"},
        {"AllowedLevelOfMissingData", "AllowedLevelOfMissingData=0.05 \r"},
        {"AllowedLevelOfMissingData", "AllowedLevelOfMissingData=5e-2"},
        {"EpsilonValue", "EpsilonValue=1.000000e-07\r"},
        {"PrecProbPopDiff", "PrecProbPopDiff=0"},
        {"PrintFstVals", "PrintFstVals="},
    };
    for (const auto& g : good) {
        ScratchDir dir;
        dir.copyFixture("ombrecalc/islands.omp");
        settings_with(dir, g[0], g[1]);
        dir.write("ssdefs.txt", "POP_LEVEL MEAN_K MEAN_H\n");
        ProgramResult r = dir.run(OMBRECALC_BIN, {"islands.omp", "out.txt", "0", "1"});
        SCOPED_TRACE(g[1]);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read("out.txt"), statistics);
    }
}

// A process that ends early, here killed while it waits for its settings
// file (a named pipe nobody writes), leaves a file it was to rewrite empty:
// no statistics of an earlier simulation survive.
TEST(OmbrecalcFailures, ProcessEndingEarlyLeavesNoEarlierStatistics) {
    ScratchDir dir;
    dir.copyFixture("ombrecalc/islands.omp");
    dir.write("ssdefs.txt", "POP_LEVEL MEAN_K\n");
    dir.write("out.txt", "earlier statistics\n");
    ASSERT_EQ(mkfifo(dir.file("omr_run.oms").c_str(), 0600), 0);
    std::vector<std::string> args = {OMBRECALC_BIN, "islands.omp", "out.txt", "0", "1"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    bool emptied = false;
    for (int wait = 0; wait < 1000 && !emptied; ++wait) {
        emptied = dir.read("out.txt").empty();
        if (!emptied) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dir.read("out.txt"), "");
}

}  // namespace
