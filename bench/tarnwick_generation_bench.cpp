// One generation of Tarnwick's demographic models over a 500 x 500 world
// with every cell populated below its capacity and histories for EndTime
// 100, as in a run. Each iteration times IterateCells, from the first cell
// update to the end of the closing pass; the counts are set back between
// iterations, untimed. The target for model 1 is 20 M cell updates a
// second on one core (12.5 ms a generation):
//   tarnwick_generation_bench --benchmark_filter=Model1

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/random_numbers.h"
#include "world/world.h"

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;

constexpr int Side = 500, EndTime = 100;

// The world's files in a folder of their own, and the world built from
// them with the model chosen.
class GenerationWorld {
public:
    explicit GenerationWorld(int model) : folder(fs::temp_directory_path() / "tarnwick_generation_bench") {
        fs::create_directories(folder);
        previous = fs::current_path();
        fs::current_path(folder);
        reopenLogFile("bench.log");
        writeFiles(model);
        fixRandomSeed(17);
        world = std::make_unique<World>();
        fixRandomSeed(0);
        world->Settings.readInputFile("settings.txt", 1);
        built = world->BuildWorld();
    }
    ~GenerationWorld() {
        world.reset();
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // Every cell below its capacity of 1000, in a pattern, balances 0.
    void populate() {
        int k = 0;
        for (cell* c : world->UsableCells) {
            State& s = c->states[0];
            s._N_POP = 100 + (k++ * 37) % 800;
            s.BilanMigr = 0;
        }
    }

    std::unique_ptr<World> world;
    bool built = false;

private:
    void writeFiles(int model) {
        // Cells of 50 km keep the diffusion coefficient below 1.
        std::ofstream map("present.asc");
        map << "ncols " << Side << "\nnrows " << Side
            << "\nxllcorner 0\nyllcorner 0\ncellsize 50000\nnodata_value -9999\n";
        for (int r = 0; r < Side; ++r) {
            for (int c = 0; c < Side; ++c) map << "1 ";
            map << "\n";
        }
        std::ofstream("k.txt") << "1 1000\n";
        std::ofstream("f.txt") << "1 0.5 open\n";
        std::ofstream("k_list.txt") << "1\n0 k.txt\n";
        std::ofstream("f_list.txt") << "1\n0 f.txt\n";
        std::ofstream("settings.txt") << "DoublePopulationMode = 0\nGammaShapeParamAllCells = 2\n"
                                         "GammaScaleParamAllCells = 4\nPresVegetationFile = present.asc\n"
                                         "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nFrictionChoice = 0\n"
                                         "GrowthRate = 0.5\nMigrationRate = 0.1\nGenerationTime = 25\nEndTime = "
                                      << EndTime << "\nChosenDemographicModel = " << model << "\n";
    }

    fs::path folder, previous;
};

void OneGeneration(benchmark::State& state, int model) {
    GenerationWorld w(model);
    if (!w.built) {
        state.SkipWithError("the world could not be built");
        return;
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
    state.counters["cell_updates_per_s"] =
        benchmark::Counter(static_cast<double>(w.world->UsableCells.size()), benchmark::Counter::kIsIterationInvariantRate);
    CurrentGeneration = 0;
}

BENCHMARK_CAPTURE(OneGeneration, Model1, 1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model3, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model5, 5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(OneGeneration, Model77, 77)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
