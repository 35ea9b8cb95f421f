// The coalescent simulations behind the neutrality tests and the mismatch
// fits: one genealogy with its mutations for 30 genes over 1000 sites at the
// theta that gives about 30 segregating sites; the sum of squared deviations
// of the sudden-expansion fit over the classes of a 30-copy sample, against
// ten exp() calls per class; the fit's 100-replicate bootstrap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"
#include "simulation/ann_missmatch.h"
#include "support/mismatch_samples.h"

namespace {

using namespace ombrecalc;

constexpr int genes = 30;
constexpr int sites = 1000;

void reseed(long seed) {
    long s = seed;
    ran3(&s);
}

// Theta per unit of branch length for S segregating sites on average:
// S = theta x 2 a1 over a Kingman genealogy.
double theta_for(double S, int n) {
    double a1 = 0;
    for (int i = 1; i < n; ++i) a1 += 1.0 / i;
    return S / (2 * a1);
}

void BM_GenealogyWithMutations(benchmark::State& state) {
    reseed(-101);
    PopGenetics sample;
    sample.sampleSize = genes;
    sample.tree.allocate_tree(genes);
    const double theta = theta_for(30, genes);
    const Mut_Type model = static_cast<Mut_Type>(state.range(0));
    long mutations = 0;
    for (auto _ : state) {
        sample.simulate_sample(theta, sites, model, 0.0, 1.0, 1.0, 0.33);
        mutations += sample.numMutations;
        benchmark::DoNotOptimize(sample.tree.nodes[0].states->data);
    }
    TNode::hits.Flush();
    state.counters["mutations"] = benchmark::Counter(static_cast<double>(mutations) / state.iterations());
}
// The null distributions of DNA (four states) and RFLP (two states) samples.
BENCHMARK(BM_GenealogyWithMutations)->Arg(NUCLEOTIDE_MUTATION)->Arg(TWO_STATE_MUTATION);

// A 30-copy sample whose mismatch distribution has a sudden-expansion shape.
struct ThirtyCopies {
    PopGenetics sample;
    settings run;
    ann_missmatch fit{&sample, &run};
    std::vector<double> freq;
    int n = 0;
    ThirtyCopies() {
        sample.sampleSize = genes;
        ann_missmatch shape(&sample, &run);
        std::vector<double> share;
        for (int i = 0; i < 14; ++i) {
            shape.theta0 = 0.5;
            shape.theta1 = 12;
            shape.tau = 5;
            share.push_back(shape.f_i_exp(i));
        }
        double total = 0;
        for (double s : share) total += s;
        for (double& s : share) s /= total;
        test_support::setMismatchCounts(sample, test_support::countsOfSample(genes, share));
        fit.init_data(0, 0, 0, 1.0);
        std::vector<double> x(510);
        freq.assign(510, 0.0);
        long pairs = 0;
        fit.read_mismatch_pop(x.data(), freq.data(), n, pairs);
        for (int k = 0; k <= n; ++k) freq[static_cast<std::size_t>(k)] /= static_cast<double>(pairs);
    }
};

// Every evaluation at a new point, as the search's trial moves are.
void BM_SuddenExpansionSsd(benchmark::State& state) {
    ThirtyCopies s;
    double step = 0;
    for (auto _ : state) {
        step += 1e-6;
        s.fit.theta0 = 0.5 + step;
        s.fit.theta1 = 12 + step;
        s.fit.tau = 5 + step;
        benchmark::DoNotOptimize(s.fit.ssd(s.freq.data(), s.n));
    }
    state.counters["classes"] = s.n;
}
BENCHMARK(BM_SuddenExpansionSsd);

// The yardstick of the evaluation above: ten exp() calls per class.
void BM_TenExpPerClass(benchmark::State& state) {
    ThirtyCopies s;
    const int calls = 10 * s.n;
    double x = 0.1;
    for (auto _ : state) {
        double sum = 0;
        for (int k = 0; k < calls; ++k) {
            x += 1e-9;
            sum += std::exp(-x * k);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["classes"] = s.n;
}
BENCHMARK(BM_TenExpPerClass);

void BM_SuddenExpansionBootstrap(benchmark::State& state) {
    silentOmbrelin = true;
    reseed(-606);
    for (auto _ : state) {
        ThirtyCopies s;
        s.fit.num_replicates = 100;
        std::fstream report;
        s.fit.solve_least_square_rh(report);
        benchmark::DoNotOptimize(s.fit.res_tau_pct[0]);
    }
}
BENCHMARK(BM_SuddenExpansionBootstrap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
