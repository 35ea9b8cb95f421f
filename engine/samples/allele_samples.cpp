// What the samples of allele data share: the polymorphism scan, the frame
// of their distance matrices and their molecular diversity.
#include "foundation/errors.h"
#include "run/settings.h"
#include "samples/distance_matrix_rows.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// The haplotypes are compared only when scan_phenotypes_instead has not already done the scan from
// the phenotypes.
int PopGenetics::scan_alleles(const settings& run) {
    if (!scan_phenotypes_instead(run)) compare_haplotypes();
    return 1;
}

// The first entry speaks for the whole list; later definitions may have fewer loci, which
// allele_at answers with null.
long PopGenetics::entry_loci() const {
    if (haplotypes.count() == 0 || haplotypes[0]->haploDef == nullptr) return 0;
    return haplotypes[0]->haploDef->alleles.count();
}

// Replaces the owned matrix, fills each row left of the diagonal through the callback and tracks
// the largest distance. Nothing is written above the diagonal. A false from the callback, or a
// true from distance_row_done, stops the work and leaves the partly filled matrix in place.
bool PopGenetics::fill_lower_triangle(settings* run, const char* where,
                                      const std::function<bool(long, long, double&)>& distance) {
    const long k = haplotypes.count();
    if (k == 0) {
        E.error(ERROR, where, 108);
        return false;
    }
    numHaplotypes = static_cast<int>(k);
    delete distanceMatrix;
    distanceMatrix = new_distance_matrix(k, where);
    if (distanceMatrix == nullptr) return false;
    maxPairwiseDiff = 0;
    RectMat& M = *distanceMatrix;
    for (long r = 0; r < k; ++r) {
        for (long c = 0; c < r; ++c) {
            double d = 0.0;
            if (!distance(r, c, d)) return false;
            M(static_cast<int>(r), static_cast<int>(c)) = d;
            if (d > maxPairwiseDiff) maxPairwiseDiff = whole_distance(d);
        }
        if (distance_row_done(run)) return false;
        M(static_cast<int>(r), static_cast<int>(r)) = 0.0;
    }
    return true;
}

// An existing matrix is reused, so after a change of distance method or usable loci it must be
// rebuilt first. The result is 0 only for an empty list; it is already 1 when the later checks
// fail.
bool PopGenetics::allele_molecular_diversity(settings& run, const char* where, bool sumPairs, MolecularDiversity& d,
                                             int& result) {
    if (distanceMatrix == nullptr) compute_distance_matrix(nullptr, &run, 0);
    result = haplotypes.count() == 0 ? 0 : 1;
    if (result == 0) {
        E.error(ERROR, where, 108);
        return false;
    }
    if (distanceMatrix == nullptr) return false;
    if (haplotypes[0]->haploDef == nullptr || haplotypes[0]->haploDef->content.is_null()) {
        E.error(ERROR, where, 122);
        return false;
    }
    d = molecular_diversity(sumPairs ? pair_distance_sum() : 0.0, sampleSize, numUsableLoci);
    return true;
}

}  // namespace ombrecalc
