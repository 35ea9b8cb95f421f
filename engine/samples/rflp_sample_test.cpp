/*
 * Checks the RFLP sample on small hand-made haplotype lists whose expected values can be worked
 * out on paper. The fixture fills a sample and sets its deletion weight; a test then scans the
 * sites before it compares haplotypes, since comparisons and matrices read the usable columns the
 * scan leaves. The substitution flags are shared between samples, so the fixture empties them on
 * construction. Error paths are checked by the codes of the captured reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "run/settings.h"
#include "samples/popul_rflp.h"
#include "samples/samples_for_tests.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::Entry;
using for_tests::SampleData;
using test_support::report_codes;
using test_support::ReportCapture;

// A haploid RFLP sample of the entries, '?' for missing data, one column a
// site; its reference built and its sites scanned at the deletion weight.
struct Rflp {
    // Declared before the sample and therefore destroyed after it, so whatever the sample's
    // entries refer to in the data is still there when the sample goes.
    SampleData data;
    PopulRFLP sample;

    explicit Rflp(const std::vector<Entry>& entries, double deletionWeight = 1.0) {
        sample.profile.DataType = RFLP;
        sample.profile.GenotypicData = 0;
        sample.profile.MissingData = '?';
        data.fill(sample, entries);
        sample.deletionWeight = deletionWeight;
        // Half the gene copies may miss a column before it is dropped; tests that need another
        // limit set it before the scan.
        data.run.AllowedLevelOfMissingData = 0.5;
        PopGenetics::globalSubstPolymSites.Flush();
    }
    void scan() { sample.evaluate_polymorphism(data.run); }
};

TEST(RflpSample, ReferenceTakesEachMissingColumnFromTheNextHaplotype) {
    Rflp r({{1, "-?1?"}, {1, "0?0?"}, {1, "11??"}});
    ASSERT_EQ(r.sample.build_arbitrary_haplotype(), 1);
    // Column 3 is missing everywhere; the first entry's deletion stays.
    EXPECT_STREQ(r.sample.arbitraryHaplotype.content.c_str(), "-11?");
    EXPECT_STREQ(r.sample.arbitraryHaplotype.id.c_str(), "Arbitrary reference haplotype");
    // Column 1 is missing in two of three copies, a share of 0.67. The fixture's limit of 0.5
    // would drop it; 0.7 keeps it.
    r.data.run.AllowedLevelOfMissingData = 0.7;
    r.scan();
    EXPECT_EQ(r.sample.usableLocus, (std::vector<int>{1, 1, 1, 0}));
    // Column 0 has a deletion against 0 and 1, column 2 has 1 against 0. Column 1 shows a single
    // state.
    EXPECT_EQ(r.sample.numPolymorphicLoci, 2);

    PopulRFLP empty;
    EXPECT_EQ(empty.build_arbitrary_haplotype(), 0);
    EXPECT_EQ(empty.evaluate_polymorphism(r.data.run), 0);
}

TEST(RflpSample, ScanUnderTheDeletionWeight) {
    struct Case {
        double weight;
        int usable, polymorphic, substitutions, indels;
        std::vector<int> usableLocus;
    };
    // Columns: a deletion against the reference's 0; a reference deletion
    // against a site state; a substitution; a reference deletion seen
    // nowhere else.
    const std::vector<Entry> entries = {{2, "0-0-"}, {1, "-01-"}, {1, "0-0-"}};
    // The first entry, 0-0-, is the reference. Weight 1 keeps columns 0 to 2, two of them indels.
    // Weight 0 also loses column 1, whose reference deletion no longer differs from anything, and
    // column 0 stays usable but not polymorphic.
    for (const Case& c : {Case{1.0, 3, 3, 1, 2, {1, 1, 1, 0}}, Case{0.0, 2, 1, 1, 0, {1, 0, 1, 0}}}) {
        Rflp r(entries, c.weight);
        r.scan();
        EXPECT_EQ(r.sample.numUsableLoci, c.usable) << c.weight;
        EXPECT_EQ(r.sample.numPolymorphicLoci, c.polymorphic) << c.weight;
        EXPECT_EQ(r.sample.numSubstitutionSites, c.substitutions) << c.weight;
        EXPECT_EQ(r.sample.numIndelSites, c.indels) << c.weight;
        EXPECT_EQ(r.sample.numIndels, c.indels) << c.weight;
        EXPECT_EQ(r.sample.usableLocus, c.usableLocus) << c.weight;
        // Both weights lose columns only through reference deletions, and each of these lowers
        // numSites too.
        EXPECT_EQ(r.sample.numSites, 4 - (4 - c.usable)) << c.weight;
        EXPECT_EQ(PopGenetics::globalSubstPolymSites.count(), 4);
        EXPECT_TRUE(PopGenetics::globalSubstPolymSites[2]);
        EXPECT_FALSE(PopGenetics::globalSubstPolymSites[0]);
    }
}

TEST(RflpSample, MissingDataBeyondTheAllowedLevelAndSeparatorColumns) {
    // The counts make four copies, one of them missing column 0, so its share is 0.25 against the
    // limit of 0.2 set below.
    Rflp r({{3, "0 1"}, {1, "? 0"}}, 1.0);
    r.sample.profile.LocusSeparator = ' ';
    r.data.run.AllowedLevelOfMissingData = 0.2;
    r.scan();
    // A quarter of the copies miss column 0; column 1 separates.
    EXPECT_EQ(r.sample.usableLocus, (std::vector<int>{0, 0, 1}));
    EXPECT_DOUBLE_EQ(r.sample.locusMissingFraction[0], 0.25);
    // Column 0 is unusable yet still a site; only the separator column is left out.
    EXPECT_EQ(r.sample.numSites, 2);
    EXPECT_EQ(r.sample.numSubstitutionSites, 1);
}

TEST(RflpSample, TheTwoPairwiseComparisons) {
    Rflp r({{1, "0101"}, {1, "0011"}});
    r.scan();
    ASSERT_EQ(r.sample.numUsableLoci, 4);
    // Column 1 is missing in the second string and column 2 differs: one difference in four
    // compared sites, variance 4 * 0.25 * 0.75.
    ASSERT_EQ(r.sample.diff_no_weight("0101", "0?11"), 1);
    EXPECT_EQ(r.sample.lastNumDifferences, 1);
    EXPECT_EQ(r.sample.lastNumComparedSites, 4);
    EXPECT_DOUBLE_EQ(r.sample.lastDistance, 1.0);
    EXPECT_DOUBLE_EQ(r.sample.lastDistanceVariance, 0.75);
    ASSERT_EQ(r.sample.p_diff("0101", "0?11"), 1);
    EXPECT_DOUBLE_EQ(r.sample.lastDistance, 0.25);
    // 0.25 * 0.75 / 4 is 3/64.
    EXPECT_DOUBLE_EQ(r.sample.lastDistanceVariance, 3.0 / 64);

    // A deletion differs only under a positive weight.
    r.sample.deletionWeight = 0.0;
    r.sample.diff_no_weight("0101", "-101");
    EXPECT_DOUBLE_EQ(r.sample.lastDistance, 0.0);
    r.sample.deletionWeight = 2.0;
    r.sample.diff_no_weight("0101", "-101");
    EXPECT_DOUBLE_EQ(r.sample.lastDistance, 1.0);

    // The columns a haplotype lacks are missing; nothing reads past either
    // string.
    r.sample.diff_no_weight("01", "0111");
    EXPECT_EQ(r.sample.lastNumComparedSites, 4);
    EXPECT_DOUBLE_EQ(r.sample.lastDistance, 0.0);

    // Zeroed by hand to reach the early return. The values of the previous comparison must not
    // survive it.
    r.sample.numUsableLoci = 0;
    EXPECT_EQ(r.sample.p_diff("0101", "1010"), 0);
    EXPECT_EQ(r.sample.lastDistance, 0.0);
    EXPECT_EQ(r.sample.lastDistanceVariance, 0.0);
}

TEST(RflpSample, HaplotypesOfOtherLengthsAreReadOverTheReferenceColumns) {
    ReportCapture capture;
    // The first entry makes the reference four columns long, so the third is read as 0111 and its
    // last two characters are ignored.
    Rflp r({{2, "0101"}, {1, "01"}, {1, "011111"}});
    EXPECT_EQ(r.sample.check_data(), 0);
    EXPECT_EQ(report_codes(capture), std::vector<int>{139});
    r.scan();
    // The short haplotype misses columns 2 and 3 (a quarter of the copies).
    EXPECT_EQ(r.sample.usableLocus, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(r.sample.locusMissingFraction[3], 0.25);
    // Column 2 alone, where the long haplotype has 1 against the reference's 0.
    EXPECT_EQ(r.sample.numSubstitutionSites, 1);
    r.sample.distanceMethod = 0;
    ASSERT_EQ(r.sample.compute_distance_matrix(nullptr, &r.data.run, 0), 1);
    const RectMat& M = *r.sample.distanceMatrix;
    // The short haplotype agrees in the two columns it has, and its missing ones add no
    // difference.
    EXPECT_EQ(M(1, 0), 0.0);
    EXPECT_EQ(M(2, 0), 1.0);
    EXPECT_EQ(M(2, 1), 0.0);
}

TEST(RflpSample, SharedSubstitutionFlagsGrowAndKeepTheirFlags) {
    Rflp first({{1, "10"}, {1, "11"}});
    first.scan();
    ASSERT_EQ(PopGenetics::globalSubstPolymSites.count(), 2);
    EXPECT_TRUE(PopGenetics::globalSubstPolymSites[1]);
    // Built without the fixture, whose constructor would empty the flags this test wants to see
    // kept.
    SampleData data;
    PopulRFLP longer;
    longer.profile.MissingData = '?';
    data.fill(longer, {{1, "00001"}, {1, "00000"}});
    longer.evaluate_polymorphism(data.run);
    ASSERT_EQ(PopGenetics::globalSubstPolymSites.count(), 5);
    EXPECT_TRUE(PopGenetics::globalSubstPolymSites[1]);
    EXPECT_TRUE(PopGenetics::globalSubstPolymSites[4]);
    EXPECT_FALSE(PopGenetics::globalSubstPolymSites[3]);
    // Leaves the shared flags empty for whatever runs next in the same process.
    PopGenetics::globalSubstPolymSites.Flush();
}

TEST(RflpSample, DistanceMatrixMadeAnewForTheCurrentEntries) {
    Rflp r({{3, "0101"}, {1, "0111"}, {2, "-101"}});
    r.scan();
    r.sample.distanceMethod = 1;
    ASSERT_EQ(r.sample.compute_distance_matrix(nullptr, &r.data.run, 1), 1);
    // Proportions scaled to the four usable sites are numbers of sites.
    const RectMat* M = r.sample.distanceMatrix;
    EXPECT_DOUBLE_EQ((*M)(1, 0), 1.0);
    // The strings -101 and 0111 differ in columns 0 and 2: a proportion of 0.5, times 4 sites.
    EXPECT_DOUBLE_EQ((*M)(2, 1), 2.0);
    // Row below column holds the distance, row above column its standard deviation, here scaled by
    // the same 4.
    EXPECT_DOUBLE_EQ((*M)(1, 2), 4 * std::sqrt(0.5 * 0.5 / 4));
    EXPECT_EQ(r.sample.maxPairwiseDiff, 2);
    // Method 2 holds numbers of sites whatever scaleByLoci says.
    r.sample.distanceMethod = 2;
    r.sample.compute_distance_matrix(nullptr, &r.data.run, 1);
    EXPECT_DOUBLE_EQ((*r.sample.distanceMatrix)(2, 1), 2.0);
    EXPECT_DOUBLE_EQ((*r.sample.distanceMatrix)(1, 2), std::sqrt(4 * 0.5 * 0.5));

    // An entry added after a matrix was made: the next matrix has its row.
    r.sample.haplotypes.Add(new PHaploDef{r.data.define("1101"), 1});
    r.sample.sampleSize += 1;
    r.sample.compute_distance_matrix(nullptr, &r.data.run, 0);
    ASSERT_EQ(r.sample.distanceMatrix->rows(), 4);
    EXPECT_EQ(r.sample.numHaplotypes, 4);
    EXPECT_DOUBLE_EQ((*r.sample.distanceMatrix)(3, 0), 1.0);
}

TEST(RflpSample, MolecularDiversityAndItsVariances) {
    Rflp r({{3, "0101"}, {1, "0111"}, {2, "-101"}});
    r.scan();
    r.sample.distanceMethod = 0;
    // There is no matrix yet, so this call makes it.
    ASSERT_EQ(r.sample.compute_molecular_diversity(r.data.run), 1);
    // Six copies form 15 pairs. The entries of 3, 1 and 2 copies give 3 * 1 * 1 + 3 * 2 * 1 + 1 *
    // 2 * 2 = 13 differences.
    const double n = 6, pi = 13.0 / 15, L = 4;
    EXPECT_DOUBLE_EQ(r.sample.meanPairwiseDiff, pi);
    EXPECT_DOUBLE_EQ(r.sample.meanPairwiseDiffSd,
                     std::sqrt((3 * n * (n + 1) * pi + 2 * (n * n + n + 3) * pi * pi) / (11 * n * n - 7 * n + 6)));
    EXPECT_DOUBLE_EQ(r.sample.meanGeneDiversity, pi / L);
    const double h = pi / L;
    EXPECT_DOUBLE_EQ(r.sample.meanGeneDiversitySd,
                     std::sqrt((n + 1) * h / (3 * (n - 1) * L) + 2 * (n * n + n + 3) * h * h / (9 * n * (n - 1))));
    // Proportions give the same numbers of differing sites.
    r.sample.distanceMethod = 1;
    // The matrix must be remade by hand here, since the diversity would otherwise use the existing
    // one. The weighted proportions sum to 3.25, and times 4 sites that is 13 again.
    r.sample.compute_distance_matrix(nullptr, &r.data.run, 0);
    r.sample.compute_molecular_diversity(r.data.run);
    EXPECT_DOUBLE_EQ(r.sample.meanPairwiseDiff, pi);

    // n = 4 and pi = 2: V(pi) = 304 / 154. Two entries of two copies two
    // sites apart.
    Rflp four({{2, "00"}, {2, "11"}});
    four.scan();
    four.sample.compute_molecular_diversity(four.data.run);
    // Four pairs of copies lie two sites apart and two pairs are identical: 8 differences over 6
    // pairs.
    EXPECT_DOUBLE_EQ(four.sample.meanPairwiseDiff, 8.0 / 6);
    // Any two of these four strings differ in exactly two sites, which makes pi 2 without
    // rounding.
    Rflp pi2({{1, "000"}, {1, "011"}, {1, "101"}, {1, "110"}});
    pi2.scan();
    pi2.sample.compute_molecular_diversity(pi2.data.run);
    ASSERT_DOUBLE_EQ(pi2.sample.meanPairwiseDiff, 2.0);
    // The numerator is 3 * 4 * 5 * 2 + 2 * 23 * 4 = 304, the denominator 11 * 16 - 7 * 4 + 6 =
    // 154.
    EXPECT_DOUBLE_EQ(pi2.sample.meanPairwiseDiffSd, std::sqrt(304.0 / 154));

    // One gene copy: every estimate 0.
    Rflp one({{1, "0101"}});
    one.scan();
    // A value other than 0 beforehand shows that the call overwrites it.
    one.sample.meanPairwiseDiff = 5;
    one.sample.compute_molecular_diversity(one.data.run);
    EXPECT_EQ(one.sample.meanPairwiseDiff, 0.0);
    EXPECT_EQ(one.sample.meanGeneDiversitySd, 0.0);
}

TEST(RflpSample, DataChecksAndEmptyLists) {
    ReportCapture capture;
    Rflp r({{4, "01"}, {6, "00"}});
    // The counts add up to 10, so a size of 12 fails the check and is corrected.
    r.sample.sampleSize = 12;
    EXPECT_EQ(r.sample.check_data(), 0);
    EXPECT_EQ(r.sample.sampleSize, 10);
    // A size and a number of haplotypes of 0 are filled in from the entries, and the check passes.
    r.sample.sampleSize = 0;
    r.sample.numHaplotypes = 0;
    capture.clear();
    EXPECT_EQ(r.sample.check_data(), 1);
    EXPECT_EQ(r.sample.sampleSize, 10);
    EXPECT_EQ(r.sample.numHaplotypes, 2);
    // Unlike the size, a wrong number of haplotypes is reported but left as it is.
    r.sample.numHaplotypes = 3;
    EXPECT_EQ(r.sample.check_data(), 0);
    EXPECT_EQ(r.sample.numHaplotypes, 3);
    EXPECT_EQ(report_codes(capture), std::vector<int>{111});

    capture.clear();
    PopulRFLP empty;
    EXPECT_EQ(empty.check_data(), 1);
    EXPECT_EQ(empty.compute_distance_matrix(nullptr, &r.data.run, 0), 0);
    EXPECT_EQ(empty.compute_molecular_diversity(r.data.run), 0);
    // Three reports from two calls: the matrix reports the empty list, then the diversity finds no
    // matrix, tries to make one, which reports again, and reports the empty list itself.
    EXPECT_EQ(report_codes(capture), (std::vector<int>{108, 108, 108}));

    // No usable site: the comparison fails and ends the matrix.
    capture.clear();
    // With both entries missing the reference is missing too, so no column is usable and the first
    // comparison returns 0.
    Rflp missing({{1, "?"}, {1, "?"}});
    missing.scan();
    EXPECT_EQ(missing.sample.compute_distance_matrix(nullptr, &missing.data.run, 0), 0);
    EXPECT_EQ(report_codes(capture), std::vector<int>{136});
}

}  // namespace
