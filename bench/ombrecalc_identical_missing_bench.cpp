// Identical sequences with missing data: one whole ombrecalc process per
// call on a DNA project of 3 samples of n = 300, 1000 and 3000 sequences of
// 1000 sites, each sequence a copy of one of n / 10 ancestral ones (three
// changes from a common one) with at most one change of its own and one
// '?' at a random site (every site stays usable), every sequence its own
// identifier as a simulator writes them; standard and molecular diversity
// (TaskNumber 3) with the K and S columns. Each iteration runs the process
// with InferHaplotypeDefinitionFromDistanceMatrix on and then off, so the
// counter on_per_off is taken under the same conditions.
//
// Run: build/release/bench/ombrecalc_identical_missing_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ombrecalc_settings.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace {

constexpr int numSamples = 3;
constexpr int numSites = 1000;

std::string project(int n) {
    std::uint64_t state = 4401;
    auto below = [&state](unsigned k) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33) % k;
    };
    const char bases[] = "ACGT";
    auto change = [&](std::string& s) { s[below(numSites)] = bases[below(4)]; };
    std::string root(numSites, 'A');
    for (char& c : root) c = bases[below(4)];
    std::vector<std::string> ancestors(static_cast<std::size_t>(n / 10), root);
    for (std::string& a : ancestors)
        for (int k = 0; k < 3; ++k) change(a);
    std::string out = "[Profile]\n\tTitle=\"bench\"\n\tNbSamples=" + std::to_string(numSamples) +
                      "\n\tDataType=DNA\n\tGenotypicData=0\n\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n"
                      "\t[[Samples]]\n";
    for (int s = 0; s < numSamples; ++s) {
        out += "\t\tSampleName=\"pop" + std::to_string(s + 1) + "\"\n\t\tSampleSize=" + std::to_string(n) +
               "\n\t\tSampleData={\n";
        for (int i = 0; i < n; ++i) {
            std::string sequence = ancestors[below(static_cast<unsigned>(ancestors.size()))];
            if (below(4) == 0) change(sequence);
            sequence[below(numSites)] = '?';
            out += "\t\t\ts" + std::to_string(s + 1) + "_" + std::to_string(i + 1) + " 1 " + sequence + "\n";
        }
        out += "\t\t}\n";
    }
    return out;
}

void BM_IdenticalSequencesWithMissingData(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    test_support::ScratchDir dir;
    dir.enter();
    dir.write("bench.omp", project(n));
    dir.write("ssdefs.txt", "POP_LEVEL\nMEAN_K TOT_K\nTOT_S\n");
    const std::string on = test_support::ombrecalcSettings(
        {{"TaskNumber", "3"}, {"NumSimulFuTest", "0"}, {"InferHaplotypeDefinitionFromDistanceMatrix", "1"}});
    const std::string off = test_support::ombrecalcSettings(
        {{"TaskNumber", "3"}, {"NumSimulFuTest", "0"}, {"InferHaplotypeDefinitionFromDistanceMatrix", "0"}});
    const std::vector<std::string> call = {OMBRECALC_BIN, "bench.omp", "stats.txt", "0", "1", "run_silent"};
    using Clock = std::chrono::steady_clock;
    Clock::duration inferring{}, plain{};
    for (auto _ : state) {
        dir.write("omr_run.oms", on);
        const Clock::time_point start = Clock::now();
        if (test_support::spawnQuietly(call) != 0) state.SkipWithError("ombrecalc failed");
        const Clock::time_point middle = Clock::now();
        dir.write("omr_run.oms", off);
        const Clock::time_point between = Clock::now();
        if (test_support::spawnQuietly(call) != 0) state.SkipWithError("ombrecalc failed");
        inferring += middle - start;
        plain += Clock::now() - between;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["on_s"] = std::chrono::duration<double>(inferring).count() / runs;
    state.counters["off_s"] = std::chrono::duration<double>(plain).count() / runs;
    state.counters["on_per_off"] = static_cast<double>(inferring.count()) / static_cast<double>(plain.count());
}
BENCHMARK(BM_IdenticalSequencesWithMissingData)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
