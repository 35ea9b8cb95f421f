#ifndef OMBRECALC_AMOVA_TABLE_H
#define OMBRECALC_AMOVA_TABLE_H

#include <fstream>
#include <vector>

#include "comparisons/amova_results.h"
#include "foundation/my_array_as_vector.h"

namespace ombrecalc {

class settings;

// The AMOVA of every locus of a locus-by-locus analysis, one record per
// locus in locus order, and the AMOVA over all loci recomputed from them:
// variance components summed level by level, fixation indices as ratios of
// those sums, the permutation tests of the means over loci and a bootstrap
// over loci. All records are taken to come from one design, that of the
// first.
class AMOVA_table {
public:
    AMOVA_table() = default;
    AMOVA_table(const AMOVA_table&) = delete;
    AMOVA_table& operator=(const AMOVA_table&) = delete;

    // Takes the record over; false (record not taken) when the table cannot
    // grow.
    bool add(amova_results* record);
    long count() const { return locus_results.count(); }

    // The per-locus table of the report: its column titles, one row per
    // locus, and the population-specific FST or FIS of every locus
    // (relative: each population's deviation from the locus value, in per
    // cent of it). Nothing for an empty table; "Invalid AMOVA case" for a
    // design type outside 1 .. 9.
    void print_table_header(std::fstream* report);
    void print_table(std::fstream* report);
    void print_Fst_per_pop_table(std::fstream* report, int width, bool relative);
    void print_Fis_per_pop_table(std::fstream* report, int width, bool relative);

    // The AMOVA averaged over loci into `averages` and the report; with
    // GLOBAL_FSTAT selected its fixation indices go to SumStat. With more
    // than 5 loci it bootstraps the loci 20000 times, drawing 20000 x loci
    // values of ran3. Nothing for an empty table; types 0, 8, 9 and above 9
    // give no averages, no SumStat entries and no draws.
    void print_average_loci(std::fstream* report, settings& run);

    static constexpr int bootstrap_replicates = 20000;
    // The positions of the sorted bootstrap values that are reported, and
    // the percentages they stand for.
    static constexpr int quantile_count = 17;
    static const int quantile_positions[quantile_count];
    static const double quantile_percents[quantile_count];

    // What print_average_loci found.
    struct Averages {
        bool computed = false;
        int loci = 0;
        int type = 0;
        // Summed over the loci: the components Va .. Vd and their total,
        // and the sums of squares by kind of level (as the records hold
        // them: levels 1 to 4, then the total).
        double components[5] = {};
        double squares[5] = {};
        double fis = 0, fst = 0, fct = 0, fsc = 0, fit = 0;
        // One per tested component, in the design's order: the permutation
        // means beyond the observed mean (above it, or below it for a lower
        // test) and those equal to it within 1e-10.
        struct Test {
            int component = 0;
            bool lower = false;
            long beyond = 0;
            long equal = 0;
        };
        long permutations = 0;
        std::vector<Test> tests;
        // Per bootstrapped index, in the design's order (0 FIS, 1 FST, 2
        // FCT, 3 FSC, 4 FIT), the values at the reported positions.
        std::vector<int> bootstrapped;
        std::vector<std::vector<double>> quantiles;
    };
    Averages averages;

    MY_TIArrayAsVector<amova_results> locus_results{10, 10};
    int column_width = 15;
};

}  // namespace ombrecalc

#endif
