#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "world/cell.h"
#include "world/distribution.h"
#include "world/exception.h"
#include "world/efficient_lattice.h"
#include "world/generation_settings.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/world.h"

namespace tarnwick {

namespace {

bool isDiffusion(int model) { return model == 77 || model == 78; }
// The models of two populations that compete and admix.
bool needsTwoLayers(int model) { return model >= 21 && model <= 34; }

enum class Update {
    Unknown,
    FrictionDeterministic,
    FrictionMultinomial,
    MMap,
    MigrationOnly,
    Diffusion,
    FrictionLDD,
    MMapLDD,
    CompetitionDensityDependant,
    CompetitionSharedCapacity,
    CompetitionStochasticMigration,
    CompetitionLDD,
};

// Where a model's closing step runs. A local update reads and writes no
// cell beyond the one updated and its eight neighbours, in its own layer
// only: the closing may then follow two rows behind the updates, while the
// cells are at hand (InPass). The competing models change the other layer
// of the cell updated only, and a pass reads the other layer only in the
// cell it updates (whether either layer is populated): every layer's
// closing may follow two rows behind the last layer's updates, one pass
// instead of one a layer (InLastPass). Updates that send far have the
// closing pass after all layers (After).
enum class Closes { InPass, InLastPass, After };

// One row of the dispatch table: the update of a model and its arguments.
struct DispatchRow {
    int model;
    Update update;
    bool stochastic;
    bool emptyWhenNoCapacity;
    bool alongCoast;
    bool alongRivers;
    int targetMode;
    Closes closes;
};

constexpr DispatchRow Dispatch[] = {
    {1, Update::FrictionDeterministic, false, false, false, false, 0, Closes::InPass},
    {2, Update::FrictionMultinomial, false, false, false, false, 0, Closes::InPass},
    {3, Update::FrictionMultinomial, true, false, false, false, 0, Closes::InPass},
    {4, Update::FrictionDeterministic, false, false, false, false, 0, Closes::InPass},
    {5, Update::MigrationOnly, false, false, false, false, 0, Closes::InPass},
    {6, Update::FrictionLDD, false, false, false, false, 2, Closes::After},
    {7, Update::FrictionLDD, false, false, true, false, 2, Closes::After},
    {8, Update::FrictionLDD, false, false, false, true, 2, Closes::After},
    {9, Update::FrictionLDD, false, false, false, false, 0, Closes::After},
    {10, Update::MMap, false, false, false, false, 0, Closes::InPass},
    {11, Update::MMap, true, false, false, false, 0, Closes::InPass},
    {12, Update::MMap, false, true, false, false, 0, Closes::InPass},
    {13, Update::MMap, true, true, false, false, 0, Closes::InPass},
    {14, Update::MMapLDD, false, false, false, false, 2, Closes::After},
    {15, Update::MMapLDD, false, false, false, false, 0, Closes::After},
    {16, Update::FrictionLDD, true, false, false, false, 2, Closes::After},
    {19, Update::FrictionLDD, true, false, false, false, 0, Closes::After},
    {21, Update::CompetitionDensityDependant, false, false, false, false, 0, Closes::InLastPass},
    {22, Update::CompetitionSharedCapacity, false, false, false, false, 0, Closes::InLastPass},
    {23, Update::CompetitionSharedCapacity, false, false, false, false, 0, Closes::InLastPass},
    {32, Update::CompetitionStochasticMigration, false, false, false, false, 0, Closes::InLastPass},
    {33, Update::CompetitionLDD, false, false, false, false, 2, Closes::After},
    {34, Update::CompetitionLDD, false, false, false, false, 0, Closes::After},
    {77, Update::Diffusion, false, false, false, false, 0, Closes::InPass},
    {78, Update::Diffusion, true, false, false, false, 0, Closes::InPass},
};

DispatchRow dispatchRow(int model) {
    for (const DispatchRow& row : Dispatch)
        if (row.model == model) return row;
    return {model, Update::Unknown, false, false, false, false, 0, Closes::After};
}

bool sendsFar(Update u) { return u == Update::FrictionLDD || u == Update::MMapLDD || u == Update::CompetitionLDD; }

// A run of a model that sends far is refused when a kernel it draws from
// would end the program at its first draw.
void checkDispersalKernels(const TSettings& settings, const DispatchRow& row) {
    if (!sendsFar(row.update)) return;
    const char* problem = gammaDrawProblem(settings.LDDKernel);
    if (!problem && (row.alongCoast || row.alongRivers) && settings.parameterExists("LDDProportionCoast"))
        problem = gammaDrawProblem(settings.LDDKernelCoast);
    if (problem) throw TException(problem, _FATAL_ERROR);
}

// The growth rates a model can use. Beverton-Holt growth without a cap
// drives a cell above its capacity (immigrants, a falling capacity, a
// source larger than its cell) away from it at a rate below 0, towards an
// infinite count; capped at the capacity it stays within 0 and the capacity
// for every rate above -1. The logistic growth of two populations drives a
// cell above its capacity (or above the capacity the two share) upwards at
// a rate below 0. Above, each growth is computed in single precision
// (about 3.4e38 at most): (r + 1) x for a count x of up to 2^31 stays
// within it up to r = 1.58e29, the logistic (K - x - a x') r x, whose
// factors reach 2^32 and 2^31, up to r = 3.7e19.
void checkGrowthRates(const TSettings& settings, const DispatchRow& row) {
    const std::string model = "the demographic model " + std::to_string(row.model);
    struct Bound {
        double low;
        bool lowIncluded;
        std::string lowRule;
        double high;
        std::string highRule;
    };
    Bound bound;
    std::vector<const char*> keys = {"GrowthRate"};
    const std::string beyondSingle =
        " in single precision, which a larger rate takes beyond its range (about 3.4e38) for counts of up to "
        "2147483647";
    switch (row.update) {
        case Update::FrictionDeterministic:
        case Update::FrictionMultinomial:
        case Update::FrictionLDD:
        case Update::Diffusion:
            bound = {0, true,
                     "0 or more: " + model +
                         " grows a cell towards its carrying capacity without a cap, and below 0 a cell above its "
                         "capacity grows away from it",
                     1e29, "at most 1e29: " + model + " computes its growth (r + 1) x / (r x / K + 1)" + beyondSingle};
            break;
        case Update::MMap:
        case Update::MMapLDD:
            bound = {-1, false,
                     "above -1: " + model +
                         " grows a cell towards its carrying capacity, capped at it, and at -1 or below the count "
                         "becomes undefined or negative",
                     1e29, "at most 1e29: " + model + " computes its growth (r + 1) x / (r x / K + 1)" + beyondSingle};
            break;
        case Update::CompetitionDensityDependant:
        case Update::CompetitionSharedCapacity:
        case Update::CompetitionStochasticMigration:
        case Update::CompetitionLDD:
            keys.push_back("GrowthRate_P2");
            bound = {0, true,
                     "0 or more: " + model +
                         " grows each population logistically towards its carrying capacity, and below 0 a cell "
                         "above its capacity grows away from it",
                     1e19,
                     "at most 1e19: " + model + " computes its logistic growth (1 + r (K - x - a x') / K) x" +
                         beyondSingle};
            break;
        default: return;  // no growth
    }
    for (const char* key : keys) {
        if (!settings.parameterExists(key)) continue;  // missing: raised where the growth reads it
        const double r = settings.getdoubleParameter(key, true);
        if (bound.lowIncluded ? r < bound.low : r <= bound.low) settings.refuseValue(key, bound.lowRule);
        if (r > bound.high) settings.refuseValue(key, bound.highRule);
    }
}

// Frees the lattice table however the run ends.
struct LatticeTable {
    ~LatticeTable() { releaseMigrationRateByGeneration(); }
};

}  // namespace

void UpdateCurrentTime() { CurrentTime += GlobalSettings->getintParameter("GenerationTime", true); }

bool World::readyToRun() {
    if (lastBuildSucceeded && builtLayers == NumLayers && builtEndTime == Settings.getintParameter("EndTime", true))
        return true;
    logFile << "ERROR{World::SimulateWorld}: the world must be built again before it is simulated (its last build "
               "failed or never ran, or the settings read since give it another number of layers or of "
               "generations)"
            << std::endl;
    Observer->messageBox("The world must be built again before it can be simulated.", "ERROR: simulating the world");
    return false;
}

bool World::refuseOnOneLayer(int model, const char* operation) {
    if (!needsTwoLayers(model) || NumLayers > 1) return false;
    logFile << "ERROR{" << operation << "}: the demographic model " << model
            << " needs two populations (DoublePopulationMode=1 in the settings file)" << std::endl;
    Observer->messageBox(my_string("The demographic model ") + decimalText(model) +
                             " needs two populations: set DoublePopulationMode=1 in the settings file.",
                         "ERROR: demographic model ID ");
    return true;
}

bool World::StoreStatesInHistory(const int& layer) {
    const bool emigrants = !isDiffusion(Settings.getintParameter("ChosenDemographicModel", true));
    for (cell* c : UsableCells) {
        StateOfDemes* h = c->history;
        h->cellCol = c->col;
        h->cellRow = c->row;
        const int count = c->states[layer]._N_POP;
        if (!h->layers[layer].individuals.keeps(count)) refuseShortIndividuals(*c, layer, count);
        h->layers[layer].individuals.set(count, CurrentGeneration);
        if (emigrants) StateDataBase->recordEmigrants(CurrentGeneration, c, layer, 0, 0, 0, 0);
        if (NumLayers > 1) StateDataBase->setMigrBetweenDemes(CurrentGeneration, c, layer, 1 - layer, 0);
    }
    return true;
}

bool World::switchConversionTables(std::array<int, NumConversionLists>& position) {
    for (int k = 0; k < NumConversionLists; ++k) {
        ConversionList list = conversionList(k);
        if (list.layer >= NumLayers) break;
        int& at = position[k];
        if (at >= list.count || CurrentGeneration - 1 != list.generations[at]) continue;
        Settings.mapParameter[list.setting] = list.files[at];
        if (!readConversionTable(list.kind, list.layer)) return false;
        if (list.kind == TableKind::K)
            for (cell* c : UsableCells) c->states[list.layer].K = vegetationK(list.layer, c->presentVegetation);
        if (list.kind == TableKind::F && !computeInitialFNonStochastic(list.layer)) return false;
        ++at;
    }
    return true;
}

namespace {

std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Why the explicit diffusion scheme cannot use the frictions frictionOf(cell,
// layer) of the cells that take part (a capacity above 0): "" when it can.
// A friction must be a finite number of 0 or more (below 0 the scheme moves
// individuals up the gradient), and the largest must keep D x 10/3 within 1:
// beyond it the scheme sends to the eight neighbours more than a cell holds
// and the counts run out of their range.
template <class FrictionOf>
std::string diffusionProblem(const World& world, FrictionOf frictionOf) {
    const bool lgm = world.Settings.hasLGMVegetation != 0;
    double largest = 0;
    for (int layer = 0; layer < NumLayers; ++layer)
        for (const cell* c : world.UsableCells) {
            if (c->states[layer].K <= 0) continue;
            const float F = frictionOf(*c, layer);
            if (std::isfinite(F) && F >= 0) {
                largest = std::max(largest, static_cast<double>(F));
                continue;
            }
            return "the cell at row " + std::to_string(c->row + 1) + ", column " + std::to_string(c->col + 1) +
                   " (vegetation " + std::to_string(lgm ? c->lgmVegetation : c->presentVegetation) + ")" +
                   (NumLayers > 1 ? " has in P" + std::to_string(layer + 1) : std::string(" has")) +
                   " the friction " + numberText(F) +
                   ", and the diffusion needs a finite friction of 0 or more (a vegetation type that the friction "
                   "table does not list has -1)";
        }
    const double size = world.Settings.gridHeader.cellsize;
    const double D = largest * 1000 / (size * size * 0.000001);
    if (D * 10.0 / 3.0 <= 1.0) return "";
    return "with a cell size of " + std::to_string(size) + " and a friction up to " + std::to_string(largest) +
           " its diffusion coefficient is " + std::to_string(D) + ", and D x 10/3 must not exceed 1";
}

}  // namespace

namespace {

bool takesMMapRates(Update u) {
    return u == Update::MMap || u == Update::MMapLDD || u == Update::CompetitionStochasticMigration ||
           u == Update::CompetitionLDD;
}

// Where the frictions of a layer come from, for a message.
std::string frictionOrigin(const TSettings& s, int layer) {
    const auto named = [&](const char* key) {
        std::string text = "'";
        text += s.getParameter(key, false).c_str();
        text += "' of ";
        return text + key;
    };
    const char* table = layer == 0 ? "Veg2FFile" : "Veg2F_P2_File";
    std::string origin;
    if (!s.parameterExists("FrictionChoice"))
        origin = "0.5 in every cell (no FrictionChoice)";
    else
        switch (s.getintParameter("FrictionChoice", false)) {
            case 0: origin = "the friction table " + named(table); break;
            case 1: origin = "the roughness map " + named("RoughnessTopoFile"); break;
            default:
                origin = "the mean of the roughness map " + named("RoughnessTopoFile") + " and the friction table " +
                         named(table);
        }
    for (const char* factor : {"CoastFrictionChangeFactor", "RiverFrictionChangeFactor"})
        if (s.parameterExists(factor)) origin += std::string(", times ") + factor + " where it applies";
    return origin;
}

// Why a model that shares migrants by friction weights, or takes its rates
// from the m-map's tables, cannot move them as it should: "" when it can.
// A neighbour whose friction is not strictly between 0 and 1 receives no
// migrant, and a cell whose m-map value has no rates in the table sends
// none: either would wall the population in, unseen.
std::string migrationProblem(const World& world, const DispatchRow& row) {
    if (row.update == Update::Unknown || row.update == Update::Diffusion) return "";
    const TSettings& s = world.Settings;
    const bool lgm = s.hasLGMVegetation != 0;
    const auto at = [](const cell& c) {
        return "row " + std::to_string(c.row + 1) + ", column " + std::to_string(c.col + 1);
    };
    for (int layer = 0; layer < NumLayers; ++layer) {
        const std::string population = NumLayers > 1 ? "P" + std::to_string(layer + 1) + " " : std::string();
        if (takesMMapRates(row.update)) {
            const char* table = layer == 0 ? "Veg2mFile" : "Veg2m_P2_File";
            const std::string takes = "it takes the migration rates of " +
                                      (population.empty() ? std::string("a cell") : population + "in a cell") +
                                      " from the table of its m-map value";
            if (!s.parameterExists("mMapFile")) return takes + ", but mMapFile is not given";
            if (!s.parameterExists(table)) return takes + ", but " + table + " is not given";
            std::set<int> missing;
            const cell* first = nullptr;
            for (const cell* c : world.UsableCells)
                if (c->states[layer].K > 0 && world.vegetationM(layer, c->mMapId)[0] < 0) {
                    missing.insert(c->mMapId);
                    if (!first) first = c;
                }
            if (first) {
                std::string ids;
                for (int id : missing) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
                return takes + ", and the migration table '" + s.getParameter(table, true).c_str() + "' of " + table +
                       " gives no rates to the m-map values " + ids + " of cells with a capacity (the first at " +
                       at(*first) + ")";
            }
        }
        // The frictions that stop migrants, one example cell each.
        struct Stop {
            int vegetation;
            float friction;
            const cell* first;
        };
        std::vector<Stop> stops;
        for (const cell* c : world.UsableCells) {
            const State& st = c->states[layer];
            if (st.K <= 0 || (st.F > 0 && st.F < 1)) continue;
            const int v = lgm ? c->lgmVegetation : c->presentVegetation;
            bool known = false;
            for (const Stop& stop : stops) known = known || (stop.vegetation == v && stop.friction == st.F);
            if (!known && stops.size() < 5) stops.push_back({v, st.F, c});
        }
        if (stops.empty()) continue;
        std::string cells;
        for (const Stop& stop : stops)
            cells += (cells.empty() ? "" : "; ") + numberText(stop.friction) + " in cells of the vegetation " +
                     std::to_string(stop.vegetation) + " (the first at " + at(*stop.first) + ")";
        return "a cell whose friction is not strictly between 0 and 1 receives no migrant, and " +
               (population.empty() ? std::string("the friction is ") : population + "has the friction ") + cells +
               ", from " + frictionOrigin(s, layer);
    }
    return "";
}

}  // namespace

bool World::refuseUnusableMigration(const std::string& when) {
    if (!Settings.parameterExists("ChosenDemographicModel")) return false;
    const int model = Settings.getintParameter("ChosenDemographicModel", true);
    const std::string problem = migrationProblem(*this, dispatchRow(model));
    if (problem.empty()) return false;
    const std::string text = "The demographic model " + std::to_string(model) + " " + when + ": " + problem;
    logFile << "ERROR{World::SimulateWorld}: " << text << std::endl;
    Observer->messageBox(text.c_str(), "ERROR: demographic model ID ");
    return true;
}

bool World::refuseDiffusion(const std::string& when, const std::string& problem) {
    if (problem.empty()) return false;
    const std::string text =
        "The diffusion model " + std::to_string(Settings.getintParameter("ChosenDemographicModel", true)) + " " + when +
        ": " + problem;
    logFile << "ERROR{World::SimulateWorld}: " << text << std::endl;
    Observer->messageBox(text.c_str(), "ERROR: demographic model ID ");
    return true;
}

bool World::refuseDiffusionNow(const std::string& when) {
    return refuseDiffusion(when, diffusionProblem(*this, [](const cell& c, int layer) { return c.states[layer].F; }));
}

bool World::refuseUnstableDiffusion() {
    if (!Settings.parameterExists("ChosenDemographicModel")) return false;
    if (!isDiffusion(Settings.getintParameter("ChosenDemographicModel", true))) return false;
    if (refuseDiffusionNow("cannot work on this world")) return true;
    // Every friction table the lists bring in later, as the switch computes
    // the frictions from it (the vegetation, or its mean with the roughness).
    const int choice = Settings.parameterExists("FrictionChoice") ? Settings.getintParameter("FrictionChoice", false) : -1;
    if (choice != 0 && choice != 2) return false;
    const bool lgm = Settings.hasLGMVegetation != 0;
    for (int layer = 0; layer < NumLayers && layer < conversionTableLayers(); ++layer) {
        ConversionList list = conversionList(3 * layer + static_cast<int>(TableKind::F));
        std::vector<float> table = Veg2F[layer];
        for (int e = 1; e < list.count; ++e) {
            const std::string when = std::string("cannot work with the friction table '") + list.files[e].c_str() +
                                     "' that the list of " + list.setting + " brings in after generation " +
                                     std::to_string(list.generations[e]);
            if (!IOUtils.readConversionTable_for_F(list.files[e], table))
                return refuseDiffusion(when, "it cannot be read");
            const auto frictionOf = [&](const cell& c, int l) {
                if (l != layer) return c.states[l].F;
                const int id = lgm ? c.lgmVegetation : c.presentVegetation;
                const float v = id >= 0 && id < static_cast<int>(table.size()) ? table[id] : -1.0f;
                return choice == 0 ? v : (std::fabs(c.roughness) + v) * 0.5f;
            };
            if (refuseDiffusion(when, diffusionProblem(*this, frictionOf))) return true;
        }
    }
    return false;
}

bool World::SimulateWorld(float& seconds) {
    if (!readyToRun()) return false;
    if (Settings.parameterExists("ChosenDemographicModel")) {
        const int model = Settings.getintParameter("ChosenDemographicModel", false);
        if (refuseOnOneLayer(model, "World::SimulateWorld")) return false;
        checkGrowthRates(Settings, dispatchRow(model));
        checkDispersalKernels(Settings, dispatchRow(model));
        if (refuseUnusableMigration("cannot work on this world")) return false;
    }
    // Generation 0 of this run is stored before the loop starts counting:
    // a further run must not write it over the last run's last generation.
    CurrentGeneration = 0;
    PopulationVector& sources = IOUtils.PopVector;
    sources.nextSource = 0;
    if (!UpdateSources()) return false;
    SortSourcesByExpansionTime();
    if (!GoOnWithoutUnplacedSources()) return false;
    CheckSource(0);
    for (int layer = 0; layer < NumLayers; ++layer) StoreStatesInHistory(layer);

    std::array<int, NumConversionLists> position;
    position.fill(1);
    int sinceVegetationChange = 0, sinceCoastAdaptation = 0, progress = 0;
    bool coastAdapted = false;
    LatticeTable lattice;
    if (UseEfficientLattice) buildMigrationRateByGeneration();
    const double start = processorMilliseconds();
    CurrentGeneration = 0;
    if (!FreshBuild) {
        // A further run starts from where the last one ended.
        for (cell* c : UsableCells)
            for (int layer = 0; layer < NumLayers; ++layer) {
                State& s = c->states[layer];
                const int K = s.K;
                const float F = s.F;
                s = State();
                s.K = K;
                s.F = F;
                s._N_POP = c->history->layers[layer].individuals.get(0);
            }
        if (Settings.parameterExists("CoastAdaptationDuration")) BeginCoastAdaptation();
        // What the last run recorded of moves between layers and far is
        // not this run's.
        StateDataBase->forgetMoves();
    }
    if (Settings.hasLGMVegetation && !applyClimate(true)) return false;
    // The diffusion scheme works only on the frictions it checked: those a
    // climate step or a table switch brings are checked as they come.
    const bool diffusion = isDiffusion(Settings.getintParameter("ChosenDemographicModel", true));
    if (diffusion && Settings.hasLGMVegetation && refuseDiffusionNow("cannot start with the climate of its first generation"))
        return false;
    if (Settings.hasLGMVegetation && refuseUnusableMigration("cannot start with the climate of its first generation"))
        return false;

    while (Settings.getintParameter("EndTime", true) > CurrentGeneration) {
        ++CurrentGeneration;
        UpdateCurrentTime();
        bool changed = false;
        if (Settings.hasLGMVegetation) {
            sinceVegetationChange += Settings.getintParameter("GenerationTime", true);
            if (Settings.getintParameter("DynamicVegetationChangeTime", false) <= sinceVegetationChange) {
                sinceVegetationChange = 0;
                if (!applyClimate(false)) return false;
                changed = true;
            }
        }
        const std::array<int, NumConversionLists> before = position;
        if (!switchConversionTables(position)) return false;
        changed = changed || position != before;
        if (diffusion && changed &&
            refuseDiffusionNow("cannot go on at generation " + std::to_string(CurrentGeneration)))
            return false;
        if (changed && refuseUnusableMigration("cannot go on at generation " + std::to_string(CurrentGeneration)))
            return false;
        if (Settings.parameterExists("CoastAdaptationDuration") && !coastAdapted) {
            sinceCoastAdaptation += Settings.getintParameter("GenerationTime", true);
            if (Settings.getintParameter("CoastAdaptationDuration", false) <= sinceCoastAdaptation) {
                EndCoastAdaptation();
                coastAdapted = true;
            }
        }
        Observer->processMessages();
        if (!IterateCells()) return false;
        if (10 * ++progress >= Settings.getintParameter("EndTime", true)) {
            progress = 0;
            Observer->progressStepBy(Observer->progressMaximum() / 10);
            if (Observer->outputsViewerExists()) Observer->setDisplTime(decimalText(CurrentGeneration));
        }
        if (CurrentGeneration > 0 && sources.nextSource < Settings.numberOfSources) CheckSource(CurrentGeneration);
    }

    seconds = static_cast<float>((processorMilliseconds() - start) * 0.001);
    logFile << "Duration of SimulateWorld function: " << seconds << " sec.\n";
    releaseMigrationRateByGeneration();
    Observer->setProgressPosition(Observer->progressMaximum());
    Observer->setSimulDurationCaption(decimalText(static_cast<int>(seconds)));
    Observer->enableGenerateDensityBitmapButton();
    FreshBuild = false;
    return true;
}

// The closing step of one cell and layer: the balance applied (added, or for
// the diffusion models made the count), the first arrival marked and the
// count stored.
struct World::Closing {
    int layer;
    State::BalanceForm form;
    StateDB::CountRow individuals;

    void operator()(cell& c) const {
        const int v = c.states[layer].add_BilanMigr_to_N(c, form, layer);
        if (v > 0) c.colonized = true;
        if (!individuals.keeps(v)) refuseShortIndividuals(c, layer, v);
        individuals.set(c, v);
    }
};

// The closing steps of every layer of a cell, layer by layer.
static_assert(cell::MaxLayers == 2);
struct World::ClosingOfLayers {
    std::array<Closing, cell::MaxLayers> layers;
    int count;

    void operator()(cell& c) const {
        layers[0](c);
        if (count > 1) layers[1](c);
    }
};

template <class Apply, class Close>
void World::updateCells(int layer, UpdateWhen when, Apply update, const Close* closing, bool farAhead) {
    const std::size_t n = UsableCells.size();
    std::size_t closed = 0;
    // Far targets lie mostly within two rows of their sender: the cells
    // two rows ahead are fetched before the walk reaches them.
    const std::size_t ahead = farAhead ? 2 * static_cast<std::size_t>(NumCols) + 3 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        cell* c = UsableCells[i];
        if (ahead && i + ahead < n) {
            const char* next = reinterpret_cast<const char*>(UsableCells[i + ahead]);
            // Its links, flags and states: its first three cache lines.
            for (int line = 0; line < 3; ++line) __builtin_prefetch(next + 64 * line, 1);
        }
        // Nobody from this row on sends to a cell two rows up, nor reads it.
        if (closing)
            while (closed < i && UsableCells[closed]->row + 1 < c->row) (*closing)(*UsableCells[closed++]);
        CurrentCell = c;
        const State* s = c->states;
        if (when == UpdateWhen::Always || s[layer]._N_POP > 0 ||
            (when == UpdateWhen::EitherLayerPopulated && (s[0]._N_POP > 0 || s[1]._N_POP > 0))) {
            update(*c);
        } else {
            StateDataBase->recordEmigrants(CurrentGeneration, c, layer, 0, 0, 0, 0);
        }
    }
    if (closing)
        while (closed < n) (*closing)(*UsableCells[closed++]);
}

bool World::IterateCells() {
    const int model = Settings.getintParameter("ChosenDemographicModel", true);
    const DispatchRow row = dispatchRow(model);
    if (row.update == Update::Unknown) {
        logFile << " Problems with the choice of the demographic model in World::IterateCells()"
                << " --> model " << model << " unknown!" << std::endl;
        Observer->messageBox("The ID of the demographic model is not known!", "ERROR: demographic model ID ");
        return false;
    }
    if (refuseOnOneLayer(model, "World::IterateCells")) return false;
    CellUpdateSettings.forget();
    const State::BalanceForm form = isDiffusion(model) ? State::BalanceForm::Set : State::BalanceForm::Add;
    auto closingOf = [&](int layer) {
        return Closing{layer, form, StateDataBase->sizes(layer, CurrentGeneration)};
    };
    const bool s = row.stochastic, empty = row.emptyWhenNoCapacity;
    const bool coast = row.alongCoast, rivers = row.alongRivers;
    const int mode = row.targetMode;
    const UpdateWhen populated = UpdateWhen::LayerPopulated, either = UpdateWhen::EitherLayerPopulated;
    // The far emigrants of a cell grown to hundreds of millions are drawn
    // one by one: a generation whose growth takes a later cell beyond a
    // count stops before it draws them. The growth draws nothing, and no
    // update of the pass changes another cell's counts.
    if (row.update == Update::CompetitionLDD)
        for (cell* c : UsableCells) c->refuseUnfitCompetitionGrowth();
    std::optional<StateDB::Pass> far;
    if (sendsFar(row.update)) far.emplace(*StateDataBase);
    // A pass of a competing model: every layer's closing in the last one
    // (InLastPass).
    auto competing = [&](int layer, auto update, bool farAhead = false) {
        if (row.closes != Closes::InLastPass || layer != NumLayers - 1) {
            updateCells(layer, either, update, static_cast<const ClosingOfLayers*>(nullptr), farAhead);
            return;
        }
        ClosingOfLayers every{};
        every.count = NumLayers;
        for (int l = 0; l < NumLayers; ++l) every.layers[l] = closingOf(l);
        // A const copy, so that the walk keeps the closings' fields at hand.
        const ClosingOfLayers all = every;
        updateCells(layer, either, update, &all, farAhead);
    };
    for (int layer = 0; layer < NumLayers; ++layer) {
        const Closing fused = closingOf(layer);
        const Closing* closing = row.closes == Closes::InPass ? &fused : nullptr;
        switch (row.update) {
            case Update::FrictionDeterministic:
                updateCells(
                    layer, populated, [&](cell& c) { c.iterateDensity_friction_deterministic(layer); }, closing);
                break;
            case Update::FrictionMultinomial:
                updateCells(
                    layer, populated, [&](cell& c) { c.iterateDensity_friction_multinomial(layer, s); }, closing);
                break;
            case Update::MMap:
                updateCells(
                    layer, populated, [&](cell& c) { c.iterateDensity_mMap(layer, s, empty); }, closing);
                break;
            case Update::MigrationOnly:
                updateCells(
                    layer, populated, [&](cell& c) { c.iterateDensity_migration_only(layer); }, closing);
                break;
            case Update::Diffusion:
                updateCells(
                    layer, UpdateWhen::Always, [&](cell& c) { c.iterateDensity_diffusion(layer, s); }, closing);
                break;
            case Update::FrictionLDD:
                updateCells(
                    layer, populated,
                    [&](cell& c) { c.iterateDensity_friction_LDD(layer, s, coast, rivers, mode); }, closing, true);
                break;
            case Update::MMapLDD:
                updateCells(
                    layer, populated, [&](cell& c) { c.iterateDensity_mMap_LDD(layer, mode); }, closing, true);
                break;
            case Update::CompetitionDensityDependant:
                competing(layer, [&](cell& c) { c.iterateDensity_competition_density_dependant(layer); });
                break;
            case Update::CompetitionSharedCapacity:
                competing(layer, [&](cell& c) { c.iterateDensity_competition_shared_capacity(layer); });
                break;
            case Update::CompetitionStochasticMigration:
                competing(layer, [&](cell& c) { c.iterateDensity_competition_stochastic_migration(layer); });
                break;
            case Update::CompetitionLDD:
                competing(layer, [&](cell& c) { c.iterateDensity_competition_LDD(layer, mode); }, true);
                break;
            case Update::Unknown: break;
        }
    }
    if (far) far->finish();
    // The closing pass after every layer's updates.
    if (row.closes == Closes::After)
        for (int layer = 0; layer < NumLayers; ++layer) {
            const Closing close = closingOf(layer);
            // The cells are apart in memory: each is fetched a few ahead.
            const std::size_t n = UsableCells.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (i + 8 < n) __builtin_prefetch(&UsableCells[i + 8]->states[layer], 1);
                close(*UsableCells[i]);
            }
        }
    return true;
}

}  // namespace tarnwick
