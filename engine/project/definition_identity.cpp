#include "project/definition_identity.h"

#include <algorithm>

#include "project/haplo_def.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ombrecalc {

namespace {

bool is_missing(const TAllele* x, char missing) { return x->name.length() == 1 && x->name.c_str()[0] == missing; }

// Spreads a hash over the buckets.
std::uint64_t mixed(std::uint64_t h) {
    h = (h ^ (h >> 31)) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
}

// The sum of a row's allele addresses: every locus has alleles of its own,
// so rows of the same alleles have the same sum whatever the order of the
// terms, and four loci are added at once.
class AddressSum {
public:
    void add(const TAllele* x) { _single += reinterpret_cast<std::uintptr_t>(x); }
    // Adds row[0 .. 3] when they are known[0 .. 3]; false, adding nothing,
    // otherwise.
    bool add_four_if_known(const TAllele* const* row, const TAllele* const* known) {
#if defined(__SSE2__)
        const auto* r = reinterpret_cast<const __m128i*>(row);
        const auto* k = reinterpret_cast<const __m128i*>(known);
        const __m128i r0 = _mm_loadu_si128(r), r1 = _mm_loadu_si128(r + 1);
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(r0, _mm_loadu_si128(k)),
                                           _mm_cmpeq_epi32(r1, _mm_loadu_si128(k + 1)));
        if (_mm_movemask_epi8(same) != 0xffff) return false;
        _lanes = _mm_add_epi64(_lanes, _mm_add_epi64(r0, r1));
#else
        if (row[0] != known[0] || row[1] != known[1] || row[2] != known[2] || row[3] != known[3]) return false;
        for (int i = 0; i < 4; ++i) add(row[i]);
#endif
        return true;
    }
    std::uint64_t value() const {
#if defined(__SSE2__)
        alignas(16) std::uint64_t lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _lanes);
        return _single + lanes[0] + lanes[1];
#else
        return _single;
#endif
    }

private:
    std::uint64_t _single = 0;
#if defined(__SSE2__)
    __m128i _lanes = _mm_setzero_si128();
#endif
};

}  // namespace

DefinitionIdentity::DefinitionIdentity(const Haplo_DB& list, const std::vector<int>& usable, char missing)
    : _list(list), _missing(missing) {
    classify(usable);
}

DefinitionIdentity::DefinitionIdentity(const Haplo_DB& list, const std::vector<double>& weights, char missing,
                                       const std::function<std::vector<int>(std::vector<double>)>& usable_of)
    : _list(list), _missing(missing) {
    const long n = list.count();
    const long L = n > 0 && list[0] != nullptr ? list[0]->alleles.count() : 0;
    const auto loci = static_cast<std::size_t>(L);
    std::vector<double> missingCopies(loci, 0.0);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(n), 0);
    // Definitions holding an allele other than missing data at every locus.
    std::vector<char> whole(static_cast<std::size_t>(n), 0);
    // The allele last found present at each locus: no missing data. It
    // starts as no allele at all, so that a null slot never passes for it.
    const TAllele unseen;
    std::vector<const TAllele*> present(loci, &unseen);
    for (long a = 0; a < n; ++a) {
        const HaploDef* def = list[a];
        if (def == nullptr) continue;
        const long count = def->alleles.count();
        const long reach = std::min(L, count);
        const TAllele* const* row = def->alleles.data();
        const double weight = weights[static_cast<std::size_t>(a)];
        bool complete = count >= L;
        AddressSum sum;
        auto visit = [&](long l) {
            const TAllele* x = row[l];
            const TAllele*& known = present[static_cast<std::size_t>(l)];
            if (x != known) {
                if (x == nullptr) {
                    complete = false;
                    return;
                }
                if (is_missing(x, missing)) {
                    missingCopies[static_cast<std::size_t>(l)] += weight;
                    complete = false;
                    return;
                }
                known = x;
            }
            sum.add(x);
        };
        // Mostly the alleles last seen at the loci: four at a time, one by
        // one only where one of the four is another.
        long l = 0;
        for (; l + 4 <= reach; l += 4)
            if (!sum.add_four_if_known(row + l, present.data() + l))
                for (long m = l; m < l + 4; ++m) visit(m);
        for (; l < reach; ++l) visit(l);
        sums[static_cast<std::size_t>(a)] = sum.value();
        whole[static_cast<std::size_t>(a)] = complete ? 1 : 0;
    }
    const std::vector<int> usable = usable_of(std::move(missingCopies));
    const bool everyLocus = L > 0 && usable.size() >= loci &&
                            std::all_of(usable.begin(), usable.begin() + L, [](int u) { return u != 0; });
    if (!everyLocus) {
        classify(usable);
        return;
    }
    for (long m = 0; m < L; ++m) _loci.push_back(m);
    _group.assign(static_cast<std::size_t>(n), 0);
    _hasMissing.assign(static_cast<std::size_t>(n), 0);
    Heads heads;
    heads.reserve(static_cast<std::size_t>(n));
    for (long a = 0; a < n; ++a)
        place(a, mixed(sums[static_cast<std::size_t>(a)]), whole[static_cast<std::size_t>(a)] == 0, heads);
}

void DefinitionIdentity::classify(const std::vector<int>& usable) {
    const Haplo_DB& list = _list;
    const char missing = _missing;
    const long n = list.count();
    const long L = n > 0 && list[0] != nullptr ? list[0]->alleles.count() : 0;
    for (long l = 0; l < L && l < static_cast<long>(usable.size()); ++l)
        if (usable[static_cast<std::size_t>(l)] != 0) _loci.push_back(l);
    _group.assign(static_cast<std::size_t>(n), 0);
    _hasMissing.assign(static_cast<std::size_t>(n), 0);
    // Heads of the classes by hash; a hash shared by different alleles
    // holds several heads.
    Heads heads;
    heads.reserve(static_cast<std::size_t>(n));
    // Starts as no allele at all, so that a null slot never passes for the
    // one last seen.
    const TAllele unseen;
    std::vector<const TAllele*> present(static_cast<std::size_t>(L > 0 ? L : 0), &unseen);
    // The usable loci are mostly every locus: then they are walked as a
    // range, without the list of positions.
    const bool range = !_loci.empty() && _loci.back() - _loci.front() + 1 == static_cast<long>(_loci.size());
    for (long a = 0; a < n; ++a) {
        // The hash only sorts definitions into buckets; the classes come
        // from the exact compare, so any mix of the alleles serves.
        std::uint64_t h = 0x9e3779b97f4a7c15ULL;
        bool missingHere = false;
        const HaploDef* def = list[a];
        const long count = def != nullptr ? def->alleles.count() : 0;
        const TAllele* const* row = def != nullptr ? def->alleles.data() : nullptr;
        // The allele last found present at the locus is no missing data.
        auto present_here = [&](const TAllele* x, long l) {
            if (x == nullptr) return false;
            const TAllele*& known = present[static_cast<std::size_t>(l)];
            if (x != known) {
                if (is_missing(x, missing)) return false;
                known = x;
            }
            return true;
        };
        if (range && _loci.back() < count) {
            for (long l = _loci.front(), end = _loci.back() + 1; l < end; ++l) {
                const TAllele* x = row[l];
                if (x != present[static_cast<std::size_t>(l)] && !present_here(x, l)) {
                    missingHere = true;
                    break;
                }
                h = ((h << 5) | (h >> 59)) ^ reinterpret_cast<std::uintptr_t>(x);
            }
        } else {
            for (long l : _loci) {
                const TAllele* x = l < count ? row[l] : nullptr;
                if (!present_here(x, l)) {
                    missingHere = true;
                    break;
                }
                h = ((h << 5) | (h >> 59)) ^ reinterpret_cast<std::uintptr_t>(x);
            }
        }
        place(a, mixed(h), missingHere, heads);
    }
}

void DefinitionIdentity::place(long a, std::uint64_t hash, bool missingHere, Heads& heads) {
    _group[static_cast<std::size_t>(a)] = a;
    if (missingHere) {
        _hasMissing[static_cast<std::size_t>(a)] = 1;
        ++_incomplete;
        ++_groups;
        return;
    }
    std::vector<long>& bucket = heads[hash];
    for (long head : bucket)
        if (alleles_equal(head, a)) {
            _group[static_cast<std::size_t>(a)] = head;
            return;
        }
    bucket.push_back(a);
    ++_groups;
}

const TAllele* DefinitionIdentity::allele(long a, long l) const {
    const HaploDef* def = _list[a];
    if (def == nullptr || l >= def->alleles.count()) return nullptr;
    const TAllele* x = def->alleles[l];
    if (x == nullptr || is_missing(x, _missing)) return nullptr;
    return x;
}

bool DefinitionIdentity::alleles_equal(long a, long b) const {
    for (long l : _loci)
        if (_list[a]->alleles[l] != _list[b]->alleles[l]) return false;
    return true;
}

bool DefinitionIdentity::same(long a, long b) const {
    if (a == b) return true;
    if (!_hasMissing[static_cast<std::size_t>(a)] && !_hasMissing[static_cast<std::size_t>(b)])
        return _group[static_cast<std::size_t>(a)] == _group[static_cast<std::size_t>(b)];
    for (long l : _loci) {
        const TAllele* x = allele(a, l);
        const TAllele* y = allele(b, l);
        if (x != nullptr && y != nullptr && x != y) return false;
    }
    return true;
}

}  // namespace ombrecalc
