/*
 * Checks the neutrality tests against values worked out independently: closed formulas, exact
 * Stirling numbers, a full enumeration of allele configurations, and known probabilities that
 * simulations must approach. DnaDriverRun runs the sections chosen by a bit mask on a small
 * sample; the tests then read the sample's fields and the batch rows as text. Simulating tests
 * reseed first, so a run repeats exactly, and the tolerances on simulated shares are four standard
 * errors. The mutation hit list and the B number table are static state shared by the tests, so
 * tests that change them flush or rebuild them before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/popul_rflp.h"
#include "samples/driver_run_for_tests.h"
#include "samples/samples_for_tests.h"
#include "support/batch_files.h"
#include "support/console_capture.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::DnaDriverRun;
using for_tests::SampleData;
using for_tests::reseed;
using test_support::BatchFiles;

// |s(n, k)| by their recursion, exact enough in extended precision.
std::vector<std::vector<long double>> stirling(int nMax) {
    std::vector<std::vector<long double>> s(nMax + 1, std::vector<long double>(nMax + 2, 0));
    s[0][0] = 1;
    // The recursion |s(n+1, k)| = n |s(n, k)| + |s(n, k-1)|: s[4][1] = 3 * 2 + 0 = 6 and s[4][2] =
    // 3 * 3 + 2 = 11.
    for (int n = 0; n < nMax; ++n)
        for (int k = 1; k <= n + 1; ++k) s[n + 1][k] = n * s[n][k] + s[n][k - 1];
    return s;
}

// P(K < k) under Ewens' sampling formula.
long double below_k(int n, int k, double theta) {
    // Built once, for n up to 60; a larger n would read past the table.
    static const auto s = stirling(60);
    long double rising = 1, sum = 0;
    // The normalizer theta (theta + 1) ... (theta + n - 1). For n = 4, theta = 0.5 it is 6.5625,
    // so P(K < 2) = 6 * 0.5 / 6.5625 = 0.457143.
    for (int i = 0; i < n; ++i) rising *= theta + i;
    for (int i = 1; i < k; ++i) sum += s[n][i] * std::pow(static_cast<long double>(theta), i);
    return sum / rising;
}

// Written out separately from the code under test and without its guards, so it needs n of at
// least 4 and S above 0: for n = 2 and 3 the variance vanishes.
double tajima_formula(int n, double pi, double S) {
    double a1 = 0, a2 = 0;
    for (int i = 1; i < n; ++i) {
        a1 += 1.0 / i;
        a2 += 1.0 / (i * static_cast<double>(i));
    }
    double b1 = (n + 1.0) / (3.0 * (n - 1)), b2 = 2.0 * (n * n + n + 3.0) / (9.0 * n * (n - 1));
    double c1 = b1 - 1 / a1, c2 = b2 - (n + 2.0) / (a1 * n) + a2 / (a1 * a1);
    double e1 = c1 / a1, e2 = c2 / (a1 * a1 + a2);
    return (pi - S / a1) / std::sqrt(e1 * S + e2 * S * (S - 1));
}


// One site differs between 3 and 1 copies: S = 1 and pi = 3 * 1 / 6 pairs = 0.5.
const std::vector<for_tests::Entry> popA = {{3, "ACGTACGTAC"}, {1, "ACGTGCGTAC"}};
// Two sites differ between 3 and 2 copies: S = 2 and pi = 3 * 2 * 2 / 10 pairs = 1.2.
const std::vector<for_tests::Entry> popB = {{3, "ACGTACGTAC"}, {2, "ACGAACGTTC"}};

// Masks that choose the sections a driver run performs; they are combined with |.
constexpr long tajimaBit = 64, ewensBit = 128, chakrabortyBit = 256, fuBit = 16384;

}  // namespace

// Both forms of D must match the formula. The guards are told apart by the P-value: it is preset
// to 0.3, and only a D without a P-value turns it into -1.
TEST(TajimaD, ClosedFormAndGuards) {
    PopGenetics sample;
    struct Case {
        int n;
        double pi, S;
    };
    for (Case c : {Case{4, 0.5, 1}, Case{5, 1.2, 2}, Case{10, 3.1, 7}, Case{30, 2.0, 12}, Case{50, 9.7, 20}}) {
        EXPECT_NEAR(*sample.compute_tajimaD(c.n, c.pi, c.S), tajima_formula(c.n, c.pi, c.S), 1e-12) << c.n;
        EXPECT_NEAR(*sample.fast_tajimaD(c.n, c.pi, c.S), tajima_formula(c.n, c.pi, c.S), 1e-12) << c.n;
    }
    EXPECT_NEAR(*sample.compute_tajimaD(4, 0.5, 1), -0.612372, 5e-7);
    // No segregating site: 0 and no P-value.
    sample.tajimaDPValue = 0.3;
    EXPECT_EQ(*sample.compute_tajimaD(10, 0.0, 0), 0.0);
    EXPECT_EQ(sample.tajimaDPValue, -1.0);
    // pi equal to S / a1: 0, the P-value left alone.
    const double a1 = 1 + 1.0 / 2 + 1.0 / 3;
    sample.tajimaDPValue = 0.3;
    EXPECT_EQ(*sample.compute_tajimaD(4, 2 / a1, 2), 0.0);
    EXPECT_EQ(sample.tajimaDPValue, 0.3);
    // Two and three gene copies: e2 is 0.
    for (int n : {2, 3}) {
        sample.tajimaDPValue = 0.3;
        // For n = 2, S / a1 is 3 as well, so d is 0 and only the final check on e2 can set the -1.
        // For n = 3, d is 1.
        EXPECT_EQ(*sample.compute_tajimaD(n, 3, 3), 0.0);
        EXPECT_EQ(sample.tajimaDPValue, -1.0);
    }
    // The fast form has no test of d: a tiny one divides out.
    EXPECT_NEAR(*sample.fast_tajimaD(4, 2 / a1 + 1e-16, 2), 0.0, 1e-15);
    EXPECT_EQ(*sample.fast_tajimaD(2, 3, 3), 0.0);  // variance 0
}

TEST(FuFs, ClosedFormWithExactStirlingNumbers) {
    PopGenetics::_B_num_exist = 0;
    PopGenetics sample;
    struct Case {
        int n, k;
        double theta;
    };
    // The cases include k = n (12 of 12), the largest n of the Stirling table, and n = 2 with
    // theta 1, where P(K >= 2) is 1/2 and Fs is 0.
    for (Case c : {Case{4, 2, 0.5}, Case{5, 2, 1.2}, Case{2, 2, 1.0}, Case{20, 7, 3.3}, Case{40, 25, 12.0},
                   Case{60, 3, 0.4}, Case{12, 12, 5}}) {
        sample.sampleSize = c.n;
        double Fs = 99;
        EXPECT_EQ(sample.Fu_Fs(c.theta, c.k, Fs, false), 1) << c.n;
        // Fs = ln(S' / (1 - S')) with S' = P(K >= k), compared as S'.
        const double S = static_cast<double>(1 - below_k(c.n, c.k, c.theta));
        // Undoes the log-odds so that extreme values can be compared on the scale of a
        // probability.
        EXPECT_NEAR(std::exp(Fs) / (1 + std::exp(Fs)), S, 1e-9) << c.n << " " << c.k;
        // An error in S grows by 1 / (S (1 - S)) in Fs, already about 101 at S = 0.01, so Fs
        // itself is compared only away from the ends.
        if (S > 0.01 && S < 0.99) {
            EXPECT_NEAR(Fs, std::log(S / (1 - S)), 1e-8);
        }
    }
    sample.sampleSize = 4;
    double Fs = 0;
    sample.Fu_Fs(0.5, 2, Fs, false);
    EXPECT_NEAR(Fs, 0.171850, 5e-7);
    sample.sampleSize = 2;
    sample.Fu_Fs(1.0, 2, Fs, false);
    EXPECT_NEAR(Fs, 0.0, 1e-9);

    test_support::ReportCapture reports;
    // theta 0: BIG; one allele: every sample has at least one, so BIG.
    sample.sampleSize = 10;
    EXPECT_EQ(sample.Fu_Fs(0.0, 3, Fs, true), 0);
    EXPECT_EQ(Fs, BIG);
    EXPECT_EQ(sample.Fu_Fs(2.0, 1, Fs, true), 0);
    EXPECT_EQ(Fs, BIG);
    // Too large a sample or too many alleles: Fs is left as it was.
    Fs = 7;
    sample.sampleSize = 5000;
    // Refused by n >= 5000; the next call passes that limit and is refused by k > 999.
    EXPECT_EQ(sample.Fu_Fs(2.0, 3, Fs, true), 0);
    sample.sampleSize = 3000;
    EXPECT_EQ(sample.Fu_Fs(2.0, 1000, Fs, true), 0);
    EXPECT_EQ(Fs, 7.0);
    EXPECT_EQ(sample.Fu_Fs(2.0, 1000, Fs, false), 0);
    // One 187 for theta 0 and a 179 for each refused call that reports. The BIG for one allele is
    // a regular result without a warning, and the last call was silent.
    EXPECT_EQ(test_support::report_codes(reports), (std::vector<int>{187, 179, 179}));
    // The table is static, so it is rebuilt here and later tests do not depend on the sizes asked
    // for above.
    PopGenetics::_B_num_exist = 0;
    PopGenetics::get_B_num_mat();
}

// Reads a genealogy filled in by hand, so the expected haplotypes, counts and characters are known
// exactly.
TEST(SimulatedSample, ReadFromTheTipsOfTheGenealogy) {
    TTree tree;
    tree.allocate_tree(5);
    // Tips 0, 2 and 3 are alike, and so are tips 1 and 4: two haplotypes with 3 and 2 copies,
    // named after their first tips.
    const std::vector<std::vector<int>> states = {{0, 1, 2}, {3, 1, 2}, {0, 1, 2}, {0, 1, 2}, {3, 1, 2}};
    for (int i = 0; i < 5; ++i) {
        tree.nodes[i].states = new myVectInt(3);
        tree.nodes[i].num_sites = 3;
        for (int j = 0; j < 3; ++j)
            tree.nodes[i].states->data[j] = states[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
    Haplo_DB list;
    PopulDNA dna;
    EXPECT_EQ(dna.read_simulated_sample(tree, list, NUCLEOTIDE_MUTATION), 1);
    EXPECT_EQ(dna.numHaplotypes, 2);
    EXPECT_EQ(dna.sampleSize, 5.0);
    ASSERT_EQ(dna.haplotypes.count(), 2);
    EXPECT_EQ(dna.haplotypes[0]->haploDef->id, "1");
    EXPECT_EQ(dna.haplotypes[0]->haploDef->content, "AGC");
    EXPECT_EQ(dna.haplotypes[0]->count, 3);
    EXPECT_EQ(dna.haplotypes[1]->haploDef->id, "2");
    EXPECT_EQ(dna.haplotypes[1]->haploDef->content, "TGC");
    EXPECT_EQ(dna.haplotypes[1]->count, 2);
    EXPECT_EQ(list.count(), 2);

    // A list of its own, because this second read gives the ids 1 and 2 again.
    Haplo_DB twoStates;
    PopulDNA rflp;
    rflp.read_simulated_sample(tree, twoStates, TWO_STATE_MUTATION);
    // States 2 and 3 are written as 0 in two-state data, so both contents read 010. The haplotypes
    // stay two, since the tips are told apart by their states and not by these characters.
    EXPECT_EQ(rflp.haplotypes[0]->haploDef->content, "010");
    EXPECT_EQ(rflp.haplotypes[1]->haploDef->content, "010");

    // No sites: nothing is read.
    TTree bare;
    bare.allocate_tree(3);
    PopulDNA none;
    // 1 here means only that nothing failed.
    EXPECT_EQ(none.read_simulated_sample(bare, list, NUCLEOTIDE_MUTATION), 1);
    EXPECT_EQ(none.haplotypes.count(), 0);
}

TEST(SimulatedSample, HitListOfAnotherLengthPlacesNothing) {
    test_support::ReportCapture reports;
    PopGenetics sample;
    sample.sampleSize = 6;
    // A genealogy can end up without any mutation, so the seed is fixed to keep the check for more
    // than 0 repeatable.
    reseed(-1);
    sample.simulate_sample(3.0, 20, TWO_STATE_MUTATION, 0.0, 1.0, 1.0, 0.33);
    EXPECT_GT(sample.numMutations, 0);
    EXPECT_EQ(TNode::hits.count(), 20);
    // The list still has 20 entries from the call before. With 30 sites the call reports 177 and
    // places no mutation, which is why code that changes the number of sites flushes the list
    // first.
    sample.simulate_sample(3.0, 30, TWO_STATE_MUTATION, 0.0, 1.0, 1.0, 0.33);
    EXPECT_EQ(sample.numMutations, 0);
    EXPECT_EQ(test_support::report_codes(reports), std::vector<int>{177});
    // The same length again: the hits start from 0.
    sample.simulate_sample(3.0, 20, TWO_STATE_MUTATION, 0.0, 1.0, 1.0, 0.33);
    long hits = 0;
    for (long j = 0; j < 20; ++j) hits += TNode::hits[j];
    EXPECT_EQ(hits, sample.numMutations);
    // Leaves the list empty for tests that simulate another number of sites.
    TNode::hits.Flush();
}

// Checks whole rows as text, so column order, tabs and six decimals are part of what is tested.
TEST(TajimaSection, RowsOfTheTwoSamples) {
    settings::input_file = "two.arp";
    BatchFiles files({"_TAJIMA_", "_FU_FS_"});
    DnaDriverRun a(popA, "popA"), b(popB, "popB");
    a.run(tajimaBit | fuBit);
    b.run(tajimaBit | fuBit);
    EXPECT_NEAR(a.sample->tajimaD, -0.612372, 5e-7);
    EXPECT_NEAR(b.sample->tajimaD, 1.45884, 5e-6);
    EXPECT_EQ(a.sample->tajimaDPValue, -1.0);
    EXPECT_EQ(a.sample->fuFsPValue, -1.0);
    const std::string pa = "\"two.arp\"\t\"popA\"\t", pb = "\"two.arp\"\t\"popB\"\t";
    // After n and S come theta(S) = S / a1, pi, D and the P-value: 1 / 1.83333 = 0.545455 for popA
    // and 2 / 2.08333 = 0.96 for popB. No simulation ran, so the P-value is still -1 and the row
    // ends there.
    EXPECT_EQ(files.rows("tajima.sum"),
              (std::vector<std::string>{pa + "4\t1\t0.545455\t0.500000\t-0.612372\t-1.000000",
                                        pb + "5\t2\t0.960000\t1.200000\t1.458837\t-1.000000"}));
    // For popB, P(K < 2) = 24 * 1.2 / 184.504 = 0.156094, so Fs = ln(0.843906 / 0.156094) =
    // 1.687583.
    EXPECT_EQ(files.rows("fu_fs.sum"),
              (std::vector<std::string>{pa + "4\t2\t0.500000\t0.171850", pb + "5\t2\t1.200000\t1.687583"}));
}

TEST(TajimaSection, NullDistributionColumnsAndReproducibleRows) {
    settings::input_file = "two.arp";
    std::vector<std::vector<std::string>> runs;
    // The same work twice from the same seed. The batch files are opened inside the loop, so each
    // pass collects only its own rows.
    for (int copy = 0; copy < 2; ++copy) {
        BatchFiles files({"_TAJIMA_", "_FU_FS_"});
        reseed(-2718);
        DnaDriverRun a(popA, "popA"), b(popB, "popB");
        a.data.run.NumSimulFuTest = b.data.run.NumSimulFuTest = 100;
        a.run(tajimaBit | fuBit);
        b.run(tajimaBit | fuBit);
        EXPECT_NEAR(a.sample->tajimaD, -0.612372, 5e-7);
        EXPECT_NEAR(a.sample->fuFs, 0.171850, 5e-7);
        std::vector<std::string> rows = files.rows("tajima.sum");
        for (const std::string& r : files.rows("fu_fs.sum")) rows.push_back(r);
        for (const std::string& r : rows) {
            std::vector<std::string> c = test_support::splitTable(r)[0];
            ASSERT_GE(c.size(), 9u) << r;
            EXPECT_EQ(c.back(), "100");
            // The two columns before the last are shares of the 100 simulations: at or below the
            // observed value, and at or below 0. Each must therefore be a whole number of
            // hundredths.
            for (std::size_t p = c.size() - 3; p < c.size() - 1; ++p) {
                double v = std::stod(c[p]);
                EXPECT_GE(v, 0.0);
                EXPECT_LE(v, 1.0);
                EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << r;
            }
        }
        // Column 8 is the simulated share. Column 7 was written before the simulations and does
        // not hold it. Hundredths survive the six printed decimals, so exact equality is right.
        EXPECT_EQ(std::stod(test_support::splitTable(rows[0])[0][8]), a.sample->tajimaDPValue);
        // Rows 0 and 1 are the Tajima rows, so row 2 is popA's Fu row; its P-value follows Fs
        // directly, in column 6.
        EXPECT_EQ(std::stod(test_support::splitTable(rows[2])[0][6]), a.sample->fuFsPValue);
        runs.push_back(rows);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST(TajimaSection, OneSimulationAndNoSegregatingSite) {
    settings::input_file = "one.arp";
    BatchFiles files({"_TAJIMA_", "_FU_FS_"});
    reseed(-3);
    DnaDriverRun a(popA, "popA");
    a.data.run.NumSimulFuTest = 1;
    a.run(tajimaBit | fuBit);
    // The P-value is a count divided by 1, so no other value is possible.
    EXPECT_TRUE(a.sample->tajimaDPValue == 0.0 || a.sample->tajimaDPValue == 1.0);
    std::vector<std::string> tajima = files.rows("tajima.sum");
    std::vector<std::string> fu = files.rows("fu_fs.sum");
    EXPECT_EQ(test_support::splitTable(tajima[0])[0].size(), 8u);  // no simulation columns for one
    // Unlike Tajima's row, which needs more than one, Fu's row has its three simulation columns
    // from a single simulation on.
    EXPECT_EQ(test_support::splitTable(fu[0])[0].size(), 9u);
    EXPECT_EQ(test_support::splitTable(fu[0])[0].back(), "1");

    // Monomorphic: D 0 without P-value, every simulated D 0 as well: P = 1.
    DnaDriverRun same({{5, "ACGTACGTAC"}}, "same");
    same.data.run.NumSimulFuTest = 10;
    same.run(tajimaBit | fuBit);
    EXPECT_EQ(same.sample->tajimaD, 0.0);
    EXPECT_EQ(same.sample->tajimaDPValue, 1.0);
    // One haplotype: no Fu test.
    EXPECT_EQ(same.sample->fuFs, 0.0);
    EXPECT_EQ(same.sample->fuFsPValue, -1.0);
}

TEST(FuSection, TwoCopiesOneDifferenceAtTenSites) {
    // Fs 0; a simulated sample has Fs <= 0 exactly when one mutation falls on
    // its two branches: with T ~ Exp(1) and 0.5 per unit, P = E[T e^-T] = 1/4.
    reseed(-1357);
    // theta(pi) is 1, so P(K >= 2) is 1/2 and Fs is ln 1 = 0. A simulated pair without a
    // difference has theta 0 and Fs BIG; one with two differences has theta 2 and Fs = ln 2. Both
    // lie above the observed 0.
    DnaDriverRun pair({{1, "AAAAAAAAAA"}, {1, "AAAAACAAAA"}}, "pair");
    const int nsim = 20000;
    pair.data.run.NumSimulFuTest = nsim;
    pair.run(fuBit);
    EXPECT_NEAR(pair.sample->fuFs, 0.0, 1e-9);
    // Four standard errors: sqrt(0.25 * 0.75 / 20000) is 0.0031, so the share may be off by 0.012.
    EXPECT_NEAR(pair.sample->fuFsPValue, 0.25, 4 * std::sqrt(0.25 * 0.75 / nsim));
    // The null distribution flushes the hit list when it is done.
    EXPECT_EQ(TNode::hits.count(), 0);
}

TEST(FuSection, FsThatCannotBeComputedShowsZeroWithoutPValue) {
    settings::input_file = "big.arp";
    BatchFiles files({"_FU_FS_"});
    test_support::ReportCapture reports;
    // 4999 + 1 copies reach the limit of 5000 at which Fu_Fs gives up. pi is 4999 differences over
    // 5000 * 4999 / 2 pairs, which is 0.0004.
    DnaDriverRun big({{4999, "ACGTACGTAC"}, {1, "ACGTTCGTAC"}}, "big");
    big.data.run.NumSimulFuTest = 5;
    // A leftover value that the run has to replace by 0, not keep.
    big.sample->fuFs = 3;
    big.run(fuBit);
    EXPECT_EQ(big.sample->fuFs, 0.0);
    EXPECT_EQ(big.sample->fuFsPValue, -1.0);
    // Five simulations were asked for, but without an observed Fs none are run, and the row ends
    // after Fs.
    EXPECT_EQ(files.rows("fu_fs.sum"), std::vector<std::string>{"\"big.arp\"\t\"big\"\t5000\t2\t0.000400\t0.000000"});
    std::vector<int> codes = test_support::report_codes(reports);
    // Only asks that 179 is among the codes, so other reports of the run do not matter.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 179), codes.end());
    PopGenetics::_B_num_exist = 0;
    PopGenetics::get_B_num_mat();
}

namespace {

// The Ewens distribution of configurations of n copies in k alleles: each
// partition with its conditional probability n! / (|s(n,k)| prod j^a_j a_j!).
struct Partition {
    // The allele counts, largest first.
    std::vector<int> parts;
    long double p;
};

// Lists each partition of n into k parts once, with its probability. For n = 4, k = 2: (3, 1) has
// 24 / (11 * 3) = 8/11 and (2, 2) has 24 / (11 * 4 * 2) = 3/11. n is limited to 60 by the Stirling
// table.
std::vector<Partition> ewens_partitions(int n, int k) {
    static const auto s = stirling(60);
    std::vector<Partition> all;
    std::vector<int> parts;
    std::function<void(int, int, int)> next = [&](int left, int slots, int largest) {
        if (slots == 0) {
            // All slots are filled but copies are left over, so this is no partition of n.
            if (left != 0) return;
            std::map<int, int> a;
            for (int c : parts) ++a[c];
            // Worked in logarithms, with lgamma(n + 1) as ln n!, so the factorials themselves are
            // never formed.
            long double logp = std::lgamma(n + 1.0L) - std::log(s[n][k]);
            for (auto [j, aj] : a) logp -= aj * std::log(static_cast<long double>(j)) + std::lgamma(aj + 1.0L);
            all.push_back({parts, std::exp(logp)});
            return;
        }
        // No part may exceed the one before, which keeps reorderings out, and one copy is kept
        // back for each slot still to fill. For 20 copies in 4 parts the first part starts at 17.
        for (int c = std::min(largest, left - (slots - 1)); c >= 1; --c) {
            parts.push_back(c);
            next(left - c, slots - 1, c);
            parts.pop_back();
        }
    };
    next(n, k, n);
    return all;
}

// The sum of squared frequencies: (10, 5, 3, 2) of 20 gives 0.25 + 0.0625 + 0.0225 + 0.01 = 0.345.
double homozygosity_of(const std::vector<int>& parts, int n) {
    double F = 0;
    for (int c : parts) F += (c / static_cast<double>(n)) * (c / static_cast<double>(n));
    return F;
}

// The same number as the sample's configuration statistic, but summed part by part instead of
// through a histogram.
double statistic_of(const std::vector<int>& parts) {
    double s = 0;
    for (int c : parts) s -= std::log(static_cast<double>(c));
    return s;
}

}  // namespace

// Computes the mean of F and both P-values exactly over all partitions, then requires the
// simulated ones to agree within sampling error.
TEST(EwensWatterson, AgainstTheEnumeratedEwensDistribution) {
    settings::input_file = "ew.arp";
    BatchFiles files({"_EWENS_WATTERSON_"});
    const std::vector<int> observed = {10, 5, 3, 2};
    double expectedF = 0, varF = 0, pF = 0, pS = 0, total = 0;
    for (const Partition& part : ewens_partitions(20, 4)) {
        const double p = static_cast<double>(part.p);
        const double F = homozygosity_of(part.parts, 20);
        total += p;
        expectedF += p * F;
        varF += p * F * F;
        // The small margin counts a configuration that ties with the observed one, even when
        // rounding puts it slightly above.
        if (F <= homozygosity_of(observed, 20) + 1e-12) pF += p;
        if (statistic_of(part.parts) <= statistic_of(observed) + 1e-12) pS += p;
    }
    // Until here varF holds the mean of F squared.
    varF -= expectedF * expectedF;
    // Probabilities adding up to 1 show that no partition is missing or listed twice.
    ASSERT_NEAR(total, 1.0, 1e-12);
    EXPECT_NEAR(expectedF, 0.44149, 5e-6);
    EXPECT_NEAR(pF, 0.24208, 5e-6);
    EXPECT_NEAR(pS, 0.14210, 5e-6);

    reseed(-20);
    DnaDriverRun s({{10, "AAAAA"}, {5, "CAAAA"}, {3, "ACAAA"}, {2, "AACAA"}}, "four");
    const int nsim = 100000;
    s.data.run.NumIterationsNeutralityTests = nsim;
    s.run(ewensBit);
    EXPECT_DOUBLE_EQ(s.sample->ewObservedF, 0.345);
    EXPECT_NEAR(s.sample->ewLogConfigStat, -std::log(10.0 * 5 * 3 * 2), 1e-12);
    // The simulated value is a mean over nsim draws, so its standard error is sqrt(varF / nsim).
    EXPECT_NEAR(s.sample->ewExpectedF, expectedF, 4 * std::sqrt(varF / nsim));
    EXPECT_NEAR(s.sample->ewWattersonPValue, pF, 4 * std::sqrt(pF * (1 - pF) / nsim));
    EXPECT_NEAR(s.sample->ewSlatkinPValue, pS, 4 * std::sqrt(pS * (1 - pS) / nsim));
    std::vector<std::string> rows = files.rows("ewens.sum");
    ASSERT_EQ(rows.size(), 1u);
    // The prefix stops at the first decimal of the simulated mean, which is near 0.44149; the
    // later digits depend on the draws.
    EXPECT_EQ(rows[0].rfind("\"ew.arp\"\t\"four\"\t20\t4\t0.34500\t0.4", 0), 0u) << rows[0];
    EXPECT_EQ(test_support::splitTable(rows[0])[0].size(), 8u);
}

TEST(EwensWatterson, SmallConfigurationsAndTheRowsThatSayNo) {
    settings::input_file = "ew.arp";
    BatchFiles files({"_EWENS_WATTERSON_"});
    // Counts (3, 1): F 0.625; two alleles take c and 4 - c copies.
    DnaDriverRun two({{3, "AAAA"}, {1, "CAAA"}}, "two");
    // Without iterations the observed F and the configuration statistic are still set, and the
    // direct calls below rely on the latter.
    two.data.run.NumIterationsNeutralityTests = 0;
    two.run(ewensBit);
    EXPECT_DOUBLE_EQ(two.sample->ewObservedF, 0.625);
    EXPECT_NEAR(two.sample->ewLogConfigStat, -std::log(3.0), 1e-15);
    EXPECT_EQ(two.sample->ewExpectedF, -1.0);  // no configurations: nothing more, no row
    std::vector<int> counts, histogram;
    double Fc = 0, Sc = 0;
    std::map<int, int> first;
    reseed(-7);
    for (int i = 0; i < 2000; ++i) {
        // Called directly to see the drawn counts. It needs what the run above left behind: a
        // sample size of 4 and -ln 3 as the observed statistic.
        double F = two.sample->compute_rand_frequencies_and_F(2, 0.625, Fc, counts, histogram, Sc);
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[0] + counts[1], 4);
        EXPECT_GE(counts[0], 1);
        EXPECT_DOUBLE_EQ(F, (counts[0] * counts[0] + counts[1] * counts[1]) / 16.0);
        ++first[counts[0]];
    }
    // Ewens given two alleles of 4: the first takes 1, 2 or 3 copies with
    // probabilities 1/3, 1/4 and 1/3 of 11/12.
    EXPECT_NEAR(first[1] / 2000.0, 4.0 / 11, 4 * std::sqrt(0.24 / 2000));
    // The binomial variances, 0.231 for 4/11 and 0.198 for 3/11, are rounded up to 0.24 and 0.2.
    EXPECT_NEAR(first[2] / 2000.0, 3.0 / 11, 4 * std::sqrt(0.2 / 2000));
    EXPECT_EQ(Fc, 2000.0);  // every F of two alleles is at most 0.625
    EXPECT_EQ(Sc, 2000.0);  // -2 ln 2 and -ln 3 (a tie) are both at most -ln 3

    DnaDriverRun different({{1, "AAAA"}, {1, "CAAA"}, {1, "ACAA"}}, "diff");
    different.run(ewensBit);
    DnaDriverRun single({{4, "AAAA"}, {2, "AAAA"}}, "single");  // identical entries merged by the matrix
    single.data.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    // Set by hand. With inferred haplotypes the row shows it before the number of classes, which
    // gives the 2 and the 1 after the sample size 6.
    single.sample->origNumHaplotypes = 2;
    single.run(ewensBit);
    const std::string p = "\"ew.arp\"\t";
    // Two rows only: the first sample ran with no iterations and wrote none.
    EXPECT_EQ(files.rows("ewens.sum"),
              (std::vector<std::string>{
                  p + "\"diff\"\t3\t3\tEwens-Watterson test is impossible because all gene copies are different",
                  p + "\"single\"\t6\t2\t1\tEwens-Watterson test is impossible because there is only one allele in the "
                      "sample"}));
}

TEST(Chakraborty, ProbabilityOfKOrMoreAlleles) {
    settings::input_file = "ch.arp";
    BatchFiles files({"_CHAKRABORTY_"});
    DnaDriverRun a(popA, "popA");
    a.run(chakrabortyBit);
    const double t = a.sample->thetaH;
    EXPECT_NEAR(t, 0.746568, 5e-7);
    // The rising product without its first factor t, which cancels: P(K < 2) = 6 t / (t * product)
    // = 6 / 17.9726 = 0.33384.
    const double product = (t + 1) * (t + 2) * (t + 3);
    EXPECT_NEAR(a.sample->chakrabortyPValue, 1 - 6 / product, 1e-9);
    EXPECT_EQ(a.sample->probKOrMoreAlleles, a.sample->chakrabortyPValue);
    // The sum of t / (t + i) over i = 0 .. 3, whose first term is 1.
    EXPECT_NEAR(a.sample->expectedNumAlleles, 1 + t / (1 + t) + t / (2 + t) + t / (3 + t), 1e-12);
    EXPECT_EQ(files.rows("chakra.sum"),
              std::vector<std::string>{"\"ch.arp\"\t\"popA\"\t4\t2\t0.50000\t1.89853\t0.45693\t0.66616"});
    // P(K = 2) is |s(4, 2)| t^2 / (t * product) with |s(4, 2)| = 11, the second to last column of
    // the row.
    EXPECT_NEAR(11 * t / product, 0.45693, 5e-6);

    // Every copy different: nothing.
    DnaDriverRun different({{1, "AAAA"}, {1, "CAAA"}}, "diff");
    different.run(chakrabortyBit);
    EXPECT_EQ(different.sample->chakrabortyPValue, -1.0);
}

TEST(Chakraborty, FromTheClassesOfTheMatrix) {
    settings::input_file = "ch.arp";
    BatchFiles files({"_CHAKRABORTY_", "_EWENS_WATTERSON_"});
    // Two identical entries join one class: counts 3 + 1 and 2.
    DnaDriverRun s({{3, "AAAA"}, {2, "CAAA"}, {1, "AAAA"}}, "pooled");
    s.data.run.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    s.data.run.NumIterationsNeutralityTests = 10;
    s.sample->origNumHaplotypes = 3;
    s.run(ewensBit | chakrabortyBit);
    EXPECT_EQ(s.sample->chakrabortyPValue, -1.0);  // only the list variant's field
    EXPECT_GT(s.sample->probKOrMoreAlleles, 0.0);
    // The columns after the two names are n, k and the homozygosity. The gene diversity is 1.2 *
    // 16 / 36 = 0.53333, and the row shows 1 minus it.
    std::vector<std::string> row = test_support::splitTable(files.rows("chakra.sum")[0])[0];
    EXPECT_EQ(row[2], "6");
    EXPECT_EQ(row[3], "2");
    // The list's homozygosity: 6/5 (1 - (4/6)^2 - (2/6)^2) gene diversity.
    EXPECT_EQ(row[4], "0.46667");
    std::vector<std::string> ew = test_support::splitTable(files.rows("ewens.sum")[0])[0];
    EXPECT_EQ(ew[3], "3");  // origNumHaplotypes before the list's classes
    EXPECT_EQ(ew[4], "2");
}

TEST(SimulatedSample, DirectStatisticsAreThoseOfTheReadSample) {
    // The null distributions take a simulated sample's S, pi and k from the
    // tips; reading it as a DNA sample and analysing it must give the very
    // same numbers, whatever the weights.
    struct Case {
        int copies, sites;
        double theta, transition, transversion, deletion;
    };
    int compared = 0;
    // Covers long sequences with few hits, very short ones where sites are hit repeatedly, weights
    // of 0 for either kind of change, uneven weights, and the smallest sample of two copies.
    for (Case c : {Case{30, 1000, 4.0, 1, 1, 1}, Case{12, 6, 3.0, 1, 1, 0}, Case{20, 40, 2.5, 0.5, 2.25, 1},
                   Case{8, 3, 6.0, 0, 1, 1}, Case{15, 50, 1.0, 1.3, 0, 0.7}, Case{2, 10, 0.5, 1, 1, 1}}) {
        SampleData data;
        auto sample = data.dna({{c.copies, std::string(static_cast<std::size_t>(c.sites), 'A')}});
        data.run.TransitionWeight = c.transition;
        data.run.TranversionWeight = c.transversion;
        data.run.DeletionWeight = c.deletion;
        reseed(-64 - c.sites);
        // Allocated once and reused by the 40 simulations, as the null distributions do it.
        sample->tree.allocate_tree(c.copies);
        for (int k = 0; k < 40; ++k) {
            sample->simulate_sample(c.theta, c.sites, NUCLEOTIDE_MUTATION, 0.0, 1.0, 1.0, 0.33);
            for (bool fu : {false, true}) {
                const PopGenetics::SimulatedStatistics direct = sample->tip_statistics(c.transition, c.transversion);
                const PopGenetics::SimulatedStatistics read = sample->analyse_simulated_sample(data.run, fu);
                // The doubles are compared exactly on purpose: tip_statistics has to add in the
                // same order as the full analysis, so reordering its sums can break this test.
                EXPECT_EQ(direct.segregatingSites, read.segregatingSites) << c.sites << " " << k;
                EXPECT_EQ(direct.meanPairwiseDiff, read.meanPairwiseDiff) << c.sites << " " << k;
                EXPECT_EQ(direct.numHaplotypes, read.numHaplotypes) << c.sites << " " << k;
                // Counts the comparisons that had a difference to measure, so that the test cannot
                // pass on samples without variation. At most 6 * 40 * 2 = 480 are possible.
                compared += direct.segregatingSites > 0;
            }
        }
        // The next case has another number of sites, and the hit list must be empty for it.
        TNode::hits.Flush();
    }
    EXPECT_GT(compared, 300);
}

TEST(SimulatedSample, TwoStateTipsCountEveryDifferenceOnce) {
    // Against every pair of tips, the identical ones included.
    PopGenetics sample;
    sample.sampleSize = 9;
    reseed(-808);
    sample.tree.allocate_tree(9);
    for (int k = 0; k < 20; ++k) {
        sample.simulate_sample(2.0, 12, TWO_STATE_MUTATION, 0.0, 1.0, 1.0, 0.33);
        // States 0 and 1 form a transition pair in tip_statistics, so with weight 1 each differing
        // site counts once.
        const PopGenetics::SimulatedStatistics st = sample.tip_statistics(1.0, 1.0);
        const TTree& t = sample.tree;
        int segregating = 0;
        for (int site = 0; site < 12; ++site) {
            bool varies = false;
            for (int i = 1; i < 9; ++i)
                varies = varies || t.nodes[i].states->data[site] != t.nodes[0].states->data[site];
            segregating += varies;
        }
        double differences = 0;
        for (int i = 1; i < 9; ++i)
            for (int j = 0; j < i; ++j)
                for (int site = 0; site < 12; ++site)
                    differences += t.nodes[i].states->data[site] != t.nodes[j].states->data[site];
        EXPECT_EQ(st.segregatingSites, segregating);
        // 9 tips form 9 * 8 / 2 = 36 pairs.
        EXPECT_DOUBLE_EQ(st.meanPairwiseDiff, differences / 36);
        int distinct = 0;
        // Valid only after tip_statistics, which has the tree mark its distinct tips.
        for (int i = 0; i < 9; ++i) distinct += t.nodes[i].is_distinct;
        EXPECT_EQ(st.numHaplotypes, distinct);
    }
    TNode::hits.Flush();
    std::ostringstream row;
    // Both variants go to one stream, so the comparison also shows that each ends in a tab and
    // starts no new line.
    PopulRFLP::write_mismatch_distance_columns(row, 1);
    PopulRFLP::write_mismatch_distance_columns(row, 0);
    EXPECT_EQ(row.str(), "Proportion of difference\t inf\tPairwise difference\t inf\t");
}
