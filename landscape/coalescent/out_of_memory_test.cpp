// Allocation failures of the genetic simulation: a test makes the n-th
// following nothrow new fail. Each failure writes its line to the log and
// ends the program with status 1.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "support/allocation_refusal.h"
#include "support/tarnwick_genetics.h"

namespace tarnwick {
namespace {

using test_support::failNothrowAllocation;

TEST(GeneticSimulationOutOfMemoryDeathTest, EachTableNamesItselfAndEndsTheRun) {
    test_support::GeneticsWorld world;
    ASSERT_TRUE(world.make("reader.txt"));
    TDemeCollection& demes = world.demes();
    demes.world = world.world.get();
    struct Case {
        const char* what;
        long failing;
        void (*call)(TDemeCollection&);
        std::string line;
    };
    const std::string grid = "TDemeCollection::createDemesFromWorld(): not enough memory\n";
    const std::vector<Case> cases = {
        {"the grid", 1, [](TDemeCollection& d) { d.createDemesFromWorld(); }, grid},
        {"the active list", 2, [](TDemeCollection& d) { d.createDemesFromWorld(); }, grid},
        {"the counts of all simulations", 5, [](TDemeCollection& d) { d.createDemesFromWorld(); }, grid},
        {"the sample demes", 1, [](TDemeCollection& d) { d.createInitialDemeList(); },
         "TDemeCollection::createInitialDemeList(): not enough memory\n"},
        {"the common-ancestor cells", 1,
         [](TDemeCollection& d) {
             int n = 4;
             d.createMRCALocations(n);
         },
         "TDemeCollection::createMRCALocations() : Memory allocation problem. Exiting program\n"},
        {"the proportions", 1,
         [](TDemeCollection& d) {
             int simulations = 2, sampleDemes = 1;
             d.creatPropLineagesMatrix(simulations, sampleDemes);
         },
         "TDemeCollection::creatPropLineagesMatrix() : Memory allocation problem. Exiting program\n"},
        {"the blocks per chromosome", 1, [](TDemeCollection& d) { d.allocateBlocksPerChromosome(); },
         "TDemeCollection::operator=(const TDeme& D): unable to allocate memory\n"},
        {"the tips", 2, [](TDemeCollection& d) { d.tree().allocateTips(3); },
         "TTree::allocateTips(): unable to allocate memory\n"},
        {"the table of the common-ancestor map", 1, [](TDemeCollection& d) { d.world->DrawMRCADensity2(); },
         "TFrictionForm::DrawMRCADensity2() : Memory allocation problem. Exiting program\n"},
    };
    world->Settings.mapParameter["NumIndeLoci"] = "2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = world.dir.log().size();
        EXPECT_EXIT(
            {
                failNothrowAllocation(c.failing);
                c.call(demes);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(world.dir.log().substr(before), c.line);
    }
    failNothrowAllocation(0);
    demes.createDemesFromWorld();
    EXPECT_EQ(demes.numSlots, 6);
}

}  // namespace
}  // namespace tarnwick
