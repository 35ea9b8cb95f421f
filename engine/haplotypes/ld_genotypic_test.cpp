/*
 * Checks the pair tests and the run over all pairs on small hand-made samples with a predictable
 * outcome: strong coupling, exact equilibrium, a monomorphic locus, recessive alleles and no loci
 * at all. The fixture's settings object carries switches into the tested methods and brings the P
 * value and its precision back. settings::global_work_done serves as a count of EM runs, which
 * shows whether a pair was estimated or skipped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "haplotypes/genotype_samples_for_tests.h"
#include "run/settings.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using for_tests::GenotypeSample;
using for_tests::QuietRun;
using test_support::report_codes;
using test_support::ReportCapture;
using test_support::ScratchDir;
using test_support::splitLines;

class GenotypicLD : public ::testing::Test {
protected:

    // Marks every locus polymorphic, so a test that wants a monomorphic one must clear its entry
    // after this call.
    static void unphased(GenotypeSample& g, int loci) {
        g.sample.profile.GenotypicData = 1;
        g.sample.profile.GameticPhase = 0;
        g.sample.polymorphicLoci.assign(static_cast<std::size_t>(loci), 1);
    }
    // Coupling everywhere: AB/AB, ab/ab and AB/ab.
    static void linked(GenotypeSample& g) {
        g.add("A B", "A B", 10);
        g.add("a b", "a b", 10);
        g.add("A B", "a b", 6);
        unphased(g, 2);
    }

    double test_pair(GenotypeSample& g, long permutations, long& done) {
        int pair[3] = {2, 0, 1};
        double chi = 0.0, lnLD = 0.0, lnLE = 0.0;
        return g.sample.calc_link_dis_prob(pair, g.sample.phenotypes, run, done, chi, lnLD, lnLE, 0, permutations,
                                           1000, 1e-7);
    }

    QuietRun quiet{31};
    settings run;
};

TEST_F(GenotypicLD, MonomorphicLocusWithoutAnEstimation) {
    GenotypeSample g;
    g.add("A B", "a B", 4);
    g.add("a B", "a B", 4);
    unphased(g, 2);
    g.sample.polymorphicLoci[1] = 0;
    // The stale values in done and in the precision show that a skipped pair overwrites both.
    long done = 5;
    run.PrecisionOnPValueLD = 0.3;
    EXPECT_EQ(test_pair(g, 1000, done), 1.0);
    EXPECT_EQ(run.ldPValue, 1.0);
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(settings::global_work_done, 0.0);  // no EM run
}

TEST_F(GenotypicLD, PermutationsInBatches) {
    GenotypeSample g;
    linked(g);
    long done = 0;
    run.InitialCondEMLD = 1;
    const double P = test_pair(g, 1000, done);
    EXPECT_EQ(done, 31 * 33);
    // One EM run for the observed data and one per permutation.
    EXPECT_EQ(settings::global_work_done, 100.0 * (1 + 31 * 33));
    EXPECT_LT(P, 0.05);
    EXPECT_EQ(run.ldPValue, P);
}

TEST_F(GenotypicLD, EquilibriumCountsAreNotSignificant) {
    // Genotype counts exactly those of two loci at p = q = 1/2 in
    // equilibrium: 16 x the products of 1/4, 1/2, 1/4.
    GenotypeSample g;
    // Entry i of both arrays forms one genotype. The double heterozygote is written A B / a b, but
    // with unknown phase it stands for A b / a B as well.
    const char* first[9] = {"A B", "A B", "A b", "A B", "A B", "A b", "a B", "a B", "a b"};
    const char* second[9] = {"A B", "A b", "A b", "a B", "a b", "a b", "a B", "a b", "a b"};
    // For example, A B / A B gets 16 x 1/4 x 1/4 = 1 and the double heterozygote 16 x 1/2 x 1/2 =
    // 4.
    const double counts[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    for (int i = 0; i < 9; ++i) g.add(first[i], second[i], counts[i]);
    unphased(g, 2);
    long done = 0;
    // Free haplotype frequencies cannot improve on equilibrium here, so the observed statistic is
    // near 0 and most permutations reach it. Asking for 200 gives 14 batches of 15.
    EXPECT_GT(test_pair(g, 200, done), 0.5);
}

TEST_F(GenotypicLD, TestsBelowOnePermutationAndWrongPairs) {
    GenotypeSample g;
    // Both loci are polymorphic and coupled, so the P value of 1 below comes from the permutation
    // count of 0 alone.
    linked(g);
    long done = 3;
    EXPECT_EQ(test_pair(g, 0, done), 1.0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(run.PrecisionOnPValueLD, 0.0);
    int pair[3] = {3, 0, 1};
    // Left without values because a wrong pair length returns before any of them is read or
    // written.
    double chi, lnLD, lnLE;
    ReportCapture capture;
    EXPECT_EQ(g.sample.calc_link_dis_prob(pair, g.sample.phenotypes, run, done, chi, lnLD, lnLE, 0, 10, 100, 1e-7), 0.0);
    EXPECT_EQ(report_codes(capture), std::vector<int>({118}));
}

TEST_F(GenotypicLD, ResamplingWithRecessiveAlleles) {
    // Heterozygous everywhere, so that no copy hides a recessive allele (the
    // placeholder of each locus) and every replicate has a likelihood.
    GenotypeSample g("null");
    // Allele 1 of one locus always comes with allele 1 of the other, and likewise for 2 and 3, so
    // samples drawn under equilibrium should rarely look as strongly associated.
    g.add("A1 B1", "A2 B2", 8);
    g.add("A2 B2", "A3 B3", 8);
    g.add("A1 B1", "A3 B3", 8);
    unphased(g, 2);
    g.sample.recessiveAlleles = 1;
    run.RecessiveAllelesEM = 1;
    run.InitialCondEMLD = 1;
    int pair[3] = {2, 0, 1};
    long done = 0;
    double chi = 0.0, lnLD = 0.0, lnLE = 0.0;
    const double P = g.sample.calc_link_dis_recess(pair, g.sample.phenotypes, run, done, chi, lnLD, lnLE, 0, 100,
                                                   1000, 1e-7);
    EXPECT_EQ(done, 10 * 11);
    // The observed data, each locus alone, then one per replicate.
    EXPECT_EQ(settings::global_work_done, 100.0 * (3 + 110));
    EXPECT_LT(P, 0.05) << chi << " " << lnLD << " " << lnLE;
    EXPECT_GT(chi, 0.0);

    // One monomorphic locus is still tested; two are not.
    g.sample.polymorphicLoci = {1, 0};
    settings::global_work_done = 0.0;
    g.sample.calc_link_dis_recess(pair, g.sample.phenotypes, run, done, chi, lnLD, lnLE, 0, 10, 1000, 1e-7);
    // 10 replicates give B = 3 and S = 10 / 3 + 1 = 4, so 12 are drawn.
    EXPECT_EQ(done, 3 * 4);
    g.sample.polymorphicLoci = {0, 0};
    run.ldPValue = 1.0;
    EXPECT_EQ(g.sample.calc_link_dis_recess(pair, g.sample.phenotypes, run, done, chi, lnLD, lnLE, 0, 10, 1000, 1e-7),
              1.0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(lnLD, 0.0);
}

TEST_F(GenotypicLD, HistogramOfLinkedLociIntoTheNamedFile) {
    ScratchDir dir;
    GenotypeSample g;
    g.add("A B C", "A B D", 10);
    g.add("a b C", "a b D", 10);
    g.add("A B C", "a b C", 6);
    unphased(g, 3);
    // The genotypes do hold both C and D, but the tests go by this flag: pairs (0,2) and (1,2) are
    // skipped with P = 1, which leaves one partner each for loci 0 and 1 and none for locus 2.
    g.sample.polymorphicLoci[2] = 0;
    run.MarkovChainStepsLD = 100;
    run.InitialCondEMLD = 1;
    run.ldHistoFileName = dir.file("ld_dis.xl").c_str();
    std::fstream report;
    // PrintFlagHistogramLD 0: no histogram, but the next sample writes one.
    g.sample.calc_all_link_dis(report, g.sample.phenotypes, run, 50, run.MarkovChainStepsLD, 1000, 1e-7);
    EXPECT_FALSE(dir.exists("ld_dis.xl"));
    EXPECT_EQ(run.PrintFlagHistogramLD, 2);
    // The new name in the heading proves that the text comes from the second call.
    g.sample.name = "second";
    g.sample.calc_all_link_dis(report, g.sample.phenotypes, run, 50, run.MarkovChainStepsLD, 1000, 1e-7);
    const std::vector<std::string> expected = {
        "Histogram for population : second",
        "",
        "Loci \t  Number of linked loci\t Polymorphic Locus",
        "0\t1\t1",
        "1\t1\t1",
        "2\t0\t0",
        "",
        "",
    };
    EXPECT_EQ(splitLines(dir.read("ld_dis.xl")), expected);
    run.PrintFlagHistogramLD = 3;
    g.sample.calc_all_link_dis(report, g.sample.phenotypes, run, 50, run.MarkovChainStepsLD, 1000, 1e-7);
    EXPECT_EQ(run.PrintFlagHistogramLD, 3);
    // The file is appended to, so a second block of the same length follows the first.
    EXPECT_EQ(splitLines(dir.read("ld_dis.xl")).size(), 2 * expected.size());
}

TEST_F(GenotypicLD, WithoutPhenotypesNoPair) {
    GenotypeSample g;
    unphased(g, 0);
    std::fstream report;
    g.sample.calc_all_link_dis(report, g.sample.phenotypes, run, 50, 1000, 1000, 1e-7);
    EXPECT_EQ(settings::global_work_done, 0.0);
    // ldPValue is only written while a pair is handled, so this is the value a fresh settings
    // object starts with.
    EXPECT_EQ(run.ldPValue, 1.0);
}

}  // namespace
