// The scan for loci under selection: (a) one simulated locus of the null of
// a 10-sample x 50-sequence DNA project over 100 demes at FST* 0.05, split
// into the genealogy, the read-back with the allele data, the AMOVA and the
// heterozygosities; (b) the genealogy alone from 10 to 10000 demes, events
// per genealogy and time per event; (c) the p-value of one locus against
// 20000 simulated pairs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "foundation/random_numbers.h"
#include "project/project.h"
#include "project/project_for_tests.h"
#include "samples/pop_genetics.h"
#include "simulation/fst_pvalue.h"
#include "simulation/tree.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using Clock = std::chrono::steady_clock;

void reseed(long seed) {
    long s = seed;
    ran3(&s);
}

// 10 samples of 50 random 20-site sequences in one group.
std::string project_text() {
    std::mt19937 random(7);
    std::string text = "[Profile]\nTitle=\"bench\"\nNbSamples=10\nDataType=DNA\nGenotypicData=0\n"
                       "LocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n";
    int id = 0;
    for (int s = 0; s < 10; ++s) {
        text += "SampleName=\"p" + std::to_string(s) + "\"\nSampleSize=50\nSampleData={\n";
        for (int i = 0; i < 50; ++i) {
            std::string seq;
            for (int l = 0; l < 20; ++l) seq += random() % 2 ? 'A' : 'G';
            text += "h";
            text += std::to_string(++id);
            text += " 1 ";
            text += seq;
            text += "\n";
        }
        text += "}\n";
    }
    text += "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={";
    for (int s = 0; s < 10; ++s) text += " \"p" + std::to_string(s) + "\"";
    return text + " }\n";
}

// The project read, its observed samples and lists set aside as the scan
// sets them aside, an empty simulated data set in their place.
struct ScanSetting {
    test_support::ScratchDir dir;
    Project project;
    std::unique_ptr<Samples> observed;
    Structure given;
    Haplo_DB observedList;
    TAlleleDB observedDB;
    std::fstream nowhere;

    ScanSetting() {
        dir.write("p.omp", project_text());
        for_tests::read_project(project, dir.file("p.omp"));
        for_tests::prepare_project(project);
        settings& s = project.runSettings;
        s.dataType = project.profile.DataType;
        s.selectionScanRunning = true;
        s.resultStream = &nowhere;
        s.TaskNumber = task::amova;
        s.LocByLocAMOVA = 0;
        s.HaplAMOVA = 1;
        s.NumPermutationsAMOVA = 0;
        s.ComputeDistanceMatrixAMOVA = 1;
        s.ComputeConventionalFST = 0;
        observed = std::move(project.samples);
        given = *project.structure;
        project.haploList.swap(observedList);
        project.alleleDB.swap(observedDB);
        project.samples = std::make_unique<Samples>();
        project.samples->profile = observed->profile;
    }
};

// (a) One locus of the null, stage by stage, at a target heterozygosity of
// 0.3 (the SNP model places one mutation whatever the theta).
void BM_NullLocus(benchmark::State& state) {
    reseed(-11);
    ScanSetting scan;
    Project& p = scan.project;
    const double F = 0.05;
    const int demes = 100;
    double genealogy = 0, simulated = 0, alleles = 0, amova = 0, het = 0;
    for (auto _ : state) {
        // The genealogy alone, then the whole simulated data set over a
        // genealogy of its own: the read-back is the difference.
        auto t0 = Clock::now();
        p.samples->tree.build_tree_struct_pop(*scan.observed, 0.0, F, demes);
        p.samples->tree.cleanDemes();
        auto t1 = Clock::now();
        p.haploList.reset();
        p.samples->clean();
        p.simulateSample(0.3 / 0.4 / demes, 1, NUCLEOTIDE_MUTATION, 0.0, 1.0, 1.0, 1.0 / 3.0, 0, F, scan.observed.get(),
                         &scan.given, demes, false);
        auto t2 = Clock::now();
        PopGenetics::globalAllelicDB.destroy();
        p.alleleDB.destroy();
        for (long h = 0; h < p.haploList.count(); ++h) p.haploList[h]->build_haplovect(&p.alleleDB, '\0', 0, 0.1);
        p.alleleDB.create_pop_freq_vector(static_cast<int>(p.samples->count()));
        p.alleleDB.create_group_freq_vector(p.structure->nbGroups);
        auto t3 = Clock::now();
        p.GenStructCalculations(&scan.nowhere);
        benchmark::DoNotOptimize(p.amovaResults.index_fst);
        auto t4 = Clock::now();
        p.computeMeanHeterozygosityOverSamplesInStructure(*p.samples, *p.structure);
        benchmark::DoNotOptimize(p.alleleDB[0]->results.get().meanHetWithinSamples);
        auto t5 = Clock::now();
        auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        genealogy += ms(t0, t1);
        simulated += ms(t1, t2);
        alleles += ms(t2, t3);
        amova += ms(t3, t4);
        het += ms(t4, t5);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["genealogy_ms"] = genealogy / n;
    state.counters["readback_alleles_ms"] = (simulated - genealogy + alleles) / n;
    state.counters["amova_ms"] = amova / n;
    state.counters["het_ms"] = het / n;
    state.counters["locus_ms"] = (simulated + alleles + amova + het) / n;
    PopGenetics::globalAllelicDB.destroy();
    p.structure->reset();
    *p.structure = scan.given;
    p.samples->clean();
    p.haploList.swap(scan.observedList);
    p.alleleDB.swap(scan.observedDB);
    p.samples = std::move(scan.observed);
}
BENCHMARK(BM_NullLocus)->Unit(benchmark::kMillisecond)->Iterations(2000);

// (b) The finite-island genealogy of the same 500 gene copies, by number of
// demes and target FST (in thousandths).
void BM_IslandGenealogy(benchmark::State& state) {
    reseed(-13);
    Samples samples;
    for (int s = 0; s < 10; ++s) {
        std::string name = "p";
        name += std::to_string(s);
        auto* p = new Population(my_string(name.c_str()));
        p->sampleSize = 50;
        samples.pops.Add(p);
    }
    const int demes = static_cast<int>(state.range(0));
    const double F = state.range(1) / 1000.0;
    double events = 0;
    for (auto _ : state) {
        samples.tree.build_tree_struct_pop(samples, 0.0, F, demes);
        events += static_cast<double>(samples.tree.events);
        samples.tree.cleanDemes();
    }
    state.counters["events"] = events / static_cast<double>(state.iterations());
    state.counters["ns_per_event"] =
        benchmark::Counter(events * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IslandGenealogy)
    ->ArgsProduct({{10, 100, 1000, 10000}, {50, 10}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// (c) 1000 observed loci against 20000 simulated pairs whose
// heterozygosities lie evenly over [0, 1].
void BM_FstPValue(benchmark::State& state) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    MY_TArrayAsVector<double> het(20000, 10), stat(20000, 10);
    for (int i = 0; i < 20000; ++i) {
        het.Add((i + 0.5) / 20000);
        stat.Add(0.3 * unit(random));
    }
    std::vector<double> H(1000), F(1000);
    for (int l = 0; l < 1000; ++l) H[l] = unit(random), F[l] = 0.3 * unit(random);
    for (auto _ : state)
        for (int l = 0; l < 1000; ++l) benchmark::DoNotOptimize(calcFSTpvalue(F[l], het, stat, 0.025, H[l], 0.04, 200));
    state.counters["ms_per_locus"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FstPValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
