#ifndef OMBRECALC_POPUL_RFLP_H
#define OMBRECALC_POPUL_RFLP_H

#include <ostream>
#include <vector>

#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of RFLP haplotypes: sites present (1) or absent (0).
class PopulRFLP : public PopGenetics {
public:
    PopulRFLP();
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulRFLP(const Population& source);

    // Data check: sample size and number of haplotypes from the list,
    // strings of one length (WARNING 139, the analyses go on). 1 when
    // consistent.
    int check_data() override;
    // The reference haplotype, then the site scan (or, for unphased
    // genotypes not yet turned into gametes, the polymorphic loci of the
    // phenotypes). 0 when no reference can be built.
    int evaluate_polymorphism(const settings& run) override;
    // Built once per sample: the first entry's string, each column missing
    // there taken from the next entry that has it. 0 for an empty list.
    int build_arbitrary_haplotype();
    // Usable, polymorphic, substitution and deletion sites against the
    // reference, under the deletion weight the sample holds, and the shared
    // substitution-site flags. Every haplotype is read over the reference's
    // L columns, a column it lacks as missing data. 0 without a reference.
    int compare_RFLP_haplotypes();
    // Two haplotypes over the usable columns of the scan: the number of
    // differing sites (variance M p (1 - p)) or their proportion p (variance
    // p (1 - p) / M), M the usable columns, a missing state never
    // differing. A deletion differs only under a positive deletion weight.
    // 0, and both results 0, when the scan found no usable site.
    int diff_no_weight(const char* first, const char* second);
    int p_diff(const char* first, const char* second);
    // The matrix of distances between the entries (s.d. above the
    // diagonal), made anew: proportions for distanceMethod 1 (multiplied by
    // the usable sites when scaleByLoci is set), numbers of differing sites
    // otherwise. 1 when complete.
    int compute_distance_matrix(std::fstream* report, settings* run, int scaleByLoci) override;
    // Mean number of pairwise differences and nucleotide diversity, with
    // their s.d., from the distance matrix (built when absent).
    int compute_molecular_diversity(settings& run);

    // The analyses that TaskNumber selects, section by section.
    void test_methods(settings& run) override;

    // The sample at the tips of this sample's simulated genealogy (two
    // states), analysed as an RFLP sample is in the null distributions
    // (tip_statistics gives the same numbers faster): read, checked,
    // scanned against its reference, its matrix of differing sites and its
    // molecular diversity.
    SimulatedStatistics analyse_simulated_sample(settings& run);

    // The fits of the mismatch distribution, as for DNA samples.
    int est_demog_mis(settings* s, std::fstream& report);
    int est_spatial_mis(settings* s, std::fstream& report);
    // The distance and gamma columns of the mismatch rows: "Proportion of
    // difference" for method 1, "Pairwise difference" otherwise, then " inf"
    // (no gamma correction), each followed by a tab.
    static void write_mismatch_distance_columns(std::ostream& row, int distanceMethod);

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    double deletionWeight = 1.0;
    int numSites = 0;
    int numIndels = 0;
    int numIndelSites = 0;
    int numSubstitutionSites = 0;
    std::vector<int> substitutionSiteFlags;
    std::vector<int> indelSiteFlags;
    int lastNumDifferences = 0;
    int lastNumComparedSites = 0;
    double lastDistance = 0.0;
    double lastDistanceVariance = 0.0;
    int distanceMethod = 0;
    // The comparison selected by distanceMethod; none until chosen.
    int (PopulRFLP::*distanceFunction)(const char* first, const char* second) = nullptr;

private:
    void initialize_RFLP();
    bool molecular_diversity_section(DriverCall& call);
    bool mismatch_section(DriverCall& call);
    bool tajima_section(DriverCall& call);
    bool fu_section(DriverCall& call);
    // The distance, weight and scaling of a section's matrix.
    void matrix_of(settings& run, int method, double weight, int scaleByLoci);
    SimulatedAnalysis simulated_samples(settings& run);
    // The differing and compared sites of two haplotypes into
    // lastNumDifferences and lastNumComparedSites.
    void count_differences(const char* first, const char* second);
};

}  // namespace ombrecalc

#endif
