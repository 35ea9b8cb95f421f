// The one-population cell updates. Rates, weights and expected numbers are
// single-precision floats; counts come from them by truncation toward zero
// unless rounded down. Every per-direction loop goes north, west, south,
// east: the order decides the draws and the tie-breaks.

#include <cmath>

#include "world/cell.h"
#include "world/generation_settings.h"
#include "world/globals.h"
#include "world/random_numbers.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {

namespace {

enum Direction { North, West, South, East, Directions };

// The orthogonal neighbours that take part in an update (null for the
// others) and their friction weights.
struct Neighbourhood {
    cell* to[Directions];
    float weight[Directions];
};

// The neighbours that exist, have a capacity above 0 in the layer and a
// friction strictly between 0 and 1 (not a number is not), weighed by 1 / F
// so that the weights sum to 1. `accessible` also asks that the neighbour
// may receive migrants now; `rates`, when given, that the cell's rate
// toward it is above 0. False when none is left. It reads only the
// neighbours' capacity, friction and access, which no update of the pass
// changes.
inline bool weighNeighbours(const cell& c, int layer, bool accessible, const float* rates, Neighbourhood& h) {
    cell* const links[Directions] = {c.north, c.west, c.south, c.east};
    float friction[Directions];
    float sum = 0;
    for (int d = 0; d < Directions; ++d) {
        cell* n = links[d];
        float f = 0;
        if (n) {
            const State& s = n->states[layer];
            f = s.F;
            if (s.K > 0 && (!accessible || n->accessible) && (!rates || rates[d] > 0) && f > 0 && f < 1)
                sum += 1 / f;
            else
                n = nullptr;
        }
        h.to[d] = n;
        friction[d] = f;
    }
    if (sum == 0) return false;
    for (int d = 0; d < Directions; ++d) h.weight[d] = h.to[d] ? 1 / (friction[d] * sum) : 0;
    return true;
}

// Beverton-Holt growth of the layer's count with the remainder carried from
// the last generation; the capped form stops at K. With `stochastic` the
// grown count is a Poisson draw of its mean. Gives the grown count; the
// caller decides whether it becomes the cell's.
inline int grow(State& s, bool stochastic, bool capped) {
    const float x = s._N_POP + s.growthRemainder;
    int n;
    if (capped && x > s.K) {
        n = s.K;
        s.growthRemainder = 0;
    } else {
        const float r = CellUpdateSettings.growthRate();
        const float y = (r + 1) * x / (r * x / s.K + 1);
        n = truncatedCount(y);
        s.growthRemainder = y - n;
    }
    if (stochastic) n = truncatedCount(poidev(static_cast<float>(n), &idum));
    return n;
}

// E (at least 1) shared among the neighbours by floor of each share, the
// fractions going through the carry of their direction.
inline void floorSplitWithCarries(State& s, const Neighbourhood& h, float expected, int (&e)[Directions]) {
    float* carry[Directions] = {&s.carryNorth, &s.carryWest, &s.carrySouth, &s.carryEast};
    for (int d = 0; d < Directions; ++d) {
        if (!h.to[d]) continue;
        // A share lies between 0 and E.
        const float x = h.weight[d] * expected;
        e[d] = x < 2147483648.0f ? static_cast<int>(x) : INT32_MAX;
        applyCarry(*carry[d], e[d], x - e[d]);
    }
}

// E shared by sequential binomial draws, each over the weights of the
// directions still to come; east, last, takes what is left without a draw.
void multinomialSplit(const Neighbourhood& h, float expected, int (&e)[Directions]) {
    const float* p = h.weight;
    float left = expected;
    if (h.to[North]) {
        e[North] = truncatedCount(bnldev(p[North], truncatedCount(left)));
        left -= e[North];
    }
    if (h.to[West]) {
        e[West] = truncatedCount(bnldev(p[West] / (p[West] + p[South] + p[East]), truncatedCount(left)));
        left -= e[West];
    }
    if (h.to[South]) {
        e[South] = truncatedCount(bnldev(p[South] / (p[South] + p[East]), truncatedCount(left)));
        left -= e[South];
    }
    if (h.to[East]) e[East] = truncatedCount(left);
}

// Emigrants beyond the population they leave are taken back one at a time
// from east, west, north, then south, so that nobody is sent who does not
// exist.
void trimToPopulation(int (&e)[Directions], int population) {
    int excess = e[North] + e[West] + e[South] + e[East] - (population > 0 ? population : 0);
    for (int d : {East, West, North, South}) {
        if (excess <= 0) break;
        const int taken = e[d] < excess ? e[d] : excess;
        e[d] -= taken;
        excess -= taken;
    }
}

void recordNoEmigrants(cell& c, int layer) { StateDBPtr->recordEmigrants(CurrentGeneration, &c, layer, 0, 0, 0, 0); }

// The emigrants leave the cell's balance, enter the neighbours' and are
// recorded as their immigrants.
inline bool send(cell& c, int layer, const Neighbourhood& h, const int (&e)[Directions]) {
    c.states[layer].BilanMigr -= e[North] + e[West] + e[South] + e[East];
    for (int d = 0; d < Directions; ++d)
        if (h.to[d]) h.to[d]->states[layer].BilanMigr += e[d];
    StateDBPtr->recordEmigrants(CurrentGeneration, &c, layer, e[North], e[South], e[East], e[West]);
    return true;
}

// What a capacity not above 0 ends an update with: zero emigrants.
inline bool noCapacity(cell& c, int layer) {
    recordNoEmigrants(c, layer);
    return false;
}

// The neighbours weighed (see weighNeighbours) and the cell's count of the
// layer grown (see grow); false, with zero emigrants recorded and the grown
// count kept, when no neighbour is left.
inline bool weighAndGrow(cell& c, int layer, bool accessible, const float* rates, bool stochastic, bool capped,
                         Neighbourhood& h, int& n) {
    const bool any = weighNeighbours(c, layer, accessible, rates, h);
    State& s = c.states[layer];
    n = grow(s, stochastic, capped);
    s._N_POP = n;
    if (!any) recordNoEmigrants(c, layer);
    return any;
}

}  // namespace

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
    if (expected >= 1) floorSplitWithCarries(s, h, expected, e);
    return send(*this, layer, h, e);
}

bool cell::iterateDensity_friction_multinomial(const int& layerOf, bool stochastic) {
    const int layer = layerOf;
    if (states[layer].K <= 0) return noCapacity(*this, layer);
    const float m = CellUpdateSettings.migrationRate();
    Neighbourhood h;
    int n;
    if (!weighAndGrow(*this, layer, false, nullptr, stochastic, false, h, n)) return false;
    float expected = n * m;
    if (stochastic) {
        expected = static_cast<float>(truncatedCount(poidev(expected, &idum)));
        if (expected > n) expected = static_cast<float>(n);
    }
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
    // The table lists the rates north, east, south, west.
    const std::array<float, 4> table = TheWorld->vegetationM(layer, mMapId);
    const float rate[Directions] = {table[0], table[3], table[2], table[1]};
    // The weights only decide who stays a neighbour.
    Neighbourhood h;
    int n;
    if (!weighAndGrow(*this, layer, false, rate, stochastic, true, h, n)) return false;
    int e[Directions] = {};
    const float total = n * (rate[North] + rate[East] + rate[South] + rate[West]);
    if (truncatedCount(total) > 0) {
        for (int d = 0; d < Directions; ++d) {
            if (!h.to[d]) continue;
            const float mean = n * rate[d];
            e[d] = stochastic ? truncatedCount(poidev(mean, &idum)) : flooredCount(mean);
        }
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
    const int n = grow(s, stochastic, false);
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
        next += truncatedCount(a.w * D * (static_cast<long long>(a.c->states[layer]._N_POP) - s._N_POP));
    }
    s.BilanMigr = truncatedCount(static_cast<double>(next));
    return false;
}

bool cell::iterateDensity_migration_only(const int& layerOf) {
    const int layer = layerOf;
    State& s = states[layer];
    if (s.K <= 0) return noCapacity(*this, layer);
    const float m = CellUpdateSettings.migrationRate();
    Neighbourhood h;
    const bool any = weighNeighbours(*this, layer, false, nullptr, h);
    s._N_POP = s.K;
    if (!any) {
        recordNoEmigrants(*this, layer);
        return false;
    }
    const int expected = truncatedCount(poidev(s.K * m, &idum));
    int e[Directions] = {};
    if (expected > 0) {
        multinomialSplit(h, static_cast<float>(expected), e);
        trimToPopulation(e, s.K);
    }
    return send(*this, layer, h, e);
}

}  // namespace tarnwick
