#ifndef OMBRECALC_ALLELE_ACCESS_H
#define OMBRECALC_ALLELE_ACCESS_H

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (name.length() != 1) return false;
    switch (name.c_str()[0]) {
        case 'N': case 'R': case 'Y': case 'M': case 'K': case 'S':
        case 'W': case 'H': case 'B': case 'V': case 'D':
        case '\0':  // the end of the list of codes, which a search of it finds too
            return true;
        default: return false;
    }
}

// Whether a[0 .. 3] are b[0 .. 3], pointer by pointer: the scans of allele
// rows, which mostly hold the alleles of another row.
inline bool same_four(const TAllele* const* a, const TAllele* const* b) {
#if defined(__SSE2__)
    const auto* x = reinterpret_cast<const __m128i*>(a);
    const auto* y = reinterpret_cast<const __m128i*>(b);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(x), _mm_loadu_si128(y)),
                                       _mm_cmpeq_epi32(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1)));
    return _mm_movemask_epi8(same) == 0xffff;
#else
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
#endif
}

// The alleles of the entries of a haplotype list at loci 0 .. L - 1, null
// where an entry's allele is missing data or its definition has fewer loci.
class EntryAlleles {
public:
    template <class List>
    EntryAlleles(const List& entries, long L, char missing)
        : loci(L), cells(static_cast<std::size_t>(entries.count() * L), nullptr) {
        for (long e = 0; e < entries.count(); ++e)
            for (long l = 0; l < L; ++l) {
                const TAllele* a = allele_at(entries[e]->haploDef, l);
                if (a != nullptr && !is_missing_name(a->name, missing)) cells[index(e, l)] = a;
            }
    }
    const TAllele* at(long entry, long locus) const { return cells[index(entry, locus)]; }

private:
    std::size_t index(long entry, long locus) const { return static_cast<std::size_t>(entry * loci + locus); }
    long loci;
    std::vector<const TAllele*> cells;
};

}  // namespace ombrecalc

#endif
