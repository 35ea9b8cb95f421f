#ifndef OMBRECALC_POPUL_DNA_H
#define OMBRECALC_POPUL_DNA_H

#include <array>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "samples/dna_site_tally.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

// A sample of aligned DNA sequences.
class PopulDNA : public PopGenetics {
public:
    PopulDNA();
    // The leaf of a sample just read, all of its data taken over.
    explicit PopulDNA(const Population& source);

    // The DNA part of a new sample.
    void initialize_DNA();

    // The analyses that TaskNumber selects, section by section.
    void test_methods(settings& run) override;

    // Data check: sample size and number of haplotypes from the list,
    // sequences of one length. 1 when consistent.
    int check_data() override;
    // The reference haplotype, then the site comparison (or, for unphased
    // genotypes not yet turned into gametes, the polymorphic loci of the
    // phenotypes). 0 when no reference can be built.
    int evaluate_polymorphism(const settings& run) override;
    int build_arbitrary_haplotype();
    // Usable, polymorphic, substitution and indel sites against the
    // reference, and the shared substitution-site flags.
    int compare_DNA_sequences();
    // Mean number of pairwise differences and nucleotide diversity, with
    // their s.d., from the distance matrix (built when absent).
    int compute_molecular_diversity(settings& run);
    // The matrix of distances between the entries of the haplotype list by
    // distanceMethod (s.d. above the diagonal); per-site distances are
    // scaled to the usable sites when scaleByLoci is set. 1 when complete.
    int compute_distance_matrix(std::fstream* report, settings* run, int scaleByLoci) override;

    // Two aligned characters: 0 no difference, 1 transition, 2
    // transversion, 3 indel, 4 ambiguity codes without a base in common.
    int compare_nucleotides(const char& first, const char& second) const;
    // Relative frequencies of C, T, A and G over the sample, computed once
    // per sample; 0 for an empty list.
    int comp_nucl_freq();
    // The pairwise distances: sites whose usableLocus flag is 0 are passed
    // over; pairDistance and pairDistanceVariance receive the result. 0
    // when the distance cannot be computed.
    int diff_dist(const char* first, const char* second);
    int jk_dist(const char* first, const char* second);
    int kim2p_dist(const char* first, const char* second);
    int p_dist(const char* first, const char* second);
    int tajnei_dist(const char* first, const char* second);
    int tamura_dist(const char* first, const char* second);
    int tamnei_dist(const char* first, const char* second);

    // The DNA driver's sections of the mismatch fits and the neutrality
    // tests, each called after its gate, progress line and stop check:
    // mismatch distribution (task bit 4), Tajima's D (64), Fu's Fs (16384).
    // False when the driver must return.
    bool mismatch_section(DriverCall& call);
    bool tajima_section(DriverCall& call);
    bool fu_section(DriverCall& call);

    // The sample at the tips of this sample's simulated genealogy (four
    // nucleotide states), analysed as a DNA sample is in the null
    // distributions (tip_statistics gives the same numbers faster):
    // read as a DNA sample, checked, compared with its reference, its
    // distance matrix by pairwise differences (the weights of the settings,
    // the deletion weight only for Fu's test) and its molecular diversity.
    SimulatedStatistics analyse_simulated_sample(settings& run, bool fuWeights);

    // The fits of the mismatch distribution (PopGenetics::fit_...); the
    // fit's failure flag.
    int est_demog_mis(settings* s, std::fstream& report);
    int est_spatial_mis(settings* s, std::fstream& report);

    double meanGeneDiversity = 0.0;
    double meanGeneDiversitySd = 0.0;
    double deletionWeight = 1.0;
    double transitionWeight = 1.0;
    double transversionWeight = 1.0;
    int numTransitions = 0;
    int numTransversions = 0;
    int numSubstitutions = 0;
    int numIndels = 0;
    int numTransitionSites = 0;
    int numTransversionSites = 0;
    int numSubstitutionSites = 0;
    int numIndelSites = 0;
    int numObservedSites = 0;
    // The IUPAC ambiguity codes.
    MY_TArrayAsVector<char> ambiguityCodes{10, 10};
    std::vector<int> siteHasTransition;
    std::vector<int> siteTransversionState;
    std::vector<int> siteHasIndel;
    std::vector<int> siteHasAmbiguityConflict;
    // Bases in the order C, T, A, G.
    std::array<std::array<double, 4>, 4> pairStateFreqs{};
    std::array<double, 4> nucleotideComposition{};
    double gcContent = 0.0;
    double pairDistance = 0.0;
    double pairDistanceVariance = 0.0;
    double gammaA = 0.0;
    int distanceMethod = 0;
    // The pairwise distance selected by distanceMethod; none until chosen.
    int (PopulDNA::*distanceFunction)(const char* first, const char* second) = nullptr;

private:
    // The matrix whose classes give the frequency list of the neutrality
    // tests: pairwise differences, every weight 1.
    void list_matrix(DriverCall& call);
    // The analysis of the simulated samples of the null distributions; Fu's
    // test takes the deletion weight of the settings, Tajima's none.
    SimulatedAnalysis simulated_samples(settings& run, bool fuWeights);
    bool molecular_diversity_section(DriverCall& call);
    // Section 2048 after the shared steps: the matrix of DistanceMethodAMOVA.
    void distance_matrix_section(DriverCall& call);
    void set_weights(const settings& run);
    // pairDistance and pairDistanceVariance of the routine of the method
    // from the tally of a pair; 0 when the distance cannot be computed.
    int finish_distance(int method, const dna_sites::Tally& tally);
    int finish_weighted(const dna_sites::Tally& tally, bool proportion);
    int finish_jukes_cantor(const dna_sites::Tally& tally);
    int finish_kimura(const dna_sites::Tally& tally);
    int finish_tamura(const dna_sites::Tally& tally);
    int finish_tajima_nei(const dna_sites::Tally& tally);
    int finish_tamura_nei(const dna_sites::Tally& tally);
    // The reference character of a site and what the site shows.
    char reference_character(int site) const;
};

}  // namespace ombrecalc

#endif
