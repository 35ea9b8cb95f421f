// What the pairwise comparisons leave outside the engine: the pairwise
// vectors of the summary statistics and the rows of the eight pairwise
// batch files.

#include <cstdio>
#include <functional>
#include <ostream>

#include "comparisons/pair_dist.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "run/sum_stat.h"

namespace ombrecalc {

namespace {

// A number as "%g" writes it, and its tab.
void put(std::ostream& out, double value) {
    // Formatting through snprintf keeps the result free of the stream's own precision and flags.
    // "%g" keeps six significant digits, so 0.123456789 comes out as 0.123457, far within 64
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    out << text << '\t';
}

using Element = std::function<double(int, int)>;

// The lower triangle row by row: each row's elements j = 0 .. i - 1 (with
// the diagonal when asked), all on one line or one line per row.
void put_triangle(std::ostream& out, int n, bool diagonal, bool linePerRow, const Element& e) {
    for (int i = 0; i < n; ++i) {
        // For n = 3 this puts 1 + 2 + 3 = 6 numbers with the diagonal and 0 + 1 + 2 = 3 without.
        // Without it row 0 has no element, so with linePerRow the block opens with an empty line,
        // which readers of the file have to skip.
        for (int j = 0; j < (diagonal ? i + 1 : i); ++j) put(out, e(i, j));
        if (linePerRow) out << '\n';
    }
}

// The vector emptied, then refilled in pair order when selected.
void fill(TSumStat::Values& values, bool selected, int n, const Element& e) {
    // Emptied before the selection is looked at, so a vector that is not selected ends empty
    // instead of keeping the values of an earlier call.
    values.Flush();
    if (!selected) return;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) values.Add(e(i, j));
}

}  // namespace

void write_pair_outputs(const settings& s, const PairMatrices& m, long numPerm) {
    const int n = m.n;
    const Element fst = [&](int i, int j) { return m.fst(i, j); };
    // The indices are swapped on purpose: j < i, so R(j, i) lies above the diagonal, where the
    // uncorrected PiXY is. R(i, j) would give the corrected value.
    const Element pi = [&](int i, int j) { return m.R(j, i); };
    if (s.PrintFstVals) fill(SumStat.pairwiseFst, SumStat.doPairwiseFst, n, fst);
    if (s.PrintMissIntermatchs) fill(SumStat.pairwisePi, SumStat.doPairwisePi, n, pi);
    if (s.ComputeDeltaMuSqr && m.deltaMu)
        fill(SumStat.pairwiseDmuSqr, SumStat.doPairwiseDmuSqr, n, [&](int i, int j) { return (*m.deltaMu)(i, j); });

    // The SumStat vectors come before this return because they do not depend on the batch files
    // being switched on.
    if (!_PAIRWISE_DIST_) return;
    std::ofstream* const streams[] = {ofs_pairw_dist, ofs_FST_dist, ofs_varComp_dist, ofs_pairw_diffs,
                                      ofs_tau_uneq,   ofs_concest,  ofs_slatkins,     ofs_NM_vals};
    const bool fstValues = s.PrintFstVals != 0;
    const bool testing = s.TestSignificancePairewiseFST != 0;
    // The name cell hangs on PrintFstVals alone and goes to every open file, even one whose own
    // rows are off; such a file gets the name and the closing line end.
    if (fstValues)
        for (std::ofstream* out : streams)
            if (out != nullptr) *out << '"' << settings::input_file << "\"\t";
    auto each = [](std::ofstream* out, bool on, const std::function<void(std::ostream&)>& rows) {
        if (out == nullptr) return;
        if (on) rows(*out);
        *out << '\n';
    };
    each(ofs_pairw_dist, fstValues, [&](std::ostream& out) {
        put_triangle(out, n, true, true, fst);
        if (!testing) return;
        out << "p-Values matrix : No of permutations : " << numPerm << '\n';
        put_triangle(out, n, false, true, [&](int i, int j) { return m.fstP(i, j); });
    });
    each(ofs_FST_dist, fstValues, [&](std::ostream& out) { put_triangle(out, n, true, false, fst); });
    each(ofs_varComp_dist, fstValues, [&](std::ostream& out) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                put(out, m.va(i, j));
                // FST is the share of va in the total variance, so the quotient is that total: va
                // 0.5 with FST 0.25 gives 2. An FST of 0 would divide by zero and is written as 0.
                put(out, m.fst(i, j) != 0 ? m.va(i, j) / m.fst(i, j) : 0.0);
            }
    });
    each(ofs_pairw_diffs, s.PrintMissIntermatchs != 0, [&](std::ostream& out) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) put(out, m.R(i, j));
            out << '\n';
        }
        if (!testing) return;
        put_triangle(out, n, false, true, [&](int i, int j) { return m.piP(i, j); });
        put_triangle(out, n, false, true, [&](int i, int j) { return m.corP(i, j); });
    });
    // Only tau is checked for being there; the matrices dereferenced below must have been made
    // together with it.
    each(ofs_tau_uneq, s.UnequalPopSizeDiv && s.PrintMissIntermatchs && m.tau, [&](std::ostream& out) {
        put_triangle(out, n, true, false, [&](int i, int j) { return (*m.tau)(i, j); });
        out << '\n';
        const TriMat* const following[] = {m.tauP.get(), m.k.get(), m.kP.get(), m.theta0.get(), m.theta0P.get()};
        for (int f = 0; f < 5; ++f) {
            // The even places of the list hold P values: they are skipped without a test and have
            // no diagonal. The odd ones, k and theta0, are written either way, with theirs.
            const bool pValues = f % 2 == 0;
            if (pValues && !testing) continue;
            const TriMat& t = *following[f];
            put_triangle(out, n, !pValues, true, [&](int i, int j) { return t(i, j); });
        }
    });
    const bool derived = fstValues && s.PrintSlatkinsDist;
    each(ofs_concest, fstValues && s.PrintConcestryCoeff,
         [&](std::ostream& out) { put_triangle(out, n, true, false, [&](int i, int j) { return coancestry(m.fst(i, j)); }); });
    each(ofs_slatkins, derived, [&](std::ostream& out) {
        put_triangle(out, n, true, false, [&](int i, int j) { return slatkin_linearized(m.fst(i, j)); });
    });
    // The diagonal is left out here, unlike in the two files before: M is infinite at an FST of 0.
    each(ofs_NM_vals, derived,
         [&](std::ostream& out) { put_triangle(out, n, false, false, [&](int i, int j) { return m_value(m.fst(i, j)); }); });
}

}  // namespace ombrecalc
