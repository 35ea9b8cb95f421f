// What every AMOVA design shares: its entry check, the permutation count,
// the permutation test of one component with its null-distribution file,
// the summary-statistics entries and the population-specific FIS.

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "comparisons/amova.h"
#include "foundation/errors.h"
#include "foundation/machine_memory.h"
#include "project/dist_mat.h"
#include "run/settings.h"
#include "run/sum_stat.h"
#include "samples/population.h"

namespace ombrecalc {

// Guards a design before it computes anything, and later carries out its permutation tests. A
// design has its degrees of freedom and sizes checked first, then its permutation count rounded
// and room for the null values set aside, and then calls permutation_test for one variance
// component at a time. That loop shuffles the shared gene copies or populations, lets the design
// recompute its component, and turns the results into a P-value and, on request, a file. The
// set-up has to precede the tests, which use num_perm both as loop count and as divisor. A return
// of 0 from either tells the design to stop.
bool Amova::ill_defined(std::initializer_list<int> dfs) {
    bool bad = std::any_of(dfs.begin(), dfs.end(), [](int d) { return d <= 0; });
    // A population without gene copies, or a group without populations,
    // would divide by zero in the sums.
    for (const Population* p : pops)
        if (!(p->sampleSize > 0)) bad = true;
    for (const std::vector<Population*>& group : group_pops)
        if (group.empty()) bad = true;
    if (bad) E.error(ERROR, where_, 2);
    return bad;
}

// One block is always added, even to a perfect square: 100 gives blocks of 10 and 100 / 10 + 1 =
// 11 of them, so 110 permutations. The range is tested by dividing LONG_MAX, because the product
// itself would already have overflowed.
long amova_permutations_made(long requested, long& block) {
    block = requested < 1 ? 0 : static_cast<long>(static_cast<double>(static_cast<float>(std::sqrt(static_cast<double>(requested)))));
    if (block < 1 || requested / block + 1 > LONG_MAX / block) return 0;
    return (requested / block + 1) * block;
}

// A count below 1 passes, since nothing is rounded for it; only a positive count that
// amova_permutations_made turns into 0 is refused.
bool amova_permutations_fit(long requested) {
    long block = 0;
    if (requested < 1 || amova_permutations_made(requested, block) > 0) return true;
    report_bad_input("NumPermutationsAMOVA = " + std::to_string(requested) + " cannot be rounded up to whole blocks of " +
                     std::to_string(block) + " permutations");
    return false;
}

namespace {

// The null values the tests of a design hold at once: every tested
// component's in the record, and the running test's list, sorted for its
// file; where a test keeps each value's population order, the list is of
// records, each with its own array of the populations, and sorting it
// stably takes a second list.
double null_value_bytes(long permutations, std::size_t components, bool arrangements, std::size_t populations) {
    double perPermutation = static_cast<double>(components) * sizeof(double);
    if (arrangements) {
        // The bytes of one population order, 4 per population plus 16, rounded up to a multiple of
        // 16 and at least 32: 10 populations need 56, counted as 64.
        const double order = std::max(32.0, std::ceil((16.0 + 4.0 * static_cast<double>(populations)) / 16.0) * 16.0);
        perPermutation += 2.0 * sizeof(FloatsAndPops) + order;
    } else {
        perPermutation += sizeof(double);
    }
    return static_cast<double>(permutations) * perPermutation;
}

}  // namespace

int Amova::set_up_permutations(std::initializer_list<int> components, bool arrangements) {
    const long requested = num_perm;
    if (requested < 0) {
        E.error(MEMORY, where_, 0);
        return 0;
    }
    long block = 0;
    const long made = amova_permutations_made(requested, block);
    // A request of 0 ends here as well as a negative one, so a design must return before this call
    // when no permutations are wanted.
    if (block < 1) {
        E.error(MEMORY, where_, 0);
        return 0;
    }
    // A count near the top of the range has no whole number of blocks.
    if (made == 0) {
        amova_permutations_fit(requested);
        E.error(ERROR, where_, 154);
        return 0;
    }
    // From here on num_perm is the rounded count; the memory estimate, the loops and the P-values
    // all have to use this same number.
    num_perm = made;
    // Had bit by bit, tables beyond the machine would end the run killed,
    // with nothing said, after hours of permutations.
    const double bytes = null_value_bytes(made, components.size(), arrangements, pops.size());
    if (!machine_can_hold(bytes)) {
        std::ostringstream text;
        text << "NumPermutationsAMOVA = " << requested << ": the AMOVA's permutation tests keep "
             << static_cast<long long>(bytes / 1048576.0) << " MB of null values, more than the "
             << static_cast<long long>(machine_memory() / 1048576.0) << " MB of this machine";
        report_bad_input(text.str());
        throw std::bad_alloc();
    }
    for (int c : components) results->reserve_null_vector(c, num_perm);
    return 1;
}

bool Amova::too_many_units(ErrorType level, int code, bool report) {
    if (num_units < static_cast<double>(INT_MAX) && dist_mat->matrix.dim() != INT_MAX) return false;
    if (report) E.error(level, where_, code);
    return true;
}

void Amova::store_indices(bool withFis, bool withFst, bool withFct, bool withFsc, bool withFit) {
    // Runs with report_flag 0 leave SumStat untouched, so they cannot overwrite the indices of the
    // reported run.
    if (!report_flag || !SumStat.doGlobalFstat) return;
    if (withFis) SumStat.doFIS = true, SumStat.fis = fis;
    if (withFst) SumStat.doFST = true, SumStat.fst = fst;
    if (withFct) SumStat.doFCT = true, SumStat.fct = fct;
    if (withFsc) SumStat.doFSC = true, SumStat.fsc = fsc;
    if (withFit) SumStat.doFIT = true, SumStat.fit = fit;
}

bool Amova::population_fis(const Population& p, double& value) {
    // Works on m individuals of two gene copies each. With 20 copies, ssdWithinScaled 14 and
    // ssdWithinIndividuals 5, m is 10, w is 0.5, c is ((14 - 5) / 9 - 0.5) / 2 = 0.25, and FIS is
    // 0.25 / 0.75 = 0.333. A single individual has no degree of freedom among individuals, so c is
    // set to 0 instead of dividing by m - 1 = 0.
    const double m = 0.5 * p.sampleSize;
    const double w = p.ssdWithinIndividuals / m;
    const double c = m > 1 ? ((p.ssdWithinScaled - p.ssdWithinIndividuals) / (m - 1) - w) / 2 : 0.0;
    if (c + w == 0) {
        value = -9.99999;
        return false;
    }
    value = c / (c + w);
    return true;
}

void Amova::compute_population_fis() {
    if (!the_settings.PopSpecificFIS) return;
    for (std::size_t i = 0; i < pops_by_index.size(); ++i) population_fis(*pops_by_index[i], pop_fis[i]);
}

void Amova::count_population_fis() {
    if (!the_settings.PopSpecificFIS) return;
    // Goes through pops_by_index and not pops, because pop_fis and pop_fis_count are kept by
    // population index while a scheme may reorder pops. A permuted FIS without a denominator is
    // not counted.
    for (std::size_t i = 0; i < pops_by_index.size(); ++i) {
        double value;
        if (population_fis(*pops_by_index[i], value) && value >= pop_fis[i]) pop_fis_count[i] += 1;
    }
}

int Amova::permutation_test(const Test& test, double observed, const std::function<double()>& permuted,
                            const std::function<void()>& prepare) {
    const std::clock_t started = std::clock();
    // The observed layout comes back before prepare runs, so whatever prepare computes is based on
    // the observed data and not on the last shuffle of the previous test.
    if (test.restore) load_HaplotypeIndexVector();
    if (prepare) prepare();
    std::vector<double> values;
    std::vector<FloatsAndPops> arrangements;
    try {
        if (test.arrangements)
            arrangements.reserve(static_cast<std::size_t>(num_perm) + 1);
        else
            values.reserve(static_cast<std::size_t>(num_perm));
    } catch (const std::bad_alloc&) {
        E.error(ERROR, where_, 0);
        return 0;
    }
    MY_TArrayAsVector<double>& nulls = results->null_vector(test.component);
    // PPAG moves whole populations, so only the groups need refilling; the other schemes move gene
    // copies, and the populations' vectors must be recounted before the component is computed.
    const bool populations = test.scheme == &Amova::PPAG;
    long extreme = 0, ties = 0;
    for (long i = 0; i < num_perm; ++i) {
        (this->*test.scheme)();
        if (populations)
            distribute_populations();
        else
            distribute_HaplotypeIndexVector();
        const double value = permuted();
        // Rounding can separate values that are equal in theory, so a difference below 1e-10 is a
        // tie, and ties count towards the P-value in either tail. With 1023 permutations, 40
        // values beyond the observed one and 11 ties give 51 / 1023 = 0.0499.
        if (std::fabs(value - observed) < 1e-10)
            ++ties;
        else if (test.lowerTail ? value < observed : value > observed)
            ++extreme;
        if (nulls.Add(value) == 0) throw std::bad_alloc();
        if (test.arrangements)
            arrangements.emplace_back(value, static_cast<int>(pops.size()), pops.data());
        else
            values.push_back(value);
        // Progress and the stop request are looked at on the first permutation and every hundredth
        // after it, 11 times in 1023. A stop leaves the P-value unset.
        if (i % 100 == 0) {
            settings::global_work_done = static_cast<float>(settings::global_work_done) + test.progressStep;
            settings::print_message();
            if (the_settings.stopRequested) return 0;
        }
    }
    // Only the local lists are sorted, for the file; the record keeps its null values in the order
    // they were drawn.
    std::sort(values.begin(), values.end());
    std::stable_sort(arrangements.begin(), arrangements.end(),
                     [](const FloatsAndPops& a, const FloatsAndPops& b) { return a.value < b.value; });
    const long milliseconds = static_cast<long>(1000.0 * static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC);
    // The name is required even when KeepNullDistrib is off; without it the test ends before the
    // P-value is stored. The code reported is 4 for Va up to 7 for Vd.
    if (the_settings.sigmHistoFileNames[test.component].is_null()) {
        E.error(test.missingLevel, where_, 4 + test.component);
        return 0;
    }
    if (the_settings.KeepNullDistrib) write_null_file(test, milliseconds, values, arrangements);
    *test.pValue = static_cast<double>(extreme + ties) / static_cast<double>(num_perm);
    return 1;
}

void Amova::write_null_file(const Test& test, long milliseconds, std::vector<double>& values,
                            std::vector<FloatsAndPops>& arrangements) {
    std::ofstream file(the_settings.sigmHistoFileNames[test.component].c_str(), std::ios::trunc);
    // A file that cannot be opened is skipped silently, and the test still yields its P-value.
    if (!file) return;
    file << "File creation time    " << run_date << "\n";
    file << "===============================================\n\n";
    file << "Number of permutations : " << num_perm << "\n";
    file << "Time for computation   : " << milliseconds << " ms\n\n";
    file << "Results : V" << static_cast<char>('a' + test.component) << "\n";
    file << "============\n\n";
    // Only the Va file starts with the population list, as Va is the component whose test
    // rearranges populations among groups.
    if (test.component == 0) print_popvect(&file);
    if (test.arrangements)
        for (FloatsAndPops& record : arrangements) print_p(record, &file);
    else
        for (const double& value : values) print_OMR_DOUBLE(value, file);
}

}  // namespace ombrecalc
