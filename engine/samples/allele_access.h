#ifndef OMBRECALC_ALLELE_ACCESS_H
#define OMBRECALC_ALLELE_ACCESS_H

#include <cstring>

#include "haplotypes/pop_haplotype.h"
#include "project/allele_db.h"
#include "project/haplo_def.h"

namespace ombrecalc {

// The allele of a haplotype definition or a gene copy at a locus; null
// when it has none there.
inline const TAllele* allele_at(const HaploDef* def, long locus) {
    return def != nullptr && locus >= 0 && locus < def->alleles.count() ? def->alleles[locus] : nullptr;
}
inline const TAllele* allele_at(const TPopHaplotype* copy, long locus) {
    return copy != nullptr && locus >= 0 && locus < copy->alleles.count() ? copy->alleles[locus] : nullptr;
}

// An allele named by the missing-data character alone.
inline bool is_missing_name(const my_string& name, char missing) {
    return name.length() == 1 && name.c_str()[0] == missing;
}

// The DNA ambiguity codes, which name no base.
inline bool is_dna_ambiguity_name(const my_string& name) {
    return name.length() == 1 && std::strchr("NRYMKSWHBVD", name.c_str()[0]) != nullptr;
}

}  // namespace ombrecalc

#endif
