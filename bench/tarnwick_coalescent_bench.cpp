// Gene trees of Tarnwick's genetic simulation over a simulated world: 100 x
// 100 cells of capacity 100 colonised from two sources in opposite corners
// (model 1, growth 0.5, migration 0.2), 2000 stored generations in 16 bits,
// simulated once. 100 genes in 10 samples of 10 along the diagonal. Each
// iteration is one tree as a genetic run makes it: the walk back from
// generation 2000 through the merge of the sources at tau 100, the
// mutations and the reset of the demes (the reading of the chromosome's
// description for the next tree is not timed). Targets on a release build:
// at most 20 ms a tree for one microsatellite locus and 60 ms for 1000 DNA
// sites. The peak resident memory of the process is reported with them.
//
// The genetic simulation driver runs on the same grid colonised from one
// source in the centre: one simulation a call, its trees through the walk
// of one source, its files written. Targets: at most 80 ms for 1000 DNA
// sites with the PAUP and tree files (NexusFile 1), of which writing (the
// driver less the tree and its mutations, OneSourceTree) at most a fifth;
// 100 microsatellite loci linked at rate 1e-5 at most 10 times the same
// loci unlinked.
//   tarnwick_coalescent_bench

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/genetic_data_file.h"
#include "coalescent/walk_settings.h"
#include "support/scratch_dir.h"
#include "support/tarnwick_world.h"
#include "world/log_file.h"
#include "world/random_numbers.h"
#include "world/world.h"

namespace {

using namespace tarnwick;

constexpr int Side = 100, EndTime = 2000;

// The world's files in a scratch folder, the world built and simulated once
// for every benchmark.
class CoalescentWorld {
public:
    explicit CoalescentWorld(const std::string& sources) {
        dir.enter();
        reopenLogFile(dir.file("bench.log"));
        writeFiles(sources);
        fixRandomSeed(29);
        world = std::make_unique<World>();
        fixRandomSeed(0);
        world->Settings.readInputFile("settings.txt", 1);
        float seconds = 0;
        ready = world->BuildWorld() && world->SimulateWorld(seconds);
    }
    ~CoalescentWorld() {
        world.reset();
        logFile.close();
    }

    // The genetic run's set-up for a genetic data file, up to the tips.
    bool setUp(const std::string& genes) {
        dir.write("genes.par", genes);
        TDemeCollection& demes = world->Demes;
        world->Settings.mapParameter["NumIndeLoci"] = "1";
        demes.describeGenetics(readGeneticDescription("genes.par"));
        demes.walkSettings = readWalkSettings(world->Settings, NumLayers, world->IOUtils.PopVector.numSources > 1);
        demes.world = world.get();
        demes.createDemesFromWorld();
        demes.allocateBlocksPerChromosome();
        demes.allocateRecombinationPerChromosome();
        if (demes.readCoalSimParams() != 1) return false;
        demes.allocateBlockSizes(1);
        demes.readGeneticParams(0);
        world->Settings.mapParameter["NumLinkedLoci"] = std::to_string(demes.numLoci).c_str();
        demes.createInitialDemeList();
        NodeCounter = 0;
        NumLoci = demes.numLoci;
        return demes.createlineages() == 1;
    }

    std::unique_ptr<World> world;
    bool ready = false;

private:
    void writeFiles(const std::string& sources) {
        const std::vector<std::string> rows(Side, [] {
            std::string row;
            for (int c = 0; c < Side; ++c) row += c ? " 1" : "1";
            return row;
        }());
        dir.write("present.asc", test_support::asciiGrid(rows));
        dir.write("k.txt", "1 100\n");
        dir.write("f.txt", "1 0.5 open\n");
        dir.write("k_list.txt", "1\n0 k.txt\n");
        dir.write("f_list.txt", "1\n0 f.txt\n");
        dir.write("sources.txt", sources);
        std::string samples = "10\n";
        for (int k = 0; k < 10; ++k) {
            std::string at = std::to_string(5 + 10 * k);
            at += ".5";
            samples += "S";
            samples += std::to_string(k);
            samples += " 10 0 ";
            samples += at;
            samples += " ";
            samples += at;
            samples += "\n";
        }
        dir.write("samples.sam", samples);
        dir.write("settings.txt",
                  test_support::worldSettings(
                      "present.asc", EndTime,
                      "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nFrictionChoice = 0\nChosenDemographicModel = 1\n"
                      "GrowthRate = 0.5\nMigrationRate = 0.2\nAllowShortIntForNumberOfIndividuals = 1\n"
                      "PopDensityFile = sources.txt\nSampleFile = samples.sam\nGeneticFile = genes.par\n"
                      "GenotypicData = 0\nMaxNumGenerations = 1000000\nTauValue = 100\nAncestralSize = 200\n"));
    }

    test_support::ScratchDir dir;

public:
    void write(const std::string& name, const std::string& text) const { dir.write(name, text); }
};

CoalescentWorld& sharedWorld() {
    static CoalescentWorld w("2\nSW 100 0.5 0.5 0 0 0 0.01 0 0\nNE 100 99.5 99.5 0 0 0 0.01 0 0\n");
    return w;
}

// The world of one source, made when first asked for (after the two-source
// benchmarks, which it replaces as the program's world).
CoalescentWorld& oneSourceWorld() {
    static CoalescentWorld w("1\nC 100 50.5 50.5 0 0 0 0 0 0\n");
    w.world->Settings.settingsFileName = "settings.txt";
    return w;
}

// One tree an iteration by the walk `build` of the collection, with its
// mutations and the reset of the demes.
void timeTrees(benchmark::State& state, CoalescentWorld& w, const std::string& genes,
               int (TDemeCollection::*build)(int&)) {
    if (!w.ready || !w.setUp(genes)) {
        state.SkipWithError("the world or its samples could not be made");
        return;
    }
    TDemeCollection& demes = w.world->Demes;
    long generations = 0, mutations = 0, moves = 0;
    int simulation = 1;
    for (auto _ : state) {
        if ((demes.*build)(simulation) != 1) {
            state.SkipWithError("a tree was not finished");
            break;
        }
        generations += demes.tree().locusRoots[0]->time;
        moves += NumMigrationEvents;
        int loci = demes.numLoci, range = 0;
        float shape = 0, factor = 1, transitions = 0.6f;
        mutations += demes.sprinkleMutations(loci, &demes.dataTypes, shape, factor, factor, transitions, range);
        demes.resetLocusArrays();
        demes.restoreInitialDemes();
        state.PauseTiming();
        demes.readGeneticParams(0);
        NumLoci = demes.numLoci;
        demes.tree().resetTipLoci();
        ++simulation;
        state.ResumeTiming();
    }
    state.counters["tmrca"] = benchmark::Counter(static_cast<double>(generations), benchmark::Counter::kAvgIterations);
    state.counters["mutations"] = benchmark::Counter(static_cast<double>(mutations), benchmark::Counter::kAvgIterations);
    state.counters["moves"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void GeneTree(benchmark::State& state, const std::string& genes) {
    timeTrees(state, sharedWorld(), genes, &TDemeCollection::buildTree);
}

// One genetic simulation through the driver, every file written.
void Driver(benchmark::State& state, const std::string& genes, int nexus) {
    CoalescentWorld& w = oneSourceWorld();
    if (!w.ready) {
        state.SkipWithError("the world could not be made");
        return;
    }
    w.write("genes.par", genes);
    TSettings& settings = w.world->Settings;
    settings.mapParameter["NumGeneticSimulations"] = "1";
    settings.mapParameter["NexusFile"] = nexus ? "1" : "0";
    for (auto _ : state)
        if (!w.world->SimulateGeneticData()) {
            state.SkipWithError("the genetic simulation failed");
            break;
        }
}

// The tree of the one-source walk and its mutations alone, as the driver
// makes them.
void OneSourceTree(benchmark::State& state, const std::string& genes) {
    timeTrees(state, oneSourceWorld(), genes, &TDemeCollection::buildTreeOneOriginOneLayerRecombination);
}

std::string microsatellites(const char* rate) {
    return std::string("1\n#chromosome\n1\nMICROSAT 100 ") + rate + " 0.0005 0 0\n";
}

BENCHMARK_CAPTURE(GeneTree, OneMicrosatellite, std::string("1\n#chromosome\n1\nMICROSAT 1 0 0.0005 0 0\n"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(GeneTree, ThousandDnaSites, std::string("1\n#chromosome\n1\nDNA 1000 0 0.00001 0.6\n"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK_CAPTURE(OneSourceTree, ThousandDnaSites, std::string("1\n#chromosome\n1\nDNA 1000 0 0.00001 0.6\n"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(Driver, ThousandDnaSitesWithNexusFiles, std::string("1\n#chromosome\n1\nDNA 1000 0 0.00001 0.6\n"), 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(Driver, HundredUnlinkedMicrosatellites, microsatellites("0"), 0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(Driver, HundredMicrosatellitesLinkedAt1e5, microsatellites("0.00001"), 0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
