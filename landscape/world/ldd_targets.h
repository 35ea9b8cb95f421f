#ifndef TARNWICK_LDD_TARGETS_H
#define TARNWICK_LDD_TARGETS_H

namespace tarnwick {

class cell;

// The two searches for the target of a long-distance emigrant, on the grid
// of the current World (WorldMatrixPtr), drawing from the engine's one
// sequence. Neither changes a population; the caller decides what an
// emigrant without a target does.

// The length of a jump from a kernel draw x: floor(x) + 2, truncated, and
// at most `longest` (a jump as long as the grid's rows and columns together
// leaves any grid, so a longer one needs no number of its own).
int lddJumpDistance(double x, int longest);

struct GridPlace {
    int row, col;
};
// The place at city-block distance d from (row, col): a = floor((d + 1) u1)
// and b = d - a, in the octant o = floor(8 u2) (u1, u2 in [0, 1)):
// o 0..3 move a rows and b columns (+ +, + -, - +, - -), 4..7 b rows and a
// columns in the same signs.
GridPlace lddJumpPlace(int row, int col, int d, double u1, double u2);

// Up to 10 jumps from the source, each of a length drawn from the settings'
// LDDKernel, then a row offset and an octant drawn by ran3; the first
// candidate inside the grid, with a cell there of capacity not 0 in the
// layer that may receive migrants, is the target. targetMode 0 also asks
// that the candidate holds nobody of the layer (its count as the pass has
// left it so far). Null after 10 rejected jumps.
cell* chooseLDDTarget(cell& source, const int& layer, int targetMode);

// A walk along coastal cells (alongCoast) or river cells (hydro not 0) of
// capacity above 0 in the layer, from neighbour to neighbour, that enters
// no cell marked (lddSearchMark) before it was found to be a candidate: the
// cell reached after steps - 1 moves, or null at a dead end or for steps
// below 1. At each cell the unmarked candidates, taken north, east, south,
// west, are tried in an order drawn by their number: two by one ran3 (at
// least 0.5: the second first), three by rand_long(6), four in their order;
// a branch that fails backs up to the last cell with an untried candidate,
// its marks staying. resetMarks clears the marks of the walk before
// (World::ResetLDDSearchMarks); every walk of the engine does.
cell* Find_LDD_target_cell(cell& start, int steps, const int& layer, bool resetMarks, bool alongCoast);

}  // namespace tarnwick

#endif
