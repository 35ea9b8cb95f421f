// Timing of the Hardy-Weinberg exact test: the interleaved chain on one
// locus of 10 alleles and 1000 individuals drawn under Hardy-Weinberg
// equilibrium from unequal allele frequencies, 10^6 counted steps, in steps
// per second; against five bare draws of the generator and one logarithm
// per step measured in the same run; and the default chain (10^6 steps after
// 10^5 dememorisation steps) of that locus as a whole. Each figure is
// measured several times; the lowest and the median are shown.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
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
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Spread {
    double low, median;
};
Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

std::uint64_t state = 2718281828;
double next_uniform() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
}

// 1000 individuals whose two alleles are drawn independently from
// frequencies proportional to 1, 2, ..., 10, each genotype once with its
// count.
void draw_individuals(SampleData& data, PopulStandard& sample) {
    std::vector<double> cumulative;
    double total = 0.0;
    for (int a = 1; a <= 10; ++a) cumulative.push_back(total += a);
    auto allele = [&] {
        const double u = next_uniform() * total;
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

}  // namespace

int main() {
    silentOmbrelin = true;
    long seed = -12345;
    ran3(&seed);
    SampleData data;
    PopulStandard sample;
    draw_individuals(data, sample);
    settings& run = data.run;

    std::vector<double> chain, yardstick;  // seconds per step
    double P = 0.0, sd = 0.0;
    for (int repeat = 0; repeat < 7; ++repeat) {
        run.MarkovChainDememorisationStepsHW = 0;
        int pair[2] = {0, 0};
        double zero = 0.0;
        long done = 0;
        Clock::time_point t = Clock::now();
        P = sample.make_hw_test2(1000000, zero, run, done, pair);
        chain.push_back(seconds_since(t) / static_cast<double>(done));
        sd = run.PrecisionOnPValueHW;

        long s = 1;
        double sink = 0.0;
        t = Clock::now();
        for (long k = 0; k < done; ++k) {
            double x = 0.0;
            for (int d = 0; d < 5; ++d) x += ran3(&s);
            sink += std::log(x);
        }
        yardstick.push_back(seconds_since(t) / static_cast<double>(done));
        asm volatile("" : : "r"(sink));
    }
    std::vector<double> whole;
    for (int repeat = 0; repeat < 5; ++repeat) {
        run.MarkovChainDememorisationStepsHW = 100000;
        int pair[2] = {0, 0};
        double zero = 0.0;
        long done = 0;
        const Clock::time_point t = Clock::now();
        sample.make_hw_test2(1000000, zero, run, done, pair);
        whole.push_back(seconds_since(t));
    }
    const Spread c = spread(chain), y = spread(yardstick), w = spread(whole);
    std::printf("Hardy-Weinberg exact test, one locus of 10 alleles, 1000 individuals, 10^6 counted steps\n");
    std::printf("  P-value %.4f, s.d. %.4f\n", P, sd);
    std::printf("  chain: %.2f million steps/s (median %.2f), %.1f ns per step (median %.1f)\n", 1e-6 / c.low,
                1e-6 / c.median, 1e9 * c.low, 1e9 * c.median);
    std::printf("  five bare draws and one logarithm per step: %.1f ns (median %.1f)\n", 1e9 * y.low, 1e9 * y.median);
    std::printf("  default chain of the locus (10^5 + 10^6 steps): %.3f s (median %.3f)\n", w.low, w.median);
    return 0;
}
