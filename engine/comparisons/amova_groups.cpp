// The AMOVA designs of several groups: on gene copies (AMOVA_G_P_H, and
// AMOVA_G_P_IH that moves individuals whole), and the four-level design of
// groups, populations, individuals and gene copies (AMOVA_G_P_I). The two
// designs on unphased data with recessive alleles compute nothing.

#include <cmath>

#include "comparisons/amova.h"
#include "project/dist_mat.h"
#include "run/settings.h"
#include "samples/population.h"

namespace ombrecalc {

// Splits the variation of grouped populations into components, on three levels (groups,
// populations, gene copies) or four (individuals added), and tests each component by permutation.
// Both analyses take pair sums from compute_SSDP, let group_sums condense them for the current
// grouping, and solve the mean squares for the components from the lowest level up. The observed
// results go into the record before any shuffling. The tests then run from the lowest level to the
// top; the one for Va must stay last, because it overwrites the n coefficients and reorders the
// populations.
Amova::GroupSums Amova::group_sums(double twoN) {
    GroupSums sums;
    for (std::size_t g = 0; g < group_pops.size(); ++g) {
        const std::vector<Population*>& group = group_pops[g];
        double copies = 0, pairs = 0, squares = 0;
        // The group's size has to be complete before the next loop, whose nPrime term divides by
        // it.
        for (const Population* p : group) copies += p->sampleSize;
        for (std::size_t a = 0; a < group.size(); ++a) {
            const Population& p = *group[a];
            // The pair sums are addressed by sampleIndex and not by place in the group, so they
            // stay valid after the populations have been regrouped.
            const double S = pop_pair_sums(p.sampleIndex, p.sampleIndex);
            pairs += S;
            for (std::size_t b = a + 1; b < group.size(); ++b) pairs += pop_pair_sums(p.sampleIndex, group[b]->sampleIndex);
            sums.within += S / p.sampleSize;
            squares += p.sampleSize * p.sampleSize;
            // Equals size squared times (1 / copies - 1 / twoN), so nPrime sums to A - B / twoN.
            // For populations of 10 and 20 copies in a group of 30, with twoN 60, the terms are
            // 1.67 and 6.67.
            sums.nPrime += (twoN - copies) * p.sampleSize * p.sampleSize / (twoN * copies);
        }
        group_genes[g] = copies;
        group_ssd[g] = pairs / copies;
        sums.groupSsd += group_ssd[g];
        sums.A += squares / copies;
        sums.B += squares;
        sums.Q += copies * copies;
    }
    return sums;
}

int Amova::AMOVA_G_P_H() {
    where_ = "Amova::AMOVA_G_P_H()";
    return groups_on_haplotypes(&Amova::PHAPAG, &Amova::PHAPWG);
}

int Amova::AMOVA_G_P_IH() {
    where_ = "Amova::AMOVA_G_P_IH()";
    return groups_on_haplotypes(&Amova::PIAPAG, &Amova::PIAPWG);
}

// The shuffles passed in are all that separates the two callers; both count gene copies, even
// where individuals move whole.
int Amova::groups_on_haplotypes(void (Amova::*amongPopulations)(), void (Amova::*withinGroups)()) {
    const int G = static_cast<int>(group_pops.size());
    const int P = static_cast<int>(pops.size());
    const double N = num_units;  // gene copies
    const int n = static_cast<int>(N);
    df[0] = G - 1;
    df[1] = P - G;
    df[2] = n - P;
    if (ill_defined({df[0], df[1], df[2]})) return 0;

    compute_SSDP();
    compute_total_SSD();
    const GroupSums observed = group_sums(N);
    const double W = observed.within;
    // Each level is the difference of two nested sums, so the three add up to the total again: a
    // total of 50, 40 within groups and 30 within populations give 10, 10 and 30.
    ssd[0] = pair_sum_total / N - observed.groupSsd;
    ssd[1] = observed.groupSsd - W;
    ssd[2] = W;
    ssd[5] = ssd[1] + ssd[0] + ssd[2];
    for (int i = 0; i < 3; ++i) msd[i] = ssd[i] / df[i];
    // Unequal sizes are averaged here. Two groups of two populations with 10 copies each give N =
    // 40, A = 20, B = 400 and Q = 800, hence 10, 10 and 20: the population size twice, then the
    // group size.
    n_coef[0] = (N - observed.A) / (P - G);
    n_coef[1] = (observed.A - observed.B / N) / (G - 1);
    n_coef[2] = (N - observed.Q / N) / (G - 1);

    // Solved upwards, as each component needs those below it. With coefficients 10, 10 and 20,
    // mean squares 9, 4 and 2 give Vc = 2, Vb = 0.2 and Va = (7 - 2) / 20 = 0.25. Components may
    // come out negative.
    sigma2[2] = msd[2];
    sigma2[1] = (msd[1] - msd[2]) / n_coef[0];
    sigma2[0] = ((msd[0] - msd[2]) - n_coef[1] * sigma2[1]) / n_coef[2];
    sigma2[4] = sigma2[0] + sigma2[1] + sigma2[2];
    if (std::fabs(sigma2[4]) > 0) {
        fst = (sigma2[0] + sigma2[1]) / sigma2[4];
        fct = sigma2[0] / sigma2[4];
    } else {
        fst = fct = 0;
        // The record receives a tiny total instead of 0, while the indices stay 0.
        sigma2[4] = 1e-18;
    }
    const double withinGroupComponents = sigma2[1] + sigma2[2];
    fsc = std::fabs(withinGroupComponents) > 0 ? sigma2[1] / withinGroupComponents : 0;
    store_indices(false, true, true, true, false);
    write_observed_row({df[0], df[1], df[2], 0}, {sigma2[0], sigma2[1], sigma2[2], 0}, {fct, fsc, fst, 0});
    results->set_amova_results(G - 1, ssd[0], sigma2[0], P - G, ssd[1], sigma2[1], n - P, ssd[2], sigma2[2], 0, 0, 0,
                               n - 1, ssd[5], sigma2[4], fst, fsc, fct, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                               0);
    // Must come before set_up_permutations, which rejects a count of 0; the row of observed values
    // is complete as it stands.
    if (num_perm == 0) {
        end_row(batch_row());
        return 1;
    }
    if (!set_up_permutations({0, 1, 2}, true)) return 0;
    if (too_many_units(MEMORY, 0, true)) return 0;

    auto permutedWithin = [&] {
        double within = 0;
        for (Population* p : pops) within += *p->SSDWP_div_freq(*dist_mat);
        return within;
    };
    auto permutedVc = [&] { return permutedWithin() / df[2]; };
    // Differentiation between populations makes Vc small, so the lower tail counts. No restore is
    // needed, as nothing has been shuffled yet.
    if (!permutation_test({2, amongPopulations, true, false, false, 1.0f, WARNING, &results->p_fst}, sigma2[2],
                          permutedVc))
        return 0;

    // Shuffling within groups leaves each group's gene copies, and so the observed groupSsd,
    // unchanged; only the sum within populations varies. The two factors expand (msd[1] - msd[2])
    // / n_coef[0].
    const double amongFactor = 1.0 / (df[1] * n_coef[0]), withinFactor = -1.0 / (n_coef[0] * df[2]);
    auto permutedVb = [&] {
        const double within = permutedWithin();
        return (observed.groupSsd - within) * amongFactor + within * withinFactor;
    };
    if (!permutation_test({1, withinGroups, false, true, false, 1.0f, WARNING, &results->p_fsc}, sigma2[1],
                          permutedVb))
        return 0;

    const double total = ssd[5];
    // Whole populations move, so total and W stay fixed, but groups of unequal size change the n
    // coefficients, which are renewed each time. The return value is the formula for sigma2[0]
    // written out in sums of squares.
    auto permutedVa = [&] {
        const GroupSums now = group_sums(N);
        const double R = now.groupSsd;
        n_coef[0] = (N - now.A) / (P - G);
        n_coef[1] = (now.A - now.B / N) / (G - 1);
        n_coef[2] = (N - now.Q / N) / (G - 1);
        const double n1 = n_coef[0], n2 = n_coef[1], n3 = n_coef[2];
        return (1.0 / (n3 * df[0])) * (total - R) + (-n2 / (df[1] * n3 * n1)) * (R - W) +
               (n2 - n1) * W / (n3 * n1 * df[2]);
    };
    if (!permutation_test({0, &Amova::PPAG, false, true, true, 1.0f, WARNING, &results->p_fct}, sigma2[0], permutedVa))
        return 0;
    write_permutation_row({results->p_fct, results->p_fsc, results->p_fst, 0});
    return 1;
}

int Amova::AMOVA_G_P_I() {
    where_ = "Amova::AMOVA_G_P_I()";
    const int G = static_cast<int>(group_pops.size());
    const int P = static_cast<int>(pops.size());
    const int N = static_cast<int>(num_units);  // individuals
    const double twoN = num_units + num_units;
    // The four add up to 2N - 1: 2 groups, 4 populations and 40 individuals give 1, 2, 36 and 40,
    // together 79.
    df[0] = G - 1;
    df[1] = P - G;
    df[2] = N - P;
    df[3] = N;
    if (ill_defined({df[0], df[1], df[2], df[3]})) return 0;

    compute_SSDP();
    compute_total_SSD();
    // compute_SSDWI pairs adjacent gene copies, so the observed individuals must be laid out
    // before it is called.
    load_HaplotypeIndexVector();
    const double withinIndividuals = *compute_SSDWI();
    const GroupSums observed = group_sums(2.0 * df[3]);
    const double withinPopulations = observed.within;
    ssd[0] = pair_sum_total / total_genes - observed.groupSsd;
    ssd[1] = observed.groupSsd - withinPopulations;
    ssd[2] = withinPopulations - withinIndividuals;
    // The sum within individuals is kept at index 4 of ssd, although its degrees of freedom and
    // mean square are at index 3.
    ssd[4] = withinIndividuals;
    ssd[5] = ssd[0] + ssd[1] + ssd[2] + ssd[4];
    msd[0] = ssd[0] / df[0];
    msd[1] = ssd[1] / df[1];
    msd[2] = ssd[2] / df[2];
    msd[3] = ssd[4] / df[3];
    n_coef[0] = (twoN - observed.A) / (P - G);
    n_coef[1] = observed.nPrime / (G - 1);
    n_coef[2] = (twoN - observed.Q / twoN) / (G - 1);

    sigma2[3] = msd[3];
    // Halved because an individual holds two gene copies: its mean square contains Vc twice.
    sigma2[2] = (msd[2] - msd[3]) / 2;
    sigma2[1] = (msd[1] - msd[2]) / n_coef[0];
    sigma2[0] = ((msd[0] - msd[2]) - n_coef[1] * sigma2[1]) / n_coef[2];
    sigma2[4] = sigma2[0] + sigma2[1] + sigma2[2] + sigma2[3];
    if (sigma2[4] == 0) {
        fct = fsc = fit = 0;
        sigma2[4] = 1e-18;
    } else {
        fct = sigma2[0] / sigma2[4];
        fit = (sigma2[0] + sigma2[1] + sigma2[2]) / sigma2[4];
        // Populations and individuals identical within the groups leave
        // nothing to divide.
        const double withinGroups = sigma2[1] + sigma2[2] + sigma2[3];
        fsc = std::fabs(withinGroups) > 0 ? sigma2[1] / withinGroups : 0;
    }
    const double individuals = sigma2[2] + sigma2[3];
    fis = std::fabs(individuals) > 0 ? sigma2[2] / individuals : 0;
    // Has to run before the tests, while the populations still hold their observed sums; the FIS
    // test compares its permuted values with these.
    compute_population_fis();
    store_indices(true, false, true, true, true);
    write_observed_row({df[0], df[1], df[2], df[3]}, {sigma2[0], sigma2[1], sigma2[2], sigma2[3]},
                       {fit, fct, fsc, fis});
    results->set_amova_results(G - 1, ssd[0], sigma2[0], P - G, ssd[1], sigma2[1], N - P, ssd[2], sigma2[2], N,
                               ssd[4], sigma2[3], 2 * N - 1, ssd[5], sigma2[4], 0, fsc, fct, fit, fis, 0, 0, 0, 0, 0,
                               nullptr, pop_fis.data(), nullptr, P);
    if (num_perm == 0) {
        end_row(batch_row());
        return 1;
    }
    if (!set_up_permutations({0, 1, 2, 3}, true)) return 0;
    if (too_many_units(MEMORY, 0, false)) return 0;

    const double amongIndividuals0 = ssd[2];
    // Half the distance between an individual's two copies is its sum of squares, so a distance of
    // 3 adds 1.5; the result is the mean over individuals.
    auto permutedVd = [&] { return 0.5 * within_individuals_pair_sum() / df[3]; };
    if (!permutation_test({3, &Amova::PHAPAG, true, false, false, 1.0f, WARNING, &results->p_fit}, sigma2[3],
                          permutedVd))
        return 0;

    auto populationsWithin = [&] {
        double sum = 0;
        for (Population* p : pops) sum += *p->ComputeSSDWP(*dist_mat) / p->sampleSize;
        return sum;
    };
    auto permutedVc = [&] {
        // Renews the populations' sums within individuals as well, which count_population_fis
        // reads below; the count must therefore follow.
        const double W = *compute_SSDWI();
        const double S = populationsWithin();
        count_population_fis();
        return (S - W) / (2.0 * df[2]) - W / (2.0 * df[3]);
    };
    auto resetCounts = [&] { std::fill(pop_fis_count.begin(), pop_fis_count.end(), 0.0); };
    if (!permutation_test({2, &Amova::PHAIWP, false, true, false, 1.0f, WARNING, &results->p_fis}, sigma2[2],
                          permutedVc, resetCounts))
        return 0;

    // Copied because the Va test later overwrites n_coef.
    const double coefficient = n_coef[0];
    // Individuals move whole and stay in their group, so withinIndividuals and the observed
    // groupSsd are constants and only S is recomputed.
    auto permutedVb = [&] {
        double S = 0;
        for (const std::vector<Population*>& group : group_pops)
            for (Population* p : group) S += *p->ComputeSSDWP(*dist_mat) / p->sampleSize;
        return (observed.groupSsd - S) / (df[1] * coefficient) - (S - withinIndividuals) / (coefficient * df[2]);
    };
    if (!permutation_test({1, &Amova::PIAPWG, false, true, false, 1.0f, WARNING, &results->p_fsc}, sigma2[1],
                          permutedVb))
        return 0;

    // Regrouping changes neither the total nor the sums within populations and among individuals,
    // so those observed values are reused. ssd[0] and ssd[1] are overwritten here and afterwards
    // describe the last permutation.
    auto permutedVa = [&] {
        const GroupSums now = group_sums(2.0 * df[3]);
        n_coef[0] = (twoN - now.A) / (P - G);
        n_coef[1] = now.nPrime / (G - 1);
        n_coef[2] = (twoN - now.Q / twoN) / (G - 1);
        ssd[0] = pair_sum_total / total_genes - now.groupSsd;
        ssd[1] = now.groupSsd - withinPopulations;
        const double n1 = n_coef[0], n2 = n_coef[1], n3 = n_coef[2];
        return ssd[0] / (df[0] * n3) - n2 * ssd[1] / (n3 * n1 * df[1]) + amongIndividuals0 * (n2 / n1 - 1) / (n3 * df[2]);
    };
    // group_sums reads the population pair sums, so prepare renews them once the observed gene
    // copies are back in place.
    if (!permutation_test({0, &Amova::PPAG, false, true, true, 1.0f, WARNING, &results->p_fct}, sigma2[0], permutedVa,
                          [&] { compute_SSDP(); }))
        return 0;
    // The P-values go from Va to Vd, so FIT comes last here, whereas the observed row lists it
    // first.
    write_permutation_row({results->p_fct, results->p_fsc, results->p_fis, results->p_fit});
    return 1;
}

int Amova::AMOVA_1G_P_RIH() { return 1; }

int Amova::AMOVA_G_P_RIH() { return 1; }

}  // namespace ombrecalc
