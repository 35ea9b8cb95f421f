// How the simulations of Tajima's D's P-value grow with the sample: a DNA
// sample of n gene copies of two haplotypes of 10 sites (counts n - 1 and
// 1), the Tajima section with 20 simulations per call, at n = 10000, 40000
// and 160000. The counter per_copy is the time of one simulation divided
// by n (in seconds): it stays level when a simulation's cost is linear in n.
//
// Run: build/release/bench/ombrecalc_tajima_growth_bench
#include <benchmark/benchmark.h>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"

namespace {

using namespace ombrecalc;

constexpr int simulations = 20;

void BM_TajimaNullDistribution(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    long seed = -31;
    ran3(&seed);
    silentOmbrelin = true;
    for_tests::SampleData data;
    auto sample = data.dna({{n - 1, "ACGTACGTAC"}, {1, "ACGTTCGTAC"}});
    data.run.dataType = DNA;
    data.run.NumSimulFuTest = simulations;
    data.run.TaskNumber = 64;
    data.run.TransitionWeight = data.run.TranversionWeight = 1.0;
    data.run.AllowedLevelOfMissingData = 0.05;
    for (auto _ : state) sample->test_methods(data.run);
    if (sample->tajimaDPValue < 0.0) state.SkipWithError("no P-value");
    state.counters["per_copy"] = benchmark::Counter(
        static_cast<double>(simulations) * n * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TajimaNullDistribution)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
