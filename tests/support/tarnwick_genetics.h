#ifndef TEST_SUPPORT_TARNWICK_GENETICS_H
#define TEST_SUPPORT_TARNWICK_GENETICS_H

// For the tests of Tarnwick's genetic simulation: worlds of the fixture
// folder tests/data/landscape/genetics built and simulated with a fixed
// seed, and the deme collection's operations in the order of a genetic run.

#include <string>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/genetic_data_file.h"
#include "coalescent/walk_settings.h"
#include "support/tarnwick_world.h"
#include "world/random_numbers.h"
#include "world/world.h"

namespace test_support {

// A world of the genetics fixtures: the folder's files in a scratch
// directory, the settings file `settings` read, built and simulated with
// ran3 seeded from `seed`. The test may add settings lines before building.
class GeneticsWorld {
public:
    explicit GeneticsWorld(long seed = 11, tarnwick::WorldObserver* observer = nullptr) {
        dir.fixtureFiles("genetics");
        tarnwick::fixRandomSeed(seed);
        world = std::make_unique<tarnwick::World>(observer);
        tarnwick::fixRandomSeed(0);
    }
    ~GeneticsWorld() {
        world.reset();
        tarnwick::NumLayers = 1;
    }

    // Builds and runs the world of `settings`, with `more` settings lines
    // after its own (later lines win).
    bool make(const std::string& settings, const std::string& more = "") {
        if (!more.empty()) dir.append(settings, more);
        // The window keeps the name of the settings file it built from.
        world->Settings.settingsFileName = settings.c_str();
        return buildWorld(*world, settings) && simulateWorld(*world);
    }

    tarnwick::World& operator*() { return *world; }
    tarnwick::World* operator->() { return world.get(); }
    tarnwick::TDemeCollection& demes() { return world->Demes; }

    WorldDirectory dir;
    std::unique_ptr<tarnwick::World> world;
};

// The collection's operations in the order of a genetic run over a
// simulated world whose settings name SampleFile and GeneticFile: set-up up
// to the tips, then one tree per call.
class GeneticRun {
public:
    explicit GeneticRun(tarnwick::World& world) : world(world), demes(world.Demes) {}

    // GeneticFile read and NumIndeLoci its chromosomes, the walk's
    // settings, the tables, the samples, the first chromosome and the tips.
    // False when the sample file is refused or no tip was made.
    bool setUp(int simulations = 1) {
        const std::string file = world.Settings.getParameter("GeneticFile", true).c_str();
        demes.describeGenetics(tarnwick::readGeneticDescription(file));
        const int chromosomes = demes.geneticDescription().announced;
        world.Settings.mapParameter["NumIndeLoci"] = std::to_string(chromosomes).c_str();
        demes.walkSettings =
            tarnwick::readWalkSettings(world.Settings, tarnwick::NumLayers, world.IOUtils.PopVector.numSources > 1);
        demes.world = &world;
        demes.createDemesFromWorld();
        demes.genotypic = world.Settings.getintParameter("GenotypicData", false);
        demes.allocateBlocksPerChromosome();
        demes.allocateRecombinationPerChromosome();
        demes.numSimulations = simulations;
        if (demes.readCoalSimParams() != 1) return false;
        demes.countGeneticLoci();
        demes.allocateBlockSizes(chromosomes);
        demes.readGeneticParams(0);
        world.Settings.mapParameter["NumLinkedLoci"] = std::to_string(demes.numLoci).c_str();
        demes.createInitialDemeList();
        tarnwick::NodeCounter = 0;
        tarnwick::NumLoci = demes.numLoci;
        if (demes.createlineages() != 1) return false;
        demes.readNumLinkedLoci();
        demes.readNumIndeLoci();
        int entries = simulations * chromosomes;
        demes.createMRCALocations(entries);
        if (tarnwick::NumLayers > 1) demes.creatPropLineagesMatrix(simulations, demes.numSampleDemes);
        return true;
    }

    // Chromosome c (from 0) of simulation s (from 0): its description read
    // (but for the very first), the tree built (by the walk of one source
    // and layer when oneSourceWalk is set, as the run does for such a
    // world) and, when it is finished,
    // the proportions (two layers), the mutations and the resets. Gives
    // buildTree's result; `beforeReset` sees the finished tree with its
    // mutations.
    template <class Look>
    int tree(int s, int c, Look beforeReset) {
        if (s > 0 && c == 0) demes.resetDemeLoci();
        if (s > 0 || c > 0) {
            demes.readGeneticParams(c);
            tarnwick::NumLoci = demes.numLoci;
            demes.tree().resetTipLoci();
        }
        int simulation = s + 1;
        const int built =
            oneSourceWalk ? demes.buildTreeOneOriginOneLayerRecombination(simulation) : demes.buildTree(simulation);
        if (built != 1) return built;
        if (tarnwick::NumLayers > 1 && demes.totalRecombinationRate == 0.0)
            demes.tree().LineagesProportionInSamples(world.IOUtils.PopVector, s, c);
        float shape = 0, factor = 1, transitions = transitionFraction();
        int loci = demes.numLoci, range = 0;
        mutations = demes.sprinkleMutations(loci, &demes.dataTypes, shape, factor, factor, transitions, range);
        beforeReset(demes.tree());
        demes.resetLocusArrays();
        demes.restoreInitialDemes();
        return built;
    }
    int tree(int s, int c) {
        return tree(s, c, [](tarnwick::TTree&) {});
    }

    // The last DNA block's fraction of transitions, as the driver passes it.
    float transitionFraction() const {
        float f = 0;
        for (std::size_t b = 0; b < demes.transitionFractions.size(); ++b)
            f = static_cast<float>(demes.transitionFractions[b]);
        return f;
    }

    tarnwick::World& world;
    tarnwick::TDemeCollection& demes;
    bool oneSourceWalk = false;
    int mutations = 0;
};

}  // namespace test_support

#endif
