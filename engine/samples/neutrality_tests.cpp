// Tests of selective neutrality within a sample: Tajima's D, Fu's Fs, the
// Ewens-Watterson homozygosity and exact tests and Chakraborty's test, and
// the reading of a simulated sample from a genealogy.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <new>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "project/haplo_db.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/batch_rows.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

// a is not above b, values equal up to rounding counting as equal: a
// configuration and its reordering give the same statistic summed in
// another order.
bool at_most(double a, double b) { return a <= b + 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// Relative frequency of a count of the list (a value below 1 is one).
double frequency_of(double value, double n) { return value >= 1.0 ? value / n : value; }

// The flags and the precision stay set on the stream after the call; counts written as int are not
// affected.
void fixed_columns(std::ostream& row, int precision) {
    row << std::fixed << std::showpoint << std::right << std::setprecision(precision);
}

}  // namespace

namespace {

// The constants of Tajima's D for n gene copies: a1 = sum 1/i and the two
// factors of the variance of the difference, e1 S + e2 S (S - 1).
struct TajimaTerms {
    double a1 = 0.0, e1 = 0.0, e2 = 0.0;
};

// Sums a1 and a2 over i = 1 .. n - 1. For n = 4, a1 = 1.8333 and a2 = 1.3611, which give e1 =
// 0.00551 and e2 = 0.00269. n must be at least 2: below that a1 is 0, and it is a divisor here.
TajimaTerms tajima_terms(int n) {
    double a1 = 0.0, a2 = 0.0;
    for (int i = 1; i < n; ++i) {
        a1 += 1.0 / i;
        // One factor is a double because i * i in int would overflow from i = 46341.
        a2 += 1.0 / (static_cast<double>(i) * i);
    }
    const double nd = n;
    const double b1 = (nd + 1.0) / (3.0 * (nd - 1.0));
    const double b2 = 2.0 * (nd * nd + nd + 3.0) / (9.0 * nd * (nd - 1.0));
    const double c2 = b2 - (nd + 2.0) / (a1 * nd) + a2 / (a1 * a1);
    return {a1, (b1 - 1.0 / a1) / a1, c2 / (a1 * a1 + a2)};
}

}  // namespace

// Divides pi - S / a1 by its standard deviation: n = 4, pi = 0.5, S = 1 gives -0.045455 /
// sqrt(0.00551) = -0.612372. A P-value of -1 marks a D that has none; otherwise the P-value is
// left for the caller to set. The result points at the member, so the next call overwrites it.
double* PopGenetics::compute_tajimaD(const int& n, const double& pi, const double& S) {
    if (!(S > 0.0) || n < 2) {
        tajimaD = 0.0;
        tajimaDPValue = -1.0;
        return &tajimaD;
    }
    const TajimaTerms t = tajima_terms(n);
    const double d = pi - S / t.a1;
    // pi and S / a1 agree up to rounding. D is then a valid 0, so the P-value is not marked.
    if (std::fabs(d) < 1e-15) {
        tajimaD = 0.0;
    } else {
        const double V = t.e1 * S + t.e2 * S * (S - 1.0);
        if (V <= 0.0) {
            tajimaD = 0.0;
            tajimaDPValue = -1.0;
        } else {
            tajimaD = d / std::sqrt(V);
        }
    }
    // Placed last so that it also overrides the branch for a d near 0. For n = 2, c2 = 1 - 2 + 1 =
    // 0, so two gene copies get no D.
    if (t.e2 <= 0.0) {
        tajimaD = 0.0;
        tajimaDPValue = -1.0;
    }
    return &tajimaD;
}

// The same D for repeated use on simulated samples: one combined guard, and a tiny d is simply
// divided out.
double* PopGenetics::fast_tajimaD(const int& n, const double& pi, const double& S) {
    // Below two gene copies the zero terms make V 0, so the guard returns before a1 is used as a
    // divisor.
    const TajimaTerms t = n >= 2 ? tajima_terms(n) : TajimaTerms{};
    const double V = t.e1 * S + t.e2 * S * (S - 1.0);
    if (!(S > 0.0) || n < 2 || V <= 0.0) {
        tajimaD = 0.0;
        tajimaDPValue = -1.0;
    } else {
        tajimaD = (pi - S / t.a1) / std::sqrt(V);
    }
    return &tajimaD;
}

// Returns 1 only when Fs is a finite log-odds. A return of 0 leaves one of two states: Fs at plus
// or minus BIG, or Fs untouched when it could not be computed. A caller that must tell these apart
// presets Fs, as fu_null_distribution does with a quiet NaN. `report` silences the warnings for
// simulated samples.
int PopGenetics::Fu_Fs(const double& theta, const int& k, double& Fs, bool report) {
    constexpr const char* where = "PopGenetics::Fu_Fs()";
    if (!(theta > 0.0)) {
        if (report) E.error(WARNING, where, 187);
        Fs = BIG;
        return 0;
    }
    const int n = static_cast<int>(sampleSize);
    const bool table = fit_B_num_mat(n, k);
    if (n >= 5000 || k > 999 || !table) {
        if (report) E.error(WARNING, where, 179);
        return 0;
    }
    // P(K >= k), kept in long double until the logarithm is taken. For n = 4, k = 2, theta = 0.5
    // it is 1 - 3 / 6.5625 = 0.542857, and Fs = ln(0.542857 / 0.457143) = 0.171850.
    const long double S = 1.0L - proba_less_than_k(k, n, theta);
    if (S > 0.0L && S < 1.0L) {
        Fs = static_cast<double>(std::log(S / (1.0L - S)));
        return 1;
    }
    if (S == 0.0L) {
        Fs = -BIG;
        return 0;
    }
    // Reached for k = 1, since no sample has fewer than one allele and P(K < 1) is 0.
    if (S == 1.0L) {
        Fs = BIG;
        return 0;
    }
    // Only an S outside 0 .. 1 or not a number gets here; Fs keeps the caller's value.
    if (report) E.error(WARNING, where, 178);
    return 0;
}

// Turns each distinct tip into a haplotype with its frequency. A genealogy without tips or sites
// also returns 1 and changes nothing, so 1 does not promise any haplotypes. Entries are appended,
// so the sample should start with an empty haplotype list.
int PopGenetics::read_simulated_sample(TTree& genealogy, Haplo_DB& list, const Mut_Type& model) {
    if (genealogy.nodes == nullptr || genealogy.sample_size < 1) return 1;
    const int L = genealogy.nodes[0].num_sites;
    if (L == 0) return 1;
    // Must run before the loop, which reads is_distinct and freq from the tips.
    genealogy.compute_hapl_freq();
    numHaplotypes = 0;
    sampleSize = genealogy.sample_size;
    // The character of a state: A G C T for the nucleotide states, 1 and 0
    // for the two-state sites; any other state as state 0.
    const bool nucleotide = model == NUCLEOTIDE_MUTATION;
    const char letters[4] = {nucleotide ? 'A' : '0', nucleotide ? 'G' : '1', nucleotide ? 'C' : '0',
                             nucleotide ? 'T' : '0'};
    std::string content(static_cast<std::size_t>(L), letters[0]);
    long total = 0;
    for (int tip = 0; tip < genealogy.sample_size; ++tip) {
        const TNode& node = genealogy.nodes[tip];
        if (!node.is_distinct) continue;
        ++numHaplotypes;
        const int sites = node.states != nullptr ? std::min(node.num_sites, L) : 0;
        const int* states = sites > 0 ? node.states->data : nullptr;
        char* out = content.data();
        for (int j = 0; j < sites; ++j) {
            // As unsigned, a negative state becomes a large number, so the single test below sends
            // it to state 0 too.
            const unsigned state = static_cast<unsigned>(states[j]);
            out[j] = letters[state < 4 ? state : 0];
        }
        // The buffer is shared by all tips, so the tail has to be reset or it would keep
        // characters of the tip before.
        for (int j = sites; j < L; ++j) out[j] = letters[0];
        auto* def = new (std::nothrow) HaploDef();
        if (def == nullptr) array_detail::out_of_memory("PopGenetics::read_simulated_sample()");
        // The id is the tip's position, not a running count: distinct tips 0 and 3 become "1" and
        // "4".
        def->id = std::to_string(tip + 1).c_str();
        def->content = content.c_str();
        if (!list.add(def)) array_detail::out_of_memory("PopGenetics::read_simulated_sample()");
        // Looks the definition up in the list by its id, so it has to be added there first.
        auto* entry = new (std::nothrow) PHaploDef{list.find_id(def->id.c_str()), node.freq};
        if (entry == nullptr || haplotypes.Add(entry) == 0)
            array_detail::out_of_memory("PopGenetics::read_simulated_sample()");
        total += node.freq;
    }
    // The frequencies of the distinct tips must add up to all tips, as 3 + 2 = 5.
    if (static_cast<double>(total) != sampleSize) {
        E.error(ERROR, "PopGenetics::read_simulated_sample()", 147);
        return 0;
    }
    return 1;
}

// Minus the sum of a_j ln j, where a_j alleles have j copies. Counts 10, 5, 3, 2 give -ln 300.
// Single copies add nothing, and index 0 is not used.
double PopGenetics::configuration_statistic(const std::vector<int>& histogram) const {
    double stat = 0.0;
    for (std::size_t j = 1; j < histogram.size(); ++j)
        if (histogram[j] != 0) stat -= histogram[j] * std::log(static_cast<double>(j));
    return stat;
}

// Draws one random configuration of n copies in k alleles, allele by allele. With m copies and r
// alleles left, a count t has weight B_num(m - t, r - 1) / t out of B_num(m, r). For m = 4, r = 2
// the weights are 1/3, 1/4, 1/3, so u = 0.5 passes 1/3, stops at 7/12 and takes 2 copies.
double PopGenetics::compute_rand_frequencies_and_F(int k, const double& observedF, double& Fcounter,
                                                   std::vector<int>& counts, std::vector<int>& histogram,
                                                   double& slatkinCounter) {
    const int n = static_cast<int>(sampleSize);
    counts.assign(static_cast<std::size_t>(k > 0 ? k : 0), 0);
    long one = 1;
    int m = n, r = k;
    for (int a = 0; a + 1 < k; ++a) {
        const double u = ran3(&one) * B_num(m, r);
        // Leaves at least one copy for each of the other r - 1 alleles.
        const int largest = m - r + 1;
        int c = 0;
        if (u > 0.0 && largest >= 1) {
            double sum = 0.0;
            // The fallback when rounding keeps the summed weights just below u.
            c = largest;
            for (int t = 1; t <= largest; ++t) {
                sum += B_num(m - t, r - 1) / t;
                if (sum >= u) {
                    c = t;
                    break;
                }
            }
        }
        counts[static_cast<std::size_t>(a)] = c;
        m -= c;
        r -= 1;
    }
    // The last allele takes what is left, so the counts add up to n.
    if (k > 0) counts[static_cast<std::size_t>(k - 1)] = m;

    double F = 0.0;
    histogram.assign(static_cast<std::size_t>(n > 0 ? n + 1 : 1), 0);
    for (int c : counts) {
        const double p = frequency_of(c, sampleSize);
        F += p * p;
        if (c >= 1 && c <= n) ++histogram[static_cast<std::size_t>(c)];
    }
    // Overwrites the observed value, which EW_neutrality_tests puts back once its loop ends or is
    // stopped.
    ewObservedF = F;
    if (at_most(F, observedF)) Fcounter += 1.0;
    if (at_most(configuration_statistic(histogram), ewLogConfigStat)) slatkinCounter += 1.0;
    return F;
}

// Compares the sample with nsim random configurations of the same n and k. Both P-values are
// shares of configurations at or below the observed one, ties included.
void PopGenetics::EW_neutrality_tests(settings& s, std::ostream&, const FrequencyList& list) {
    if (s.stopRequested != 0) return;
    const int n = static_cast<int>(sampleSize);
    const int k = static_cast<int>(list.count());
    const bool inferred = s.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    std::ofstream* row = batch_row(_EWENS_WATTERSON_, ofs_ewens_watt);
    auto row_start = [&](int alleles) {
        write_row_prefix(*row, name);
        *row << n << "\t";
        if (inferred && profile.GenotypicData == 0) *row << origNumHaplotypes << "\t";
        *row << alleles;
    };
    if (k == n) {
        if (row != nullptr) {
            row_start(k);
            *row << "\tEwens-Watterson test is impossible because all gene copies are different\n";
        }
        return;
    }
    if (k == 1) {
        if (row != nullptr) {
            row_start(1);
            *row << "\tEwens-Watterson test is impossible because there is only one allele in the sample\n";
        }
        return;
    }
    if (k > 1000 || n > 5000) return;

    std::vector<int> histogram(static_cast<std::size_t>(n > 0 ? n + 1 : 1), 0);
    for (long i = 0; i < list.count(); ++i) {
        const int c = static_cast<int>(list[i]->frequency());
        if (c >= 1 && c <= n) ++histogram[static_cast<std::size_t>(c)];
    }
    // Has to be set before the simulations: they compare against it and reuse this histogram as
    // their buffer.
    ewLogConfigStat = configuration_statistic(histogram);
    const double observedF = calc_F(list);

    const bool table = fit_B_num_mat(n, std::max(numHaplotypes, k));
    const int nsim = s.NumIterationsNeutralityTests;
    double sum = 0.0, Fcounter = 0.0, slatkinCounter = 0.0;
    if (n < 5000 && numHaplotypes <= 999 && table) {
        std::vector<int> counts;
        for (int i = 0; i < nsim; ++i) {
            sum += compute_rand_frequencies_and_F(k, observedF, Fcounter, counts, histogram, slatkinCounter);
            // Progress and the stop check, from the first iteration on. A stopped run leaves the
            // P-values as they were and writes no row.
            if (i % 100 == 0) {
                settings::global_work_done += 1.0;
                settings::print_message();
                if (s.stopRequested != 0) {
                    ewObservedF = observedF;
                    return;
                }
            }
        }
    }
    if (nsim <= 0) {
        ewObservedF = observedF;
        return;
    }
    ewExpectedF = sum / nsim;
    ewWattersonPValue = Fcounter / nsim;
    ewSlatkinPValue = slatkinCounter / nsim;
    if (row != nullptr) {
        row_start(inferred ? k : numHaplotypes);
        fixed_columns(*row, 5);
        *row << "\t" << observedF << "\t" << ewExpectedF << "\t" << ewWattersonPValue << "\t" << ewSlatkinPValue
             << "\n";
    }
    ewObservedF = observedF;
}

// Takes expectedNumAlleles from the member, so the callers run k_est before this.
void PopGenetics::write_chakraborty_row(int k, double homozygosityOfRow, double exactlyK, double kOrMore) const {
    std::ofstream* row = batch_row(_CHAKRABORTY_, ofs_chakra);
    if (row == nullptr) return;
    write_row_prefix(*row, name);
    *row << static_cast<int>(sampleSize) << "\t" << k << "\t";
    fixed_columns(*row, 5);
    *row << homozygosityOfRow << "\t" << expectedNumAlleles << "\t" << exactlyK << "\t" << kOrMore << "\n";
}

void PopGenetics::Chakraborty_neutr_test(std::ostream&) {
    const int n = static_cast<int>(sampleSize);
    const int k = numHaplotypes;
    if (k < 2 || k == sampleSize) return;
    const bool table = fit_B_num_mat(n, k);
    if (n >= 5000 || k > 999 || !table) return;
    const double theta = *calc_theta_Hom();
    // P(K >= k) as 1 - P(K < k): for 4 copies, 2 alleles and theta 0.746568 it is 1 - 0.33384 =
    // 0.66616.
    chakrabortyPValue = probKOrMoreAlleles = static_cast<double>(1.0L - proba_less_than_k(k, n, theta));
    const double exactly = proba_exactly_k(k, n, theta);
    k_est(theta, n);
    write_chakraborty_row(k, homozygosity, exactly, probKOrMoreAlleles);
}

// The variant for haplotype classes given as a list: k, theta and homozygosity come from the list,
// and chakrabortyPValue is not touched.
void PopGenetics::Chakraborty_neutr_test(std::ostream&, const FrequencyList& list) {
    const int n = static_cast<int>(sampleSize);
    const int k = static_cast<int>(list.count());
    if (k < 2) return;
    const bool table = fit_B_num_mat(n, k);
    if (k > 1000 || n > 5000 || !table) return;
    if (k == n) return;
    const double theta = calc_theta_Hom(list);
    probKOrMoreAlleles = static_cast<double>(1.0L - proba_less_than_k(k, n, theta));
    const double exactly = proba_exactly_k(k, n, theta);
    k_est(theta, n);
    write_chakraborty_row(k, calc_sample_homozygosity(list), exactly, probKOrMoreAlleles);
}

}  // namespace ombrecalc
