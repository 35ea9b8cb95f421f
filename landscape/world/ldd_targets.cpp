#include "world/ldd_targets.h"

#include <cmath>
#include <vector>

#include "world/cell.h"
#include "world/cell_grid.h"
#include "world/globals.h"
#include "world/random_numbers.h"
#include "world/settings.h"
#include "world/world.h"

namespace tarnwick {

int lddJumpDistance(double x, int longest) {
    const double d = std::floor(x) + 2.0;
    // Not a number is no length at all: the longest leaves the grid too.
    if (!(d < longest)) return longest;
    return static_cast<int>(d);
}

GridPlace lddJumpPlace(int row, int col, int d, double u1, double u2) {
    const int a = static_cast<int>(std::floor((d + 1) * u1));
    const int b = d - a;
    switch (static_cast<int>(std::floor(8 * u2))) {
        case 0: return {row + a, col + b};
        case 1: return {row + a, col - b};
        case 2: return {row - a, col + b};
        case 3: return {row - a, col - b};
        case 4: return {row + b, col + a};
        case 5: return {row + b, col - a};
        case 6: return {row - b, col + a};
        default: return {row - b, col - a};
    }
}

cell* chooseLDDTarget(cell& source, const int& layerOf, int targetMode) {
    const int layer = layerOf;
    const CellGrid& grid = *WorldMatrixPtr;
    TSettings& settings = *GlobalSettings;
    const int longest = grid.rows() + grid.cols();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int d = lddJumpDistance(settings.sampler.drawRandomValue(settings.LDDKernel, &idum), longest);
        const double u1 = ran3(&idum);
        const double u2 = ran3(&idum);
        const GridPlace p = lddJumpPlace(source.row, source.col, d, u1, u2);
        // Every cell holds the layers of the world (the layer count is at
        // the cell's far end: not read here).
        cell* target = grid.at(p.row, p.col);
        if (target == nullptr) continue;
        const State& s = target->states[layer];
        if (s.K == 0 || !target->accessible) continue;
        if (targetMode == 0 && s._N_POP > 0) continue;
        return target;
    }
    return nullptr;
}

namespace {

// One cell of the walk: its untried candidates in the order drawn.
struct WalkStep {
    cell* candidates[4];
    int count;
    int next;
};

// The orders of three candidates by rand_long(6).
constexpr int OrdersOfThree[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}};

}  // namespace

cell* Find_LDD_target_cell(cell& start, int steps, const int& layerOf, bool resetMarks, bool alongCoast) {
    const int layer = layerOf;
    if (resetMarks && TheWorld) TheWorld->ResetLDDSearchMarks();
    if (steps < 1) return nullptr;
    // The walk as a stack of the cells entered and not yet given up: the
    // same order and draws as trying each candidate by a call of its own,
    // without a call per step.
    std::vector<WalkStep> path;
    cell* at = &start;
    int left = steps;
    for (;;) {
        if (!at->lddSearchMark) {
            at->lddSearchMark = true;
            if (TheWorld) TheWorld->noteLDDSearchMark(*at);
        }
        if (--left == 0) return at;
        WalkStep step{{}, 0, 0};
        cell* found[4];
        int n = 0;
        for (cell* c : {at->north, at->east, at->south, at->west})
            if (c && (alongCoast ? c->isCoast : c->hydro != 0) && !c->lddSearchMark && c->states[layer].K > 0)
                found[n++] = c;
        step.count = n;
        if (n == 2) {
            const bool secondFirst = ran3(&idum) >= 0.5;
            step.candidates[0] = found[secondFirst ? 1 : 0];
            step.candidates[1] = found[secondFirst ? 0 : 1];
        } else if (n == 3) {
            const int(&order)[3] = OrdersOfThree[rand_long(6)];
            for (int k = 0; k < 3; ++k) step.candidates[k] = found[order[k]];
        } else {
            for (int k = 0; k < n; ++k) step.candidates[k] = found[k];
        }
        path.push_back(step);
        // The next candidate to try, backing up over the cells whose
        // candidates are all tried.
        at = nullptr;
        while (!path.empty()) {
            WalkStep& top = path.back();
            if (top.next < top.count) {
                at = top.candidates[top.next++];
                break;
            }
            path.pop_back();
            ++left;
        }
        if (at == nullptr) return nullptr;
    }
}

}  // namespace tarnwick
