// Phenotype databases derived from a sample's own: random samples, samples
// under linkage equilibrium, permutations and databases cut to some loci.

#include <cmath>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "haplotypes/phenotype.h"

namespace ombrecalc {

namespace {

// The first allele of the first entry of a one-locus database.
TAllele* first_allele(const TPopHaploDB& db) {
    // An empty database, or a first entry without alleles, gives null; recessive_of passes that
    // null on, so resample then has no recessive allele for the locus.
    if (db.count() == 0 || db[0]->alleles.count() == 0) return nullptr;
    return db[0]->alleles[0];
}

// The recessive allele of the locus an allele belongs to: that locus's
// first allele.
TAllele* recessive_of(const TAllele* allele, TAlleleDB* alleles) {
    if (allele == nullptr || alleles == nullptr) return nullptr;
    // The allele's own locus_number picks the locus, so a database whose single locus is not
    // number 0 still finds its own recessive allele.
    int locus = allele->locus_number;
    if (locus < 0 || locus >= alleles->count()) return nullptr;
    TLocus& l = *(*alleles)[locus];
    return l.count() > 0 ? l[0] : nullptr;
}

// Running totals with a leading 0, one longer than the database: frequencies 0.5 and 0.5 give 0,
// 0.5, 1. Entry i then owns the interval from cum[i] to cum[i + 1].
std::vector<double> cumulative(const TPopHaploDB& db) {
    std::vector<double> cum(static_cast<std::size_t>(db.count()) + 1, 0.0);
    for (long i = 0; i < db.count(); ++i) cum[static_cast<std::size_t>(i) + 1] = cum[static_cast<std::size_t>(i)] + db[i]->freq;
    return cum;
}

// The entry i with cum[i] < u <= cum[i + 1]. A draw below the table (u = 0)
// takes the first entry, one above its last value the last.
long entry_for(double u, const double* cum, int size) {
    // With the table 0, 0.5, 1 a draw of 0.7 falls in the second interval and gives 1. An entry of
    // frequency 0 has an empty interval and cannot match here. The size must be at least 1.
    for (int i = 0; i < size; ++i)
        if (cum[i] < u && u <= cum[i + 1]) return i;
    return u <= cum[0] ? 0 : size - 1;
}

TAllele* allele_of_entry(const TPopHaploDB& db, long entry) {
    const TPopHaplotype* h = db[entry];
    return h == nullptr || h->alleles.count() == 0 ? nullptr : h->alleles[0];
}

}  // namespace

// The seed starts at 1 on each call, so the same n and database give the same sample. The counter
// i, which also numbers the phenotype, advances just on success, so a failed draw leaves no gap.
TPhenDB::TPhenDB(const int& n, const TPopHaploDB& db) : phenotypes(10, 10) {
    long seed = 1;
    int failures = 0;
    for (int i = 0; i < n;) {
        TPopHaplotype* h1 = db.select_haplotype(ran3(&seed));
        TPopHaplotype* h2 = db.select_haplotype(ran3(&seed));
        if (h1 != nullptr && h2 != nullptr) {
            add(new TPhenotype(h1, h2, i));
            ++i;
            continue;
        }
        E.error(ERROR, "TPhenDB::create_random_list()", 116);
        // Failures are counted over the whole run, not in a row. The 101st ends the loop, and the
        // database then holds fewer than n phenotypes.
        if (++failures > 100) break;
    }
}

// Draws n two-locus phenotypes, picking the allele at each locus independently of the other. The
// old contents go first, so they are lost even when the frequencies are refused. The seed is the
// caller's and moves on with the draws, so successive calls give different samples.
void TPhenDB::resample(const int& n, TPopHaploDB& locus1, TPopHaploDB& locus2, long& seed, TAlleleDB* alleles) {
    destroy();
    TAllele* rec1 = recessive_of(first_allele(locus1), alleles);
    TAllele* rec2 = recessive_of(first_allele(locus2), alleles);
    std::vector<double> cum1 = cumulative(locus1);
    std::vector<double> cum2 = cumulative(locus2);
    // An empty locus is caught before its table is used. A total may miss 1 by up to 0.001;
    // entry_for sends a draw above the last value to the last entry.
    if (locus1.count() == 0 || locus2.count() == 0 || std::fabs(cum1.back() - 1.0) > 0.001 ||
        std::fabs(cum2.back() - 1.0) > 0.001) {
        *_AOS_ << "     TPhenDB::resample:  summ of freqs is not 1" << std::endl;
        return;
    }
    for (int k = 0; k < n; ++k) {
        TPhenotype* p = new TPhenotype();
        add(p);
        // Numbers go up in twos because each phenotype uses two: phenotype k is named 2k and its
        // haplotypes 2k and 2k + 1.
        p->build_resam_pheno(n, 2 * k, cum1.data(), static_cast<int>(locus1.count()), cum2.data(),
                             static_cast<int>(locus2.count()), locus1, locus2, seed, alleles, rec1, rec2);
    }
}

void TPhenotype::build_resam_pheno(const int& n, const int& id, double* cum1, const int& size1, double* cum2,
                                   const int& size2, TPopHaploDB& locus1, TPopHaploDB& locus2, long& seed,
                                   TAlleleDB*, TAllele* rec1, TAllele* rec2) {
    try {
        replace_haplotypes_with_empty();
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "TPhenotype::build_resam_pheno()", 0);
        return;
    }
    name = std::to_string(id).c_str();
    abs_freq = 1.0;
    // Each of the n phenotypes stands for one individual, so the relative frequencies of a full
    // sample add up to 1.
    rel_freq = 1.0 / n;
    prob = 0.0;
    num_genotypes = 0;
    num_het_loci = 2;
    data_lines[0] = "";
    data_lines[1] = "";
    // The four draws are separate statements, which fixes their order: locus 1 and 2 of the first
    // copy, then of the second. Another order would give another sample for the same seed.
    TAllele* x1 = allele_of_entry(locus1, entry_for(ran3(&seed), cum1, size1));
    TAllele* y1 = allele_of_entry(locus2, entry_for(ran3(&seed), cum2, size2));
    TAllele* x2 = allele_of_entry(locus1, entry_for(ran3(&seed), cum1, size1));
    TAllele* y2 = allele_of_entry(locus2, entry_for(ran3(&seed), cum2, size2));
    // A recessive allele shows only where both gene copies carry it.
    if (x1 == rec1) x1 = x2;
    // Works on the result of the step before: (r, A) has already become (A, A), (A, r) becomes (A,
    // A) here, and (r, r) stays as it is.
    if (x2 == rec1) x2 = x1;
    if (y1 == rec2) y1 = y2;
    if (y2 == rec2) y2 = y1;
    hapl1->build_sampled_haplo(id, x1, y1);
    hapl2->build_sampled_haplo(id + 1, x2, y2);
}

void TPhenotype::replace_haplotypes_with_empty() {
    delete hapl1;
    // The pointers are cleared before the allocations, so if one of them throws, neither member is
    // left pointing at a deleted haplotype.
    hapl1 = nullptr;
    delete hapl2;
    hapl2 = nullptr;
    hapl1 = new TPopHaplotype();
    hapl2 = new TPopHaplotype();
}

// Shuffles the alleles at position 0 among all gene copies and leaves the other positions alone,
// which breaks the association between them. From sel_loci just the leading count is read. A count
// other than 1 or 2 is reported, but a positive one is still carried out.
void TPhenDB::permute_alleles(const int* sel_loci, long& seed) {
    const int selected = sel_loci[0];
    if (selected != 1 && selected != 2) E.error(ERROR, "TPhenDB::permute_alleles()", 118);
    if (selected <= 0) return;

    // Every gene copy's allele at locus 0, and where it came from.
    std::vector<TAllele**> slots;
    slots.reserve(static_cast<std::size_t>(2 * count()));
    for (long k = 0; k < count(); ++k)
        for (TPopHaplotype* h : {phenotypes[k]->hapl1, phenotypes[k]->hapl2})
            if (h != nullptr && h->alleles.count() > 0) slots.push_back(&h->alleles[0]);
    // A missing or empty haplotype has no slot. That gives a warning, and the remaining copies are
    // still permuted among themselves.
    const long N = 2 * count();
    if (static_cast<long>(slots.size()) != N) E.error(WARNING, "TPhenDB::permute_alleles", 118);

    std::vector<TAllele*> pool;
    pool.reserve(slots.size());
    for (TAllele** slot : slots) pool.push_back(*slot);
    const long size = static_cast<long>(pool.size());
    for (long i = 0; i < size; ++i) {
        // Picks j from i to size - 1, so places already filled are not drawn again. With size 4, i
        // = 1 and a draw of 0.5, j is 3 * 0.5 + 1 = 2.5, cut to 2.
        long j = static_cast<long>((size - i) * ran3(&seed) + i);
        if (j >= size) {
            E.error(ERROR, "TPhenDB::permute_alleles()", 107);
            return;
        }
        std::swap(pool[static_cast<std::size_t>(i)], pool[static_cast<std::size_t>(j)]);
    }
    // Written back once the shuffle is complete, so the early return above leaves the sample as it
    // was.
    for (std::size_t i = 0; i < slots.size(); ++i) *slots[i] = pool[i];
    if (2 * count() != N) E.error(ERROR, "TPhenDB::permute_alleles()", 119);
}

// The mask is indexed by locus number. The count of heterozygous loci is set to 0 here, while
// copy_restricted_pheno carries over the source's count.
TPhenotype& TPhenotype::build_sub_phenotype(const int* mask, const TPhenotype& src) {
    return cut_from(src, mask, &TPopHaplotype::build_sub_haplotype, "TPhenotype::build_sub_phenotype()", 0);
}

TPhenotype& TPhenotype::copy_restricted_pheno(const int* loci, const TPhenotype& src) {
    return cut_from(src, loci, &TPopHaplotype::copy_restricted_hapl, "TPhenotype::copy_restricted_pheno()",
                    src.num_het_loci);
}

TPhenotype& TPhenotype::cut_from(const TPhenotype& src, const int* loci, HaplotypeCut cut, const char* where,
                                 int het_loci) {
    // Replacing the haplotypes would delete the very ones to be cut, so a phenotype cut from
    // itself works from a copy.
    if (&src == this) {
        const TPhenotype copy(src);
        return cut_from(copy, loci, cut, where, het_loci);
    }
    try {
        replace_haplotypes_with_empty();
        if (src.hapl1 != nullptr) (hapl1->*cut)(loci, *src.hapl1);
        if (src.hapl2 != nullptr) (hapl2->*cut)(loci, *src.hapl2);
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, where, 0);
        return *this;
    }
    // Comes after the cut, so a failed allocation leaves the former description in place.
    take_description(src);
    num_genotypes = 0;
    num_het_loci = het_loci;
    redundant = 0;
    // The resolutions were built for the former haplotypes and do not fit the cut ones.
    genotypes.Flush();
    return *this;
}

namespace {

// Fills db with the phenotypes of src, each cut by `cut`; src may be db.
template <class Cut>
TPhenDB& cut_database(TPhenDB& db, const TPhenDB& src, Cut cut) {
    // Emptying db would destroy the source, so it is copied first; the second call then sees two
    // different databases.
    if (&src == &db) {
        TPhenDB copy;
        copy = src;
        return cut_database(db, copy, cut);
    }
    db.destroy();
    try {
        for (long i = 0; i < src.count(); ++i) {
            TPhenotype scratch;
            scratch.name = "UNKNOWN";
            cut(scratch, *src[i]);
            db.add(new TPhenotype(scratch));
        }
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "TPhenDB::create_temp_PhenDB()", 0);
    }
    // The likelihood is the source's value carried over, not one computed for the cut phenotypes.
    db.ln_likelihood = src.ln_likelihood;
    return db;
}

}  // namespace

TPhenDB& TPhenDB::build_sub_PhenDB(const int* mask, const TPhenDB& src) {
    return cut_database(*this, src, [mask](TPhenotype& p, const TPhenotype& s) { p.build_sub_phenotype(mask, s); });
}

// Here loci is a list with its length in front: {2, 3, 1} keeps positions 3 and 1, in that order.
TPhenDB& TPhenDB::create_temp_PhenDB(const int* loci, const TPhenDB& src) {
    return cut_database(*this, src, [loci](TPhenotype& p, const TPhenotype& s) { p.copy_restricted_pheno(loci, s); });
}

}  // namespace ombrecalc
