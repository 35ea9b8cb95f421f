#ifndef OMBRECALC_POPULATION_H
#define OMBRECALC_POPULATION_H

#include <fstream>
#include <iosfwd>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "haplotypes/phenotype.h"
#include "haplotypes/pop_haplotype.h"
#include "project/allele_db.h"
#include "project/haplo_def.h"
#include "project/profile_settings.h"

namespace ombrecalc {

class DistMat;
class Haplo_DB;
class HaploContentIndex;
class settings;

// One haplotype of a sample: a definition of the project's haplotype list
// (not owned) and the number of gene copies carrying it.
struct PHaploDef {
    HaploDef* haploDef = nullptr;
    int count = 0;
};

using HaplotypeList = MY_TIArrayAsVector<PHaploDef>;

// One population sample of a project: its data (haplotypes with counts, or
// the phenotypes of genotypic data), its own copy of the profile, and the
// working data of the readers and the population comparisons. The analyses
// of the data types derive from it.
class Population {
public:
    Population();
    explicit Population(const my_string& name);
    Population(const Population&) = delete;
    virtual ~Population();
    // The data of the other sample (a plain copy: no results, no gametes,
    // no allele database).
    Population& operator=(const Population& source);

    // The analyses the run's task bits select; nothing here.
    virtual void test_methods(settings& run);
    virtual void clean_bnum();

    // Empties the sample: no name, index -1, counts 0, no allele database.
    void initialize();
    // Empties the sample's data.
    void clean();

    // Reads the haplotype lines of one SampleData block, entering new
    // haplotypes into the list. 1 when the block was read, 0 after an error
    // (ERROR 194, 63, 144, 33, 31 or 69); the warnings 141, 146 and 174 do
    // not stop it.
    int New_read_gametic_data(std::istream& in, Haplo_DB& haplotypeList, int fromExternalFile, int& lineNumber,
                              my_string& line);
    // The same for the two-line individuals of genotypic data (ERROR 194,
    // 149, 150 or 69; WARNING 148 and 174).
    int New_read_genotypic_data(std::istream& in, int fromExternalFile, int& lineNumber, my_string& line);

    // Adds the other sample's phenotypes, or its haplotypes (merged into an
    // entry of the same alleles; definitions without alleles only with
    // themselves).
    Population& operator+=(const Population& other);
    // The gene copies of the phenotypes become haplotype entries, their
    // definitions found by content in the list or added to it.
    void phen_to_gam(Haplo_DB* haplotypeList, ProfileSettings* profile, settings* runSettings);
    void phen_to_gam(Haplo_DB* haplotypeList, HaploContentIndex& index, settings* runSettings);
    // One entry per definition of the list, with its total count.
    void haplotype_transf(Haplo_DB& haplotypeList);
    // Merges entries of one definition into the first; 0 when memory runs out.
    int check_phaplodef_redond();

    // The relative frequency of every allele of the sample, locus by locus
    // over the loci of its allele database, into the alleles' frequency;
    // from the phenotypes of unphased genotypic data, else from the
    // haplotype list. A locus without alleles or weight stops it (ERROR
    // 158).
    void update_allele_freq();
    // Genotypic data: observed and expected heterozygosity at the locus over
    // the individuals typed there, and their number.
    void compute_locus_heterozygosity(const int& locus, double& observed, double& expected, int& typed);

    // The Hardy-Weinberg exact tests of a genotypic sample (report only):
    // with MakeHWExactTest, every locus of the first phenotype by the
    // interleaved chain (not with TypeOfTestHW 1 on data of known phase),
    // and with TypeOfTestHW 1 or 2 on data of known phase whole haplotypes,
    // by the independent-batch chain beyond 200000 steps. Each test leaves
    // its P-value in hwPValue (1 before it) and its s.d. in
    // PrecisionOnPValueHW, which gets the settings' value back after it.
    void make_all_hw(std::fstream& report, const TPhenDB& individuals, const long& steps, settings& run);
    // The genotype table of pair[1] (a locus, or -1 for whole haplotypes):
    // pair[0] := k, the distinct alleles (or haplotypes) in order of first
    // appearance, each individual typed at the locus adding its count to
    // the cell of its two alleles. contingencyTable holds k + 2 rows of
    // k + 2 cells, kept symmetric. Fewer than two alleles among
    // individuals set monomorphicTable and leave no table (0); a sample
    // without phenotypes gives k = 0 and no table (1). 1 when a table was
    // made.
    int make_hw_table(int* pair);
    // One step of the chain on the table of pair[0] alleles, which keeps
    // the allele counts: genotypes {f, l} and {o, u} become {f, u} and
    // {o, l}, accepted with the ratio of the two tables' probabilities.
    // The ratio, or 1 when the step was refused.
    double swap_in_table2(int* pair, long& seed);
    // The exact test of the table of pair[1] by a Markov chain of `steps`
    // steps after MarkovChainDememorisationStepsHW unrecorded ones: the
    // share of steps on tables no more probable than the observed one.
    // Interleaved variant: B = floor(sqrt(steps)) steps in each of
    // steps / B + 1 batches of one chain, the s.d. from the B interleaved
    // subchains. Independent-batch variant: up to B batches of
    // steps / B + 1 steps, each from the observed table, until the s.d. of
    // the batch values falls below PrecisionOnPValueHW. Both return the
    // P-value, with stepsDone and zero (set to 0): 1 without a test (no
    // chain for fewer than 1 step or a monomorphic table; for a sample
    // without individuals the chain's progress all the same), -1000 on a
    // stop request (stepsDone 0), 0 when memory runs out (MEMORY 0).
    double make_hw_test2(const long& steps, double& zero, settings& run, long& stepsDone, int* pair);
    double make_hw_test3(const long& steps, double& zero, settings& run, long& stepsDone, int* pair);

    int evaluate_nb_loci();
    // Adds the sample's share of work units to the run's total.
    void evaluate_work(settings* runSettings);
    // The permutation vectors of the AMOVA: permCounts (permCapacity
    // counts, one per haplotype id of the distance matrix) and the ids
    // present, ascending, in permHaplotypeIds[0 .. permLength - 1].
    // CreatePermutationVectors makes both for K ids with no gene copy
    // (MEMORY 0 when they cannot be had: the sample is then left without
    // them); DeletePermutationVectors frees them.
    void CreatePermutationVectors(const int& K);
    void DeletePermutationVectors();
    // Recounts the vectors from the sample's block of gene copies, one
    // haplotype id each. An id outside 0 .. K - 1 is reported (MEMORY 1)
    // and not counted.
    void SetUpVectorsAfterPermutation(const int* block, int length);
    // The same when the ascending ids that can occur in the block are known
    // (the candidates, each below K): the ids present are taken from them
    // in their order, without sorting.
    void SetUpVectorsAfterPermutation(const int* block, int length, const int* candidates, int numCandidates);
    // The vectors of the entries' own gene copies, from their counts: what
    // the first form gives for the block that lays each entry's id out as
    // many times as its count, without laying it out.
    void SetUpVectorsFromCounts(const HaplotypeList& entries);
    // The sums over the pairs of gene copies of the current arrangement, with
    // the distances of the matrix. Within the sample: ssdWithin is the pair
    // sum, ssdWithinScaled that sum divided by the gene copies; each
    // operation sets both and returns a pointer to the one it is named for.
    double* ComputeSSDWP(const DistMat& distances);
    double* SSDWP_div_freq(const DistMat& distances);
    // Between this sample and the other: the sum over the cross pairs.
    double ComputeSSDAP(const Population* other, const DistMat& distances) const;
    // Frees contingencyTable: rows 0 .. *lastRow + 1, or without a row
    // given the rows allocate_table made.
    void clear_table(int* lastRow);
    // A new zeroed contingencyTable of `rows` rows of `columns` cells in
    // place of any earlier one; std::bad_alloc leaves none.
    void allocate_table(int rows, int columns);

    // The phenotypes' relative frequencies and their gene copies as allele
    // vectors of the sample's allele database, split at the separator (0:
    // one character per locus). Always 1.
    int build_allele_vectors(const char& separator);
    // Once per allele database: the profile's recessive allele becomes the
    // first allele of every locus.
    void make_all_blanks(const char& separator);

    // Haplotype-frequency estimation (engine/haplotypes/).
    // The EM estimate of the phenotypes' haplotype frequencies into the
    // database, from `runs` random starts (see em_estimator.h); the best
    // run's log-likelihood. `maxima` receives the number of distinct maxima;
    // with `inbreeding` on, F is estimated when it is 0 (and then receives
    // the best run's estimate) and fixed otherwise. `previous` and
    // `previousMask` constrain the resolutions (zipper), `compact` drops the
    // monomorphic loci.
    double calc_ML_hapl_freq_hill95_LD(TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& run, int& maxima,
                                       const int& inbreeding, double& F, TPopHaploDB* previous, int* previousMask,
                                       const int& compact, const int& runs, const int& maxIterations,
                                       const double& epsilon);
    // Bootstrap standard deviations of the frequencies of `estimates` (an
    // estimate for `phenotypes`) into their sd_freq: numReplicates samples
    // drawn from the estimate, each estimated with NumInitCondBootstrapEM
    // runs. Fewer than 2 replicates set none. `runs` is not used.
    void calc_sd_hapl_freq(TPhenDB& phenotypes, TPopHaploDB& estimates, settings& run, const int& runs,
                           const int& numReplicates, const int& maxIterations, const double& epsilon);
    // The estimate and its bootstrap for the listed loci (loci[0] of them);
    // only the report shows it.
    void calc_subset_hapl_freq(std::fstream& report, const int* loci, const TPhenDB& phenotypes, settings& run,
                               const int& runs, const int& numReplicates, const int& maxIterations,
                               const double& epsilon);
    // calc_subset_hapl_freq for every locus, and for every pair of loci.
    void calc_all_sites(std::fstream& report, const TPhenDB& phenotypes, settings& run, const int& runs,
                        const int& numReplicates, const int& maxIterations, const double& epsilon);
    void calc_all_pairs(std::fstream& report, const TPhenDB& phenotypes, settings& run, const int& runs,
                        const int& numReplicates, const int& maxIterations, const double& epsilon);

    // Linkage disequilibrium of unphased genotypes (engine/haplotypes/):
    // every pair of loci by a likelihood-ratio test against permutations (or
    // resampling, with recessive alleles), the numbers of linked loci into
    // the named histogram file. `initialConditions` is not used: each EM run
    // makes InitialCondEMLD runs.
    void calc_all_link_dis(std::fstream& result, const TPhenDB& phenotypes, settings& run,
                           const int& initialConditions, const long& numPermutations, const int& maxIterations,
                           const double& epsilon);
    // One pair {2, a, b}: the P-value (also into ldPValue, its s.d. into
    // PrecisionOnPValueLD), 1 for a pair not tested, -1000 after a stop.
    double calc_link_dis_prob(int* pair, const TPhenDB& phenotypes, settings& run, long& permutationsDone,
                              double& chiSquare, double& lnLikelihoodLD, double& lnLikelihoodLE,
                              const int& initialConditions, const long& numPermutations, const int& maxIterations,
                              const double& epsilon);
    double calc_link_dis_recess(int* pair, const TPhenDB& phenotypes, settings& run, long& permutationsDone,
                                double& chiSquare, double& lnLikelihoodLD, double& lnLikelihoodLE,
                                const int& initialConditions, const long& numPermutations, const int& maxIterations,
                                const double& epsilon);
    // Appends the sample's histogram of linked loci to the file.
    void make_xl_file(const char* fileName, int numLoci, const int* linkedCounts);

    std::vector<int> polymorphicLoci;
    ProfileSettings profile;
    my_string name;
    int sampleIndex = -1;
    HaplotypeList haplotypes;
    HaplotypeList individualGametes;
    HaplotypeList* currentHaplotypes;
    TPhenDB phenotypes;
    TAlleleDB* alleleDB = nullptr;
    TPopHaploDB haploFreqDB;
    double* assignmentFreqs = nullptr;
    // The AMOVA's sums: within the sample over pairs of gene copies, that
    // sum per gene copy, and the sum of squared deviations within its
    // individuals.
    double ssdWithin = 0.0;
    double ssdWithinScaled = 0.0;
    double ssdWithinIndividuals = 0.0;
    std::vector<double> permCounts;
    std::vector<int> permHaplotypeIds;
    int permLength = 0;
    int permCapacity = 0;

private:
    // Counts the block into permCounts; the ids present in order of first
    // appearance in permHaplotypeIds; their number.
    int recount(const int* block, int length);

public:
    int numHaplotypes = 0;
    int origNumHaplotypes = 0;
    double sampleSize = 0.0;
    double inverseSampleSize = 1.0;
    int ldDegreesOfFreedom = 0;
    int gametesFromPhenotypes = 0;
    // Rows of the exact tests' working table.
    int** contingencyTable = nullptr;
    // Rows of the table allocate_table made.
    int contingencyRows = 0;
    int recessiveAlleles = 0;
    int monomorphicTable = 0;
    // Set on a sample that pools a whole group.
    bool pooledSample = false;
    // Haplotypes inferred from their distances: the entries hold the
    // sequences as read (identical ones merged) and their definitions carry
    // the classes of identical haplotypes, which K and H count; the per-site
    // statistics read the entries.
    bool haplotypeClassesMarked = false;
    // The gene copies of each class held, in the order of its first entry;
    // one class per entry unless classes are marked.
    std::vector<double> haplotype_class_counts() const;
    // K: the classes held when they are marked, numHaplotypes otherwise.
    int distinct_haplotypes() const;
};

// The pseudo-haplotypes of one phenotype: its two gene copies cut into
// alleles of the allele database, one character per locus (0) or at the
// separator (1). The context points at a record of the database and the
// separator.
void build_pseudo_hapl0(TPhenotype& phenotype, void* context);
void build_pseudo_hapl1(TPhenotype& phenotype, void* context);

// The sample as a SampleName, SampleSize and SampleData block of a project
// file.
std::ostream& operator<<(std::ostream& out, const Population& sample);

}  // namespace ombrecalc

#endif
