// Tarnwick --script as a sampler runs it: many runs of one script started
// together must each draw their own simulation.
#include <gtest/gtest.h>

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
void writeSquareRun(const ScratchDir& dir) {
    for (const char* file : {"square.txt", "square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt",
                             "f.txt"})
        dir.copyFixture(std::string("landscape/genetics/") + file);
    dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
    dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
    // The read is finished before the write replaces the file, so the fixture's own settings stay
    // in front of the added ones; the fixture must be copied first.
    dir.write("square.txt", dir.read("square.txt") +
                                "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 1\n"
                                "GenotypicData = 0\nArrivalCellFile = p.col\n"
                                "GenerateOutputMigrationBMP = 0\nGenerateOutputMDensityBMP = 0\n"
                                "GenerateOutputOccupationBMP = 0\nGenerateOutputMigrationASCII = 0\n"
                                "GenerateOutputMDensityASCII = 0\nGenerateOutputOccupationASCII = 0\n");
    dir.write("script.txt",
              "dialog BrowseProjectDialog square.txt\nclick FrictionForm.OpenSettingsBitBtn\n"
              "click FrictionForm.LoadData\nclick FrictionForm.RunSimul\nclick FrictionForm.ButtonSimulGenetdata\n");
}

// The seed line of a log.
std::string seedLine(const std::string& log) {
    const std::string mark = "Random generator initialized with lidum=";
    const std::size_t at = log.find(mark);
    // Text before the mark is dropped, so it cannot make two equal seeds look different. On a last
    // line without a newline, find gives npos and substr stops at the end of the log.
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
}

TEST(TarnwickSampling, RunsStartedTogetherDrawSeedsAndSimulationsOfTheirOwn) {
    constexpr int runs = 8;
    // Declared before the futures, so the directories outlive them: when an assertion returns
    // early, the futures' destructors still wait for runs using these directories.
    std::vector<std::unique_ptr<ScratchDir>> dirs;
    for (int i = 0; i < runs; ++i) {
        // Every directory is filled before the first launch, which keeps the starts close
        // together.
        dirs.push_back(std::make_unique<ScratchDir>());
        writeSquareRun(*dirs.back());
    }
    std::vector<std::future<ProgramResult>> started;
    // The async policy matters: deferred calls would run one by one at get(). The lambda's
    // reference reaches the vector's element, which stays valid because dirs no longer grows.
    for (const auto& dir : dirs)
        started.push_back(std::async(std::launch::async, [&dir] {
            return dir->run(TARNWICK_BIN, {"--script", "script.txt"});
        }));
    std::set<std::string> seeds, projects;
    for (int i = 0; i < runs; ++i) {
        const ProgramResult r = started[i].get();
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string seed = seedLine(dirs[i]->read("pelterra2_win.log"));
        // A single missing seed line would otherwise count as one more distinct value in the set.
        ASSERT_FALSE(seed.empty()) << "run " << i;
        seeds.insert(seed);
        ASSERT_TRUE(dirs[i]->exists("GeneticsOutput/square_s_1.omp")) << r.out;
        projects.insert(dirs[i]->read("GeneticsOutput/square_s_1.omp"));
    }
    // Sets drop duplicates: two runs sharing a seed would leave 7 entries instead of 8.
    EXPECT_EQ(seeds.size(), static_cast<std::size_t>(runs));
    EXPECT_EQ(projects.size(), static_cast<std::size_t>(runs));
}

}  // namespace
