// The Hardy-Weinberg exact test of genotypic samples: the table of genotype
// counts of a locus (or of whole haplotypes) and the Markov chain over the
// tables of the same allele counts, whose share of steps on tables no more
// probable than the observed one estimates the P-value.
#include <climits>
#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/allele_access.h"
#include "samples/driver_call.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

// A table at most as probable as the observed one, up to rounding of the
// summed logarithms.
constexpr double atMostObserved = 1e-6;

// The chain's position: the log of the current table's probability over
// the observed table's.
struct ChainLog {
    Population& sample;
    int* pair;
    long seed = 1;
    double L = 0.0;

    void step() {
        const double ratio = sample.swap_in_table2(pair, seed);
        if (ratio != 1.0) L += std::log(ratio);
    }
    void steps(long n) {
        for (long i = 0; i < n; ++i) step();
    }
    bool counted() const { return L <= atMostObserved; }
};

// B, the whole part of the square root of the chain length, and R = T / B
// + 1.
void batch_layout(long T, long& B, long& R) {
    auto b = static_cast<unsigned long long>(std::sqrt(static_cast<long double>(T)));
    const auto t = static_cast<unsigned long long>(T);
    while (b > 0 && b * b > t) --b;
    while ((b + 1) * (b + 1) <= t) ++b;
    B = static_cast<long>(b);
    R = T / B + 1;
}

bool missing_allele(const TAllele* a, char missing) { return a == nullptr || is_missing_name(a->name, missing); }

}  // namespace

int Population::make_hw_table(int* pair) {
    clear_table(nullptr);
    monomorphicTable = 0;
    pair[0] = 0;
    if (phenotypes.count() == 0) return 1;
    const int locus = pair[1];
    // Each individual's two positions and its count.
    struct Typed {
        int first, second;
        long long count;
    };
    std::vector<Typed> individuals;
    int k = 0;
    if (locus >= 0) {
        const char missing = profile.MissingData;
        std::vector<const TAllele*> alleles;
        auto position = [&](const TAllele* a) {
            for (std::size_t i = 0; i < alleles.size(); ++i)
                if (alleles[i] == a) return static_cast<int>(i);
            alleles.push_back(a);
            return static_cast<int>(alleles.size()) - 1;
        };
        for (long p = 0; p < phenotypes.count(); ++p) {
            const TPhenotype* individual = phenotypes[p];
            const TAllele* a1 = allele_at(individual->hapl1, locus);
            const TAllele* a2 = allele_at(individual->hapl2, locus);
            if (missing_allele(a1, missing) || missing_allele(a2, missing)) continue;
            const int first = position(a1);
            individuals.push_back({first, position(a2), static_cast<long long>(individual->abs_freq)});
        }
        k = static_cast<int>(alleles.size());
    } else {
        std::map<std::vector<const TAllele*>, int> haplotypes;
        auto position = [&](const TPopHaplotype* copy) {
            std::vector<const TAllele*> key;
            if (copy != nullptr)
                for (long l = 0; l < copy->alleles.count(); ++l) key.push_back(copy->alleles[l]);
            return haplotypes.emplace(key, static_cast<int>(haplotypes.size())).first->second;
        };
        for (long p = 0; p < phenotypes.count(); ++p) {
            const TPhenotype* individual = phenotypes[p];
            const int first = position(individual->hapl1);
            individuals.push_back({first, position(individual->hapl2), static_cast<long long>(individual->abs_freq)});
        }
        k = static_cast<int>(haplotypes.size());
    }
    pair[0] = k;
    if (k < 2) {
        monomorphicTable = 1;
        return 0;
    }
    try {
        allocate_table(k + 2, k + 2);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "Population::make_hw_table()", 0);
        pair[0] = 0;
        return 0;
    }
    // Cells beyond half the int range are cut, so that no step can overflow.
    constexpr long long cellLimit = INT_MAX / 2;
    for (const Typed& t : individuals) {
        int& cell = contingencyTable[t.first][t.second];
        const long long sum = cell + (t.count > 0 ? t.count : 0);
        cell = static_cast<int>(sum < cellLimit ? sum : cellLimit);
        contingencyTable[t.second][t.first] = cell;
    }
    return 1;
}

double Population::swap_in_table2(int* pair, long& seed) {
    const int k = pair[0];
    int** N = contingencyTable;
    auto position = [&](int other) {
        int v;
        do v = static_cast<int>(ran3(&seed) * k);
        while (v == k || v == other);
        return v;
    };
    const int f = position(-1);
    const int l = position(-1);
    const int o = position(f);
    const int u = position(l);
    auto n = [&](int a, int b) { return static_cast<double>(N[a][b]); };
    auto add = [&](int a, int b, int d) {
        N[a][b] += d;
        if (a != b) N[b][a] += d;
    };
    double x;
    if (f == l && o == u) {
        // Two homozygotes become two heterozygotes {f, o}.
        x = n(f, f) < 1.0 || n(o, o) < 1.0 ? 0.0 : 4.0 * n(f, f) * n(o, o) / ((n(f, o) + 1.0) * (n(f, o) + 2.0));
    } else if (f == u && l == o) {
        // Two heterozygotes {f, l} become the two homozygotes.
        x = n(f, l) < 2.0 ? 0.0 : n(f, l) * (n(f, l) - 1.0) / (4.0 * (n(f, f) + 1.0) * (n(l, l) + 1.0));
    } else {
        x = n(f, l) < 1.0 || n(o, u) < 1.0 ? 0.0 : n(f, l) * n(o, u) / ((n(f, u) + 1.0) * (n(o, l) + 1.0));
        if (f == l) x *= 2.0;
        if (o == u) x *= 2.0;
        if (f == u) x *= 0.5;
        if (l == o) x *= 0.5;
    }
    if (x <= ran3(&seed)) return 1.0;
    add(f, l, -1);
    add(o, u, -1);
    add(f, u, 1);
    add(o, l, 1);
    return x;
}

namespace {

// The test's results into the settings, and its table freed.
double finish_test(Population& sample, int k, settings& s, double P, double sd) {
    int last = k;
    sample.clear_table(&last);
    s.hwPValue = P;
    s.PrecisionOnPValueHW = sd;
    return P;
}

// What both chains do first: the table of pair[1] and, when no chain is to
// run, the result 1 (false); else the layout B, R of a chain of T steps.
bool start_chain(Population& sample, long T, settings& s, int* pair, long& B, long& R) {
    sample.make_hw_table(pair);
    if (sample.contingencyTable == nullptr) {
        // A sample without individuals spends the chain's work all the same.
        if (!sample.monomorphicTable && T >= 1) settings::global_work_done += static_cast<double>(T) * 0.001;
        s.PrecisionOnPValueHW = 0.0;
        return false;
    }
    if (T < 1) {
        finish_test(sample, pair[0], s, 1.0, 0.0);
        return false;
    }
    batch_layout(T, B, R);
    return true;
}

// After a batch: its progress, and true on a stop request (the table
// freed).
bool batch_done(Population& sample, int k, const settings& s, long steps) {
    settings::global_work_done += static_cast<double>(steps) * 0.001;
    settings::print_message();
    if (s.stopRequested == 0) return false;
    int last = k;
    sample.clear_table(&last);
    return true;
}

}  // namespace

double Population::make_hw_test2(const long& steps, double& zero, settings& s, long& stepsDone, int* pair) {
    zero = 0.0;
    stepsDone = 0;
    long B = 0, R = 0;
    if (!start_chain(*this, steps, s, pair, B, R)) return 1.0;
    const int k = pair[0];
    std::vector<long> countedAt;
    try {
        countedAt.assign(static_cast<std::size_t>(B), 0);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "Population::make_hw_test2()", 0);
        finish_test(*this, k, s, 1.0, 0.0);
        return 0.0;
    }
    ChainLog chain{*this, pair};
    chain.steps(s.MarkovChainDememorisationStepsHW);
    long counted = 0;
    for (long batch = 0; batch < R; ++batch) {
        for (long p = 0; p < B; ++p) {
            chain.step();
            if (chain.counted()) {
                ++counted;
                ++countedAt[static_cast<std::size_t>(p)];
            }
        }
        if (batch_done(*this, k, s, B)) return -1000.0;
    }
    const double P = static_cast<double>(counted) / (static_cast<double>(B) * static_cast<double>(R));
    double sd = 0.0;
    if (B >= 2) {
        double sum = 0.0;
        for (long c : countedAt) {
            const double d = static_cast<double>(c) / static_cast<double>(R) - P;
            sum += d * d;
        }
        sd = std::sqrt(sum / (static_cast<double>(B) * static_cast<double>(B - 1)));
    }
    stepsDone = B * R;
    return finish_test(*this, k, s, P, sd);
}

double Population::make_hw_test3(const long& steps, double& zero, settings& s, long& stepsDone, int* pair) {
    zero = 0.0;
    stepsDone = 0;
    const double precision = s.PrecisionOnPValueHW;
    long B = 0, R = 0;
    if (!start_chain(*this, steps, s, pair, B, R)) return 1.0;
    const int k = pair[0];
    std::vector<double> values;
    try {
        values.reserve(static_cast<std::size_t>(B));
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "Population::make_hw_test3()", 0);
        finish_test(*this, k, s, 1.0, 0.0);
        return 0.0;
    }
    long counted = 0, stepsCounted = 0;
    double P = 1.0, sd = 0.0;
    for (long batch = 0; batch < B; ++batch) {
        // Every batch starts again from the observed table.
        if (batch > 0) {
            int last = k;
            clear_table(&last);
            make_hw_table(pair);
        }
        ChainLog chain{*this, pair};
        chain.steps(s.MarkovChainDememorisationStepsHW);
        long inBatch = 0;
        for (long i = 0; i < R; ++i) {
            chain.step();
            if (chain.counted()) ++inBatch;
        }
        values.push_back(static_cast<double>(inBatch) / static_cast<double>(R));
        counted += inBatch;
        stepsCounted += R;
        P = static_cast<double>(counted) / static_cast<double>(stepsCounted);
        // The s.d. of the mean of the batches run so far.
        const auto n = static_cast<double>(values.size());
        if (values.size() >= 3) {
            double sum = 0.0;
            for (double v : values) sum += (v - P) * (v - P);
            sd = std::sqrt(sum / (n * (n - 1.0)));
        }
        if (batch_done(*this, k, s, R)) return -1000.0;
        if (values.size() >= 3 && sd < precision) break;
    }
    stepsDone = stepsCounted;
    return finish_test(*this, k, s, P, sd);
}

void Population::make_all_hw(std::fstream&, const TPhenDB& individuals, const long& steps, settings& s) {
    // The loci of the first individual's first gene copy; none without
    // individuals.
    const long L = individuals.count() > 0 && individuals[0]->hapl1 != nullptr ? individuals[0]->hapl1->alleles.count() : 0;
    const double precision = s.PrecisionOnPValueHW;
    const bool phaseKnown = profile.GameticPhase != 0;
    const bool test = s.MakeHWExactTest != 0;
    double zero = 0.0;
    long done = 0;
    for (long l = 0; l < L; ++l) {
        s.hwPValue = 1.0;
        bool tested = false;
        if (test && !(s.TypeOfTestHW == 1 && phaseKnown)) {
            int pair[2] = {0, static_cast<int>(l)};
            make_hw_test2(steps, zero, s, done, pair);
            tested = true;
        }
        // The heterozygosities of the report.
        if (!(tested && monomorphicTable)) {
            double observed = 0.0, expected = 0.0;
            int typed = 0;
            compute_locus_heterozygosity(static_cast<int>(l), observed, expected, typed);
        }
        s.PrecisionOnPValueHW = precision;
    }
    if (test && (s.TypeOfTestHW == 1 || s.TypeOfTestHW == 2) && phaseKnown) {
        s.hwPValue = 1.0;
        int pair[2] = {0, -1};
        if (steps > 200000)
            make_hw_test3(steps, zero, s, done, pair);
        else
            make_hw_test2(steps, zero, s, done, pair);
        s.PrecisionOnPValueHW = precision;
    }
}

bool PopGenetics::hardy_weinberg_section(DriverCall& call) {
    make_all_hw(call.report(), phenotypes, call.run.MarkovChainStepsHW, call.run);
    return true;
}

}  // namespace ombrecalc
