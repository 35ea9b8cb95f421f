/*
 * Gathers the AMOVA records of several loci, prints them locus by locus and combines them into one
 * result. The combination adds the variance components over the loci, derives the fixation indices
 * from the sums, compares the observed components with their null distributions and, given enough
 * loci, bootstraps over loci. The first record decides the design and the number of permutations
 * for the whole table, so the records should come from the same kind of run. Results are kept in
 * averages, and for global statistics in SumStat, even when no report is open.
 */
#include "comparisons/amova_table.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <ostream>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "run/sum_stat.h"

namespace ombrecalc {

// Indices into the sorted replicates, paired entry by entry with quantile_percents. The pairs fit
// 20000 replicates: 10 / 20000 is 0.05% and 19500 / 20000 is 97.5%. Changing bootstrap_replicates
// means changing these too, and each position must stay below it.
const int AMOVA_table::quantile_positions[quantile_count] = {10,   20,    50,    100,   200,   500,   1000,  2000, 10000,
                                                             18000, 19000, 19500, 19800, 19900, 19950, 19980, 19990};
const double AMOVA_table::quantile_percents[quantile_count] = {0.05, 0.1, 0.25, 0.5,  1,    2.5,   5,    10,  50,
                                                               90,   95,  97.5, 99,   99.5, 99.75, 99.9, 99.95};

namespace {

// The values index both the arrays filled by indices_of and index_names, so the order must agree
// with that list.
enum Index { FIS = 0, FST = 1, FCT = 2, FSC = 3, FIT = 4 };

// What print_average_loci does for one design type. The order within each list is the order in
// which its lines are printed.
struct Design {
    std::vector<Index> averaged;                  // into SumStat
    // Each test names a component, 0 for Va to 3 for Vd, and whether small values count as
    // extreme.
    std::vector<AMOVA_table::Averages::Test> tests;
    std::vector<Index> bootstrapped;
};

// Narrower than the range 1 to 9 accepted by the table printers: types 8 and 9 can be listed by
// locus but not averaged.
bool valid(int type) { return type >= 1 && type <= 7; }

Design design_of(int type) {
    using T = AMOVA_table::Averages::Test;
    switch (type) {
        case 1:
        case 7: return {{FST}, {T{0, false}}, {FST}};
        // The innermost component is tested in the lower tail, because structure among the units
        // above leaves less variance inside them. The components above it are tested in the upper
        // tail. Types 3, 4 and 5 follow the same pattern.
        case 2: return {{FIS, FST, FIT}, {T{1, false}, T{0, false}, T{2, true}}, {FIT, FST, FIS}};
        case 3:
        case 5: return {{FSC, FST, FCT}, {T{2, true}, T{1, false}, T{0, false}}, {FCT, FST, FSC}};
        case 4:
            return {{FIS, FSC, FCT, FIT}, {T{3, true}, T{2, false}, T{1, false}, T{0, false}}, {FCT, FIT, FIS, FSC}};
        case 6: return {{FIS}, {T{0, false}}, {FIS}};
        default: return {};
    }
}

// A denominator of 0 gives 0 instead of infinity or NaN, and so does a NaN denominator, since its
// comparison is false.
double ratio(double numerator, double denominator) {
    return std::fabs(denominator) > 0 ? numerator / denominator : 0.0;
}

// The fixation indices of summed components; a replicate of the bootstrap
// has all of them 0 when its total is, and the one-population design
// relates its FIS to the total there.
void indices_of(int type, const double (&c)[5], bool replicate, double (&out)[5]) {
    // Indices that the design does not define stay 0.
    std::fill(out, out + 5, 0.0);
    const double Va = c[0], Vb = c[1], Vc = c[2], Vd = c[3], VT = c[4];
    if (replicate && VT == 0) return;
    switch (type) {
        case 1:
        case 7: out[FST] = ratio(Va, VT); break;
        case 2:
            out[FIS] = ratio(Vb, Vb + Vc);
            out[FST] = ratio(Va, VT);
            out[FIT] = ratio(Va + Vb, VT);
            break;
        case 3:
        case 5:
            out[FSC] = ratio(Vb, Vb + Vc);
            out[FST] = ratio(Va + Vb, VT);
            out[FCT] = ratio(Va, VT);
            break;
        case 4:
            // With Va = 10, Vb = 2, Vc = 2, Vd = 6 and VT = 20, FIS is 2 / 8 = 0.25, FSC is 2 / 10
            // = 0.2, FCT is 0.5 and FIT is 14 / 20 = 0.7.
            out[FIS] = ratio(Vc, Vc + Vd);
            out[FSC] = ratio(Vb, Vb + Vc + Vd);
            out[FCT] = ratio(Va, VT);
            out[FIT] = ratio(Va + Vb + Vc, VT);
            break;
        case 6: out[FIS] = replicate ? ratio(Va, VT) : ratio(Va, Va + Vb); break;
        default: break;
    }
}

// Slots 0 to 3 must keep the numbering of amova_results::null_vector, because a test uses one
// component number for both the observed value and its null list. Slot 4 is the total.
void components_of(const amova_results& r, double (&c)[5]) {
    c[0] = r.var_1;
    c[1] = r.var_2;
    c[2] = r.var_3;
    c[3] = r.var_4;
    c[4] = r.var_total;
}

// A null or closed report silences the output; print_average_loci still calculates.
bool open(std::fstream* report) { return report != nullptr && report->is_open(); }

const char* const index_names[5] = {"FIS", "FST", "FCT", "FSC", "FIT"};

}  // namespace

bool AMOVA_table::add(amova_results* record) { return locus_results.Add(record) != 0; }

void AMOVA_table::print_table_header(std::fstream* report) {
    // The emptiness check has to come first, as the type is read from record 0.
    if (count() == 0 || !open(report)) return;
    const int type = locus_results[0]->type;
    if (type <= 0 || type > 9) {
        *report << "Invalid AMOVA case\n";
        return;
    }
    report->width(column_width);
    *report << "Locus";
    // These 19 titles must match the values in print_table in number and order. The width is set
    // before each one because the stream resets it after every output.
    for (const char* title : {"SSD 1", "d.f. 1", "Va", "SSD 2", "d.f. 2", "Vb", "SSD 3", "d.f. 3", "Vc", "SSD 4",
                              "d.f. 4", "Vd", "SSD tot", "d.f. tot", "V tot", "FST", "P(FST)", "FIS", "P(FIS)"}) {
        report->width(column_width);
        *report << title;
    }
    *report << "\n";
}

void AMOVA_table::print_table(std::fstream* report) {
    if (count() == 0 || !open(report)) return;
    for (long i = 0; i < count(); ++i) {
        const amova_results& r = *locus_results[i];
        // Each record is judged by its own type, so an invalid one costs its own row and the rest
        // still print.
        if (r.type <= 0 || r.type > 9) {
            *report << "Invalid AMOVA case\n";
            continue;
        }
        // Loci are stored counting from 0 and printed counting from 1.
        report->width(column_width);
        *report << r.locus + 1;
        // Degrees of freedom are cast so that one list of doubles can hold the whole row.
        for (double v : {r.ssd_1, static_cast<double>(r.df_1), r.var_1, r.ssd_2, static_cast<double>(r.df_2), r.var_2,
                         r.ssd_3, static_cast<double>(r.df_3), r.var_3, r.ssd_4, static_cast<double>(r.df_4), r.var_4,
                         r.ssd_total, static_cast<double>(r.df_total), r.var_total, r.index_fst, r.p_fst, r.index_fis,
                         r.p_fis}) {
            report->width(column_width);
            *report << v;
        }
        *report << "\n";
    }
}

namespace {

// Writes one row per locus: its number, its overall index, then one column per population value.
// The flag fst chooses both the list and the index it is compared with.
void per_population_table(std::fstream* report, const MY_TIArrayAsVector<amova_results>& records, int width,
                          bool relative, bool fst) {
    if (!open(report)) return;
    long offset = 0;
    for (long i = 0; i < records.count(); ++i) {
        const amova_results& r = *records[i];
        const MY_TArrayAsVector<double>& values = fst ? r.pop_fst_values : r.pop_fis_values;
        const double locus = fst ? r.index_fst : r.index_fis;
        report->width(width);
        *report << r.locus + 1;
        report->width(width);
        *report << locus;
        // Each record appended its own populations to its own list.
        for (long p = offset; p < values.count(); ++p) {
            report->width(width);
            // The relative form is the deviation from the locus index in percent: 0.25 against 0.2
            // prints 25. A locus index of 0 prints 0 to avoid the division.
            if (relative)
                *report << (locus != 0 ? 100.0 * (values[p] - locus) / locus : 0.0);
            else
                *report << values[p];
        }
        *report << "\n";
    }
}

}  // namespace

void AMOVA_table::print_Fst_per_pop_table(std::fstream* report, int width, bool relative) {
    per_population_table(report, locus_results, width, relative, true);
}

void AMOVA_table::print_Fis_per_pop_table(std::fstream* report, int width, bool relative) {
    per_population_table(report, locus_results, width, relative, false);
}

void AMOVA_table::print_average_loci(std::fstream* report, settings&) {
    // Starting afresh keeps a second call from adding to the sums of the first.
    averages = Averages();
    const long n = count();
    if (n == 0) return;
    const int type = locus_results[0]->type;
    averages.loci = static_cast<int>(n);
    averages.type = type;
    if (open(report)) *report << "\nAMOVA averaged over " << n << " loci\n";
    // Types 8 and 9 leave here without a message, with loci and type set but no sums, indices or
    // tests.
    if (!valid(type)) {
        if ((type <= 0 || type > 9) && open(report)) *report << "Invalid AMOVA case\n";
        return;
    }
    const Design design = design_of(type);

    for (long i = 0; i < n; ++i) {
        const amova_results& r = *locus_results[i];
        double c[5];
        components_of(r, c);
        // These stay sums over the loci. The indices are ratios, so dividing by n would cancel
        // out; the tests below do divide.
        for (int k = 0; k < 5; ++k) averages.components[k] += c[k];
        const double squares[5] = {r.ssd_1, r.ssd_2, r.ssd_3, r.ssd_4, r.ssd_total};
        for (int k = 0; k < 5; ++k) averages.squares[k] += squares[k];
    }
    double indices[5];
    // A ratio of sums, not a mean of the loci's ratios: Va 1 of 4 at one locus and 0 of 1 at
    // another give FST 1 / 5 = 0.2, where the mean would be 0.125.
    indices_of(type, averages.components, false, indices);
    averages.fis = indices[FIS];
    averages.fst = indices[FST];
    averages.fct = indices[FCT];
    averages.fsc = indices[FSC];
    averages.fit = indices[FIT];
    averages.computed = true;

    const long P = locus_results[0]->null_va.count();
    averages.permutations = P;
    if (P > 0) {
        // The test is a copy, so its counts start from the design's values and reach averages
        // through the push_back below.
        for (AMOVA_table::Averages::Test test : design.tests) {
            const double observed = averages.components[test.component] / static_cast<double>(n);
            // Permutation p of all loci is averaged into one null value, to be set against the
            // observed mean over loci.
            for (long p = 0; p < P; ++p) {
                double sum = 0;
                for (long i = 0; i < n; ++i) {
                    const MY_TArrayAsVector<double>& nulls = locus_results[i]->null_vector(test.component);
                    // A locus with a shorter null list adds nothing for p, yet the sum is still
                    // divided by n.
                    if (nulls.count() > p) sum += nulls[p];
                }
                const double mean = sum / static_cast<double>(n);
                // A mean within the tolerance is equal, never beyond.
                if (std::fabs(mean - observed) < 1e-10)
                    ++test.equal;
                else if (test.lower ? mean < observed : mean > observed)
                    ++test.beyond;
            }
            averages.tests.push_back(test);
        }
    }

    if (open(report)) {
        *report << "Sums of squares: ";
        for (double s : averages.squares) *report << s << " ";
        *report << "\nVariance components: ";
        for (double v : averages.components) *report << v << " ";
        *report << "\n";
        for (Index i : design.averaged) *report << index_names[i] << " : " << indices[i] << "\n";
    }
    // Just the indices of this design are written and flagged; other SumStat fields keep what they
    // held.
    if (SumStat.doGlobalFstat) {
        for (Index i : design.averaged) switch (i) {
                case FIS: SumStat.doFIS = true, SumStat.fis = averages.fis; break;
                case FST: SumStat.doFST = true, SumStat.fst = averages.fst; break;
                case FCT: SumStat.doFCT = true, SumStat.fct = averages.fct; break;
                case FSC: SumStat.doFSC = true, SumStat.fsc = averages.fsc; break;
                case FIT: SumStat.doFIT = true, SumStat.fit = averages.fit; break;
            }
    }

    // The bootstrap needs at least six loci.
    if (n > 5) {
        std::vector<int> drawn;
        std::vector<std::vector<double>> replicates(design.bootstrapped.size());
        // The room is taken before any drawing, so the push_backs below stay within it. On failure
        // the indices and tests already in averages remain, but the lines after the bootstrap are
        // not printed.
        try {
            drawn.resize(static_cast<std::size_t>(n));
            for (std::vector<double>& values : replicates) values.reserve(bootstrap_replicates);
        } catch (const std::bad_alloc&) {
            E.error(MEMORY, " Project::AMOVA_table::print_table()", 0);
            return;
        }
        const int loci = static_cast<int>(n);
        for (int b = 0; b < bootstrap_replicates; ++b) {
            // The entries are used as record indices, so they must lie in 0 to n - 1. Whole loci
            // are resampled, which keeps the components of a locus together, and one listed twice
            // counts twice.
            bootstrap_index(drawn.data(), loci);
            double c[5] = {};
            for (int at : drawn) {
                double own[5];
                components_of(*locus_results[at], own);
                for (int k = 0; k < 5; ++k) c[k] += own[k];
            }
            double replicate[5];
            indices_of(type, c, true, replicate);
            for (std::size_t j = 0; j < design.bootstrapped.size(); ++j)
                replicates[j].push_back(replicate[design.bootstrapped[j]]);
        }
        for (std::size_t j = 0; j < design.bootstrapped.size(); ++j) {
            // Sorting turns a position into a rank: position 500 has 500 replicates before it.
            // Each index is sorted by itself, so a row of one no longer belongs to the same draw
            // as that row of another.
            std::sort(replicates[j].begin(), replicates[j].end());
            std::vector<double> quantiles;
            for (int position : quantile_positions) quantiles.push_back(replicates[j][static_cast<std::size_t>(position)]);
            averages.bootstrapped.push_back(design.bootstrapped[j]);
            averages.quantiles.push_back(quantiles);
            if (open(report)) {
                *report << index_names[design.bootstrapped[j]] << " bootstrap:";
                for (int q = 0; q < quantile_count; ++q) *report << " " << quantile_percents[q] << "%=" << quantiles[static_cast<std::size_t>(q)];
                *report << "\n";
            }
        }
    }

    if (!open(report)) return;
    if (P == 0) {
        *report << "No permutations done\n";
        return;
    }
    // P is above 0 here, so the divisions hold. With 1000 permutations, 12 beyond and 3 equal
    // print 0.012, 0.003 and a P-value of 0.015; ties count towards the P-value.
    for (const AMOVA_table::Averages::Test& test : averages.tests) {
        const double p = static_cast<double>(P);
        *report << "V" << static_cast<char>('a' + test.component) << (test.lower ? ": P(rand < obs) = " : ": P(rand > obs) = ")
                << test.beyond / p << ", P(rand = obs) = " << test.equal / p
                << ", P-value = " << (test.beyond + test.equal) / p << "\n";
    }
}

}  // namespace ombrecalc
