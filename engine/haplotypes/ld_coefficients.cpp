// The two-locus coefficients of linkage disequilibrium of a pair of loci of
// known haplotypes: D, D' = D / Dmax, the correlation R and r2 of every pair
// of alleles, and their summaries weighted by the allele frequencies.

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <vector>

#include "foundation/errors.h"
#include "haplotypes/ld_tables.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// Works in three passes over the R x K counts: the margins, then D and D' of each cell, then R and
// r2. Cell (r, c) is stored at r * K + c. A table without copies returns with no cells, which
// calc_d_sd_values takes as a sign to write no row.
LDCoefficients ld_coefficients(const int* const* n, int R, int K) {
    LDCoefficients out;
    std::vector<long long> rowTotal(static_cast<std::size_t>(R), 0), columnTotal(static_cast<std::size_t>(K), 0);
    long long total = 0;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < K; ++c) {
            rowTotal[static_cast<std::size_t>(r)] += n[r][c];
            columnTotal[static_cast<std::size_t>(c)] += n[r][c];
            total += n[r][c];
        }
    // Every frequency below is divided by the total.
    if (total <= 0) return out;
    const double N = static_cast<double>(total);
    out.cells.resize(static_cast<std::size_t>(R) * static_cast<std::size_t>(K));
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < K; ++c) {
            LDCell& cell = out.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(K) + static_cast<std::size_t>(c)];
            const double pa = rowTotal[static_cast<std::size_t>(r)] / N;
            const double pb = columnTotal[static_cast<std::size_t>(c)] / N;
            // For the counts 6, 2 / 1, 3 the first cell has D = 6/12 - (8/12)(7/12) = 1/9. Its
            // Dmax is the smaller of (4/12)(7/12) and (8/12)(5/12), that is 7/36, so D' = 4/7.
            cell.D = n[r][c] / N - pa * pb;
            const double Dmax = cell.D > 0 ? std::min((1 - pa) * pb, pa * (1 - pb))
                                           : std::min(pa * pb, (1 - pa) * (1 - pb));
            if (Dmax > 0) {
                cell.Dprime = cell.D / Dmax;
                cell.hasDprime = true;
                // The weights pa * pb add up to 1 over the table, so Dh is a mean of |D'|. A cell
                // without D' adds nothing to it.
                out.Dh += pa * pb * std::fabs(cell.Dprime);
            } else {
                // Dmax is 0 when an allele has no copies or all of them. The report comes once per
                // such cell, not once per table.
                E.error(ERROR, "PopGenetics::calc_d_sd_values()", 164);
            }
        }
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < K; ++c) {
            LDCell& cell = out.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(K) + static_cast<std::size_t>(c)];
            const double pa = rowTotal[static_cast<std::size_t>(r)] / N;
            const double pb = columnTotal[static_cast<std::size_t>(c)] / N;
            const double V = pa * (1 - pa) * pb * (1 - pb);
            // An allele without copies correlates with nothing.
            cell.R = V > 0 ? cell.D / std::sqrt(V) : 0.0;
            cell.r2 = V > 0 ? cell.D * cell.D / V : 0.0;
            out.r2h += pa * pb * std::fabs(cell.r2);
        }
    return out;
}

int PopGenetics::calc_d_sd_values(int* pair, settings& run) {
    // make_table overwrites pair[0] and pair[1] with the table's size, so the locus numbers are
    // copied first.
    const int a = pair[1], b = pair[2];
    const TableBuild built = make_table(*this, pair);
    if (built != TableBuild::built) {
        clear_table(nullptr);
        // A pair with fewer than two alleles at a locus is an ordinary outcome and gets no
        // warning.
        if (built != TableBuild::too_small) E.error(WARNING, "PopGenetics::calc_d_sd_values()", 155);
        pair[0] = pair[1] = 1;
        return 1;
    }
    const int R = pair[0], K = pair[1];
    LDCoefficients coefficients;
    if (run.ComputeDvalues != 0) coefficients = ld_coefficients(contingencyTable, R, K);
    // The coefficients hold their own values, so the table can go before the row is written.
    free_table(*this, R);
    pair[0] = 2;
    pair[1] = a;
    // A table without copies writes no row.
    if (coefficients.cells.empty() || !_LINKAGE_DISEQUILIBRIUM_ || ofs_distrib_LD == nullptr) return 1;
    // The row describes the last cell of the table, followed by the summaries over all cells.
    const LDCell& last = coefficients.cells.back();
    std::ostream& out = *ofs_distrib_LD;
    out << "\"" << settings::input_file << "\"\t\"" << name << "\"\t" << a << "\t" << b << "\t";
    // The precision stays set on the stream, but a width holds for one item and must be given
    // again for each number.
    out << std::setprecision(3) << std::setw(7) << last.D << "\t";
    if (last.hasDprime)
        out << std::setw(7) << last.Dprime << "\t" << std::setw(7) << coefficients.Dh << "\t";
    else
        out << std::setw(7) << "*" << "\t" << std::setw(7) << "*" << "\t";
    out << std::setw(7) << last.R << "\t" << std::setw(7) << last.r2 << "\t" << std::setw(7) << coefficients.r2h << "\n";
    return 1;
}

}  // namespace ombrecalc
