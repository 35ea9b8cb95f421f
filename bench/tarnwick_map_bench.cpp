// One density map of Tarnwick's window saved as a BMP file: a 500 x 500
// world with a stored history (30 generations from a source in the middle),
// at zoom 4 (2000 x 2000 pixels) and zoom 1, with the sea test on and off;
// beside it, writing the same number of bytes to a file in one call.
// Targets on a release build: zoom 4 at most 3 x the plain write of the
// same run; zoom 1 under 5 ms.
//   tarnwick_map_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/script_player.h"
#include "support/scratch_dir.h"
#include "support/tarnwick_world.h"
#include "ui/friction_form.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace {

using namespace tarnwick;

constexpr int Side = 500, EndTime = 30;

class MapWorld {
public:
    MapWorld() {
        dir.enter();
        reopenLogFile(dir.file("bench.log"));
        player.setApplication(app);
        std::vector<std::string> rows(Side);
        for (int r = 0; r < Side; ++r)
            for (int c = 0; c < Side; ++c) rows[r] += c ? " 1" : "1";
        dir.write("map.asc", test_support::asciiGrid(rows));
        dir.write("k.txt", "1 100\n");
        dir.write("k_list.txt", "1\n0 k.txt\n");
        dir.write("f.txt", "1 0.5\n");
        dir.write("f_list.txt", "1\n0 f.txt\n");
        dir.write("sources.txt", "1\nS1 50 250.5 250.5 0 0 0 0 0 0\n");
        dir.write("settings.txt",
                  test_support::worldSettings("map.asc", EndTime,
                                              "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nFrictionChoice = 0\n"
                                              "ChosenDemographicModel = 1\nGrowthRate = 0.5\nMigrationRate = 0.3\n"
                                              "PopDensityFile = sources.txt\n"));
        form = std::make_unique<TFrictionForm>(app);
        form->World.Settings.readInputFile("settings.txt", 1);
        float seconds = 0;
        ready = form->World.BuildWorld() && form->World.SimulateWorld(seconds);
        form->FillGridLists();
        form->World.SeaLevelSeries.add(-1000000, -0.5f);
        form->World.SeaLevelSeries.add(1000000, -0.5f);
    }
    ~MapWorld() {
        form.reset();
        logFile.close();
    }
    test_support::ScratchDir dir;
    std::ostringstream out, err;
    ScriptPlayer player{out, err};
    TApplication app{player};
    std::unique_ptr<TFrictionForm> form;
    bool ready = false;
};

MapWorld& world() {
    static MapWorld made;
    return made;
}

void WriteLevelMapBmp(benchmark::State& state) {
    MapWorld& w = world();
    if (!w.ready) {
        state.SkipWithError("the world could not be built and simulated");
        return;
    }
    w.form->MapZoom = static_cast<int>(state.range(0));
    w.form->World.Settings.hasLGMVegetation = static_cast<int>(state.range(1));
    w.form->ScaleMaximum = 100;
    for (auto _ : state) w.form->WriteLevelMapBmp("map.bmp", EndTime, 0, 0);
    state.SetLabel(state.range(1) ? "sea test on" : "sea test off");
}
BENCHMARK(WriteLevelMapBmp)->ArgsProduct({{4, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same bytes written to a file in one call.
void WriteSameBytes(benchmark::State& state) {
    MapWorld& w = world();
    const int side = Side * static_cast<int>(state.range(0));
    const std::vector<char> bytes(54 + static_cast<std::size_t>((3 * side + 3) / 4 * 4) * side, 1);
    for (auto _ : state) {
        std::FILE* f = std::fopen(w.dir.file("plain.bmp").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(WriteSameBytes)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
