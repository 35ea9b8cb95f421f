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
    for (long a = 0; a < n; ++a) {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL;
        bool missingHere = false;
        for (long l : _loci) {
            const TAllele* x = allele(a, l);
            if (x == nullptr) {
                missingHere = true;
                break;
            }
            h ^= reinterpret_cast<std::uintptr_t>(x) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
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
