#ifndef TARNWICK_UI_RUN_SUMMARY_H
#define TARNWICK_UI_RUN_SUMMARY_H

namespace tarnwick {

class World;

// The numbers that sum a demographic run up, read from the cells'
// histories after a successful run (the existing cells are the World's
// usable cells; E is the setting EndTime).
// The latest first arrival over the cells of the layer, from 0.
int entireColonizationDate(World& world, int layer);
// The earliest first arrival after generation 0 over the border cells,
// 32766 when there is none.
int edgeColonizationDate(World& world, int layer);
// The immigrants of generation E summed over the cells, per cell.
float meanMigrants(World& world, int layer);
// Migrants from the first layer to the second over generations 0 .. E - 1,
// per cell.
float meanInterdemeMigrants(World& world);
// Generations 0 .. E - 1 in which a cell holds both layers, per cell.
float meanCohabitationTime(World& world);

}  // namespace tarnwick

#endif
