/*
 * Gives the usable cells their friction, marks the coast, and scales friction and capacity along
 * coasts and rivers. The friction comes from the vegetation table, the roughness map or the mean
 * of both, after a check that the settings agree. The factor steps multiply what the cell already
 * holds, so they belong after the friction and capacity are set, and a repeated call multiplies
 * again. They read isCoast, so the coast must be marked first. No method here returns false:
 * unusable friction settings raise an exception instead.
 */
#include <cmath>
#include <new>
#include <sstream>
#include <string>

#include "world/cell.h"
#include "world/exception.h"
#include "world/world.h"

namespace tarnwick {

namespace {

// The first inconsistency of the friction settings of the layer, or null.
const char* frictionSettingsProblem(const TSettings& s, int layer) {
    const bool choice = s.parameterExists("FrictionChoice");
    const bool roughness = s.parameterExists("RoughnessTopoFile");
    const bool table = s.parameterExists("Veg2FFile");
    // Without a choice, a friction file is refused rather than ignored; with neither, the caller
    // falls back to 0.5 in every cell.
    if (!choice)
        return roughness || table ? "FrictionChoice has not been defined in the settings file, but at least one of "
                                    "the friction files (RoughnessTopoFile and/or Veg2FFile) has been defined"
                                  : nullptr;
    const int c = s.getintParameter("FrictionChoice", false);
    if (c == 0 && !table)
        return "FrictionChoice=0 has been defined in the settings file so that Veg2FFile needs to be defined, but the "
               "latter is not";
    if (c == 1 && !roughness)
        return "FrictionChoice=1 has been defined in the settings file so that RoughnessTopoFile needs to be defined, "
               "but the latter is not";
    if (c == 2 && !(roughness && table))
        return "FrictionChoice=2 has been defined in the settings file so that RoughnessTopoFile AND Veg2FFile needs "
               "to be defined, but at least one of the latter is not defined";
    // A value such as 3 passes the tests above and stops here, so the caller may take anything but
    // 0 and 1 as the mean.
    if (c < 0 || c > 2) return "The value for FrictionChoice is not allowed. It should be 0, 1 or 2";
    // Without its own table the second population would have no friction
    // anywhere, and never move.
    if (layer == 1 && c != 1 && !s.parameterExists("Veg2F_P2_File"))
        return c == 0 ? "FrictionChoice=0 has been defined in the settings file so that Veg2F_P2_File needs to be "
                        "defined for the second population, but the latter is not"
                      : "FrictionChoice=2 has been defined in the settings file so that Veg2F_P2_File needs to be "
                        "defined for the second population, but the latter is not";
    return nullptr;
}

}  // namespace

// Overwrites the layer's friction in every usable cell, so factors applied earlier are lost. The
// table switch during a run calls it again after loading a new friction table.
bool World::computeInitialFNonStochastic(const int& layer) {
    // Checked before any cell is touched: a refused setting leaves the frictions as they were.
    if (const char* problem = frictionSettingsProblem(Settings, layer)) throw TException(problem, _FATAL_ERROR);
    if (!Settings.parameterExists("FrictionChoice")) {
        for (cell* c : UsableCells) c->states[layer].F = 0.5f;
        return true;
    }
    const int choice = Settings.getintParameter("FrictionChoice", false);
    const bool fromRoughness = choice != 0;
    const bool fromVegetation = choice != 1;
    if (fromRoughness) {
        try {
            // Covers the whole grid; positions without a usable cell keep 0.
            InitialFMatrix.assign(NumRows, std::vector<float>(NumCols, 0.0f));
        } catch (const std::bad_alloc&) {
            InitialFMatrix.clear();
            throw TException(
                "World::computeInitialFNonStochastic(const int& no_deme)} [problem with matrix allocation]",
                _FATAL_ERROR);
        }
    }
    const bool lgm = Settings.hasLGMVegetation != 0;
    for (cell* c : UsableCells) {
        float r = 0, v = 0;
        if (fromRoughness) {
            // The sign of the roughness is dropped: -2.5 gives a friction of 2.5.
            r = std::fabs(c->roughness);
            InitialFMatrix[c->row][c->col] = r;
        }
        if (fromVegetation) v = vegetationF(layer, lgm ? c->lgmVegetation : c->presentVegetation);
        // Choice 2 takes the mean: a roughness of -2.5 and a table value of 3 give (2.5 + 3) / 2 =
        // 2.75.
        c->states[layer].F = choice == 0 ? v : choice == 1 ? r : (r + v) * 0.5f;
    }
    // The roughness matrix outlives this call only when there is an LGM map.
    if (!lgm) InitialFMatrix.clear();
    return true;
}

bool World::AssignIsCoastToCells() {
    struct Offset {
        cell* cell::*link;
        int dr, dc;
    };
    // Each link is paired with its row and column step. The step tells where a neighbour would lie
    // when its link is null, so the two must agree.
    static const Offset around[8] = {{&cell::east, 0, 1},       {&cell::west, 0, -1},       {&cell::north, -1, 0},
                                     {&cell::south, 1, 0},      {&cell::northWest, -1, -1}, {&cell::northEast, -1, 1},
                                     {&cell::southWest, 1, -1}, {&cell::southEast, 1, 1}};
    for (cell* c : UsableCells) {
        // Cleared first, so that the marking can be repeated after isLand changes.
        c->isCoast = false;
        if (!c->isLand) continue;
        for (const Offset& o : around) {
            const cell* n = c->*o.link;
            if (n) {
                if (!n->isLand) c->isCoast = true;
            } else {
                // A missing neighbour is sea only strictly inside the grid: the
                // outermost rows and columns are the map's edge.
                const int r = c->row + o.dr, col = c->col + o.dc;
                // On a 5 x 5 grid a missing (3, 2) counts as sea, but a missing (0, 2) does not,
                // as its row is 0.
                if (r > 0 && r < NumRows - 1 && col > 0 && col < NumCols - 1) c->isCoast = true;
            }
        }
    }
    return true;
}

// The shared body of the coast and river steps. A factor whose key is absent leaves its value
// untouched, not even rounded.
bool World::applyKandFFactors(const int& layer, const char* frictionKey, const char* capacityKey, bool coast) {
    const bool friction = Settings.parameterExists(frictionKey);
    const bool capacity = Settings.parameterExists(capacityKey);
    const double frictionFactor = friction ? Settings.getdoubleParameter(frictionKey, false) : 1.0;
    const double capacityFactor = capacity ? Settings.getdoubleParameter(capacityKey, false) : 1.0;
    const char* cells = coast ? "coastal cells" : "river cells off the coast";
    if (capacityFactor < 0)
        Settings.refuseValue(capacityKey, std::string("0 or more: it multiplies the carrying capacity of ") + cells);
    for (cell* c : UsableCells) {
        // A river cell on the coast takes the coast's factors only.
        const bool concerned = coast ? c->isCoast : c->hydro != 0 && !c->isCoast;
        if (!concerned) continue;
        State& s = c->states[layer];
        if (friction) s.F = static_cast<float>(frictionFactor * s.F);
        if (!capacity) continue;
        // A capacity is a count, as in the tables.
        const double K = capacityFactor * s.K;
        // Tested while still a double, because a product beyond the range of an int cannot be
        // converted to one.
        if (K >= 2147483647.0) {
            std::ostringstream rule;
            rule << "a factor that keeps the carrying capacity of the " << cells << " a count of at most 2147483646: "
                 << "P" << layer + 1 << " in the cell at row " << c->row + 1 << ", column " << c->col + 1
                 << " (capacity " << s.K << ") would get " << K;
            Settings.refuseValue(capacityKey, rule.str());
        }
        // The fraction is cut off: 101 x 0.5 = 50.5 becomes 50.
        s.K = truncatedCount(K);
    }
    return true;
}

bool World::SetKandFValuesForCoast(const int& layer) {
    return applyKandFFactors(layer, "CoastFrictionChangeFactor", "CoastCarCapChangeFactor", true);
}

// Skips river cells on the coast, so running both steps scales a cell by one set of factors at
// most.
bool World::SetKandFValuesForRiver(const int& layer) {
    return applyKandFFactors(layer, "RiverFrictionChangeFactor", "RiverCarCapChangeFactor", false);
}

}  // namespace tarnwick
