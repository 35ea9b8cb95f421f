#ifndef OMBRECALC_AMOVA_RESULTS_H
#define OMBRECALC_AMOVA_RESULTS_H

#include <iosfwd>
#include <vector>

#include "foundation/my_array_as_vector.h"

namespace ombrecalc {

class Population;

// The results of one AMOVA, kept after the engine is gone: per level of the
// design from the top its degrees of freedom, sum of squared deviations and
// variance component, the totals, the fixation indices with the P-values of
// their permutation tests, and the null distribution of every tested
// component in permutation order. A level's sum of squares follows its kind
// (among groups, among populations, within populations or among
// individuals, within individuals), so a design without groups has 0 in
// ssd_1. Storage that cannot be had throws std::bad_alloc.
class amova_results {
public:
    amova_results();
    amova_results(const amova_results&) = delete;
    amova_results& operator=(const amova_results&) = delete;

    // Stores the scalars, appends the first `count` values of each array
    // given to its list, and clears the type; the designs call it once with
    // their observed values, before their tests.
    void set_amova_results(int df_1, double ssd_1, double var_1, int df_2, double ssd_2, double var_2, int df_3,
                           double ssd_3, double var_3, int df_4, double ssd_4, double var_4, int df_total,
                           double ssd_total, double var_total, double index_fst, double index_fsc, double index_fct,
                           double index_fit, double index_fis, double p_fst, double p_fsc, double p_fct, double p_fit,
                           double p_fis, const double* pop_fst, const double* pop_fis, const double* spare, int count);

    // The null vector of component 0 (Va) to 3 (Vd).
    MY_TArrayAsVector<double>& null_vector(int component);
    const MY_TArrayAsVector<double>& null_vector(int component) const;
    // Empties the vector and gives it room for exactly n values.
    void reserve_null_vector(int component, long n);

    // The locus of a locus-by-locus run; set by that driver only.
    int locus = 0;
    // Design type: 1 AMOVA_1G_P_H, 2 AMOVA_1G_P_I, 3 AMOVA_G_P_H, 4
    // AMOVA_G_P_I, 5 AMOVA_G_P_IH, 6 AMOVA_1G_1P_I, 7 AMOVA_1G_P_IH, 8
    // AMOVA_G_P_RIH, 9 AMOVA_1G_P_RIH; 0 after set_amova_results until the
    // engine writes it.
    int type = 0;
    int df_1 = 0;
    double ssd_1 = 0, var_1 = 0;
    int df_2 = 0;
    double ssd_2 = 0, var_2 = 0;
    int df_3 = 0;
    double ssd_3 = 0, var_3 = 0;
    int df_4 = 0;
    double ssd_4 = 0, var_4 = 0;
    int df_total = 0;
    double ssd_total = 0, var_total = 0;
    double index_fst = 0, index_fsc = 0, index_fct = 0, index_fit = 0, index_fis = 0;
    double p_fst = 0, p_fsc = 0, p_fct = 0, p_fit = 0, p_fis = 0;
    MY_TArrayAsVector<double> null_va{0, 1000}, null_vb{0, 1000}, null_vc{0, 1000}, null_vd{0, 1000};
    // Population-specific values of every run that passed them, one run
    // after the other.
    MY_TArrayAsVector<double> pop_fst_values{0, 10}, pop_fis_values{10, 10}, spare_values{10, 10};
};

// One arrangement of the populations among the groups and the value it gave:
// pop_order[i] is the population index found at position i.
class FloatsAndPops {
public:
    FloatsAndPops(const double& value, int count, Population* const* pops);

    double value;
    std::vector<int> pop_order;
    int count;
};

// Fixed notation with ten decimals and a sign always written, right-aligned
// in 13 characters filled with zeros, then a line end. The options stay set
// on the stream.
void print_OMR_DOUBLE(const double& value, std::ostream& out);
// The number alone, in the same form.
void put_OMR_DOUBLE(const double& value, std::ostream& out);

}  // namespace ombrecalc

#endif
