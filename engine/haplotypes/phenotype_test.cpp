/*
 * Checks phenotypes and phenotype databases on small hand-made samples: phase resolution with and
 * without recessive alleles, likelihoods, merging and splitting of entries, random sampling,
 * permutation and cutting to some loci. A shared fixture owns the allele database and turns
 * haplotypes, resolutions and haplotype databases into short strings, so that an expected result
 * can be read as text such as {AC,BD}. Tests of failing input collect the reported error codes and
 * compare them with the exact list expected. The random tests start from fixed seeds and check
 * properties of the sample rather than single draws.
 */
#include "haplotypes/phenotype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/random_numbers.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using test_support::report_codes;
using test_support::ReportCapture;

// An allele database, phenotypes made of its alleles, and their haplotypes
// shown by allele names.
class Phenotypes : public ::testing::Test {
protected:
    // Asking again for a name at the same locus has to give the same pointer, because haplotypes
    // are compared by allele pointer; the homozygotes below are made that way.
    TAllele* allele(int locus, const char* name) {
        int at = db.InsertAllPos(locus, my_string(name), 1.0);
        return (*db[locus])[at];
    }
    TPopHaplotype haplotype(std::vector<TAllele*> alleles) {
        TPopHaplotype h;
        for (TAllele* a : alleles) h.alleles.Add(a);
        return h;
    }
    // The count becomes the absolute frequency. The two haplotypes are locals that end with this
    // call, so the phenotype has to hold copies. The caller deletes the result unless it hands it
    // to a TPhenDB.
    TPhenotype* phenotype(std::vector<TAllele*> first, std::vector<TAllele*> second, double count = 1.0) {
        TPopHaplotype h1 = haplotype(first), h2 = haplotype(second);
        TPhenotype* p = new TPhenotype(&h1, &h2, 0);
        p->abs_freq = count;
        return p;
    }
    // Joins the names without a separator, so A and C give AC. Null alleles are not handled, so
    // the haplotype must be complete.
    static std::string names(const TPopHaplotype* h) {
        std::string out;
        for (long l = 0; l < h->alleles.count(); ++l) out += h->alleles[l]->name.c_str();
        return out;
    }
    // Keeps the order in which the genotypes were built, so the expected strings fix that order as
    // well as the set.
    static std::string resolutions(const TPhenotype& p) {
        std::string out;
        for (long g = 0; g < p.genotypes.count(); ++g)
            out += std::string("{") + names(p.genotypes[g]->hapl1) + "," + names(p.genotypes[g]->hapl2) + "}";
        return out;
    }
    // Frequencies are cut to whole numbers, which suits the counts these tests use; an r after the
    // number marks a haplotype made by recessive substitution.
    static std::string database(const TPopHaploDB& h) {
        std::string out;
        for (long i = 0; i < h.count(); ++i)
            out += names(h[i]) + "=" + std::to_string(static_cast<int>(h[i]->freq)) + (h[i]->recessive_subst ? "r " : " ");
        return out;
    }
    TAlleleDB db;
};

TEST_F(Phenotypes, PhaseResolutionsWithoutRecessiveAlleles) {
    TPhenotype& homozygous = *phenotype({allele(0, "A"), allele(1, "C")}, {allele(0, "A"), allele(1, "C")});
    TPopHaploDB haplotypes;
    // Both gene copies are AC, so there is one resolution, and it counts the same haplotype twice.
    homozygous.build_genotypes(haplotypes, &db, 0, false);
    EXPECT_EQ(resolutions(homozygous), "{AC,AC}");
    EXPECT_EQ(homozygous.single_genotype, 1);
    EXPECT_EQ(homozygous.num_het_loci, 0);
    EXPECT_EQ(database(haplotypes), "AC=2 ");
    delete &homozygous;

    for (int m : {1, 2, 3, 5}) {
        std::vector<TAllele*> first, second;
        for (int l = 0; l < m; ++l) {
            first.push_back(allele(l, "x"));
            second.push_back(allele(l, "y"));
        }
        TPhenotype* p = phenotype(first, second);
        TPopHaploDB h;
        p->build_genotypes(h, &db, 0, false);
        // With m heterozygous loci the phases number 2^(m-1), since swapping the two gene copies
        // changes nothing: 1, 2, 4 and 16 for m = 1, 2, 3 and 5.
        EXPECT_EQ(p->num_genotypes, m < 2 ? 1 : 1 << (m - 1)) << m;
        EXPECT_EQ(p->genotypes.count(), p->num_genotypes) << m;
        // Where each locus is heterozygous, a haplotype fixes its partner, so no haplotype occurs
        // in two resolutions and there are twice as many haplotypes as resolutions.
        EXPECT_EQ(h.count(), 2 * p->num_genotypes) << m;
        delete p;
    }
}

TEST_F(Phenotypes, TooManyHeterozygousLociOrPassesAreRefusedInBothModes) {
    struct Case {
        int loci, heterozygous, recessive;
        bool compatible;  // the builder against a previous estimate
    };
    const Case cases[] = {
        {33, 33, 0, false},  // more than 32 heterozygous loci
        {33, 33, 1, false},  // heterozygous everywhere: phase passes
        {40, 33, 1, false},  // and in recessive mode, where 2^40 passes would run
        {33, 1, 1, false},   // 2^33 recessive passes
        {63, 1, 1, false},   // beyond a 64-bit count
        {34, 34, 0, true},   // 2^33 phase passes against a previous estimate
        {40, 20, 1, true},   // 2^40 recessive passes
        {64, 64, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<TAllele*> first, second;
        for (int l = 0; l < c.loci; ++l) {
            first.push_back(allele(l, "x"));
            // The first loci differ between the copies and the rest are homozygous, so {40, 33,
            // ...} has 33 heterozygous loci followed by 7 homozygous ones.
            second.push_back(allele(l, l < c.heterozygous ? "y" : "x"));
        }
        TPhenotype* p = phenotype(first, second);
        TPopHaploDB h, previous;
        std::vector<int> mask(static_cast<std::size_t>(c.loci), 1);
        ReportCapture capture;
        if (c.compatible)
            p->build_compatible_genotypes(previous, mask.data(), h, &db, c.recessive, 0.0);
        else
            p->build_genotypes(h, &db, c.recessive, false);
        const std::string what = std::to_string(c.loci) + " loci, " + std::to_string(c.heterozygous) + " heterozygous";
        // A refusal is a single report of code 114 that leaves neither genotypes nor haplotypes
        // behind, though the number of heterozygous loci is still filled in.
        EXPECT_EQ(report_codes(capture), std::vector<int>({114})) << what;
        EXPECT_EQ(p->genotypes.count(), 0) << what;
        EXPECT_EQ(h.count(), 0) << what;
        EXPECT_EQ(p->num_het_loci, c.heterozygous) << what;
        delete p;
    }
}

TEST_F(Phenotypes, RecessiveAllelesHiddenInHomozygotes) {
    allele(0, "r");  // each locus's first allele is its recessive allele
    allele(1, "s");
    TPhenotype* p = phenotype({allele(0, "A"), allele(1, "E")}, {allele(0, "B"), allele(1, "E")});
    TPopHaploDB h;
    p->build_genotypes(h, &db, 1, false);
    // Locus 1 shows E, so one of its copies may be a hidden s, on either side. Both cannot be s,
    // since s would then show, which leaves three resolutions.
    EXPECT_EQ(resolutions(*p), "{AE,BE}{AE,Bs}{BE,As}");
    // The counts are not simply the number of resolutions a haplotype occurs in: AE is in two of
    // them and counts 3.
    EXPECT_EQ(database(h), "BE=3 AE=3 Bs=1r As=1r ");
    EXPECT_EQ(p->single_genotype, 0);
    delete p;

    TPhenotype* q = phenotype({allele(0, "A"), allele(1, "B")}, {allele(0, "A"), allele(1, "B")});
    TPopHaploDB g;
    q->build_genotypes(g, &db, 1, false);
    // One copy stays AB while the other carries the recessive allele at no locus, at one or at
    // both. Though both visible copies are equal, several resolutions exist, so single_genotype is
    // 0.
    EXPECT_EQ(resolutions(*q), "{AB,AB}{AB,rB}{AB,As}{AB,rs}");
    EXPECT_EQ(q->single_genotype, 0);
    delete q;

    // Heterozygous everywhere: phases only.
    TPhenotype* all = phenotype({allele(0, "A"), allele(1, "C")}, {allele(0, "B"), allele(1, "D")});
    TPopHaploDB k;
    all->build_genotypes(k, &db, 1, false);
    EXPECT_EQ(resolutions(*all), "{AC,BD}{AD,BC}");
    delete all;
}

TEST_F(Phenotypes, Likelihoods) {
    TPhenDB empty;
    EXPECT_EQ(empty.calc_ln_likelihood(), 0.0);
    TPhenDB sample;
    TAllele* a = allele(0, "A");
    TAllele* b = allele(0, "B");
    a->frequency = 0.25;
    b->frequency = 0.75;
    sample.add(phenotype({a}, {b}, 2));
    sample.add(phenotype({b}, {b}, 1));
    sample[0]->prob = 0.5;
    sample[1]->prob = 0.25;
    // Each phenotype adds its count times the log of its probability: 2 ln 0.5 + ln 0.25, about
    // -2.77.
    EXPECT_DOUBLE_EQ(sample.calc_ln_likelihood(), 2 * std::log(0.5) + std::log(0.25));
    // Under equilibrium the heterozygote has 2 * 0.25 * 0.75 = 0.375 and the homozygote 0.75 *
    // 0.75 = 0.5625, which gives about -2.54.
    EXPECT_DOUBLE_EQ(sample.link_equil_ln_likelihood(), 2 * std::log(2 * 0.25 * 0.75) + std::log(0.75 * 0.75));
    sample[0]->prob = 0.0;
    // A phenotype of probability 0 has no logarithm; the fixed value stands in for it, both as the
    // result and in the stored field.
    EXPECT_EQ(sample.calc_ln_likelihood(), impossible_ln_likelihood);
    EXPECT_EQ(sample.ln_likelihood, impossible_ln_likelihood);
    a->selected = 0;
    ReportCapture capture;
    // With A not selected, neither frequency of the A/B phenotype enters and just its factor 2 for
    // heterozygosity is left. Code 115 reports this once.
    EXPECT_DOUBLE_EQ(sample.link_equil_ln_likelihood(), 2 * std::log(2.0) + std::log(0.75 * 0.75));
    EXPECT_EQ(report_codes(capture), std::vector<int>({115}));
    a->frequency = 0.0;
    a->selected = 1;
    EXPECT_EQ(sample.link_equil_ln_likelihood(), impossible_ln_likelihood);
}

TEST_F(Phenotypes, EqualityMergingExplosionAndDegreesOfFreedom) {
    TAllele *a = allele(0, "A"), *b = allele(0, "B"), *e = allele(1, "E"), *f = allele(1, "F");
    TPhenotype* ab = phenotype({a, e}, {b, f});
    TPhenotype* crossed = phenotype({a, f}, {b, e});
    // Phase does not matter for equality: AE/BF and AF/BE carry the same pair of alleles at each
    // locus.
    EXPECT_EQ(*ab == *crossed, 1);
    TPhenotype* other = phenotype({a, e}, {a, f});
    EXPECT_EQ(*ab == *other, 0);
    delete ab;
    delete crossed;
    delete other;

    TPhenDB merged;
    merged.add(phenotype({a}, {b}, 1));
    merged.add(phenotype({e}, {f}, 2));
    merged.add(phenotype({b}, {a}, 3));
    // A/B and B/A are the same phenotype, so the first entry takes 1 + 3 = 4, and the one between
    // them keeps its place after it.
    merged.check_pheno_redundancy();
    ASSERT_EQ(merged.count(), 2);
    EXPECT_DOUBLE_EQ(merged[0]->abs_freq, 4);
    EXPECT_DOUBLE_EQ(merged[1]->abs_freq, 2);

    TPhenDB individuals;
    individuals.add(phenotype({a}, {b}, 2.99995));
    individuals.add(phenotype({e}, {f}, 1));
    individuals[0]->name = "P1";
    individuals[1]->name = "P2";
    // Sets the relative frequencies that the check after the explosion divides: 2.99995 of 3.99995
    // in total.
    individuals.convert_freq_to_real();
    ReportCapture capture;
    individuals.explode_base();
    EXPECT_EQ(report_codes(capture), std::vector<int>{});
    // 2.99995 is close enough to 3 to be split without a report. P1 becomes three individuals and
    // P2 stays one; the added copies of P1 come after P2.
    ASSERT_EQ(individuals.count(), 4);
    EXPECT_EQ(individuals[1]->name, "P2");
    EXPECT_EQ(individuals[3]->name, "P1");
    EXPECT_DOUBLE_EQ(individuals[3]->abs_freq, 1);
    EXPECT_NEAR(individuals[2]->rel_freq, 2.99995 / 3.99995 / 3, 1e-12);
    EXPECT_EQ(individuals.nb_individuals(), 4);
    TPhenDB half;
    half.add(phenotype({a}, {b}, 0.5));
    half.explode_base();
    // A count of 0.5 is not a whole number of individuals: it is reported as 120 and the entry
    // ends up with a count of 1.
    EXPECT_EQ(report_codes(capture), std::vector<int>({120}));
    EXPECT_DOUBLE_EQ(half[0]->abs_freq, 1);

    TPhenDB pairs;
    TAllele* c = allele(0, "C");
    pairs.add(phenotype({a, e}, {b, f}));
    pairs.add(phenotype({c, e}, {a, e}));
    // The values agree with (alleles - 1) multiplied over the loci: three alleles at locus 0 and
    // two at locus 1 give 2 * 1 = 2, and a locus with a single allele brings the product to 0.
    EXPECT_EQ(pairs.get_num_of_deg_freed(), 2);
    TPhenDB monomorphic;
    monomorphic.add(phenotype({a, e}, {b, e}));
    EXPECT_EQ(monomorphic.get_num_of_deg_freed(), 0);
    TPhenDB one_locus;
    one_locus.add(phenotype({a}, {b}));
    EXPECT_EQ(one_locus.get_num_of_deg_freed(), 1);
    EXPECT_EQ(one_locus.num_loci(), 1);

    TPhenDB counts;
    counts.add(phenotype({a}, {b}, 1.9));
    counts.add(phenotype({a}, {b}, 2.0));
    // The counts add up to 3.9 and give 3, so fractions are dropped and not rounded.
    EXPECT_EQ(counts.nb_individuals(), 3);
}

TEST_F(Phenotypes, RandomSamplesFromHaplotypeFrequencies) {
    TPopHaploDB haplotypes;
    haplotypes.insert(haplotype({allele(0, "A")}), 0.25);
    haplotypes.insert(haplotype({allele(0, "B")}), 0.25);
    TPhenDB none(0, haplotypes);
    EXPECT_EQ(none.count(), 0);
    // With frequencies summing to 0.5 a draw of 0.5 or more finds nothing.
    ReportCapture capture;
    TPhenDB sample(400, haplotypes);
    std::vector<int> codes = report_codes(capture);
    // A pair succeeds with probability 0.5 * 0.5 = 0.25, so about 34 phenotypes are made before
    // the 101st failure stops the run, far below the 400 asked for.
    EXPECT_EQ(codes.size(), 101u);
    EXPECT_LT(sample.count(), 400);
    ASSERT_GT(sample.count(), 3);
    EXPECT_EQ(sample[0]->name, "0");
    EXPECT_EQ(sample[2]->name, "2");
    EXPECT_NE(sample[0]->hapl1->alleles[0], nullptr);
}

TEST_F(Phenotypes, ResamplingUnderLinkageEquilibriumHidesRecessiveAlleles) {
    TAllele* rec1 = allele(0, "r");
    TAllele* a = allele(0, "A");
    TAllele* rec2 = allele(1, "s");
    TAllele* e = allele(1, "E");
    TPopHaploDB locus1, locus2;
    locus1.insert(haplotype({rec1}), 0.5);
    locus1.insert(haplotype({a}), 0.5);
    locus2.insert(haplotype({rec2}), 0.5);
    // The locus adds up to 0.9995, which is inside the tolerance of 0.001, so the sample is still
    // drawn.
    locus2.insert(haplotype({e}), 0.4995);
    TPhenDB sample;
    long seed = 3;
    sample.resample(200, locus1, locus2, seed, &db);
    ASSERT_EQ(sample.count(), 200);
    EXPECT_EQ(sample[1]->name, "2");
    EXPECT_EQ(sample[1]->hapl1->name, "2");
    EXPECT_EQ(sample[1]->hapl2->name, "3");
    int both_recessive = 0, shown = 0;
    for (long i = 0; i < sample.count(); ++i) {
        const TPhenotype& p = *sample[i];
        for (int l = 0; l < 2; ++l) {
            TAllele* x = p.hapl1->alleles[l];
            TAllele* y = p.hapl2->alleles[l];
            ASSERT_NE(x, nullptr);
            ASSERT_NE(y, nullptr);
            TAllele* recessive = l == 0 ? rec1 : rec2;
            // A recessive allele shows only in a homozygote.
            EXPECT_EQ(x == recessive, y == recessive);
            // A recessive homozygote is expected in about a quarter of the cases, near 100 of the
            // 400 checked here, which leaves wide room for the two comparisons after the loop.
            if (x == recessive) ++both_recessive;
            else ++shown;
        }
        EXPECT_DOUBLE_EQ(p.rel_freq, 1.0 / 200);
    }
    EXPECT_GT(both_recessive, 0);
    EXPECT_GT(shown, both_recessive);

    // Now the total is 0.998, off by 0.002 and so refused. The 200 phenotypes of the first call
    // are gone as well, since the database is emptied first.
    locus2[1]->freq = 0.498;
    sample.resample(5, locus1, locus2, seed, &db);
    EXPECT_EQ(sample.count(), 0);
}

TEST_F(Phenotypes, ADrawOutsideTheCumulativeTableTakesAnEndEntry) {
    TAllele* a = allele(0, "A");
    TAllele* b = allele(1, "B");
    TPopHaploDB first, second;
    first.insert(haplotype({a}), 0.5);
    second.insert(haplotype({b}), 0.5);
    // Half the draws lie above the table's last value.
    double cum[] = {0.0, 0.5};
    long seed = 1;
    for (int k = 0; k < 50; ++k) {
        TPhenotype p;
        // Null recessive alleles match neither locus here, so the drawn alleles stay as they are.
        // The tables hold one entry, which has to be taken for draws inside and above them alike.
        p.build_resam_pheno(50, 2 * k, cum, 1, cum, 1, first, second, seed, &db, nullptr, nullptr);
        EXPECT_EQ(p.hapl1->alleles[0], a);
        EXPECT_EQ(p.hapl2->alleles[1], b);
    }
}

TEST_F(Phenotypes, PermutationKeepsTheAllelesOfLocusZero) {
    TPhenDB sample;
    std::vector<TAllele*> at1;
    for (int i = 0; i < 3; ++i) {
        TAllele* x = allele(0, (std::string("x") + std::to_string(i)).c_str());
        TAllele* y = allele(0, (std::string("y") + std::to_string(i)).c_str());
        TAllele* u = allele(1, (std::string("u") + std::to_string(i)).c_str());
        TAllele* v = allele(1, (std::string("v") + std::to_string(i)).c_str());
        // The twelve names are distinct, so an allele lost or doubled by the shuffle changes the
        // sorted list.
        sample.add(phenotype({x, u}, {y, v}));
        at1.push_back(u);
        at1.push_back(v);
    }
    // Reads the sample by reference, so each call shows its current state. Sorting removes the
    // order, which the shuffle is meant to change.
    auto pool = [&] {
        std::vector<std::string> names;
        for (long k = 0; k < sample.count(); ++k)
            for (TPopHaplotype* h : {sample[k]->hapl1, sample[k]->hapl2}) names.push_back(h->alleles[0]->name.c_str());
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<std::string> before = pool();
    long seed = 1;
    const int two[] = {2, 0, 1};
    sample.permute_alleles(two, seed);
    EXPECT_EQ(pool(), before);
    for (long k = 0; k < 3; ++k) {
        // The alleles at locus 1 were noted in pairs, first copy then second, so phenotype k has
        // entries 2k and 2k + 1; they must not have moved.
        EXPECT_EQ(sample[k]->hapl1->alleles[1], at1[2 * k]);
        EXPECT_EQ(sample[k]->hapl2->alleles[1], at1[2 * k + 1]);
    }
    ReportCapture capture;
    const int three[] = {3, 0, 1, 2};
    sample.permute_alleles(three, seed);
    // Three loci are reported but still permuted, so the alleles are compared again. A count of 0
    // is reported too and then returns at once, which makes two reports of 118.
    EXPECT_EQ(pool(), before);
    const int none[] = {0};
    sample.permute_alleles(none, seed);
    EXPECT_EQ(report_codes(capture), std::vector<int>({118, 118}));
}

TEST_F(Phenotypes, SubDatabases) {
    std::vector<TAllele*> first, second;
    for (int l = 0; l < 4; ++l) {
        first.push_back(allele(l, (std::string("a") + std::to_string(l)).c_str()));
        second.push_back(allele(l, (std::string("b") + std::to_string(l)).c_str()));
    }
    TPhenDB source;
    source.add(phenotype(first, second, 2));
    source[0]->name = "ind";
    source[0]->rel_freq = 0.5;
    source[0]->prob = 0.25;
    source[0]->data_lines[0] = "text";
    TPopHaploDB h;
    // Fills the genotypes and the count of 4 heterozygous loci before the cut, so the checks below
    // can tell cleared values from ones that were never set.
    source[0]->build_genotypes(h, &db, 0, false);
    source.ln_likelihood = -3.5;

    const int mask[] = {1, 0, 1, 0};
    TPhenDB sub;
    sub.build_sub_PhenDB(mask, source);
    ASSERT_EQ(sub.count(), 1);
    // The mask keeps loci 0 and 2.
    EXPECT_EQ(names(sub[0]->hapl1), "a0a2");
    EXPECT_EQ(sub[0]->name, "ind");
    EXPECT_DOUBLE_EQ(sub[0]->abs_freq, 2);
    EXPECT_DOUBLE_EQ(sub[0]->rel_freq, 0.5);
    EXPECT_DOUBLE_EQ(sub[0]->prob, 0.25);
    EXPECT_EQ(sub[0]->data_lines[0], "text");
    EXPECT_EQ(sub[0]->genotypes.count(), 0);
    EXPECT_EQ(sub[0]->num_het_loci, 0);
    EXPECT_DOUBLE_EQ(sub.ln_likelihood, -3.5);

    const int loci[] = {2, 3, 1};
    TPhenDB temp;
    temp.create_temp_PhenDB(loci, source);
    // After the length 2, positions 3 and 1 are taken in the order listed, so the names come out
    // as b3b1 and not sorted by locus.
    EXPECT_EQ(names(temp[0]->hapl2), "b3b1");
    EXPECT_EQ(temp[0]->num_het_loci, 4);
    const int second_only[] = {1, 1};
    // Source and target are the same database, which works because the cut takes a copy first.
    // Position 1 now refers to the two loci left by the first cut, b3 and b1.
    temp.create_temp_PhenDB(second_only, temp);  // from itself
    EXPECT_EQ(names(temp[0]->hapl2), "b1");
}

}  // namespace
