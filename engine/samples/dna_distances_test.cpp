/*
 * Checks the DNA distances at three levels: the character code table, the pair tallies, and the
 * finished distances with their failure codes. The tally test compares the prepared forms with
 * tally_pair on random samples, so tally_pair serves as the standard. The distance tests share a
 * fixture whose pair is small enough to work out by hand, and they read results from the sample's
 * members straight after each call, since the next call overwrites them. Failures are checked by
 * the codes that ReportCapture collects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "samples/dna_site_tally.h"
#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::SampleData;
using test_support::report_codes;
using test_support::ReportCapture;

TEST(CompareNucleotides, TheCodeTableBothWays) {
    PopulDNA dna;
    struct Row {
        char first;
        const char* transition;
        const char* transversion;
        const char* noBaseInCommon;
    };
    const Row rows[] = {
        {'A', "G", "CTY", "BKS"}, {'C', "T", "AGR", "DKW"}, {'G', "A", "CTY", "HMW"}, {'T', "C", "AGR", "MSV"},
        {'R', "", "CTY", ""},     {'Y', "", "AGR", ""},     {'K', "", "", "ACM"},    {'M', "", "", "GKT"},
        {'S', "", "", "ATW"},     {'W', "", "", "CGS"},     {'B', "", "", "A"},      {'D', "", "", "C"},
        {'H', "", "", "G"},       {'V', "", "", "T"},       {'N', "", "", ""},
    };
    const std::string letters = "ACGTRYKMSWBDHVN";
    for (const Row& r : rows)
        for (char second : letters + "-?acgtX") {
            // A pair that appears in no list must give 0: ambiguity codes sharing a base, '?',
            // lower-case letters and X. The test on '-' comes after the lists, which do not
            // contain it, and each pair is asked in both orders to confirm the symmetry.
            int expected = 0;
            if (std::string(r.transition).find(second) != std::string::npos) expected = 1;
            if (std::string(r.transversion).find(second) != std::string::npos) expected = 2;
            if (second == '-') expected = 3;
            if (std::string(r.noBaseInCommon).find(second) != std::string::npos) expected = 4;
            EXPECT_EQ(dna.compare_nucleotides(r.first, second), expected) << r.first << second;
            EXPECT_EQ(dna.compare_nucleotides(second, r.first), expected) << second << r.first;
        }
    EXPECT_EQ(dna.compare_nucleotides('-', '-'), 0);
    EXPECT_EQ(dna.compare_nucleotides('-', '?'), 0);
    EXPECT_EQ(dna.compare_nucleotides('a', 'g'), 0);
}

// The pair tallies, from bit planes or from departure lists, against the
// site-by-site tally, for every rule, on random samples of plain bases or
// of every kind of character, with random usable sites.
TEST(PairTallies, EveryPairAsTheSiteBySiteTally) {
    using namespace dna_sites;
    // A fixed seed makes each run repeat the same samples, so a failing round number can be traced
    // again.
    std::mt19937 random(36);
    int withPlanes = 0, withLists = 0;
    for (int round = 0; round < 80; ++round) {
        const bool plain = round % 2 == 0;
        const std::string alphabet = plain ? "ACGT" : "ACGTRYKMSWBDHVN-?";
        // Length 0 is possible and must still build. Lengths up to 199 span several 64-bit words
        // and leave remainders that are not multiples of 16.
        const int length = static_cast<int>(random() % 200);
        std::string base;
        for (int i = 0; i < length; ++i) base += "ACGT"[random() % 4];
        std::vector<for_tests::Entry> entries;
        const int k = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < k; ++e) {
            std::string sequence = base;
            // Entries start from a common sequence and redraw about one character in five, so the
            // departure lists stay shorter than the sequences while differences still occur.
            for (char& c : sequence)
                if (random() % 5 == 0) c = alphabet[random() % alphabet.size()];
            entries.push_back({1, sequence});
        }
        SampleData data;
        auto sample = data.dna(entries);
        // Up to two flags more than there are sites, to check that extra flags are ignored. In
        // about half of the rounds all flags are 1, which makes the used sites consecutive and
        // exercises the reading of 16 characters at a time.
        std::vector<int> usable(static_cast<std::size_t>(length) + random() % 3);
        const bool allUsable = random() % 2 == 0;
        for (int& u : usable) u = allUsable || random() % 4 != 0 ? 1 : 0;
        for (const Family family : {Family::weighted, Family::whole_sites, Family::tamura, Family::acgt}) {
            PairTallies pairs;
            ASSERT_TRUE(pairs.build(sample->haplotypes, usable, family, '?'));
            (pairs.bit_planes() ? withPlanes : withLists)++;
            // Works out independently whether planes should be possible. Odd characters at
            // unusable sites do not matter, so a round with the full alphabet can still end up
            // with planes.
            bool plainSites = true;
            for (long t = 0; t < k; ++t)
                for (int site = 0; site < length; ++site)
                    if (usable[static_cast<std::size_t>(site)] != 0 &&
                        std::string("ACGT").find(sample->haplotypes[t]->haploDef->content.c_str()[site]) == std::string::npos)
                        plainSites = false;
            EXPECT_EQ(pairs.bit_planes(), plainSites && family != Family::acgt);
            EXPECT_TRUE(plainSites || !plain);
            // Covers both orders of a pair and an entry against itself, where in the list form
            // both entries depart at the same sites.
            for (long t = 0; t < k; ++t)
                for (long i = 0; i < k; ++i) {
                    const Tally expected = tally_pair(family, sample->haplotypes[t]->haploDef->content.c_str(),
                                                      sample->haplotypes[i]->haploDef->content.c_str(), usable, '?');
                    EXPECT_EQ(pairs.pair(t, i), expected) << "round " << round << " pair " << t << " " << i;
                }
        }
    }
    // Ensures that the random rounds reached both representations; otherwise one of them could go
    // untested while the comparisons above pass.
    EXPECT_GT(withPlanes, 0);
    EXPECT_GT(withLists, 0);
}

// Two sequences with one transition (site 3) and one transversion (site 9)
// in 10 sites; composition over both: C 0.3, T 0.25, A 0.3, G 0.15.
class PairDistances : public ::testing::Test {
protected:
    SampleData data;
    std::unique_ptr<PopulDNA> sample = data.dna({{1, "ACGTACGTAC"}, {1, "ACATACGTTC"}});

    // The composition has to be in place before the tests, because three of the formulas read it
    // and do not compute it.
    void SetUp() override {
        sample->evaluate_polymorphism(data.run);
        ASSERT_EQ(sample->comp_nucl_freq(), 1);
    }
    // Takes a member pointer so that tables of cases can name the routine. Without sequences it
    // uses the fixture's own pair.
    int run(int (PopulDNA::*routine)(const char*, const char*), const char* a = "ACGTACGTAC",
            const char* b = "ACATACGTTC") {
        return (sample.get()->*routine)(a, b);
    }
};

TEST_F(PairDistances, NucleotideComposition) {
    const double expected[4] = {0.3, 0.25, 0.3, 0.15};
    for (int b = 0; b < 4; ++b) EXPECT_NEAR(sample->nucleotideComposition[static_cast<std::size_t>(b)], expected[b], 1e-15);
    EXPECT_NEAR(sample->gcContent, 0.45, 1e-15);
}

TEST_F(PairDistances, EveryRoutineOnTheHandComputedPair) {
    struct Case {
        const char* name;
        int (PopulDNA::*routine)(const char*, const char*);
        double gamma, distance, variance;
    };
    // P and Q are both 0.1 and p is 0.2 over 10 sites. Gamma 0.5 turns the exponent -1/a into -2,
    // so Jukes and Cantor's gamma distance is 0.375 * (0.7333^-2 - 1) = 0.3223. Tamura's formula
    // does not read gammaA, hence its two equal rows.
    const Case cases[] = {
        {"diff", &PopulDNA::diff_dist, 0.0, 2.0, 10 * 0.2 * 0.8},
        {"p", &PopulDNA::p_dist, 0.0, 0.2, 0.2 * 0.8 / 10},
        {"JC", &PopulDNA::jk_dist, 0.0, 0.2326161962278796, 0.02975206611570248},
        {"JC gamma", &PopulDNA::jk_dist, 0.5, 0.3223140495867768, 0.10287537375230091},
        {"K2P", &PopulDNA::kim2p_dist, 0.0, 0.23412335979791854, 0.03068399234693877},
        {"K2P gamma", &PopulDNA::kim2p_dist, 0.5, 0.33051658163265296, 0.11563647824765111},
        {"Tamura", &PopulDNA::tamura_dist, 0.0, 0.23432848079051594, 0.030803916249498013},
        {"Tamura ignores gamma", &PopulDNA::tamura_dist, 0.5, 0.23432848079051594, 0.030803916249498013},
        {"Tajima-Nei", &PopulDNA::tajnei_dist, 0.0, 0.2587183203516898, 0.04702040816326533},
        {"Tamura-Nei", &PopulDNA::tamnei_dist, 0.0, 0.27407361746670755, 0.07222437534539533},
        {"Tamura-Nei gamma", &PopulDNA::tamnei_dist, 0.5, 0.6646638424637605, 2.6655325707303392},
    };
    for (const Case& c : cases) {
        sample->gammaA = c.gamma;
        EXPECT_EQ(run(c.routine), 1) << c.name;
        EXPECT_NEAR(sample->pairDistance, c.distance, 1e-12) << c.name;
        EXPECT_NEAR(sample->pairDistanceVariance, c.variance, 1e-12) << c.name;
    }
    // The Tajima-Nei pair-state table: one G-A and one A-T pair per site.
    EXPECT_NEAR(sample->pairStateFreqs[3][2], 0.1, 1e-15);
    // Rows and columns run C, T, A, G, so [2][1] is A against T. The table still holds Tajima and
    // Nei's values after the Tamura-Nei cases, which do not write to it.
    EXPECT_NEAR(sample->pairStateFreqs[2][1], 0.1, 1e-15);
    EXPECT_EQ(sample->pairStateFreqs[1][0], 0.0);
}

TEST_F(PairDistances, IdenticalSequencesAndNoUsableSite) {
    for (auto routine : {&PopulDNA::diff_dist, &PopulDNA::p_dist, &PopulDNA::jk_dist, &PopulDNA::kim2p_dist,
                         &PopulDNA::tajnei_dist, &PopulDNA::tamura_dist, &PopulDNA::tamnei_dist}) {
        // The -1 cannot be a result here, so a routine that returns 1 without assigning its
        // results would be caught.
        sample->pairDistance = sample->pairDistanceVariance = -1;
        EXPECT_EQ(run(routine, "ACGTACGTAC", "ACGTACGTAC"), 1);
        EXPECT_EQ(sample->pairDistance, 0.0);
        EXPECT_EQ(sample->pairDistanceVariance, 0.0);
    }
    // With all sites switched off the tally is empty, and the routines must return 0 as a valid
    // distance instead of dividing by zero sites.
    sample->usableLocus.assign(10, 0);
    for (auto routine : {&PopulDNA::diff_dist, &PopulDNA::jk_dist, &PopulDNA::kim2p_dist, &PopulDNA::tajnei_dist,
                         &PopulDNA::tamura_dist, &PopulDNA::tamnei_dist}) {
        sample->pairDistance = -1;
        EXPECT_EQ(run(routine), 1);
        EXPECT_EQ(sample->pairDistance, 0.0);
    }
}

TEST_F(PairDistances, WeightsGapsMissingDataAndLowerCase) {
    struct Case {
        const char *first, *second;
        double tw, vw, dw;
        double diff, p;  // distance of diff_dist and p_dist
    };
    // The expected p is the weighted difference over the effective sites. In the indel row, four
    // sites count as equal, a against g included, and the gap of weight 3 adds 3 to both parts,
    // giving 3/(4 + 3).
    const Case cases[] = {
        // two gaps count as a compared site, two missing characters do not
        {"A-?GC", "A-?AC", 1, 1, 1, 1, 0.25},
        // a transition of weight 0 is no difference but one compared site
        {"AGGGG", "AAGGG", 0, 1, 1, 0, 0},
        // weights 2: one transition and one transversion among 5 sites
        {"AGGGG", "AAGGT", 2, 2, 1, 4, 4.0 / 7},
        // an indel of weight 3, a lower-case letter that never differs
        {"A-GGa", "ACGGg", 1, 1, 3, 3, 3.0 / 7},
        // ambiguity without a base in common: the cheaper of the two weights
        {"AGGGK", "AGGGA", 2, 1, 1, 1, 1.0 / 5},
        {"AGGGK", "AGGGA", 1, 2, 1, 1, 1.0 / 5},
        {"AGGGK", "AGGGA", 0, 2, 1, 0, 0},
    };
    sample->usableLocus.assign(5, 1);
    for (const Case& c : cases) {
        sample->transitionWeight = c.tw;
        sample->transversionWeight = c.vw;
        sample->deletionWeight = c.dw;
        run(&PopulDNA::diff_dist, c.first, c.second);
        EXPECT_DOUBLE_EQ(sample->pairDistance, c.diff) << c.first << " " << c.second;
        run(&PopulDNA::p_dist, c.first, c.second);
        EXPECT_DOUBLE_EQ(sample->pairDistance, c.p) << c.first << " " << c.second;
    }
    // Whole-site counting: the transition of weight 0 still is a compared
    // site of Jukes and Cantor's distance, a gap is not one.
    sample->transitionWeight = 0;
    // In the first pair below only T against G is a difference, out of 5 compared sites, so p is
    // 0.2. In the second the two gaps are skipped and one of 4 sites differs, so p is 0.25.
    sample->transversionWeight = sample->deletionWeight = 1;
    EXPECT_EQ(run(&PopulDNA::jk_dist, "AGGGT", "AAGGG"), 1);
    EXPECT_NEAR(sample->pairDistance, -0.75 * std::log(1 - 4 * 0.2 / 3), 1e-15);
    EXPECT_EQ(run(&PopulDNA::jk_dist, "-GGGT", "-GGGG"), 1);
    EXPECT_NEAR(sample->pairDistance, -0.75 * std::log(1 - 4 * 0.25 / 3), 1e-15);
}

TEST_F(PairDistances, DistancesThatCannotBeComputed) {
    ReportCapture capture;
    struct Case {
        const char* name;
        int (PopulDNA::*routine)(const char*, const char*);
        const char *first, *second;
        int code;
    };
    // Each pair sits exactly on the limit. The first differs at 6 of 8 sites, p = 0.75; the second
    // has 5 transitions in 10, so 1 - 2P - Q = 0; the third has 5 transversions in 10, so 1 - 2Q =
    // 0.
    const Case cases[] = {
        {"JC at p 0.75", &PopulDNA::jk_dist, "ACGTACGT", "CAGGCAGG", 162},
        {"K2P with 1 - 2P - Q at 0", &PopulDNA::kim2p_dist, "AAAAACCCCC", "GGGGGCCCCC", 163},
        {"K2P with 1 - 2Q at 0", &PopulDNA::kim2p_dist, "AAAAACCCCC", "CCCCCCCCCC", 163},
    };
    for (const Case& c : cases) {
        // Reports accumulate in the capture, so it is emptied to let each case show its own code
        // alone.
        capture.clear();
        EXPECT_EQ(run(c.routine, c.first, c.second), 0) << c.name;
        EXPECT_EQ(report_codes(capture), std::vector<int>{c.code}) << c.name;
    }
    run(&PopulDNA::jk_dist, "ACGTACGT", "CAGGCAGG");
    EXPECT_DOUBLE_EQ(sample->pairDistance, -0.75);

    // Without G and C, Tamura's distance always fails; without G the
    // distances of Tajima and Nei and of Tamura and Nei fail when the pair
    // differs.
    SampleData at;
    auto noGC = at.dna({{1, "AATTA"}, {1, "ATTTA"}});
    noGC->evaluate_polymorphism(at.run);
    noGC->comp_nucl_freq();
    capture.clear();
    // The GC content is 0, which makes Tamura's h zero, so even identical sequences fail. The next
    // two calls need a pair that differs, because without a difference they return 0 before
    // looking at the composition.
    EXPECT_EQ(noGC->tamura_dist("AATTA", "AATTA"), 0);
    EXPECT_EQ(noGC->tajnei_dist("AATTA", "ATTTA"), 0);
    EXPECT_EQ(noGC->tamnei_dist("AATTA", "ATTTA"), 0);
    // The last call, Tamura and Nei's, sets the distance to zero when it fails. The codes below
    // are expected in the order of the calls.
    EXPECT_EQ(noGC->pairDistance, 0.0);
    EXPECT_EQ(report_codes(capture), (std::vector<int>{171, 164, 176}));
}

TEST(NucleotideComposition, ComputedOncePerSampleAndNothingFromAnEmptyList) {
    SampleData data;
    auto sample = data.dna({{3, "AC-G?"}, {1, "ttTT"}});
    ASSERT_EQ(sample->comp_nucl_freq(), 1);
    // Over A, C, G and T characters only: 3 A, 3 C, 3 G, 2 T.
    EXPECT_NEAR(sample->nucleotideComposition[0], 3.0 / 11, 1e-15);
    EXPECT_NEAR(sample->nucleotideComposition[1], 2.0 / 11, 1e-15);
    // Counting again would give T 200 of 209 bases. The frequency stays at 2/11 because a positive
    // value makes comp_nucl_freq return at once.
    sample->haplotypes[1]->count = 100;
    sample->comp_nucl_freq();
    EXPECT_NEAR(sample->nucleotideComposition[1], 2.0 / 11, 1e-15);

    // Created only now, so that it holds nothing but the report from the empty sample.
    ReportCapture capture;
    PopulDNA empty;
    EXPECT_EQ(empty.comp_nucl_freq(), 0);
    EXPECT_EQ(report_codes(capture), std::vector<int>{108});
}

}  // namespace
