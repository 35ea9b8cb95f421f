// One generation of Tarnwick's demographic models over a 500 x 500 world
// whose outer 10 rows and columns are removed (so that the 1916 cells
// around the rest are coastal), every cell populated below its capacity in
// every layer, with histories for EndTime 100 as in a run (their pages
// written once, untimed, before). Each iteration
// times IterateCells, from the first cell update to the end of the closing
// pass; the counts are set back between iterations, and the long-distance
// lists emptied, untimed. The rate counts one update a cell and layer.
//   tarnwick_generation_bench --benchmark_filter=Model1
// Targets on one core: model 1 at least 20 M cell updates a second; model
// 6 (LDDProportion 0.05) at least 0.4 x model 1's rate; model 7 (coastal
// share 0.2, walks of about 4 steps) at most 1.25 x model 6's time; model
// 32 with both layers populated at least 5 M updates a second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/random_numbers.h"
#include "world/state_db.h"
#include "world/world.h"

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;

constexpr int Side = 500, Border = 10, EndTime = 100;

// The world's files in a folder of their own, and the world built from
// them with the model and settings chosen.
class GenerationWorld {
public:
    GenerationWorld(int model, const std::string& more)
        : folder(fs::temp_directory_path() / "tarnwick_generation_bench") {
        fs::create_directories(folder);
        previous = fs::current_path();
        fs::current_path(folder);
        reopenLogFile("bench.log");
        writeFiles(model, more);
        fixRandomSeed(17);
        world = std::make_unique<World>();
        fixRandomSeed(0);
        world->Settings.readInputFile("settings.txt", 1);
        built = world->BuildWorld();
    }
    ~GenerationWorld() {
        world.reset();
        NumLayers = 1;
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // Every cell below its capacity of 1000, in a pattern, balances 0, no
    // long-distance migrants recorded. With two layers (which share the
    // capacity in the models that compete) each holds half of what one
    // would.
    void populate() {
        int k = 0;
        for (cell* c : world->UsableCells) {
            for (int layer = 0; layer < NumLayers; ++layer) {
                State& s = c->states[layer];
                s._N_POP = (100 + (k * 37 + layer * 400) % 800) / NumLayers;
                s.BilanMigr = 0;
                c->history->layers[layer].clearLongDistance();
            }
            ++k;
        }
    }

    std::unique_ptr<World> world;
    bool built = false;

private:
    void writeFiles(int model, const std::string& more) {
        // Cells of 50 km keep the diffusion coefficient below 1.
        std::ofstream map("present.asc");
        map << "ncols " << Side << "\nnrows " << Side
            << "\nxllcorner 0\nyllcorner 0\ncellsize 50000\nnodata_value -9999\n";
        for (int r = 0; r < Side; ++r) {
            for (int c = 0; c < Side; ++c) {
                const bool inside = r >= Border && c >= Border && r < Side - Border && c < Side - Border;
                map << (inside ? "1 " : "-9999 ");
            }
            map << "\n";
        }
        std::ofstream("k.txt") << "1 1000\n";
        std::ofstream("f.txt") << "1 0.5 open\n";
        // Every cell is m-map ID 0.
        std::ofstream("m.txt") << "0 0.025 0.025 0.025 0.025 even\n";
        std::ofstream("k_list.txt") << "1\n0 k.txt\n";
        std::ofstream("f_list.txt") << "1\n0 f.txt\n";
        std::ofstream("m_list.txt") << "1\n0 m.txt\n";
        std::ofstream("settings.txt") << "DoublePopulationMode = 0\nGammaShapeParamAllCells = 2\n"
                                         "GammaScaleParamAllCells = 4\nPresVegetationFile = present.asc\n"
                                         "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nVeg2mFile = m_list.txt\n"
                                         "FrictionChoice = 0\nGrowthRate = 0.5\nMigrationRate = 0.1\n"
                                         "GenerationTime = 25\nEndTime = "
                                      << EndTime << "\nChosenDemographicModel = " << model << "\n"
                                      << more;
    }

    fs::path folder, previous;
};

void OneGeneration(benchmark::State& state, int model, const std::string& more) {
    GenerationWorld w(model, more);
    if (!w.built) {
        state.SkipWithError("the world could not be built");
        return;
    }
    // A run first writes the history's pages in each generation, which
    // then come from the system: written here once, untimed, so that the
    // figures are the generation's own.
    StateDB& store = *w.world->StateDataBase;
    for (int g = 1; g <= EndTime; ++g)
        for (int layer = 0; layer < NumLayers; ++layer)
            for (cell* c : w.world->UsableCells) {
                store.recordEmigrants(g, c, layer, 1, 1, 1, 1);
                store.recordEmigrants(g, c, layer, 0, 0, 0, 0);
                store.sizes(layer, g).set(*c, 1);
                store.sizes(layer, g).set(*c, 0);
                if (NumLayers > 1) {
                    store.recordMixing(g, *c, 1, 1);
                    store.recordMixing(g, *c, 0, 0);
                }
            }
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.populate();
        CurrentGeneration = generation++ % EndTime + 1;
        state.ResumeTiming();
        if (!w.world->IterateCells()) {
            state.SkipWithError("the generation failed");
            break;
        }
    }
    state.counters["cell_updates_per_s"] = benchmark::Counter(
        static_cast<double>(w.world->UsableCells.size()) * NumLayers, benchmark::Counter::kIsIterationInvariantRate);
    CurrentGeneration = 0;
}

const std::string Dispersal = "LDDProportion = 0.05\n";
// Coast walks of floor(gamma(2) / 0.8) + 2 steps: about 4.
const std::string CoastalDispersal =
    Dispersal + "LDDProportionCoast = 0.2\nGammaShapeParamCoast = 2\nGammaScaleParamCoast = 0.8\n";
const std::string TwoPopulations =
    "DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\nVeg2m_P2_File = m_list.txt\n"
    "GrowthRate_P2 = 0.4\nMigrRate_P1_to_P2 = 0.05\nMigrRate_P2_to_P1 = 0.05\n";

BENCHMARK_CAPTURE(OneGeneration, Model1, 1, "")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model3, 3, "")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model5, 5, "")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model77, 77, "")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model6, 6, Dispersal)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model7, 7, CoastalDispersal)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model32, 32, TwoPopulations)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
