// The standard estimation of one observed data set from a generated table of
// 1,000,000 simulations with 10 parameters and 20 statistics, 5000 retained,
// 100 density points; and the reading of that table alone.
//
// The table is written once to $KESTRUNE_BENCH_DIR (default: the temporary
// folder) as kestrune_bench_table.txt and kept, so that
// bench/kestrune_estimation_pandas.py can time a general-purpose CSV reader
// on the same file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "estimation/estimator.h"
#include "estimation/obs_data.h"
#include "estimation/sim_data.h"
#include "sampling/log.h"
#include "sampling/parameters.h"
#include "sampling/random_generator.h"

namespace {

using namespace kestrune;

// The table on disk is built from these three counts and reused by later runs, so delete
// kestrune_bench_table.txt after changing one. The range "2-11" used by both benchmarks follows
// from them too: column 1 is Sim, so P0 to P9 are columns 2 to 11.
constexpr long numSims = 1000000;
constexpr int numParams = 10;
constexpr int numStats = 20;

std::filesystem::path benchDir() {
    const char* dir = std::getenv("KESTRUNE_BENCH_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// Writes six significant digits, so even a long result such as -1.23457e-05 takes 12 characters
// and fits the buffer. to_chars adds no terminating zero, hence the append up to res.ptr.
void append(std::string& out, double v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, res.ptr);
}

// Statistics are noisy linear functions of the parameters.
const std::filesystem::path& table() {
    // The initialiser of a static local runs once per process, so both benchmarks share one table,
    // and the cost of writing it falls before their timed loops.
    static std::filesystem::path path = [] {
        std::filesystem::path file = benchDir() / "kestrune_bench_table.txt";
        std::filesystem::path obs = benchDir() / "kestrune_bench.obs";
        std::mt19937_64 rng(99);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::normal_distribution<double> noise(0.0, 1.0);
        double W[numStats][numParams];
        for (auto& row : W)
            for (double& w : row) w = 4.0 * u(rng) - 2.0;
        std::string header = "Sim";
        for (int p = 0; p < numParams; ++p) header += "\tP" + std::to_string(p);
        for (int k = 0; k < numStats; ++k) header += "\tS" + std::to_string(k);
        std::string obsLine;
        for (int k = 0; k < numStats; ++k) {
            if (k > 0) obsLine += '\t';
            obsLine += std::to_string(0.1 * k);
        }
        // "Sim" has no tab before it, so the first "\tS" is the one in front of S0, and adding 1
        // drops that tab. The temporary stream closes at the end of the statement, so the file is
        // complete before anything reads it.
        std::ofstream(obs) << header.substr(header.find("\tS") + 1) << "\n" << obsLine << "\n";
        // Existence is the only test made here. The observed data above is rewritten in every
        // process, the table is not.
        if (std::filesystem::exists(file)) return file;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::string out = header + "\n";
        for (long s = 0; s < numSims; ++s) {
            out += std::to_string(s + 1);
            double theta[numParams];
            for (int p = 0; p < numParams; ++p) {
                theta[p] = 10.0 * u(rng);
                out += '\t';
                append(out, theta[p]);
            }
            for (int k = 0; k < numStats; ++k) {
                // The noise is the starting value and the weighted parameters are added to it.
                // Theta enters the sum unrounded, although the table shows it with six digits.
                double v = noise(rng);
                for (int p = 0; p < numParams; ++p) v += W[k][p] * theta[p];
                out += '\t';
                append(out, v);
            }
            out += '\n';
            // Rows gather in memory and go out in blocks of just over 4 MiB (1 << 22 bytes); the
            // write after the loop stores what is left.
            if (out.size() > (1 << 22)) {
                std::fwrite(out.data(), 1, out.size(), f);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
        return file;
    }();
    return path;
}

void reportPeakMemory(benchmark::State& state) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 2048 becomes 2 MiB. It is the peak of the whole process and
    // never falls, so a benchmark that runs second also reports the peak of the first; filter to
    // one benchmark for its own figure.
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadSimulationsTable(benchmark::State& state) {
    const auto& file = table();
    TLog log;
    // table() also writes this file, so it has to be called first.
    TObsData obs((benchDir() / "kestrune_bench.obs").c_str(), &log);
    for (auto _ : state) {
        // The object is built and destroyed inside the loop, so the time includes releasing the
        // data as well as reading it.
        TSimData sims(file.c_str(), "2-11", numSims, &obs, &log);
        benchmark::DoNotOptimize(sims.numReadSims);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
    reportPeakMemory(state);
}

void BM_StandardEstimation(benchmark::State& state) {
    const auto& file = table();
    std::filesystem::path out = benchDir() / "kestrune_bench_out";
    std::filesystem::create_directories(out);
    std::filesystem::path input = out / "est.input";
    std::ofstream(input) << "estimationType standard\nobsName " << (benchDir() / "kestrune_bench.obs").string()
                         << "\nsimName " << file.string() << "\nparams 2-11\nmaxReadSims " << numSims
                         << "\nnumRetained 5000\nposteriorDensityPoints 100\noutputPrefix " << (out / "bench_").string()
                         << "\n";
    // Everything is rebuilt for each pass, so parsing est.input is timed too. The estimator holds
    // pointers to the other three objects and is declared last so that it is destroyed first.
    for (auto _ : state) {
        TLog log;
        TParameters parameters(input.c_str(), 0, nullptr);
        TRandomGenerator generator(1, true);
        TEstimator estimator(&parameters, &generator, &log);
        estimator.performEstimations();
    }
    reportPeakMemory(state);
}

BENCHMARK(BM_ReadSimulationsTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandardEstimation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
