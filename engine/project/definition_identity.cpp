#include "project/definition_identity.h"

#include <unordered_map>

#include "project/haplo_def.h"

namespace ombrecalc {

DefinitionIdentity::DefinitionIdentity(const Haplo_DB& list, const std::vector<int>& usable, char missing)
    : _list(list), _missing(missing) {
    const long n = list.count();
    const long L = n > 0 && list[0] != nullptr ? list[0]->alleles.count() : 0;
    for (long l = 0; l < L && l < static_cast<long>(usable.size()); ++l)
        if (usable[static_cast<std::size_t>(l)] != 0) _loci.push_back(l);
    _group.assign(static_cast<std::size_t>(n), 0);
    _hasMissing.assign(static_cast<std::size_t>(n), 0);
    // Heads of the classes by hash; a hash shared by different alleles
    // holds several heads.
    std::unordered_map<std::uint64_t, std::vector<long>> heads;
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
                if (x->name.length() == 1 && x->name.c_str()[0] == missing) return false;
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
        h = (h ^ (h >> 31)) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
        _group[static_cast<std::size_t>(a)] = a;
        if (missingHere) {
            _hasMissing[static_cast<std::size_t>(a)] = 1;
            ++_incomplete;
            ++_groups;
            continue;
        }
        std::vector<long>& bucket = heads[h];
        bool found = false;
        for (long head : bucket)
            if (alleles_equal(head, a)) {
                _group[static_cast<std::size_t>(a)] = head;
                found = true;
                break;
            }
        if (!found) {
            bucket.push_back(a);
            ++_groups;
        }
    }
}

const TAllele* DefinitionIdentity::allele(long a, long l) const {
    const HaploDef* def = _list[a];
    if (def == nullptr || l >= def->alleles.count()) return nullptr;
    const TAllele* x = def->alleles[l];
    if (x == nullptr || (x->name.length() == 1 && x->name.c_str()[0] == _missing)) return nullptr;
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
