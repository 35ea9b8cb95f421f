#ifndef TARNWICK_STATE_DB_H
#define TARNWICK_STATE_DB_H

#include <memory>
#include <vector>

#include "world/my_array_as_vector.h"
#include "world/time_sto.h"

namespace tarnwick {

class cell;
class World;

// Long-distance migrants that reached a cell in one generation from one
// sending cell.
struct MigrantPair {
    cell* source;
    int count;
};
using MigrantPairList = std::vector<MigrantPair>;

// The history of one layer in one cell, for generations 0 .. EndTime.
class StatesOfCell {
public:
    TimeStoFull individuals;
    TimeStoFull immigrantsFromNorth;
    TimeStoFull immigrantsFromSouth;
    TimeStoFull immigrantsFromEast;
    TimeStoFull immigrantsFromWest;

    // The five series, in the order north, south, east, west, individuals.
    bool allocate(int generations, bool useShort);

    // The long-distance migrants received in a generation, in the order
    // recorded; an empty list where none was recorded. The lists take no
    // room until a first pair is recorded.
    const MigrantPairList& longDistanceImmigrants(int generation) const;
    // Appends a pair; a generation outside the stored ones throws
    // std::out_of_range.
    void recordLongDistanceImmigrants(int generation, cell* source, int count);

private:
    int generationsStored = 0;
    std::vector<std::unique_ptr<MigrantPairList>> longDistance;
};

// The history of one cell: one StatesOfCell per layer and, with several
// layers, a series per ordered pair of layers of the individuals that moved
// between them inside the cell. Keeps the layer count it was made with.
class StateOfDemes {
public:
    // With the layer count NumLayers in force.
    explicit StateOfDemes(cell* owner);
    StateOfDemes(const StateOfDemes&) = delete;
    StateOfDemes& operator=(const StateOfDemes&) = delete;

    std::unique_ptr<StatesOfCell[]> layers;
    // (n - 1) n series, n the layer count; none with one layer.
    std::unique_ptr<TimeStoFull[]> migrBetweenDemes;
    // Written by the generation loop; -1 until then.
    int cellCol = -1, cellRow = -1;
    cell* owner;

    int numLayers() const { return layerCount; }
    // Series of the pair (i, j), i != j: i (n-1) + j - 1 when j > i, else
    // i (n-1) + j.
    static int seriesIndex(int i, int j, int n) { return j > i ? i * (n - 1) + j - 1 : i * (n - 1) + j; }

    bool allocate(int generations, bool useShort);

    // i == j logs its line and gives 0 / stores nothing; a pair outside the
    // layers reads 0 and is not stored.
    int get_migrBetweenDemes(const int& i, const int& j, const int& generation) const;
    void set_migrBetweenDemes(const int& i, const int& j, const int& value, const int& generation);

private:
    const TimeStoFull* between(int i, int j) const;
    int layerCount;
};

// The store of the histories of every usable cell, in demeIndex order.
class StateDB {
public:
    explicit StateDB(World* world);
    StateDB(World* world, int rows, int cols);
    StateDB(const StateDB&) = delete;
    StateDB& operator=(const StateDB&) = delete;

    World* world;
    // Owning; limit 1000, growth step 500.
    MY_TIArrayAsVector<StateOfDemes> histories;
    int numRows = 0, numCols = 0;

    // The history at demeIndex k.
    StateOfDemes* operator[](long k) const { return histories[k]; }
    long count() const { return histories.count(); }

    // Allocates every series of every history for generations + 1 entries,
    // in 16 bits when AllowShortIntForNumberOfIndividuals is 1 in
    // GlobalSettings. False at the first series that cannot be had.
    bool allocateStateStores(const int& generations);

    // What c sent to each neighbour, as that neighbour's immigrants from c's
    // side; a missing neighbour is skipped.
    void recordEmigrants(const int& generation, cell* c, const int& layer, const int& toNorth, const int& toSouth,
                         const int& toEast, const int& toWest);
    // Appends (source, count) to target's long-distance list of that
    // generation and layer.
    void recordMigrantPair(const int& generation, cell* source, cell* target, const int& count, const int& layer);
    void setMigrBetweenDemes(const int& generation, cell* c, const int& i, const int& j, const int& count);
};

}  // namespace tarnwick

#endif
