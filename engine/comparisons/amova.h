#ifndef OMBRECALC_AMOVA_H
#define OMBRECALC_AMOVA_H

#include <fstream>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <vector>

#include "comparisons/amova_results.h"
#include "foundation/errors.h"
#include "foundation/my_string.h"
#include "foundation/tri_mat.h"

namespace ombrecalc {

class DistMat;
class Haplo_DB;
class Mantel;
struct PairMatrices;
class Population;
class Samples;
class settings;
class Structure;
class TAlleleDB;

// One analysis of molecular variance over the samples of a structure. The
// constructor is the whole analysis: it lays out the gene copies of every
// population of the structure, chooses the hierarchical design the data and
// the settings allow, runs it (observed components and indices, then a
// permutation test of every component) into the result record, and then the
// pairwise comparisons when the settings ask for them. The caller destroys
// the object right away and reads the record.
//
// The populations must be numbered 0 .. P - 1 in structure order before
// (Population::sampleIndex); the distance matrix holds squared distances
// between haplotype ids (HaploDef::number).
// The AMOVA permutations made for a requested count: whole blocks of its
// square root (truncated, taken in single precision), so 1000 gives 33
// blocks of 31; the block in `block`. 0 when there is no block (a count
// below 1) or the rounding leaves the range of a long.
long amova_permutations_made(long requested, long& block);

// Refuses (on standard error, naming the key) an AMOVA permutation count
// whose rounding to whole blocks leaves the range of a long.
bool amova_permutations_fit(long requested);

class Amova {
public:
    // The work arrays could not be had; the analysis is given up.
    class AmovaFatalError {};

    // What runs (TaskNumber bits 0x200 AMOVA, 0x400 pairwise comparisons,
    // 0x10000 Mantel test): the AMOVA when 0x200 is set with HaplAMOVA or
    // LocByLocAMOVA; the work arrays for it or when ComputePairwiseFST or
    // PrintMissIntermatchs is set; the pairwise comparisons for 0x400,
    // 0x10000 or ComputeDeltaMuSqr. report_flag 1: the design stores its
    // fixation indices in SumStat and writes the observed part of its row
    // of "amovares.sum"; 0 for the silent per-locus runs.
    Amova(settings& s, Structure* structure, Samples* samples, DistMat* dist_mat, Haplo_DB* haplo_db,
          TAlleleDB* allele_db, Mantel* mantel, int report_flag, int locus_flag, amova_results* results);
    ~Amova();
    Amova(const Amova&) = delete;
    Amova& operator=(const Amova&) = delete;

    // Builds the work arrays and lays out the observed gene copies; throws
    // AmovaFatalError (after MEMORY 0) when they cannot be had, or (after
    // ERROR 59) when the populations are not numbered 0 .. P - 1.
    void initialize();
    // Frees the work arrays; may run twice.
    void clean();

    // The groups refilled from `pops`: its first entries the first group's
    // populations, and so on.
    void distribute_populations();
    // Every population's permutation vectors recounted from its block of
    // HaplotypeIndexVector.
    void distribute_HaplotypeIndexVector();
    // The observed gene copies laid out again, then distributed.
    void load_HaplotypeIndexVector();

    // The designs; 1 when they ran to their end, 0 when they stopped early.
    // Each ends its row of "amovares.sum" when it completes.
    int AMOVA_1G_P_H();
    int AMOVA_1G_P_IH();
    int AMOVA_1G_P_I();
    int AMOVA_1G_1P_I();
    int AMOVA_G_P_H();
    int AMOVA_G_P_IH();
    int AMOVA_G_P_I();
    int AMOVA_1G_P_RIH();
    int AMOVA_G_P_RIH();
    // The pairwise comparisons of every two samples of the collection, by
    // population index: FST and its permutation test, the mean numbers of
    // pairwise differences with their tests, delta-mu squared and the
    // divergence times as the settings ask; then the pairwise vectors of
    // SumStat and the pairwise batch rows, and the Mantel test on the FST
    // matrix. 1 after a complete run (or the refusal of recessive data), 0
    // when stopped or when a pair has no degrees of freedom (ERROR 72): no
    // output then. pops is the collection by index while it runs and is put
    // back, the samples' permutation vectors are gone, on every way out.
    // Storage that cannot be had is reported (MEMORY 0) and thrown as
    // std::bad_alloc.
    int CalcPairDist();

    // The pair sums of the current arrangement: every population's own
    // (diagonal) and every cross sum into pop_pair_sums; their total into
    // pair_sum_total; the sum of squared deviations within individuals into
    // ssd[4] (also per population, and added into indiv_within).
    void compute_SSDP();
    double compute_total_SSD();
    double* compute_SSDWI();

    // The permutation schemes, each drawing from ran3: gene copies (H),
    // individuals (I, adjacent pairs of gene copies) or populations (P),
    // among (A) or within (W) populations (P), groups (G) or individuals (I).
    void PPAG();
    void PHAPWG();
    void PHAIWP();
    void PHAPAG();
    void PIAPWG();
    void PIAPAG();

    // The lines of the null-distribution files: the population list, and an
    // arrangement of the populations among the groups with its value.
    void print_popvect(std::ofstream* file);
    void print_p(FloatsAndPops& record, std::ofstream* file);

    // Levels of the design: ssd by kind of level ([0] among groups, [1]
    // among populations, [2] within populations or among individuals, [4]
    // within individuals, [5] total); df, msd and sigma2 from the top
    // (sigma2[4] their total); n_coef the coefficients n, n', n''.
    double ssd[6] = {};
    int df[4] = {};
    double msd[4] = {};
    double n_coef[3] = {};
    double sigma2[5] = {};
    double fis = 0, fit = 0, fct = 0, fsc = 0, fst = 0;

    settings& the_settings;
    Structure* structure;
    Samples* samples;
    DistMat* dist_mat;
    Haplo_DB* haplo_db;
    TAlleleDB* allele_db;
    Mantel* the_mantel;
    // 0 none; 2 to 10 the designs AMOVA_1G_1P_I, AMOVA_1G_P_H, AMOVA_1G_P_I,
    // AMOVA_G_P_H, AMOVA_G_P_I, AMOVA_1G_P_IH, AMOVA_G_P_IH, AMOVA_1G_P_RIH,
    // AMOVA_G_P_RIH.
    int design = 0;
    int indiv_level = 0;
    // The permutations asked for; a design stores back the number made.
    long num_perm = 0;
    my_string run_date;
    double total_genes = 0;
    // Individuals (half the gene copies) in the designs with individuals,
    // gene copies otherwise.
    double num_units = 0;
    std::vector<double> group_genes;
    std::vector<double> group_ssd;
    double pair_sum_total = 0;
    TriMat pop_pair_sums{0};
    TriMat group_pair_sums{0};
    std::vector<std::vector<Population*>> group_pops;
    // The populations by position: by population index until a scheme
    // shuffles them among the groups.
    std::vector<Population*> pops;
    // One haplotype id per gene copy, populations one after the other in
    // the order of `pops` when loaded; an individual's two gene copies are
    // adjacent.
    std::vector<int> HaplotypeIndexVector;
    std::vector<double> indiv_values;
    std::vector<double> indiv_within;
    std::vector<double> pop_fst, pop_fis, pop_fis_count;
    int report_flag;
    int locus_flag;
    amova_results* results;

    // The design code the data and the settings select (0 for none), and
    // the record type of a design code.
    static int choose_design(int genotypic, int phaseKnown, int individualLevel, int recessiveEM,
                             int conventionalFST, int groups, int firstGroupSize);
    static int record_type(int design);

    // Where each population's gene copies lie in HaplotypeIndexVector, by
    // population index: as many entries as its list lays out, whatever its
    // gene-copy count says.
    std::vector<int> block_start, block_length;

private:
    // A permutation test of one variance component, the same for every
    // design: the gene copies (or populations) shuffled num_perm times by
    // the scheme, the component recomputed each time, the P-value counted
    // with ties, the null values kept in the record and, when asked for,
    // written sorted into the component's null-distribution file.
    struct Test {
        int component;            // 0 Va .. 3 Vd
        void (Amova::*scheme)();  // the shuffle
        bool lowerTail;
        bool restore;             // observed gene copies laid out first
        bool arrangements;        // values kept with the population order
        float progressStep;
        ErrorType missingLevel;   // of the report on a missing file name
        double* pValue;           // in the record
    };
    int permutation_test(const Test& test, double observed, const std::function<double()>& permuted,
                         const std::function<void()>& prepare = {});
    // Rounds num_perm up to whole blocks and gives the record room for the
    // tested components' null values (arrangements: a test keeps each
    // value's population order); 0 (MEMORY 0) for a negative count. When
    // the null values are more than this machine holds, says so naming
    // NumPermutationsAMOVA and throws std::bad_alloc.
    int set_up_permutations(std::initializer_list<int> components, bool arrangements = false);
    // The size limit of the permutations: false (with the report given, if
    // any) when the units or the matrix are too many to permute.
    bool too_many_units(ErrorType level, int code, bool report);
    void write_null_file(const Test& test, long milliseconds, std::vector<double>& values,
                         std::vector<FloatsAndPops>& arrangements);

    // Every design's entry check: a degree of freedom of 0, or a population
    // without gene copies, is ERROR 2 and stops the design.
    bool ill_defined(std::initializer_list<int> dfs);
    // The row of "amovares.sum": null when the switch is off.
    std::ostream* batch_row() const;
    void write_observed_row(const int (&dfs)[4], const double (&components)[4], const double (&indices)[4]);
    void write_permutation_row(const double (&pValues)[4]);
    void end_row(std::ostream* row);
    void store_indices(bool fis, bool fst, bool fct, bool fsc, bool fit);

    // Sums over the individuals (whole pairs of adjacent gene copies) of the
    // current gene copies: the distance between the two copies.
    double within_individuals_pair_sum() const;
    // The individuals' first positions in HaplotypeIndexVector, population
    // after population, and per position of `pops` the first individual and
    // their number.
    std::vector<int> individual_start;
    std::vector<int> first_individual, individuals_of;
    // The units k = last .. stop of [first, last] exchanged with an earlier
    // partner; the three ways of forming the partner.
    enum class Product { single, doubled, floored };
    template <class Swap>
    static void shuffle(int first, int last, int stop, Product product, Swap swap);
    void shuffle_individuals(int first, int count, int stop);

    // The two designs on gene copies within one group, and the two with
    // groups; they differ only in their schemes.
    int one_group_on_haplotypes(void (Amova::*scheme)());
    int groups_on_haplotypes(void (Amova::*amongPopulations)(), void (Amova::*withinGroups)());
    // One pass over the populations in index order, their pair sums
    // renewed: the pair distances within and across them added to total,
    // their sizes squared to squares; the sum of their pair sums per gene
    // copy returned.
    double population_pass(double& total, double& squares);
    // The population-specific FIS of a population's current sums: false
    // (and -9.99999) when its denominator is 0. With PopSpecificFIS, the
    // observed values into pop_fis, and per permutation the count of the
    // populations whose FIS reaches it.
    static bool population_fis(const Population& p, double& value);
    void compute_population_fis();
    void count_population_fis();

    // One pass over the current groups with the population pair sums: the
    // groups' gene copies into group_genes and their sums of squared
    // deviations into group_ssd, with the sums the n coefficients are made
    // of (twoN the gene copies of the n' of the four-level design).
    struct GroupSums {
        double groupSsd = 0;  // sum of group_ssd
        double within = 0;    // sum of the populations' pair sums per gene copy
        double A = 0, B = 0, Q = 0, nPrime = 0;
    };
    GroupSums group_sums(double twoN);

    std::vector<Population*> pops_by_index;
    // The haplotype ids the permutation vectors count: the matrix's, or the
    // list's for a matrix in constant mode.
    int haplotype_ids() const;
    int compare_pairs(std::vector<Population*>& byIndex, PairMatrices& m);
    // The design running, for its reports.
    const char* where_ = "Amova::Amova()";
    bool batch_row_open = false;
    bool work_arrays = false;
};

}  // namespace ombrecalc

#endif
