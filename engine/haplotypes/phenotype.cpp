/*
 * Holds unphased genotypes and lists the haplotype pairs that could explain each. A phenotype owns
 * its two pseudo-haplotypes, while its resolutions only point to entries of a haplotype database,
 * which must outlive them. build_genotypes first plans the passes, then forms one pair of
 * haplotypes per pass and enters both in the database. The sample class owns its phenotypes and
 * merges, splits and scores them; its likelihoods read probabilities and allele frequencies that
 * must have been set beforehand. Alleles are compared by pointer throughout.
 */
#include "haplotypes/phenotype.h"

#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "foundation/record_pool.h"

namespace ombrecalc {

namespace {

TPopHaplotype* copy_of(const TPopHaplotype* h) { return h == nullptr ? nullptr : new TPopHaplotype(*h); }

long loci_of(const TPopHaplotype* h) { return h == nullptr ? 0 : h->alleles.count(); }

// The locus's first allele, which stands for its recessive allele; null for
// a locus the database does not hold or that holds no allele.
struct PairHash {
    std::size_t operator()(const std::pair<const TPopHaplotype*, const TPopHaplotype*>& p) const {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

// Puts the lower address first, so that a resolution and its mirror image become the same key of
// the set in build_genotypes.
std::pair<const TPopHaplotype*, const TPopHaplotype*> ordered_pair(const TPopHaplotype* a, const TPopHaplotype* b) {
    return std::less<const TPopHaplotype*>()(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
}

TAllele* recessive_allele(TAlleleDB* alleles, int locus) {
    // The lower bound matters: recessive_pass asks for locus -1 when the gene copy has no allele
    // there.
    if (alleles == nullptr || locus < 0 || locus >= alleles->count()) return nullptr;
    TLocus& l = *(*alleles)[locus];
    return l.count() > 0 ? l[0] : nullptr;
}

}  // namespace

// Resolution records are made and deleted by the thousand.
using GenotypePool = RecordPool<TGenotype, 4096>;

void* TGenotype::operator new(std::size_t size) { return GenotypePool::take(size); }

void TGenotype::operator delete(void* p, std::size_t size) noexcept { GenotypePool::give(p, size); }

TPhenotype::TPhenotype() : name("UNKNOWN"), genotypes(15, 50) {}

TPhenotype::TPhenotype(const TPopHaplotype* h1, const TPopHaplotype* h2, const int& id)
    : name(std::to_string(id).c_str()), abs_freq(1.0), genotypes(15, 50) {
    hapl1 = copy_of(h1);
    hapl2 = copy_of(h2);
}

// Delegating first gives the assignment null haplotype pointers to delete, and because the object
// then counts as constructed, its destructor runs if the assignment throws.
TPhenotype::TPhenotype(const TPhenotype& other) : TPhenotype() {
    name = "";
    *this = other;
}

TPhenotype::~TPhenotype() {
    delete_pheno();
    delete hapl1;
    delete hapl2;
}

void TPhenotype::take_description(const TPhenotype& other) {
    name = other.name;
    abs_freq = other.abs_freq;
    rel_freq = other.rel_freq;
    prob = other.prob;
    data_lines[0] = other.data_lines[0];
    data_lines[1] = other.data_lines[1];
}

TPhenotype& TPhenotype::operator=(const TPhenotype& other) {
    if (this == &other) return *this;
    take_description(other);
    num_genotypes = other.num_genotypes;
    num_het_loci = other.num_het_loci;
    single_genotype = other.single_genotype;
    redundant = other.redundant;
    delete hapl1;
    delete hapl2;
    // Cleared before copying, so that a failed allocation leaves no pointer to a deleted
    // haplotype. If the second copy fails, hapl2 is still null and the handler removes the first,
    // leaving both empty.
    hapl1 = hapl2 = nullptr;
    try {
        hapl1 = copy_of(other.hapl1);
        hapl2 = copy_of(other.hapl2);
    } catch (const std::bad_alloc&) {
        delete hapl1;
        hapl1 = nullptr;
        E.error(MEMORY, "TPhenotype::operator=()", 0);
        return *this;
    }
    for (long g = 0; g < other.genotypes.count(); ++g)
        append_or_end(genotypes, new TGenotype(*other.genotypes[g]), "TPhenotype::operator=()");
    return *this;
}

// The haplotype objects themselves stay allocated with no alleles, and the counts and flags keep
// their values.
void TPhenotype::delete_pheno() {
    if (hapl1 != nullptr) hapl1->alleles.Flush();
    if (hapl2 != nullptr) hapl2->alleles.Flush();
    name = "";
    data_lines[0] = "";
    data_lines[1] = "";
    genotypes.Flush();
}

void TPhenotype::set_pseudo_hapl(const TPopHaplotype& h, const int& which) {
    if (which != 0 && which != 1) return;
    TPopHaplotype*& slot = which == 0 ? hapl1 : hapl2;
    // The old haplotype goes before h is copied, so h must not be the one held in this slot.
    delete slot;
    slot = nullptr;
    try {
        slot = new TPopHaplotype(h);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "TPhenotype::set_pseudo_hapl()", 0);
    }
}

int TPhenotype::operator==(const TPhenotype& other) const {
    if (hapl1 == nullptr) return abs_freq == other.abs_freq ? 1 : 0;
    if (hapl2 == nullptr || other.hapl1 == nullptr || other.hapl2 == nullptr) return 0;
    // Each locus is compared on its own, so phase is ignored: A-B / a-b equals A-b / a-B. The
    // other three haplotypes must have at least as many loci as hapl1.
    for (long l = 0; l < hapl1->alleles.count(); ++l) {
        const TAllele* a1 = hapl1->alleles[l];
        const TAllele* a2 = hapl2->alleles[l];
        const TAllele* b1 = other.hapl1->alleles[l];
        const TAllele* b2 = other.hapl2->alleles[l];
        if (!((a1 == b1 && a2 == b2) || (a2 == b1 && a1 == b2))) return 0;
    }
    return 1;
}

void TPhenotype::binary_inc(int* digits, const int& n) {
    int i = 0;
    while (i < n && digits[i] == 1) digits[i++] = 0;
    digits[i] = 1;
}

bool TPhenotype::has_resolution(const TPopHaplotype* a, const TPopHaplotype* b) const {
    for (long g = 0; g < genotypes.count(); ++g) {
        const TGenotype& r = *genotypes[g];
        if ((r.hapl1 == a && r.hapl2 == b) || (r.hapl1 == b && r.hapl2 == a)) return true;
    }
    return false;
}

// Both haplotypes must exist and have equally many loci. With 5 loci, 3 of them heterozygous,
// phase mode takes 2^2 = 4 passes, since swapping every locus only mirrors a pair, and recessive
// mode takes 2^5 = 32. If no locus is homozygous, nothing can be hidden and phase mode is used
// even when recessive alleles are asked for. The locus count and the single-genotype flag are set
// even when the plan is refused.
bool TPhenotype::plan_passes(const int& recessive, long maxHet, const char* where, Passes& passes) {
    const long L = hapl1->alleles.count();
    passes.het.clear();
    for (long l = 0; l < L; ++l)
        if (hapl1->alleles[l] != hapl2->alleles[l]) passes.het.push_back(l);
    const long m = static_cast<long>(passes.het.size());
    num_het_loci = static_cast<int>(m);
    single_genotype = m == 0 && recessive == 0 ? 1 : 0;
    passes.recessive = recessive != 0 && m < L;
    // Refused in either mode: too many heterozygous loci, or more passes
    // than a run could finish (2^L recessive passes grow fourfold a locus).
    const long exponent = passes.recessive ? L : m < 2 ? 0 : m - 1;
    // This test must come before the shift below, which it keeps within 64 bits.
    if (m > maxHet || exponent > max_pass_exponent) {
        E.error(ERROR, where, 114);
        return false;
    }
    passes.count = std::int64_t{1} << exponent;
    // The spare digits take the carry that binary_inc writes past the last locus after the final
    // pass.
    passes.digits.assign(static_cast<std::size_t>(L + 6), 0);
    return true;
}

void TPhenotype::recessive_pass(const std::vector<int>& digits, TPopHaplotype& t1, TPopHaplotype& t2,
                                TAlleleDB* alleles, bool by_position) const {
    const long L = hapl1->alleles.count();
    // Each pass starts again from the original gene copies, because a substitution overwrites an
    // allele and could not be undone by a swap.
    for (long l = 0; l < L; ++l) {
        t1.alleles[l] = hapl1->alleles[l];
        t2.alleles[l] = hapl2->alleles[l];
    }
    t1.recessive_subst = 0;
    t2.recessive_subst = 0;
    for (long l = 0; l < L; ++l) {
        if (digits[static_cast<std::size_t>(l)] != 1) continue;
        TAllele* a = t1.alleles[l];
        TAllele* b = t2.alleles[l];
        // The allele database is indexed either by position in the haplotype or by the number the
        // allele itself carries, which differ when the haplotype holds only some of the loci.
        const int locus = by_position ? static_cast<int>(l) : a == nullptr ? -1 : a->locus_number;
        TAllele* r = recessive_allele(alleles, locus);
        // With recessive allele r, a homozygote A/A becomes A/r. A homozygote r/r falls to the
        // swap, which changes nothing, so that pass repeats a pair and is dropped by the caller's
        // set.
        if (a == b && a != r) {
            t2.alleles[l] = r;
            t2.recessive_subst = 1;
        } else {
            std::swap(t1.alleles[l], t2.alleles[l]);
        }
    }
}

void TPhenotype::build_genotypes(TPopHaploDB& db, TAlleleDB* alleles, const int& recessive, bool by_position) {
    if (hapl1 == nullptr || hapl2 == nullptr) return;
    const long L = hapl1->alleles.count();
    Passes plan;
    if (!plan_passes(recessive, 32, "TPhenotype::build_genotypes()", plan)) return;
    const std::vector<long>& het = plan.het;
    const long m = static_cast<long>(het.size());
    const bool recessive_mode = plan.recessive;
    std::vector<int>& digits = plan.digits;

    // The two working copies are made once. Phase passes follow the counter
    // incrementally: a digit that turns swaps its locus, and the index's hash
    // of each copy follows the swap. Phase passes never repeat a pair (each
    // keeps hapl1's allele at the first heterozygous locus and differs from
    // the others somewhere), so only recessive passes look for repeats,
    // through a set of pairs.
    TPopHaplotype t1(*hapl1);
    TPopHaplotype t2(*hapl2);
    t1.recessive_subst = 0;
    t2.recessive_subst = 0;
    std::unordered_set<std::pair<const TPopHaplotype*, const TPopHaplotype*>, PairHash> seen;
    for (long g = 0; g < genotypes.count(); ++g) seen.insert(ordered_pair(genotypes[g]->hapl1, genotypes[g]->hapl2));
    // Counts only what this call adds; resolutions already present stay in the list and are
    // entered in the set so that they are not added twice.
    num_genotypes = 0;
    auto add = [&](TPopHaplotype* a1, TPopHaplotype* a2) {
        // In phase mode the set stays empty, and is skipped, unless there were resolutions before
        // the call; then phase passes are checked against it too.
        if ((!recessive_mode && seen.empty()) || seen.insert(ordered_pair(a1, a2)).second) {
            append_or_end(genotypes, new TGenotype{a1, a2, 0.0, 0.0}, "TPhenotype::build_genotypes()");
            ++num_genotypes;
        }
    };
    if (!recessive_mode) {
        std::uint64_t hash1 = TPopHaploDB::tuple_hash(t1), hash2 = TPopHaploDB::tuple_hash(t2);
        auto swap_at = [&](long l) {
            TAllele* a = t1.alleles[l];
            TAllele* b = t2.alleles[l];
            const std::uint64_t ha = TPopHaploDB::allele_hash(a, l), hb = TPopHaploDB::allele_hash(b, l);
            // Correct only as long as tuple_hash is the sum of allele_hash over the loci. The
            // arithmetic is unsigned, so a negative difference wraps round and still adds up.
            hash1 += hb - ha;
            hash2 += ha - hb;
            t1.alleles[l] = b;
            t2.alleles[l] = a;
        };
        for (std::int64_t pass = 0; pass < plan.count; ++pass) {
            TPopHaplotype* a2 = db.insert_hashed(t2, hash2, 1.0);
            TPopHaplotype* a1 = db.insert_hashed(t1, hash1, 1.0);
            add(a1, a2);
            // The counter's next value: digit i swaps locus het[i + 1].
            long i = 0;
            // Clearing a digit swaps its locus back and setting one swaps it over. With
            // heterozygous loci 0, 2 and 5, the four passes have swapped none, 2, 5, then 2 and 5.
            // After the last pass all digits clear and i reaches m - 1, where the test below stops
            // it from going past the last locus.
            for (; i < m - 1 && digits[static_cast<std::size_t>(i)] == 1; ++i) {
                digits[static_cast<std::size_t>(i)] = 0;
                swap_at(het[static_cast<std::size_t>(i) + 1]);
            }
            if (i < m - 1) {
                digits[static_cast<std::size_t>(i)] = 1;
                swap_at(het[static_cast<std::size_t>(i) + 1]);
            }
        }
        return;
    }
    // For loci A/a and B/B with recessive b, the four passes give AB/aB, its mirror image, AB/ab
    // and aB/Ab, so three resolutions are kept.
    for (std::int64_t pass = 0; pass < plan.count; ++pass) {
        recessive_pass(digits, t1, t2, alleles, by_position);
        TPopHaplotype* a2 = db.insert(t2, 1.0);
        TPopHaplotype* a1 = db.insert(t1, 1.0);
        add(a1, a2);
        binary_inc(digits.data(), static_cast<int>(L));
    }
}

TPhenDB::TPhenDB() : phenotypes(9, 100) {}

void TPhenDB::add(TPhenotype* phenotype) { append_or_end(phenotypes, phenotype, "TPhenDB::add()"); }

TPhenDB& TPhenDB::operator=(const TPhenDB& other) {
    // Without this test, self-assignment would destroy the phenotypes it is about to copy.
    if (this == &other) return *this;
    destroy();
    for (long i = 0; i < other.count(); ++i) add(new TPhenotype(*other[i]));
    ln_likelihood = other.ln_likelihood;
    inbreeding_coeff = other.inbreeding_coeff;
    return *this;
}

int TPhenDB::nb_individuals() const {
    long long sum = 0;
    // Truncation is per phenotype: counts 1.6 and 1.6 give 2, not 3. The wide sum lets the total
    // be capped at INT_MAX instead of overflowing.
    for (long i = 0; i < count(); ++i) sum += static_cast<long long>(phenotypes[i]->abs_freq);
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// The first phenotype speaks for the whole sample.
int TPhenDB::num_loci() const { return count() == 0 ? 0 : static_cast<int>(loci_of(phenotypes[0]->hapl1)); }

void TPhenDB::convert_freq_to_real() {
    double sum = 0.0;
    for (long i = 0; i < count(); ++i) sum += phenotypes[i]->abs_freq;
    for (long i = 0; i < count(); ++i) phenotypes[i]->rel_freq = sum != 0.0 ? phenotypes[i]->abs_freq / sum : 0.0;
}

double TPhenDB::calc_ln_likelihood() {
    double ln = 0.0;
    for (long i = 0; i < count(); ++i) {
        const TPhenotype& p = *phenotypes[i];
        // Written as a negation so that a NaN is caught as well as zero. One such phenotype
        // settles the result for the whole sample.
        if (!(p.prob > 0.0)) {
            ln = impossible_ln_likelihood;
            break;
        }
        ln += p.abs_freq * std::log(p.prob);
    }
    ln_likelihood = ln;
    return ln;
}

double TPhenDB::link_equil_ln_likelihood() const {
    double ln = 0.0;
    for (long i = 0; i < count(); ++i) {
        const TPhenotype& p = *phenotypes[i];
        double product = 1.0;
        for (long l = 0; l < loci_of(p.hapl1); ++l) {
            const TAllele* a = p.hapl1->alleles[l];
            const TAllele* b = p.hapl2 == nullptr ? nullptr : p.hapl2->alleles[l];
            if (a == nullptr || a->selected == 0) {
                E.error(WARNING, "TPhenotype::link_equil_pheno_prob()", 115);
            } else {
                product *= a->frequency * (b == nullptr ? 0.0 : b->frequency);
            }
            if (a != b) product *= 2.0;
        }
        if (!(product > 0.0)) return impossible_ln_likelihood;
        ln += p.abs_freq * std::log(product);
    }
    return ln;
}

void TPhenDB::check_pheno_redundancy() {
    const long n = count();
    // Flags travel with copied phenotypes, so old ones are cleared before they could remove a
    // phenotype that was never merged.
    for (long j = 0; j < n; ++j) phenotypes[j]->redundant = 0;
    for (long j = 0; j < n; ++j) {
        TPhenotype& pj = *phenotypes[j];
        if (pj.redundant) continue;
        for (long k = j + 1; k < n; ++k) {
            TPhenotype& pk = *phenotypes[k];
            if (pk.redundant || !(pj == pk)) continue;
            pk.redundant = 1;
            // The first of equal phenotypes collects the counts: with 2, 1, 3 and the first and
            // third equal, 5 and 1 remain.
            pj.abs_freq += pk.abs_freq;
            pj.rel_freq += pk.rel_freq;
        }
    }
    // The survivors stay in their objects and their order; the merged ones go.
    keep_if(phenotypes, [](const TPhenotype& p) { return p.redundant == 0; });
}

void TPhenDB::explode_base() {
    // Taken before the loop, since the copies are appended to the same list and must not be split
    // again.
    const long n = count();
    long long expected = 0;
    for (long i = 0; i < n; ++i) {
        TPhenotype& p = *phenotypes[i];
        // The small addition keeps a count stored as 2.99999 from being truncated to 2.
        long long c = static_cast<long long>(p.abs_freq + 0.0001);
        if (c < 0) c = 0;
        expected += c;
        // A phenotype with count 3 and relative frequency 0.3 becomes three with count 1 and 0.1
        // each. Both values are changed before copying so that the copies inherit them.
        if (c > 1) p.rel_freq /= static_cast<double>(c);
        p.abs_freq = 1.0;
        for (long long k = 1; k < c; ++k) add(new TPhenotype(p));
    }
    // A phenotype whose count truncates to 0 keeps its object but adds nothing to the expected
    // total, which is reported here.
    if (count() != expected) E.error(ERROR, "TPhenDB::explode_base()", 120);
}

// Counts the distinct alleles at the first two loci and returns (a - 1)(b - 1): 3 and 4 alleles
// give 6. An empty sample, or a phenotype with fewer than two loci in either haplotype, gives 1,
// while a locus with a single allele gives 0.
int TPhenDB::get_num_of_deg_freed() const {
    MY_TArrayAsVector<TAllele*> at0(10, 10);
    MY_TArrayAsVector<TAllele*> at1(10, 10);
    auto note = [](MY_TArrayAsVector<TAllele*>& seen, TAllele* a) {
        for (long i = 0; i < seen.count(); ++i)
            if (seen[i] == a) return;
        if (seen.Add(a) == 0) array_detail::out_of_memory("TPhenDB::get_num_of_deg_freed()");
    };
    for (long i = 0; i < count(); ++i) {
        const TPhenotype& p = *phenotypes[i];
        if (loci_of(p.hapl1) < 2 || loci_of(p.hapl2) < 2) return 1;
        for (const TPopHaplotype* h : {p.hapl1, p.hapl2}) {
            note(at0, h->alleles[0]);
            note(at1, h->alleles[1]);
        }
    }
    if (count() == 0) return 1;
    return static_cast<int>((at0.count() - 1) * (at1.count() - 1));
}

}  // namespace ombrecalc
