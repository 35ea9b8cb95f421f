#ifndef TARNWICK_CELL_H
#define TARNWICK_CELL_H

#include <memory>

#include "world/state.h"

namespace tarnwick {

class StateOfDemes;

// One grid cell: its place, its eight neighbours (null at the grid edge or
// where no cell is), the map values read for it, its flags, one State per
// layer and its stored history. Made with the layer count NumLayers (1 or 2)
// in force at that moment.
class alignas(64) cell {
public:
    cell();
    ~cell();
    cell(const cell&) = delete;
    cell& operator=(const cell&) = delete;

    // What every generation reads and writes of a cell and its orthogonal
    // neighbours comes first, in the cell's first two cache lines (a cell is
    // aligned to them): a generation then streams two lines a cell. The
    // order of the fields is no caller's concern.
    cell* north = nullptr;  // previous row
    cell* west = nullptr;
    cell* south = nullptr;
    cell* east = nullptr;
    // Owned by StateDB; null until the histories are made.
    StateOfDemes* history = nullptr;
    // Running number among the cells that exist (row by row), the index of
    // its history in StateDB.
    int demeIndex = 0;
    int row = 0, col = 0;
    // May receive migrants (see the coast adaptation).
    bool accessible = true;
    bool colonized = false;
    bool isLand = true;
    bool isCoast = false;
    // One per layer, held in the cell (a world has one or two layers).
    static constexpr int MaxLayers = 2;
    State states[MaxLayers];

    cell* northWest = nullptr;
    cell* northEast = nullptr;
    cell* southWest = nullptr;
    cell* southEast = nullptr;
    bool lddSearchMark = false;
    // Per layer: 1-based number of the source whose origin this is, 0 = none.
    int sourceNumber[MaxLayers] = {};
    // The source whose overflow reached this cell, 0 = none.
    int overflowSource = 0;
    // 1 where the hydrology map holds a value other than its nodata value.
    int hydro = 0;
    float altitude = 0;
    float roughness = 0;
    int presentVegetation = 0;
    int lgmVegetation = 0;
    int mMapId = 0;

    int numLayers() const { return layers; }

    // Stored history (0 before the histories exist or outside them); a
    // 16-bit count reads back sign-extended.
    int getDensity(const int& generation, const int& layer) const;
    int getImmigrantsFromNorth(const int& generation, const int& layer) const;
    int getImmigrantsFromSouth(const int& generation, const int& layer) const;
    int getImmigrantsFromEast(const int& generation, const int& layer) const;
    int getImmigrantsFromWest(const int& generation, const int& layer) const;
    // The four immigrant counts, each taken only where that neighbour exists
    // and is land.
    int getTotalImmigrants(const int& generation, const int& layer) const;
    // First generation 0 .. EndTime holding individuals; -1 when none.
    int getArrivalTime(const int& layer) const;
    // First generation holding at least threshold individuals; -1 when none
    // or when threshold < 1.
    int getArrivalTime(int threshold, const int& layer) const;
    // An orthogonal neighbour is missing.
    bool isBorderCell() const;

    // Puts count individuals of a source here up to the capacity and passes
    // the rest on, shared among the orthogonal neighbours (the drawn
    // direction takes the remainder), walking on until all are placed. A
    // capacity below 0 counts as 0. What finds no free capacity in the
    // cells reachable from here is dropped with a log line. Always true.
    bool placeSourceWithOverflow(int count, int sourceNumber, const int& layer);

    // The cell updates of one layer for one generation (cell_updates.cpp).
    // Each grows the layer's population and sends emigrants to the
    // orthogonal neighbours through the migration balances (BilanMigr) of
    // sender and receivers, recording them as the receivers' immigrants at
    // CurrentGeneration; the generation's closing pass applies the
    // balances. True when the update ran to its end, false at its early
    // exits (where it records zero emigrants).
    //
    // Beverton-Holt growth, emigrants E = n m shared by friction weights
    // (neighbours of friction strictly between 0 and 1, weight 1/F) by
    // floor with carried fractions; only accessible neighbours receive.
    bool iterateDensity_friction_deterministic(const int& layer);
    // The same with a Poisson draw of the grown count and of E (cut to the
    // count) when stochastic, E shared by sequential binomial draws.
    bool iterateDensity_friction_multinomial(const int& layer, bool stochastic);
    // Growth capped at K, then per direction the m-map rate of the cell's
    // mMapId times the count (floor, or Poisson when stochastic), to
    // neighbours the rate toward is above 0; emigrants beyond the count are
    // taken back from east, west, north, then south. A cell of capacity not
    // above 0 is emptied when emptyWhenNoCapacity, else left alone.
    bool iterateDensity_mMap(const int& layer, bool stochastic, bool emptyWhenNoCapacity);
    // Growth plus diffusion flows from the eight neighbours, the whole next
    // count going into BilanMigr (the closing pass sets the count to it).
    // D = F 1000 / (s^2 1e-6): with the cell size s in metres, s^2 1e-6 is
    // the cell's area in km^2 and F, the cell's friction, the diffusion
    // coefficient in thousands of km^2 a generation. Flows are
    // trunc(w D (N_neighbour - N)) with w = 2/3 orthogonally and 1/6
    // diagonally, from neighbours of capacity above 0. Records no
    // emigrants; always false.
    bool iterateDensity_diffusion(const int& layer, bool stochastic);
    // No growth: the count becomes K, then a Poisson number of emigrants of
    // mean K m is shared as in the multinomial update (taken back as in the
    // m-map update when it exceeds K).
    bool iterateDensity_migration_only(const int& layer);

    // With long-distance dispersal (cell_updates_ldd.cpp): of the emigrants
    // E, a binomial number L of share LDDProportion leaves for far targets
    // (each found by chooseLDDTarget with targetMode); a target's balance
    // gains it and its history records the pair (this cell, 1).
    //
    // The friction update (deterministic, or stochastic as the multinomial
    // one, both with the accessible test) with L drawn from E; the pool
    // E - placed is then shared among the neighbours, so an emigrant without
    // a target may still go to a neighbour. A coastal cell (alongCoast) or a
    // river cell (alongRivers) takes the share LDDProportionCoast and walks
    // along the coast (or river) for its targets.
    bool iterateDensity_friction_LDD(const int& layer, bool stochastic, bool alongCoast, bool alongRivers,
                                     int targetMode);
    // The stochastic m-map update (accessible neighbours, no test on the
    // rates) with L drawn from T = n (sum of the rates); the Poisson draws
    // toward the neighbours run only when T - placed is at least 1.
    // Emigrants without a target are lost. The neighbours' numbers are
    // trimmed as in the m-map update so that they and L never exceed n. A
    // cell of capacity not above 0 is emptied.
    bool iterateDensity_mMap_LDD(const int& layer, int targetMode);

    // Two populations in one cell (cell_updates_competition.cpp; the world
    // has two layers). The layer-0 call first mixes the two (2 N0 N1 /
    // (N0 + N1)^2 of each, times MigrRate_P1_to_P2 or MigrRate_P2_to_P1,
    // pass to the other layer, the fractions carried; recorded in the
    // history), then grows both logistically toward their capacities, then
    // sends P1's emigrants; the layer-1 call sends P2's emigrants from what
    // the layer-0 call left. Neighbours take part with a capacity above 0
    // and a friction strictly between 0 and 1 (no accessible test);
    // emigrants beyond the count they leave are taken back from east, west,
    // north, then south.
    //
    // Each grows toward its own capacity; E = trunc(Q m) (MigrationRate, or
    // MigrationRate_P2 for layer 1) shared by friction weights with carries.
    bool iterateDensity_competition_density_dependant(const int& layer);
    // The same with the growth of each limited by the sum of both.
    bool iterateDensity_competition_shared_capacity(const int& layer);
    // Shared capacity; per neighbour whose m-map rate toward it is above 0 a
    // Poisson number of mean Q times that rate, when Q times the sum of the
    // four rates is at least 1. A layer of capacity not above 0 is emptied.
    bool iterateDensity_competition_stochastic_migration(const int& layer);
    // The same with a binomial share LDDProportion of Q times the rates sent
    // far by chooseLDDTarget with targetMode; those without a target are
    // lost, and the neighbours' numbers are trimmed to leave room for them.
    bool iterateDensity_competition_LDD(const int& layer, int targetMode);
    // Raises, as the layer-0 call of iterateDensity_competition_LDD would,
    // when the admixture or the growth of this generation takes a count of
    // the cell beyond an int; changes nothing. Asked of every cell before
    // the generation sends anybody far, so that such a run stops before
    // the far emigrants of the cells before it are drawn.
    void refuseUnfitCompetitionGrowth();

private:
    int stored(int series, int generation, int layer) const;
    // Places what fits of count here; gives the number placed.
    int placeHere(int count, int layer);
    long long reachableFreeCapacity(int layer);

    int layers;
};

}  // namespace tarnwick

#endif
