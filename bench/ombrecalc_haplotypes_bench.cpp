// Timings of the haplotype estimations and the exact linkage test, each
// against a yardstick measured in the same run:
// - EM on 500 individuals x 20 biallelic loci whose two haplotypes are drawn
//   from 10 haplotypes differing at 3 to 8 loci, with the defaults (50 runs,
//   up to 1000 iterations, epsilon 1e-7): the numbers of resolutions and
//   haplotypes, the time to build them, the time per iteration and in all.
//   Yardstick: one pass over arrays of the same sizes that reads two
//   frequencies and writes one value per resolution.
// - The exact test's chain on two 10-allele loci of 1000 gene copies, in
//   steps per second, against five bare draws of the generator per step; and
//   the whole test of a haploid sample of 100 gene copies at 30 polymorphic
//   loci with the default chain.
// Each figure is measured several times; the lowest and the median are shown.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "haplotypes/em_estimator.h"
#include "haplotypes/genotype_samples_for_tests.h"
#include "run/settings.h"

namespace {

using namespace ombrecalc;
using for_tests::GenotypeSample;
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
unsigned next_random() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
}

// Ten haplotypes of 20 biallelic loci, every two differing at 3 to 8 loci.
std::vector<std::string> founders() {
    for (;;) {
        std::vector<std::vector<int>> h(10, std::vector<int>(20, 0));
        for (auto& one : h)
            for (int flips = 2 + static_cast<int>(next_random() % 3); flips > 0; --flips) one[next_random() % 20] ^= 1;
        bool fine = true;
        for (int i = 0; i < 10 && fine; ++i)
            for (int j = 0; j < i && fine; ++j) {
                int d = 0;
                for (int l = 0; l < 20; ++l) d += h[static_cast<std::size_t>(i)][static_cast<std::size_t>(l)] !=
                                                  h[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)];
                fine = d >= 3 && d <= 8;
            }
        if (!fine) continue;
        std::vector<std::string> out;
        for (const auto& one : h) {
            std::string text;
            for (int a : one) text += a ? "b " : "a ";
            out.push_back(text);
        }
        return out;
    }
}

void fill(GenotypeSample& g, const std::vector<std::string>& f) {
    for (int i = 0; i < 500; ++i) g.add(f[next_random() % 10], f[next_random() % 10]);
}

// Out[r] = f[h1[r]] f[h2[r]] over the resolutions' pairs of positions.
double yardstick(const std::vector<int>& h1, const std::vector<int>& h2, const std::vector<double>& f,
                 std::vector<double>& out, int passes) {
    const Clock::time_point t = Clock::now();
    for (int p = 0; p < passes; ++p) {
        for (std::size_t r = 0; r < h1.size(); ++r) out[r] = f[static_cast<std::size_t>(h1[r])] * f[static_cast<std::size_t>(h2[r])];
        asm volatile("" : : "r"(out.data()) : "memory");
    }
    return seconds_since(t) / passes;
}

void em_benchmark() {
    const std::vector<std::string> f = founders();
    settings run;
    std::vector<double> build, total, perIteration, pass;
    long resolutions = 0, haplotypes = 0, iterations = 0;
    auto timed = [&](GenotypeSample& g, const EMOptions& options, EMResult* result = nullptr) {
        const Clock::time_point t = Clock::now();
        const EMResult r = estimate_haplotype_frequencies(g.sample.phenotypes, g.sample.haploFreqDB, run,
                                                          em_sample_of(g.sample), options);
        const double s = seconds_since(t);
        if (result != nullptr) *result = r;
        return s;
    };
    auto sample = [&](GenotypeSample& g) {
        state = 31415926;
        fill(g, f);
    };
    for (int repeat = 0; repeat < 9; ++repeat) {
        GenotypeSample built, one, many, estimated;
        sample(built);
        sample(one);
        sample(many);
        sample(estimated);
        EMOptions none;
        none.runs = 0;
        build.push_back(timed(built, none));
        // An iteration's cost: the same runs with 1 and with 101 iterations.
        EMOptions fixed;
        fixed.runs = 5;
        fixed.epsilon = 0.0;
        fixed.maxIterations = 1;
        const double shortRuns = timed(one, fixed);
        fixed.maxIterations = 101;
        const double longRuns = timed(many, fixed);
        perIteration.push_back((longRuns - shortRuns) / (5 * 100));

        EMOptions defaults;
        defaults.runs = run.InitialConditionsEM;
        defaults.maxIterations = run.MaximumNumOfIterationsEM;
        defaults.epsilon = run.EpsilonValue;
        EMResult result;
        total.push_back(timed(estimated, defaults, &result));
        iterations = result.iterations;

        // The yardstick over the same sizes.
        const TPopHaploDB& db = estimated.sample.haploFreqDB;
        std::vector<int> h1, h2;
        for (long p = 0; p < estimated.sample.phenotypes.count(); ++p) {
            const TPhenotype& ph = *estimated.sample.phenotypes[p];
            for (long r = 0; r < ph.genotypes.count(); ++r) {
                long a = 0, b = 0;
                while (db[a] != ph.genotypes[r]->hapl1) ++a;
                while (db[b] != ph.genotypes[r]->hapl2) ++b;
                h1.push_back(static_cast<int>(a));
                h2.push_back(static_cast<int>(b));
            }
        }
        std::vector<double> freq(static_cast<std::size_t>(db.count()));
        for (long i = 0; i < db.count(); ++i) freq[static_cast<std::size_t>(i)] = db[i]->freq;
        std::vector<double> out(h1.size());
        pass.push_back(yardstick(h1, h2, freq, out, 2000));
        resolutions = static_cast<long>(h1.size());
        haplotypes = db.count();
    }
    const Spread b = spread(build), tt = spread(total), it = spread(perIteration), y = spread(pass);
    std::printf("EM, 500 individuals x 20 biallelic loci, 50 runs, 1000 iterations at most, epsilon 1e-7\n");
    std::printf("  resolutions %ld, haplotypes %ld, iterations made %ld\n", resolutions, haplotypes, iterations);
    std::printf("  building resolutions and database: %.3f ms (median %.3f)\n", 1e3 * b.low, 1e3 * b.median);
    std::printf("  one iteration: %.2f us (median %.2f); yardstick pass %.2f us (median %.2f)\n", 1e6 * it.low,
                1e6 * it.median, 1e6 * y.low, 1e6 * y.median);
    std::printf("  whole estimation: %.1f ms (median %.1f)\n", 1e3 * tt.low, 1e3 * tt.median);
    std::printf("  building / iteration: %.1f (target below 10); iteration / yardstick: %.2f (target at most 3)\n",
                b.median / it.median, it.median / y.median);
}

// A haploid sample of `copies` gene copies over `loci` loci of `alleles`
// alleles each, drawn at random.
void haploid(GenotypeSample& g, int loci, int alleles, int copies) {
    for (int c = 0; c < copies; ++c) {
        std::string text;
        for (int l = 0; l < loci; ++l) {
            text += 'x';
            text += std::to_string(next_random() % static_cast<unsigned>(alleles));
            text += ' ';
        }
        g.add_haplotype(text, 1);
    }
    g.sample.polymorphicLoci.assign(static_cast<std::size_t>(loci), 1);
}

void exact_test_benchmark() {
    settings run;
    run.MarkovChainDememorisationStepsLD = 0;
    std::vector<double> chain, draws;  // seconds per step
    const long steps = 100000;
    for (int repeat = 0; repeat < 7; ++repeat) {
        state = 1618033;
        GenotypeSample g;
        haploid(g, 2, 10, 1000);
        int pair[3] = {2, 0, 1};
        long N = steps, done = 0;
        Clock::time_point t = Clock::now();
        g.sample.calc_gam_des_prob2(pair, N, run, done);
        chain.push_back(seconds_since(t) / static_cast<double>(done));

        long seed = 1;
        double sink = 0.0;
        t = Clock::now();
        for (long k = 0; k < done; ++k)
            for (int d = 0; d < 5; ++d) sink += ran3(&seed);
        draws.push_back(seconds_since(t) / static_cast<double>(done));
        asm volatile("" : : "r"(sink));
    }
    const Spread c = spread(chain), d = spread(draws);
    std::printf("Exact test, two 10-allele loci, 1000 gene copies\n");
    std::printf("  chain: %.2f million steps/s (median %.2f), %.1f ns per step (median %.1f)\n", 1e-6 / c.low,
                1e-6 / c.median, 1e9 * c.low, 1e9 * c.median);
    std::printf("  five bare draws per step: %.1f ns (median %.1f)\n", 1e9 * d.low, 1e9 * d.median);

    std::vector<double> whole;
    for (int repeat = 0; repeat < 3; ++repeat) {
        state = 141421;
        GenotypeSample g;
        haploid(g, 30, 2, 100);
        run.MakeExactTestLD = 1;
        run.MarkovChainDememorisationStepsLD = 1000;
        std::fstream report;
        const Clock::time_point t = Clock::now();
        g.sample.calc_all_gam_des(report, 100000, run);
        whole.push_back(seconds_since(t));
    }
    const Spread w = spread(whole);
    std::printf("  whole test, 100 gene copies, 30 polymorphic loci (435 pairs), default chain: %.2f s (median %.2f)\n",
                w.low, w.median);
}

}  // namespace

// "em" or "exact" runs one part only.
int main(int argc, char** argv) {
    silentOmbrelin = true;
    long seed = -12345;
    ran3(&seed);
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "build") {  // for profiling: the building alone, many times
        const std::vector<std::string> f = founders();
        settings run;
        for (int i = 0; i < 200; ++i) {
            state = 31415926;
            GenotypeSample g;
            fill(g, f);
            EMOptions none;
            none.runs = 0;
            estimate_haplotype_frequencies(g.sample.phenotypes, g.sample.haploFreqDB, run, em_sample_of(g.sample), none);
        }
        return 0;
    }
    if (only != "exact") em_benchmark();
    if (only != "em") exact_test_benchmark();
    return 0;
}
