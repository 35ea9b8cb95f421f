// The AMOVA's work on one sample: the counts of its gene copies per
// haplotype in the current arrangement and the pair sums built from them.

#include <algorithm>
#include <new>

#include "foundation/errors.h"
#include "project/dist_mat.h"
#include "samples/population.h"

namespace ombrecalc {

void Population::CreatePermutationVectors(const int& K) {
    DeletePermutationVectors();
    try {
        permCounts.assign(static_cast<std::size_t>(K > 0 ? K : 0), 0.0);
        permHaplotypeIds.assign(static_cast<std::size_t>(K > 0 ? K : 0), 0);
    } catch (const std::bad_alloc&) {
        DeletePermutationVectors();
        E.error(MEMORY, "Population::CreatePermutationVectors()", 0);
        return;
    }
    permCapacity = K > 0 ? K : 0;
}

// The counts are zero outside the ids present, so a recount only clears
// those: its work grows with the gene copies, not with the haplotypes of the
// whole matrix.
void Population::SetUpVectorsAfterPermutation(const int* block, int length) {
    for (int i = 0; i < permLength; ++i) permCounts[static_cast<std::size_t>(permHaplotypeIds[static_cast<std::size_t>(i)])] = 0.0;
    permLength = 0;
    for (int j = 0; j < length; ++j) {
        const int id = block[j];
        if (id < 0 || id >= permCapacity) {
            E.error(MEMORY, "Population::SetUpVectorsAfterPermutation", 1);
            continue;
        }
        double& count = permCounts[static_cast<std::size_t>(id)];
        if (count == 0.0) permHaplotypeIds[static_cast<std::size_t>(permLength++)] = id;
        count += 1.0;
    }
    std::sort(permHaplotypeIds.begin(), permHaplotypeIds.begin() + permLength);
}

namespace {

// Sum of the distances over the unordered pairs of gene copies of one
// arrangement: the pairs of copies of one haplotype first, then its pairs
// with the later haplotypes.
double within_pair_sum(const std::vector<double>& counts, const std::vector<int>& present, int n, const TriMat& d) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const int h = present[static_cast<std::size_t>(i)];
        const double c = counts[static_cast<std::size_t>(h)];
        sum += 0.5 * c * (c - 1.0) * d(h, h);
        for (int j = i + 1; j < n; ++j) {
            const int k = present[static_cast<std::size_t>(j)];
            sum += c * counts[static_cast<std::size_t>(k)] * d(h, k);
        }
    }
    return sum;
}

}  // namespace

double* Population::ComputeSSDWP(const DistMat& distances) {
    ssdWithin = within_pair_sum(permCounts, permHaplotypeIds, permLength, distances.matrix);
    ssdWithinScaled = ssdWithin / sampleSize;
    return &ssdWithin;
}

double* Population::SSDWP_div_freq(const DistMat& distances) {
    ComputeSSDWP(distances);
    return &ssdWithinScaled;
}

double Population::ComputeSSDAP(const Population* other, const DistMat& distances) const {
    const TriMat& d = distances.matrix;
    double sum = 0.0;
    for (int i = 0; i < permLength; ++i) {
        const int h = permHaplotypeIds[static_cast<std::size_t>(i)];
        const double c = permCounts[static_cast<std::size_t>(h)];
        for (int j = 0; j < other->permLength; ++j) {
            const int k = other->permHaplotypeIds[static_cast<std::size_t>(j)];
            sum += (c * other->permCounts[static_cast<std::size_t>(k)]) * d(h, k);
        }
    }
    return sum;
}

}  // namespace ombrecalc
