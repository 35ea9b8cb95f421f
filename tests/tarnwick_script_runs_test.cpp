// Tarnwick --script as a sampler runs it: many runs of one script started
// together each draw their own simulation; file names are taken from the
// working directory; a refused command line leaves the log alone; without
// a display the window names the way to run without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

// The 5 x 5 square world of the genetic tests, two samples, one DNA block,
// one genetic simulation, the whole workflow from one script.
// The files go to `folder` (empty or ending with "/"); every name in the
// settings and in the conversion-table lists starts with `names`.
void writeSquareRun(const ScratchDir& dir, const std::string& folder = "", const std::string& names = "") {
    std::filesystem::create_directories(dir.path() / folder);
    for (const char* file : {"square.txt", "square.asc", "square_sources.txt", "k.txt", "f.txt"})
        dir.copyFixture(std::string("landscape/genetics/") + file, folder + file);
    std::string settings = dir.read(folder + "square.txt");
    for (const char* file : {"square.asc", "square_sources.txt", "k_list.txt", "f_list.txt"}) {
        const std::size_t at = settings.find(std::string("= ") + file);
        if (at != std::string::npos) settings.insert(at + 2, names);
    }
    dir.write(folder + "k_list.txt", "1\n0 " + names + "k.txt\n");
    dir.write(folder + "f_list.txt", "1\n0 " + names + "f.txt\n");
    dir.write(folder + "s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
    dir.write(folder + "g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
    dir.write(folder + "square.txt", settings + "SampleFile = " + names + "s.sam\nGeneticFile = " + names +
                                         "g.par\nNumGeneticSimulations = 1\n"
                                         "GenotypicData = 0\nArrivalCellFile = p.col\n"
                                         "GenerateOutputMigrationBMP = 0\nGenerateOutputMDensityBMP = 0\n"
                                         "GenerateOutputOccupationBMP = 0\nGenerateOutputMigrationASCII = 0\n"
                                         "GenerateOutputMDensityASCII = 0\nGenerateOutputOccupationASCII = 0\n");
    // The arrival-cell file is named from the working directory.
    dir.write("p.col", "1\nA 0 2.5 2.5 0\n");
    dir.write("script.txt", "dialog BrowseProjectDialog " + folder +
                                "square.txt\nclick FrictionForm.OpenSettingsBitBtn\n"
                                "click FrictionForm.LoadData\nclick FrictionForm.RunSimul\n"
                                "click FrictionForm.ButtonSimulGenetdata\n");
}

// The seed line of a log.
std::string seedLine(const std::string& log) {
    const std::string mark = "Random generator initialized with lidum=";
    const std::size_t at = log.find(mark);
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
}

TEST(TarnwickScriptRuns, RunsStartedTogetherDrawSeedsAndSimulationsOfTheirOwn) {
    constexpr int runs = 8;
    std::vector<std::unique_ptr<ScratchDir>> dirs;
    for (int i = 0; i < runs; ++i) {
        dirs.push_back(std::make_unique<ScratchDir>());
        writeSquareRun(*dirs.back());
    }
    std::vector<std::future<ProgramResult>> started;
    for (const auto& dir : dirs)
        started.push_back(std::async(std::launch::async, [&dir] {
            return dir->run(TARNWICK_BIN, {"--script", "script.txt"});
        }));
    std::set<std::string> seeds, projects;
    for (int i = 0; i < runs; ++i) {
        const ProgramResult r = started[i].get();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "create folder GeneticsOutput/ ?\n");
        const std::string seed = seedLine(dirs[i]->read("pelterra2_win.log"));
        ASSERT_FALSE(seed.empty()) << "run " << i;
        seeds.insert(seed);
        ASSERT_TRUE(dirs[i]->exists("GeneticsOutput/square_s_1.omp")) << r.out;
        projects.insert(dirs[i]->read("GeneticsOutput/square_s_1.omp"));
    }
    EXPECT_EQ(seeds.size(), static_cast<std::size_t>(runs));
    EXPECT_EQ(projects.size(), static_cast<std::size_t>(runs));
}

// The maps, tables, sources, sample and genetic data files named in a
// settings file of another folder are found from the working directory;
// the genetic output goes beside the sample file.
TEST(TarnwickScriptRuns, FileNamesInTheSettingsAreTakenFromTheWorkingDirectory) {
    ScratchDir dir;
    writeSquareRun(dir, "run/", "run/");
    const ProgramResult r = dir.run(TARNWICK_BIN, {"--script", "script.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "create folder run/GeneticsOutput/ ?\n");
    EXPECT_TRUE(dir.exists("run/GeneticsOutput/square_s_1.omp"));
    EXPECT_TRUE(dir.exists("pelterra2_win.log"));
    // Names written from the settings file's own folder are not found.
    ScratchDir other;
    writeSquareRun(other, "run/", "");
    other.run(TARNWICK_BIN, {"--script", "script.txt"});
    EXPECT_FALSE(other.exists("run/GeneticsOutput/square_s_1.omp"));
    EXPECT_FALSE(other.exists("GeneticsOutput/square_s_1.omp"));
}

TEST(TarnwickScriptRuns, ARefusedCommandLineLeavesTheLogAlone) {
    ScratchDir dir;
    ProgramResult r = dir.run(TARNWICK_BIN, {"--help"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Usage: Tarnwick [--script <file> [--window]]\n");
    EXPECT_FALSE(dir.exists("pelterra2_win.log"));
    dir.write("pelterra2_win.log", "an earlier run\n");
    r = dir.run(TARNWICK_BIN, {"--script"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("pelterra2_win.log"), "an earlier run\n");
}

// Without a display the window cannot open: the message names the way to
// run without it.
TEST(TarnwickScriptRuns, WithoutADisplayTheWindowNamesTheScriptOption) {
    ScratchDir dir;
    const ProgramResult result = dir.run("/usr/bin/env", {"-u", "DISPLAY", TARNWICK_BIN});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("--script"), std::string::npos) << result.err;
}

}  // namespace
