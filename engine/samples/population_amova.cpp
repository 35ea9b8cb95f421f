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
        // One spare slot: the recount writes every id before it knows
        // whether the id is new.
        permHaplotypeIds.assign(static_cast<std::size_t>(K > 0 ? K : 0) + 1, 0);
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
int Population::recount(const int* block, int length) {
    double* counts = permCounts.data();
    int* ids = permHaplotypeIds.data();
    for (int i = 0; i < permLength; ++i) counts[ids[i]] = 0.0;
    int present = 0;
    for (int j = 0; j < length; ++j) {
        const int id = block[j];
        if (id < 0 || id >= permCapacity) {
            E.error(MEMORY, "Population::SetUpVectorsAfterPermutation", 1);
            continue;
        }
        // Without a branch on whether the id is new: which ids come first
        // is random after a shuffle.
        ids[present] = id;
        present += counts[id] == 0.0 ? 1 : 0;
        counts[id] += 1.0;
    }
    return present;
}

void Population::SetUpVectorsAfterPermutation(const int* block, int length) {
    permLength = recount(block, length);
    std::sort(permHaplotypeIds.begin(), permHaplotypeIds.begin() + permLength);
}

void Population::SetUpVectorsAfterPermutation(const int* block, int length, const int* candidates, int numCandidates) {
    recount(block, length);
    int* ids = permHaplotypeIds.data();
    int present = 0;
    for (int i = 0; i < numCandidates; ++i) {
        const int id = candidates[i];
        // A sample left without its vectors (they could not be had) has no
        // slot for any id.
        if (id < 0 || id >= permCapacity) {
            E.error(MEMORY, "Population::SetUpVectorsAfterPermutation", 1);
            continue;
        }
        ids[present] = id;
        present += permCounts[static_cast<std::size_t>(id)] != 0.0 ? 1 : 0;
    }
    permLength = present;
}

void Population::SetUpVectorsFromCounts(const HaplotypeList& entries) {
    double* counts = permCounts.data();
    int* ids = permHaplotypeIds.data();
    for (int i = 0; i < permLength; ++i) counts[ids[i]] = 0.0;
    int present = 0;
    for (long e = 0; e < entries.count(); ++e) {
        const PHaploDef* entry = entries[e];
        if (entry == nullptr || entry->count <= 0) continue;
        const int id = entry->haploDef != nullptr ? entry->haploDef->number : -1;
        if (id < 0 || id >= permCapacity) {
            E.error(MEMORY, "Population::SetUpVectorsAfterPermutation", 1);
            continue;
        }
        ids[present] = id;
        present += counts[id] == 0.0 ? 1 : 0;
        counts[id] += static_cast<double>(entry->count);
    }
    permLength = present;
    std::sort(permHaplotypeIds.begin(), permHaplotypeIds.begin() + permLength);
}

namespace {

// Sum of the distances over the unordered pairs of gene copies of one
// arrangement: the pairs of copies of one haplotype first, then its pairs
// with the later haplotypes.
double within_pair_sum(const std::vector<double>& counts, const std::vector<int>& present, int n, const TriMat& d) {
    double sum = 0.0;
    if (d.constant_mode() || n > d.dim() || (n > 0 && present[static_cast<std::size_t>(n - 1)] >= d.dim())) {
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
    // The ids ascend, so a pair (h, k) with h before k is stored in row k:
    // each row is read along its length, without a check per element.
    for (int j = 0; j < n; ++j) {
        const int k = present[static_cast<std::size_t>(j)];
        const double ck = counts[static_cast<std::size_t>(k)];
        const double* rowK = d.row(k);
        for (int i = 0; i < j; ++i) {
            const int h = present[static_cast<std::size_t>(i)];
            sum += counts[static_cast<std::size_t>(h)] * ck * rowK[h];
        }
        sum += 0.5 * ck * (ck - 1.0) * rowK[k];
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
    const bool checked = d.constant_mode() || (permLength > 0 && permHaplotypeIds[static_cast<std::size_t>(permLength - 1)] >= d.dim()) ||
                         (other->permLength > 0 &&
                          other->permHaplotypeIds[static_cast<std::size_t>(other->permLength - 1)] >= d.dim());
    if (checked) {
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
    // For each id k of the other sample, this sample's ids up to k are read
    // along row k, the later ones (ascending) down column k.
    for (int j = 0; j < other->permLength; ++j) {
        const int k = other->permHaplotypeIds[static_cast<std::size_t>(j)];
        const double ck = other->permCounts[static_cast<std::size_t>(k)];
        const double* rowK = d.row(k);
        int i = 0;
        for (; i < permLength && permHaplotypeIds[static_cast<std::size_t>(i)] <= k; ++i) {
            const int h = permHaplotypeIds[static_cast<std::size_t>(i)];
            sum += (permCounts[static_cast<std::size_t>(h)] * ck) * rowK[h];
        }
        for (; i < permLength; ++i) {
            const int h = permHaplotypeIds[static_cast<std::size_t>(i)];
            sum += (permCounts[static_cast<std::size_t>(h)] * ck) * d.row(h)[k];
        }
    }
    return sum;
}

}  // namespace ombrecalc
