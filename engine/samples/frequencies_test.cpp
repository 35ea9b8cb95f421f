/*
 * Checks the frequency, heterozygosity and polymorphism routines against values worked out by
 * hand. Samples are built in memory from entries of a count and a sequence, or of a count and two
 * sequences for genotypes. Samples filled by one SampleData share their allele objects, so
 * updating one sample changes the frequencies seen through another. Where a routine reports an
 * error, the captured codes are compared along with what the failed call left untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "run/batch_streams.h"
#include "samples/popul_dna.h"
#include "samples/popul_microsat.h"
#include "samples/popul_standard.h"
#include "samples/samples_for_tests.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using for_tests::SampleData;
using test_support::report_codes;
using test_support::ReportCapture;

// Counts 3 and 1 give squared frequencies 0.5625 + 0.0625 = 0.625; the diversity is 4/3 of 1 -
// 0.625, that is 0.5, and the homozygosity is the other half.
TEST(GeneDiversity, HomozygositySumOfSquaresAndStandardDeviation) {
    SampleData data;
    auto s = data.dna({{3, "A"}, {1, "C"}});
    EXPECT_DOUBLE_EQ(*s->calc_sample_homozygosity(), 0.5);
    EXPECT_DOUBLE_EQ(s->geneDiversity, 4.0 / 3 * 0.375);
    EXPECT_DOUBLE_EQ(s->sumSquaredFreqs, 0.625);
    EXPECT_DOUBLE_EQ(*s->calc_F(), 0.625);

    // Counts 2, 1, 1: S2 = 6/16 and S3 = 10/64.
    auto three = data.dna({{2, "A"}, {1, "C"}, {1, "G"}});
    // The variance is 2/(4*3) * (2*2*(S3 - S2^2) + S2 - S2^2), so 1/6 * (4/64 + 15/64) = 19/384,
    // the same as 76/1536.
    EXPECT_NEAR(*three->calc_sample_sd_heterozygosity(), std::sqrt(76.0 / 1536), 1e-15);

    auto distinct = data.dna({{1, "A"}, {1, "C"}});
    // The 9 is a marker: with all copies distinct the routine sets diversity and homozygosity
    // directly and leaves the sum of squares alone.
    distinct->sumSquaredFreqs = 9;
    distinct->calc_sample_homozygosity();
    EXPECT_EQ(distinct->geneDiversity, 1.0);
    EXPECT_EQ(distinct->homozygosity, 0.0);
    EXPECT_EQ(distinct->sumSquaredFreqs, 9);

    // With one copy the factor n/(n - 1) would divide by zero, so fixed values are expected.
    auto one = data.dna({{1, "A"}});
    one->calc_sample_homozygosity();
    EXPECT_EQ(one->geneDiversity, 0.0);
    EXPECT_EQ(one->homozygosity, 1.0);
    EXPECT_EQ(*one->calc_sample_sd_heterozygosity(), 0.0);
}

TEST(GeneDiversity, FrequencyListsOfCountsOrRelativeFrequencies) {
    SampleData data;
    auto s = data.dna({{3, "A"}, {1, "C"}});
    FrequencyList counts(2, 10), relative(2, 10);
    counts.Add(new AHaplFreq(1, 1));
    counts.Add(new AHaplFreq(3, 9));
    EXPECT_DOUBLE_EQ(counts[0]->frequency(), 3);  // kept by decreasing frequency
    relative.Add(new AHaplFreq(0.75, 0.5625));
    relative.Add(new AHaplFreq(0.25, 0.0625));
    // Counts are scaled by the sample size of 4, (9 + 1)/16; relative frequencies are used as they
    // are, 0.5625 + 0.0625. Both give 0.625.
    EXPECT_DOUBLE_EQ(s->calc_F(counts), 0.625);
    EXPECT_DOUBLE_EQ(s->calc_F(relative), 0.625);
    EXPECT_DOUBLE_EQ(s->calc_sample_homozygosity(relative), 0.5);
    EXPECT_DOUBLE_EQ(s->ewObservedF, 0.625);
    // A relative frequency of exactly 1 is a count of one copy.
    FrequencyList whole(1, 10);
    whole.Add(new AHaplFreq(1.0, 1.0));
    EXPECT_DOUBLE_EQ(s->calc_F(whole), 1.0 / 16);

    // The expected number of alleles is the sum of theta/(theta + i) for i from 0 to n - 1. Its
    // first term is 1 for any positive theta, and theta 0 must give 1 as well instead of 0/0.
    EXPECT_EQ(s->k_est(0.0, 4), 1.0);
    EXPECT_DOUBLE_EQ(s->k_est(1.0, 4), 1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0);
    EXPECT_DOUBLE_EQ(s->expectedNumAlleles, 1 + 1 / 2.0 + 1 / 3.0 + 1 / 4.0);
}

TEST(LocusHeterozygosity, TypedIndividualsAndSquaredCountsBeyondTheIntRange) {
    SampleData data;
    PopulDNA s;
    s.profile.MissingData = '?';
    // 10 individuals: 4 heterozygous, 1 with a missing allele.
    data.genotypes(s, {{4, "A", "C"}, {5, "A", "A"}, {1, "?", "C"}});
    double observed = 0, expected = 0;
    int typed = 0;
    s.compute_locus_heterozygosity(0, observed, expected, typed);
    // The individual with one missing allele is left out whole, its C included. The other 9 carry
    // 18 copies, 14 of A and 4 of C, and 4 of the 9 are heterozygous.
    EXPECT_EQ(typed, 9);
    EXPECT_DOUBLE_EQ(observed, 4.0 / 9);
    EXPECT_DOUBLE_EQ(expected, 18 * (1 - (14.0 * 14 + 4 * 4) / (4 * 81.0)) / 17);

    PopulDNA large;
    // There are 70000 copies of A and 10000 of C; their squares add up to 5e9, which a 32-bit int
    // cannot hold, and 80000 squared is 6.4e9.
    data.genotypes(large, {{30000, "A", "A"}, {10000, "A", "C"}});
    large.compute_locus_heterozygosity(0, observed, expected, typed);
    EXPECT_EQ(typed, 40000);
    EXPECT_DOUBLE_EQ(observed, 0.25);
    EXPECT_DOUBLE_EQ(expected, 80000 * (1 - 5e9 / 6.4e9) / 79999);
}

TEST(AlleleFrequencies, FromTheHaplotypesOrThePhenotypes) {
    ReportCapture capture;
    SampleData data;
    auto s = data.dna({{3, "AC"}, {1, "GC"}});
    s->update_allele_freq();
    const TAllele* A = s->haplotypes[0]->haploDef->alleles[0];
    const TAllele* G = s->haplotypes[1]->haploDef->alleles[0];
    EXPECT_DOUBLE_EQ(A->frequency, 0.75);
    EXPECT_DOUBLE_EQ(G->frequency, 0.25);
    EXPECT_DOUBLE_EQ(s->haplotypes[0]->haploDef->alleles[1]->frequency, 1.0);

    // Unphased genotypes count both gene copies with the individual's count.
    PopulDNA genotypic;
    genotypic.profile.GameticPhase = 0;
    data.genotypes(genotypic, {{1.5, "AC", "AC"}, {1, "GC", "AC"}});
    genotypic.update_allele_freq();
    // Read through the first sample's pointers, which see the new values because the alleles are
    // shared. The individuals give 2 * 1.5 + 1 = 4 copies of A and 1 of G.
    EXPECT_DOUBLE_EQ(A->frequency, 4.0 / 5);
    EXPECT_DOUBLE_EQ(G->frequency, 1.0 / 5);

    // A sample without copies has no size to divide by: the error is reported and the alleles keep
    // their earlier frequencies.
    auto zero = data.dna({{0, "AC"}});
    zero->update_allele_freq();
    EXPECT_EQ(report_codes(capture), std::vector<int>{158});
    EXPECT_DOUBLE_EQ(G->frequency, 1.0 / 5);
}

TEST(AlleleFrequencies, MeanAlleleSizes) {
    SampleData data;
    PopulMicrosat s;
    s.profile.MissingData = '?';
    data.fill(s, {{1, " 7 20"}, {1, " 7 ?"}, {2, " 8 21"}, {0, " 100 100"}}, ' ');
    s.computeMeanAlleleSizes();
    ASSERT_EQ(s.numLoci, 2);
    ASSERT_EQ(s.meanAlleleSizes.count(), 2);
    // The entry with count 0 adds nothing despite its size of 100. At the second locus the missing
    // copy leaves both the sum and the divisor, hence 3 instead of 4.
    EXPECT_DOUBLE_EQ(s.meanAlleleSizes[0], (7 + 7 + 2 * 8) / 4.0);
    EXPECT_DOUBLE_EQ(s.meanAlleleSizes[1], (20 + 2 * 21) / 3.0);
}

// The allele-frequency row of a sample, written to a scratch file.
class AlleleFrequencyRow : public ::testing::Test {
protected:
    // The initializers below save the globals before SetUp replaces them. TearDown deletes the
    // stream, which closes the file, before the scratch directory member is destroyed.
    test_support::ScratchDir dir;
    std::ofstream* saved = ofs_allele_freqs;
    int savedSwitch = _ALLELE_FREQS_;

    void SetUp() override {
        _ALLELE_FREQS_ = 1;
        ofs_allele_freqs = new std::ofstream(dir.file("allele_freqs.sum"));
    }
    void TearDown() override {
        delete ofs_allele_freqs;
        ofs_allele_freqs = saved;
        _ALLELE_FREQS_ = savedSwitch;
    }
    std::string row(PopGenetics& sample, settings& run) {
        sample.calc_hapl_dat_hapl_freq(run);
        // The stream stays open between calls, so its buffer must be flushed before the file is
        // read. The result is the whole file so far, not just the last row.
        ofs_allele_freqs->flush();
        return dir.read("allele_freqs.sum");
    }
};

TEST_F(AlleleFrequencyRow, EveryLocusAndRowsCutShortStillEnded) {
    ReportCapture capture;
    SampleData data;
    auto s = data.dna({{3, "A?"}, {1, "G?"}});
    s->name = "pop";
    EXPECT_EQ(row(*s, data.run), "\tSample \"pop\"\tLocus_1\t0.75\t0.25\tLocus_2\t1\n");

    // An empty sample reports an error and adds only the line end, so the next row still starts on
    // a line of its own.
    auto none = data.dna({{0, "AC"}});
    none->name = "empty";
    EXPECT_EQ(row(*none, data.run), "\tSample \"pop\"\tLocus_1\t0.75\t0.25\tLocus_2\t1\n\n");
    EXPECT_EQ(report_codes(capture), std::vector<int>{170});

    PopulStandard frequencies;
    frequencies.profile.DataType = FREQUENCY;
    frequencies.name = "f";
    data.fill(frequencies, {{2, "x"}, {1, "y"}}, ' ');
    const std::string before = dir.read("allele_freqs.sum");
    EXPECT_EQ(row(frequencies, data.run), before + "\tSample \"f\"\n");
}

TEST(HaplotypeClasses, IdenticalByTheDistanceMatrix) {
    ReportCapture capture;
    SampleData data;
    // Entries 2 and 3 differ from 0 only at the site with too much missing
    // data (3 of 6 copies): one class of 5 copies.
    auto s = data.dna({{2, "AC?"}, {1, "AT?"}, {2, "ACA"}, {1, "ACG"}});
    data.run.AllowedLevelOfMissingData = 0.4;
    s->evaluate_polymorphism(data.run);
    ASSERT_EQ(s->usableLocus, (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(s->compute_distance_matrix(nullptr, &data.run, 0), 1);
    FrequencyList classes(4, 10);
    EXPECT_EQ(s->check_hapl_freqs(*s->distanceMatrix, classes), 1);
    ASSERT_EQ(classes.count(), 2);
    EXPECT_EQ(classes[0]->values[0], 5);
    EXPECT_EQ(classes[0]->values[1], 25);
    EXPECT_EQ(classes[1]->values[0], 1);

    // Classes that do not add up to the sample size stay in the list.
    s->sampleSize = 7;
    FrequencyList short_(4, 10);
    EXPECT_EQ(s->check_hapl_freqs(*s->distanceMatrix, short_), 0);
    EXPECT_EQ(short_.count(), 2);
    EXPECT_EQ(report_codes(capture), std::vector<int>{169});
    // A 2 by 2 matrix does not fit the four haplotypes and is refused before any class is listed.
    RectMat small(2, 2);
    FrequencyList none(4, 10);
    EXPECT_EQ(s->check_hapl_freqs(small, none), 0);
    EXPECT_EQ(none.count(), 0);
}

TEST(HaplotypeClasses, SecondMostFrequentAllele) {
    ReportCapture capture;
    SampleData data;
    PopulStandard s;
    s.profile.MissingData = '?';
    data.fill(s, {{5, " a x u"}, {5, " b x ?"}, {2, " c x ?"}}, ' ');
    int loci[3] = {0, 1, 2}, second[3] = {-1, -1, -1};
    s.init_all_min_allele(3, loci, second);
    // Alleles a and b tie at 5 copies, so the second count is 5 as well. A single allele gives 0,
    // and so does u, because the 7 missing copies are not an allele.
    EXPECT_EQ(second[0], 5);
    EXPECT_EQ(second[1], 0);
    EXPECT_EQ(second[2], 0);
    // Locus 3 is past the last one: the locus before it is still filled in, and the bad one keeps
    // its -1.
    int beyond[2] = {1, 3}, out[2] = {-1, -1};
    s.init_all_min_allele(2, beyond, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(report_codes(capture), std::vector<int>{60});
}

TEST(PolymorphicLoci, AlleleListsAndUnphasedGenotypes) {
    ReportCapture capture;
    SampleData data;
    PopulMicrosat micro;
    micro.profile.MissingData = '?';
    data.fill(micro, {{4, " 12 20 7"}, {1, " ? 22 7"}}, ' ');
    micro.allowedMissingLevel = 0.2;
    EXPECT_EQ(micro.compare_haplotypes(), 1);
    EXPECT_EQ(micro.usableLocus, (std::vector<int>{1, 1, 1}));  // 20 % missing at 20 % allowed
    // The missing copy at the first locus does not count as a second allele, so only 20 against 22
    // makes a locus polymorphic.
    EXPECT_EQ(micro.polymorphicLoci, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(micro.numPolymorphicLoci, 1);
    micro.allowedMissingLevel = 0.1;
    micro.compare_haplotypes();
    EXPECT_EQ(micro.usableLocus, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(micro.numUsableLoci, 2);
    PopulMicrosat empty;
    EXPECT_EQ(empty.compare_haplotypes(), 0);
    EXPECT_EQ(report_codes(capture), std::vector<int>{108});

    // Two homozygotes for different alleles do not make a locus
    // polymorphic; a heterozygote does, and so does a second allele that
    // differs from the last reference after a missing first one.
    PopulDNA genotypes;
    genotypes.profile.MissingData = '?';
    // The first site has only homozygotes, A, C and G, and stays monomorphic. The second has the
    // heterozygote C/T. At the third, the T after the missing allele differs from the G before it.
    data.genotypes(genotypes, {{1, "AAC", "AAC"}, {1, "CCG", "CTG"}, {1, "GC?", "GCT"}});
    EXPECT_EQ(genotypes.compare_phenotypes(), 1);
    EXPECT_EQ(genotypes.polymorphicLoci, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(genotypes.numPolymorphicLoci, 2);
}

}  // namespace
