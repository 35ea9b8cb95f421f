// The null distributions of Tajima's D and Fu's Fs: the two sections of the
// DNA driver with 1000 simulations each on a sample of 30 sequences of 1000
// sites with about 30 segregating sites; the time per simulated sample is
// the time of a call over its 2000 simulated samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"

namespace {

using namespace ombrecalc;

constexpr int sequences = 30;
constexpr int sites = 1000;
constexpr int simulations = 1000;

// Thirty sequences: a common one and, at 30 of its sites, a second base in
// a share of the copies that varies from site to site.
std::vector<for_tests::Entry> sample_entries() {
    std::uint64_t state = 2024;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    };
    const char bases[] = "ACGT";
    std::string reference(sites, 'A');
    for (char& c : reference) c = bases[next() % 4];
    std::vector<std::string> copies(sequences, reference);
    for (int k = 0; k < 30; ++k) {
        const int site = static_cast<int>(next() % sites);
        const char other = bases[(std::string("ACGT").find(reference[site]) + 1 + next() % 3) % 4];
        const int carriers = 1 + static_cast<int>(next() % (sequences - 1));
        for (int i = 0; i < carriers; ++i) copies[(i * 7 + k) % sequences][site] = other;
    }
    std::vector<for_tests::Entry> entries;
    for (const std::string& s : copies) entries.push_back({1, s});
    return entries;
}

void BM_TajimaAndFuNullDistributions(benchmark::State& state) {
    long seed = -31;
    ran3(&seed);
    silentOmbrelin = true;
    for_tests::SampleData data;
    auto sample = data.dna(sample_entries());
    data.run.dataType = DNA;
    data.run.NumSimulFuTest = simulations;
    data.run.TaskNumber = 64 | 16384;
    for (auto _ : state) sample->test_methods(data.run);
    state.counters["S"] = sample->numSubstitutionSites;
    state.counters["per_simulated_sample"] = benchmark::Counter(
        2.0 * simulations * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TajimaAndFuNullDistributions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
