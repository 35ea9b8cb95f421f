/*
 * Small samples with hand-computable statistics are built, put through the per-sample analyses and
 * then summarised, and SumStat is compared with the worked-out numbers. The cases cover
 * microsatellites, DNA sites, absent loci and runs that must store nothing. SumStat and the pooled
 * databases are global, so the fixture resets them on both sides of each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "project/samples.h"
#include "run/settings.h"
#include "run/sum_stat.h"
#include "samples/popul_dna.h"
#include "samples/popul_microsat.h"
#include "samples/samples_for_tests.h"

namespace {

using namespace ombrecalc;
using for_tests::Entry;
using for_tests::SampleData;

std::vector<double> values(const TSumStat::Values& v) {
    std::vector<double> out;
    for (long i = 0; i < v.count(); ++i) out.push_back(v[i]);
    return out;
}

// A collection of samples analysed as the per-sample drivers leave them,
// then summarised.
class CrossSampleSummary : public ::testing::Test {
protected:
    SampleData data;
    Samples samples;
    std::ostringstream unused;

    void SetUp() override {
        // Analysing a sample adds to these shared databases, so leftovers from another test would
        // change the pooled values.
        PopGenetics::globalAllelicDB.destroy();
        PopGenetics::globalSubstPolymSites.Flush();
        SumStat.readDefSSFile("absent");
        // Range statistics and the total GW are not in this list, yet the tests read them: the
        // summary stores them without a flag.
        SumStat.checkForStat("MEAN_K SD_K TOT_K MEAN_H SD_H TOT_H MEAN_S SD_S TOT_S MEAN_GW SD_GW MEAN_NGW SD_NGW "
                             "MEAN_PI SD_PI");
        // The value 3 covers both the standard and the molecular diversity task; the DNA case
        // reads results of both.
        data.run.TaskNumber = 3;
    }
    void TearDown() override {
        PopGenetics::globalAllelicDB.destroy();
        PopGenetics::globalSubstPolymSites.Flush();
        SumStat.readDefSSFile("absent");
    }
    PopulMicrosat& microsat(const std::vector<Entry>& entries) {
        auto* s = new PopulMicrosat();
        s->profile.DataType = MICROSAT;
        s->profile.MissingData = '?';
        data.fill(*s, entries, ' ');
        // The summary only reads what these steps leave in the sample, so they have to run before
        // it.
        s->compare_haplotypes();
        s->calc_sample_homozygosity();
        s->OutputAllelelNumberAndHetPerLocusHapl(unused, data.run, true, true, true);
        samples.pops.Add(s);
        return *s;
    }
};

TEST_F(CrossSampleSummary, MicrosatelliteFamilies) {
    data.run.dataType = MICROSAT;
    // Sample 1, locus 1: sizes 10 (x2) and 12, locus 2: 20; sample 2:
    // 11 and 15, then 20 and 22. Pooled ranges 5 and 2.
    PopulMicrosat& first = microsat({{2, " 10 20"}, {1, " 12 20"}});
    PopulMicrosat& second = microsat({{1, " 11 20"}, {1, " 15 22"}});
    // The summary takes this number as given. The four haplotypes entered are all different.
    samples.totalNbHaplotypes = 4;
    samples.WriteSummaryStatistics(data.run);
    const TSumStat& s = SumStat;
    EXPECT_EQ(values(s.allS), (std::vector<double>{1, 2}));
    EXPECT_EQ(values(s.allK), (std::vector<double>{2, 2}));
    EXPECT_EQ(s.totK, 4);
    // Counts 2 and 1 give 3/2 * (1 - 5/9) = 2/3; two single haplotypes give 2 * (1 - 1/2) = 1.
    EXPECT_DOUBLE_EQ(s.allH[0], 2.0 / 3);
    EXPECT_DOUBLE_EQ(s.allH[1], 1.0);
    // Pooled gene diversity 9/10 and 2/5.
    EXPECT_DOUBLE_EQ(s.totH, 0.65);
    // Only loci that vary within the sample enter its mean: sample 1 keeps 2 from its first locus
    // and leaves out the 0 of the second, while sample 2 averages 4 and 2.
    EXPECT_EQ(values(s.allRange), (std::vector<double>{2, 3}));
    EXPECT_DOUBLE_EQ(s.allSdRange[1], std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(s.meanRange, 2.5);
    EXPECT_DOUBLE_EQ(s.sdRange, std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(s.totRange, 3.5);
    // 4 and 2 pooled alleles over 1 + R.
    EXPECT_DOUBLE_EQ(s.totGW, (4.0 / 6 + 2.0 / 3) / 2);
    EXPECT_DOUBLE_EQ(s.allGW[0], 2.0 / 3);
    // Sample 2 has two alleles at each locus, over 1 + 4 and 1 + 2.
    EXPECT_DOUBLE_EQ(s.allGW[1], (0.4 + 2.0 / 3) / 2);
    // Modified index: sample 1 gives 1/3 at both loci, sample 2 1/3 and 2/3.
    EXPECT_DOUBLE_EQ(first.meanModifiedGW, 1.0 / 3);
    // The variance of two equal values may come out as a tiny rounding remainder whose root is
    // much larger, hence the tolerance.
    EXPECT_NEAR(first.sdModifiedGW, 0.0, 1e-7);
    EXPECT_DOUBLE_EQ(second.meanModifiedGW, 0.5);
    EXPECT_DOUBLE_EQ(second.sdModifiedGW, std::sqrt(2 * ((1.0 / 9 + 4.0 / 9) / 2 - 0.25)));
    EXPECT_EQ(values(s.allNGW), (std::vector<double>{first.meanModifiedGW, 0.5}));
    EXPECT_DOUBLE_EQ(s.meanNGW, (1.0 / 3 + 0.5) / 2);
}

TEST_F(CrossSampleSummary, LociASampleOrTheRunsDatabaseLacksCountAsAbsent) {
    data.run.dataType = MICROSAT;
    microsat({{2, " 10 20"}, {1, " 12 20"}});
    // A sample with one locus where the first has two; a run's database
    // that lost its loci.
    microsat({{1, " 11"}, {1, " 15"}});
    PopGenetics::globalAllelicDB.destroy();
    samples.WriteSummaryStatistics(data.run);
    // With the database emptied every locus is null, and the pooled diversity and allele count are
    // both 0.
    EXPECT_EQ(SumStat.totH, 0.0);
    EXPECT_EQ(SumStat.totGW, 0.0);
    // Ranges come from the samples themselves and survive: sizes 10 to 15 at the first locus, and
    // only 20 at the second.
    EXPECT_DOUBLE_EQ(SumStat.totRange, (5 + 0) / 2.0);
    EXPECT_EQ(SumStat.allNGW.count(), 2);

    // No locus at all: the modified index over 0 loci is 0.
    Samples none;
    auto* empty = new PopulMicrosat();
    none.pops.Add(empty);
    none.WriteSummaryStatistics(data.run);
    // A plain division by the number of loci would be 0/0 here.
    EXPECT_EQ(empty->meanModifiedGW, 0.0);
    EXPECT_EQ(empty->sdModifiedGW, 0.0);
    EXPECT_EQ(SumStat.totRange, 0.0);
}

TEST_F(CrossSampleSummary, TotalSegregatingSitesNeedTwoRealAlleles) {
    data.run.dataType = DNA;
    // The project's database starts every site with the placeholder.
    for (int site = 0; site < 3; ++site) data.alleles.InsertAllPos(site, my_string("null"), 0.0);
    // Site 1: A and G; site 3: a gap against A (polymorphic, one real
    // allele).
    auto dna = data.dna({{1, "AA-"}, {1, "GAA"}});
    data.run.TaskNumber = 3;
    dna->test_methods(data.run);
    // Sites 1 and 3 vary, so the total of 1 below can only come from dropping the gap site. The
    // check stands before release(), after which dna is null.
    ASSERT_EQ(dna->numPolymorphicLoci, 2);
    samples.pops.Add(dna.release());
    samples.profile.GenotypicData = 0;
    samples.WriteSummaryStatistics(data.run);
    EXPECT_EQ(SumStat.totS, 1);
    EXPECT_EQ(values(SumStat.allS), std::vector<double>{1});
    EXPECT_EQ(values(SumStat.privateS), std::vector<double>{1});
    // The pairwise difference counts the gap as well as the substitution, giving 2 although only
    // one site is segregating.
    EXPECT_EQ(values(SumStat.allPi), std::vector<double>{2});
    EXPECT_EQ(SumStat.sdPi, 0.0);
}

TEST_F(CrossSampleSummary, TasksWithoutSummaryStoreNothing) {
    data.run.dataType = MICROSAT;
    microsat({{2, " 10 20"}, {1, " 12 20"}});
    // An arbitrary mark: finding it again proves that the call did not write the mean.
    SumStat.meanK = 77;
    data.run.TaskNumber = 512;
    samples.WriteSummaryStatistics(data.run);
    EXPECT_EQ(SumStat.meanK, 77);
    data.run.TaskNumber = 1;
    // Recessive alleles shut off the diversity block even though its task is asked for.
    data.run.RecessiveAllelesEM = 1;
    samples.WriteSummaryStatistics(data.run);
    EXPECT_EQ(SumStat.meanK, 77);
    data.run.RecessiveAllelesEM = 0;
    samples.WriteSummaryStatistics(data.run);
    EXPECT_EQ(SumStat.meanK, 2);
    // With one sample there is no spread, so the s.d. is 0.
    EXPECT_EQ(SumStat.sdK, 0);
}

}  // namespace
