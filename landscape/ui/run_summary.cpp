/*
 * Reduces the usable cells' histories to single figures. The dates keep a running extreme of the
 * cells' arrival times. The means add up in double and hand the total to perCell, so a cell that
 * contributes nothing still counts in the divisor.
 */
#include "ui/run_summary.h"

#include "world/cell.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {

namespace {

int endTime(World& world) { return world.Settings.getintParameter("EndTime", true); }

float perCell(double total, World& world) {
    // A world without usable cells gives 0 instead of a division by zero.
    const auto cells = world.UsableCells.size();
    return cells == 0 ? 0.0f : static_cast<float>(total / static_cast<double>(cells));
}

}  // namespace

int entireColonizationDate(World& world, int layer) {
    int latest = 0;
    for (const cell* c : world.UsableCells) {
        const int t = c->getArrivalTime(layer);
        if (t > latest) latest = t;
    }
    return latest;
}

int edgeColonizationDate(World& world, int layer) {
    int earliest = 32766;
    for (const cell* c : world.UsableCells) {
        if (!c->isBorderCell()) continue;
        // A time of 0 or less is passed over: border times of 0, 12 and 7 give 7.
        const int t = c->getArrivalTime(layer);
        if (t > 0 && t < earliest) earliest = t;
    }
    return earliest;
}

float meanMigrants(World& world, int layer) {
    const int e = endTime(world);
    double total = 0;
    for (const cell* c : world.UsableCells)
        total += c->getImmigrantsFromEast(e, layer) + c->getImmigrantsFromWest(e, layer) +
                 c->getImmigrantsFromNorth(e, layer) + c->getImmigrantsFromSouth(e, layer);
    return perCell(total, world);
}

float meanInterdemeMigrants(World& world) {
    const int e = endTime(world);
    double total = 0;
    for (const cell* c : world.UsableCells) {
        if (!c->history) continue;
        for (int g = 0; g < e; ++g) total += c->history->get_migrBetweenDemes(0, 1, g);
    }
    return perCell(total, world);
}

float meanCohabitationTime(World& world) {
    const int e = endTime(world);
    // Counts pairs of cell and generation: two of four cells sharing 10 generations each give 20 /
    // 4 = 5.
    double shared = 0;
    for (const cell* c : world.UsableCells)
        for (int g = 0; g < e; ++g)
            if (c->getDensity(g, 0) > 0 && c->getDensity(g, 1) > 0) ++shared;
    return perCell(shared, world);
}

}  // namespace tarnwick
