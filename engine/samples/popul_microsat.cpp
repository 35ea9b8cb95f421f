// Microsatellite samples: the data check, the polymorphism scan, the
// allele-size distance matrix and the molecular diversity.
#include <cfloat>
#include <cmath>
#include <vector>

#include "foundation/errors.h"
#include "samples/allele_access.h"
#include "samples/allele_size.h"
#include "samples/popul_microsat.h"

namespace ombrecalc {

int PopulMicrosat::check_data() {
    // An empty list counts as consistent and never reaches check_counts.
    if (haplotypes.count() == 0) return 1;
    return check_counts("PopulMicrosat::check_data()", ERROR) ? 1 : 0;
}

int PopulMicrosat::evaluate_polymorphism(const settings& run) { return scan_alleles(run); }

int PopulMicrosat::compute_distance_matrix(std::fstream*, settings* run, int) {
    constexpr const char* where = "PopulMicrosat::compute_distance_matrix()";
    // A row allele of this size is taken for missing data.
    constexpr double sentinel = -99999.0;
    const long L = entry_loci();
    const EntryAlleles alleles(haplotypes, L, profile.MissingData);
    // One flat block, row by row: with L = 3, locus 1 of entry 2 sits at index 7. A missing allele
    // keeps the 0.0 filled in here, which the null checks below stop from being read as a size.
    std::vector<double> sizes(static_cast<std::size_t>(haplotypes.count() * L), 0.0);
    for (long e = 0; e < haplotypes.count(); ++e)
        for (long l = 0; l < L; ++l)
            if (const TAllele* a = alleles.at(e, l)) sizes[static_cast<std::size_t>(e * L + l)] = allele_size(a->name);
    const bool squared = distanceMethod != 0;
    // The cell is added to rather than assigned, so the sums rely on d being zero on entry.
    fill_lower_triangle(run, where, [&](long r, long c, double& d) {
        const double* x = sizes.data() + r * L;
        const double* y = sizes.data() + c * L;
        for (long l = 0; l < L; ++l) {
            if (!usable(l) || alleles.at(r, l) == nullptr || alleles.at(c, l) == nullptr || x[l] == sentinel) continue;
            // Must come before the subtraction: the difference of two infinite sizes would be NaN
            // and spoil the sum without notice.
            if (x[l] > DBL_MAX || y[l] > DBL_MAX) {
                E.error(ERROR, where, 121);
                return false;
            }
            // Sizes 10, 12, 15 against 10, 14, 12 differ by 0, -2 and 3: the squared form gives 0
            // + 4 + 9 = 13, the other counts 2 loci.
            const double diff = x[l] - y[l];
            if (squared)
                d += diff * diff;
            else if (std::fabs(diff) > 0.0)
                d += 1.0;
        }
        return true;
    });
    return 0;
}

int PopulMicrosat::compute_molecular_diversity(settings& run) {
    MolecularDiversity d;
    int result = 0;
    // Only distances of differing loci are summed.
    if (!allele_molecular_diversity(run, "PopulMicrosat::compute_molecular_diversity()", distanceMethod == 0, d, result))
        return result;
    // Reached only when the helper succeeded; otherwise its own result code is returned and d is
    // not stored.
    d.store(meanPairwiseDiff, meanPairwiseDiffSd, meanGeneDiversity, meanGeneDiversitySd);
    return 1;
}

}  // namespace ombrecalc
