#ifndef OMBRECALC_LD_TABLES_H
#define OMBRECALC_LD_TABLES_H

// What the linkage-disequilibrium routines of haplotypes share: the
// two-locus table of a sample's gene copies.

#include <vector>

namespace ombrecalc {

class PopGenetics;

// The result of a test that was stopped.
inline constexpr double stopped_ld = -1000.0;

enum class TableBuild { built, too_small, failed };

// The pair's table {2, a, b} into the sample's contingencyTable (pair[0] and
// pair[1] then hold its rows and columns); too_small with fewer than 2 of
// either (nothing reported), failed for a locus beyond a haplotype (ERROR
// 60) or without memory (MEMORY 0).
TableBuild make_table(PopGenetics& sample, int* pair);
// The coefficients of every cell of a two-locus table of counts (rows the
// alleles of one locus, columns those of the other), cells row by row.
struct LDCell {
    double D = 0.0;
    // D / Dmax; without a positive Dmax none (hasDprime false).
    double Dprime = 0.0;
    bool hasDprime = false;
    // D / sqrt(V) and D^2 / V; 0 where V = 0 (an allele without copies).
    double R = 0.0;
    double r2 = 0.0;
};
struct LDCoefficients {
    std::vector<LDCell> cells;
    // Hedrick's D' and the r2 summary: the cells weighted by pa pb.
    double Dh = 0.0;
    double r2h = 0.0;
};
// Nothing for a table without copies.
LDCoefficients ld_coefficients(const int* const* table, int rows, int columns);

// Frees the sample's table of `rows` rows (and its two spare rows).
void free_table(PopGenetics& sample, int rows);

}  // namespace ombrecalc

#endif
