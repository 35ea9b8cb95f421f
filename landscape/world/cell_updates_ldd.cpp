// The one-population cell updates with long-distance dispersal.

#include "world/cell_update_steps.h"
#include "world/world.h"

namespace tarnwick {

using namespace update_steps;

// Grows the cell, draws the far emigrants first, then splits the remainder among the neighbours;
// whoever finds no far target rejoins that remainder and is not lost.
bool cell::iterateDensity_friction_LDD(const int& layerOf, bool stochastic, bool alongCoast, bool alongRivers,
                                       int targetMode) {
    const int layer = layerOf;
    State& s = states[layer];
    if (s.K <= 0) return noCapacity(*this, layer);
    const float m = CellUpdateSettings.migrationRate();
    Neighbourhood h;
    int n;
    if (!weighAndGrow(*this, layer, true, nullptr, stochastic, false, h, n)) return false;
    const float expected = emigrantNumber(n, m, stochastic);
    const bool coast = alongCoast && isCoast;
    const bool along = coast || (alongRivers && hydro != 0);
    // A river cell uses the coastal share too. That setting is read only for a cell on a followed
    // coast or river, so leaving it undefined raises an error only there.
    const double q = along ? CellUpdateSettings.lddProportionCoast() : CellUpdateSettings.lddProportion();
    const FarSearch search{along ? (coast ? FarSearch::AlongCoast : FarSearch::AlongRivers) : FarSearch::Jump,
                           targetMode};
    // With 34.5 expected, a share of 1 and no target found, 34 are drawn and 0 placed, so the pool
    // is 0.5 + 34 = 34.5 again.
    const FarEmigrants far = sendFar(*this, layer, expected, q, search);
    // Those without a target stay in the pool.
    const float pool = (expected - far.drawn) + (far.drawn - far.placed);
    int e[Directions] = {};
    if (truncatedCount(pool) > 0) {
        if (stochastic)
            multinomialSplit(h, pool, e);
        else
            floorSplitWithCarries(s, h, pool, e);
    }
    return send(*this, layer, h, e, far.placed);
}

// Unlike the friction update, an emigrant drawn to go far who finds no target is lost to the cell.
bool cell::iterateDensity_mMap_LDD(const int& layerOf, int targetMode) {
    const int layer = layerOf;
    if (states[layer].K <= 0) {
        states[layer]._N_POP = 0;
        return noCapacity(*this, layer);
    }
    const MMapRates rates = mMapRates(*this, layer);
    // The weights only decide who stays a neighbour, and the rates do not.
    Neighbourhood h;
    int n;
    if (!weighAndGrow(*this, layer, true, nullptr, true, true, h, n)) return false;
    const float total = rates.sum * n;
    const FarEmigrants far =
        sendFar(*this, layer, total, CellUpdateSettings.lddProportion(), {FarSearch::Jump, targetMode});
    const float pool = (total - far.drawn) + (far.drawn - far.placed);
    int e[Directions] = {};
    if (truncatedCount(pool) > 0) {
        // The pool only decides whether draws happen; each mean is the full grown count times that
        // side's rate.
        for (int d = 0; d < Directions; ++d)
            if (h.to[d]) e[d] = truncatedCount(poidev(n * rates.toward[d], &idum));
        // Independent draws can together exceed the people left, so they are cut to the count
        // minus all far emigrants drawn.
        trimToPopulation(e, n - far.drawn);
    }
    return send(*this, layer, h, e, far.drawn);
}

}  // namespace tarnwick
