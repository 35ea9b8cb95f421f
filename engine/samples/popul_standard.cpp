// Standard and frequency samples: the data check, the polymorphism scan,
// the allele-identity distance matrix and the molecular diversity.
#include "foundation/errors.h"
#include "samples/allele_access.h"
#include "samples/popul_standard.h"

namespace ombrecalc {

int PopulStandard::check_data() {
    // An empty list counts as consistent and never reaches check_counts.
    if (haplotypes.count() == 0) return 1;
    return check_counts("PopulStandard::check_data()", WARNING) ? 1 : 0;
}

int PopulStandard::evaluate_polymorphism(const settings& run) { return scan_alleles(run); }

int PopulStandard::compute_distance_matrix(std::fstream*, settings* run, int) {
    const long L = entry_loci();
    const EntryAlleles alleles(haplotypes, L, profile.MissingData);
    fill_lower_triangle(run, "PopulStandard::compute_distance_matrix()", [&](long r, long c, double& d) {
        int differing = 0;
        for (long l = 0; l < L; ++l) {
            const TAllele* a = alleles.at(r, l);
            const TAllele* b = alleles.at(c, l);
            // Alleles are compared by address, so two entries agree at a locus only when both
            // point to the same TAllele. With four usable loci, different alleles at two of them
            // and one missing at a third, the distance is 2.
            if (a != nullptr && b != nullptr && a != b && usable(l)) ++differing;
        }
        d = differing;
        return true;
    });
    return 0;
}

int PopulStandard::compute_molecular_diversity(settings& run) {
    MolecularDiversity d;
    int result = 0;
    // The flag is a constant true because this matrix holds nothing but counts of differing loci.
    // On failure the helper's result code is returned and d is not stored.
    if (!allele_molecular_diversity(run, "PopulStandard::compute_molecular_diversity()", true, d, result))
        return result;
    d.store(meanPairwiseAlleleDiff, meanPairwiseAlleleDiffSd, meanGeneDiversity, meanGeneDiversitySd);
    return 1;
}

}  // namespace ombrecalc
