// The pairwise comparisons, the Mantel test and the exact test of
// differentiation, each against a yardstick where one is asked for.
// - Pairwise comparisons of 20 samples of 50 gene copies of 1000 DNA sites
//   with 1000 permutations per pair, on samples sharing haplotypes (about
//   ten distinct per sample) and on samples whose gene copies are all
//   distinct, against a yardstick that makes the same shuffles and after
//   each recomputes the pair's sums over all pairs of its pooled gene copies
//   from the precomputed distance matrix (both report their FST P-values,
//   which agree); then the engine with the divergence times on.
// - The Mantel test with 10000 permutations on 20 and 100 items, one and two
//   explanatory matrices, against a yardstick that builds the permuted Y and
//   recomputes the correlations from its lower triangle at every permutation.
// - The exact test on 20 samples with chains of 100000 steps and 10000
//   dememorisation steps: chain steps per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "comparisons/diff_inter_pop.h"
#include "comparisons/mantel.h"
#include "comparisons/pair_dist_for_tests.h"
#include "foundation/number_text.h"
#include "foundation/random_numbers.h"
#include "samples/population.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;

constexpr int numSamples = 20;
constexpr int copiesPerSample = 50;
constexpr int numSites = 1000;
constexpr int fstPermutations = 1000;

std::uint64_t lcg(std::uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

void seed() {
    long s = -2026;
    ran3(&s);
}

double draw() {
    long one = 1;
    return ran3(&one);
}

// The samples' gene copies as haplotype ids, with the matrix of numbers of
// differences between the haplotypes' sequences.
struct PairData {
    int K = 0;
    std::vector<double> d;
    std::vector<std::vector<int>> samples;

    explicit PairData(bool shared) {
        std::uint64_t state = shared ? 11 : 12;
        const char bases[] = "ACGT";
        std::string root(numSites, 'A');
        for (char& c : root) c = bases[lcg(state) % 4];
        // Shared: 40 haplotypes in four clades, each sample drawing from ten
        // of them; distinct: one haplotype per gene copy.
        K = shared ? 40 : numSamples * copiesPerSample;
        std::vector<std::string> sequences;
        for (int h = 0; h < K; ++h) {
            std::string s = root;
            const int clade = h % 4;
            for (int i = clade * 20; i < clade * 20 + 20; ++i) s[static_cast<std::size_t>(i)] = 'T';
            for (char& c : s)
                if (lcg(state) % 100 == 0) c = bases[lcg(state) % 4];
            sequences.push_back(s);
        }
        d.assign(static_cast<std::size_t>(K) * K, 0.0);
        for (int a = 0; a < K; ++a)
            for (int b = 0; b < a; ++b) {
                int n = 0;
                for (int i = 0; i < numSites; ++i) n += sequences[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)] !=
                                                       sequences[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)];
                d[static_cast<std::size_t>(a) * K + b] = d[static_cast<std::size_t>(b) * K + a] = n;
            }
        for (int s = 0; s < numSamples; ++s) {
            std::vector<int> copies;
            for (int k = 0; k < copiesPerSample; ++k)
                copies.push_back(shared ? (s * 2 + static_cast<int>(lcg(state) % 10)) % K : s * copiesPerSample + k);
            samples.push_back(copies);
        }
    }
    double at(int a, int b) const { return d[static_cast<std::size_t>(a) * K + b]; }
};

const PairData& pair_data(bool shared) {
    static const PairData sharing(true), distinct(false);
    return shared ? sharing : distinct;
}

// The FST P-values of the engine's pairdist.sum, in pair order.
std::vector<double> p_values(const std::string& pairdist) {
    std::vector<double> p;
    const std::vector<std::string> lines = test_support::splitLines(pairdist);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("p-Values matrix", 0) != 0) ++at;
    for (std::size_t i = at + 1; i < lines.size() && i <= at + numSamples; ++i) {
        std::istringstream cells(lines[i]);
        std::string c;
        while (std::getline(cells, c, '\t'))
            if (!c.empty()) {
                double value;
                if (ombrecalc::read_real(c, value) != ombrecalc::NumberText::read) {
                    std::fprintf(stderr, "pairdist.sum: the p-value '%s' is no number\n", c.c_str());
                    std::abort();
                }
                p.push_back(value);
            }
    }
    return p;
}

std::vector<double> pairwise_engine(bool shared, bool divergence) {
    const PairData& data = pair_data(shared);
    test_support::ScratchDir dir;
    for_tests::PairBatchFiles files(dir.path().string() + "/");
    for_tests::AmovaInput in(data.K, [&](int a, int b) { return data.at(a, b); });
    for (int s = 0; s < numSamples; ++s) in.add_sample(std::string("pop").append(std::to_string(s + 1)), data.samples[static_cast<std::size_t>(s)]);
    for_tests::pairwise_only(in);
    in.run.NumPermutationsFST = fstPermutations;
    in.run.UnequalPopSizeDiv = divergence ? 1 : 0;
    in.run_amova();
    return p_values(files.text("pairdist.sum"));
}

// The same shuffles of each pair's pooled gene copies (laid out as the
// engine lays them out: a sample's copies by haplotype in order of first
// appearance), every sum from all pairs of gene copies after each.
std::vector<double> pairwise_yardstick(bool shared) {
    const PairData& data = pair_data(shared);
    std::vector<std::vector<int>> laid;
    for (const std::vector<int>& sample : data.samples) {
        std::vector<int> order, counts(static_cast<std::size_t>(data.K), 0), copies;
        for (int h : sample)
            if (counts[static_cast<std::size_t>(h)]++ == 0) order.push_back(h);
        for (int h : order) copies.insert(copies.end(), static_cast<std::size_t>(counts[static_cast<std::size_t>(h)]), h);
        laid.push_back(copies);
    }
    const int s = static_cast<int>(std::sqrt(static_cast<double>(fstPermutations)));
    const long P = (fstPermutations / s + 1) * s;
    std::vector<double> p;
    std::vector<std::vector<double>> byPair(numSamples, std::vector<double>(numSamples, 0.0));
    for (int a = 0; a < numSamples; ++a)
        for (int b = a + 1; b < numSamples; ++b) {
            std::vector<int> genes = laid[static_cast<std::size_t>(a)];
            genes.insert(genes.end(), laid[static_cast<std::size_t>(b)].begin(), laid[static_cast<std::size_t>(b)].end());
            const int na = static_cast<int>(laid[static_cast<std::size_t>(a)].size());
            const int N = static_cast<int>(genes.size()), nb = N - na;
            const double c = 1.0 / (N - 2), nc = N - (static_cast<double>(na) * na + static_cast<double>(nb) * nb) / N;
            auto va = [&](double& piXY) {
                double wa = 0, wb = 0, dab = 0;
                for (int i = 0; i < N; ++i)
                    for (int j = i + 1; j < N; ++j) {
                        const double x = data.at(genes[static_cast<std::size_t>(i)], genes[static_cast<std::size_t>(j)]);
                        if (j < na) wa += x;
                        else if (i >= na) wb += x;
                        else dab += x;
                    }
                const double S = wa / na + wb / nb;
                piXY = dab / (static_cast<double>(na) * nb);
                return ((wa + wb + dab) / N - S) / nc - c / nc * S;
            };
            double piObserved = 0, pi = 0;
            const double observed = va(piObserved);
            long hits = 0, piHits = 0;
            for (long k = 0; k < P; ++k) {
                for (int j = N - 1; j >= na + 1; --j) {
                    const int x = static_cast<int>(j * draw());
                    std::swap(genes[static_cast<std::size_t>(j)], genes[static_cast<std::size_t>(x)]);
                }
                const double v = va(pi);
                hits += std::fabs(v - observed) < 1e-10 || v > observed;
                piHits += pi >= piObserved;
            }
            byPair[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] = static_cast<double>(hits) / (P + 1);
            benchmark::DoNotOptimize(piHits);
        }
    for (int i = 1; i < numSamples; ++i)
        for (int j = 0; j < i; ++j) p.push_back(byPair[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
    return p;
}

void PairwiseEngine(benchmark::State& state) {
    const bool shared = state.range(0) != 0, divergence = state.range(1) != 0;
    pair_data(shared);
    std::vector<double> p;
    for (auto _ : state) {
        seed();
        p = pairwise_engine(shared, divergence);
    }
    if (!divergence) {
        seed();
        const std::vector<double> yardstick = pairwise_yardstick(shared);
        // The engine's P-values as the batch file writes them, six digits.
        double differing = p.size() == yardstick.size() ? 0 : -1, largest = 0;
        for (std::size_t i = 0; i < p.size() && i < yardstick.size(); ++i) {
            const double gap = std::fabs(p[i] - yardstick[i]);
            if (gap > 1e-5) ++differing;
            largest = std::max(largest, gap);
        }
        state.counters["P_differing"] = differing;
        state.counters["P_largest_difference"] = largest;
        if (!p.empty() && !yardstick.empty()) {
            state.counters["P_1"] = p[0];
            state.counters["yardstick_P_1"] = yardstick[0];
        }
    }
    state.counters["pairs"] = static_cast<double>(p.size());
}
BENCHMARK(PairwiseEngine)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"shared", "divergence"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void PairwiseYardstick(benchmark::State& state) {
    const bool shared = state.range(0) != 0;
    pair_data(shared);
    for (auto _ : state) {
        seed();
        benchmark::DoNotOptimize(pairwise_yardstick(shared));
    }
}
BENCHMARK(PairwiseYardstick)->Arg(1)->Arg(0)->ArgName("shared")->Unit(benchmark::kMillisecond)->Iterations(2);

// A Mantel case: Y from a pairwise FST matrix, X1 and X2 distances of
// points on a line and in a plane, n items.
struct MantelData {
    int n;
    std::vector<double> fst, x1, x2;  // n x n, symmetric
    explicit MantelData(int items) : n(items) {
        std::uint64_t state = static_cast<std::uint64_t>(items);
        std::vector<double> px, py;
        for (int i = 0; i < n; ++i) {
            px.push_back(static_cast<double>(lcg(state) % 1000) / 10.0);
            py.push_back(static_cast<double>(lcg(state) % 1000) / 10.0);
        }
        fst.assign(static_cast<std::size_t>(n) * n, 0.0);
        x1 = x2 = fst;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const std::size_t k = static_cast<std::size_t>(i) * n + j;
                x1[k] = std::fabs(px[static_cast<std::size_t>(i)] - px[static_cast<std::size_t>(j)]);
                x2[k] = std::hypot(px[static_cast<std::size_t>(i)] - px[static_cast<std::size_t>(j)],
                                   py[static_cast<std::size_t>(i)] - py[static_cast<std::size_t>(j)]);
                if (i != j) fst[k] = 0.002 * x2[k] + 0.05 * static_cast<double>(lcg(state) % 100) / 100.0;
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) fst[static_cast<std::size_t>(j) * n + i] = fst[static_cast<std::size_t>(i) * n + j];
    }
};

double mantel_engine(const MantelData& d, int matrices) {
    Mantel mantel;
    mantel.matrix_number = matrices;
    mantel.matrix_size = d.n;
    mantel.X1.create(d.n);
    mantel.X2.create(d.n);
    mantel.Y.create(d.n);
    TriMat fst(0);
    fst.create(d.n);
    std::vector<std::unique_ptr<Population>> samples;
    std::vector<Population*> array;
    for (int i = 0; i < d.n; ++i) {
        const my_string name((std::string("s").append(std::to_string(i))).c_str());
        samples.push_back(std::make_unique<Population>(name));
        array.push_back(samples.back().get());
        mantel.labels.push_back(name);
        mantel.used_labels.Add(name);
        for (int j = 0; j < i; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * d.n + j;
            mantel.X1(i, j) = d.x1[k];
            mantel.X2(i, j) = d.x2[k];
            fst(i, j) = d.fst[k];
        }
    }
    mantel.do_mantel_test(fst, array.data(), d.n, nullptr, 10000);
    return mantel.P_Y1;
}

// Every permutation: Y permuted into a new matrix, its lower triangle taken
// out and every correlation computed from it afresh.
double mantel_yardstick(const MantelData& d, int matrices) {
    const int n = d.n;
    auto lower = [n](const std::vector<double>& m) {
        std::vector<double> v;
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j) v.push_back(m[static_cast<std::size_t>(i) * n + j]);
        return v;
    };
    auto r = [](const std::vector<double>& a, const std::vector<double>& b) {
        double ma = 0, mb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
        ma /= static_cast<double>(a.size());
        mb /= static_cast<double>(b.size());
        double sab = 0, saa = 0, sbb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            sab += (a[i] - ma) * (b[i] - mb);
            saa += (a[i] - ma) * (a[i] - ma);
            sbb += (b[i] - mb) * (b[i] - mb);
        }
        return sab / std::sqrt(saa * sbb);
    };
    const std::vector<double> x1 = lower(d.x1), x2 = lower(d.x2);
    const double r12 = r(x1, x2);
    auto statistics = [&](const std::vector<double>& y, double* out) {
        out[0] = r(y, x1);
        if (matrices == 3) {
            out[1] = r(y, x2);
            out[2] = (out[0] - r12 * out[1]) / std::sqrt((1 - out[1] * out[1]) * (1 - r12 * r12));
            out[3] = (out[1] - r12 * out[0]) / std::sqrt((1 - out[0] * out[0]) * (1 - r12 * r12));
        }
    };
    double observed[4] = {}, permuted[4] = {};
    statistics(lower(d.fst), observed);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> y(static_cast<std::size_t>(n) * n);
    int smaller[4] = {};
    for (int k = 0; k < 10000; ++k) {
        for (int i = n - 1; i >= 0; --i) {
            const int x = static_cast<int>((i + 1) * draw());
            std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(x)]);
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                y[static_cast<std::size_t>(i) * n + j] =
                    d.fst[static_cast<std::size_t>(order[static_cast<std::size_t>(i)]) * n + order[static_cast<std::size_t>(j)]];
        statistics(lower(y), permuted);
        for (int s = 0; s < (matrices == 3 ? 4 : 1); ++s) smaller[s] += permuted[s] < observed[s];
    }
    return 1.0 - smaller[0] / 10000.0;
}

const MantelData& mantel_data(int n) {
    static const MantelData twenty(20), hundred(100);
    return n == 20 ? twenty : hundred;
}

void MantelEngine(benchmark::State& state) {
    const MantelData& d = mantel_data(static_cast<int>(state.range(0)));
    double p = 0;
    for (auto _ : state) {
        seed();
        p = mantel_engine(d, static_cast<int>(state.range(1)) + 1);
    }
    state.counters["P"] = p;
}
BENCHMARK(MantelEngine)->ArgsProduct({{20, 100}, {1, 2}})->ArgNames({"items", "X"})->Unit(benchmark::kMillisecond);

void MantelYardstick(benchmark::State& state) {
    const MantelData& d = mantel_data(static_cast<int>(state.range(0)));
    double p = 0;
    for (auto _ : state) {
        seed();
        p = mantel_yardstick(d, static_cast<int>(state.range(1)) + 1);
    }
    state.counters["P"] = p;
}
BENCHMARK(MantelYardstick)->ArgsProduct({{20, 100}, {1, 2}})->ArgNames({"items", "X"})->Unit(benchmark::kMillisecond);

// 20 samples of 100 gene copies over 15 haplotypes, weakly structured.
void ExactTest(benchmark::State& state) {
    for_tests::AmovaInput in(15, [](int, int) { return 1.0; });
    std::uint64_t lcgState = 7;
    for (int s = 0; s < numSamples; ++s) {
        std::vector<int> copies;
        for (int k = 0; k < 100; ++k)
            copies.push_back(lcg(lcgState) % 10 < 2 ? s % 15 : static_cast<int>(lcg(lcgState) % 15));
        in.add_sample(std::string("pop").append(std::to_string(s + 1)), copies);
    }
    in.run.NumPermutPopDiff = 100000;
    in.run.NumDememoPopDiff = 10000;
    silentOmbrelin = true;
    long steps = 0;
    double p = 0;
    for (auto _ : state) {
        seed();
        DiffInterPop test(&in.run, &in.samples);
        test.make_all_tests();
        // Each batch makes as many dememorisation steps as counted ones; a
        // pairwise test runs all ten batches, the global one may stop early.
        steps += 2 * (test.global_steps + numSamples * (numSamples - 1) / 2 * 100000L);
        p = test.global_p;
    }
    silentOmbrelin = false;
    state.counters["chain_steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["global_P"] = p;
}
BENCHMARK(ExactTest)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
