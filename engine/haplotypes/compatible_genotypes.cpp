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
    Passes plan;
    if (!plan_passes(recessive, 63, "TPhenotype::build_compatible_genotypes()", plan)) return;
    const std::vector<long>& het = plan.het;
    const long m = static_cast<long>(het.size());
    const bool recessive_mode = plan.recessive;
    std::vector<int>& digits = plan.digits;

    TPopHaplotype t1(*hapl1);
    TPopHaplotype t2(*hapl2);
    TPopHaplotype cut(L + 1);
    t1.recessive_subst = 0;
    t2.recessive_subst = 0;
    // Phase passes never repeat a pair (see build_genotypes).
    const bool may_repeat = recessive_mode || genotypes.count() > 0;
    num_genotypes = 0;
    for (std::int64_t pass = 0; pass < plan.count; ++pass) {
        if (recessive_mode) {
            recessive_pass(digits, t1, t2, alleles, false);
        } else {
            for (long l = 0; l < L; ++l) {
                t1.alleles[l] = hapl1->alleles[l];
                t2.alleles[l] = hapl2->alleles[l];
            }
            for (long i = 1; i < m; ++i)
                if (digits[static_cast<std::size_t>(i - 1)] == 1) std::swap(t1.alleles[het[i]], t2.alleles[het[i]]);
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
