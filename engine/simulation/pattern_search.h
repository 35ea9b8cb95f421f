#ifndef OMBRECALC_PATTERN_SEARCH_H
#define OMBRECALC_PATTERN_SEARCH_H

namespace ombrecalc::pattern_search {

// One coordinate move of the fits' pattern searches: the parameter goes up
// by the step from `from` (afterUp adjusts what goes with it), and, when
// that does not lower the sum of squares S strictly, down by the step from
// its recorded value (afterDown likewise), and back to the recorded value
// when that fails too. S takes the sum of squares of a successful trial
// when `update` is set. The caller resizes the step from where the
// parameter ended.
template <class Evaluate, class Set, class AfterUp, class AfterDown>
void coordinate_move(double recorded, double from, double step, double& S, bool update, Evaluate evaluate, Set set,
                     AfterUp afterUp, AfterDown afterDown) {
    set(from + step);
    afterUp(from + step);
    double v = evaluate();
    if (v < S) {
        if (update) S = v;
        return;
    }
    set(recorded - step);
    afterDown(recorded - step);
    v = evaluate();
    if (v < S) {
        if (update) S = v;
        return;
    }
    set(recorded);
}

// For a move that takes nothing along.
inline void nothing_else(double) {}

}  // namespace ombrecalc::pattern_search

#endif
