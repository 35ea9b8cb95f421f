#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/generation_settings.h"
#include "world/globals.h"
#include "world/random_numbers.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {
namespace {

using test_support::rasterRows;
using Rows = std::vector<std::string>;

void reseed(long seed) {
    long s = -seed;
    ran3(&s);
}

// Fixes the seed of the worlds made while it lives.
struct FixedSeed {
    explicit FixedSeed(long n) { fixRandomSeed(n); }
    ~FixedSeed() { fixRandomSeed(0); }
};

// One cell's update in a world of UpdateWorld, with its long-distance
// records at generation 1.
struct UpdateWorld : test_support::UpdateWorld {
    using test_support::UpdateWorld::UpdateWorld;

    MigrantPairList pairs(const cell& c, int layer) const {
        return c.history->layers[layer].longDistanceImmigrants(1);
    }
    long long balances(int layer) const {
        long long sum = 0;
        for (const cell* c : world.UsableCells) sum += c->states[layer].BilanMigr;
        return sum;
    }
};

struct FarUpdate {
    const char* model;
    int layer;  // and the world's number of layers - 1
    std::function<void(cell&)> call;
};

const FarUpdate FarUpdates[] = {
    {"6", 0, [](cell& c) { c.iterateDensity_friction_LDD(0, false, false, false, 2); }},
    {"9", 0, [](cell& c) { c.iterateDensity_friction_LDD(0, false, false, false, 0); }},
    {"16", 0, [](cell& c) { c.iterateDensity_friction_LDD(0, true, false, false, 2); }},
    {"19", 0, [](cell& c) { c.iterateDensity_friction_LDD(0, true, false, false, 0); }},
    {"14", 0, [](cell& c) { c.iterateDensity_mMap_LDD(0, 2); }},
    {"15", 0, [](cell& c) { c.iterateDensity_mMap_LDD(0, 0); }},
    {"33", 1, [](cell& c) { c.iterateDensity_competition_LDD(1, 2); }},
    {"34", 1, [](cell& c) { c.iterateDensity_competition_LDD(1, 0); }},
};

bool modeZero(const std::string& model) { return model == "9" || model == "15" || model == "19" || model == "34"; }

std::string layersSetting(const FarUpdate& u) {
    return u.layer == 1 ? "DoublePopulationMode = 1\n" : "DoublePopulationMode = 0\n";
}

TEST(FarTargets, EachEmigrantIsOnePairAndModeZeroFindsOnlyEmptyCells) {
    for (const FarUpdate& u : FarUpdates) {
        // Every emigrant goes far from the centre of a checkerboard of
        // occupied cells of the layer (the other layer everywhere).
        UpdateWorld w(15, 15, layersSetting(u) + "LDDProportion = 1\n");
        for (cell* c : w.world.UsableCells) {
            c->states[u.layer]._N_POP = (c->row + c->col) % 2 == 0 ? 5 : 0;
            if (u.layer == 1) c->states[0]._N_POP = 7;
        }
        cell& source = w.at(7, 7);
        source.states[u.layer]._N_POP = 200;
        reseed(9);
        u.call(source);
        int pairs = 0, occupied = 0;
        for (const cell* c : w.world.UsableCells) {
            int here = 0;
            for (const MigrantPair& p : w.pairs(*c, u.layer)) {
                EXPECT_EQ(p.source, &source) << u.model;
                EXPECT_EQ(p.count, 1) << u.model;
                ++here;
                occupied += c->states[u.layer]._N_POP > 0;
            }
            pairs += here;
            // The balance of a target beyond the neighbours holds its pairs.
            const int dr = c->row - 7, dc = c->col - 7;
            if (dr * dr + dc * dc > 1) {
                EXPECT_EQ(c->states[u.layer].BilanMigr, here) << u.model;
            }
            if (u.layer == 1) {
                EXPECT_TRUE(w.pairs(*c, 0).empty()) << u.model;
            }
        }
        EXPECT_GT(pairs, 20) << u.model;
        if (modeZero(u.model)) {
            EXPECT_EQ(occupied, 0) << u.model;
        } else {
            EXPECT_GT(occupied, 0) << u.model;
        }
    }
}

TEST(FarTargets, WithoutTargetsOnlyTheFrictionModelsKeepTheirEmigrants) {
    // Jumps of about 100 never land on a 1 x 3 world. Models 6 and 16 keep
    // every emigrant without a target in the pool for the neighbours: the
    // balances sum to 0. Models 14 and 33 lose them: the balances sum to -L.
    for (const FarUpdate& u : FarUpdates) {
        UpdateWorld w(1, 3,
                      layersSetting(u) +
                          "LDDProportion = 1\nGammaShapeParamAllCells = 100\nGammaScaleParamAllCells = 1\n");
        cell& source = w.at(0, 1);
        source.states[u.layer]._N_POP = 60;
        reseed(4);
        u.call(source);
        for (const cell* c : w.world.UsableCells) EXPECT_TRUE(w.pairs(*c, u.layer).empty()) << u.model;
        const int n = source.states[u.layer]._N_POP;  // as grown
        const std::string model = u.model;
        if (model == "6" || model == "9") {
            // 60 -> 90 / 1.3 = 69.2 -> 69; E = 34.5, L = 34: the pool
            // 34.5 goes to the neighbours, 17.25 -> 17 each.
            EXPECT_EQ(w.balances(0), 0) << u.model;
            EXPECT_EQ(w.at(0, 0).states[0].BilanMigr, 17) << u.model;
            EXPECT_EQ(source.states[0].BilanMigr, -34) << u.model;
        } else if (model == "16" || model == "19") {
            EXPECT_EQ(w.balances(0), 0) << u.model;
            EXPECT_LT(source.states[0].BilanMigr, 0) << u.model;
        } else {
            // T = n x 1, all of it drawn to go far.
            EXPECT_EQ(w.balances(u.layer), -static_cast<long long>(n)) << u.model;
        }
    }
}

TEST(FarTargets, TheMMapModelsSendNoMoreThanTheCountLeft) {
    // Rates of 2 toward every side from the middle of 1 x 3 cells: the
    // Poisson draws toward east and west (each of mean 2 n) exceed the n
    // there are and are taken back, east first, to n - L.
    for (const char* share : {"0", "0.1"}) {
        UpdateWorld w(1, 3, std::string("LDDProportion = ") + share + "\n");
        w.world.Veg2m[0][0] = {2.0f, 2.0f, 2.0f, 2.0f};
        cell& source = w.at(0, 1);
        source.states[0]._N_POP = 40;
        reseed(6);
        ASSERT_TRUE(source.iterateDensity_mMap_LDD(0, 2)) << share;
        const int n = source.states[0]._N_POP;
        int far = 0;
        for (const cell* c : w.world.UsableCells) far += static_cast<int>(w.pairs(*c, 0).size());
        const int west = w.at(0, 0).states[0].BilanMigr - static_cast<int>(w.pairs(w.at(0, 0), 0).size());
        const int east = w.at(0, 2).states[0].BilanMigr - static_cast<int>(w.pairs(w.at(0, 2), 0).size());
        ASSERT_GT(n, 0) << share;
        // Every far emigrant drawn lands here or is lost: L is at least the
        // pairs, and what is left for the neighbours is n - L at most.
        const int L = -source.states[0].BilanMigr - west - east;
        EXPECT_GE(L, far) << share;
        EXPECT_EQ(west + east, n - L > 0 ? n - L : 0) << share;
        if (std::string(share) == "0") {
            EXPECT_EQ(L, 0);
            // West keeps its draw, of mean 80 > 40, as far as it fits.
            EXPECT_EQ(west, n);
            EXPECT_EQ(east, 0);
        }
    }
}

TEST(FarTargets, CoastalAndInlandCellsOfModelSeven) {
    // The first row of a 5 x 7 world is coast; the coast kernel walks
    // floor(draw) + 2 steps along it.
    struct Case {
        const char* shares;
        int row;          // of the sender, in the middle column
        bool sendsFar;    // L above 0
        bool alongCoast;  // every target coastal, in the first row
    };
    const Case cases[] = {
        {"LDDProportion = 0\nLDDProportionCoast = 1\n", 0, true, true},
        {"LDDProportion = 0\nLDDProportionCoast = 1\n", 2, false, false},
        {"LDDProportion = 1\nLDDProportionCoast = 0\n", 0, false, false},
        {"LDDProportion = 1\nLDDProportionCoast = 0\n", 2, true, false},
    };
    for (const Case& c : cases) {
        UpdateWorld w(5, 7, std::string(c.shares) + "GammaShapeParamCoast = 2\nGammaScaleParamCoast = 1\n");
        for (cell* x : w.world.UsableCells) x->isCoast = x->row == 0;
        cell& source = w.at(c.row, 3);
        source.states[0]._N_POP = 80;
        reseed(2);
        source.iterateDensity_friction_LDD(0, false, true, false, 2);
        int pairs = 0, inland = 0;
        for (const cell* x : w.world.UsableCells) {
            pairs += static_cast<int>(w.pairs(*x, 0).size());
            if (!w.pairs(*x, 0).empty() && x->row != 0) ++inland;
        }
        EXPECT_EQ(pairs > 0, c.sendsFar) << c.shares << c.row;
        if (c.alongCoast) {
            EXPECT_EQ(inland, 0) << c.shares << c.row;
        } else if (c.sendsFar) {
            EXPECT_GT(inland, 0) << c.shares << c.row;
        }
    }
}

TEST(FarTargets, ARiverCellOfModelEightWalksAlongTheRiver) {
    UpdateWorld w(7, 5, "LDDProportion = 0\nLDDProportionCoast = 1\nGammaShapeParamCoast = 2\n"
                        "GammaScaleParamCoast = 1\n");
    for (cell* x : w.world.UsableCells) x->hydro = x->col == 2;
    cell& source = w.at(3, 2);
    source.states[0]._N_POP = 80;
    reseed(5);
    source.iterateDensity_friction_LDD(0, false, false, true, 2);
    int pairs = 0;
    for (const cell* x : w.world.UsableCells) {
        if (x->col != 2) {
            EXPECT_TRUE(w.pairs(*x, 0).empty());
        }
        pairs += static_cast<int>(w.pairs(*x, 0).size());
    }
    EXPECT_GT(pairs, 10);
}

TEST(FarTargets, TheCoastalShareIsReadOnlyForACoastalCell) {
    UpdateWorld w(3, 3, "LDDProportion = 0.5\n");
    w.at(0, 1).isCoast = true;
    w.at(1, 1).states[0]._N_POP = 40;
    w.at(0, 1).states[0]._N_POP = 40;
    EXPECT_EQ(test_support::thrownTarnwickMessage([&] { w.at(1, 1).iterateDensity_friction_LDD(0, false, true, false, 2); }),
              "<no error>");
    EXPECT_EQ(test_support::thrownTarnwickMessage([&] { w.at(0, 1).iterateDensity_friction_LDD(0, false, true, false, 2); }),
              "The parameter 'LDDProportionCoast' is not defined in the inputfile!");
}

// The worked 2 x 2 world with the settings of a case.
struct RunCase {
    test_support::WorldDirectory dir;
    FixedSeed fixedSeed;
    World world;

    explicit RunCase(const std::string& settings, long seed = 0,
                     const std::vector<std::pair<std::string, std::string>>& files = {})
        : fixedSeed(seed) {
        dir.fixtureFiles("run_2x2");
        for (const auto& [name, content] : files) dir.write(name, content);
        dir.append("settings.txt", settings);
    }
    ~RunCase() { NumLayers = 1; }
    bool run() { return test_support::buildWorld(world) && test_support::simulateWorld(world); }
    // Every raster of every generation and layer, and every pair.
    std::string everything() {
        std::string all;
        const int end = world.Settings.getintParameter("EndTime", true);
        for (int layer = 0; layer < NumLayers; ++layer)
            for (int g = 0; g <= end; ++g) {
                for (const char* kind : {"density", "migration"})
                    for (const std::string& row : rasterRows(dir, world, kind, g, layer)) all += row + "\n";
                for (const cell* c : world.UsableCells)
                    for (const MigrantPair& p : c->history->layers[layer].longDistanceImmigrants(g))
                        all += std::to_string(p.source->demeIndex) + ">" + std::to_string(c->demeIndex) + " ";
                if (layer == 0 && NumLayers > 1)
                    for (const cell* c : world.UsableCells)
                        all += std::to_string(c->history->get_migrBetweenDemes(0, 1, g)) + "," +
                               std::to_string(c->history->get_migrBetweenDemes(1, 0, g)) + " ";
            }
        return all;
    }
};

TEST(FarRuns, WithoutAShareModelSixIsModelOne) {
    std::string modelOne;
    {
        RunCase one("ChosenDemographicModel = 1\n");
        ASSERT_TRUE(one.run());
        modelOne = one.everything();
    }
    RunCase six("ChosenDemographicModel = 6\nLDDProportion = 0\n", 3);
    ASSERT_TRUE(six.run());
    EXPECT_EQ(six.everything(), modelOne);
    EXPECT_EQ(rasterRows(six.dir, six.world, "density", 3), (Rows{"10 8 ", "6 1 "}));
}

TEST(FarRuns, EmigrantsWithoutATargetStayForTheNeighbours) {
    // No jump of about 100 lands on the 2 x 2 world: with every emigrant
    // sent far, model 6 still makes model 1's run.
    RunCase six("ChosenDemographicModel = 6\nLDDProportion = 1\nGammaShapeParamAllCells = 100\n"
                "GammaScaleParamAllCells = 1\n",
                3);
    ASSERT_TRUE(six.run());
    EXPECT_EQ(rasterRows(six.dir, six.world, "density", 3), (Rows{"10 8 ", "6 1 "}));
    EXPECT_EQ(rasterRows(six.dir, six.world, "migration", 3), (Rows{"1 3 ", "2 1 "}));
}

// A 5 x 5 world around a removed centre, so that its eight neighbours are
// coastal, with a river down the second column and m-map rates.
const std::vector<std::pair<std::string, std::string>> CoastFiles = {
    {"present.asc", test_support::asciiGrid({"1 1 1 1 1", "1 1 1 1 1", "1 1 -9999 1 1", "1 1 1 1 1", "1 1 1 1 1"})},
    {"hydro.asc", test_support::asciiGrid({"-9999 1 -9999 -9999 -9999", "-9999 1 -9999 -9999 -9999",
                                           "-9999 1 -9999 -9999 -9999", "-9999 1 -9999 -9999 -9999",
                                           "-9999 1 -9999 -9999 -9999"})},
    {"mmap.asc", test_support::asciiGrid({"1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"})},
    {"m_list.txt", "1\n0 m.txt\n"},
    {"m.txt", "1 0.05 0.1 0.05 0.1 rates\n"},
    {"sources.txt", "1\nS1 30 4.5 0.5 0 0 0 0 0 0\n"}};
const std::pair<std::string, std::string> TwoSources = {
    "sources.txt", "2\nS1 30 4.5 0.5 0 0 0 0 0 0\nS2 30 4.5 0.5 0 0 0 0 1 0\n"};
const std::string CoastSettings =
    "HydroFile = hydro.asc\nmMapFile = mmap.asc\nVeg2mFile = m_list.txt\nEndTime = 8\nLDDProportion = 0.3\n"
    "LDDProportionCoast = 0.5\nGammaShapeParamCoast = 3\nGammaScaleParamCoast = 1\nGammaShapeParamAllCells = 1.5\n"
    "GammaScaleParamAllCells = 0.5\n";
// Its m-map table also for the second layer.
const std::string SecondMMap = "Veg2m_P2_File = m_list.txt\n";
const std::string SecondLayer = "DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\n"
                                "GrowthRate_P2 = 0.4\nMigrRate_P1_to_P2 = 0.3\n"
                                "MigrRate_P2_to_P1 = 0.2\n";

TEST(FarRuns, AFixedSeedRepeatsARunExactly) {
    // And model 32, which sends nobody far.
    for (const std::string model : {"6", "7", "8", "9", "14", "15", "16", "19", "32", "33", "34"}) {
        const bool two = model == "32" || model == "33" || model == "34";
        std::string runs[3];
        const long seeds[3] = {5, 5, 6};
        int pairs = 0;
        for (int k = 0; k < 3; ++k) {
            std::vector<std::pair<std::string, std::string>> files = CoastFiles;
            if (two) files.push_back(TwoSources);
            RunCase c(CoastSettings + (two ? SecondLayer + SecondMMap : "") + "ChosenDemographicModel = " + model +
                          "\n",
                      seeds[k], files);
            ASSERT_TRUE(c.run()) << model;
            runs[k] = c.everything();
            for (const cell* x : c.world.UsableCells)
                for (int g = 0; g <= 8; ++g) pairs += static_cast<int>(x->history->layers[0].longDistanceImmigrants(g).size());
        }
        EXPECT_EQ(runs[0], runs[1]) << model;
        EXPECT_NE(runs[0], runs[2]) << model;
        EXPECT_EQ(pairs > 0, model != "32") << model;
    }
}

TEST(FarRuns, ASecondRunRecordsOnlyItsOwnMoves) {
    std::vector<std::pair<std::string, std::string>> files = CoastFiles;
    files.push_back(TwoSources);
    RunCase c(CoastSettings + SecondLayer + SecondMMap + "ChosenDemographicModel = 33\n", 5, files);
    ASSERT_TRUE(c.run());
    int pairs = 0, mixed = 0;
    auto count = [&] {
        pairs = mixed = 0;
        for (const cell* x : c.world.UsableCells)
            for (int g = 0; g <= 8; ++g) {
                pairs += static_cast<int>(x->history->layers[0].longDistanceImmigrants(g).size() +
                                          x->history->layers[1].longDistanceImmigrants(g).size());
                mixed += x->history->get_migrBetweenDemes(0, 1, g) + x->history->get_migrBetweenDemes(1, 0, g);
            }
    };
    count();
    ASSERT_GT(pairs, 0);
    ASSERT_GT(mixed, 0);
    // A second run that sends nobody far and mixes nobody holds no pair and
    // no mixing of the first.
    c.world.Settings.mapParameter["LDDProportion"] = "0";
    c.world.Settings.mapParameter["MigrRate_P1_to_P2"] = "0";
    c.world.Settings.mapParameter["MigrRate_P2_to_P1"] = "0";
    ASSERT_TRUE(test_support::simulateWorld(c.world));
    count();
    EXPECT_EQ(pairs, 0);
    EXPECT_EQ(mixed, 0);
}

TEST(FarRuns, KernelsThatCannotDrawRefuseTheRun) {
    struct Case {
        const char* model;
        std::string settings;
        std::string raised;  // "<no error>": the run goes on
    };
    const std::string Shape = "gamma_dev: parameter must be positive";
    const std::string Divisor = "gamma_dev: second parameter must be positive";
    const Case cases[] = {
        {"6", "GammaShapeParamAllCells = 0\n", Shape},
        {"16", "GammaScaleParamAllCells = -1\n", Divisor},
        {"14", "GammaShapeParamAllCells = 0\nGammaScaleParamAllCells = 0\n", Divisor},
        {"7", "LDDProportionCoast = 0.5\nGammaShapeParamCoast = -2\nGammaScaleParamCoast = 1\n", Shape},
        {"8", "LDDProportionCoast = 0.5\nGammaShapeParamCoast = 2\nGammaScaleParamCoast = 0\n", Divisor},
        {"33", SecondLayer + "GammaShapeParamAllCells = 0\n", Shape},
        // The coast kernel only of a model that walks; the all-cells one only
        // of a model that sends far.
        {"6", "LDDProportionCoast = 0.5\nGammaShapeParamCoast = -2\nGammaScaleParamCoast = 1\n", "<no error>"},
        {"1", "GammaShapeParamAllCells = 0\n", "<no error>"},
    };
    for (const Case& c : cases) {
        RunCase r(c.settings + "LDDProportion = 0.1\nChosenDemographicModel = " + c.model + "\n", 3);
        ASSERT_TRUE(test_support::buildWorld(r.world)) << c.model;
        bool ran = false;
        EXPECT_EQ(test_support::thrownTarnwickMessage([&] { ran = test_support::simulateWorld(r.world); }), c.raised)
            << c.model << " " << c.settings;
        if (c.raised != "<no error>") {
            // Nothing was touched: the sources are not even placed.
            EXPECT_EQ(r.world.WorldMatrix(0, 0)->states[0]._N_POP, 0) << c.model;
            EXPECT_EQ(CurrentGeneration, 0) << c.model;
        } else {
            EXPECT_TRUE(ran) << c.model;
        }
    }
}

}  // namespace
}  // namespace tarnwick
