// One whole ombrecalc process per call, spawned and waited for as kestrune
// runs it once per simulation: a DNA project of 3 samples of 30 sequences
// of 1000 sites, standard and molecular diversity (TaskNumber 3), the
// population level with the K, H, S and Pi columns; the same with the
// haplotype definitions inferred from the sequences; then also Tajima's D and
// Fu's Fs without null distributions and their columns. Against a process that
// only reads the same project file (cat to /dev/null), spawned the same way:
// the difference is ombrecalc's own cost per simulation.
#include <benchmark/benchmark.h>

#include <chrono>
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

// The canonical settings file with this TaskNumber and no simulated null
// distribution; haplotype definitions inferred from the sequences (as an
// ABC run sets it, every gene copy having its own id) when asked.
std::string settingsFile(const std::string& tasks, bool inferDefinitions) {
    std::string text = test_support::readFile(std::string(TEST_DATA_DIR) + "/ombrecalc/omr_run.oms");
    text.replace(text.find("TaskNumber=1"), 12, "TaskNumber=" + tasks);
    text.replace(text.find("NumSimulFuTest=1000"), 19, "NumSimulFuTest=0");
    if (inferDefinitions) {
        const std::string key = "InferHaplotypeDefinitionFromDistanceMatrix=0";
        text.replace(text.find(key), key.size(), "InferHaplotypeDefinitionFromDistanceMatrix=1");
    }
    return text;
}

const char* const diversityColumns =
    "POP_LEVEL\nALL_K MEAN_K SD_K TOT_K\nALL_H MEAN_H SD_H TOT_H\nALL_S MEAN_S SD_S TOT_S\nALL_PI MEAN_PI SD_PI\n";

class Work {
public:
    // Standard and molecular diversity; with neutrality, Tajima's D and Fu's
    // Fs (task bits 64 and 16384) and their columns as well.
    explicit Work(bool neutrality = false, bool inferDefinitions = false) {
        dir.enter();
        dir.write("bench.omp", project());
        dir.write("omr_run.oms", settingsFile(neutrality ? "16451" : "3", inferDefinitions));
        const char* neutralityColumns = "ALL_TAJIMAD MEAN_TAJIMAD SD_TAJIMAD\nALL_FUFS MEAN_FUFS SD_FUFS\n";
        dir.write("ssdefs.txt", std::string(diversityColumns) + (neutrality ? neutralityColumns : ""));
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

// The same with the definitions inferred from the sequences.
void WholeOmbrecalcProcessInferringDefinitions(benchmark::State& state) {
    Work work(false, true);
    const std::vector<std::string> args = {OMBRECALC_BIN, "bench.omp", "stats.txt", "0", "1", "run_silent"};
    if (test_support::spawnQuietly(args) != 0) state.SkipWithError("ombrecalc failed");
    for (auto _ : state) test_support::spawnQuietly(args);
}
BENCHMARK(WholeOmbrecalcProcessInferringDefinitions)->UseRealTime()->Unit(benchmark::kMillisecond);

void WholeOmbrecalcProcessWithNeutrality(benchmark::State& state) {
    Work work(true);
    const std::vector<std::string> args = {OMBRECALC_BIN, "bench.omp", "stats.txt", "0", "1", "run_silent"};
    if (test_support::spawnQuietly(args) != 0) state.SkipWithError("ombrecalc failed");
    if (test_support::readFile("stats.txt").find("D_1\t") == std::string::npos) state.SkipWithError("no D column");
    for (auto _ : state) test_support::spawnQuietly(args);
}
BENCHMARK(WholeOmbrecalcProcessWithNeutrality)->UseRealTime()->Unit(benchmark::kMillisecond);

void ReadOnlyProcess(benchmark::State& state) {
    Work work;
    const std::vector<std::string> args = {"/bin/cat", "bench.omp"};
    for (auto _ : state) test_support::spawnQuietly(args);
}
BENCHMARK(ReadOnlyProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

// The call with the definitions inferred and the read-only process, one of
// each in turn: on a machine whose speed drifts between benchmarks, the
// ratio of the two is taken under the same conditions.
void InferringDefinitionsAgainstReadOnlyInTurn(benchmark::State& state) {
    Work work(false, true);
    const std::vector<std::string> call = {OMBRECALC_BIN, "bench.omp", "stats.txt", "0", "1", "run_silent"};
    const std::vector<std::string> read = {"/bin/cat", "bench.omp"};
    if (test_support::spawnQuietly(call) != 0) state.SkipWithError("ombrecalc failed");
    using Clock = std::chrono::steady_clock;
    Clock::duration ombrecalc{}, cat{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        test_support::spawnQuietly(read);
        const Clock::time_point middle = Clock::now();
        test_support::spawnQuietly(call);
        cat += middle - start;
        ombrecalc += Clock::now() - middle;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ombrecalc_ms"] = std::chrono::duration<double, std::milli>(ombrecalc).count() / n;
    state.counters["cat_ms"] = std::chrono::duration<double, std::milli>(cat).count() / n;
    state.counters["x_cat"] = static_cast<double>(ombrecalc.count()) / static_cast<double>(cat.count());
}
BENCHMARK(InferringDefinitionsAgainstReadOnlyInTurn)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
