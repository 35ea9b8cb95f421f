#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"

namespace {

using namespace ombrecalc;
using for_tests::SampleData;

// |s(n, k)|, exact up to n = 20.
std::vector<std::vector<double>> stirling(int nMax) {
    std::vector<std::vector<unsigned long long>> s(nMax + 1, std::vector<unsigned long long>(nMax + 2, 0));
    s[0][0] = 1;
    for (int n = 0; n < nMax; ++n)
        for (int k = 1; k <= n + 1; ++k) s[n + 1][k] = n * s[n][k] + s[n][k - 1];
    std::vector<std::vector<double>> d(nMax + 1, std::vector<double>(nMax + 2, 0));
    for (int n = 0; n <= nMax; ++n)
        for (int k = 0; k <= nMax + 1; ++k) d[n][k] = static_cast<double>(s[n][k]);
    return d;
}

// Ewens' P(K = k) = |s(n, k)| theta^k / (theta (theta + 1) ... (theta + n - 1)).
double ewens(const std::vector<std::vector<double>>& s, int n, int k, double theta) {
    double rising = 1;
    for (int i = 0; i < n; ++i) rising *= theta + i;
    return s[n][k] * std::pow(theta, k) / rising;
}

class ThetaEstimators : public ::testing::Test {
protected:
    void SetUp() override {
        PopGenetics::_B_num_exist = 0;
        ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    }
    PopulDNA sample;
};

TEST_F(ThetaEstimators, EwensProbabilitiesAgainstExactStirlingNumbers) {
    const auto s = stirling(20);
    for (int n : {2, 5, 12, 20})
        for (double theta : {0.05, 0.8, 3.0, 40.0}) {
            double below = 0;
            for (int k = 1; k < n; ++k) {
                EXPECT_NEAR(sample.proba_exactly_k(k, n, theta), ewens(s, n, k, theta), 1e-9 * ewens(s, n, k, theta) + 1e-300)
                    << n << " " << k << " " << theta;
                EXPECT_NEAR(static_cast<double>(sample.proba_less_than_k(k, n, theta)), below, 1e-9)
                    << n << " " << k << " " << theta;
                below += ewens(s, n, k, theta);
            }
            // Only k < n is computed: P(K = n) is 0 whatever theta.
            EXPECT_EQ(sample.proba_exactly_k(n, n, theta), 0.0);
        }
    EXPECT_EQ(sample.proba_exactly_k(2, 10, 10001.0), 0.0);
    EXPECT_EQ(sample.proba_less_than_k(2, 10, 10001.0), 0.0L);
    EXPECT_EQ(sample.proba_exactly_k(1, 10, 0.0), 1.0);
    EXPECT_EQ(sample.proba_exactly_k(2, 10, 0.0), 0.0);
}

TEST_F(ThetaEstimators, ThetaFromSegregatingSitesAndPairwiseDifferences) {
    EXPECT_DOUBLE_EQ(*sample.theta_S(2, 3), 3.0);
    EXPECT_DOUBLE_EQ(sample.thetaSSd, std::sqrt(6.0));
    EXPECT_DOUBLE_EQ(*sample.theta_S(4, 1), 1 / (1 + 1 / 2.0 + 1 / 3.0));
    EXPECT_EQ(*sample.theta_S(1, 5), 0.0);
    EXPECT_EQ(sample.thetaSSd, 0.0);

    sample.sampleSize = 2;
    EXPECT_EQ(*sample.theta_pi(1.5), 1.5);
    EXPECT_DOUBLE_EQ(sample.thetaPiSd, std::sqrt(1.5 + 1.5 * 1.5));
    sample.sampleSize = 1;
    EXPECT_EQ(*sample.theta_pi(1.5), 0.0);
    EXPECT_EQ(sample.thetaPiSd, 0.0);
}

TEST_F(ThetaEstimators, ThetaFromTheNumberOfHaplotypesAndItsInterval) {
    // n = 4, k = 2: theta solves E(theta) = 2, and the bounds solve
    // P(K < 2) = 6 / ((t + 1)(t + 2)(t + 3)) = 0.025 (upper) and
    // P(K <= 2) = (6 + 11 t) / ((t + 1)(t + 2)(t + 3)) = 0.975 (lower).
    EXPECT_NEAR(*sample.theta_k(4, 2, 0.05), 0.879385, 5e-7);
    const double t = sample.thetaK;
    EXPECT_NEAR(1 + t / (1 + t) + t / (2 + t) + t / (3 + t), 2.0, 1e-6);
    auto cubic = [](double x) { return (x + 1) * (x + 2) * (x + 3); };
    EXPECT_NEAR(6 / cubic(sample.thetaKUpper), 0.025, 1e-7);
    EXPECT_NEAR((6 + 11 * sample.thetaKLower) / cubic(sample.thetaKLower), 0.975, 1e-7);
    EXPECT_LT(sample.thetaKLower, t);
    EXPECT_GT(sample.thetaKUpper, t);
    // The expected number of alleles of the estimate's last midpoint.
    EXPECT_NEAR(sample.expectedNumAlleles, 2.0, 1e-6);

    EXPECT_EQ(*sample.theta_k(10, 1, 0.05), 0.0);
    EXPECT_EQ(sample.thetaKLower, 0.0);
    EXPECT_EQ(sample.thetaKUpper, 0.0);
    // Too many gene copies or haplotypes for the table: no interval.
    for (auto [n, k] : {std::pair{5000, 30}, std::pair{2000, 1000}}) {
        EXPECT_GT(*sample.theta_k(n, k, 0.05), 0.0);
        EXPECT_EQ(sample.thetaKLower, 0.0);
        EXPECT_EQ(sample.thetaKUpper, 1e8);
    }
}

TEST(ThetaFromHomozygosity, HaplotypeListAndFrequencyList) {
    SampleData data;
    // Counts 3 and 1: homozygosity 0.5, theta the root of g(t) = 1.
    auto s = data.dna({{3, "AC"}, {1, "AG"}});
    EXPECT_NEAR(*s->calc_theta_Hom(), 0.746568, 5e-7);
    const double c = s->thetaH;
    EXPECT_NEAR(c * (1 + 2 * (c + 1) / ((c + 2) * (c + 3))), 1.0, 1e-7);
    EXPECT_DOUBLE_EQ(s->homozygosity, 0.5);
    // Gene diversity s.d. of counts 3, 1: S2 = 10/16, S3 = 28/64.
    const double S2 = 10.0 / 16, S3 = 28.0 / 64;
    const double sd = std::sqrt(2.0 / 12 * (2 * 2 * (S3 - S2 * S2) + S2 - S2 * S2));
    EXPECT_NEAR(s->geneDiversitySd, sd, 1e-15);
    EXPECT_NEAR(s->thetaHSd,
                (c + 2) * (c + 2) * (c + 3) * (c + 3) * sd /
                    (0.25 * (c + 1) * ((c + 2) * (c + 3) * (c + 4) + 10 * (c + 2) + 4)),
                1e-12);

    FrequencyList list(2, 10);
    list.Add(new AHaplFreq(3, 9));
    list.Add(new AHaplFreq(1, 1));
    s->thetaH = s->thetaHSd = -1;
    EXPECT_DOUBLE_EQ(s->calc_theta_Hom(list), c);
    EXPECT_DOUBLE_EQ(s->ewObservedF, 10.0 / 16);

    // Every gene copy different: BIG, and the s.d. keeps its value.
    auto distinct = data.dna({{1, "AC"}, {1, "AG"}, {1, "TT"}});
    distinct->thetaHSd = 7;
    EXPECT_EQ(*distinct->calc_theta_Hom(), BIG);
    EXPECT_EQ(distinct->thetaHSd, 7);
    // One haplotype: homozygosity 1, both 0.
    auto monomorphic = data.dna({{4, "AC"}});
    EXPECT_EQ(*monomorphic->calc_theta_Hom(), 0.0);
    EXPECT_EQ(monomorphic->thetaHSd, 0.0);
}

TEST(StirlingTable, GrowsWithTheNeedsAndNoStaleSizeAfterARefusal) {
    PopGenetics::_B_num_exist = 0;
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    EXPECT_EQ(PopGenetics::BMat.rows(), 200);
    EXPECT_EQ(PopGenetics::BMat.cols(), 80);
    PopulDNA sample;
    // A need beyond the table rebuilds it at n + 10 by k + 10.
    sample.proba_less_than_k(120, 300, 2.0);
    EXPECT_EQ(PopGenetics::BMat.rows(), 310);
    EXPECT_EQ(PopGenetics::BMat.cols(), 130);
    // A refused rebuild: the table is gone and the next need builds it
    // again instead of reading it.
    EXPECT_FALSE(PopGenetics::fit_B_num_mat(6000, 10));
    EXPECT_EQ(PopGenetics::_B_num_exist, 0);
    EXPECT_EQ(PopGenetics::BMat.data(), nullptr);
    EXPECT_NEAR(sample.proba_exactly_k(2, 4, 1.0), 11.0 / 24, 1e-12);
    EXPECT_EQ(PopGenetics::BMat.rows(), 14);
    EXPECT_EQ(PopGenetics::_B_num_exist, 1);
    // After a refusal get_B_num_mat makes the default table again.
    EXPECT_FALSE(PopGenetics::fit_B_num_mat(10, 2000));
    ASSERT_EQ(PopGenetics::get_B_num_mat(), 1);
    EXPECT_EQ(PopGenetics::BMat.rows(), 200);
    sample.clean_bnum();
    EXPECT_EQ(PopGenetics::BMat.rows(), 5);
    // Ewens' distribution by its recursion over the gene copies: the i-th
    // copy is a new allele with probability theta / (theta + i - 1).
    const double theta = 2.0;
    std::vector<double> p = {0.0, 1.0};
    for (int i = 2; i <= 40; ++i) {
        std::vector<double> next(static_cast<std::size_t>(i) + 1, 0.0);
        for (int k = 1; k < i; ++k) {
            next[static_cast<std::size_t>(k)] += p[static_cast<std::size_t>(k)] * (i - 1) / (theta + i - 1);
            next[static_cast<std::size_t>(k) + 1] += p[static_cast<std::size_t>(k)] * theta / (theta + i - 1);
        }
        p = next;
    }
    const double exact = sample.proba_exactly_k(3, 40, theta);
    EXPECT_EQ(PopGenetics::BMat.rows(), 50);
    EXPECT_EQ(PopGenetics::BMat.cols(), 13);
    EXPECT_NEAR(exact, p[3], 1e-12);
}

}  // namespace
