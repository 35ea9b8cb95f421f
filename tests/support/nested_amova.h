#ifndef TEST_SUPPORT_NESTED_AMOVA_H
#define TEST_SUPPORT_NESTED_AMOVA_H

// The textbook analysis of molecular variance, computed straight from the
// squared distances between all pairs of gene copies: the expected values
// the tests hold ombrecalc's AMOVA to. Sums of squared deviations of a set
// of n gene copies are the sum of its pair distances divided by n; unequal
// sizes enter through the coefficients n, n' and n'' of the expected mean
// squares; the individual level has the coefficient 2.

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace test_support {

// One gene copy: its group, population and individual (any numbers that
// tell them apart; individuals only matter in the designs with them) and
// its haplotype.
struct GeneCopy {
    int group = 0;
    int population = 0;
    int individual = 0;
    int haplotype = 0;
};

using PairDistance = std::function<double(int, int)>;

// The levels of a design from the top, laid out as ombrecalc's record holds
// them: d.f., sum of squared deviations (by kind of level: among groups,
// among populations, within populations or among individuals, within
// individuals) and variance component of levels 1 to 4, the totals, and
// the fixation indices.
struct NestedAmova {
    int df[4] = {};
    double ssd[4] = {};
    double var[4] = {};
    int dfTotal = 0;
    double ssdTotal = 0;
    double varTotal = 0;
    double fst = 0, fsc = 0, fct = 0, fit = 0, fis = 0;
};

enum class Hierarchy {
    populations,                // one group, gene copies within populations
    populationsIndividuals,     // one group, individuals within populations
    individuals,                // one population of individuals
    groups,                     // groups, populations, gene copies
    groupsIndividuals,          // groups, populations, individuals, gene copies
};

namespace nested_detail {

inline double ssd_of(const std::vector<const GeneCopy*>& set, const PairDistance& d) {
    double sum = 0;
    for (std::size_t i = 0; i < set.size(); ++i)
        for (std::size_t j = i + 1; j < set.size(); ++j) sum += d(set[i]->haplotype, set[j]->haplotype);
    return set.empty() ? 0.0 : sum / static_cast<double>(set.size());
}

template <class Key>
double ssd_within(const std::vector<GeneCopy>& copies, const PairDistance& d, Key key) {
    std::map<decltype(key(copies[0])), std::vector<const GeneCopy*>> sets;
    for (const GeneCopy& c : copies) sets[key(c)].push_back(&c);
    double sum = 0;
    for (auto& entry : sets) sum += ssd_of(entry.second, d);
    return sum;
}

}  // namespace nested_detail

inline NestedAmova nested_amova(const std::vector<GeneCopy>& copies, const PairDistance& d, Hierarchy h) {
    using namespace nested_detail;
    NestedAmova r;
    std::map<int, double> popSize, groupSize;
    std::map<int, int> popGroup;
    for (const GeneCopy& c : copies) {
        popSize[c.population] += 1;
        groupSize[c.group] += 1;
        popGroup[c.population] = c.group;
    }
    const double N = static_cast<double>(copies.size());
    const int P = static_cast<int>(popSize.size()), G = static_cast<int>(groupSize.size());
    const int individuals = static_cast<int>(copies.size() / 2);

    std::vector<const GeneCopy*> all;
    for (const GeneCopy& c : copies) all.push_back(&c);
    const double total = ssd_of(all, d);
    const double withinGroups = ssd_within(copies, d, [](const GeneCopy& c) { return c.group; });
    const double withinPops = ssd_within(copies, d, [](const GeneCopy& c) { return c.population; });
    const double withinIndividuals = ssd_within(copies, d, [](const GeneCopy& c) { return std::make_pair(c.population, c.individual); });

    double sumN2 = 0, A = 0, Q = 0;
    for (auto& [p, n] : popSize) {
        sumN2 += n * n;
        A += n * n / groupSize[popGroup[p]];
    }
    for (auto& [g, n] : groupSize) Q += n * n;

    r.ssdTotal = total;
    switch (h) {
        case Hierarchy::populations: {
            r.df[0] = P - 1, r.df[1] = static_cast<int>(N) - P, r.dfTotal = static_cast<int>(N) - 1;
            r.ssd[1] = total - withinPops, r.ssd[2] = withinPops;
            const double n = (N - sumN2 / N) / (P - 1);
            const double msA = r.ssd[1] / r.df[0], msW = r.ssd[2] / r.df[1];
            r.var[1] = msW;
            r.var[0] = (msA - msW) / n;
            r.varTotal = r.var[0] + r.var[1];
            r.fst = r.var[0] / r.varTotal;
            break;
        }
        case Hierarchy::populationsIndividuals: {
            r.df[0] = P - 1, r.df[1] = individuals - P, r.df[2] = individuals, r.dfTotal = 2 * individuals - 1;
            r.ssd[1] = total - withinPops, r.ssd[2] = withinPops - withinIndividuals, r.ssd[3] = withinIndividuals;
            const double n = (N - sumN2 / N) / (P - 1);
            const double msA = r.ssd[1] / r.df[0], msB = r.ssd[2] / r.df[1], msC = r.ssd[3] / r.df[2];
            r.var[2] = msC;
            r.var[1] = (msB - msC) / 2;
            r.var[0] = (msA - msB) / n;
            r.varTotal = r.var[0] + r.var[1] + r.var[2];
            r.fst = r.var[0] / r.varTotal;
            r.fit = (r.var[0] + r.var[1]) / r.varTotal;
            r.fis = r.var[1] / (r.var[1] + r.var[2]);
            break;
        }
        case Hierarchy::individuals: {
            r.df[0] = individuals - 1, r.df[1] = individuals, r.dfTotal = 2 * individuals - 1;
            r.ssd[2] = total - withinIndividuals, r.ssd[3] = withinIndividuals;
            const double msA = r.ssd[2] / r.df[0], msB = r.ssd[3] / r.df[1];
            r.var[1] = msB;
            r.var[0] = (msA - msB) / 2;
            r.varTotal = r.var[0] + r.var[1];
            r.fis = r.var[0] / r.varTotal;
            break;
        }
        case Hierarchy::groups:
        case Hierarchy::groupsIndividuals: {
            const double n = (N - A) / (P - G);
            const double n1 = (A - sumN2 / N) / (G - 1);
            const double n2 = (N - Q / N) / (G - 1);
            r.ssd[0] = total - withinGroups, r.ssd[1] = withinGroups - withinPops;
            r.df[0] = G - 1, r.df[1] = P - G;
            const double msA = r.ssd[0] / r.df[0], msB = r.ssd[1] / r.df[1];
            if (h == Hierarchy::groups) {
                r.df[2] = static_cast<int>(N) - P, r.dfTotal = static_cast<int>(N) - 1;
                r.ssd[2] = withinPops;
                const double msC = r.ssd[2] / r.df[2];
                r.var[2] = msC;
                r.var[1] = (msB - msC) / n;
                r.var[0] = (msA - msC - n1 * r.var[1]) / n2;
                r.varTotal = r.var[0] + r.var[1] + r.var[2];
                r.fst = (r.var[0] + r.var[1]) / r.varTotal;
                r.fct = r.var[0] / r.varTotal;
                r.fsc = r.var[1] / (r.var[1] + r.var[2]);
            } else {
                r.df[2] = individuals - P, r.df[3] = individuals, r.dfTotal = 2 * individuals - 1;
                r.ssd[2] = withinPops - withinIndividuals, r.ssd[3] = withinIndividuals;
                const double msC = r.ssd[2] / r.df[2], msD = r.ssd[3] / r.df[3];
                r.var[3] = msD;
                r.var[2] = (msC - msD) / 2;
                r.var[1] = (msB - msC) / n;
                r.var[0] = (msA - msC - n1 * r.var[1]) / n2;
                r.varTotal = r.var[0] + r.var[1] + r.var[2] + r.var[3];
                r.fct = r.var[0] / r.varTotal;
                r.fit = (r.var[0] + r.var[1] + r.var[2]) / r.varTotal;
                r.fsc = r.var[1] / (r.var[1] + r.var[2] + r.var[3]);
                r.fis = r.var[2] / (r.var[2] + r.var[3]);
            }
            break;
        }
    }
    return r;
}

}  // namespace test_support

#endif
