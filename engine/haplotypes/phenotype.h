#ifndef OMBRECALC_PHENOTYPE_H
#define OMBRECALC_PHENOTYPE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "haplotypes/pop_haplotype.h"
#include "project/allele_db.h"

namespace ombrecalc {

// The log-likelihood of an impossible sample: the largest single-precision
// value, negated.
inline constexpr double impossible_ln_likelihood = -3.4028234663852886e38;

// One phase resolution of a phenotype: two entries of the haplotype database
// (not owned) and the resolution's expected frequency.
struct TGenotype {
    TPopHaplotype* hapl1 = nullptr;
    TPopHaplotype* hapl2 = nullptr;
    double exp_freq = 0.0;
    double prob = 0.0;

    // Resolutions come by the ten thousand: they are taken from blocks that
    // the program keeps and reuses rather than from the heap one by one.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

// One unphased multi-locus genotype: its two gene copies as read and as
// pseudo-haplotypes in an arbitrary phase, its count and, once built, its
// phase resolutions.
class TPhenotype {
public:
    // At most 2^32 resolution passes for one phenotype (ERROR 114 beyond).
    static constexpr long max_pass_exponent = 32;

    // Named "UNKNOWN", without haplotypes or resolutions, every count 0.
    TPhenotype();
    // Named by the number, holding copies of both haplotypes (a null one
    // leaves its slot empty), count 1.
    TPhenotype(const TPopHaplotype* h1, const TPopHaplotype* h2, const int& id);
    TPhenotype(const TPhenotype& other);
    TPhenotype& operator=(const TPhenotype& other);
    ~TPhenotype();

    // Empties the allele lists of both haplotypes, the name, the data texts
    // and the resolutions.
    void delete_pheno();
    // which 0 replaces hapl1 by a copy of h, 1 hapl2.
    void set_pseudo_hapl(const TPopHaplotype& h, const int& which);
    // The same unordered allele pair at every locus of hapl1 (without
    // hapl1: the same count).
    int operator==(const TPhenotype& other) const;

    // Enumerates the phase resolutions into db: every combination of the
    // heterozygous loci (the first never swapped), or with recessive alleles
    // every hidden recessive allele at the homozygous loci as well. More than
    // 32 heterozygous loci, or 63 loci or more in recessive mode, are
    // refused (ERROR 114) without resolutions.
    void build_genotypes(TPopHaploDB& db, TAlleleDB* alleles, const int& recessive, bool by_position);
    // The resolutions whose two haplotypes, cut to the loci the mask selects
    // (by locus number), are both in `previous` with a frequency above the
    // threshold; their haplotypes are entered into db. A pass count beyond
    // 64 bits is refused (ERROR 114) without resolutions.
    void build_compatible_genotypes(TPopHaploDB& previous, const int* mask, TPopHaploDB& db, TAlleleDB* alleles,
                                    const int& recessive, const double& threshold);
    // Adds one to a binary counter kept least significant digit first.
    static void binary_inc(int* digits, const int& n);

    // One individual drawn under linkage equilibrium from two cumulative
    // frequency tables, with the recessive allele of each locus hidden by
    // the other gene copy's allele.
    void build_resam_pheno(const int& n, const int& id, double* cum1, const int& size1, double* cum2, const int& size2,
                           TPopHaploDB& locus1, TPopHaploDB& locus2, long& seed, TAlleleDB* alleles, TAllele* rec1,
                           TAllele* rec2);
    // The phenotype cut to the loci selected in the mask (by locus number).
    TPhenotype& build_sub_phenotype(const int* mask, const TPhenotype& src);
    // The phenotype cut to the listed positions (loci[0] of them).
    TPhenotype& copy_restricted_pheno(const int* loci, const TPhenotype& src);

    my_string name;
    double abs_freq = 0.0;
    double rel_freq = 0.0;
    double prob = 0.0;
    std::int64_t num_genotypes = 0;
    TPopHaplotype* hapl1 = nullptr;
    TPopHaplotype* hapl2 = nullptr;
    my_string data_lines[2];
    MY_TIArrayAsVector<TGenotype> genotypes;
    int redundant = 0;
    int num_het_loci = 0;
    int single_genotype = 0;

private:
    // The enumeration of resolutions: the heterozygous loci and the number of
    // passes, in phase mode or, with recessive alleles and a homozygous locus,
    // in recessive mode.
    struct Passes {
        std::vector<long> het;
        bool recessive = false;
        std::int64_t count = 0;
        // The binary counter over the loci, least significant digit first.
        std::vector<int> digits;
    };
    // Sets num_het_loci and single_genotype and plans the passes; false
    // (ERROR 114 from `where`) for more than maxHet heterozygous loci or
    // more than 2^max_pass_exponent passes, in either mode.
    bool plan_passes(const int& recessive, long maxHet, const char* where, Passes& passes);
    // The gene copies as recessive pass `digits` makes them: at each locus
    // whose digit is 1 a homozygote for a dominant allele hides the locus's
    // recessive allele in t2, any other pair of alleles is swapped.
    void recessive_pass(const std::vector<int>& digits, TPopHaplotype& t1, TPopHaplotype& t2, TAlleleDB* alleles,
                        bool by_position) const;
    using HaplotypeCut = TPopHaplotype& (TPopHaplotype::*)(const int*, const TPopHaplotype&);
    // This phenotype as src cut by `cut` (which reports `where` when memory
    // runs out), without resolutions, with het_loci heterozygous loci.
    TPhenotype& cut_from(const TPhenotype& src, const int* loci, HaplotypeCut cut, const char* where, int het_loci);
    // The name, counts, probability and data texts of the other.
    void take_description(const TPhenotype& other);
    bool has_resolution(const TPopHaplotype* a, const TPopHaplotype* b) const;
    void replace_haplotypes_with_empty();
};

// The phenotypes of one sample, in reading order.
class TPhenDB {
public:
    TPhenDB();
    // A random sample of n individuals whose haplotypes are drawn from the
    // frequencies of db.
    TPhenDB(const int& n, const TPopHaploDB& db);
    TPhenDB(const TPhenDB&) = delete;
    TPhenDB& operator=(const TPhenDB& other);
    ~TPhenDB() = default;

    long count() const { return phenotypes.count(); }
    TPhenotype* operator[](long i) const { return i >= 0 && i < count() ? phenotypes[i] : nullptr; }
    void destroy() { phenotypes.Flush(); }
    // Appends a phenotype the database is to own.
    void add(TPhenotype* phenotype);

    // The counts, each truncated, summed.
    int nb_individuals() const;
    int num_loci() const;
    // Every phenotype's count over the sum of the counts (0 when that sum
    // is 0).
    void convert_freq_to_real();
    double calc_ln_likelihood();
    double link_equil_ln_likelihood() const;
    void check_pheno_redundancy();
    // One phenotype per individual: the copies of each phenotype follow the
    // phenotypes there were.
    void explode_base();
    int get_num_of_deg_freed() const;

    void resample(const int& n, TPopHaploDB& locus1, TPopHaploDB& locus2, long& seed, TAlleleDB* alleles);
    void permute_alleles(const int* sel_loci, long& seed);
    TPhenDB& build_sub_PhenDB(const int* mask, const TPhenDB& src);
    TPhenDB& create_temp_PhenDB(const int* loci, const TPhenDB& src);

    MY_TIArrayAsVector<TPhenotype> phenotypes;
    double ln_likelihood = 0.0;
    double inbreeding_coeff = 0.0;
};

}  // namespace ombrecalc

#endif
