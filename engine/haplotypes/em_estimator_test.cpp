/*
 * Checks the expectation-maximisation estimate of haplotype frequencies against answers got some
 * other way: gene counts worked by hand, a direct search of the two-locus likelihood, and a simple
 * enumeration of the resolutions. A test fills a GenotypeSample with phenotypes, runs the
 * estimator on them, and reads the frequencies from sample.haploFreqDB, the likelihood from the
 * return value and the number of maxima and the inbreeding coefficient from reference arguments.
 * Other tests call the resolution builder or the haplotype database directly, without iterations.
 * The order of database entries is part of what is checked, so a change that only reorders them
 * fails here too.
 */
#include "haplotypes/em_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "haplotypes/genotype_samples_for_tests.h"
#include "run/settings.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::GenotypeSample;
using for_tests::QuietRun;
using test_support::report_codes;
using test_support::ReportCapture;

class EMEstimation : public ::testing::Test {
protected:

    // Runs with inbreeding off, no previous estimate and no compaction, and drops the maxima count
    // and F. Tests that look at either of those call the Population method themselves.
    double estimate(GenotypeSample& g, int runs = 10, int iterations = 1000, double epsilon = 1e-10) {
        int maxima = 0;
        double F = 0.0;
        return g.sample.calc_ML_hapl_freq_hill95_LD(g.sample.phenotypes, g.sample.haploFreqDB, run, maxima, 0, F,
                                                    nullptr, nullptr, 0, runs, iterations, epsilon);
    }

    // GoogleTest builds a new fixture object for each test, so both members are made afresh each
    // time, quiet before run because it is declared first.
    QuietRun quiet{4321};
    settings run;
};

// The expected values are plain gene counts with the five double heterozygotes read as AB/ab: AB
// has 2*3 + 5 = 11 of 20 copies, or 0.55, and ab has 2*2 + 5 = 9, or 0.45. No other genotype
// supports Ab or aB, so the estimate must drive both to zero.
TEST_F(EMEstimation, DoubleHeterozygotesAllInCoupling) {
    GenotypeSample g;
    g.add("A B", "A B", 3);
    g.add("a b", "a b", 2);
    g.add("A B", "a b", 5);
    estimate(g);
    const TPopHaploDB& h = g.sample.haploFreqDB;
    EXPECT_NEAR(g.frequency(h, "A B"), 0.55, 1e-6);
    EXPECT_NEAR(g.frequency(h, "a b"), 0.45, 1e-6);
    EXPECT_NEAR(g.frequency(h, "A b"), 0.0, 1e-6);
    // The work total is a static of settings, so the exact comparison below also needs it to start
    // at zero: 10 default runs of 100 units give 1000.
    EXPECT_NEAR(g.frequency(h, "a B"), 0.0, 1e-6);
    // Every run adds 100 work units.
    EXPECT_EQ(settings::global_work_done, 1000.0);
}

// The likelihood of two biallelic loci as a function of the one free
// haplotype frequency once the allele frequencies are the sample's, and its
// maximum found by a fine search.
struct TwoLocusLikelihood {
    // The order is that of a 3 by 3 table read by rows: i / 3 is the number of a alleles and i % 3
    // the number of b alleles. P in operator() and the genotype lists of the test below must keep
    // the same order.
    std::vector<double> counts;  // AABB AABb AAbb AaBB AaBb Aabb aaBB aaBb aabb
    double pA = 0.0, pB = 0.0;

    double operator()(double x) const {
        // With pA and pB fixed, x = freq(AB) settles the other three. For pA = 0.6, pB = 0.5 and x
        // = 0.4 they are Ab = 0.2, aB = 0.1 and ab = 0.3, which sum to 1 with AB.
        const double AB = x, Ab = pA - x, aB = pB - x, ab = 1.0 - pA - pB + x;
        // The double heterozygote is the one class with two resolutions, AB/ab and Ab/aB, so its
        // probability adds two products. That sum is why the maximum has no simple gene-count
        // answer.
        const double P[9] = {AB * AB, 2 * AB * Ab, Ab * Ab, 2 * AB * aB, 2 * (AB * ab + Ab * aB),
                             2 * Ab * ab, aB * aB, 2 * aB * ab, ab * ab};
        double ln = 0.0;
        // The multinomial constant is left out, so the value can be compared with the estimator's
        // only because that omits it as well. A haplotype frequency of exactly zero would put
        // log(0) into the sum.
        for (int i = 0; i < 9; ++i) ln += counts[static_cast<std::size_t>(i)] * std::log(P[i]);
        return ln;
    }

    double argmax() const {
        // The bounds keep all four frequencies positive: x may not exceed pA or pB, and ab = 1 -
        // pA - pB + x may not fall below zero. The 1e-12 margin keeps the logarithms finite at the
        // ends.
        const double lo = std::max(0.0, pA + pB - 1.0) + 1e-12, hi = std::min(pA, pB) - 1e-12;
        double best = lo;
        // The likelihood can have more than one local maximum in x, so a grid first picks the
        // highest region. The narrowing search that follows would otherwise settle on whichever
        // peak it met.
        for (int i = 0; i <= 100000; ++i) {
            const double x = lo + (hi - lo) * i / 100000.0;
            if ((*this)(x) > (*this)(best)) best = x;
        }
        double a = std::max(lo, best - (hi - lo) / 100000.0), b = std::min(hi, best + (hi - lo) / 100000.0);
        // Each step keeps about 0.618 of the bracket by moving the end next to the lower of the
        // two inner points. The bracket starts at one grid step on either side of the best point,
        // and 200 steps shrink it beyond double precision.
        for (int i = 0; i < 200; ++i) {
            const double m1 = a + (b - a) * 0.382, m2 = a + (b - a) * 0.618;
            ((*this)(m1) < (*this)(m2) ? a : b) = (*this)(m1) < (*this)(m2) ? m1 : m2;
        }
        return (a + b) / 2;
    }
};

TEST_F(EMEstimation, AllNineTwoLocusGenotypesReachTheLikelihoodMaximum) {
    const std::vector<double> counts = {10, 12, 5, 8, 20, 9, 3, 7, 6};
    const char* first[9] = {"A B", "A B", "A b", "A B", "A B", "A b", "a B", "a B", "a b"};
    const char* second[9] = {"A B", "A b", "A b", "a B", "a b", "a b", "a B", "a b", "a b"};
    GenotypeSample g;
    // Adds the classes in the order of counts; class 4, the double heterozygote, is given in
    // coupling as AB/ab.
    for (int i = 0; i < 9; ++i) g.add(first[i], second[i], counts[static_cast<std::size_t>(i)]);
    TwoLocusLikelihood L{counts};
    double N = 0.0, A = 0.0, B = 0.0;
    for (int i = 0; i < 9; ++i) {
        const double n = counts[static_cast<std::size_t>(i)];
        N += n;
        // A class carries 2 - i / 3 copies of A and 2 - i % 3 of B. Here N = 80, A = 2*27 + 37 =
        // 91 and B = 2*21 + 39 = 81, so pA = 91/160 = 0.56875 and pB = 81/160 = 0.50625.
        A += n * (2 - i / 3);
        B += n * (2 - i % 3);
    }
    L.pA = A / (2 * N);
    L.pB = B / (2 * N);
    const double x = L.argmax();

    // Twenty random starts instead of ten give the estimator more chances to reach the global
    // maximum, which is what argmax found.
    const double lnL = estimate(g, 20);
    const TPopHaploDB& h = g.sample.haploFreqDB;
    EXPECT_NEAR(g.frequency(h, "A B"), x, 1e-4);
    EXPECT_NEAR(g.frequency(h, "A b"), L.pA - x, 1e-4);
    EXPECT_NEAR(g.frequency(h, "a B"), L.pB - x, 1e-4);
    EXPECT_NEAR(g.frequency(h, "a b"), 1 - L.pA - L.pB + x, 1e-4);
    EXPECT_NEAR(lnL, L(x), 1e-4);
    // The database's own record is the last run's likelihood.
    EXPECT_NEAR(g.sample.phenotypes.ln_likelihood, lnL, 1e-6);
}

TEST_F(EMEstimation, OneLocusConvergesInOneIterationToOneMaximum) {
    GenotypeSample g;
    g.add("A", "A", 3);
    g.add("A", "B", 1);
    int maxima = 0;
    double F = 0.0;
    g.sample.calc_ML_hapl_freq_hill95_LD(g.sample.phenotypes, g.sample.haploFreqDB, run, maxima, 0, F, nullptr,
                                         nullptr, 0, 5, 1000, 1e-7);
    // Without phase ambiguity the gene counts are the estimate whatever the start: 2*3 + 1 = 7 of
    // 8 copies are A. All five runs therefore end in the same place and count as one maximum.
    EXPECT_DOUBLE_EQ(g.frequency(g.sample.haploFreqDB, "A"), 7.0 / 8);
    EXPECT_DOUBLE_EQ(g.frequency(g.sample.haploFreqDB, "B"), 1.0 / 8);
    EXPECT_EQ(maxima, 1);
}

TEST_F(EMEstimation, InbreedingCoefficientEstimatedOrKept) {
    auto sample = [](GenotypeSample& g) {
        g.add("A", "A", 30);
        g.add("A", "B", 20);
        g.add("B", "B", 50);
    };
    GenotypeSample estimated;
    sample(estimated);
    int maxima = 0;
    double F = 0.0;
    estimated.sample.calc_ML_hapl_freq_hill95_LD(estimated.sample.phenotypes, estimated.sample.haploFreqDB, run,
                                                 maxima, 1, F, nullptr, nullptr, 0, 5, 100000, 1e-13);
    // A has 2*30 + 20 = 80 of 200 copies, or 0.4. The observed heterozygosity is 20/100 = 0.2
    // against 2*0.4*0.6 = 0.48 expected, so F = 1 - 0.2/0.48 = 7/12.
    EXPECT_NEAR(estimated.frequency(estimated.sample.haploFreqDB, "A"), 0.4, 1e-6);
    EXPECT_NEAR(F, 7.0 / 12, 1e-5);  // 1 - Hobs / 2pq

    GenotypeSample fixed;
    sample(fixed);
    // The inbreeding flag stays 1; what differs is the incoming F. Zero above asks for an
    // estimate, while a nonzero value is held fixed and stored with the phenotypes. Under a fixed
    // F the best allele frequencies need not be the gene counts, so only their sum is checked.
    F = 0.25;
    fixed.sample.calc_ML_hapl_freq_hill95_LD(fixed.sample.phenotypes, fixed.sample.haploFreqDB, run, maxima, 1, F,
                                             nullptr, nullptr, 0, 3, 1000, 1e-7);
    EXPECT_EQ(F, 0.25);
    EXPECT_EQ(fixed.sample.phenotypes.inbreeding_coeff, 0.25);
    EXPECT_NEAR(fixed.frequency(fixed.sample.haploFreqDB, "A") + fixed.frequency(fixed.sample.haploFreqDB, "B"), 1.0,
                1e-12);
}

TEST_F(EMEstimation, CompatibleResolutionsFollowThePreviousEstimate) {
    GenotypeSample g;
    TPopHaploDB previous;
    previous.insert(g.haplotype("A"), 0.6);
    previous.insert(g.haplotype("B"), 0.4);
    TPhenotype& p = g.add("A C", "B D");
    // The mask marks the loci the previous estimate covers: locus 0 is looked up in previous, and
    // locus 1 is new and left unrestricted.
    const int mask[2] = {1, 0};
    TPopHaploDB db;
    p.build_compatible_genotypes(previous, mask, db, &g.alleles, 0, 0.0);
    ASSERT_EQ(p.genotypes.count(), 2);
    EXPECT_EQ(p.num_genotypes, 2);
    auto pair = [](const TGenotype& r) { return GenotypeSample::names(r.hapl1) + "," + GenotypeSample::names(r.hapl2); };
    EXPECT_EQ(pair(*p.genotypes[0]), "AC,BD");
    EXPECT_EQ(pair(*p.genotypes[1]), "AD,BC");
    std::string order;
    for (long i = 0; i < db.count(); ++i) order += GenotypeSample::names(db[i]) + "=" + std::to_string(int(db[i]->freq)) + " ";
    // In each pass the second haplotype is entered before the first, so BD comes ahead of AC. The
    // frequencies here are occurrence counts, not proportions.
    EXPECT_EQ(order, "BD=1 AC=1 BC=1 AD=1 ");

    // B without frequency: no resolution at all.
    previous[1]->freq = 0.0;
    // Both resolutions of this phenotype need a haplotype with B at locus 0, so a zero frequency
    // for B rules out the two together, and nothing may reach the database.
    TPhenotype& q = g.add("A C", "B D");
    TPopHaploDB none;
    q.build_compatible_genotypes(previous, mask, none, &g.alleles, 0, 0.0);
    EXPECT_EQ(q.genotypes.count(), 0);
    EXPECT_EQ(none.count(), 0);

    // Homozygous everywhere: one resolution holding one entry twice.
    TPhenotype& hom = g.add("A C", "A C");
    TPopHaploDB one;
    hom.build_compatible_genotypes(previous, mask, one, &g.alleles, 0, 0.0);
    ASSERT_EQ(hom.genotypes.count(), 1);
    EXPECT_EQ(hom.single_genotype, 1);
    EXPECT_EQ(hom.genotypes[0]->hapl1, hom.genotypes[0]->hapl2);
    // Both gene copies point at the single entry, and each adds one to its count.
    EXPECT_EQ(one[0]->freq, 2.0);
}

TEST_F(EMEstimation, CompatibleResolutionsRefusePassCountsBeyond64Bits) {
    GenotypeSample g;
    std::string first, second;
    for (int l = 0; l < 64; ++l) {
        first += "x ";
        second += "y ";
    }
    TPhenotype& p = g.add(first, second);
    // 64 heterozygous loci would take 2^63 passes, one more than the largest signed 64-bit value.
    // The builder must report this and make no resolutions, yet still record the number of
    // heterozygous loci.
    std::vector<int> mask(64, 1);
    TPopHaploDB previous, db;
    ReportCapture capture;
    p.build_compatible_genotypes(previous, mask.data(), db, &g.alleles, 0, 0.0);
    EXPECT_EQ(report_codes(capture), std::vector<int>({114}));
    EXPECT_EQ(p.genotypes.count(), 0);
    EXPECT_EQ(p.num_het_loci, 64);
}

TEST_F(EMEstimation, WithoutABestRunTheDatabaseKeepsItsFrequencies) {
    struct Case {
        int runs, iterations;
        int maxima;
    };
    // The two ways to end without a best run are no runs at all, and runs of zero iterations. In
    // the second the three runs still report one maximum, though the likelihood stays impossible.
    for (Case c : {Case{0, 1000, 0}, Case{3, 0, 1}}) {
        GenotypeSample g;
        g.add("A B", "a b", 2);
        g.add("A b", "A b", 1);
        // Starts at -1 so that the expected 0 shows the count was really written.
        int maxima = -1;
        double F = 0.0;
        const double L = g.sample.calc_ML_hapl_freq_hill95_LD(g.sample.phenotypes, g.sample.haploFreqDB, run, maxima,
                                                              1, F, nullptr, nullptr, 0, c.runs, c.iterations, 1e-7);
        EXPECT_EQ(L, impossible_ln_likelihood) << c.runs;
        EXPECT_EQ(maxima, c.maxima) << c.runs;
        EXPECT_EQ(F, 0.0) << c.runs;  // parameter 6 not written
        double sum = 0.0;
        for (long i = 0; i < g.sample.haploFreqDB.count(); ++i) sum += g.sample.haploFreqDB[i]->freq;
        // No run: the occurrence counts of the resolutions (3 passes, 6
        // haplotype entries); runs without iteration: their random start.
        EXPECT_NEAR(sum, c.runs == 0 ? 6.0 : 1.0, 1e-12) << c.runs;
    }
}

TEST_F(EMEstimation, PhenotypeWithoutResolutionsHasProbabilityZero) {
    GenotypeSample g;
    g.add("A B", "A B", 4);
    std::string first, second;
    // 33 heterozygous loci mean 2^32 passes, a number that fits in 64 bits, so the refusal here
    // comes from a lower limit than the one tested above.
    for (int l = 0; l < 33; ++l) {
        first += "x ";
        second += "y ";
    }
    // Refused by the builder: too many heterozygous loci.
    GenotypeSample wide;
    wide.add(first, second);
    wide.add(first, first, 2);
    int maxima = 0;
    double F = 0.0;
    const double L = wide.sample.calc_ML_hapl_freq_hill95_LD(wide.sample.phenotypes, wide.sample.haploFreqDB, run,
                                                             maxima, 0, F, nullptr, nullptr, 0, 2, 50, 1e-7);
    // One phenotype of probability zero makes the likelihood of the whole sample impossible,
    // although the homozygous phenotype beside it keeps a positive probability.
    EXPECT_EQ(L, impossible_ln_likelihood);
    EXPECT_EQ(wide.sample.phenotypes[0]->prob, 0.0);
    EXPECT_GT(wide.sample.phenotypes[1]->prob, 0.0);
    EXPECT_EQ(wide.sample.phenotypes[0]->genotypes.count(), 0);
}

TEST_F(EMEstimation, CompactionDropsMonomorphicLoci) {
    GenotypeSample g;
    g.add("A M C", "B M D", 2);
    g.add("A M D", "A M D", 1);
    int maxima = 0;
    double F = 0.0;
    g.sample.calc_ML_hapl_freq_hill95_LD(g.sample.phenotypes, g.sample.haploFreqDB, run, maxima, 0, F, nullptr,
                                         nullptr, 1, 2, 100, 1e-7);
    const TPopHaploDB& h = g.sample.haploFreqDB;
    ASSERT_GT(h.count(), 0);
    for (long i = 0; i < h.count(); ++i) {
        ASSERT_EQ(h[i]->alleles.count(), 2);
        // The remaining alleles keep their original locus numbers: after locus 1 is dropped,
        // position 1 of a haplotype holds locus 2. Position and locus number may therefore not be
        // used for one another after compaction.
        EXPECT_NE(h[i]->alleles[0]->locus_number, 1);
        EXPECT_EQ(h[i]->alleles[1]->locus_number, 2);
    }
    EXPECT_EQ(h.locus_marks(), std::vector<int>({1, 0, 1}));

    // Every locus monomorphic: no marks, nothing dropped.
    GenotypeSample mono;
    mono.add("A M", "A M", 3);
    mono.sample.calc_ML_hapl_freq_hill95_LD(mono.sample.phenotypes, mono.sample.haploFreqDB, run, maxima, 0, F,
                                            nullptr, nullptr, 1, 2, 100, 1e-7);
    ASSERT_EQ(mono.sample.haploFreqDB.count(), 1);
    EXPECT_EQ(mono.sample.haploFreqDB[0]->alleles.count(), 2);
    EXPECT_DOUBLE_EQ(mono.sample.haploFreqDB[0]->freq, 1.0);
}

TEST_F(EMEstimation, StopRequestEndsTheRuns) {
    GenotypeSample g;
    g.add("A B", "a b", 2);
    // The request is in place before the first run, so no run may add work, and the return value
    // is the stop marker rather than a likelihood.
    run.stopRequested = 1;
    EXPECT_EQ(estimate(g), stopped_ln_likelihood);
    EXPECT_EQ(settings::global_work_done, 0.0);
}

TEST_F(EMEstimation, IndexedSearchGivesTheListsOwnAnswers) {
    GenotypeSample g;
    TPopHaploDB plain, indexed;
    indexed.index_search(true);
    long seed = 1;
    // Six loci with two alleles allow at most 2^6 = 64 haplotypes, so most of the 2000 inserts
    // find an existing entry. This tests lookup and the adding up of frequencies far more than
    // growth.
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int l = 0; l < 6; ++l) text += ran3(&seed) < 0.5 ? "a " : "b ";
        TPopHaplotype h = g.haplotype(text);
        TPopHaplotype* p = plain.insert(h, 1.0);
        TPopHaplotype* q = indexed.insert(h, 1.0);
        ASSERT_EQ(GenotypeSample::names(p), GenotypeSample::names(q));
    }
    ASSERT_EQ(plain.count(), indexed.count());
    for (long i = 0; i < plain.count(); ++i) {
        EXPECT_EQ(GenotypeSample::names(plain[i]), GenotypeSample::names(indexed[i]));
        EXPECT_EQ(plain[i]->freq, indexed[i]->freq);
        // Compares addresses: the indexed search must return the very entry held at position i,
        // not just an equal haplotype.
        EXPECT_EQ(indexed.find(*plain[i]), indexed[i]);
    }
    TPopHaplotype absent = g.haplotype("c c c c c c");
    EXPECT_EQ(indexed.find(absent), nullptr);
}

}  // namespace

namespace {

// The resolutions of a phenotype as the plain enumeration makes them: every
// pass from the gene copies, heterozygous loci after the first swapped by
// the counter's digits, a linear search of the database.
std::vector<std::pair<std::string, std::string>> plain_resolutions(const TPhenotype& p, std::vector<std::string>& db,
                                                                    std::vector<int>& weight) {
    // Alleles are compared by address, so the two gene copies must take their alleles from the
    // same allele database.
    std::vector<long> het;
    const long L = p.hapl1->alleles.count();
    for (long l = 0; l < L; ++l)
        if (p.hapl1->alleles[l] != p.hapl2->alleles[l]) het.push_back(l);
    const long m = static_cast<long>(het.size());
    // The first heterozygous locus stays unswapped, because swapping every locus would only
    // exchange the two haplotypes. Three heterozygous loci give 2^2 = 4 passes, and with r = 2
    // (binary 10) just the third one, het[2], is swapped.
    const long passes = m < 2 ? 1 : 1L << (m - 1);
    std::vector<std::pair<std::string, std::string>> out;
    auto enter = [&](const std::string& h) {
        for (std::size_t i = 0; i < db.size(); ++i)
            if (db[i] == h) {
                ++weight[i];
                return;
            }
        db.push_back(h);
        weight.push_back(1);
    };
    for (long r = 0; r < passes; ++r) {
        // Each pass starts again from the original gene copies, so swaps from one value of r do
        // not carry over to the next.
        std::vector<const TAllele*> a(p.hapl1->alleles.data(), p.hapl1->alleles.data() + L);
        std::vector<const TAllele*> b(p.hapl2->alleles.data(), p.hapl2->alleles.data() + L);
        for (long i = 1; i < m; ++i)
            if ((r >> (i - 1)) & 1) std::swap(a[static_cast<std::size_t>(het[static_cast<std::size_t>(i)])],
                                              b[static_cast<std::size_t>(het[static_cast<std::size_t>(i)])]);
        std::string s1, s2;
        for (long l = 0; l < L; ++l) {
            s1 += a[static_cast<std::size_t>(l)]->name.c_str();
            s2 += b[static_cast<std::size_t>(l)]->name.c_str();
        }
        // The second haplotype goes in first because the estimator numbers its entries that way;
        // the other order would fail the position checks of the test below. A homozygote enters
        // the same string twice and so gets weight 2.
        enter(s2);
        enter(s1);
        out.emplace_back(s1, s2);
    }
    return out;
}

TEST_F(EMEstimation, ResolutionsAsThePlainEnumerationGivesThem) {
    GenotypeSample g;
    long seed = 1;
    const char* names[3] = {"a", "b", "c"};
    std::vector<std::pair<std::string, std::string>> expected;
    std::vector<std::string> db;
    std::vector<int> weight;
    for (int i = 0; i < 60; ++i) {
        std::string first, second;
        for (int l = 0; l < 9; ++l) {
            first += names[static_cast<int>(3 * ran3(&seed))];
            // Copies the allele just added to first, which must happen before the separating space
            // is appended. A locus is heterozygous with probability of about 1/2 * 2/3 = 1/3, so
            // resolution counts vary between phenotypes but stay small.
            second += ran3(&seed) < 0.5 ? first.substr(first.size() - 1) : names[static_cast<int>(3 * ran3(&seed))];
            first += ' ';
            second += ' ';
        }
        // Every third individual repeats the one before.
        const int copies = i % 3 == 2 ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            TPhenotype& p = g.add(first, second);
            const auto r = plain_resolutions(p, db, weight);
            expected.insert(expected.end(), r.begin(), r.end());
        }
    }
    EMOptions none;
    // With no runs the estimator just builds the resolutions and leaves their occurrence counts as
    // frequencies, which is what weight holds.
    none.runs = 0;
    estimate_haplotype_frequencies(g.sample.phenotypes, g.sample.haploFreqDB, run, em_sample_of(g.sample), none);
    std::vector<std::pair<std::string, std::string>> got;
    for (long p = 0; p < g.sample.phenotypes.count(); ++p)
        for (long r = 0; r < g.sample.phenotypes[p]->genotypes.count(); ++r) {
            const TGenotype& x = *g.sample.phenotypes[p]->genotypes[r];
            got.emplace_back(GenotypeSample::names(x.hapl1), GenotypeSample::names(x.hapl2));
        }
    EXPECT_EQ(got, expected);
    const TPopHaploDB& h = g.sample.haploFreqDB;
    ASSERT_EQ(h.count(), static_cast<long>(db.size()));
    for (long i = 0; i < h.count(); ++i) {
        EXPECT_EQ(GenotypeSample::names(h[i]), db[static_cast<std::size_t>(i)]);
        EXPECT_EQ(h[i]->freq, weight[static_cast<std::size_t>(i)]);  // the occurrence counts, with no run
    }
}

}  // namespace
