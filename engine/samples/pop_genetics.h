#ifndef OMBRECALC_POP_GENETICS_H
#define OMBRECALC_POP_GENETICS_H

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/bnum_mat.h"
#include "foundation/errors.h"
#include "foundation/my_array_as_vector.h"
#include "foundation/rect_mat.h"
#include "foundation/tri_mat.h"
#include "haplotypes/genot_sample.h"
#include "project/allele_db.h"
#include "project/haplo_def.h"
#include "samples/hapl_freq.h"
#include "samples/molecular_diversity.h"
#include "samples/population.h"
#include "simulation/tree.h"

namespace ombrecalc {

class DriverCall;
struct DriverPlan;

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
    // For a walk over the haplotype list made elsewhere (the identity of a
    // project's definitions): allowedMissingLevel from the settings, and
    // whether evaluate_polymorphism would scan the haplotypes rather than
    // the phenotypes. The phenotypes are not looked at.
    bool scans_haplotypes(const settings& run);
    // The usable loci from each locus's missing gene copies, as
    // compare_haplotypes ends: locusMissingFraction (over sampleSize),
    // usableLocus and numUsableLoci. The polymorphic loci are not looked
    // for.
    void settle_missing_copies(std::vector<double> missingCopies);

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
    // The P-value of a pair by one chain cut into consecutive batches (up
    // to 100000 steps) or by independent batches of 20000 steps (above); into
    // ldPValue and PrecisionOnPValueLD. 1 for a pair not testable (steps 0),
    // -1000 after a stop.
    double calc_gam_des_prob2(int* pair, long& chainLength, settings& run, long& stepsDone);
    double calc_gam_des_prob3(int* pair, long& chainLength, settings& run, long& stepsDone);
    // D', R, r2 and Hedrick's summaries of the pair; the batch row. 1.
    int calc_d_sd_values(int* pair, settings& run);
    // The numbers of loci linked to each polymorphic locus by thresholds on
    // the minor allele's count: the batch rows and the named side file.
    void print_ld_histo(int numLoci, int* lociIndices, TriMat& pValues, settings& run, std::fstream& result);

    // The mismatch distribution: mmObserved, the pairs of gene copies in
    // each class of distance (truncated) from the haplotype list and the
    // distance matrix, its mean and variance, the moment estimates mmTheta0
    // and mmTau of a sudden expansion, the expected pairs mmExpected under it
    // and mmLastClass. No arrays while maxPairwiseDiff is 0. 1, or 0 after
    // MEMORY 0 or ERROR 108; the listing receives nothing. Classes more
    // than this machine holds, or a largest distance at the top of the int,
    // throw std::runtime_error naming the sample and its largest distance,
    // before anything is allocated.
    int compute_mm_distr(std::fstream& listing, settings& s);
    // The fits of the mismatch distribution after a sudden and after a
    // spatial expansion, their results into the dem... and spa... fields
    // and, with the mismatch batch files, their parameter columns into the
    // rows begun; the fit's failure flag.
    int fit_sudden_expansion(settings* s, std::fstream& report);
    int fit_spatial_expansion(settings* s, std::fstream& report);

    // Neutrality statistics. Tajima's D of n gene copies with mean pairwise
    // difference pi and S segregating sites into tajimaD (0, and -1 into
    // tajimaDPValue, when it cannot be computed; the field has the name, so
    // the operation has one of its own); fast_tajimaD keeps only the guards
    // of S and of the variance, for simulated samples.
    double* compute_tajimaD(const int& n, const double& pi, const double& S);
    double* fast_tajimaD(const int& n, const double& pi, const double& S);
    // Fu's Fs of k haplotypes at theta: 1 when computed; 0 with Fs BIG for
    // theta <= 0 (WARNING 187), -BIG or BIG at the ends of the probability,
    // and Fs unchanged for n >= 5000, k > 999 or no Stirling table (WARNING
    // 179) or a probability that is not a number (WARNING 178). The
    // warnings only with report set.
    int Fu_Fs(const double& theta, const int& k, double& Fs, bool report);
    // This (simulated) sample from the tips of a genealogy: one haplotype
    // per distinct tip, its definition (id: the tip's number; one character
    // per site: 0/1 for the two-state model, A G C T for the nucleotide
    // states 0 to 3) added to the list. 1, or 0 when the counts miss the
    // sample size (ERROR 147).
    int read_simulated_sample(TTree& genealogy, Haplo_DB& list, const Mut_Type& model);
    // `sim` made the haploid sample of this one's profile and size at the
    // tips of this sample's genealogy, its data checked and its allowed
    // missing level that of the settings, ready for its site scan.
    void read_tips_into(PopGenetics& sim, Haplo_DB& list, const Mut_Type& model, const settings& run);
    // Watterson's homozygosity test and Slatkin's exact test on the
    // frequency list, against NumIterationsNeutralityTests configurations of
    // Ewens' sampling distribution with as many alleles; the ew... fields
    // and the "ewens.sum" row.
    void EW_neutrality_tests(settings& s, std::ostream& report, const FrequencyList& list);
    // One random configuration of k alleles over the sample's gene copies
    // into counts; its F (also into ewObservedF). Fcounter counts an F not
    // above observedF, slatkinCounter a configuration statistic not above
    // ewLogConfigStat, equal values up to rounding included.
    double compute_rand_frequencies_and_F(int k, const double& observedF, double& Fcounter, std::vector<int>& counts,
                                          std::vector<int>& histogram, double& slatkinCounter);
    // Chakraborty's test: the probability of k or more alleles at the theta
    // of the homozygosity, over the haplotype list or over a frequency list;
    // the "chakra.sum" row.
    void Chakraborty_neutr_test(std::ostream& report);
    void Chakraborty_neutr_test(std::ostream& report, const FrequencyList& list);

    // What the null distributions take of a simulated sample: its
    // segregating sites, mean number of pairwise differences and number of
    // haplotypes, as its own analysis gives them.
    struct SimulatedStatistics {
        int segregatingSites = 0;
        double meanPairwiseDiff = 0.0;
        int numHaplotypes = 0;
    };
    using SimulatedAnalysis = std::function<SimulatedStatistics()>;
    // The statistics of the sample at the tips of `tree` after a simulation,
    // from the tips' states and the sites the mutations hit, as reading the
    // tips as a sample (read_simulated_sample) and analysing it give them:
    // no site is missing or a gap, every site is usable, S counts the sites
    // where some tip differs from the first distinct one, and the pairwise
    // difference of two tips is their transitions (states 0-1 and 2-3)
    // times transitionWeight plus their transversions times
    // transversionWeight, each only when its weight is above 0. The
    // two-state sites of RFLP samples take 1 and 1 (every difference once).
    SimulatedStatistics tip_statistics(double transitionWeight, double transversionWeight);

    // Coalescent simulations of a sample of this one's size (the integer
    // part of sampleSize) into `tree`, allocated for at least that many
    // tips (allocated here when it is not). Each resets the node and
    // mutation counters, builds the genealogy and places mutations with
    // sprinkle_mutations; every one returns 1.
    // The standard neutral genealogy.
    int simulate_sample(const double& theta, const int& L, const Mut_Type& model, const double& a, const double& h,
                        const double& l, const double& ratio);
    // After a sudden expansion t generations ago that multiplied the size by
    // 1/s: the Kingman genealogy with node times beyond t compressed by s,
    // in units of N generations.
    int simulate_sample_exp(const double& theta, const int& L, const Mut_Type& model, const double& a,
                            const double& h, const double& l, const double& ratio, double t, double s, int N);
    int build_tree_fast_one_pop(double t, double s, const int& N);
    // After a range expansion of age T with migration value M, in units of
    // N generations.
    int simulate_range_exp(const double& theta, const int& L, const Mut_Type& model, const double& a,
                           const double& h, const double& l, const double& ratio, double T, double M, int N);
    // Mutations on the current genealogy over L sites, theta per unit of
    // branch length; numMutations holds their number. A hit list of another
    // length than L places nothing (WARNING 177, numMutations 0). Site rates
    // are drawn when a is not 0.
    void sprinkle_mutations(const double& theta, const int& L, const Mut_Type& model, const double& a,
                            const double& h, const double& l, const double& ratio);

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
    // Pairs of gene copies per number of differences, 2 maxPairwiseDiff + 1
    // classes; empty while maxPairwiseDiff is 0.
    std::vector<long> mmObserved;
    std::vector<double> mmExpected;
    // The upper mismatch class: the last class whose expected number of
    // pairs exceeds 1e-5; 0 when none does.
    int mmLastClass = 0;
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
    // The first steps of every data check: sampleSize becomes the sum of the
    // counts (WARNING 110 when it held another positive value), numHaplotypes
    // the number of entries when it is 0, or silently for genotypic data of
    // known phase; another disagreement is reported at `level` with code 111
    // and left in place. False when either was reported.
    bool check_counts(const char* where, ErrorType level);
    // The data check of site data (DNA, RFLP): the counts, then every
    // entry's string of the first one's length, `lengthCode` (a WARNING)
    // reported at the first that differs. 1 when consistent.
    int check_counts_and_lengths(const char* where, int lengthCode);
    // allowedMissingLevel from the settings, then, for unphased genotypes
    // not yet turned into gametes, the polymorphic loci of the phenotypes:
    // true when these stand for the scan of the haplotypes.
    bool scan_phenotypes_instead(const settings& run);
    // The sum over the pairs of entries t > i of count_t count_i times their
    // distance in distanceMatrix (0 without a matrix).
    double pair_distance_sum() const;

    // The driver of every data type: the sections in their fixed order,
    // those the data type makes its own given by the plan. Sets
    // recessiveAlleles.
    void run_driver(DriverCall& call, const DriverPlan& plan);
    // The plan's parts that most data types share: section 1 without
    // recessive data, its row's origNumHaplotypes column for haploid data
    // with haplotypes inferred from the matrix; section 4 on haploid or
    // phased data.
    DriverPlan common_plan(const DriverCall& call);
    // The frequency list of the neutrality tests from the classes of the
    // matrix that `matrix` makes, after the data check and the polymorphism
    // evaluation.
    void frequency_list_from_matrix(DriverCall& call, const std::function<void(DriverCall&)>& matrix);
    // Section 16384 of site data: 0 and -1 into Fu's fields for a single
    // gene copy or a single haplotype; else Fs and its null distribution
    // under `model`, from the molecular diversity that `observed` gives and
    // the haplotypes of the frequency list when the settings ask for
    // classes of the matrix (`listMatrix`).
    bool fu_test(DriverCall& call, const std::function<void(DriverCall&)>& observed,
                 const std::function<void(DriverCall&)>& listMatrix, const Mut_Type& model,
                 const SimulatedAnalysis& analyse);
    // Section 1 after its stop check: the data checked and the polymorphism
    // evaluated, the "gen_div.sum" row (with origNumHaplotypes when
    // origColumn is set), the per-locus tables, gene diversity and F.
    bool diversity_indices(DriverCall& call, bool origColumn);
    // The theta estimators of section 2 that ComputeTheta and `estimators`
    // (its bits) both select, S segregating sites for theta(S); with a row,
    // the "theta.sum" row of the estimators computed (the sample's columns
    // only before theta(Hom)).
    void section_thetas(const settings& run, int S, int estimators, std::ofstream* row);

    // What the samples of allele data (microsatellites, standard and
    // frequency data) share.
    // The usable and polymorphic loci: of the haplotype list, or of the
    // phenotypes of unphased genotypes not yet turned into gametes. 1.
    int scan_alleles(const settings& run);
    // The loci of the first entry's definition, which every comparison runs
    // over; whether locus l takes part.
    long entry_loci() const;
    bool usable(long l) const {
        return l >= 0 && l < static_cast<long>(usableLocus.size()) && usableLocus[static_cast<std::size_t>(l)] != 0;
    }
    // The matrix of the entries made anew, the distance of every pair of
    // entries r > c below the diagonal (distance(r, c, d) sets d; false ends
    // the matrix, its error reported), the diagonal and the upper triangle
    // 0; maxPairwiseDiff the whole part of the largest distance. ERROR 108
    // for an empty list (the matrix kept), MEMORY 0 without storage; after
    // each row the progress line and the stop check. True when complete.
    bool fill_lower_triangle(settings* run, const char* where,
                             const std::function<bool(long r, long c, double& d)>& distance);
    // The molecular diversity of the matrix (made first when absent), the
    // distances of all pairs summed unless sumPairs is false: true with the
    // estimates in d; false when they cannot be had, with the result the
    // caller returns in result (0 for an empty list, ERROR 108; 1 without a
    // matrix, or after ERROR 122 when the first definition has no content).
    bool allele_molecular_diversity(settings& run, const char* where, bool sumPairs, MolecularDiversity& d,
                                    int& result);

    // Section 64 after the observed D: theta(S) from S, the "tajima.sum" row
    // and NumSimulFuTest simulations under `model` for tajimaDPValue.
    // Section 16384 after k is known: Fs, the expected number of alleles,
    // the "fu_fs.sum" row and the simulations for fuFsPValue. `analyse`
    // gives the statistics of the sample at the tips of each simulated
    // genealogy. False when the driver must stop.
    // Both throw std::runtime_error, naming the sample, theta and where it
    // comes from, when a simulation at the theta would place more mutations
    // on average than its int counts (a transversion weight of 1e20).
    bool tajima_null_distribution(DriverCall& call, int S, const Mut_Type& model, const SimulatedAnalysis& analyse);
    bool fu_null_distribution(DriverCall& call, int k, const Mut_Type& model, const SimulatedAnalysis& analyse);
    // nsim simulations of this sample at theta and their statistic: how many
    // values are not above the observed one and not above 0 (a value that
    // is not a number counts in neither). Progress every 50 simulations,
    // where a stop request ends it with false.
    bool null_distribution(DriverCall& call, int nsim, double theta, const Mut_Type& model,
                           const SimulatedAnalysis& analyse,
                           const std::function<double(const SimulatedStatistics&)>& statistic, double observed,
                           int& atMostObserved, int& atMostZero);
    // The observed configuration statistic of a list: -sum A_j ln j, A_j
    // the alleles of j copies.
    double configuration_statistic(const std::vector<int>& histogram) const;
    // The "chakra.sum" row.
    void write_chakraborty_row(int k, double homozygosityOfRow, double exactlyK, double kOrMore) const;

    // The mismatch section after its distance matrix: the distribution, the
    // fits the settings ask for (variance above 1e-7) and the rows of the
    // four mismatch files, whose distance columns come from distanceColumns.
    void mismatch_analysis(settings& s, std::fstream& report,
                           const std::function<void(std::ostream&)>& distanceColumns);

    // The allele counts of one locus and what they give.
    struct LocusTable;
    void per_locus_tables(TPhenDB* phenotypes, const settings& run, bool microsatValues);
    // thetaH and thetaHSd from the homozygosity h.
    void theta_from_homozygosity(double h);
    // The sum of p^2 (and of p^3) over the haplotype list.
    double squared_frequencies(double* cubed = nullptr) const;

private:
    void reset_results();
    // locusMissingFraction, holding each locus's missing gene copies, over
    // sampleSize; usableLocus and numUsableLoci from it.
    void settle_usable_loci();
};

}  // namespace ombrecalc

#endif
