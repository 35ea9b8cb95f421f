/*
 * Checks microsatellite and standard samples from allele names through to distance matrices and
 * diversity figures. The Alleles fixture fills a sample from short text entries and scans its
 * loci, which settles the usable loci that the distances rely on. Tests then choose a distance
 * method where there is one, rebuild the matrix and compare it with values worked out by hand, or
 * with an independent calculation from the same data. Random samples compare the fast scan with a
 * plain loop, and the last test covers wrong sizes, wrong entry numbers and empty lists.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "run/settings.h"
#include "samples/allele_size.h"
#include "samples/popul_microsat.h"
#include "samples/popul_standard.h"
#include "samples/samples_for_tests.h"
#include "support/console_capture.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::Entry;
using for_tests::SampleData;
using test_support::report_codes;
using test_support::ReportCapture;

// A haploid sample of allele data: entries of alleles separated by blanks,
// '?' for missing data; its loci scanned.
template <class Sample>
struct Alleles {
    // Declared before the sample, so it is destroyed after it.
    SampleData data;
    Sample sample;

    // The scan runs last because it needs the entries in place. Up to half of the gene copies may
    // be missing at a locus under the level set here.
    explicit Alleles(const std::vector<Entry>& entries, int dataType) {
        sample.profile.DataType = dataType;
        sample.profile.GenotypicData = 0;
        sample.profile.MissingData = '?';
        data.fill(sample, entries, ' ');
        data.run.AllowedLevelOfMissingData = 0.5;
        sample.evaluate_polymorphism(data.run);
    }
    // Only r > c gives a distance; the other half of the matrix is not a mirror of it.
    double distance(int r, int c) { return (*sample.distanceMatrix)(r, c); }
    void matrix() { sample.compute_distance_matrix(nullptr, &data.run, 0); }
};
using Microsat = Alleles<PopulMicrosat>;
using Standard = Alleles<PopulStandard>;

// One reading of a size for the distances, the per-locus tables, the mean
// sizes and the phase estimation: the whole name as a whole number.
TEST(AlleleSize, NamesReadAsWholeNumbers) {
    struct Case {
        const char* name;
        int size;
    };
    // Blanks, tabs and carriage returns around a number do not matter, and a decimal or exponent
    // form counts if its value is whole: 3e1 is 30, but 12.5 has no size. The name 2147483647 is
    // the last that fits an int.
    for (const Case& c : {Case{"12", 12}, Case{"152", 152}, Case{" 8", 8}, Case{"200 ", 200}, Case{"12\t\r", 12},
                          Case{"12.0", 12}, Case{"3e1", 30}, Case{"+7", 7}, Case{"-5", -5}, Case{"2147483647", INT_MAX},
                          // the missing-data character and other names: no size
                          Case{"?", 0}, Case{"A", 0}, Case{"", 0}, Case{"12.5", 0}, Case{"+7abc", 0}, Case{"0x1A", 0},
                          Case{"inf", 0}, Case{"nan", 0},
                          // beyond an int
                          Case{"99999999999", INT_MIN}, Case{"-2147483649", INT_MIN}})
        EXPECT_EQ(allele_size(my_string(c.name)), c.size) << c.name;
}

TEST(MicrosatelliteSample, DifferingLociOrSquaredSizeDifferences) {
    // The third locus is missing in one copy of three, below the allowed half, so it stays usable.
    Microsat m({{1, " 12 20 7"}, {1, " 15 20.0 ?"}, {1, " A 4 7"}}, MICROSAT);
    ASSERT_EQ(m.sample.usableLocus, (std::vector<int>{1, 1, 1}));
    m.sample.distanceMethod = 0;
    EXPECT_EQ(m.sample.compute_distance_matrix(nullptr, &m.data.run, 0), 0);
    // 12 and 15 differ, 20 and 20.0 do not, a missing allele adds nothing.
    EXPECT_EQ(m.distance(1, 0), 1.0);
    // A against 12 and 4 against 20 differ, 7 equals 7. Under this method the name A is simply
    // another allele, not missing data.
    EXPECT_EQ(m.distance(2, 0), 2.0);
    EXPECT_EQ(m.sample.maxPairwiseDiff, 2);
    m.sample.distanceMethod = 1;
    m.matrix();
    // 15 - 12 = 3 gives 9; the equal sizes and the missing allele add nothing.
    EXPECT_EQ(m.distance(1, 0), 9.0);
    // A reads as size 0: 15^2 + 16^2.
    EXPECT_EQ(m.distance(2, 1), 225.0 + 256.0);
    EXPECT_EQ(m.distance(0, 1), 0.0);  // the upper triangle stays 0
    EXPECT_EQ(m.distance(2, 2), 0.0);
    // 481 is the distance of entries 2 and 1 from above; entries 2 and 0 reach only 144 + 256 =
    // 400.
    EXPECT_EQ(m.sample.maxPairwiseDiff, 481);
}

TEST(MicrosatelliteSample, SentinelSizesUnusableLociAndShortDefinitions) {
    Microsat m({{1, " -99999 5"}, {1, " 3 5"}, {1, " -99999"}}, MICROSAT);
    // The flags are set by hand, so the distances below do not depend on how the scan judged the
    // sentinel or the absent locus.
    m.sample.usableLocus = {1, 1};
    m.sample.distanceMethod = 1;
    m.matrix();
    // A row size of -99999 is taken for missing; as a column it is compared.
    EXPECT_EQ(m.distance(1, 0), (3.0 + 99999) * (3.0 + 99999));
    EXPECT_EQ(m.distance(2, 1), 0.0);  // the lacking locus is missing
    // With the first locus off only the second remains, where both sizes are 5.
    m.sample.usableLocus = {0, 1};
    m.matrix();
    EXPECT_EQ(m.distance(1, 0), 0.0);
}

TEST(MicrosatelliteSample, LargeSizes) {
    ReportCapture capture;
    // 2.5e9 leaves the int range: maxPairwiseDiff saturates.
    Microsat m({{1, " 0"}, {1, " 50000"}, {1, " 2"}, {1, " 3"}}, MICROSAT);
    m.sample.distanceMethod = 1;
    m.matrix();
    // The matrix holds doubles, so 50000^2 is exact there; only the int maximum is limited.
    EXPECT_EQ(m.distance(1, 0), 2.5e9);
    EXPECT_EQ(m.sample.maxPairwiseDiff, INT_MAX);
    // The largest sizes an allele can have stay finite apart.
    Microsat extremes({{1, " 0"}, {1, " 2147483647"}}, MICROSAT);
    extremes.sample.distanceMethod = 1;
    extremes.matrix();
    EXPECT_EQ(extremes.distance(1, 0), 2147483647.0 * 2147483647.0);
    EXPECT_TRUE(report_codes(capture).empty());
}

// The mean squared difference over pairs of copies equals twice the sample variance, which checks
// the matrix without repeating its own calculation.
TEST(MicrosatelliteSample, SquaredSizeMatrixOverPairsIsTwiceTheSizeVariance) {
    // Sizes 10 x 2, 12, 13 x 3, 17.
    Microsat m({{2, " 10"}, {1, " 12"}, {3, " 13"}, {1, " 17"}}, MICROSAT);
    m.sample.distanceMethod = 1;
    m.matrix();
    std::vector<double> sizes = {10, 10, 12, 13, 13, 13, 17};
    const double n = sizes.size();
    double mean = 0, ss = 0;
    for (double x : sizes) mean += x / n;
    for (double x : sizes) ss += (x - mean) * (x - mean);
    const int counts[] = {2, 1, 3, 1};
    double pairs = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < r; ++c) pairs += counts[r] * counts[c] * m.distance(r, c);
    // Weighted by counts, the pairs sum to 236 over 21 pairs, about 11.24. Pairs within one entry
    // are part of the 21 but add 0, so the loop can leave them out.
    EXPECT_NEAR(pairs / (n * (n - 1) / 2), 2 * ss / (n - 1), 1e-12);
}

// Of the 10 pairs of copies, 3 * 2 = 6 join the two entries, each one locus apart.
TEST(MicrosatelliteSample, MolecularDiversityOfDifferingLoci) {
    // Counts 3 and 2 one locus apart: pi = 0.6.
    Microsat m({{3, " 12"}, {2, " 14"}}, MICROSAT);
    m.sample.distanceMethod = 0;
    ASSERT_EQ(m.sample.compute_molecular_diversity(m.data.run), 1);
    EXPECT_DOUBLE_EQ(m.sample.meanPairwiseDiff, 0.6);
    EXPECT_NEAR(m.sample.meanPairwiseDiffSd, 0.56223, 1e-5);
    EXPECT_DOUBLE_EQ(m.sample.meanGeneDiversity, 0.6);
    // The variance for n = 5 and one locus is 6/12 * 0.6 + 66/180 * 0.36 = 0.3 + 0.132.
    EXPECT_NEAR(m.sample.meanGeneDiversitySd, std::sqrt(0.432), 1e-12);
    // Under squared differences nothing is summed.
    m.sample.distanceMethod = 1;
    m.matrix();
    m.sample.compute_molecular_diversity(m.data.run);
    EXPECT_EQ(m.sample.meanPairwiseDiff, 0.0);
    EXPECT_EQ(m.sample.meanGeneDiversitySd, 0.0);

    // Four copies of one haplotype form a 1 x 1 matrix without pairs, so there is nothing to sum.
    Microsat one({{4, " 12"}}, MICROSAT);
    one.sample.compute_molecular_diversity(one.data.run);
    ASSERT_EQ(one.sample.distanceMatrix->rows(), 1);
    EXPECT_EQ(one.sample.meanPairwiseDiff, 0.0);
}

// Averaging differences over pairs and averaging gene diversity over loci must agree when no data
// are missing. Both sample types are given the same entries, since allele identity alone matters
// here.
TEST(AlleleSamples, PiPerLocusIsTheMeanGeneDiversityOfTheLoci) {
    const std::vector<Entry> entries = {{3, " 10 20 7"}, {2, " 12 20 8"}, {1, " 10 21 9"}, {4, " 13 22 7"}};
    Microsat m(entries, MICROSAT);
    Standard s(entries, STANDARD);
    m.sample.distanceMethod = 0;
    m.sample.compute_molecular_diversity(m.data.run);
    s.sample.compute_molecular_diversity(s.data.run);
    // Gene diversity of a locus: n / (n - 1) (1 - sum p^2).
    const double n = 10;
    auto h = [&](std::vector<double> counts) {
        double sum = 0;
        for (double c : counts) sum += (c / n) * (c / n);
        return n / (n - 1) * (1 - sum);
    };
    // Counts are gathered per allele, not per entry: 10 occurs in entries of 3 and 1 copies, hence
    // 4. The three diversities are about 0.711, 0.644 and 0.511, with a mean near 0.622.
    const double mean = (h({4, 2, 4}) + h({5, 1, 4}) + h({7, 2, 1})) / 3;
    EXPECT_NEAR(m.sample.meanGeneDiversity, mean, 1e-12);
    EXPECT_NEAR(s.sample.meanGeneDiversity, mean, 1e-12);
    EXPECT_NEAR(s.sample.meanPairwiseAlleleDiff, 3 * mean, 1e-12);
    // A standard sample keeps its base pi at its initial value.
    EXPECT_EQ(s.sample.meanPairwiseDiff, 0.0);
}

// The scan looks at four loci of an entry at a time; checked against the
// locus-by-locus answers on random samples with missing data and
// definitions shorter than the first.
TEST(StandardSample, ScanAsLocusByLocus) {
    // The fixed seed gives the same samples in each run, so a failing round can be repeated.
    std::mt19937 random(36);
    for (int round = 0; round < 60; ++round) {
        // Lengths from 1 to 23 cover rows shorter than four loci and all remainders after groups
        // of four.
        const int L = 1 + static_cast<int>(random() % 23);
        std::vector<Entry> entries;
        const int k = 1 + static_cast<int>(random() % 9);
        std::vector<std::vector<std::string>> names;
        for (int e = 0; e < k; ++e) {
            // About a quarter of the later entries get a random length of 1 to L. The first keeps
            // all L loci, because the expected length of the scan's vectors comes from it.
            const int loci = e > 0 && random() % 4 == 0 ? 1 + static_cast<int>(random() % static_cast<unsigned>(L)) : L;
            std::string content;
            names.emplace_back();
            for (int l = 0; l < loci; ++l) {
                // Six of eleven names are equal, so long runs of matching alleles occur between
                // entries, along with differences and missing data.
                static const char* const pool[] = {"a", "a", "a", "a", "a", "a", "b0", "b1", "b2", "?", "?"};
                const std::string name = pool[random() % 11];
                names.back().push_back(name);
                content += ' ';
                content += name;
            }
            entries.push_back({1 + static_cast<int>(random() % 3), content});
        }
        Standard s(entries, STANDARD);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(s.sample.polymorphicLoci.size(), static_cast<std::size_t>(L));
        int polymorphic = 0;
        for (int l = 0; l < L; ++l) {
            double missing = 0;
            // An empty string stands for no allele met yet, which works because no name in the
            // pool is empty.
            std::string seen;
            bool differ = false;
            for (int e = 0; e < k; ++e) {
                // A locus beyond the end of a short definition neither differs nor counts toward
                // the missing fraction; only a written ? does.
                if (l >= static_cast<int>(names[static_cast<std::size_t>(e)].size())) continue;
                const std::string& name = names[static_cast<std::size_t>(e)][static_cast<std::size_t>(l)];
                if (name == "?") {
                    missing += entries[static_cast<std::size_t>(e)].first;
                } else if (seen.empty()) {
                    seen = name;
                } else if (name != seen) {
                    differ = true;
                }
            }
            const auto at = static_cast<std::size_t>(l);
            EXPECT_EQ(s.sample.polymorphicLoci[at], differ ? 1 : 0) << l;
            EXPECT_EQ(s.sample.locusMissingFraction[at], missing / s.sample.sampleSize) << l;
            // The usable flag is checked only at clear cases, no ? at all or more than 0.6 of the
            // copies. In between the test makes no claim.
            if (missing == 0) {
                EXPECT_EQ(s.sample.usableLocus[at], 1) << l;
            }
            if (missing / s.sample.sampleSize > 0.6) {
                EXPECT_EQ(s.sample.usableLocus[at], 0) << l;
            }
            // polymorphicLoci marks a differing locus even if it is unusable, whereas
            // numPolymorphicLoci counts only usable ones.
            if (differ && s.sample.usableLocus[at]) ++polymorphic;
        }
        EXPECT_EQ(s.sample.numPolymorphicLoci, polymorphic);
    }
}

TEST(StandardSample, AlleleIdentityDistances) {
    Standard s({{1, " A X P"}, {1, " B Y ?"}, {1, " ? Y Q"}, {1, " A X P"}}, STANDARD);
    ASSERT_EQ(s.sample.usableLocus, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(s.sample.compute_distance_matrix(nullptr, &s.data.run, 0), 0);
    // Two loci differ, the third is missing in one of them.
    EXPECT_EQ(s.distance(1, 0), 2.0);
    // Y equals Y, and at each of the other two loci one of the entries is missing.
    EXPECT_EQ(s.distance(2, 1), 0.0);
    // X against Y and P against Q. Entry 1 is at distance 0 from entry 2 and 2 from entry 0, since
    // each pair is compared over the loci typed in both.
    EXPECT_EQ(s.distance(2, 0), 2.0);
    // Entries of the same alleles: 0.
    EXPECT_EQ(s.distance(3, 0), 0.0);
    EXPECT_EQ(s.sample.maxPairwiseDiff, 2);
    // A locus whose usable flag is clear adds nothing.
    s.sample.usableLocus = {1, 0, 1};
    s.matrix();
    EXPECT_EQ(s.distance(1, 0), 1.0);
    EXPECT_EQ(s.distance(2, 0), 1.0);
    // A definition of fewer alleles: the lacking loci are missing.
    s.sample.haplotypes.Add(new PHaploDef{s.data.define(" B", ' '), 1});
    // The list now has a fifth entry, and the rebuilt matrix takes its size from the list, so row
    // 4 exists below.
    s.sample.usableLocus = {1, 1, 1};
    s.matrix();
    EXPECT_EQ(s.distance(4, 0), 1.0);
    EXPECT_EQ(s.distance(4, 1), 0.0);
}

TEST(StandardSample, MolecularDiversityAndItsMembers) {
    Standard s({{3, " A"}, {2, " B"}}, STANDARD);
    ASSERT_EQ(s.sample.compute_molecular_diversity(s.data.run), 1);
    EXPECT_DOUBLE_EQ(s.sample.meanPairwiseAlleleDiff, 0.6);
    EXPECT_NEAR(s.sample.meanPairwiseAlleleDiffSd, 0.56223, 1e-5);
    EXPECT_DOUBLE_EQ(s.sample.meanGeneDiversity, 0.6);
    // The root of 0.432, the same variance as for the microsatellite sample with counts 3 and 2.
    EXPECT_NEAR(s.sample.meanGeneDiversitySd, 0.65727, 1e-5);
    EXPECT_EQ(s.sample.meanPairwiseDiff, 0.0);

    Standard one({{4, " A"}}, STANDARD);
    one.sample.compute_molecular_diversity(one.data.run);
    EXPECT_EQ(one.sample.meanPairwiseAlleleDiff, 0.0);
    EXPECT_EQ(one.sample.meanPairwiseAlleleDiffSd, 0.0);
    EXPECT_EQ(one.sample.meanGeneDiversity, 0.0);
}

TEST(AlleleSamples, DataChecksAndEmptyLists) {
    ReportCapture capture;
    Microsat m({{4, " 1"}, {6, " 2"}}, MICROSAT);
    Standard s({{4, " A"}, {6, " B"}}, STANDARD);
    // The counts add up to 10. A wrong sample size makes check_data answer 0 but also corrects the
    // member, so a second call succeeds.
    m.sample.sampleSize = s.sample.sampleSize = 12;
    EXPECT_EQ(m.sample.check_data(), 0);
    EXPECT_EQ(s.sample.check_data(), 0);
    EXPECT_EQ(m.sample.sampleSize, 10);
    EXPECT_EQ(s.sample.check_data(), 1);
    // A wrong number of entries, 3 for a list of 2, is reported and left as it is, unlike the
    // sample size.
    m.sample.numHaplotypes = s.sample.numHaplotypes = 3;
    // Drops the reports of the size checks, so that only those on the number of entries are
    // counted below.
    capture.clear();
    EXPECT_EQ(m.sample.check_data(), 0);
    EXPECT_EQ(s.sample.check_data(), 0);
    EXPECT_EQ(m.sample.numHaplotypes, 3);
    // ERROR for microsatellites, WARNING for standard data.
    ASSERT_EQ(report_codes(capture), (std::vector<int>{111, 111}));
    EXPECT_NE(capture.text().find("ERROR"), std::string::npos);
    EXPECT_NE(capture.text().find("WARNING"), std::string::npos);
    // Genotypic data of known phase take the entries' number silently.
    m.sample.profile.GenotypicData = m.sample.profile.GameticPhase = 1;
    EXPECT_EQ(m.sample.check_data(), 1);
    EXPECT_EQ(m.sample.numHaplotypes, 2);

    capture.clear();
    PopulMicrosat emptyM;
    PopulStandard emptyS;
    EXPECT_EQ(emptyM.check_data(), 1);
    EXPECT_EQ(emptyM.compute_distance_matrix(nullptr, &m.data.run, 0), 0);
    EXPECT_EQ(emptyM.compute_molecular_diversity(m.data.run), 0);
    EXPECT_EQ(emptyS.compute_molecular_diversity(m.data.run), 0);
    EXPECT_EQ(emptyS.distanceMatrix, nullptr);
    // The distance matrix call reports once. Each of the two diversity calls reports twice, first
    // while trying to build the matrix and then for the empty list itself; check_data adds none.
    EXPECT_EQ(report_codes(capture), (std::vector<int>{108, 108, 108, 108, 108}));
}

}  // namespace
