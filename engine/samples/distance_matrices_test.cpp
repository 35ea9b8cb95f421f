#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "samples/popul_dna.h"
#include "samples/popul_microsat.h"
#include "samples/samples_for_tests.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::Entry;
using for_tests::SampleData;
using test_support::report_codes;
using test_support::ReportCapture;

using Routine = int (PopulDNA::*)(const char*, const char*);
const Routine routines[7] = {&PopulDNA::diff_dist,   &PopulDNA::jk_dist,     &PopulDNA::kim2p_dist,
                             &PopulDNA::p_dist,      &PopulDNA::tajnei_dist, &PopulDNA::tamura_dist,
                             &PopulDNA::tamnei_dist};

const char* sequence(const PopulDNA& s, long i) { return s.haplotypes[i]->haploDef->content.c_str(); }

// Sequences that differ from one another at about a fifth of their sites,
// with gaps, missing data, ambiguity codes and lower-case letters among
// the changes, so that every rule of every routine is met.
std::vector<Entry> varied_entries(unsigned seed, int count, int length) {
    std::mt19937 random(seed);
    std::string base;
    for (int i = 0; i < length; ++i) base += "ACGT"[random() % 4];
    std::vector<Entry> entries;
    for (int e = 0; e < count; ++e) {
        std::string s = base;
        for (char& c : s)
            if (random() % 5 == 0) c = "ACGTACGTACGT-?NRYKa"[random() % 19];
        entries.push_back({1 + static_cast<int>(random() % 3), s});
    }
    return entries;
}

TEST(DnaDistanceMatrix, EveryElementIsItsPairwiseDistance) {
    // The matrix counts a pair from both sequences' departures from the
    // sites' majority characters; each element must equal the routine run
    // on the two whole sequences, with and without weights and gamma.
    struct Setting {
        double tw, vw, dw, gamma;
    };
    int completeMatrices = 0;
    for (const Setting& w : {Setting{1, 1, 1, 0}, Setting{2, 0.5, 0, 0}, Setting{0, 1, 3, 0.7}})
        for (int method = 0; method < 7; ++method) {
            SampleData data;
            data.run.AllowedLevelOfMissingData = 0.4;
            auto s = data.dna(varied_entries(7 + static_cast<unsigned>(method), 12, 60));
            s->transitionWeight = w.tw;
            s->transversionWeight = w.vw;
            s->deletionWeight = w.dw;
            s->gammaA = w.gamma;
            s->distanceMethod = method;
            s->evaluate_polymorphism(data.run);
            s->comp_nucl_freq();
            const int complete = s->compute_distance_matrix(nullptr, &data.run, 0);
            const RectMat& M = *s->distanceMatrix;
            bool allComputed = true;
            for (long t = 1; t < 12 && allComputed; ++t)
                for (long i = 0; i < t && allComputed; ++i) {
                    allComputed = (s.get()->*routines[method])(sequence(*s, t), sequence(*s, i)) == 1;
                    if (!allComputed) break;
                    EXPECT_EQ(M(static_cast<int>(t), static_cast<int>(i)), s->pairDistance) << method << " " << t << i;
                    EXPECT_EQ(M(static_cast<int>(i), static_cast<int>(t)), std::sqrt(s->pairDistanceVariance))
                        << method << " " << t << i;
                }
            EXPECT_EQ(complete, allComputed ? 1 : 0) << method;
            completeMatrices += complete;
            if (complete) {
                EXPECT_GT(M(11, 0) + M(5, 2), 0.0) << method;
            }
        }
    EXPECT_EQ(completeMatrices, 21);
}

TEST(DnaDistanceMatrix, ScaleByLociAndTheLargestDifference) {
    SampleData data;
    // 10 sites, 2 of them different between the two haplotypes, one with
    // missing data, all usable.
    auto s = data.dna({{1, "ACGTACGTAC"}, {1, "ACATACGTT?"}});
    data.run.AllowedLevelOfMissingData = 0.5;
    s->evaluate_polymorphism(data.run);
    ASSERT_EQ(s->numUsableLoci, 10);
    // Jukes and Cantor: 2 differences among the 10 compared sites (a base
    // against missing data is compared), d = -3/4 ln(1 - 4/3 0.2) per site.
    s->distanceMethod = 1;
    const double d = -0.75 * std::log(1 - 4 * 0.2 / 3);
    ASSERT_EQ(s->compute_distance_matrix(nullptr, &data.run, 1), 1);
    EXPECT_DOUBLE_EQ((*s->distanceMatrix)(1, 0), 10 * d);
    EXPECT_EQ(s->maxPairwiseDiff, 2);
    ASSERT_EQ(s->compute_distance_matrix(nullptr, &data.run, 0), 1);
    EXPECT_DOUBLE_EQ((*s->distanceMatrix)(1, 0), d);
    EXPECT_EQ(s->maxPairwiseDiff, 0);
    s->distanceMethod = 0;  // the pairwise difference is never scaled
    ASSERT_EQ(s->compute_distance_matrix(nullptr, &data.run, 1), 1);
    EXPECT_DOUBLE_EQ((*s->distanceMatrix)(1, 0), 2.0);
    EXPECT_EQ(s->distanceMatrix->rows(), 2);
    EXPECT_EQ(s->numHaplotypes, 2);
}

TEST(DnaDistanceMatrix, OneEntryFailuresAndStopRequests) {
    ReportCapture capture;
    SampleData data;
    auto one = data.dna({{5, "ACGT"}});
    one->evaluate_polymorphism(data.run);
    ASSERT_EQ(one->compute_distance_matrix(nullptr, &data.run, 0), 1);
    EXPECT_EQ(one->distanceMatrix->rows(), 1);
    EXPECT_EQ((*one->distanceMatrix)(0, 0), 0.0);
    EXPECT_EQ(one->maxPairwiseDiff, 0);

    // Jukes and Cantor at 80 % differences: the pair fails, so does the
    // matrix.
    auto far = data.dna({{1, "ACGTA"}, {1, "ACGTA"}, {1, "CATGC"}});
    far->evaluate_polymorphism(data.run);
    far->distanceMethod = 1;
    capture.clear();
    EXPECT_EQ(far->compute_distance_matrix(nullptr, &data.run, 0), 0);
    EXPECT_EQ(report_codes(capture), (std::vector<int>{162, 136}));

    PopulDNA empty;
    capture.clear();
    EXPECT_EQ(empty.compute_distance_matrix(nullptr, &data.run, 0), 0);
    EXPECT_EQ(report_codes(capture), std::vector<int>{108});

    // A stop request ends the matrix after its first row.
    auto s = data.dna({{1, "AAAA"}, {1, "AAAC"}, {1, "AACC"}});
    s->evaluate_polymorphism(data.run);
    data.run.stopRequested = 1;
    EXPECT_EQ(s->compute_distance_matrix(nullptr, &data.run, 0), 0);
    EXPECT_EQ((*s->distanceMatrix)(1, 0), 0.0);
    EXPECT_EQ((*s->distanceMatrix)(2, 1), 0.0);
    data.run.stopRequested = 0;
    ASSERT_EQ(s->compute_distance_matrix(nullptr, &data.run, 0), 1);
    EXPECT_EQ((*s->distanceMatrix)(1, 0), 1.0);
    EXPECT_EQ((*s->distanceMatrix)(2, 1), 1.0);
    EXPECT_EQ((*s->distanceMatrix)(2, 0), 2.0);
    EXPECT_EQ(s->maxPairwiseDiff, 2);
}

TEST(ConventionalFstMatrix, OnesBetweenEntriesThatDiffer) {
    ReportCapture capture;
    SampleData data;
    std::ofstream unopened;
    auto dna = data.dna({{2, "AC"}, {1, "AC"}, {1, "AG"}});
    dna->profile.DataType = DNA;
    // Sized by the list's entries even when numHaplotypes says fewer.
    dna->numHaplotypes = 2;
    ASSERT_EQ(dna->compute_dist_mat_for_conventional_FST(unopened, &data.run), 1);
    ASSERT_EQ(dna->distanceMatrix->rows(), 3);
    EXPECT_EQ((*dna->distanceMatrix)(1, 0), 1.0);
    EXPECT_EQ((*dna->distanceMatrix)(2, 1), 1.0);
    EXPECT_EQ((*dna->distanceMatrix)(0, 1), 0.0);

    // Microsatellites: entries that differ only at a locus with too much
    // missing data are 0 apart.
    PopulMicrosat micro;
    micro.profile.DataType = MICROSAT;
    micro.profile.MissingData = '?';
    data.fill(micro, {{3, " 12 20"}, {1, " 12 22"}, {1, " 14 ?"}}, ' ');
    data.run.AllowedLevelOfMissingData = 0.1;
    micro.allowedMissingLevel = 0.1;
    micro.compare_haplotypes();
    ASSERT_EQ(micro.usableLocus, (std::vector<int>{1, 0}));
    ASSERT_EQ(micro.compute_dist_mat_for_conventional_FST(unopened, &data.run), 1);
    EXPECT_EQ((*micro.distanceMatrix)(1, 0), 0.0);
    EXPECT_EQ((*micro.distanceMatrix)(2, 0), 1.0);
    EXPECT_EQ((*micro.distanceMatrix)(2, 1), 1.0);

    PopulMicrosat frequencies;
    frequencies.profile.DataType = FREQUENCY;
    data.fill(frequencies, {{3, ""}, {2, ""}});
    ASSERT_EQ(frequencies.compute_dist_mat_for_conventional_FST(unopened, &data.run), 1);
    EXPECT_EQ(frequencies.distanceMatrix->constant_mode(), 1);
    EXPECT_EQ((*frequencies.distanceMatrix)(0, 0), 0.0);
    EXPECT_EQ((*frequencies.distanceMatrix)(5, 0), 1.0);

    capture.clear();
    PopulMicrosat none;
    EXPECT_EQ(none.compute_dist_mat_for_conventional_FST(unopened, &data.run), 0);
    EXPECT_EQ(report_codes(capture), std::vector<int>{108});
}

}  // namespace
