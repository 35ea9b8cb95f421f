#ifndef OMBRECALC_POPUL_MICROSAT_H
#define OMBRECALC_POPUL_MICROSAT_H

#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of microsatellite allele sizes.
class PopulMicrosat : public PopGenetics {
public:
    PopulMicrosat() = default;
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulMicrosat(const Population& source) : PopulMicrosat() {
        if (&source != this) Population::operator=(source);
    }

    // The analyses that TaskNumber selects, section by section.
    void test_methods(settings& run) override;

    // Sample size and number of haplotypes from the list: 1 when both
    // agreed; a count that disagrees for data not genotypic with known phase
    // is ERROR 111 and stays.
    int check_data() override;
    // Usable and polymorphic loci. 1.
    int evaluate_polymorphism(const settings& run) override;
    // The matrix of the entries made anew: below the diagonal, over the
    // usable loci where neither allele is missing, the number of loci whose
    // sizes differ (distanceMethod 0) or the sum of squared size differences
    // (any other value); the upper triangle 0. A size beyond the largest
    // finite double ends the matrix (ERROR 121). Returns 0 in every case.
    int compute_distance_matrix(std::fstream* report, settings* run, int ignored) override;
    // From the matrix of differing loci (built when absent): pi over the
    // gene copies and pi / usable loci, with their s.d.; all 0 while
    // distanceMethod is not 0. 0 for an empty list, else 1.
    int compute_molecular_diversity(settings& run);

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    // 0: loci of different sizes; any other value: squared size differences.
    int distanceMethod = 1;

private:
    bool molecular_diversity_section(DriverCall& call);
    bool mismatch_section(DriverCall& call);
};

}  // namespace ombrecalc

#endif
