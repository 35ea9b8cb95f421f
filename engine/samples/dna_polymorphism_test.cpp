/*
 * Checks the data check, the reference haplotype, the site comparison and the molecular diversity
 * of DNA samples. Small samples written by hand have their counters and means worked out
 * beforehand, while random samples are compared with a plain site-by-site tally kept in the test.
 * The diversity tests evaluate the polymorphism first, because the number of usable sites enters
 * the result. The substitution flags shared by all samples are emptied around the test that
 * inspects them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "samples/popul_dna.h"
#include "samples/samples_for_tests.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::Entry;
using for_tests::SampleData;
using test_support::report_codes;
using test_support::ReportCapture;

// A wrong sample size is reported and corrected, so the call returns 0 but leaves 4. A wrong
// number of haplotypes is reported and left at 5, unless the genotypes are phased, where the count
// of the list is taken without complaint.
TEST(DnaDataCheck, SizesFromTheListAndOneSequenceLength) {
    ReportCapture capture;
    SampleData data;
    auto s = data.dna({{3, "ACGT"}, {1, "ACGA"}});
    EXPECT_EQ(s->check_data(), 1);
    s->sampleSize = 9;  // a declared size that the counts contradict
    EXPECT_EQ(s->check_data(), 0);
    EXPECT_EQ(s->sampleSize, 4);
    s->numHaplotypes = 5;
    EXPECT_EQ(s->check_data(), 0);
    EXPECT_EQ(s->numHaplotypes, 5);
    s->profile.GenotypicData = s->profile.GameticPhase = 1;  // phased genotypes take the list's count
    EXPECT_EQ(s->check_data(), 1);
    EXPECT_EQ(s->numHaplotypes, 2);
    auto uneven = data.dna({{1, "ACGT"}, {1, "ACG"}});
    EXPECT_EQ(uneven->check_data(), 0);
    // One list for all the calls since the capture was made; the successful ones add nothing to
    // it.
    EXPECT_EQ(report_codes(capture), (std::vector<int>{110, 111, 161}));
    // A sample without haplotypes has nothing to contradict and passes.
    PopulDNA empty;
    EXPECT_EQ(empty.check_data(), 1);
}

TEST(DnaReferenceHaplotype, CharacterRulesAndBuiltOnce) {
    SampleData data;
    // Per site: a plain character in an entry before the last gives the
    // first character that is not missing; otherwise the last entry's.
    auto s = data.dna({{1, "?NNN?A"}, {1, "A?AAC?"}, {1, "CGT??G"}});
    // Site by site: ?, A, C gives A; N, ?, G has no plain character before the last entry and
    // gives G; N, A, T and N, A, ? give N, the first that is not missing; ?, C, ? gives C; A, ?, G
    // gives A.
    ASSERT_EQ(s->build_arbitrary_haplotype(), 1);
    EXPECT_EQ(s->arbitraryHaplotype.content, "AGNNCA");
    EXPECT_EQ(s->arbitraryHaplotype.id, "Arbitrary reference haplotype");
    // The first entry is changed after the build; the reference must stay as it was.
    s->haplotypes[0]->haploDef->content = "TTTTTT";
    s->build_arbitrary_haplotype();
    EXPECT_EQ(s->arbitraryHaplotype.content, "AGNNCA");
    // A lone entry is its own reference, with its missing data, ambiguity code and gap kept.
    auto one = data.dna({{4, "?N-A"}});
    one->build_arbitrary_haplotype();
    EXPECT_EQ(one->arbitraryHaplotype.content, "?N-A");
    PopulDNA empty;
    EXPECT_EQ(empty.build_arbitrary_haplotype(), 0);
}

// The expected lists below are filled by position, so the order of these fields is part of every
// case: four numbers of changes, four of sites, then polymorphic, observed and usable sites.
struct Counters {
    int ts, tv, subst, indels, tsSites, tvSites, substSites, indelSites, polymorphic, observed, usable;
};

// Must list the members in the order of the struct; as all are int, a swap would still compile.
Counters counters(const PopulDNA& s) {
    return {s.numTransitions,     s.numTransversions,     s.numSubstitutions,     s.numIndels,
            s.numTransitionSites, s.numTransversionSites, s.numSubstitutionSites, s.numIndelSites,
            s.numPolymorphicLoci, s.numObservedSites,     s.numUsableLoci};
}

bool operator==(const Counters& a, const Counters& b) {
    return a.ts == b.ts && a.tv == b.tv && a.subst == b.subst && a.indels == b.indels && a.tsSites == b.tsSites &&
           a.tvSites == b.tvSites && a.substSites == b.substSites && a.indelSites == b.indelSites &&
           a.polymorphic == b.polymorphic && a.observed == b.observed && a.usable == b.usable;
}

// Lets GoogleTest print both sides of a failed comparison, with bars between the three groups.
std::ostream& operator<<(std::ostream& out, const Counters& c) {
    return out << c.ts << " " << c.tv << " " << c.subst << " " << c.indels << " | " << c.tsSites << " " << c.tvSites
               << " " << c.substSites << " " << c.indelSites << " | " << c.polymorphic << " " << c.observed << " "
               << c.usable;
}

TEST(DnaSiteComparison, CountersOfChangesAndSites) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        double deletionWeight, allowedMissing;
        Counters expected;
    };
    // In the gaps case the middle column is all gaps and leaves 2 of 3 sites observed and usable,
    // and C against a gap makes the one indel. In the ambiguity case K stands for G or T, neither
    // of which is A: one substitution that is neither a transition nor a transversion.
    const Case cases[] = {
        {"all identical", {{2, "ACGT"}, {1, "ACGT"}}, 1, 0.05, {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4}},
        // C and T against the reference A: both transversions, and a
        // transition between them
        {"two transversions", {{1, "A"}, {1, "C"}, {1, "T"}}, 1, 0.05, {1, 1, 2, 0, 0, 1, 1, 0, 1, 1, 1}},
        {"transition and transversion at one site", {{1, "A"}, {1, "G"}, {1, "C"}}, 1, 0.05,
         {1, 1, 2, 0, 1, 1, 1, 0, 1, 1, 1}},
        // a column of gaps is neither observed nor usable; a gap against a
        // base is an indel site
        {"gaps", {{1, "A-C"}, {1, "A-C"}, {1, "A--"}}, 1, 0.05, {0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 2}},
        {"indels of weight 0", {{1, "A-C"}, {1, "AAC"}}, 0, 0.05, {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3}},
        {"ambiguity without a base in common", {{1, "AC"}, {1, "KC"}}, 1, 0.05, {0, 0, 1, 0, 0, 0, 1, 0, 1, 2, 2}},
        // site 2: 1 of 4 copies missing, above 0.2; site 3: exactly 0.25
        {"missing data", {{3, "AGT"}, {1, "A?C"}}, 1, 0.25, {1, 0, 1, 0, 1, 0, 1, 0, 1, 3, 3}},
        {"missing data above the level", {{3, "AGT"}, {1, "A?C"}}, 1, 0.2, {1, 0, 1, 0, 1, 0, 1, 0, 1, 3, 2}},
    };
    for (const Case& c : cases) {
        SampleData data;
        data.run.AllowedLevelOfMissingData = c.allowedMissing;
        auto s = data.dna(c.entries);
        // Set before the evaluation, because the counters depend on the weights at that moment.
        s->deletionWeight = c.deletionWeight;
        ASSERT_EQ(s->evaluate_polymorphism(data.run), 1) << c.what;
        EXPECT_EQ(counters(*s), c.expected) << c.what;
    }
}

// Sequences are compared with the reference sixteen sites at a time; checked
// against the site-by-site comparison on random samples with missing data,
// gaps, ambiguity codes and sequences shorter than the reference.
TEST(DnaSiteComparison, FlagsAsTheSiteBySiteComparison) {
    // A fixed seed gives the same samples in every run, so a failing round can be repeated.
    std::mt19937 random(36);
    for (int round = 0; round < 60; ++round) {
        // Lengths from 1 to 70 cover sequences shorter than one block of sixteen, exact multiples,
        // and up to four blocks with a rest of six.
        const int length = 1 + static_cast<int>(random() % 70);
        std::string base;
        for (int i = 0; i < length; ++i) base += "ACGT"[random() % 4];
        std::vector<Entry> entries;
        const int k = 1 + static_cast<int>(random() % 10);
        for (int e = 0; e < k; ++e) {
            std::string sequence = base;
            for (char& c : sequence)
                if (random() % 6 == 0) c = "ACGTACGT?-NRYKM"[random() % 15];
            // The first entry keeps its full length, since it sets the length of the reference;
            // the others may end early and then read as missing data.
            if (e > 0 && random() % 4 == 0) sequence.resize(1 + random() % static_cast<unsigned>(length));
            entries.push_back({1 + static_cast<int>(random() % 3), sequence});
        }
        SampleData data;
        auto s = data.dna(entries);
        s->allowedMissingLevel = 0.2;
        ASSERT_EQ(s->evaluate_polymorphism(data.run), 1);
        const std::string r = s->arbitraryHaplotype.content.c_str();
        ASSERT_EQ(static_cast<int>(r.size()), length);
        const std::string ambiguous = "NRYMKSWHBVD";
        auto character = [&](long j, int site) {
            const my_string& content = s->haplotypes[j]->haploDef->content;
            return site < content.length() ? content.c_str()[site] : '?';
        };
        for (int site = 0; site < length; ++site) {
            // The first entry's character unless no entry but the last has a
            // plain one; then the first that is not missing data.
            char expected = character(k - 1, site);
            bool somePlain = false;
            for (long j = 0; j + 1 < k; ++j)
                somePlain = somePlain || (character(j, site) != '?' && ambiguous.find(character(j, site)) == std::string::npos);
            if (k == 1) expected = character(0, site);
            // Going backwards, the last assignment wins, which leaves the entry with the lowest
            // index that is not missing.
            if (k > 1 && somePlain)
                for (long j = k - 1; j >= 0; --j)
                    if (character(j, site) != '?') expected = character(j, site);
            EXPECT_EQ(r[static_cast<std::size_t>(site)], expected) << "round " << round << " site " << site;
        }
        for (int site = 0; site < length; ++site) {
            const auto at = static_cast<std::size_t>(site);
            SCOPED_TRACE("round " + std::to_string(round) + " site " + std::to_string(site));
            // Where the reference itself is missing, nothing is compared, so the site is unusable
            // and its flags are not checked.
            if (r[at] == '?') {
                EXPECT_EQ(s->usableLocus[at], 0);
                continue;
            }
            int transition = 0, indel = 0, conflict = 0, state = 0;
            char transversionBase = '\0';
            double missingCopies = 0;
            // The same tally one character at a time, in the order of the entries. That order
            // matters for the transversion state, which depends on the first plain base seen.
            for (long j = 0; j < s->haplotypes.count(); ++j) {
                const my_string& content = s->haplotypes[j]->haploDef->content;
                const char c = site < content.length() ? content.c_str()[site] : '?';
                if (c == r[at]) continue;
                if (c == '?') {
                    missingCopies += s->haplotypes[j]->count;
                    continue;
                }
                // Asks for each pair separately, where the code under test looks the pair up in a
                // table.
                switch (s->compare_nucleotides(r[at], c)) {
                    case 1: transition = 1; break;
                    case 3: indel = 1; break;
                    case 4: conflict = 1; break;
                    case 2: {
                        const bool plainBase = ambiguous.find(c) == std::string::npos;
                        if (state == 0) {
                            state = 1;
                            if (plainBase) transversionBase = c;
                        } else if (plainBase) {
                            if (transversionBase == '\0')
                                transversionBase = c;
                            else if (c != transversionBase)
                                state = 2;
                        }
                        break;
                    }
                    default: break;
                }
            }
            EXPECT_EQ(s->siteHasTransition[at], transition);
            EXPECT_EQ(s->siteHasIndel[at], indel);
            EXPECT_EQ(s->siteHasAmbiguityConflict[at], conflict);
            EXPECT_EQ(s->siteTransversionState[at], state);
            // Exact equality is meant: the copies are small whole numbers, which a double sums
            // without rounding, and both sides make the same division.
            EXPECT_EQ(s->locusMissingFraction[at], missingCopies / s->sampleSize);
        }
    }
}

TEST(DnaSiteComparison, SharedSubstitutionFlagsGrowAndKeepWhatIsSet) {
    // The flags are static, so those left by earlier tests are removed first; they are emptied
    // again at the end for the tests that follow.
    PopGenetics::globalSubstPolymSites.Flush();
    SampleData data;
    auto shorter = data.dna({{1, "ACGT"}, {1, "AGGT"}});
    shorter->evaluate_polymorphism(data.run);
    auto longer = data.dna({{1, "ACGTAC"}, {1, "ACGTAT"}});
    longer->evaluate_polymorphism(data.run);
    const MY_TArrayAsVector<bool>& flags = PopGenetics::globalSubstPolymSites;
    // The shorter sample made four flags and the longer one extended them to six.
    ASSERT_EQ(flags.count(), 6);
    std::vector<bool> set;
    for (long i = 0; i < flags.count(); ++i) set.push_back(flags[i]);
    // The second flag comes from C against G in the shorter sample and survives the longer one,
    // which does not vary there; the sixth comes from C against T in the longer.
    EXPECT_EQ(set, (std::vector<bool>{false, true, false, false, false, true}));
    EXPECT_EQ(shorter->polymorphicLoci, (std::vector<int>{0, 1, 0, 0}));
    PopGenetics::globalSubstPolymSites.Flush();
}

TEST(DnaMolecularDiversity, PairwiseDifferencesAndNucleotideDiversity) {
    ReportCapture capture;
    SampleData data;
    auto s = data.dna({{3, "ACGTACGTAC"}, {1, "ACGTGCGTAC"}});
    // Makes all ten sites usable, the L of the formulas below.
    s->evaluate_polymorphism(data.run);
    // Without a matrix it is built with the settings' weights.
    ASSERT_EQ(s->compute_molecular_diversity(data.run), 1);
    const double n = 4, pi = 0.5, L = 10;
    EXPECT_DOUBLE_EQ(s->meanPairwiseDiff, pi);
    // The standard deviation under no recombination, written out: sqrt((30 + 11.5) / 154), about
    // 0.519.
    EXPECT_DOUBLE_EQ(s->meanPairwiseDiffSd,
                     std::sqrt((3 * (n + n * n) * pi + 2 * (n * n + n + 3) * pi * pi) / (11 * n * n - 7 * n + 6)));
    EXPECT_DOUBLE_EQ(s->meanGeneDiversity, 0.05);
    const double pn = 0.05;
    // The same for the value per site: sqrt(0.25 / 90 + 0.115 / 108), about 0.062.
    EXPECT_DOUBLE_EQ(s->meanGeneDiversitySd,
                     std::sqrt((n + 1) * pn / (3 * (n - 1) * L) + 2 * (n * n + n + 3) * pn * pn / (9 * (n * n - n))));

    // Per-site distances are taken over the usable sites.
    auto pair = data.dna({{1, "ACGTACGTAC"}, {1, "ACATACGTTC"}});
    pair->evaluate_polymorphism(data.run);
    pair->distanceMethod = 2;
    ASSERT_EQ(pair->compute_molecular_diversity(data.run), 1);
    // One transition (G to A) and one transversion (A to T) in 10 sites give P = Q = 0.1. Kimura's
    // two-parameter distance is -ln(0.7) / 2 - ln(0.8) / 4 = 0.234123 per site, and ten times that
    // over the usable sites.
    EXPECT_NEAR(pair->meanPairwiseDiff, 2.3412335979791854, 1e-14);
    EXPECT_NEAR(pair->meanGeneDiversity, 0.23412335979791854, 1e-15);

    auto single = data.dna({{1, "ACGT"}});
    single->evaluate_polymorphism(data.run);
    // A value that cannot be the result: one copy makes no pair, so the call must overwrite it
    // with 0 rather than leave it.
    single->meanPairwiseDiff = 7;
    ASSERT_EQ(single->compute_molecular_diversity(data.run), 1);
    EXPECT_EQ(single->meanPairwiseDiff, 0.0);
    EXPECT_EQ(single->meanGeneDiversitySd, 0.0);

    capture.clear();
    PopulDNA empty;
    EXPECT_EQ(empty.compute_molecular_diversity(data.run), 0);
    // The call returns right after reporting 136, so the 108 comes from the attempt to build the
    // matrix, not from the check of the haplotype list that follows it.
    EXPECT_EQ(report_codes(capture), (std::vector<int>{108, 136}));
}

}  // namespace
