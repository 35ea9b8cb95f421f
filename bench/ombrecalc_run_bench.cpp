// One whole ombrecalc process per call, spawned and waited for as kestrune
// runs it once per simulation: a DNA project of 3 samples of 30 sequences
// of 1000 sites, standard and molecular diversity (TaskNumber 3), the
// population level with the K, H, S and Pi columns. Against a process that
// only reads the same project file (cat to /dev/null), spawned the same way:
// the difference is ombrecalc's own cost per simulation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

constexpr int numSamples = 3;
constexpr int sequencesPerSample = 30;
constexpr int numSites = 1000;

// Sequences that differ at about one site in twenty from a common one.
std::string project() {
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    };
    const char bases[] = "ACGT";
    std::string reference(numSites, 'A');
    for (char& c : reference) c = bases[next() % 4];
    std::ostringstream out;
    out << "[Profile]\n\tTitle=\"Benchmark\"\n\tNbSamples=" << numSamples
        << "\n\tDataType=DNA\n\tGenotypicData=0\n\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n";
    for (int s = 0; s < numSamples; ++s) {
        out << "\t\tSampleName=\"pop" << s + 1 << "\"\n\t\tSampleSize=" << sequencesPerSample << "\n\t\tSampleData={\n";
        for (int i = 0; i < sequencesPerSample; ++i) {
            std::string sequence = reference;
            for (char& c : sequence)
                if (next() % 20 == 0) c = bases[next() % 4];
            out << "\t\t\ts" << s + 1 << "_" << i + 1 << " 1 " << sequence << "\n";
        }
        out << "\t\t}\n";
    }
    return out.str();
}

// The canonical settings file with TaskNumber 3.
std::string settingsFile() {
    std::string text = test_support::readFile(std::string(TEST_DATA_DIR) + "/ombrecalc/omr_run.oms");
    text.replace(text.find("TaskNumber=1"), 12, "TaskNumber=3");
    return text;
}

class Work {
public:
    Work() {
        dir.enter();
        dir.write("bench.omp", project());
        dir.write("omr_run.oms", settingsFile());
        dir.write("ssdefs.txt", "POP_LEVEL\nALL_K MEAN_K SD_K TOT_K\nALL_H MEAN_H SD_H TOT_H\nALL_S MEAN_S SD_S TOT_S\n"
                                "ALL_PI MEAN_PI SD_PI\n");
    }

private:
    test_support::ScratchDir dir;
};

void WholeOmbrecalcProcess(benchmark::State& state) {
    Work work;
    const std::vector<std::string> args = {OMBRECALC_BIN, "bench.omp", "stats.txt", "0", "1", "run_silent"};
    if (test_support::spawnQuietly(args) != 0) state.SkipWithError("ombrecalc failed");
    for (auto _ : state) test_support::spawnQuietly(args);
}
BENCHMARK(WholeOmbrecalcProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

void ReadOnlyProcess(benchmark::State& state) {
    Work work;
    const std::vector<std::string> args = {"/bin/cat", "bench.omp"};
    for (auto _ : state) test_support::spawnQuietly(args);
}
BENCHMARK(ReadOnlyProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
