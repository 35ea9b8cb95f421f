#ifndef TARNWICK_CELL_H
#define TARNWICK_CELL_H

#include <memory>

#include "world/state.h"

namespace tarnwick {

class StateOfDemes;

// One grid cell: its place, its eight neighbours (null at the grid edge or
// where no cell is), the map values read for it, its flags, one State per
// layer and its stored history. Made with the layer count NumLayers in force
// at that moment.
class cell {
public:
    cell();
    ~cell();
    cell(const cell&) = delete;
    cell& operator=(const cell&) = delete;

    bool lddSearchMark = false;
    // Owned by StateDB; null until the histories are made.
    StateOfDemes* history = nullptr;
    cell* east = nullptr;
    cell* west = nullptr;
    cell* north = nullptr;  // previous row
    cell* south = nullptr;
    cell* northWest = nullptr;
    cell* northEast = nullptr;
    cell* southWest = nullptr;
    cell* southEast = nullptr;
    std::unique_ptr<State[]> states;
    int row = 0, col = 0;
    // Running number among the cells that exist (row by row), the index of
    // its history in StateDB.
    int demeIndex = 0;
    // Per layer: 1-based number of the source whose origin this is, 0 = none.
    std::unique_ptr<int[]> sourceNumber;
    // The source whose overflow reached this cell, 0 = none.
    int overflowSource = 0;
    bool colonized = false;
    bool isCoast = false;
    // 1 where the hydrology map holds a value other than its nodata value.
    int hydro = 0;
    bool isLand = true;
    bool accessible = true;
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

private:
    int stored(int series, int generation, int layer) const;
    // Places what fits of count here; gives the number placed.
    int placeHere(int count, int layer);
    long long reachableFreeCapacity(int layer);

    int layers;
};

}  // namespace tarnwick

#endif
