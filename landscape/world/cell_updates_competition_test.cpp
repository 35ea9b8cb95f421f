#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/random_numbers.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {
namespace {

using test_support::hasLine;

const std::string TwoLayers = "DoublePopulationMode = 1\n";

// The members of two populations, by model, and the call of a layer.
struct Member {
    const char* model;
    std::function<bool(cell&, int)> call;
};

const Member Members[] = {
    {"21", [](cell& c, int l) { return c.iterateDensity_competition_density_dependant(l); }},
    {"22", [](cell& c, int l) { return c.iterateDensity_competition_shared_capacity(l); }},
    {"32", [](cell& c, int l) { return c.iterateDensity_competition_stochastic_migration(l); }},
    {"33", [](cell& c, int l) { return c.iterateDensity_competition_LDD(l, 2); }},
};

// A world of two layers for one cell's calls; the cell at (0, 0).
struct Pair : test_support::UpdateWorld {
    explicit Pair(int rows = 1, int cols = 1, const std::string& settings = "")
        : test_support::UpdateWorld(rows, cols, TwoLayers + "LDDProportion = 0\n" + settings) {}
    void counts(int n0, int n1, int r = 0, int c = 0) {
        state(r, c, 0)._N_POP = n0;
        state(r, c, 1)._N_POP = n1;
    }
    int between(int i, int j) { return at(0, 0).history->get_migrBetweenDemes(i, j, 1); }
};

TEST(Admixture, EqualSizesMixHalfOfEach) {
    // p = 2 x 10 x 10 / 20^2 = 0.5: 5 pass each way, and without growth
    // the sizes stay 10 and 10.
    for (const Member& m : Members) {
        Pair w(1, 1, "MigrRate_P1_to_P2 = 1\nMigrRate_P2_to_P1 = 1\nGrowthRate = 0\nGrowthRate_P2 = 0\n");
        w.counts(10, 10);
        EXPECT_FALSE(m.call(w.at(0, 0), 0)) << m.model;  // no neighbour
        EXPECT_EQ(w.state(0, 0, 0)._N_POP, 10) << m.model;
        EXPECT_EQ(w.state(0, 0, 1)._N_POP, 10) << m.model;
        EXPECT_EQ(w.between(0, 1), 5) << m.model;
        EXPECT_EQ(w.between(1, 0), 5) << m.model;
        EXPECT_EQ(w.state(0, 0, 0).carryToOtherLayer, 0.0f) << m.model;
        EXPECT_EQ(w.dir.log().find("Probality"), std::string::npos) << m.model;
        // The layer-1 call mixes nothing more.
        m.call(w.at(0, 0), 1);
        EXPECT_EQ(w.between(0, 1), 5) << m.model;
    }
}

TEST(Admixture, OnePopulationAloneGrowsWithoutCompetition) {
    // 30 of P1 and none of P2 in every member: nothing mixes, nothing is
    // recorded between the layers, and P1 grows with a = 0:
    // ((100 - 30) x 0.5 / 100 + 1) x 30 = 40.5 -> 40.
    for (const Member& m : Members) {
        Pair w(1, 1, "MigrRate_P1_to_P2 = 1\nMigrRate_P2_to_P1 = 1\n");
        w.at(0, 0).history->set_migrBetweenDemes(0, 1, 99, 1);
        w.counts(30, 0);
        m.call(w.at(0, 0), 0);
        EXPECT_EQ(w.state(0, 0, 0)._N_POP, 40) << m.model;
        EXPECT_FLOAT_EQ(w.state(0, 0, 0).growthRemainder, 0.5f) << m.model;
        EXPECT_EQ(w.state(0, 0, 1)._N_POP, 0) << m.model;
        EXPECT_EQ(w.between(0, 1), 99) << m.model;
    }
}

TEST(Admixture, OwnOrSharedCapacity) {
    // Factors 0, K 100 each, 50 and 50, r 1: alone each grows to
    // ((100 - 50) / 100 + 1) x 50 = 75; sharing, (100 - 50 - 50) leaves 50.
    struct Case {
        const char* model;
        std::function<bool(cell&, int)> call;
        int size;
    };
    const Case cases[] = {
        {"21", [](cell& c, int l) { return c.iterateDensity_competition_density_dependant(l); }, 75},
        {"22", [](cell& c, int l) { return c.iterateDensity_competition_shared_capacity(l); }, 50},
        {"32", [](cell& c, int l) { return c.iterateDensity_competition_stochastic_migration(l); }, 50},
        {"33", [](cell& c, int l) { return c.iterateDensity_competition_LDD(l, 2); }, 50},
    };
    for (const Case& c : cases) {
        Pair w(1, 1, "GrowthRate = 1\nGrowthRate_P2 = 1\n");
        w.counts(50, 50);
        c.call(w.at(0, 0), 0);
        EXPECT_EQ(w.state(0, 0, 0)._N_POP, c.size) << c.model;
        EXPECT_EQ(w.state(0, 0, 1)._N_POP, c.size) << c.model;
        EXPECT_EQ(w.between(0, 1), 0) << c.model;
    }
}

TEST(Admixture, CapacitiesOfNothing) {
    struct Case {
        const char* what;
        int member;  // in Members
        int K0, K1;
        int N0, N1;  // after the layer-0 call
    };
    // 40 and 20 to begin with, no mixing, growth r 0.5 of both: 40 alone ->
    // ((100 - 40) x 0.5 / 100 + 1) x 40 = 52, 20 -> 28. Sharing, each
    // counts the other though it has no capacity: 40 -> ((100 - 40 - 20)
    // x 0.5 / 100 + 1) x 40 = 48, 20 -> 24.
    const Case cases[] = {
        {"21, both 0: no growth", 0, 0, 0, 40, 20},
        {"21, P1 of 0 is emptied", 0, 0, 100, 0, 28},
        {"21, P2 of -1 is emptied", 0, 100, -1, 52, 0},
        {"21, P1 below 0 stops before mixing and growth", 0, -1, 100, 40, 20},
        {"22, P1 of 0 is emptied", 1, 0, 100, 0, 24},
        {"32, P1 of 0 is emptied at once, P2 left", 2, 0, 100, 0, 20},
        {"32, P2 of 0 is emptied by the growth", 2, 100, 0, 48, 0},
    };
    for (const Case& c : cases) {
        Pair w;
        w.counts(40, 20);
        w.state(0, 0, 0).K = c.K0;
        w.state(0, 0, 1).K = c.K1;
        // One cell alone: nobody to send to.
        EXPECT_FALSE(Members[c.member].call(w.at(0, 0), 0)) << c.what;
        EXPECT_EQ(w.state(0, 0, 0)._N_POP, c.N0) << c.what;
        EXPECT_EQ(w.state(0, 0, 1)._N_POP, c.N1) << c.what;
    }
    // A call that stops at once mixes nothing either: 40 and 20 would give
    // 31 and 29 with both factors 1.
    for (int member : {0, 2}) {
        Pair m(1, 1, "MigrRate_P1_to_P2 = 1\nMigrRate_P2_to_P1 = 1\n");
        m.counts(40, 20);
        m.state(0, 0, 0).K = member == 0 ? -1 : 0;
        Members[member].call(m.at(0, 0), 0);
        EXPECT_EQ(m.state(0, 0, 1)._N_POP, 20) << Members[member].model;
        EXPECT_EQ(m.between(1, 0), 0) << Members[member].model;
    }
    // The layer-1 call of model 32 empties a P2 of no capacity again.
    Pair w;
    w.counts(40, 20);
    w.state(0, 0, 1).K = 0;
    EXPECT_FALSE(w.at(0, 0).iterateDensity_competition_stochastic_migration(1));
    EXPECT_EQ(w.state(0, 0, 1)._N_POP, 0);
    EXPECT_EQ(w.state(0, 0, 0)._N_POP, 40);
}

TEST(Admixture, CarriesOverTwoGenerations) {
    // The middle of 1 x 3 cells, no growth, factors 1, MigrationRate 0.5;
    // the west neighbour's friction 0.6 and the east one's 0.2 weigh them
    // 1/4 and 3/4.
    Pair w(1, 3, "MigrRate_P1_to_P2 = 1\nMigrRate_P2_to_P1 = 1\nGrowthRate = 0\nGrowthRate_P2 = 0\n");
    w.state(0, 0, 0).F = 0.6f;
    w.state(0, 2, 0).F = 0.2f;
    cell& c = w.at(0, 1);
    State& s = c.states[0];
    s._N_POP = 30;
    c.states[1]._N_POP = 10;
    struct Generation {
        int toSecond, toFirst, n0, n1, west, east;
        float carryTo, carryFrom, carryWest, carryEast;
    };
    // g1: p = 2 x 30 x 10 / 40^2 = 0.375; 11.25 -> 11 to P2 (carry 0.25),
    // 3.75 -> 3 back (0.75): 22 and 18. E = trunc(22 x 0.5) = 11: west
    // 2.75 -> 2 (0.75), east 8.25 -> 8 (0.25).
    // g2 from 22 and 18: p = 792 / 1600 = 0.495; 10.89 + 0.25 -> 11
    // (0.14), 8.91 + 0.75 -> 9 (0.66): 20 and 20. E = 10: west 2.5 + 0.75
    // -> 3 (0.25), east 7.5 + 0.25 -> 7 (0.75).
    const Generation generations[2] = {{11, 3, 22, 18, 2, 8, 0.25f, 0.75f, 0.75f, 0.25f},
                                       {11, 9, 20, 20, 3, 7, 0.14f, 0.66f, 0.25f, 0.75f}};
    for (int g = 0; g < 2; ++g) {
        const Generation& e = generations[g];
        // The store holds one generation: the second call writes over it.
        for (cell* x : w.world.UsableCells) x->states[0].BilanMigr = 0;
        ASSERT_TRUE(c.iterateDensity_competition_density_dependant(0)) << g;
        EXPECT_EQ(c.history->get_migrBetweenDemes(0, 1, 1), e.toSecond) << g;
        EXPECT_EQ(c.history->get_migrBetweenDemes(1, 0, 1), e.toFirst) << g;
        EXPECT_EQ(s._N_POP, e.n0) << g;
        EXPECT_EQ(c.states[1]._N_POP, e.n1) << g;
        EXPECT_EQ(w.state(0, 0, 0).BilanMigr, e.west) << g;
        EXPECT_EQ(w.state(0, 2, 0).BilanMigr, e.east) << g;
        EXPECT_EQ(s.BilanMigr, -(e.west + e.east)) << g;
        EXPECT_NEAR(s.carryToOtherLayer, e.carryTo, 1e-5) << g;
        EXPECT_NEAR(s.carryFromOtherLayer, e.carryFrom, 1e-5) << g;
        EXPECT_NEAR(s.carryWest, e.carryWest, 1e-5) << g;
        EXPECT_NEAR(s.carryEast, e.carryEast, 1e-5) << g;
    }
}

TEST(Admixture, TheLayerOneCallSendsWhatTheGrowthLeft) {
    // 50 and 50 grow alone to 75 and 75 (model 21, factors 0); P2 then
    // sends trunc(75 x 0.2) = 15 east, not the 10 of its size before.
    Pair w(1, 2, "GrowthRate = 1\nGrowthRate_P2 = 1\nMigrationRate_P2 = 0.2\n");
    w.counts(50, 50);
    cell& c = w.at(0, 0);
    c.iterateDensity_competition_density_dependant(0);
    ASSERT_TRUE(c.iterateDensity_competition_density_dependant(1));
    EXPECT_EQ(w.state(0, 1, 1).BilanMigr, 15);
    EXPECT_EQ(w.state(0, 0, 1).BilanMigr, -15);
    EXPECT_EQ(w.at(0, 1).getImmigrantsFromWest(1, 1), 15);
    // Layer 0 sent trunc(75 x 0.5) = 37.
    EXPECT_EQ(w.state(0, 1, 0).BilanMigr, 37);
}

TEST(Admixture, EmigrantsBeyondTheCountAreTakenBackFromTheEastFirst) {
    // 10 of P1 alone, no growth, in the middle of 3 x 3 cells, at a
    // migration rate of 2: E = 20, 5 toward each neighbour, 10 too many:
    // east and west give them back.
    Pair w(3, 3, "GrowthRate = 0\nGrowthRate_P2 = 0\nMigrationRate = 2\n");
    w.counts(10, 0, 1, 1);
    ASSERT_TRUE(w.at(1, 1).iterateDensity_competition_density_dependant(0));
    EXPECT_EQ(w.state(0, 1, 0).BilanMigr, 5);
    EXPECT_EQ(w.state(2, 1, 0).BilanMigr, 5);
    EXPECT_EQ(w.state(1, 0, 0).BilanMigr, 0);
    EXPECT_EQ(w.state(1, 2, 0).BilanMigr, 0);
    EXPECT_EQ(w.state(1, 1, 0).BilanMigr, -10);
    // With 7 too many, east gives 5 and west 2.
    Pair v(3, 3, "GrowthRate = 0\nGrowthRate_P2 = 0\nMigrationRate = 1.7\n");
    v.counts(10, 0, 1, 1);
    v.at(1, 1).iterateDensity_competition_density_dependant(0);
    EXPECT_EQ(v.state(1, 2, 0).BilanMigr, 0);
    EXPECT_EQ(v.state(1, 0, 0).BilanMigr, 2);
    EXPECT_EQ(v.state(0, 1, 0).BilanMigr, 4);
    EXPECT_EQ(v.state(2, 1, 0).BilanMigr, 4);
}

TEST(Admixture, MModelNeighboursByTheirRates) {
    // Model 32 from the middle of 1 x 3 cells with 40 of P1, no growth:
    // only the west rate is above 0. With an east rate of -0.3 the sum of
    // the rates is 0 and nobody leaves; with -0.2 a Poisson number goes west.
    for (const float east : {-0.3f, -0.2f}) {
        Pair w(1, 3, "GrowthRate = 0\nGrowthRate_P2 = 0\n");
        w.world.Veg2m[0][0] = {0.0f, east, 0.0f, 0.3f};  // north, east, south, west
        w.counts(40, 0, 0, 1);
        long seed = -3;
        ran3(&seed);
        ASSERT_TRUE(w.at(0, 1).iterateDensity_competition_stochastic_migration(0));
        EXPECT_EQ(w.state(0, 2, 0).BilanMigr, 0) << east;
        if (east < -0.25f) {
            EXPECT_EQ(w.state(0, 0, 0).BilanMigr, 0);
        } else {
            EXPECT_GT(w.state(0, 0, 0).BilanMigr, 0);
        }
    }
}

TEST(Admixture, FrictionOutsideTheOpenIntervalReceivesNothing) {
    // The middle cell's neighbours at friction 0 and 1: nobody leaves,
    // while mixing and growth stay done.
    Pair w(1, 3, "MigrRate_P1_to_P2 = 1\nMigrRate_P2_to_P1 = 1\nGrowthRate = 0\nGrowthRate_P2 = 0\n");
    w.state(0, 0, 0).F = 0.0f;
    w.state(0, 2, 0).F = 1.0f;
    w.counts(10, 10, 0, 1);
    EXPECT_FALSE(w.at(0, 1).iterateDensity_competition_shared_capacity(0));
    EXPECT_EQ(w.at(0, 1).history->get_migrBetweenDemes(0, 1, 1), 5);
    for (cell* c : w.world.UsableCells) EXPECT_EQ(c->states[0].BilanMigr, 0);
}

TEST(Admixture, AModelOfTwoPopulationsNeedsTwoLayers) {
    for (const char* model : {"21", "22", "23", "32", "33", "34"}) {
        test_support::WorldDirectory dir;
        dir.fixtureFiles("run_2x2");
        dir.append("settings.txt", std::string("ChosenDemographicModel = ") + model + "\n");
        test_support::RecordingObserver window;
        World world(&window);
        ASSERT_TRUE(test_support::buildWorld(world)) << model;
        EXPECT_FALSE(test_support::simulateWorld(world)) << model;
        EXPECT_TRUE(hasLine(dir.logLines(), std::string("ERROR{World::SimulateWorld}: the demographic model ") + model +
                                                " needs two populations (DoublePopulationMode=1 in the settings file)"))
            << model;
        EXPECT_EQ(window.calls.back(), std::string("messageBox [ERROR: demographic model ID ] The demographic model ") +
                                           model +
                                           " needs two populations: set DoublePopulationMode=1 in the settings file.")
            << model;
        // Refused before the sources are placed.
        EXPECT_EQ(world.WorldMatrix(0, 0)->states[0]._N_POP, 0) << model;
        // A generation asked for directly is refused too.
        EXPECT_FALSE(world.IterateCells()) << model;
    }
}

TEST(Admixture, AGenerationGivesEveryCellWhatItsNeighboursSent) {
    // Without growth or admixture each count of a generation is the last
    // one, less what the cell sent, plus what its four neighbours sent it,
    // as the history records both: nothing left in a balance, nothing
    // counted twice, in both layers.
    for (const char* model : {"21", "22", "23", "32"}) {
        test_support::UpdateWorld w(6, 5,
                                    TwoLayers + "GrowthRate = 0\nGrowthRate_P2 = 0\nChosenDemographicModel = " + model +
                                        "\n");
        ASSERT_TRUE(w.built) << model;
        std::vector<int> before;
        int k = 0;
        for (cell* c : w.world.UsableCells) {
            // Some cells empty in one layer, one in both.
            c->states[0]._N_POP = k % 4 == 1 ? 0 : 10 + 7 * k % 50;
            c->states[1]._N_POP = k % 3 == 2 || k == 1 ? 0 : 5 + 11 * k % 40;
            before.push_back(c->states[0]._N_POP);
            before.push_back(c->states[1]._N_POP);
            ++k;
        }
        ASSERT_TRUE(w.world.IterateCells()) << model;
        int sent = 0;
        k = 0;
        for (cell* c : w.world.UsableCells) {
            for (int l = 0; l < 2; ++l) {
                const StatesOfCell& own = c->history->layers[l];
                auto from = [l](const cell* n, TimeStoFull StatesOfCell::*side) {
                    return n ? (n->history->layers[l].*side).get(1) : 0;
                };
                const int in = own.immigrantsFromNorth.get(1) + own.immigrantsFromSouth.get(1) +
                               own.immigrantsFromEast.get(1) + own.immigrantsFromWest.get(1);
                const int out = from(c->north, &StatesOfCell::immigrantsFromSouth) +
                                from(c->south, &StatesOfCell::immigrantsFromNorth) +
                                from(c->east, &StatesOfCell::immigrantsFromWest) +
                                from(c->west, &StatesOfCell::immigrantsFromEast);
                sent += out;
                const State& s = c->states[l];
                EXPECT_EQ(s._N_POP, before[2 * k + l] - out + in) << model << " cell " << k << " layer " << l;
                EXPECT_EQ(s.BilanMigr, 0) << model << " cell " << k << " layer " << l;
                EXPECT_EQ(own.individuals.get(1), s._N_POP) << model << " cell " << k << " layer " << l;
            }
            ++k;
        }
        EXPECT_GT(sent, 100) << model;
    }
}

}  // namespace
}  // namespace tarnwick
