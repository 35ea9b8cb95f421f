#ifndef OMBRECALC_POP_HAPLOTYPE_H
#define OMBRECALC_POP_HAPLOTYPE_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "project/allele_db.h"

namespace ombrecalc {

// One multi-locus haplotype of a sample: an allele of the allele database
// per locus (never owned), its frequency and the working values of the
// estimations. Two haplotypes are the same when they hold the same allele
// objects locus by locus.
class TPopHaplotype {
public:
    TPopHaplotype();
    // Room for `loci` alleles before the list first grows.
    explicit TPopHaplotype(long loci);
    TPopHaplotype(const TPopHaplotype& other);
    TPopHaplotype& operator=(const TPopHaplotype& other);

    int operator==(const TPopHaplotype& other) const;
    // Listing order: allele names compared as text locus by locus, over the
    // other haplotype's loci; the first locus that differs decides.
    int operator<(const TPopHaplotype& other) const;

    // The source's alleles at the listed positions (loci[0] of them, then
    // the positions), in list order.
    TPopHaplotype& copy_restricted_hapl(const int* loci, const TPopHaplotype& src);
    // The source's alleles whose locus number is selected in the mask; each
    // kept allele records its position in the source.
    TPopHaplotype& build_sub_haplotype(const int* mask, const TPopHaplotype& src);
    // A two-locus haplotype named by the number.
    void build_sampled_haplo(int number, TAllele* first, TAllele* second);

    my_string name;
    double freq = 0.0;
    double old_freq = 0.0;
    double sd_freq = 0.0;
    double sum_freq = 0.0;
    MY_TIArrayAsVector<TAllele> alleles;
    char locus_separator = ' ';
    int recessive_subst = 0;
    double inbred_share = 0.0;
    bool matched = false;
    int out_number = -1;

private:
    // Takes the name, the frequencies and the separator; the allele list is
    // emptied and given room for `room` alleles.
    void take_fields(const TPopHaplotype& src, long room);
};

std::ostream& operator<<(std::ostream& out, const TPopHaplotype& haplotype);

// The haplotypes of one sample, in the order they were entered, each unique.
// It owns its haplotypes, its reference haplotype and its locus marks.
class TPopHaploDB {
public:
    TPopHaploDB();
    ~TPopHaploDB();
    TPopHaploDB(const TPopHaploDB&) = delete;
    TPopHaploDB& operator=(const TPopHaploDB& other);

    long count() const { return _haplotypes.count(); }
    TPopHaplotype* operator[](long i) const { return i >= 0 && i < count() ? _haplotypes[i] : nullptr; }

    // Destroys the haplotypes, the reference haplotype and the marks.
    void empty();
    // Adds the weight to the stored haplotype equal to h, or stores a copy
    // of h with the weight as its frequency; the stored haplotype.
    TPopHaplotype* insert(const TPopHaplotype& h, const double& weight);
    TPopHaplotype* find(const TPopHaplotype& h) const;
    // The first haplotype at which the running sum of frequencies exceeds
    // u; null when none does.
    TPopHaplotype* select_haplotype(const double& u) const;
    void reset_freq();
    // Random starting frequencies k u + 1 (1 for a haplotype carrying a
    // substituted recessive allele), normalised to sum 1.
    void assign_rand_init_freq(const int& k);
    // Adds one bootstrap replicate into the accumulators of the haplotypes
    // whose frequency is above the threshold.
    void sums_hapl_frequencies(TPopHaploDB& replicate, double threshold);
    // The accumulators of n replicates become standard deviations.
    void calc_sd(const int& n);
    // Removes the haplotypes whose frequency is below the threshold.
    void cleanDB(double& threshold);
    // The allele every haplotype carries at each monomorphic locus, and the
    // polymorphic loci marked; nothing changes without a polymorphic locus.
    void build_reference_haplotype(TAlleleDB* alleles, const char& missing);
    // The haplotype-frequency table of the haplotypes above min_freq, in
    // listing order; numbers them as listed (the others get negative
    // numbers).
    void print(std::ostream& out, int with_reference, double min_freq);

    const TPopHaplotype* ref_haplotype() const { return _ref; }
    const std::vector<int>& locus_marks() const { return _marks; }

    // While on, insert and find look a haplotype up by its alleles in a hash
    // index instead of walking the list; the list's order and every result
    // stay the same. For a stretch in which nobody changes the alleles of
    // the stored haplotypes (entering the resolutions of phenotypes); the
    // owner switches it off afterwards. Emptying, cleaning and assignment
    // switch it off too.
    void index_search(bool on);
    bool index_searching() const { return _indexed; }
    // The index's hash of a haplotype: the sum of allele_hash over its loci
    // (so a caller that changes one allele can follow the change).
    static std::uint64_t tuple_hash(const TPopHaplotype& h);
    static std::uint64_t allele_hash(const TAllele* allele, long locus);
    // insert and find for a haplotype whose tuple_hash the caller knows.
    TPopHaplotype* insert_hashed(const TPopHaplotype& h, std::uint64_t hash, const double& weight);
    TPopHaplotype* find_hashed(const TPopHaplotype& h, std::uint64_t hash) const;

private:
    void destroy_haplotypes();
    void append_copy(const TPopHaplotype& h);
    void index_add(long position, std::uint64_t hash);
    void index_key(const TPopHaplotype& h);
    void index_grow();
    TPopHaplotype* index_find(const TPopHaplotype& h, std::uint64_t hash) const;

    MY_TIArrayAsVector<TPopHaplotype> _haplotypes;
    TPopHaplotype* _ref = nullptr;
    std::vector<int> _marks;
    // Open addressing: the hash and position + 1 of a stored haplotype (0
    // for a free slot).
    struct Slot {
        std::uint64_t hash;
        long position;
    };
    bool _indexed = false;
    std::vector<Slot> _slots;
    long _indexedCount = 0;
    // The indexed haplotypes' alleles side by side (those of position i from
    // _keyStart[i] to _keyStart[i + 1]), compared without visiting the
    // haplotypes themselves.
    std::vector<const TAllele*> _keys;
    std::vector<long> _keyStart;
};

}  // namespace ombrecalc

#endif
