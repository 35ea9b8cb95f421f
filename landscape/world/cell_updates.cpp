// The one-population cell updates of the neighbourhood.

#include "world/cell_update_steps.h"
#include "world/world.h"

namespace tarnwick {

using namespace update_steps;

// Each update works on a copy of the layer: a reference could be changed by
// any count it writes, as far as the compiler knows.

bool cell::iterateDensity_friction_deterministic(const int& layerOf) {
    const int layer = layerOf;
    State& s = states[layer];
    if (s.K <= 0) return noCapacity(*this, layer);
    const float m = CellUpdateSettings.migrationRate();
    Neighbourhood h;
    int n;
    if (!weighAndGrow(*this, layer, true, nullptr, false, false, h, n)) return false;
    int e[Directions] = {};
    const float expected = n * m;
    // Below one expected emigrant nobody leaves and the carries stay as they are. With E = 5 and
    // two neighbours of equal friction, each share is 2.5: 2 are sent and 0.5 goes to that
    // direction's carry.
    if (expected >= 1) floorSplitWithCarries(s, h, expected, e);
    return send(*this, layer, h, e);
}

// `stochastic` governs the growth and the number of emigrants; the split among the neighbours is
// drawn at random either way. Unlike the deterministic update, this one does not ask whether a
// neighbour is accessible.
bool cell::iterateDensity_friction_multinomial(const int& layerOf, bool stochastic) {
    const int layer = layerOf;
    if (states[layer].K <= 0) return noCapacity(*this, layer);
    const float m = CellUpdateSettings.migrationRate();
    Neighbourhood h;
    int n;
    if (!weighAndGrow(*this, layer, false, nullptr, stochastic, false, h, n)) return false;
    const float expected = emigrantNumber(n, m, stochastic);
    int e[Directions] = {};
    if (truncatedCount(expected) > 0) multinomialSplit(h, expected, e);
    return send(*this, layer, h, e);
}

bool cell::iterateDensity_mMap(const int& layerOf, bool stochastic, bool emptyWhenNoCapacity) {
    const int layer = layerOf;
    if (states[layer].K <= 0) {
        if (emptyWhenNoCapacity) states[layer]._N_POP = 0;
        return noCapacity(*this, layer);
    }
    const MMapRates rates = mMapRates(*this, layer);
    const float* rate = rates.toward;
    // The weights only decide who stays a neighbour.
    Neighbourhood h;
    int n;
    if (!weighAndGrow(*this, layer, false, rate, stochastic, true, h, n)) return false;
    int e[Directions] = {};
    // The sum includes the rates toward missing neighbours, whose share simply stays: with n = 40
    // and four rates of 0.125 the total is 20, but three neighbours receive a mean of 5 each.
    const float total = n * rates.sum;
    if (truncatedCount(total) > 0) {
        for (int d = 0; d < Directions; ++d) {
            if (!h.to[d]) continue;
            const float mean = n * rate[d];
            e[d] = stochastic ? truncatedCount(poidev(mean, &idum)) : flooredCount(mean);
        }
        // The directions are drawn independently, so together they can exceed n.
        trimToPopulation(e, n);
    }
    return send(*this, layer, h, e);
}

bool cell::iterateDensity_diffusion(const int& layerOf, bool stochastic) {
    const int layer = layerOf;
    State& s = states[layer];
    if (s.K <= 0) return false;
    const double size = CellUpdateSettings.cellSize();
    const float D = static_cast<float>(s.F * 1000 / (size * size * 0.000001));
    // The grown count is kept apart and _N_POP is left alone, because neighbours updated later in
    // the pass must still read the old count.
    const int n = grow(*this, layer, stochastic, false);
    struct Around {
        cell* c;
        float w;
    };
    const float orthogonal = 2.0f / 3.0f, diagonal = 1.0f / 6.0f;
    const Around around[8] = {{north, orthogonal},   {west, orthogonal},    {south, orthogonal},
                              {east, orthogonal},    {northWest, diagonal}, {northEast, diagonal},
                              {southWest, diagonal}, {southEast, diagonal}};
    long neighbours = 0;
    for (const Around& a : around)
        if (a.c) neighbours += a.c->states[layer]._N_POP;
    if (s._N_POP == 0 && neighbours == 0) return false;
    long long next = static_cast<long long>(s.BilanMigr) + n;
    for (const Around& a : around) {
        if (!a.c || a.c->states[layer].K <= 0) continue;
        // Truncation toward zero treats gain and loss alike: with D = 0.2, an orthogonal neighbour
        // holding 100 more adds 13 (from 13.3), and one holding 100 fewer takes 13 away. The
        // difference is taken in 64 bits.
        next += truncatedCount(a.w * D * (static_cast<long long>(a.c->states[layer]._N_POP) - s._N_POP));
    }
    // Whole: a count beyond an int is refused when it is applied.
    s.BilanMigr = next;
    return false;
}

bool cell::iterateDensity_migration_only(const int& layerOf) {
    const int layer = layerOf;
    State& s = states[layer];
    if (s.K <= 0) return noCapacity(*this, layer);
    const float m = CellUpdateSettings.migrationRate();
    Neighbourhood h;
    const bool any = weighNeighbours(*this, layer, false, nullptr, h);
    // There is no growth here: the cell is simply filled to its capacity, also when it has no
    // neighbour to send to.
    s._N_POP = s.K;
    if (!any) {
        recordNoEmigrants(*this, layer);
        return false;
    }
    const int expected = truncatedCount(poidev(s.K * m, &idum));
    int e[Directions] = {};
    if (expected > 0) {
        multinomialSplit(h, static_cast<float>(expected), e);
        // The Poisson draw has mean K m but no upper limit, so it can exceed the K individuals
        // present.
        trimToPopulation(e, s.K);
    }
    return send(*this, layer, h, e);
}

}  // namespace tarnwick
