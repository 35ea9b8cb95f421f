// The AMOVA designs of one group: several populations analysed on gene
// copies (AMOVA_1G_P_H, AMOVA_1G_P_IH) or with their individuals
// (AMOVA_1G_P_I), and one population of individuals (AMOVA_1G_1P_I).

#include <algorithm>
#include <cmath>

#include "comparisons/amova.h"
#include "project/dist_mat.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

// Visits every pair of populations once, as q starts at p + 1: three populations give three within
// terms and three between terms in total. The return value sums ssdWithinScaled, the
// within-population part. Both total and squares are added to, not set, so a caller has to start
// them at 0. ComputeSSDWP() has to run before the two fields of a are read.
double Amova::population_pass(double& total, double& squares) {
    double scaled = 0;
    for (std::size_t p = 0; p < pops.size(); ++p) {
        Population& a = *pops[p];
        a.ComputeSSDWP(*dist_mat);
        total += a.ssdWithin;
        scaled += a.ssdWithinScaled;
        for (std::size_t q = p + 1; q < pops.size(); ++q) total += a.ComputeSSDAP(pops[q], *dist_mat);
        squares += a.sampleSize * a.sampleSize;
    }
    return scaled;
}

// Va is tested by moving single gene copies among the populations.
int Amova::AMOVA_1G_P_H() {
    where_ = "Amova::AMOVA_1G_P_H()";
    return one_group_on_haplotypes(&Amova::PHAPWG);
}

// Degrees of freedom and sums still count gene copies, as in AMOVA_1G_P_H(). Only the shuffling
// differs: PIAPWG moves the two copies of an individual together.
int Amova::AMOVA_1G_P_IH() {
    where_ = "Amova::AMOVA_1G_P_IH()";
    return one_group_on_haplotypes(&Amova::PIAPWG);
}

int Amova::one_group_on_haplotypes(void (Amova::*scheme)()) {
    const int P = static_cast<int>(pops.size());
    const double N = num_units;  // gene copies
    const int n = static_cast<int>(N);
    df[0] = P - 1;
    df[1] = n - P;
    if (ill_defined({df[0], df[1]})) return 0;

    double T = 0, squares = 0;
    ssd[2] = population_pass(T, squares);
    // T runs over all pairs of gene copies, so T / N is the total sum of squares. Taking off the
    // within part leaves the part among populations, which is why ssd[2] has to be set first.
    ssd[1] = T / N - ssd[2];
    ssd[5] = ssd[1] + ssd[2];
    msd[0] = ssd[1] / df[0];
    msd[1] = ssd[2] / df[1];
    // The effective population size. Sizes 3, 3 and 2 give N = 8 and squares = 22, so (8 - 2.75) /
    // 2 = 2.625; equal sizes give that common size.
    n_coef[0] = (N - squares / N) / df[0];

    sigma2[0] = (msd[0] - msd[1]) / n_coef[0];
    sigma2[1] = msd[1];
    sigma2[4] = sigma2[0] + sigma2[1];
    // Without any variance the ratio is undefined: every index becomes 0 and the stored total a
    // tiny nonzero number.
    if (sigma2[4] == 0) {
        fst = 0;
        sigma2[4] = 1e-18;
        std::fill(pop_fst.begin(), pop_fst.end(), 0.0);
    } else {
        fst = sigma2[0] / sigma2[4];
        if (the_settings.PopSpecificFST)
            for (int p = 0; p < P; ++p) {
                // The population's own within term replaces msd[1]. Weighted by sampleSize / N
                // these terms add up to msd[1], so the weighted mean of pop_fst is fst.
                const Population& a = *pops[static_cast<std::size_t>(p)];
                pop_fst[static_cast<std::size_t>(p)] =
                    (msd[0] - a.ssdWithinScaled * N / (df[1] * a.sampleSize)) / (n_coef[0] * sigma2[4]);
            }
    }
    store_indices(false, true, false, false, false);
    write_observed_row({df[0], df[1], 0, 0}, {sigma2[0], sigma2[1], 0, 0}, {fst, 0, 0, 0});
    results->set_amova_results(P - 1, 0, sigma2[0], n - P, ssd[1], sigma2[1], 0, ssd[2], 0, 0, 0, 0, n - 1, ssd[5],
                               sigma2[4], fst, 0, 0, 0, 0, 0, 0, 0, 0, 0, pop_fst.data(), nullptr, nullptr, P);
    if (num_perm == 0) {
        end_row(batch_row());
        return 1;
    }
    if (!set_up_permutations({0})) return 0;
    if (too_many_units(ERROR, 3, true)) return 0;

    // Moving units among populations changes neither the total sum nor the population sizes, so
    // both values hold for all permutations and only W has to be computed anew.
    const double total = ssd[5], coefficient = n_coef[0];
    const double among = 1.0 / (df[0] * coefficient), within = 1.0 / (coefficient * df[1]);
    // Same value as (msd[0] - msd[1]) / n_coef[0]. With total 10, W 4, degrees of freedom 2 and 5
    // and coefficient 2.625 it is (3 - 0.8) / 2.625, about 0.838.
    auto permutedVa = [&] {
        double W = 0;
        for (Population* a : pops) W += *a->SSDWP_div_freq(*dist_mat);
        return (total - W) * among - W * within;
    };
    if (!permutation_test({0, scheme, false, false, false, 3.0f, WARNING, &results->p_fst}, sigma2[0], permutedVa))
        return 0;
    write_permutation_row({results->p_fst, 0, 0, 0});
    return 1;
}

int Amova::AMOVA_1G_P_I() {
    where_ = "Amova::AMOVA_1G_P_I()";
    // A stop request ends the design before anything is computed or stored.
    if (the_settings.stopRequested) return 0;
    const int P = static_cast<int>(pops.size());
    const double copies = total_genes;
    const int N = static_cast<int>(num_units);  // individuals
    df[0] = P - 1;
    df[1] = N - P;
    // Two copies per individual leave one degree of freedom each, so the three add up to 2 * N -
    // 1.
    df[2] = N;
    if (ill_defined({df[0], df[1], df[2]})) return 0;

    // The index vector is loaded before compute_SSDWI(), which in turn has to precede the reads of
    // ssd[4] below.
    load_HaplotypeIndexVector();
    compute_SSDWI();
    double T = 0, squares = 0;
    ssd[2] = population_pass(T, squares);
    ssd[1] = T / copies - ssd[2];
    // population_pass() left the whole within-population sum here. The part within individuals
    // comes off only now, because the line for ssd[1] needs the whole sum.
    ssd[2] -= ssd[4];
    ssd[5] = ssd[2] + ssd[1] + ssd[4];
    msd[0] = ssd[1] / df[0];
    msd[1] = ssd[2] / df[1];
    msd[2] = ssd[4] / df[2];
    n_coef[0] = (copies - squares / copies) / df[0];

    sigma2[2] = msd[2];
    // The divisor is the two gene copies of an individual.
    sigma2[1] = (msd[1] - msd[2]) / 2;
    sigma2[0] = (msd[0] - msd[1]) / n_coef[0];
    sigma2[4] = sigma2[0] + sigma2[1] + sigma2[2];
    if (std::fabs(sigma2[4]) > 0) {
        fst = sigma2[0] / sigma2[4];
        fit = (sigma2[0] + sigma2[1]) / sigma2[4];
    } else {
        fst = fit = 0;
        sigma2[4] = 1e-18;
    }
    const double individuals = sigma2[1] + sigma2[2];
    // Computed apart from the total, since this denominator can be 0 when sigma2[4] is not.
    // Components 1, 1 and 2 give fst 0.25, fit 0.5 and fis 1/3.
    fis = std::fabs(individuals) > 0 ? sigma2[1] / individuals : 0;
    compute_population_fis();
    store_indices(true, true, false, false, true);
    write_observed_row({df[0], df[1], df[2], 0}, {sigma2[0], sigma2[1], sigma2[2], 0}, {fit, fst, fis, 0});
    results->set_amova_results(P - 1, 0, sigma2[0], N - P, ssd[1], sigma2[1], N, ssd[2], sigma2[2], 0, ssd[4], 0,
                               2 * N - 1, ssd[5], sigma2[4], fst, 0, 0, fit, fis, 0, 0, 0, 0, 0, nullptr,
                               pop_fis.data(), nullptr, P);
    if (num_perm == 0) {
        end_row(batch_row());
        return 1;
    }
    if (!set_up_permutations({0, 1, 2})) return 0;
    if (too_many_units(ERROR, 3, true)) return 0;

    // Kept before the Vb test re-pairs the copies. The Va test moves whole individuals, which
    // leaves this sum at its observed value.
    const double withinIndividuals0 = ssd[4];
    const double coefficient = n_coef[0];
    auto permutedVb = [&] {
        const double W = *compute_SSDWI();
        double S = 0;
        for (Population* a : pops) {
            a->ComputeSSDWP(*dist_mat);
            S += a->ssdWithinScaled;
        }
        count_population_fis();
        return (S - W) / (2 * df[1]) - W / (2 * df[2]);
    };
    auto resetCounts = [&] { std::fill(pop_fis_count.begin(), pop_fis_count.end(), 0.0); };
    if (!permutation_test({1, &Amova::PHAIWP, false, true, false, 1.0f, WARNING, &results->p_fis}, sigma2[1],
                          permutedVb, resetCounts))
        return 0;

    // T is summed again here, and the fixed sum within individuals is taken off S to get the part
    // among individuals.
    auto permutedVa = [&] {
        double T = 0, squares = 0;
        const double S = population_pass(T, squares);
        return (T / copies - S) / (df[0] * coefficient) - (S - withinIndividuals0) / (coefficient * df[1]);
    };
    if (!permutation_test({0, &Amova::PIAPWG, false, true, false, 1.0f, ERROR, &results->p_fst}, sigma2[0],
                          permutedVa))
        return 0;
    // Written before the Vc test, so the row carries P(Va) and P(Vb) but not p_fit, and it stands
    // even when that last test returns 0.
    write_permutation_row({results->p_fst, results->p_fis, 0, 0});

    // An individual's sum of squares is the distance of its two copies halved: a pair sum of 3
    // over 6 individuals gives 0.25.
    auto permutedVc = [&] { return 0.5 * within_individuals_pair_sum() / df[2]; };
    if (!permutation_test({2, &Amova::PHAPWG, true, true, false, 1.0f, WARNING, &results->p_fit}, sigma2[2],
                          permutedVc))
        return 0;
    return 1;
}

int Amova::AMOVA_1G_1P_I() {
    where_ = "Amova::AMOVA_1G_1P_I()";
    const int N = static_cast<int>(num_units);  // individuals
    df[0] = N - 1;
    df[1] = N;
    if (ill_defined({df[0], df[1], static_cast<int>(pops.size())})) return 0;
    Population& only = *pops[0];

    load_HaplotypeIndexVector();
    compute_SSDWI();
    const double within = *only.SSDWP_div_freq(*dist_mat);
    ssd[2] = within - ssd[4];
    ssd[5] = ssd[2] + ssd[4];
    msd[0] = ssd[2] / df[0];
    msd[1] = ssd[4] / df[1];
    // Without a population level the components move down by one: sigma2[0] is among individuals
    // and sigma2[1] within them, which AMOVA_1G_P_I() keeps in 1 and 2.
    sigma2[1] = msd[1];
    sigma2[0] = (msd[0] - msd[1]) / 2;
    sigma2[4] = sigma2[0] + sigma2[1];
    if (sigma2[4] == 0) sigma2[4] = 1e-18;
    const double individuals = sigma2[0] + sigma2[1];
    fis = std::fabs(individuals) > 0 ? sigma2[0] / individuals : 0;
    compute_population_fis();
    store_indices(true, false, false, false, false);
    write_observed_row({df[0], df[1], 0, 0}, {sigma2[0], sigma2[1], 0, 0}, {fis, 0, 0, 0});
    results->set_amova_results(N - 1, 0, sigma2[0], N, 0, sigma2[1], 0, ssd[2], 0, 0, ssd[4], 0, 2 * N - 1, ssd[5],
                               sigma2[4], 0, 0, 0, 0, fis, 0, 0, 0, 0, 0, nullptr, pop_fis.data(), nullptr,
                               static_cast<int>(pops.size()));
    if (num_perm == 0) {
        end_row(batch_row());
        return 1;
    }
    if (!set_up_permutations({0})) return 0;
    if (too_many_units(MEMORY, 0, true)) return 0;

    // Overwrites ssd[2] and ssd[4] with permuted sums. The observed ones have been stored and
    // written by then, so nothing after the test may take them for observed values.
    auto permutedVa = [&] {
        const double W = *compute_SSDWI();
        ssd[4] = W;
        ssd[2] = *only.SSDWP_div_freq(*dist_mat) - W;
        count_population_fis();
        return ssd[2] / (2 * df[0]) - W / (2 * df[1]);
    };
    auto resetCounts = [&] { std::fill(pop_fis_count.begin(), pop_fis_count.end(), 0.0); };
    if (!permutation_test({0, &Amova::PHAIWP, false, false, false, 3.0f, WARNING, &results->p_fis}, sigma2[0],
                          permutedVa, resetCounts))
        return 0;
    write_permutation_row({results->p_fis, 0, 0, 0});
    return 1;
}

}  // namespace ombrecalc
