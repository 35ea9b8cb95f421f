// Timing of the Hardy-Weinberg exact test: the interleaved chain on one
// locus of 10 alleles and 1000 individuals drawn under Hardy-Weinberg
// equilibrium from unequal allele frequencies, 10^6 counted steps, in steps
// per second; against five bare draws of the generator and one logarithm
// per step measured in the same run; and the default chain (10^6 steps after
// 10^5 dememorisation steps) of that locus as a whole. Run with
// --benchmark_repetitions=N for the spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/popul_standard.h"
#include "samples/samples_for_tests.h"

namespace {

using namespace ombrecalc;
using for_tests::SampleData;

// 1000 individuals whose two alleles are drawn independently from
// frequencies proportional to 1, 2, ..., 10, each genotype once with its
// count.
struct Locus {
    SampleData data;
    PopulStandard sample;

    Locus() {
        std::uint64_t state = 2718281828;
        auto uniform = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) * 0x1.0p-53;
        };
        std::vector<double> cumulative;
        double total = 0.0;
        for (int a = 1; a <= 10; ++a) cumulative.push_back(total += a);
        auto allele = [&] {
            const double u = uniform() * total;
            return static_cast<char>('0' + (std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin()));
        };
        std::map<std::pair<char, char>, int> genotypes;
        for (int i = 0; i < 1000; ++i) {
            char a = allele(), b = allele();
            if (b < a) std::swap(a, b);
            ++genotypes[{a, b}];
        }
        std::vector<SampleData::Individual> individuals;
        for (const auto& [g, count] : genotypes)
            individuals.push_back({static_cast<double>(count), std::string(1, g.first), std::string(1, g.second)});
        sample.profile.DataType = STANDARD;
        sample.profile.GameticPhase = 0;
        data.genotypes(sample, individuals);
    }
    // One test of the locus; the steps it counted.
    long test(long dememorisation) {
        data.run.MarkovChainDememorisationStepsHW = dememorisation;
        int pair[2] = {0, 0};
        double zero = 0.0;
        long done = 0;
        benchmark::DoNotOptimize(sample.make_hw_test2(1000000, zero, data.run, done, pair));
        return done;
    }
};

Locus& locus() {
    static Locus one;
    return one;
}

void seed_generator() {
    silentOmbrelin = true;
    long seed = -12345;
    ran3(&seed);
}

void BM_HardyWeinbergChain(benchmark::State& state) {
    seed_generator();
    Locus& l = locus();
    long steps = 0;
    for (auto _ : state) steps += l.test(0);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["P"] = l.data.run.hwPValue;
    state.counters["sd"] = l.data.run.PrecisionOnPValueHW;
}
BENCHMARK(BM_HardyWeinbergChain)->Unit(benchmark::kMillisecond);

// As many steps as the chain counts, each five bare draws and one logarithm.
void BM_FiveDrawsAndOneLogarithmPerStep(benchmark::State& state) {
    seed_generator();
    const long steps = 1000L * 1001;
    for (auto _ : state) {
        long seed = 1;
        double sink = 0.0;
        for (long k = 0; k < steps; ++k) {
            double x = 0.0;
            for (int d = 0; d < 5; ++d) x += ran3(&seed);
            sink += std::log(x);
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FiveDrawsAndOneLogarithmPerStep)->Unit(benchmark::kMillisecond);

// The default chain of the locus: 10^6 steps after 10^5 dememorisation steps.
void BM_DefaultChainOfALocus(benchmark::State& state) {
    seed_generator();
    Locus& l = locus();
    for (auto _ : state) l.test(100000);
}
BENCHMARK(BM_DefaultChainOfALocus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
