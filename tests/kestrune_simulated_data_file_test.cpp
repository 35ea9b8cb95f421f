// The simulated-data file (`simDataName`) that kestrune and Kestrune_Vardo
// look for below the working folder after the initial simulation, and
// remove before every later one: only a file that the initial simulation
// wrote is taken, so that a user's file of the same name elsewhere is
// neither read nor deleted.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/kestrune_builds.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitLines;
using test_support::splitTable;
using test_support::Row;

using Build = test_support::KestruneBuild;
constexpr auto& builds = test_support::kestruneBuilds;

// Writes the run's number (the initial run is 1) as both statistics into
// every file it is given.
const char* const simulator =
    "#!/bin/sh\n"
    "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count\n"
    "for f in \"$@\"; do printf 's_a\\ts_b\\n%s\\t%s\\n' $n $n > \"$f\"; done\n";

const char* const userData = "s_a\ts_b\n9\t9\n";

// The folders x and y of the run's folder in the order its listing gives
// them, which is the order in which the folders are searched.
std::vector<std::string> listingOrder(const ScratchDir& dir) {
    std::vector<std::string> order;
    DIR* listing = opendir(dir.path().c_str());
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "x" || name == "y") order.push_back(name);
    }
    closedir(listing);
    return order;
}

struct Sampled {
    ScratchDir dir;
    std::string first, second;  // x and y in listing order
    ProgramResult result;

    Sampled() {
        dir.write("model.est", "[PARAMETERS]\n0 A unif 0 1\n");
        dir.write("sim.tpl", "a A\n");
        dir.write("obs.obs", "s_a s_b\n1 2\n");
        dir.writeExecutable("sim.sh", simulator);
        dir.writeExecutable("stats.sh", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
        dir.write("x/notes", "");
        dir.write("y/notes", "");
        std::vector<std::string> order = listingOrder(dir);
        first = order.at(0);
        second = order.at(1);
    }
    // The user's file, made an hour before the run.
    void userFile(const std::string& name) {
        dir.write(name, userData);
        std::filesystem::last_write_time(dir / name,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    void sample(const Build& build, const std::string& simParam) {
        dir.write("run.input", "samplerType standard\nestName model.est\nsimInputName sim.tpl\n"
                               "simulationProgram ./sim.sh\nsimParam " + simParam +
                                   "\nobsName obs.obs\nsimDataName sim.txt\nsumStatProgram ./stats.sh\n"
                                   "sumStatParam SIMDATANAME#SSFILENAME\noutName run\nnbSims 2\nwriteHeader 1\n");
        result = dir.run(build.path, {"run.input"});
        EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << build.name << result.err;
    }
    std::string error() const {
        size_t at = result.out.find("ERROR: ");
        if (at == std::string::npos) return "<no ERROR line> " + result.out;
        at += 7;
        return result.out.substr(at, result.out.find('\n', at) - at);
    }
    // Nothing of kestrune's own stays in the folder.
    bool onlyTheRunsFiles() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind(".kestrune", 0) == 0) return false;
        return true;
    }
};

TEST(SimulatedDataFile, AUsersFileOfTheSameNameInAFolderSearchedFirstIsLeftAlone) {
    for (const Build& build : builds) {
        Sampled run;
        run.userFile(run.first + "/sim.txt");
        run.sample(build, run.second + "/sim.txt");
        EXPECT_EQ(run.result.status, 0) << build.name << run.result.out;
        EXPECT_NE(run.result.out.find("  - file 'sim.txt' is located in directory '" + run.second + "/sim.txt'"),
                  std::string::npos)
            << build.name << run.result.out;
        ASSERT_TRUE(run.dir.exists(run.first + "/sim.txt")) << build.name;
        EXPECT_EQ(run.dir.read(run.first + "/sim.txt"), userData) << build.name;
        // The statistics are the simulations' own, runs 2 and 3.
        std::vector<Row> rows = splitTable(run.dir.read("run_sampling1.txt"));
        ASSERT_EQ(rows.size(), 3u) << build.name;
        EXPECT_EQ(rows[1].at(2), "2") << build.name;
        EXPECT_EQ(rows[2].at(2), "3") << build.name;
        EXPECT_TRUE(run.onlyTheRunsFiles()) << build.name;
    }
}

TEST(SimulatedDataFile, TwoFilesWrittenByTheInitialSimulationOrNoneEndTheRun) {
    for (const Build& build : builds) {
        Sampled two;
        two.sample(build, "x/sim.txt#y/sim.txt");
        EXPECT_EQ(two.result.status, 1) << build.name << two.result.out;
        EXPECT_EQ(two.error(), "The initial simulation wrote more than one file containing the simulated data "
                               "'sim.txt': '" + two.first + "/sim.txt' and '" + two.second +
                                   "/sim.txt'; which one to read cannot be told!")
            << build.name;
        EXPECT_FALSE(two.dir.exists("run_sampling1.txt")) << build.name;
        EXPECT_TRUE(two.dir.exists("x/sim.txt") && two.dir.exists("y/sim.txt")) << build.name;

        // The simulator writes another file: the user's is no simulated data.
        Sampled older;
        older.userFile("x/sim.txt");
        older.sample(build, "other.txt");
        EXPECT_EQ(older.result.status, 1) << build.name << older.result.out;
        EXPECT_EQ(older.error(), "The file containing the simulated data 'sim.txt' has not been written by the initial "
                                 "simulation: 'x/sim.txt' is older than the run!")
            << build.name;
        ASSERT_TRUE(older.dir.exists("x/sim.txt")) << build.name;
        EXPECT_EQ(older.dir.read("x/sim.txt"), userData) << build.name;
        EXPECT_TRUE(older.onlyTheRunsFiles()) << build.name;
    }
}

}  // namespace
