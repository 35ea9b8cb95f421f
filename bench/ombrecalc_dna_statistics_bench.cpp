// The per-sample DNA analyses (standard and molecular diversity, the four
// theta estimators, pairwise differences: TaskNumber 3, ComputeTheta 15,
// DIFF) and the cross-sample summary, on generated samples of 30 sequences
// x 1000 sites and of 1000 sequences x 10000 sites (700 distinct
// haplotypes, 2 % of the sites variable). For the larger sample also its
// pairwise-difference step alone (the distance matrix and pi) against the
// yardstick of a plain double loop counting the differing bytes of every
// pair of its distinct sequences.
//
// Run: build/release/bench/ombrecalc_dna_statistics_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "project/samples.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"

namespace {

using namespace ombrecalc;
using for_tests::Entry;

struct Shape {
    int sequences, sites, distinct;
};

// Distinct haplotypes departing from one reference at each variable site
// with probability 1/20, then extra copies of random ones up to the number
// of sequences.
std::vector<Entry> generate(const Shape& shape) {
    std::mt19937 random(20240607);
    std::string reference(static_cast<std::size_t>(shape.sites), 'A');
    for (char& c : reference) c = "ACGT"[random() % 4];
    std::vector<int> variable;
    for (int s = 0; s < shape.sites; ++s)
        if (random() % 50 == 0) variable.push_back(s);
    std::vector<Entry> entries;
    for (int h = 0; h < shape.distinct; ++h) {
        std::string sequence = reference;
        for (int s : variable)
            if (random() % 20 == 0) {
                char& c = sequence[static_cast<std::size_t>(s)];
                char other = c;
                while (other == c) other = "ACGT"[random() % 4];
                c = other;
            }
        entries.push_back({1, sequence});
    }
    for (int extra = shape.distinct; extra < shape.sequences; ++extra)
        ++entries[random() % entries.size()].first;
    return entries;
}

// The definitions of a generated sample, made once; each analysis runs on
// a fresh sample of their entries, as a level gets it.
class Bench {
public:
    explicit Bench(const Shape& shape) {
        silentOmbrelin = true;
        PopulDNA first;
        first.profile.DataType = DNA;
        first.profile.MissingData = '?';
        data.fill(first, generate(shape));
        for (long i = 0; i < first.haplotypes.count(); ++i)
            entries.push_back({first.haplotypes[i]->haploDef, first.haplotypes[i]->count});
        data.alleles.create_pop_freq_vector(1);
        settings& run = data.run;
        run.dataType = DNA;
        run.genotypicData = 0;
        run.TaskNumber = 3;
        run.ComputeTheta = 15;
        run.DistanceMethod = 0;
        run.alleleDatabase = &data.alleles;
    }

    std::unique_ptr<PopulDNA> sample() const {
        auto s = std::make_unique<PopulDNA>();
        s->profile.DataType = DNA;
        s->profile.GenotypicData = 0;
        s->profile.MissingData = '?';
        s->alleleDB = const_cast<TAlleleDB*>(&data.alleles);
        s->sampleIndex = 0;
        s->name = "bench";
        for (const PHaploDef& e : entries) {
            s->haplotypes.Add(new PHaploDef(e));
            s->sampleSize += e.count;
        }
        s->numHaplotypes = static_cast<int>(entries.size());
        return s;
    }

    for_tests::SampleData data;
    std::vector<PHaploDef> entries;
};

const Shape small{30, 1000, 30};
const Shape large{1000, 10000, 700};

void analyse(benchmark::State& state, const Shape& shape) {
    Bench bench(shape);
    for (auto _ : state) {
        state.PauseTiming();
        Samples level;
        level.profile.GenotypicData = 0;
        level.totalNbHaplotypes = static_cast<int>(bench.entries.size());
        level.pops.Add(bench.sample().release());
        PopGenetics::globalSubstPolymSites.Flush();
        state.ResumeTiming();
        level[0]->test_methods(bench.data.run);
        level.WriteSummaryStatistics(bench.data.run);
        benchmark::DoNotOptimize(static_cast<PopulDNA*>(level[0])->meanPairwiseDiff);
    }
}

void SampleAnalyses30x1000(benchmark::State& state) { analyse(state, small); }
BENCHMARK(SampleAnalyses30x1000)->Unit(benchmark::kMillisecond);

void SampleAnalyses1000x10000(benchmark::State& state) { analyse(state, large); }
BENCHMARK(SampleAnalyses1000x10000)->Unit(benchmark::kMillisecond);

// The distance matrix and pi of a sample whose sites are evaluated.
void PairwiseDifferences1000x10000(benchmark::State& state) {
    Bench bench(large);
    auto s = bench.sample();
    s->evaluate_polymorphism(bench.data.run);
    for (auto _ : state) {
        s->compute_distance_matrix(nullptr, &bench.data.run, 0);
        s->compute_molecular_diversity(bench.data.run);
        benchmark::DoNotOptimize(s->meanPairwiseDiff);
    }
}
BENCHMARK(PairwiseDifferences1000x10000)->Unit(benchmark::kMillisecond);

// The yardstick: every pair of distinct sequences, byte by byte.
void DifferingBytesOfEveryPair1000x10000(benchmark::State& state) {
    Bench bench(large);
    std::vector<const char*> sequences;
    for (const PHaploDef& e : bench.entries) sequences.push_back(e.haploDef->content.c_str());
    const std::size_t length = static_cast<std::size_t>(large.sites);
    for (auto _ : state) {
        long long differing = 0;
        for (std::size_t t = 1; t < sequences.size(); ++t)
            for (std::size_t i = 0; i < t; ++i) {
                const char* a = sequences[t];
                const char* b = sequences[i];
                for (std::size_t s = 0; s < length; ++s) differing += a[s] != b[s];
            }
        benchmark::DoNotOptimize(differing);
    }
}
BENCHMARK(DifferingBytesOfEveryPair1000x10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
