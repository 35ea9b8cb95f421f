// The phase resolutions of a phenotype that a previous estimate on fewer loci
// allows: the zipper's way of keeping the number of resolutions small.

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "haplotypes/phenotype.h"

namespace ombrecalc {

namespace {

TAllele* recessive_of_locus(TAlleleDB* alleles, const TAllele* allele) {
    if (alleles == nullptr || allele == nullptr) return nullptr;
    const int locus = allele->locus_number;
    if (locus < 0 || locus >= alleles->count()) return nullptr;
    TLocus& l = *(*alleles)[locus];
    return l.count() > 0 ? l[0] : nullptr;
}

// A pass is kept when the haplotype cut to the previous loci is one the
// previous estimate gave more than the threshold.
bool allowed(const TPopHaplotype& full, const int* mask, TPopHaploDB& previous, TPopHaplotype& cut,
             const double& threshold) {
    cut.build_sub_haplotype(mask, full);
    const TPopHaplotype* found = previous.find(cut);
    return found != nullptr && found->freq > threshold;
}

}  // namespace

void TPhenotype::build_compatible_genotypes(TPopHaploDB& previous, const int* mask, TPopHaploDB& db,
                                            TAlleleDB* alleles, const int& recessive, const double& threshold) {
    if (hapl1 == nullptr || hapl2 == nullptr) return;
    const long L = hapl1->alleles.count();
    std::vector<long> het;
    for (long l = 0; l < L; ++l)
        if (hapl1->alleles[l] != hapl2->alleles[l]) het.push_back(l);
    const long m = static_cast<long>(het.size());
    num_het_loci = static_cast<int>(m);
    single_genotype = m == 0 && recessive == 0 ? 1 : 0;
    const bool recessive_mode = recessive != 0 && m < L;
    // The pass count must fit a 64-bit count.
    if ((recessive_mode && L > 62) || (!recessive_mode && m > 63)) {
        E.error(ERROR, "TPhenotype::build_compatible_genotypes()", 114);
        return;
    }
    const std::int64_t passes = recessive_mode ? (std::int64_t{1} << L) : m < 2 ? 1 : (std::int64_t{1} << (m - 1));
    std::vector<int> digits(static_cast<std::size_t>(L + 6), 0);

    TPopHaplotype t1(*hapl1);
    TPopHaplotype t2(*hapl2);
    TPopHaplotype cut(L + 1);
    // Phase passes never repeat a pair (see build_genotypes).
    const bool may_repeat = recessive_mode || genotypes.count() > 0;
    num_genotypes = 0;
    for (std::int64_t pass = 0; pass < passes; ++pass) {
        for (long l = 0; l < L; ++l) {
            t1.alleles[l] = hapl1->alleles[l];
            t2.alleles[l] = hapl2->alleles[l];
        }
        t1.recessive_subst = 0;
        t2.recessive_subst = 0;
        if (!recessive_mode) {
            for (long i = 1; i < m; ++i)
                if (digits[static_cast<std::size_t>(i - 1)] == 1) std::swap(t1.alleles[het[i]], t2.alleles[het[i]]);
        } else {
            for (long l = 0; l < L; ++l) {
                if (digits[static_cast<std::size_t>(l)] != 1) continue;
                TAllele* a = t1.alleles[l];
                TAllele* b = t2.alleles[l];
                if (a != b) {
                    std::swap(t1.alleles[l], t2.alleles[l]);
                } else if (a != recessive_of_locus(alleles, a)) {
                    t2.alleles[l] = recessive_of_locus(alleles, a);
                    t2.recessive_subst = 1;
                }
            }
        }
        binary_inc(digits.data(), static_cast<int>(L));
        if (!allowed(t1, mask, previous, cut, threshold) || !allowed(t2, mask, previous, cut, threshold)) continue;
        TPopHaplotype* e2 = db.insert(t2, 1.0);
        TPopHaplotype* e1 = db.insert(t1, 1.0);
        if (may_repeat && has_resolution(e1, e2)) continue;
        append_or_end(genotypes, new TGenotype{e1, e2, 0.0, 0.0}, "TPhenotype::build_compatible_genotypes()");
        ++num_genotypes;
    }
}

}  // namespace ombrecalc
