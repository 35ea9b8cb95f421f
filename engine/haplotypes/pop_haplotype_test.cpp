/*
 * Checks the haplotype type and the haplotype database from insertion through selection, cleaning,
 * bootstrap sums, random starts, the reference haplotype, printing and cutting to some loci. Each
 * test runs on a fresh fixture whose allele database owns the alleles; the haplotypes only point
 * at them, so the fixture has to outlive them. Alleles are entered by name through the fixture and
 * compared by address, which is why a test keeps the pointers it gets back. Expected values are
 * small enough to rework by hand.
 */
#include "haplotypes/pop_haplotype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"

namespace {

using namespace ombrecalc;

// A database of alleles, locus by locus, and haplotypes made of them.
class Haplotypes : public ::testing::Test {
protected:
    // Entering a name again at the same locus gives back the same object, so two haplotypes built
    // through this helper can share alleles.
    TAllele* allele(int locus, const char* name) {
        int at = db.InsertAllPos(locus, my_string(name), 1.0);
        return (*db[locus])[at];
    }
    TPopHaplotype haplotype(std::vector<TAllele*> alleles, double freq = 0.0) {
        TPopHaplotype h;
        for (TAllele* a : alleles) h.alleles.Add(a);
        h.freq = freq;
        return h;
    }
    // A database of one-locus haplotypes with these frequencies.
    void fill(TPopHaploDB& haplotypes, std::vector<double> freqs) {
        // The allele is named after the index, so equal frequencies still make separate haplotypes
        // and haplotypes[i] holds freqs[i].
        for (std::size_t i = 0; i < freqs.size(); ++i)
            haplotypes.insert(haplotype({allele(0, std::to_string(i).c_str())}), freqs[i]);
    }
    TAlleleDB db;
};

TEST_F(Haplotypes, InsertionMergesEqualAlleleObjects) {
    TPopHaploDB haplotypes;
    TAllele* a = allele(0, "A");
    TAllele* g = allele(1, "G");
    // The 0.7 differs from both weights on purpose: the stored copy must take its frequency from
    // the weight, not from h.
    TPopHaplotype h = haplotype({a, g}, 0.7);
    TPopHaplotype* stored = haplotypes.insert(h, 1.0);
    EXPECT_NE(stored, &h);
    EXPECT_DOUBLE_EQ(stored->freq, 1.0);
    EXPECT_EQ(haplotypes.insert(h, 2.0), stored);
    EXPECT_DOUBLE_EQ(stored->freq, 3.0);
    EXPECT_EQ(haplotypes.count(), 1);
    // Equal names in other allele objects make another haplotype.
    TAlleleDB other;
    other.InsertAllPos(0, my_string("A"), 1.0);
    other.InsertAllPos(1, my_string("G"), 1.0);
    TPopHaplotype same_names = haplotype({(*other[0])[0], (*other[1])[0]});
    EXPECT_EQ(haplotypes.find(same_names), nullptr);
    haplotypes.insert(same_names, 1.0);
    EXPECT_EQ(haplotypes.count(), 2);
    EXPECT_EQ(haplotypes.find(h), stored);
    EXPECT_EQ(haplotype({}) == haplotype({}), 1);
}

TEST_F(Haplotypes, SelectionByRunningSum) {
    TPopHaploDB haplotypes;
    fill(haplotypes, {0.2, 0.3, 0.5});
    struct Case {
        double u;
        long index;
    };
    // The running sums are 0.2, 0.5 and 1.0. A u of 0.2 does not pick the first haplotype because
    // the sum must exceed u, and a u of 1.0 is exceeded by none.
    for (Case c : {Case{0.1, 0}, Case{0.2, 1}, Case{0.99, 2}, Case{1.0, -1}}) {
        TPopHaplotype* picked = haplotypes.select_haplotype(c.u);
        EXPECT_EQ(picked, c.index < 0 ? nullptr : haplotypes[c.index]) << c.u;
    }
    TPopHaploDB empty;
    EXPECT_EQ(empty.select_haplotype(0.0), nullptr);
}

TEST_F(Haplotypes, CleaningAndBootstrapAccumulators) {
    TPopHaploDB haplotypes;
    // Two neighbours to be removed stand before the kept haplotype and one after it, so a cleaning
    // loop that skips an element after a removal would leave more than one.
    fill(haplotypes, {0.05, 0.04, 0.5, 0.05});
    TPopHaplotype* kept = haplotypes[2];
    double threshold = 0.1;
    haplotypes.cleanDB(threshold);
    ASSERT_EQ(haplotypes.count(), 1);
    // The survivor moves from position 2 to 0 but keeps its address, so pointers to it stay valid.
    EXPECT_EQ(haplotypes[0], kept);

    TPopHaploDB estimate;
    TPopHaplotype h = haplotype({allele(0, "x")});
    TPopHaplotype edge = haplotype({allele(0, "y")});
    estimate.insert(h, 0.6);
    // This frequency equals the threshold passed below; the comparison is strict, so the
    // replicates' 0.5 must not be added.
    estimate.insert(edge, 1e-7);
    estimate.insert(haplotype({allele(0, "z")}), 0.0);
    for (double r : {0.2, 0.4}) {
        TPopHaploDB replicate;
        replicate.insert(h, r);
        replicate.insert(edge, 0.5);
        estimate.sums_hapl_frequencies(replicate, 1e-7);
    }
    EXPECT_DOUBLE_EQ(estimate[0]->sum_freq, 0.6000000000000001);
    EXPECT_DOUBLE_EQ(estimate[1]->sum_freq, 0.0);  // not above the threshold
    estimate.calc_sd(1);
    // Until the conversion sd_freq holds the sum of squares, here 0.04 + 0.16 = 0.2. One replicate
    // has no spread to estimate, so that sum stays.
    EXPECT_DOUBLE_EQ(estimate[0]->sd_freq, 0.2 * 0.2 + 0.4 * 0.4);  // untouched
    estimate.calc_sd(2);
    // With two replicates the variance is (0.2 - 0.6 * 0.6 / 2) / (2 - 1) = 0.02.
    EXPECT_NEAR(estimate[0]->sd_freq, std::sqrt(0.02), 1e-12);
    EXPECT_DOUBLE_EQ(estimate[2]->sd_freq, 0.0);
}

TEST_F(Haplotypes, RandomStartingFrequencies) {
    TPopHaploDB one;
    fill(one, {0.3});
    // Whatever weight is drawn, a single haplotype is divided by its own weight and ends at 1.
    one.assign_rand_init_freq(1000);
    EXPECT_DOUBLE_EQ(one[0]->freq, 1.0);
    EXPECT_DOUBLE_EQ(one[0]->old_freq, 1.0);

    // A haplotype with a substituted recessive allele takes weight 1 and no
    // random number.
    long seed = -7;
    ran3(&seed);
    long positive = 1;
    double u = ran3(&positive);
    // A negative seed restarts the generator, so repeating the same two steps makes the next
    // number drawn by the database equal to u.
    seed = -7;
    ran3(&seed);
    TPopHaploDB two;
    fill(two, {0.5, 0.5});
    two[0]->recessive_subst = 1;
    two.assign_rand_init_freq(1000);
    // The weights are 1 and w. With u = 0.5, for example, w is 501 and the frequencies are 1/502
    // and 501/502.
    double w = 1000 * u + 1;
    EXPECT_NEAR(two[0]->freq, 1 / (1 + w), 1e-12);
    EXPECT_NEAR(two[1]->freq, w / (1 + w), 1e-12);
}

TEST_F(Haplotypes, ReferenceHaplotypeOfTheMonomorphicLoci) {
    TPopHaploDB haplotypes;
    // One allele at each of two loci leaves nothing polymorphic, so the first build must not
    // create a reference.
    allele(0, "A");
    allele(1, "C");
    haplotypes.build_reference_haplotype(&db, '?');
    EXPECT_EQ(haplotypes.ref_haplotype(), nullptr);
    TAllele* missing = allele(2, "?");
    TAllele* g = allele(2, "G");
    allele(2, "T");
    haplotypes.build_reference_haplotype(&db, '?');
    ASSERT_NE(haplotypes.ref_haplotype(), nullptr);
    EXPECT_EQ(haplotypes.locus_marks(), std::vector<int>({0, 0, 1}));
    const TPopHaplotype& ref = *haplotypes.ref_haplotype();
    ASSERT_EQ(ref.alleles.count(), 3);
    // The reference has an allele at the polymorphic locus too: here G, entered after the
    // missing-data allele and before T.
    EXPECT_EQ(ref.alleles[2], g);
    EXPECT_NE(ref.alleles[2], missing);

    TPopHaploDB copy;
    copy = haplotypes;
    EXPECT_EQ(copy.locus_marks(), haplotypes.locus_marks());
    EXPECT_NE(copy.ref_haplotype(), haplotypes.ref_haplotype());
    // Self-assignment must not destroy the reference before reading it.
    copy = copy;
    EXPECT_NE(copy.ref_haplotype(), nullptr);
    TPopHaploDB without;
    // Assigning from a database without a reference has to clear the old one and its marks, not
    // keep them.
    copy = without;
    EXPECT_EQ(copy.ref_haplotype(), nullptr);
    EXPECT_TRUE(copy.locus_marks().empty());
}

TEST_F(Haplotypes, ListingOrderAndNumbers) {
    TAllele* ten = allele(0, "10");
    TAllele* nine = allele(0, "9");
    TAllele* a = allele(1, "A");
    TAllele* b = allele(1, "B");
    // As text "10" comes before "9", because '1' sorts before '9'; a numeric comparison would give
    // the reverse.
    EXPECT_EQ(haplotype({ten, a}) < haplotype({nine, a}), 1);
    EXPECT_EQ(haplotype({nine, a}) < haplotype({ten, a}), 0);
    EXPECT_EQ(haplotype({ten, a}) < haplotype({ten, b}), 1);
    EXPECT_EQ(haplotype({ten, a}) < haplotype({ten, a}), 0);
    // The loop runs over the other haplotype's loci, so against an empty one nothing is compared
    // and the answer is 0.
    EXPECT_EQ(haplotype({ten, a}) < haplotype({}), 0);

    TPopHaploDB haplotypes;
    haplotypes.insert(haplotype({nine, a}), 0.5);
    // Exactly the minimum passed to print, hence not above it: this haplotype stays unlisted and
    // gets -1.
    haplotypes.insert(haplotype({ten, b}), 0.00001);
    haplotypes.insert(haplotype({ten, a}), 0.49999);
    std::ostringstream out;
    haplotypes.print(out, 1, 1e-5);
    // Numbers start at 1 in listing order, so "10 A" gets 1 and "9 A" gets 2, while the database
    // keeps its entry order.
    EXPECT_EQ(haplotypes[0]->out_number, 2);
    EXPECT_EQ(haplotypes[1]->out_number, -1);
    EXPECT_EQ(haplotypes[2]->out_number, 1);
    std::ostringstream alleles;
    alleles << *haplotypes[0];
    // The separator follows each allele, the last one included.
    EXPECT_EQ(alleles.str(), "9 A ");
}

TEST_F(Haplotypes, RestrictedAndSampledHaplotypes) {
    TAllele* l0 = allele(0, "a");
    TAllele* l1 = allele(1, "b");
    TAllele* l2 = allele(2, "c");
    TAllele* l3 = allele(3, "d");
    TPopHaplotype source = haplotype({l0, l1, l2, l3}, 0.25);
    source.name = "src";
    // The leading 3 is the number of positions; positions 2, 3 and 1 follow, giving c, d, b in
    // that order.
    const int loci[] = {3, 2, 3, 1};
    TPopHaplotype restricted;
    restricted.copy_restricted_hapl(loci, source);
    ASSERT_EQ(restricted.alleles.count(), 3);
    EXPECT_EQ(restricted.alleles[0], l2);
    EXPECT_EQ(restricted.alleles[2], l1);
    EXPECT_EQ(restricted.name, "src");
    EXPECT_DOUBLE_EQ(restricted.freq, 0.25);

    const int mask[] = {1, 0, 1, 0};
    TPopHaplotype sub;
    sub.build_sub_haplotype(mask, source);
    ASSERT_EQ(sub.alleles.count(), 2);
    EXPECT_EQ(sub.alleles[1], l2);
    // The allele sits at index 1 of the cut haplotype but records its position 2 in the source.
    // The object is shared, so the source's own allele shows the change.
    EXPECT_EQ(l2->locus_position, 2);

    // The copy starts with four alleles and frequency 0.25, which shows that the build replaces
    // old contents instead of adding to them.
    TPopHaplotype sampled = source;
    sampled.build_sampled_haplo(7, l0, l3);
    EXPECT_EQ(sampled.name, "7");
    EXPECT_EQ(sampled.alleles.count(), 2);
    EXPECT_EQ(sampled.alleles[1], l3);
    EXPECT_DOUBLE_EQ(sampled.freq, 0.0);
}

}  // namespace
