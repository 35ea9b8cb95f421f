// The multiple coalescence step of Tarnwick's genetic simulation on large
// samples: the one cell of 300 individuals of the genetics fixtures, its
// own source from the start, 50 stored generations; a sample of n genes in
// it, one microsatellite locus. In the first generation of the walk the n
// lineages draw their parents among the 300 and every group of one parent
// joins: some n - 300 common ancestors at once. Each iteration is one tree
// as a genetic run makes it, with its mutations and the reset of the demes.
// The yardstick, measured at the same n, is what the step cannot do
// without: n parents drawn and the records sorted by parent. The ratio of a
// tree to its yardstick stays flat in n when the step's cost grows as the
// draws and the sort do.
//   tarnwick_multiple_coalescence_bench

#include <benchmark/benchmark.h>

#include <string>

#include "coalescent/coalescence_records.h"
#include "support/tarnwick_genetics.h"
#include "world/random_numbers.h"

namespace {

using namespace tarnwick;

constexpr int Capacity = 300;

// The world, built and simulated once for every benchmark.
struct OneCell {
    test_support::GeneticsWorld world{31};
    bool ready = false;
    OneCell() {
        world.dir.write("genes.par", "1\n#chromosome\n1\nMICROSAT 1 0 0.0005 0 0\n");
        ready = world.make("deme.txt",
                           "PresVegetationFile = deme300.asc\nPopDensityFile = deme300_sources.txt\nEndTime = 50\n"
                           "SampleFile = samples.sam\nGeneticFile = genes.par\nGenotypicData = 0\n");
    }
};

OneCell& sharedCell() {
    static OneCell cell;
    return cell;
}

void OneTree(benchmark::State& state) {
    OneCell& cell = sharedCell();
    const int n = static_cast<int>(state.range(0));
    cell.world.dir.write("samples.sam", "1\nS " + std::to_string(n) + " 0 0.5 0.5\n");
    test_support::GeneticRun run(*cell.world);
    if (!cell.ready || !run.setUp()) {
        state.SkipWithError("the world or its sample could not be made");
        return;
    }
    fixRandomSeed(7);
    int s = 0;
    for (auto _ : state)
        if (run.tree(s++, 0) != 1) {
            state.SkipWithError("a tree was not finished");
            break;
        }
}

// n parents drawn among the capacity, the records sorted by parent.
void DrawsAndSort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fixRandomSeed(7);
    long one = 1;
    DescNodeVect records;
    for (auto _ : state) {
        records.clear();
        records.reserve(n);
        for (int i = 0; i < n; ++i) records.push_back(TDescNode{static_cast<int>(ran3(&one) * Capacity), nullptr, i});
        sortByParent(records);
        benchmark::DoNotOptimize(records.data());
    }
}

BENCHMARK(OneTree)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DrawsAndSort)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
