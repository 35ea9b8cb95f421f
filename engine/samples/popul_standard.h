#ifndef OMBRECALC_POPUL_STANDARD_H
#define OMBRECALC_POPUL_STANDARD_H

#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of standard data (allele names) or of frequency data.
class PopulStandard : public PopGenetics {
public:
    PopulStandard() = default;
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulStandard(const Population& source) : PopulStandard() {
        if (&source != this) Population::operator=(source);
    }

    // The analyses that TaskNumber selects, section by section; frequency
    // data leave out the distance-based ones.
    void test_methods(settings& run) override;

    // Sample size and number of haplotypes from the list: 1 when both
    // agreed; a count that disagrees for data not genotypic with known phase
    // is WARNING 111 and stays.
    int check_data() override;
    // Usable and polymorphic loci. 1.
    int evaluate_polymorphism(const settings& run) override;
    // The matrix of the entries made anew: below the diagonal the number of
    // usable loci at which the two entries hold different alleles, neither
    // missing; the upper triangle 0. Returns 0 in every case.
    int compute_distance_matrix(std::fstream* report, settings* run, int ignored) override;
    // From the matrix (built when absent): meanPairwiseAlleleDiff over the
    // gene copies and meanGeneDiversity per usable locus, with their s.d.;
    // meanPairwiseDiff is not touched. 0 for an empty list, else 1.
    int compute_molecular_diversity(settings& run);

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    // A standard sample's mean number of pairwise differences.
    double meanPairwiseAlleleDiff = 0.0;
    double meanPairwiseAlleleDiffSd = 0.0;

private:
    bool frequency_data() const;
    bool molecular_diversity_section(DriverCall& call);
    bool mismatch_section(DriverCall& call);
};

}  // namespace ombrecalc

#endif
