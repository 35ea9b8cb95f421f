// The continuous-time finish of Tarnwick's genetic simulation on large
// samples: a 3 x 3 world of 400,000 individuals a cell (model 1, growth
// 0.5, migration 0.2) filled from one source of 400,000 in its centre over
// 30 stored generations; a sample of n genes in the centre, one
// microsatellite locus. The walk of one source takes the lineages back
// over the 30 generations, where few of them meet, and the many left at
// generation 0 coalesce in continuous time in the source: n - 1 joins,
// each of two lineages drawn by their ranks in the deme's list. Each
// iteration of OneTree is one tree as a genetic run makes it, with its
// mutations and the reset of the demes; one of Finish is the finish alone,
// on the n sampled lineages in the source at generation 0 (the tips made
// afresh between iterations, not timed).
// The yardstick, measured at the same n, is what the finish cannot do
// without: its draws (three per join) and a sort of n numbers. The ratio of
// a tree to its yardstick stays flat in n when the finish grows as
// n log n.
//   tarnwick_continuous_finish_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/tarnwick_genetics.h"
#include "world/random_numbers.h"

namespace {

using namespace tarnwick;

// The world, built and simulated once for every benchmark.
struct NineCells {
    test_support::GeneticsWorld world{17};
    bool ready = false;
    NineCells() {
        world.dir.write("genes.par", "1\n#chromosome\n1\nMICROSAT 1 0 0.0005 0 0\n");
        world.dir.write("k_large.txt", "1 400000\n");
        world.dir.write("k_large_list.txt", "1\n0 k_large.txt\n");
        world.dir.write("nine.asc", "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n"
                                    "1 1 1\n1 1 1\n1 1 1\n");
        world.dir.write("nine_sources.txt", "1\nC 400000 1.5 1.5 0 0 0 0 0 0\n");
        ready = world.make("island.txt", "Veg2KFile = k_large_list.txt\nPresVegetationFile = nine.asc\n"
                                         "PopDensityFile = nine_sources.txt\nMigrationRate = 0.2\nEndTime = 30\n"
                                         "SampleFile = samples.sam\nGeneticFile = genes.par\nGenotypicData = 0\n");
    }
};

NineCells& sharedCells() {
    static NineCells cells;
    return cells;
}

void OneTree(benchmark::State& state) {
    NineCells& cells = sharedCells();
    const int n = static_cast<int>(state.range(0));
    cells.world.dir.write("samples.sam", "1\nC " + std::to_string(n) + " 0 1.5 1.5\n");
    test_support::GeneticRun run(*cells.world);
    run.oneSourceWalk = true;
    if (!cells.ready || !run.setUp()) {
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

void Finish(benchmark::State& state) {
    NineCells& cells = sharedCells();
    const int n = static_cast<int>(state.range(0));
    cells.world.dir.write("samples.sam", "1\nC " + std::to_string(n) + " 0 1.5 1.5\n");
    test_support::GeneticRun run(*cells.world);
    TDemeCollection& demes = run.demes;
    TDeme* deme = nullptr;
    if (cells.ready && run.setUp()) deme = demes.demeAt(demes.sampleDemes[0].cell, demes.sampleDemes[0].layer);
    if (deme == nullptr || deme->curNumLineages != n) {
        state.SkipWithError("the world or its sample could not be made");
        return;
    }
    CurrentDemeCollection = &demes;
    HistoryGeneration = 0;
    fixRandomSeed(7);
    for (auto _ : state) {
        state.PauseTiming();
        demes.restoreInitialDemes();
        demes.tree().resetToTips(0, 0);
        demes.tree().resetLocusArrays(demes.numLoci, n);
        int g = 0, c = 31, lineages = n, size = deme->demeCell->getDensity(0, 0);
        state.ResumeTiming();
        if (demes.buildTreeContinuousTime(g, c, lineages, size, deme) != 1) {
            state.SkipWithError("the finish did not make a tree");
            break;
        }
    }
}

// Three draws a join and a sort of n numbers.
void DrawsAndSort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fixRandomSeed(7);
    long one = 1;
    std::vector<double> numbers;
    for (auto _ : state) {
        numbers.clear();
        numbers.reserve(n);
        for (int i = 0; i < n; ++i) {
            const double u = ran3(&one);
            numbers.push_back(u + ran3(&one) + ran3(&one));
        }
        std::sort(numbers.begin(), numbers.end());
        benchmark::DoNotOptimize(numbers.data());
    }
}

BENCHMARK(OneTree)->Arg(20000)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Finish)->Arg(20000)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DrawsAndSort)->Arg(20000)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
