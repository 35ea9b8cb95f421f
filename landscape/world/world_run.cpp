#include "world/cell.h"
#include "world/efficient_lattice.h"
#include "world/generation_settings.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/world.h"

namespace tarnwick {

namespace {

my_string decimal(int value) {
    my_string text;
    text = value;
    return text;
}

bool isDiffusion(int model) { return model == 77 || model == 78; }

enum class Update { Unknown, FrictionDeterministic, FrictionMultinomial, MMap, MigrationOnly, Diffusion };

// One row of the dispatch table: the update of a model and its arguments.
struct DispatchRow {
    int model;
    Update update;
    bool stochastic;
    bool emptyWhenNoCapacity;
};

constexpr DispatchRow Dispatch[] = {
    {1, Update::FrictionDeterministic, false, false},
    {2, Update::FrictionMultinomial, false, false},
    {3, Update::FrictionMultinomial, true, false},
    {4, Update::FrictionDeterministic, false, false},
    {5, Update::MigrationOnly, false, false},
    {10, Update::MMap, false, false},
    {11, Update::MMap, true, false},
    {12, Update::MMap, false, true},
    {13, Update::MMap, true, true},
    {77, Update::Diffusion, false, false},
    {78, Update::Diffusion, true, false},
};

DispatchRow dispatchRow(int model) {
    for (const DispatchRow& row : Dispatch)
        if (row.model == model) return row;
    return {model, Update::Unknown, false, false};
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

bool World::StoreStatesInHistory(const int& layer) {
    const bool emigrants = !isDiffusion(Settings.getintParameter("ChosenDemographicModel", true));
    for (cell* c : UsableCells) {
        StateOfDemes* h = c->history;
        h->cellCol = c->col;
        h->cellRow = c->row;
        h->layers[layer].individuals.set(c->states[layer]._N_POP, CurrentGeneration);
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

bool World::SimulateWorld(float& seconds) {
    if (!readyToRun()) return false;
    // Generation 0 of this run is stored before the loop starts counting:
    // a further run must not write it over the last run's last generation.
    CurrentGeneration = 0;
    PopulationVector& sources = IOUtils.PopVector;
    sources.nextSource = 0;
    if (!UpdateSources()) return false;
    SortSourcesByExpansionTime();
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
    }
    if (Settings.hasLGMVegetation && !applyClimate(true)) return false;

    while (Settings.getintParameter("EndTime", true) > CurrentGeneration) {
        ++CurrentGeneration;
        UpdateCurrentTime();
        if (Settings.hasLGMVegetation) {
            sinceVegetationChange += Settings.getintParameter("GenerationTime", true);
            if (Settings.getintParameter("DynamicVegetationChangeTime", false) <= sinceVegetationChange) {
                sinceVegetationChange = 0;
                if (!applyClimate(false)) return false;
            }
        }
        if (!switchConversionTables(position)) return false;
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
            if (Observer->outputsViewerExists()) Observer->setDisplTime(decimal(CurrentGeneration));
        }
        if (CurrentGeneration > 0 && sources.nextSource < Settings.numberOfSources) CheckSource(CurrentGeneration);
    }

    seconds = static_cast<float>((processorMilliseconds() - start) * 0.001);
    logFile << "Duration of SimulateWorld function: " << seconds << " sec.\n";
    releaseMigrationRateByGeneration();
    Observer->setProgressPosition(Observer->progressMaximum());
    Observer->setSimulDurationCaption(decimal(static_cast<int>(seconds)));
    Observer->enableGenerateDensityBitmapButton();
    FreshBuild = false;
    return true;
}

template <class Apply>
void World::updateCells(int layer, bool always, Apply update) {
    for (cell* c : UsableCells) {
        CurrentCell = c;
        if (always || c->states[layer]._N_POP > 0)
            update(*c);
        else
            StateDataBase->recordEmigrants(CurrentGeneration, c, layer, 0, 0, 0, 0);
    }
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
    CellUpdateSettings.forget();
    const bool s = row.stochastic, empty = row.emptyWhenNoCapacity;
    for (int layer = 0; layer < NumLayers; ++layer) {
        switch (row.update) {
            case Update::FrictionDeterministic:
                updateCells(layer, false, [&](cell& c) { c.iterateDensity_friction_deterministic(layer); });
                break;
            case Update::FrictionMultinomial:
                updateCells(layer, false, [&](cell& c) { c.iterateDensity_friction_multinomial(layer, s); });
                break;
            case Update::MMap:
                updateCells(layer, false, [&](cell& c) { c.iterateDensity_mMap(layer, s, empty); });
                break;
            case Update::MigrationOnly:
                updateCells(layer, false, [&](cell& c) { c.iterateDensity_migration_only(layer); });
                break;
            case Update::Diffusion:
                updateCells(layer, true, [&](cell& c) { c.iterateDensity_diffusion(layer, s); });
                break;
            case Update::Unknown: break;
        }
    }
    const State::BalanceForm form = isDiffusion(model) ? State::BalanceForm::Set : State::BalanceForm::Add;
    for (int layer = 0; layer < NumLayers; ++layer)
        for (cell* c : UsableCells) {
            const int v = c->states[layer].add_BilanMigr_to_N(*c, form);
            if (v > 0) c->colonized = true;
            c->history->layers[layer].individuals.set(v, CurrentGeneration);
        }
    return true;
}

}  // namespace tarnwick
