// Memory of Tarnwick's history store: 200 x 200 cells with EndTime 5000,
// one layer in 32 and in 16 bits and two layers in 16 bits. Every count is
// written once, then the resident memory of the process is set against the
// counts' own size (cells x (EndTime + 1) x series x width). Each case
// allocates gigabytes; run them one at a time on a shared machine:
//   tarnwick_history_store_bench --benchmark_filter=OneLayer32

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "world/globals.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace {

using namespace tarnwick;

constexpr int Rows = 200, Cols = 200, EndTime = 5000;

// Reads the second field of statm, the resident set counted in pages, and turns it into bytes with
// the page size. Gives 0 when the file can't be opened or parsed.
double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * sysconf(_SC_PAGESIZE);
}

// Touches every count, because memory that is allocated but never written need not be resident and
// would be missed by the measurement. The largest value is 39999 + 5000 + 4 = 45003, below 65536.
void writeEveryCount(StateDB& store, int layers) {
    for (long k = 0; k < store.count(); ++k) {
        StateOfDemes& h = *store[k];
        for (int l = 0; l < layers; ++l) {
            StatesOfCell& s = h.layers[l];
            for (int g = 0; g <= EndTime; ++g) {
                int v = static_cast<int>(k + g);
                s.individuals.set(v, g);
                s.immigrantsFromNorth.set(v + 1, g);
                s.immigrantsFromSouth.set(v + 2, g);
                s.immigrantsFromEast.set(v + 3, g);
                s.immigrantsFromWest.set(v + 4, g);
            }
        }
        // One series per ordered pair of distinct layers: none for one layer, (0,1) and (1,0) for
        // two.
        for (int i = 0; i < layers; ++i)
            for (int j = 0; j < layers; ++j)
                if (i != j)
                    for (int g = 0; g <= EndTime; ++g) h.set_migrBetweenDemes(i, j, g, g);
    }
}

void HistoryStore(benchmark::State& state, int layers, bool useShort) {
    reopenLogFile((std::filesystem::temp_directory_path() / "tarnwick_history_store_bench.log").string());
    TSettings settings;
    if (useShort) settings.mapParameter["AllowShortIntForNumberOfIndividuals"] = "1";
    GlobalSettings = &settings;
    NumLayers = layers;
    // Five series a layer plus one per ordered pair of layers: 5 for one layer, 12 for two.
    // OneLayer32 thus has 40000 x 5001 x 5 x 4 bytes, about 3815 MB.
    const int series = 5 * layers + (layers - 1) * layers;
    const double counts = static_cast<double>(Rows) * Cols * (EndTime + 1) * series * (useShort ? 2 : 4);
    double before = 0, after = 0;
    for (auto _ : state) {
        // Hands freed heap pages back to the system first; otherwise the store could reuse pages
        // already counted in `before`, and the difference would come out too small.
        malloc_trim(0);
        before = residentBytes();
        auto store = std::make_unique<StateDB>(nullptr, Rows, Cols);
        for (int k = 0; k < Rows * Cols; ++k) store->histories.Add(new StateOfDemes(nullptr));
        if (!store->allocateStateStores(EndTime)) {
            state.SkipWithError("the store could not be allocated");
            break;
        }
        writeEveryCount(*store, layers);
        // Taken while the store is still alive, since it is destroyed when the iteration ends.
        after = residentBytes();
        benchmark::DoNotOptimize(store->histories[Rows * Cols - 1]->layers[0].individuals.get(EndTime));
    }
    const double MB = 1024.0 * 1024.0;
    state.counters["counts_MB"] = counts / MB;
    state.counters["resident_MB"] = after / MB;
    state.counters["store_MB"] = (after - before) / MB;
    // Bytes resident per byte of counts, so 1.0 means no overhead. This one includes the rest of
    // the process; store_per_count leaves out what was resident before.
    state.counters["resident_per_count"] = after / counts;
    state.counters["store_per_count"] = (after - before) / counts;
    // `settings` is local, so the global pointer must not outlive this call. The break on a failed
    // allocation passes here too.
    GlobalSettings = nullptr;
    NumLayers = 1;
}

BENCHMARK_CAPTURE(HistoryStore, OneLayer32, 1, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HistoryStore, OneLayer16, 1, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HistoryStore, TwoLayers16, 2, true)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
