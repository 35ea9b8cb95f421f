#ifndef TARNWICK_CELL_UPDATE_STEPS_H
#define TARNWICK_CELL_UPDATE_STEPS_H

// The steps the cell updates share (cell_updates*.cpp only). Rates, weights
// and expected numbers are single-precision floats; counts come from them by
// truncation toward zero unless rounded down. Every per-direction loop goes
// north, west, south, east: the order decides the draws and the tie-breaks.

#include <cmath>

#include "world/cell.h"
#include "world/generation_settings.h"
#include "world/globals.h"
#include "world/ldd_targets.h"
#include "world/random_numbers.h"
#include "world/settings.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {
namespace update_steps {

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
// grown count is a Poisson draw of its mean, refused beyond an int. Gives
// the grown count; the caller decides whether it becomes the cell's.
inline int grow(cell& c, int layer, bool stochastic, bool capped) {
    State& s = c.states[layer];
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
    if (stochastic) {
        const float drawn = poidev(static_cast<float>(n), &idum);
        if (drawn >= 2147483648.0f)
            refuseCount(c, layer, static_cast<long long>(drawn), "the Poisson draw of its growth");
        n = truncatedCount(drawn);
    }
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
        // Below the largest int, so that the carry's one more still fits.
        e[d] = x < 2147483648.0f ? static_cast<int>(x) : INT32_MAX - 1;
        applyCarry(*carry[d], e[d], x - e[d]);
    }
}

// E shared by sequential binomial draws, each over the weights of the
// directions still to come; east, last, takes what is left without a draw.
inline void multinomialSplit(const Neighbourhood& h, float expected, int (&e)[Directions]) {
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
inline void trimToPopulation(int (&e)[Directions], int population) {
    long long excess = static_cast<long long>(e[North]) + e[West] + e[South] + e[East];
    excess -= population > 0 ? population : 0;
    for (int d : {East, West, North, South}) {
        if (excess <= 0) break;
        const int taken = e[d] < excess ? e[d] : static_cast<int>(excess);
        e[d] -= taken;
        excess -= taken;
    }
}

inline void recordNoEmigrants(cell& c, int layer) { StateDBPtr->recordEmigrants(CurrentGeneration, &c, layer, 0, 0, 0, 0); }

// The emigrants leave the cell's balance, enter the neighbours' and are
// recorded as their immigrants; `far` more leave the balance (those sent
// far, which their targets' balances already hold).
inline bool send(cell& c, int layer, const Neighbourhood& h, const int (&e)[Directions], int far = 0) {
    c.states[layer].BilanMigr -= static_cast<long long>(e[North]) + e[West] + e[South] + e[East] + far;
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

// The emigrants of a grown count n at the rate m: E = n m, or with
// `stochastic` a Poisson number of that mean, at most n.
inline float emigrantNumber(int n, float m, bool stochastic) {
    float expected = n * m;
    if (stochastic) {
        expected = static_cast<float>(truncatedCount(poidev(expected, &idum)));
        if (expected > n) expected = static_cast<float>(n);
    }
    return expected;
}

// The m-map rates of a cell's mMapId in the layer by direction (the table
// lists them north, east, south, west), and their sum in the table's order.
struct MMapRates {
    float toward[Directions];
    float sum;
};

inline MMapRates mMapRates(const cell& c, int layer) {
    const std::array<float, 4> t = TheWorld->vegetationM(layer, c.mMapId);
    return {{t[0], t[3], t[2], t[1]}, t[0] + t[1] + t[2] + t[3]};
}

// The neighbours weighed (see weighNeighbours) and the cell's count of the
// layer grown (see grow); false, with zero emigrants recorded and the grown
// count kept, when no neighbour is left.
inline bool weighAndGrow(cell& c, int layer, bool accessible, const float* rates, bool stochastic, bool capped,
                         Neighbourhood& h, int& n) {
    const bool any = weighNeighbours(c, layer, accessible, rates, h);
    State& s = c.states[layer];
    n = grow(c, layer, stochastic, capped);
    s._N_POP = n;
    if (!any) recordNoEmigrants(c, layer);
    return any;
}

// How the long-distance emigrants of a cell find their targets: by a jump
// of the all-cells kernel (chooseLDDTarget with targetMode), or by a walk
// along the coast or a river of floor(coast kernel draw) + 2 steps.
struct FarSearch {
    enum Kind { Jump, AlongCoast, AlongRivers } kind;
    int targetMode;
};

struct FarEmigrants {
    int drawn;   // L: binomial of the share q over trunc(pool) trials
    int placed;  // those that found a target
};

// The long-distance step: L emigrants drawn from the pool, each sent to the
// target its search finds, whose balance of the layer gains it and whose
// history records the pair (c, 1) at CurrentGeneration. The draws: the
// binomial number, then each search's in turn.
inline FarEmigrants sendFar(cell& c, int layer, float pool, double q, FarSearch search) {
    TSettings& settings = *GlobalSettings;
    TDistributionSettings& binomial = settings.migrantDistribution;
    binomial.parameters.clear();
    binomial.setDistributionType(5);  // "BINOMIAL": p, n
    binomial.parameters.push_back(q);
    binomial.parameters.push_back(pool);
    FarEmigrants far{truncatedCount(settings.sampler.drawRandomValue(binomial, &idum)), 0};
    for (int k = 0; k < far.drawn; ++k) {
        cell* target;
        if (search.kind == FarSearch::Jump) {
            target = chooseLDDTarget(c, layer, search.targetMode);
        } else {
            const double draw = settings.sampler.drawRandomValue(settings.LDDKernelCoast, &idum);
            const int steps = truncatedCount(std::floor(draw) + 2.0);
            target = Find_LDD_target_cell(c, steps, layer, true, search.kind == FarSearch::AlongCoast);
        }
        if (target == nullptr) continue;
        target->states[layer].BilanMigr += 1;
        StateDBPtr->recordMigrantPair(CurrentGeneration, &c, target, 1, layer);
        ++far.placed;
    }
    return far;
}

}  // namespace update_steps
}  // namespace tarnwick

#endif
