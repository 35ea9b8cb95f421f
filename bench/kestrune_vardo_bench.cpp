// Kestrune_Vardo against kestrune as whole processes on the same standard
// sampling with the built-in simulator (3 parameters, 5 statistics, one
// template, 100,000 simulations). The older build reads its template again
// before every simulation; the ratio of the two times is reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace {

constexpr int numSimulations = 100000;

const char* const model =
    "[PARAMETERS]\n1 N unif 100 10000\n0 growth unif 0 1\n0 log_mu unif -9 -6\n"
    "[COMPLEX PARAMETERS]\n0 theta = 4 * N * pow10(log_mu)\n";
const char* const definitions =
    "C\n0.001 2 0.5\n0.0005 -1 0\n0 3 1\n0.0002 0 -0.5\n0.0001 1 0.2\nc0\n5 1 9 0 2\nSigma\n"
    "0.1 0.02 0 0 0\n0.02 0.1 0 0 0\n0 0 0.1 0.01 0\n0 0 0.01 0.1 0\n0 0 0 0 0.1\n";

void prepare(const test_support::ScratchDir& work) {
    work.write("model.est", model);
    work.write("glm.def", definitions);
    work.write("glm.tpl", "population_size N\ngrowth_rate growth\nlog10_mutation_rate log_mu\ntheta_value theta\n");
    work.write("glm.obs", "Stat_1\tStat_2\tStat_3\tStat_4\tStat_5\n6.85\t3.2\t2.4\t4.75\t1.3\n");
    work.write("bench.input", "samplerType standard\nestName model.est\nsimInputName glm.tpl\n"
                              "simulationProgram INTERNALGLM\nsimParam glm.def#glm_stats.txt#N#growth#log_mu\n"
                              "obsName glm.obs\nsimDataName GETFROMINTERNALGLM\noutName bench\nnbSims " +
                                  std::to_string(numSimulations) + "\nwriteHeader 1\naddToSeed 1\n");
}

double secondsOfRun(const char* program) {
    auto start = std::chrono::steady_clock::now();
    int status = test_support::spawnQuietly({program, "bench.input"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1.0;
}

// Both programs in turn, each iteration in the same scratch directory.
void BothBuildsOnOneSampling(benchmark::State& state) {
    test_support::ScratchDir work;
    work.enter();
    prepare(work);
    double older = 0, kestrune = 0;
    for (auto _ : state) {
        double o = secondsOfRun(KESTRUNE_VARDO_BIN);
        double k = secondsOfRun(KESTRUNE_BIN);
        if (o < 0 || k < 0) {
            state.SkipWithError("a program failed");
            return;
        }
        older += o;
        kestrune += k;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["Kestrune_Vardo_s"] = older / n;
    state.counters["kestrune_s"] = kestrune / n;
    state.counters["ratio"] = older / kestrune;
}
BENCHMARK(BothBuildsOnOneSampling)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
