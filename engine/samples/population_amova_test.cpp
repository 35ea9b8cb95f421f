#include <gtest/gtest.h>

#include <vector>

#include "project/dist_mat.h"
#include "samples/population.h"

namespace {

using namespace ombrecalc;

// A sample whose gene copies carry these haplotype ids.
struct Copies {
    Population p;
    explicit Copies(const std::vector<int>& ids, int K = 5) {
        p.CreatePermutationVectors(K);
        p.sampleSize = static_cast<double>(ids.size());
        p.SetUpVectorsAfterPermutation(ids.data(), static_cast<int>(ids.size()));
    }
};

TEST(PopulationPairSums, CountPairsOfGeneCopies) {
    DistMat squared;
    squared.initializeMatrixAndArrays(5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < i; ++j) squared.matrix(i, j) = (i - j) * (i - j);
    DistMat conventional;
    conventional.size = 5;
    conventional.matrix.set_constant_mode(1);

    Copies a({3, 1, 1, 4, 1});
    EXPECT_EQ(a.p.permLength, 3);
    EXPECT_EQ(std::vector<int>(a.p.permHaplotypeIds.begin(), a.p.permHaplotypeIds.begin() + 3), std::vector<int>({1, 3, 4}));
    EXPECT_EQ(a.p.permCounts[1], 3);
    // Pairs: (1,1) x3 at 0, (1,3) x3 at 4, (1,4) x3 at 9, (3,4) at 1.
    EXPECT_EQ(*a.p.ComputeSSDWP(squared), 3 * 4 + 3 * 9 + 1);
    EXPECT_EQ(*a.p.SSDWP_div_freq(squared), 40.0 / 5);
    EXPECT_EQ(a.p.ssdWithin, 40);
    // With the conventional matrix: the pairs that differ.
    EXPECT_EQ(*a.p.ComputeSSDWP(conventional), 7);

    Copies b({0, 4});
    // Cross pairs: 3-0, 3-4, 1-0 (x3), 1-4 (x3), 4-0, 4-4.
    EXPECT_EQ(a.p.ComputeSSDAP(&b.p, squared), 9 + 1 + 3 * 1 + 3 * 9 + 16 + 0);
    EXPECT_EQ(b.p.ComputeSSDAP(&a.p, conventional), 9);

    Copies single({2});
    EXPECT_EQ(*single.p.ComputeSSDWP(squared), 0);
    EXPECT_EQ(single.p.ssdWithinScaled, 0);

    // A recount replaces the counts; an id beyond the matrix counts for
    // nothing.
    const std::vector<int> again = {2, 2, 7};
    a.p.SetUpVectorsAfterPermutation(again.data(), 3);
    EXPECT_EQ(a.p.permLength, 1);
    EXPECT_EQ(a.p.permCounts[2], 2);
    EXPECT_EQ(a.p.permCounts[1], 0);
    a.p.DeletePermutationVectors();
    EXPECT_EQ(a.p.permLength, 0);
    EXPECT_TRUE(a.p.permCounts.empty());
}

// A sample whose vectors could not be had (CreatePermutationVectors leaves
// none after MEMORY 0) counts nothing on a recount, whichever form is used.
TEST(PopulationPairSums, ASampleWithoutVectorsCountsNothing) {
    Population p;
    const std::vector<int> block = {0, 2, 2, 3};
    const std::vector<int> candidates = {0, 2, 3};
    p.SetUpVectorsAfterPermutation(block.data(), 4, candidates.data(), 3);
    EXPECT_EQ(p.permLength, 0);
    p.SetUpVectorsAfterPermutation(block.data(), 4);
    EXPECT_EQ(p.permLength, 0);
    EXPECT_TRUE(p.permCounts.empty());
    EXPECT_TRUE(p.permHaplotypeIds.empty());
}

}  // namespace
