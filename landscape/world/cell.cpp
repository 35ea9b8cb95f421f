/*
 * Answers questions about a cell's stored history and places the individuals of a source on the
 * grid. The getters of densities and immigrants all go through stored, and totals and arrival
 * times are built on them. Placement works on the current counts in states instead:
 * placeSourceWithOverflow keeps a stack of cells to serve, fills each through placeHere and shares
 * the rest among its neighbours, while reachableFreeCapacity supplies the bound that ends the
 * walk.
 */
#include "world/cell.h"

#include <unordered_set>
#include <vector>

#include "world/globals.h"
#include "world/log_file.h"
#include "world/random_numbers.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

namespace {

enum Series { Individuals, FromNorth, FromSouth, FromEast, FromWest };

// Any value other than the four directions gives the individuals.
const TimeStoFull& seriesOf(const StatesOfCell& history, int series) {
    switch (series) {
        case FromNorth: return history.immigrantsFromNorth;
        case FromSouth: return history.immigrantsFromSouth;
        case FromEast: return history.immigrantsFromEast;
        case FromWest: return history.immigrantsFromWest;
        default: return history.individuals;
    }
}

// The last generation a history holds: EndTime, or the stored length when
// no settings are in reach.
int lastGeneration(const StateOfDemes* history) {
    if (GlobalSettings) return GlobalSettings->getintParameter("EndTime", true);
    // A stored length of 101 makes 100 the last generation. The -1 for a history without layers
    // keeps the arrival loops from running at all.
    return history->numLayers() > 0 ? history->layers[0].individuals.getLength() - 1 : -1;
}

}  // namespace

cell::cell() : layers(NumLayers) {}

cell::~cell() { releaseMigrationRateByGeneration(); }

int cell::stored(int series, int generation, int layer) const {
    // Covers a missing history and a layer out of range; the generation is passed to get
    // unchecked.
    if (history == nullptr || layer < 0 || layer >= history->numLayers()) return 0;
    return seriesOf(history->layers[layer], series).get(generation);
}

int cell::getDensity(const int& generation, const int& layer) const { return stored(Individuals, generation, layer); }
int cell::getImmigrantsFromNorth(const int& generation, const int& layer) const {
    return stored(FromNorth, generation, layer);
}
int cell::getImmigrantsFromSouth(const int& generation, const int& layer) const {
    return stored(FromSouth, generation, layer);
}
int cell::getImmigrantsFromEast(const int& generation, const int& layer) const {
    return stored(FromEast, generation, layer);
}
int cell::getImmigrantsFromWest(const int& generation, const int& layer) const {
    return stored(FromWest, generation, layer);
}

int cell::getTotalImmigrants(const int& generation, const int& layer) const {
    int total = 0;
    if (north && north->isLand) total += getImmigrantsFromNorth(generation, layer);
    if (south && south->isLand) total += getImmigrantsFromSouth(generation, layer);
    if (west && west->isLand) total += getImmigrantsFromWest(generation, layer);
    if (east && east->isLand) total += getImmigrantsFromEast(generation, layer);
    return total;
}

int cell::getArrivalTime(const int& layer) const {
    // Has to precede lastGeneration, which may dereference the history.
    if (history == nullptr) return -1;
    const int last = lastGeneration(history);
    for (int g = 0; g <= last; ++g)
        if (getDensity(g, layer) > 0) return g;
    return -1;
}

int cell::getArrivalTime(int threshold, const int& layer) const {
    // A threshold below 1 would be met by an empty cell at generation 0, so it is turned away.
    if (threshold < 1 || history == nullptr) return -1;
    const int last = lastGeneration(history);
    for (int g = 0; g <= last; ++g)
        if (getDensity(g, layer) >= threshold) return g;
    return -1;
}

bool cell::isBorderCell() const { return !east || !west || !north || !south; }

int cell::placeHere(int count, int layer) {
    State& s = states[layer];
    const int capacity = s.K > 0 ? s.K : 0;
    int placed = 0;
    // A count below 1 is replaced, not added to, so a negative one cannot make extra room.
    if (s._N_POP < 1) {
        placed = count < capacity ? count : capacity;
        s._N_POP = placed;
    } else if (s._N_POP < capacity) {
        // With capacity 100, 70 present and 50 coming, room is 30: 30 are placed and the caller
        // keeps 20. A full cell takes none and gives 0.
        int room = capacity - s._N_POP;
        placed = count > room ? room : count;
        s._N_POP += placed;
    }
    return placed;
}

// Walks the orthogonal links from this cell, through full cells too, and sums the free room. The
// sum is a long long because many int capacities may exceed an int.
long long cell::reachableFreeCapacity(int layer) {
    std::unordered_set<cell*> seen{this};
    std::vector<cell*> todo{this};
    long long total = 0;
    while (!todo.empty()) {
        cell* c = todo.back();
        todo.pop_back();
        const State& s = c->states[layer];
        const int capacity = s.K > 0 ? s.K : 0;
        // Has to count room by the same cases as placeHere, or the bound in
        // placeSourceWithOverflow would not match what can really be placed.
        total += s._N_POP < 1 ? capacity : (s._N_POP < capacity ? capacity - s._N_POP : 0);
        // insert reports true only for a cell not met before, so each is counted once and the walk
        // ends despite the links leading back.
        for (cell* next : {c->north, c->east, c->south, c->west})
            if (next && seen.insert(next).second) todo.push_back(next);
    }
    return total;
}

bool cell::placeSourceWithOverflow(int count, int source, const int& layer) {
    struct Pending {
        cell* target;
        int count;
    };
    if (layer < 0 || layer >= layers) return true;
    std::vector<Pending> pending{{this, count > 0 ? count : 0}};
    long long freeLeft = -1;  // reachable free capacity, once overflow starts
    long long dropped = 0;
    while (!pending.empty()) {
        Pending p = pending.back();
        pending.pop_back();
        cell& here = *p.target;
        // Set even when nothing is placed, so a cell that was handed a share of 0 is marked as
        // well.
        here.overflowSource = source;
        int placed = here.placeHere(p.count, layer);
        int left = p.count - placed;
        if (freeLeft >= 0) freeLeft -= placed;
        if (left <= 0) continue;
        // Worked out once, at the first leftover, after this cell has taken its part. From then on
        // each placement is subtracted above, which spares a new walk over the grid for every
        // cell.
        if (freeLeft < 0) freeLeft = here.reachableFreeCapacity(layer);

        cell* around[4] = {here.north, here.east, here.south, here.west};
        int neighbours = 0;
        for (cell* c : around)
            if (c) ++neighbours;
        // Without neighbours the division below would be by zero and the draw would never end.
        // With freeLeft at 0 the leftovers would be passed around for ever.
        if (neighbours == 0 || freeLeft == 0) {
            // Nothing reachable can take them: neither these nor any still
            // on their way.
            dropped += left;
            for (const Pending& q : pending) dropped += q.count;
            pending.clear();
            break;
        }
        // 10 left and 3 neighbours give a share of 3 and a rest of 1, so the drawn direction
        // receives 4.
        int share = left / neighbours, rest = left % neighbours;
        long d;
        // Repeats until the direction has a neighbour. It draws even when rest is 0, so skipping
        // it then would shift all later random numbers of the run.
        do d = rand_long(4);
        while (around[d] == nullptr);
        // Last pushed is placed first: north, east, south, west.
        for (int k = 3; k >= 0; --k)
            if (around[k]) pending.push_back({around[k], share + (k == d ? rest : 0)});
    }
    if (dropped > 0)
        logFile << "WARNING{cell::placeSourceWithOverflow}: source " << source << " could not place " << dropped
                << " individuals, no reachable cell has room for them" << std::endl;
    return true;
}

}  // namespace tarnwick
