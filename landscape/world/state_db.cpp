#include "world/state_db.h"

#include <stdexcept>
#include <string>

#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace tarnwick {

bool StatesOfCell::allocate(int generations, bool useShort) {
    for (TimeStoFull* series :
         {&immigrantsFromNorth, &immigrantsFromSouth, &immigrantsFromEast, &immigrantsFromWest, &individuals})
        if (!series->AllocateTimeStoFullMemory(generations, useShort)) return false;
    generationsStored = generations + 1;
    longDistance.clear();
    return true;
}

const MigrantPairList& StatesOfCell::longDistanceImmigrants(int generation) const {
    static const MigrantPairList none;
    if (generation < 0 || static_cast<std::size_t>(generation) >= longDistance.size()) return none;
    const std::unique_ptr<MigrantPairList>& list = longDistance[generation];
    return list ? *list : none;
}

void StatesOfCell::recordLongDistanceImmigrants(int generation, cell* source, int count) {
    if (generation < 0 || generation >= generationsStored)
        throw std::out_of_range("no long-distance list for generation " + std::to_string(generation));
    if (longDistance.empty()) longDistance.resize(generationsStored);
    std::unique_ptr<MigrantPairList>& list = longDistance[generation];
    if (!list) list = std::make_unique<MigrantPairList>();
    list->push_back({source, count});
}

StateOfDemes::StateOfDemes(cell* owner)
    : layers(new StatesOfCell[NumLayers]),
      migrBetweenDemes(NumLayers > 1 ? new TimeStoFull[(NumLayers - 1) * NumLayers] : nullptr),
      owner(owner),
      layerCount(NumLayers) {}

bool StateOfDemes::allocate(int generations, bool useShort) {
    for (int l = 0; l < layerCount; ++l)
        if (!layers[l].allocate(generations, useShort)) return false;
    for (int k = 0; k < (layerCount - 1) * layerCount; ++k)
        if (!migrBetweenDemes[k].AllocateTimeStoFullMemory(generations, useShort)) return false;
    return true;
}

const TimeStoFull* StateOfDemes::between(int i, int j) const {
    if (i < 0 || j < 0 || i >= layerCount || j >= layerCount || layerCount < 2) return nullptr;
    return &migrBetweenDemes[seriesIndex(i, j, layerCount)];
}

int StateOfDemes::get_migrBetweenDemes(const int& i, const int& j, const int& generation) const {
    if (i == j) {
        logFile << "StateOfDemes::get_migrBetweenDemes(const int& i, const int& j): Try to get a migration between "
                   "the same deme (i=j!!!)\n";
        return 0;
    }
    const TimeStoFull* series = between(i, j);
    return series ? series->get(generation) : 0;
}

void StateOfDemes::set_migrBetweenDemes(const int& i, const int& j, const int& value, const int& generation) {
    if (i == j) {
        logFile << "StateOfDemes::set_migrBetweenDemes(const int& i, const int& j): Try to set a migration between "
                   "the same deme (i=j!!!)\n";
        return;
    }
    if (between(i, j)) migrBetweenDemes[seriesIndex(i, j, layerCount)].set(value, generation);
}

StateDB::StateDB(World* world) : world(world), histories(1000, 500) {}

StateDB::StateDB(World* world, int rows, int cols) : world(world), histories(1000, 500), numRows(rows), numCols(cols) {}

bool StateDB::allocateStateStores(const int& generations) {
    bool useShort = GlobalSettings && GlobalSettings->parameterExists("AllowShortIntForNumberOfIndividuals") &&
                    GlobalSettings->getintParameter("AllowShortIntForNumberOfIndividuals", false) == 1;
    for (long k = 0; k < histories.count(); ++k)
        if (!histories[k]->allocate(generations, useShort)) return false;
    return true;
}

namespace {

StatesOfCell* layerHistory(cell* c, int layer) {
    if (c == nullptr || c->history == nullptr || layer < 0 || layer >= c->history->numLayers()) return nullptr;
    return &c->history->layers[layer];
}

}  // namespace

void StateDB::recordEmigrants(const int& generation, cell* c, const int& layer, const int& toNorth,
                              const int& toSouth, const int& toEast, const int& toWest) {
    if (StatesOfCell* h = layerHistory(c->north, layer)) h->immigrantsFromSouth.set(toNorth, generation);
    if (StatesOfCell* h = layerHistory(c->south, layer)) h->immigrantsFromNorth.set(toSouth, generation);
    if (StatesOfCell* h = layerHistory(c->east, layer)) h->immigrantsFromWest.set(toEast, generation);
    if (StatesOfCell* h = layerHistory(c->west, layer)) h->immigrantsFromEast.set(toWest, generation);
}

void StateDB::recordMigrantPair(const int& generation, cell* source, cell* target, const int& count,
                                const int& layer) {
    StatesOfCell* h = layerHistory(target, layer);
    if (h == nullptr) throw std::out_of_range("no long-distance history for layer " + std::to_string(layer));
    h->recordLongDistanceImmigrants(generation, source, count);
}

void StateDB::setMigrBetweenDemes(const int& generation, cell* c, const int& i, const int& j, const int& count) {
    if (c && c->history) c->history->set_migrBetweenDemes(i, j, count, generation);
}

}  // namespace tarnwick
