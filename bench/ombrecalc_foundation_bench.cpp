// Reading long lines into the engine's string, and filling its arrays.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"

namespace {

using namespace ombrecalc;

// Lines of the given length, as a long sequence line of a project file.
std::string lines_of_length(int length, int count) {
    // The bases repeat as ACGT, so a line holds no blank or tab and its only delimiter is the
    // newline added below. The result has count * (length + 1) bytes: 10 lines of 1000 give 10010.
    std::string line(static_cast<std::size_t>(length), 'A');
    for (int i = 0; i < length; ++i) line[i] = "ACGT"[i % 4];
    std::string all;
    for (int i = 0; i < count; ++i) all += line + "\n";
    return all;
}

// One string object takes every line of the run, whereas BM_ReadToDelim builds a new one for each
// token, so the two differ in how often a string has to start small.
void BM_ReadLine(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const std::string input = lines_of_length(length, 10);
    my_string line;
    for (auto _ : state) {
        // Ten reads use up the stream, so each iteration needs a new one; its construction, which
        // copies the whole input, is part of the measured time.
        std::istringstream in(input);
        for (int i = 0; i < 10; ++i) line.read_line(in);
        benchmark::DoNotOptimize(line.c_str());
    }
    // The byte count includes the newlines, since it is taken from the whole input.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_ReadLine)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(149999);

// Token readers append one character at a time.
void BM_ReadToDelim(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const std::string input = lines_of_length(length, 10);
    for (auto _ : state) {
        std::istringstream in(input);
        for (int i = 0; i < 10; ++i) {
            my_string token;  // a fresh string grows from its first 10 bytes
            token.read_to_delim(in);
            benchmark::DoNotOptimize(token.c_str());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_ReadToDelim)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ExtractToken(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const std::string input = lines_of_length(length, 10);
    for (auto _ : state) {
        std::istringstream in(input);
        // The string is new in each iteration but shared by its ten extractions, a middle course
        // between the two benchmarks above.
        my_string token;
        for (int i = 0; i < 10; ++i) {
            in >> token;
            // Steps over one character between tokens, which is the newline when the extraction
            // stops in front of it as the standard string extraction does.
            in.get();
            benchmark::DoNotOptimize(token.c_str());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_ExtractToken)->Arg(1000)->Arg(100000);

void BM_AppendCharacters(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Starting from an empty string in each iteration keeps the cost of growth in the measured
        // time.
        my_string s;
        for (int i = 0; i < length; ++i) s += 'C';
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_AppendCharacters)->Arg(1000)->Arg(100000);

// The value array with the default growth step of 10, and with a step as
// large as what it will hold.
void BM_ValueArrayAdd(benchmark::State& state) {
    const long n = state.range(0);
    const long step = state.range(1);
    for (auto _ : state) {
        // A second argument of 0 stands for a step of n. If each growth adds just the step, 100000
        // values need 9999 growths from 10 places with step 10, but a single one with step 100000.
        MY_TArrayAsVector<double> a(10, step == 0 ? n : step);
        for (long i = 0; i < n; ++i) a.Add(static_cast<double>(i));
        benchmark::DoNotOptimize(a.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Each pair is the number of values and the growth step; the last two pairs differ in the step
// alone.
BENCHMARK(BM_ValueArrayAdd)->Args({1000, 10})->Args({10000, 10})->Args({100000, 10})->Args({100000, 0});

void BM_StringArrayAdd(benchmark::State& state) {
    const long n = state.range(0);
    // Built once outside the loop, so that making the name is not timed.
    const my_string name("population_sample_name");
    for (auto _ : state) {
        MY_TArrayAsVector<my_string> a(10, 10);
        for (long i = 0; i < n; ++i) a.Add(name);
        benchmark::DoNotOptimize(a.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringArrayAdd)->Arg(1000)->Arg(10000);

void BM_PointerArrayAdd(benchmark::State& state) {
    const long n = state.range(0);
    std::vector<double> values(static_cast<std::size_t>(n), 1.0);
    for (auto _ : state) {
        MY_TIArrayAsVector<double> a(10, 10);
        // The elements lie inside the vector's storage and were not allocated one by one, so the
        // array must not delete them. The vector must also keep its size while the array points
        // into it.
        a.set_owns(false);
        for (long i = 0; i < n; ++i) a.Add(&values[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(a.count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PointerArrayAdd)->Arg(1000)->Arg(10000)->Arg(100000);

// Sorted insertion of random keys: each Add moves the new element down past
// the larger ones.
void BM_SortedArrayAdd(benchmark::State& state) {
    const long n = state.range(0);
    std::vector<double> values(static_cast<std::size_t>(n));
    // The fixed seed gives the same keys in each run of one build, and all iterations insert them
    // in the same order.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (double& v : values) v = uniform(rng);
    for (auto _ : state) {
        MY_TISArrayAsVector<double> a(10, 10);
        a.set_owns(false);
        for (long i = 0; i < n; ++i) a.Add(&values[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(a.count());
    }
    // With random keys the i-th insertion passes about i / 2 elements, so n insertions make about
    // n * n / 4 moves, some 25 million for 10000. The rate per item therefore falls as n grows.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortedArrayAdd)->Arg(100)->Arg(1000)->Arg(10000);

void BM_QuickSortArray(benchmark::State& state) {
    const long n = state.range(0);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    MY_TArrayAsVector<double> a(n, 10);
    for (auto _ : state) {
        // The sort leaves the array ordered, so it is emptied and refilled with new random values
        // before each timed sort; otherwise later iterations would sort sorted input. The
        // generator runs on, so each iteration gets a different sequence.
        state.PauseTiming();
        a.Flush();
        for (long i = 0; i < n; ++i) a.Add(uniform(rng));
        state.ResumeTiming();
        a.quickSortArray();
        // Reading the first element needs n to be at least 1, which both sizes below satisfy.
        benchmark::DoNotOptimize(a[0]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QuickSortArray)->Arg(1000)->Arg(100000);

}  // namespace

// Supplies main, which runs the benchmarks registered above and takes the library's command-line
// options, such as --benchmark_filter to choose some of them.
BENCHMARK_MAIN();
