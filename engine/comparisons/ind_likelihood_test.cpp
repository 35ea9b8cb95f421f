/*
 * Checks the assignment likelihoods against values obtained by plain counting of alleles.
 * AssignmentCase builds samples from allele names, with all haplotypes referring to one database
 * that the run also uses, and by_hand recomputes a likelihood from the same names without the
 * estimator. The tests also cover an empty sample and haploid data, and check that the alleles'
 * per-sample arrays are gone after a run.
 */
#include "comparisons/ind_likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "haplotypes/phenotype.h"
#include "project/allele_db.h"
#include "samples/population.h"

namespace {

using namespace ombrecalc;
using for_tests::next_ran3;
using for_tests::seed_ran3;

// One individual: its two gene copies, one allele name per locus.
struct Individual {
    // Both lists have one entry per locus, and index l means the same locus in each.
    std::vector<std::string> first, second;
};
using SampleGenotypes = std::vector<Individual>;

// Samples of diploid individuals sharing the run's allele database.
struct AssignmentCase {
    for_tests::AmovaInput in{1, [](int, int) { return 1.0; }};
    TAlleleDB alleles;
    std::vector<SampleGenotypes> data;

    explicit AssignmentCase(std::vector<SampleGenotypes> genotypes, bool genotypic = true) : data(std::move(genotypes)) {
        if (genotypic) in.genotypic(false);
        // The run's own database is preferred by the code under test, so the frequencies land in
        // the alleles that the haplotypes below refer to.
        in.run.alleleDatabase = &alleles;
        in.run.InitialConditionsEM = 3;
        in.run.MaximumNumOfIterationsEM = 200;
        for (std::size_t s = 0; s < data.size(); ++s) {
            Population& p = in.add_sample(std::string("pop").append(std::to_string(s)), {});
            p.alleleDB = &alleles;
            p.profile.MissingData = '?';
            for (const Individual& ind : data[s]) {
                TPopHaplotype h1 = haplotype(ind.first), h2 = haplotype(ind.second);
                auto* ph = new TPhenotype(&h1, &h2, static_cast<int>(p.phenotypes.count()));
                p.phenotypes.add(ph);
                // The size counts gene copies, two for each diploid individual.
                p.sampleSize += 2.0;
            }
            p.phenotypes.convert_freq_to_real();
        }
        silentOmbrelin = true;
    }
    ~AssignmentCase() { silentOmbrelin = false; }

    TPopHaplotype haplotype(const std::vector<std::string>& names) {
        TPopHaplotype h;
        for (std::size_t l = 0; l < names.size(); ++l) {
            // Loci are inserted in ascending order, and the position returned for a name picks its
            // allele within that locus.
            const int at = alleles.InsertAllPos(static_cast<int>(l), std::string_view(names[l]), 1.0);
            h.alleles.Add((*alleles[static_cast<long>(l)])[at]);
        }
        return h;
    }

    // The log-likelihood of individual i of sample s in sample k by
    // counting the alleles of sample k.
    double by_hand(std::size_t s, std::size_t i, std::size_t k) const {
        // At one locus a genotype shows both of its alleles, so no phase is in doubt and counting
        // gives the frequencies that the estimator should converge to. The tests allow 1e-6 for
        // its remaining error.
        const SampleGenotypes& ref = data[k];
        const double n = static_cast<double>(ref.size());
        const double absent = 1.0 - std::pow(0.95, 1.0 / (2.0 * n));
        const Individual& ind = data[s][i];
        double G = 1.0;
        for (std::size_t l = 0; l < ind.first.size(); ++l) {
            std::map<std::string, double> count;
            for (const Individual& other : ref) ++count[other.first[l]], ++count[other.second[l]];
            // Looks the name up before reading it, so an allele absent from the sample gets the
            // replacement value and not a count of 0.
            auto f = [&](const std::string& a) { return count.count(a) ? count[a] / (2.0 * n) : absent; };
            G *= f(ind.first[l]) * f(ind.second[l]);
            if (ind.first[l] != ind.second[l]) G *= 2.0;
        }
        return std::log(G);
    }

    bool any_per_sample_array() const {
        for (long l = 0; l < alleles.count(); ++l)
            for (long a = 0; a < alleles[l]->count(); ++a)
                if ((*alleles[l])[a]->pop_freqs) return true;
        return false;
    }
};

TEST(GenotypeAssignment, LogLikelihoodsOfEveryIndividualInEverySampleByCounting) {
    AssignmentCase c({{{{"A", "x"}, {"A", "y"}}, {{"A", "x"}, {"B", "x"}}, {{"B", "y"}, {"B", "y"}}},
                      {{{"C", "x"}, {"C", "x"}}, {{"A", "y"}, {"C", "y"}}}});
    // Seeded so that any draws made during the estimation are the same on every run.
    seed_ran3(31);
    IndLikelihood assignment(1e-10, c.in.run, c.in.samples);
    EXPECT_EQ(assignment.run(), 1);
    ASSERT_EQ(assignment.log_likelihoods.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(assignment.log_likelihoods[s].size(), c.data[s].size());
        for (std::size_t i = 0; i < c.data[s].size(); ++i)
            for (std::size_t k = 0; k < 2; ++k)
                EXPECT_NEAR(assignment.log_likelihoods[s][i][k], c.by_hand(s, i, k), 1e-6)
                    << "sample " << s << " individual " << i << " in " << k;
    }
    // Allele B is absent from the second sample of two individuals.
    EXPECT_NEAR(assignment.log_likelihoods[0][2][1], 2 * std::log(1 - std::pow(0.95, 0.25)) + 2 * std::log(0.5), 1e-6);
    EXPECT_FALSE(c.any_per_sample_array());
    // What remains is the value for the last sample evaluated, whose two individuals carry 4 gene
    // copies.
    EXPECT_EQ(assignment.replacement_freq, 1 - std::exp(-0.05129329438755058 / 4.0));
}

TEST(GenotypeAssignment, ASampleWithoutIndividualsGivesEveryAlleleTheFrequencyOne) {
    AssignmentCase c({{{{"A"}, {"B"}}}, {}});
    IndLikelihood assignment(1e-10, c.in.run, c.in.samples);
    assignment.run();
    ASSERT_EQ(assignment.log_likelihoods[0].size(), 1u);
    // With n = 0 both alleles count as 1, and the heterozygote's factor leaves G = 2. In its own
    // sample each allele has 0.5, so G is 2 * 0.25.
    EXPECT_DOUBLE_EQ(assignment.log_likelihoods[0][0][1], std::log(2.0));
    EXPECT_NEAR(assignment.log_likelihoods[0][0][0], std::log(2 * 0.25), 1e-6);
}

TEST(GenotypeAssignment, HaploidDataDrawNothingAndKeepNoArray) {
    AssignmentCase c({{{{"A"}, {"B"}}}, {{{"A"}, {"A"}}}}, false);
    // The arrays are made beforehand so that the last check shows run removing them even though it
    // estimates nothing.
    c.alleles.create_pop_freq_vector(2);
    seed_ran3(8);
    // The first draw after the seed must still be the next one after run, which shows that no draw
    // was used.
    const double expected = next_ran3();
    seed_ran3(8);
    IndLikelihood assignment(1e-10, c.in.run, c.in.samples);
    assignment.run();
    EXPECT_TRUE(assignment.log_likelihoods.empty());
    EXPECT_EQ(next_ran3(), expected);
    EXPECT_FALSE(c.any_per_sample_array());
}

}  // namespace
