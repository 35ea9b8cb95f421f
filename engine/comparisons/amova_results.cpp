/*
 * Fills and prints the record of one AMOVA. The constructor checks that the lists got their
 * storage, set_amova_results then overwrites the scalars and extends the per-population lists, and
 * the null lists are reached by component number. A list that cannot get room surfaces as
 * std::bad_alloc. The stream helpers at the end write doubles in one fixed form.
 */
#include "comparisons/amova_results.h"

#include <ios>
#include <new>
#include <ostream>

#include "samples/population.h"

namespace ombrecalc {

namespace {

// Capacity 0 is taken as the sign that a list got no storage, so construction fails at once and
// not at some later Add.
void check_storage(const MY_TArrayAsVector<double>& values) {
    if (values.capacity() == 0) throw std::bad_alloc();
}

// A null array is skipped and a count of 0 or less adds nothing. Values added before a failing Add
// stay in the list.
void append(MY_TArrayAsVector<double>& list, const double* values, int count) {
    if (values == nullptr) return;
    for (int i = 0; i < count; ++i)
        if (list.Add(values[i]) == 0) throw std::bad_alloc();
}

}  // namespace

amova_results::amova_results() {
    for (const MY_TArrayAsVector<double>* values :
         {&null_va, &null_vb, &null_vc, &null_vd, &pop_fst_values, &pop_fis_values, &spare_values})
        check_storage(*values);
}

void amova_results::set_amova_results(int df1, double ssd1, double var1, int df2, double ssd2, double var2, int df3,
                                      double ssd3, double var3, int df4, double ssd4, double var4, int dfTotal,
                                      double ssdTotal, double varTotal, double fst, double fsc, double fct,
                                      double fit, double fis, double pFst, double pFsc, double pFct, double pFit,
                                      double pFis, const double* popFst, const double* popFis, const double* spare,
                                      int count) {
    df_1 = df1, ssd_1 = ssd1, var_1 = var1;
    df_2 = df2, ssd_2 = ssd2, var_2 = var2;
    df_3 = df3, ssd_3 = ssd3, var_3 = var3;
    df_4 = df4, ssd_4 = ssd4, var_4 = var4;
    df_total = dfTotal, ssd_total = ssdTotal, var_total = varTotal;
    index_fst = fst, index_fsc = fsc, index_fct = fct, index_fit = fit, index_fis = fis;
    p_fst = pFst, p_fsc = pFsc, p_fct = pFct, p_fit = pFit, p_fis = pFis;
    append(pop_fst_values, popFst, count);
    append(pop_fis_values, popFis, count);
    append(spare_values, spare, count);
    type = 0;
}

// A component other than 0, 1 or 2, negative ones included, selects null_vd.
MY_TArrayAsVector<double>& amova_results::null_vector(int component) {
    switch (component) {
        case 0: return null_va;
        case 1: return null_vb;
        case 2: return null_vc;
        default: return null_vd;
    }
}

const MY_TArrayAsVector<double>& amova_results::null_vector(int component) const {
    // The other overload just picks a member, so casting const away changes nothing in the object.
    return const_cast<amova_results*>(this)->null_vector(component);
}

void amova_results::reserve_null_vector(int component, long n) {
    MY_TArrayAsVector<double>& values = null_vector(component);
    values.Flush();
    // With n of 0 or less the list is left emptied, without a request for room.
    if (n > 0 && values.Resize(n) == 0) throw std::bad_alloc();
}

// A negative n leaves pop_order empty, though count keeps it as given. Otherwise pops must hold n
// valid pointers.
FloatsAndPops::FloatsAndPops(const double& v, int n, Population* const* pops) : value(v), count(n) {
    pop_order.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) pop_order[static_cast<std::size_t>(i)] = pops[i]->sampleIndex;
}

void put_OMR_DOUBLE(const double& value, std::ostream& out) {
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::showpos);
    out.setf(std::ios::right, std::ios::adjustfield);
    out.precision(10);
    out.fill('0');
    // The stream drops its width after each formatted output, so it is set anew here, unlike the
    // other options. 1.5 comes out as +1.5000000000, which is 13 characters already.
    out.width(13);
    out << value;
}

void print_OMR_DOUBLE(const double& value, std::ostream& out) {
    put_OMR_DOUBLE(value, out);
    out << '\n';
}

}  // namespace ombrecalc
