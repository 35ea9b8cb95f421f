// The backward migration step of Tarnwick's genetic simulation on large
// samples: two cells side by side of 400,000 individuals each, their own
// sources from the start, migration 0.25 (model 1), 10 stored generations;
// a sample of n genes in the west cell. Each iteration is the step of that
// deme at the last generation, as the walk takes it first: every lineage
// draws whether its parent was one of the cell's some 100,000 immigrants,
// and about a quarter of them move east, each from its place in the deme's
// list. The deme is given its sample back between iterations (not timed).
// The yardstick, measured at the same n, is what the step cannot do
// without: one draw per lineage and a pass over the list. The ratio of the
// step to its yardstick stays flat in n when the step's cost grows as the
// lineages do.
//   tarnwick_migration_bench

#include <benchmark/benchmark.h>

#include <string>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/tarnwick_genetics.h"
#include "world/random_numbers.h"

namespace {

using namespace tarnwick;

constexpr int EndTime = 10;

// The world, built and simulated once for every benchmark.
struct TwoCells {
    test_support::GeneticsWorld world{43};
    bool ready = false;
    TwoCells() {
        world.dir.write("genes.par", "1\n#chromosome\n1\nMICROSAT 1 0 0.0005 0 0\n");
        world.dir.write("k_large.txt", "1 400000\n");
        world.dir.write("k_large_list.txt", "1\n0 k_large.txt\n");
        world.dir.write("pair.asc",
                        "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n1 1\n");
        world.dir.write("pair_sources.txt", "2\nW 400000 0.5 0.5 0 0 0 0 0 0\nE 400000 0.5 1.5 0 0 0 0 0 0\n");
        ready = world.make("island.txt", "Veg2KFile = k_large_list.txt\nPresVegetationFile = pair.asc\n"
                                         "PopDensityFile = pair_sources.txt\nMigrationRate = 0.25\nEndTime = " +
                                             std::to_string(EndTime) +
                                             "\nSampleFile = samples.sam\nGeneticFile = genes.par\n"
                                             "GenotypicData = 0\n");
    }
};

TwoCells& sharedCells() {
    static TwoCells cells;
    return cells;
}

// The west cell's deme with its n genes (the benchmark's argument), as the
// walk finds it at its start; null, the benchmark skipped, when it cannot be
// made.
TDeme* sampleDeme(benchmark::State& state, test_support::GeneticRun& run) {
    const int n = static_cast<int>(state.range(0));
    TwoCells& cells = sharedCells();
    cells.world.dir.write("samples.sam", "1\nW " + std::to_string(n) + " 0 0.5 0.5\n");
    TDeme* deme = nullptr;
    if (cells.ready && run.setUp()) {
        TDemeCollection& demes = run.demes;
        CurrentDemeCollection = &demes;
        HistoryGeneration = EndTime;
        deme = demes.demeAt(demes.sampleDemes[0].cell, demes.sampleDemes[0].layer);
    }
    if (deme == nullptr || deme->curNumLineages != n) {
        state.SkipWithError("the world or its sample could not be made");
        return nullptr;
    }
    deme->setSize(deme->demeCell->getDensity(EndTime, 0));
    return deme;
}

void MigrationStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    test_support::GeneticRun run(*sharedCells().world);
    TDeme* deme = sampleDeme(state, run);
    if (deme == nullptr) return;
    fixRandomSeed(7);
    long moved = 0;
    for (auto _ : state) {
        deme->implementMigration(0);
        state.PauseTiming();
        moved += n - deme->curNumLineages;
        run.demes.restoreInitialDemes();
        run.demes.numNewDemes = 0;
        deme->setSize(deme->demeCell->getDensity(EndTime, 0));
        state.ResumeTiming();
    }
    state.counters["moved"] = benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
}

// One draw per lineage and a pass over the deme's list.
void DrawsAndPass(benchmark::State& state) {
    test_support::GeneticRun run(*sharedCells().world);
    TDeme* deme = sampleDeme(state, run);
    if (deme == nullptr) return;
    long one = 1;
    for (auto _ : state) {
        TNode* last = nullptr;
        for (TNode* node : deme->lineages)
            if (ran3(&one) * deme->size < 100000) last = node;
        benchmark::DoNotOptimize(last);
    }
}

BENCHMARK(MigrationStep)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DrawsAndPass)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
