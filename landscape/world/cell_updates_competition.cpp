// The cell updates of two populations that admix, grow and emigrate.

#include <sstream>
#include <string>

#include "world/cell_update_steps.h"
#include "world/exception.h"
#include "world/log_file.h"
#include "world/world.h"

namespace tarnwick {

using namespace update_steps;

namespace {

enum class Member { DensityDependant, SharedCapacity, StochasticMigration, LongDistance };

// The logistic growth overshoots its capacity, up to K (1 + r)^2 / (4 r): at
// a large rate beyond what a count holds. The run cannot go on with a
// count cut to the largest int, whose emigrants would be wrong too.
[[noreturn]] void refuseGrownCount(const cell& c, int layer, float grown) {
    const char* key = layer == 0 ? "GrowthRate" : "GrowthRate_P2";
    std::ostringstream text;
    text << "The demographic model " << GlobalSettings->getintParameter("ChosenDemographicModel", true)
         << " cannot go on at generation " << CurrentGeneration << ": at the growth rate " << key << " = "
         << GlobalSettings->getParameter(key, true).c_str() << " the logistic growth takes P" << layer + 1
         << " in the cell at row " << c.row + 1 << ", column " << c.col + 1 << " (capacity " << c.states[layer].K
         << ") to " << grown << " individuals, more than a count holds (2147483647): the growth reaches up to K (1 "
         << "+ r)^2 / (4 r)";
    throw TException(text.str().c_str(), _FATAL_ERROR);
}

// The admixture of the two layers of a cell and their growth, the work of a
// layer-0 call, on s0 and s1 (the cell's states, or in a `dry` run copies
// of them, with nothing logged or recorded); the counts they leave become
// theirs. A count beyond an int is refused as the run would.
template <bool competes, bool dry = false>
void admixAndGrow(cell& c, State& s0, State& s1) {
    const int N0 = s0._N_POP, N1 = s1._N_POP;
    int Y0 = N0, Y1 = N1;
    if (N0 > 0 && N1 > 0) {
        const double sum = static_cast<double>(N0) + N1;
        const float p = static_cast<float>(2.0 * N0 * N1 / (sum * sum));
        if (!dry && (p < 0 || p > 0.5f))
            logFile << "ERROR:[cell::iterateDensity_competition_density_dependant]: Probality of intermariage has a "
                       "wrong value: "
                    << p << ", new_density_P0: " << N0 << ", new_density_P1: " << N1 << std::endl;
        const float x12 = CellUpdateSettings.admixtureP1toP2() * N0 * p;
        const float x21 = CellUpdateSettings.admixtureP2toP1() * N1 * p;
        int c12 = flooredCount(x12), c21 = flooredCount(x21);
        s0.addCarryBetweenLayers(x12 - c12, c12, x21 - c21, c21);
        if (c12 > N0) c12 = N0;
        if (c21 > N1) c21 = N1;
        const long long y0 = static_cast<long long>(N0) - c12 + c21, y1 = static_cast<long long>(N1) + c12 - c21;
        if (y0 > LargestCount) refuseCount(c, 0, y0, "the admixture of the two populations");
        if (y1 > LargestCount) refuseCount(c, 1, y1, "the admixture of the two populations");
        Y0 = static_cast<int>(y0);
        Y1 = static_cast<int>(y1);
        if (!dry) StateDBPtr->recordMixing(CurrentGeneration, c, c12, c21);
    }
    const int K0 = s0.K, K1 = s1.K;
    if (K0 != 0 || K1 != 0) {
        const float r0 = CellUpdateSettings.growthRate();
        const float r1 = CellUpdateSettings.growthRateP2();
        const float X0 = Y0 > 0 ? Y0 + s0.growthRemainder : static_cast<float>(Y0);
        const float X1 = Y1 > 0 ? Y1 + s1.growthRemainder : static_cast<float>(Y1);
        const float a = competes && Y0 > 0 && Y1 > 0 ? 1.0f : 0.0f;
        // Logistic growth toward the capacity, less the other population
        // where they compete.
        auto logistic = [a](int Y, int K, float X, float otherX, float r) {
            if (Y <= 0 || K <= 0) return 0.0f;
            const float Kf = static_cast<float>(K);
            const float g = ((Kf - X - a * otherX) * r / Kf + 1) * X;
            return g < 0 ? 0.0f : g;
        };
        const float g0 = logistic(Y0, K0, X0, X1, r0);
        const float g1 = logistic(Y1, K1, X1, X0, r1);
        if (g0 >= 2147483648.0f) refuseGrownCount(c, 0, g0);
        if (g1 >= 2147483648.0f) refuseGrownCount(c, 1, g1);
        Y0 = truncatedCount(g0);
        Y1 = truncatedCount(g1);
        s0.growthRemainder = g0 - Y0;
        s1.growthRemainder = g1 - Y1;
    }
    s0._N_POP = Y0;
    s1._N_POP = Y1;
}

template <Member member>
bool competition(cell& c, int layer, int targetMode) {
    constexpr bool byMMap = member == Member::StochasticMigration || member == Member::LongDistance;
    State& s = c.states[layer];
    if (byMMap ? s.K <= 0 : s.K < 0) {
        if (byMMap) s._N_POP = 0;
        return noCapacity(c, layer);
    }
    float m = 0;
    MMapRates rates{};
    if constexpr (byMMap)
        rates = mMapRates(c, layer);
    else
        m = layer == 0 ? CellUpdateSettings.migrationRate() : CellUpdateSettings.migrationRateP2();
    const float* rate = rates.toward;
    if (layer == 0) admixAndGrow<member != Member::DensityDependant>(c, c.states[0], c.states[1]);
    const int Q = s._N_POP;
    Neighbourhood h;
    if (!weighNeighbours(c, layer, false, byMMap ? rate : nullptr, h)) {
        recordNoEmigrants(c, layer);
        return false;
    }
    int e[Directions] = {};
    int far = 0;
    if constexpr (byMMap) {
        // All four rates count, also those toward no neighbour.
        float pool = Q * rates.sum;
        if constexpr (member == Member::LongDistance) {
            const FarEmigrants sent =
                sendFar(c, layer, pool, CellUpdateSettings.lddProportion(), {FarSearch::Jump, targetMode});
            far = sent.drawn;
            pool -= sent.placed;
        }
        if (truncatedCount(pool) > 0)
            for (int d = 0; d < Directions; ++d)
                if (h.to[d]) e[d] = truncatedCount(poidev(Q * rate[d], &idum));
    } else {
        const int E = truncatedCount(Q * m);
        if (E > 0) floorSplitWithCarries(s, h, static_cast<float>(E), e);
    }
    trimToPopulation(e, Q - far);
    return send(c, layer, h, e, far);
}

}  // namespace

bool cell::iterateDensity_competition_density_dependant(const int& layer) {
    return competition<Member::DensityDependant>(*this, layer, 0);
}

bool cell::iterateDensity_competition_shared_capacity(const int& layer) {
    return competition<Member::SharedCapacity>(*this, layer, 0);
}

bool cell::iterateDensity_competition_stochastic_migration(const int& layer) {
    return competition<Member::StochasticMigration>(*this, layer, 0);
}

bool cell::iterateDensity_competition_LDD(const int& layer, int targetMode) {
    return competition<Member::LongDistance>(*this, layer, targetMode);
}

void cell::refuseUnfitCompetitionGrowth() {
    // As the layer-0 pass of the m-map members meets the cell: populated in
    // either layer, with a capacity above 0 in layer 0.
    if (states[0]._N_POP <= 0 && states[1]._N_POP <= 0) return;
    if (states[0].K <= 0) return;
    State s0 = states[0], s1 = states[1];
    admixAndGrow<true, true>(*this, s0, s1);
}

}  // namespace tarnwick
