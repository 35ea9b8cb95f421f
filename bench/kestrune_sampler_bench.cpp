// Cost of the standard sampler with the built-in simulator (3 parameters,
// 5 statistics, 100,000 simulations): kestrune's own cost per simulation is
// the sampler's time per simulation minus the simulator's. And the cost of
// running an outside program, against a bare spawn-and-wait of /bin/true.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/execute_program.h"
#include "sampling/glm.h"
#include "sampling/parameters.h"
#include "sampling/program_call.h"
#include "sampling/standard_sim.h"
#include "support/scratch_dir.h"

// POSIX leaves this declaration to the program; it lets the spawned child inherit the environment.
extern char** environ;

namespace {

using namespace kestrune;
constexpr int numSimulations = 100000;

// With N = 5000 and log_mu = -7.5, theta is 20000 * 10^-7.5, about 0.00063. It appears only in
// glm.tpl, not among the simulator's arguments.
const char* const model =
    "[PARAMETERS]\n1 N unif 100 10000\n0 growth unif 0 1\n0 log_mu unif -9 -6\n"
    "[COMPLEX PARAMETERS]\n0 theta = 4 * N * pow10(log_mu)\n";
// C has five rows, one for each statistic, and three columns, matching the N, growth and log_mu
// passed in simParam. c0 has five values and Sigma is a symmetric 5 by 5 matrix, so a change in
// either number must be made in all of them.
const char* const definitions =
    "C\n0.001 2 0.5\n0.0005 -1 0\n0 3 1\n0.0002 0 -0.5\n0.0001 1 0.2\nc0\n5 1 9 0 2\nSigma\n"
    "0.1 0.02 0 0 0\n0.02 0.1 0 0 0\n0 0 0.1 0.01 0\n0 0 0.01 0.1 0\n0 0 0 0 0.1\n";

// Keeps the sampler's log lines off the benchmark report.
class QuietConsole {
public:
    // rdbuf(new) returns the previous buffer, which the destructor puts back while sink is still
    // alive. sink must stay declared before old, because members are initialised in that order.
    QuietConsole() : old(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(old); }

private:
    std::ostringstream sink;
    std::streambuf* old;
};

double secondsOf(const std::chrono::steady_clock::duration& d) { return std::chrono::duration<double>(d).count(); }

// The simulator alone: the same number of runs with the same arguments.
double simulatorSeconds() {
    // One fixed point inside the prior ranges of the model serves for every run. glm.def is a
    // relative name, so the caller must already be in the scratch directory. Construction stays
    // ahead of the clock.
    my_string args[] = {"glm.def", "glm_stats.txt", "5000.000000", "0.500000", "-7.500000"};
    TRandomGenerator generator(2, true);
    TGLM glm(args, 5, &generator);
    glm.getPointerToData();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < numSimulations; ++i) glm.execute(args, 5);
    return secondsOf(std::chrono::steady_clock::now() - start);
}

// range(0): 1 when one template input file is rewritten for every simulation.
void StandardSamplerWithInternalGlm(benchmark::State& state) {
    test_support::ScratchDir work;
    work.enter();
    work.write("model.est", model);
    work.write("glm.def", definitions);
    work.write("glm.tpl", "population_size N\ngrowth_rate growth\nlog10_mutation_rate log_mu\ntheta_value theta\n");
    work.write("glm.obs", "Stat_1\tStat_2\tStat_3\tStat_4\tStat_5\n6.85\t3.2\t2.4\t4.75\t1.3\n");
    // The parentheses around the conditional are needed because + binds tighter than ?:. Argument
    // 0 puts "#" where the template's name would stand.
    work.write("bench.input", std::string("samplerType standard\nestName model.est\nsimInputName ") +
                                  (state.range(0) ? "glm.tpl" : "#") +
                                  "\nsimulationProgram INTERNALGLM\nsimParam glm.def#glm_stats.txt#N#growth#log_mu\n"
                                  "obsName glm.obs\nsimDataName GETFROMINTERNALGLM\noutName bench\nnbSims " +
                                  std::to_string(numSimulations) + "\nwriteHeader 1\nfixedSeed 1\n");
    double samplerTotal = 0, simulatorTotal = 0;
    for (auto _ : state) {
        // Declared first and so destroyed last, which also keeps output from the other objects'
        // destructors off the report.
        QuietConsole quiet;
        TParameters parameters("bench.input", 0, nullptr);
        TLog log;
        TRandomGenerator generator(1, true);
        TStandardSim sampler(&parameters, &log, &generator);
        auto start = std::chrono::steady_clock::now();
        sampler.runSimulations();
        double seconds = secondsOf(std::chrono::steady_clock::now() - start);
        // Only runSimulations() is reported as iteration time; setup and the simulator's separate
        // run below are left out, which works because the benchmark is registered with
        // UseManualTime.
        state.SetIterationTime(seconds);
        samplerTotal += seconds;
        simulatorTotal += simulatorSeconds();
    }
    // Three iterations give 300,000 runs, so a total of 0.6 s would be 2 microseconds per
    // simulation. The own cost is a difference of two separate measurements and carries the noise
    // of both.
    double runs = static_cast<double>(state.iterations()) * numSimulations;
    state.counters["sampler_us_per_sim"] = samplerTotal / runs * 1e6;
    state.counters["simulator_us_per_sim"] = simulatorTotal / runs * 1e6;
    state.counters["own_us_per_sim"] = (samplerTotal - simulatorTotal) / runs * 1e6;
}
BENCHMARK(StandardSamplerWithInternalGlm)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BareSpawnAndWaitOfTrue(benchmark::State& state) {
    // A writable array, since argv takes char* and a string literal is const.
    char path[] = "/bin/true";
    char* argv[] = {path, nullptr};
    for (auto _ : state) {
        pid_t child;
        if (posix_spawn(&child, path, nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn failed");
        int status;
        // Waiting puts the child's whole life into the measured time and reaps it, so zombies do
        // not pile up over the iterations.
        waitpid(child, &status, 0);
    }
}
BENCHMARK(BareSpawnAndWaitOfTrue)->Unit(benchmark::kMicrosecond);

// Unlike the spawn version, fork duplicates the parent's memory mappings, so its cost can grow
// with the size of this process.
void BareForkExecAndWaitOfTrue(benchmark::State& state) {
    char path[] = "/bin/true";
    char* argv[] = {path, nullptr};
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            execv(path, argv);
            // Reached only if execv fails. _exit skips exit handlers and the flushing of stdio
            // buffers copied from the parent; 127 is the shell's code for a command not found.
            _exit(127);
        }
        int status;
        waitpid(child, &status, 0);
    }
}
BENCHMARK(BareForkExecAndWaitOfTrue)->Unit(benchmark::kMicrosecond);

void ExecuteProgramOfTrue(benchmark::State& state) {
    // Built once outside the loop, so only execute() is timed.
    TExecuteProgram program("/bin/true");
    for (auto _ : state) benchmark::DoNotOptimize(program.execute());
}
BENCHMARK(ExecuteProgramOfTrue)->Unit(benchmark::kMicrosecond);

// With arguments rebuilt for every run, as for "SIMNUM" or parameter names.
void ProgramCallOfTrueWithPerRunArguments(benchmark::State& state) {
    // Declared before the call that is given its address, so it outlives it. The value is set by
    // hand, within the range 0 to 1, as nothing is drawn here.
    TUniformPrior prior(nullptr, "N", 0, 1, false);
    prior.curValue = 0.25;
    TProgramCall call;
    call.addLiteral("-i");
    call.addSimnum("SIMNUM");
    call.addParameter("N", &prior);
    call.createRunner("/bin/true");
    int s = 0;
    // s rises with each run, so the simulation number differs every time while N stays at 0.25.
    for (auto _ : state) benchmark::DoNotOptimize(call.run(s++));
}
BENCHMARK(ProgramCallOfTrueWithPerRunArguments)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
