#ifndef OMBRECALC_POP_GENETICS_H
#define OMBRECALC_POP_GENETICS_H

#include <fstream>
#include <vector>

#include "foundation/bnum_mat.h"
#include "foundation/my_array_as_vector.h"
#include "foundation/rect_mat.h"
#include "foundation/tri_mat.h"
#include "haplotypes/genot_sample.h"
#include "project/allele_db.h"
#include "project/haplo_def.h"
#include "samples/hapl_freq.h"
#include "samples/population.h"
#include "simulation/tree.h"

namespace ombrecalc {

class DriverCall;

// A locus whose share of missing gene copies is at most the allowed level
// is usable. The level comes from the settings reader, whose powers of ten
// can leave "0.2" a few units of the last place below 1 / 5: a share equal
// to the level up to such rounding counts as equal.
inline bool missing_share_allowed(double share, double allowed) {
    return share <= allowed + 1e-12 * (allowed < 0 ? -allowed : allowed);
}

// The largest finite single-precision value: an estimate that cannot be had.
inline constexpr double BIG = 3.4028234663852886e38;

// The base of the sample classes of the four data types: the working state
// of the analyses within one sample and their results. An estimate of -1
// has not been computed.
class PopGenetics : public Population {
public:
    PopGenetics();
    ~PopGenetics() override;

    void clean_bnum() override;
    virtual int check_data();
    virtual int compute_distance_matrix(std::fstream* report, settings* run, int print);
    virtual int evaluate_polymorphism(const settings& run);

    // The Population part as Population::initialize, every result to its
    // value before any analysis.
    void initialize();
    // numLoci from the first haplotype's definition while it is 0.
    void settle_num_loci();

    // Per-locus tables: alleles, gene copies, numbers of alleles and expected
    // heterozygosity of every locus (with sizes, range and Garza-Williamson
    // index for microsatellites), the alleles entered into globalAllelicDB
    // and the sample's frequencies into the project's allele entries; then
    // their means and s.d. over loci. From the haplotype list, or from the
    // phenotypes (microsatellite values only when first or second is set).
    // Nothing for frequency data. The stream and the flags print nothing.
    void OutputAllelelNumberAndHetPerLocusHapl(std::ostream& out, const settings& run, bool, bool, bool);
    void OutputAllelelNumberAndHetPerLocusDipl(TPhenDB& phenotypes, std::ostream& out, const settings& run,
                                               bool first, bool second, bool print);

    // Gene diversity over the haplotype list: a count c of 1 or more weighs
    // c / sampleSize, a value below 1 is a relative frequency already.
    // homozygosity and geneDiversity (1 and 0 for one gene copy; 0 and 1
    // when every copy differs), sumSquaredFreqs.
    double* calc_sample_homozygosity();
    // The homozygosity of a frequency list (ewObservedF := its F).
    double calc_sample_homozygosity(const FrequencyList& list);
    double* calc_sample_sd_heterozygosity();
    // Sum of squared frequencies into sumSquaredFreqs, or of a list into
    // ewObservedF.
    double* calc_F();
    double calc_F(const FrequencyList& list);
    // Expected number of alleles under the infinite-allele model.
    double k_est(const double& theta, const int& n);
    // Mean allele size per locus, from the phenotypes when there are any.
    void computeMeanAlleleSizes();

    // Classes of haplotypes at distance 0 in the matrix, added to the list
    // with their frequencies; 1 when these add up to the sample size.
    int check_hapl_freqs(const RectMat& matrix, FrequencyList& classes);
    // The allele frequencies of haplotypic data, locus by locus, as the rest
    // of the sample's "allele_freqs.sum" row (which the driver began).
    void calc_hapl_dat_hapl_freq(settings& run);
    // For loci[i], i < numLoci: the count of its second most frequent
    // allele into secondCounts[i].
    void init_all_min_allele(const int& numLoci, int* loci, int* secondCounts);
    // Usable and polymorphic loci of allele lists (0 for an empty list), and
    // polymorphic loci of unphased genotypes.
    int compare_haplotypes();
    int compare_phenotypes();

    // The 0/1 matrix of conventional FST over the haplotype list's entries.
    int compute_dist_mat_for_conventional_FST(std::ofstream& out, settings* run);

    // Theta estimators and Ewens sampling probabilities. The shared Stirling
    // table grows to n + 10 rows and k + 10 columns whenever a routine needs
    // more; a refused rebuild leaves it seen as 0 x 0.
    static int get_B_num_mat();
    // The table holds B(n, .) and B(., k); false when it cannot be made so.
    static bool fit_B_num_mat(int n, int k);
    // B(n, k) of the table, 0 outside it.
    static double B_num(int n, int k);
    double proba_exactly_k(const int& k, const int& n, const double& theta);
    long double proba_less_than_k(const int& k, const int& n, const double& theta);
    double* theta_pi(const double& pi);
    double* theta_S(const int& n, const int& S);
    double* theta_k(const int& n, const int& k, const double& alpha);
    double* calc_theta_Hom();
    double calc_theta_Hom(const FrequencyList& list);

    // Driver sections that every data type shares, after their progress
    // line and stop check: linkage disequilibrium (task bit 16) and
    // Hardy-Weinberg equilibrium (bit 32). False when the driver must
    // return.
    bool linkage_disequilibrium_section(DriverCall& call);
    bool hardy_weinberg_section(DriverCall& call);
    // Haplotype frequencies of unphased genotypes: gametic phase by Gibbs
    // sampling, frequencies by EM.
    int comp_gam_phase_Gibbs(settings& run);
    int comp_gam_phase_EM(settings& run);

    // Linkage disequilibrium of haplotypes (engine/haplotypes/): the exact
    // test of every pair of polymorphic loci (when MakeExactTestLD is on),
    // the histogram of linked loci, and the coefficients of every pair.
    void calc_all_gam_des(std::fstream& result, long chainLength, settings& run);
    // The pair's two-locus table of gene copies into contingencyTable; 1 and
    // pair[0], pair[1] its rows and columns when it has at least 2 of each.
    int make_all_table(int* pair);
    // One step of the chain over the tables of the same margins; the ratio
    // of the new table's probability to the old one's (1 when unchanged).
    double swap_in_table(int* dims, long& seed);
    // The P-value of a pair by the chain of interleaved batches (up to
    // 100000 steps) or by independent batches of 20000 steps (above); into
    // ldPValue and PrecisionOnPValueLD. 1 for a pair not testable (steps 0),
    // -1000 after a stop.
    double calc_gam_des_prob2(int* pair, long& chainLength, settings& run, long& stepsDone);
    double calc_gam_des_prob3(int* pair, long& chainLength, settings& run, long& stepsDone);
    // D', R, r2 and Hedrick's summaries of the pair; the batch row. 1.
    int calc_d_sd_values(int* pair, settings& run);
    // The numbers of loci linked to each polymorphic locus by thresholds on
    // the minor allele's count: the batch rows and the named side file.
    void print_ld_histo(int numLoci, int* lociIndices, TriMat& pValues, settings& run, std::fstream& result);

    // Working state.
    HaploDef arbitraryHaplotype;
    std::vector<double> locusMissingFraction;
    double allowedMissingLevel = 0.0;
    std::vector<int> usableLocus;
    int numLoci = 0;
    int numUsableLoci = 0;
    int maxPairwiseDiff = 0;
    RectMat* distanceMatrix = nullptr;
    TTree tree;
    int numMutations = 0;
    TGenotSample* genotSample = nullptr;
    std::vector<int> mmObserved;
    std::vector<double> mmExpected;
    MY_TArrayAsVector<int> perLocusGeneCopies{0, 10};
    MY_TArrayAsVector<int> perLocusNumAlleles{0, 10};
    MY_TArrayAsVector<double> perLocusObsHet{0, 10};
    MY_TArrayAsVector<double> perLocusHet{0, 10};
    MY_TArrayAsVector<int> perLocusAllelicRange{0, 10};
    MY_TArrayAsVector<double> perLocusGW{0, 10};
    MY_TArrayAsVector<int> perLocusMinAllele{0, 10};
    MY_TArrayAsVector<int> perLocusMaxAllele{0, 10};
    MY_TArrayAsVector<double> meanAlleleSizes{0, 10};

    // Results.
    int numPolymorphicLoci = 0;
    double tajimaD = 0.0;
    double tajimaDPValue = -1.0;
    double fuFs = 0.0;
    double fuFsPValue = -1.0;
    double thetaK = -1.0;
    double thetaKLower = -1.0;
    double thetaKUpper = -1.0;
    double thetaS = -1.0;
    double thetaSSd = -1.0;
    double thetaH = -1.0;
    double thetaHSd = -1.0;
    double thetaPi = -1.0;
    double thetaPiSd = -1.0;
    double homozygosity = -1.0;
    double geneDiversity = -1.0;
    double geneDiversitySd = 0.0;
    // Sum of squared haplotype frequencies of the last gene-diversity
    // computation.
    double sumSquaredFreqs = 0.0;
    double ewSlatkinPValue = -1.0;
    double ewObservedF = -1.0;
    double ewExpectedF = -1.0;
    double ewWattersonPValue = -1.0;
    double chakrabortyPValue = -1.0;
    double ewLogConfigStat = 0.0;
    double meanPairwiseDiff = 0.0;
    double meanPairwiseDiffSd = 0.0;
    double mmMean = 0.0;
    double mmVariance = 0.0;
    double mmTheta0 = 0.0;
    double mmTau = 0.0;
    double meanHet = 0.0;
    double sdHet = 0.0;
    double meanAllelicRange = 0.0;
    double sdAllelicRange = 0.0;
    double meanGW = 0.0;
    double sdGW = 0.0;
    double meanModifiedGW = 0.0;
    double sdModifiedGW = 0.0;
    double meanNumAlleles = 0.0;
    double sdNumAlleles = 0.0;
    double expectedNumAlleles = 0.0;
    double probKOrMoreAlleles = -1.0;
    // Sudden expansion: tau, theta0, theta1, SSD and its p-value, raggedness
    // and its p-value, then the 2.5, 5, 95 and 97.5 % quantiles of tau,
    // theta0 and theta1.
    double demTau = 0.0, demTheta0 = 0.0, demTheta1 = 0.0, demSSD = 0.0, demSSDPValue = 0.0, demRaggedness = 0.0,
           demRaggednessPValue = 0.0;
    double demTauQ025 = 0.0, demTauQ05 = 0.0, demTauQ95 = 0.0, demTauQ975 = 0.0;
    double demTheta0Q025 = 0.0, demTheta0Q05 = 0.0, demTheta0Q95 = 0.0, demTheta0Q975 = 0.0;
    double demTheta1Q025 = 0.0, demTheta1Q05 = 0.0, demTheta1Q95 = 0.0, demTheta1Q975 = 0.0;
    // Spatial expansion: tau, theta, M, SSD and its p-value, raggedness and
    // its p-value, then the four quantiles of tau, theta and M.
    double spaTau = 0.0, spaTheta = 0.0, spaM = 0.0, spaSSD = 0.0, spaSSDPValue = 0.0, spaRaggedness = 0.0,
           spaRaggednessPValue = 0.0;
    double spaTauQ025 = 0.0, spaTauQ05 = 0.0, spaTauQ95 = 0.0, spaTauQ975 = 0.0;
    double spaThetaQ025 = 0.0, spaThetaQ05 = 0.0, spaThetaQ95 = 0.0, spaThetaQ975 = 0.0;
    double spaMQ025 = 0.0, spaMQ05 = 0.0, spaMQ95 = 0.0, spaMQ975 = 0.0;
    int numPrivateSubstSites = 0;

    // Shared by every sample of the process: the Stirling-number table of
    // the neutrality tests, the allele database of the per-locus tables and
    // the substitution sites found so far.
    static BnumMat BMat;
    static int _B_num_exist;
    static TAlleleDB globalAllelicDB;
    static MY_TArrayAsVector<bool> globalSubstPolymSites;

protected:
    // The allele counts of one locus and what they give.
    struct LocusTable;
    void per_locus_tables(TPhenDB* phenotypes, const settings& run, bool microsatValues);
    // thetaH and thetaHSd from the homozygosity h.
    void theta_from_homozygosity(double h);
    // The sum of p^2 (and of p^3) over the haplotype list.
    double squared_frequencies(double* cubed = nullptr) const;

private:
    void reset_results();
};

}  // namespace ombrecalc

#endif
