#include "project/definition_identity.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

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

// The definitions' alleles at the loci where two of them can differ (the
// usable loci holding two alleles or more), numbered per locus from 1, 0
// for missing data, a row of `width` numbers per definition; and those loci
// cut into blocks, every definition filed, for each block, under the hash of
// its numbers there when it has no missing data in the block, else among
// the block's definitions with missing data. Two identical definitions
// agree on every block where neither has missing data: the definitions
// identical to a, when a has a block without missing data, are among those
// filed with it under that block and those with missing data there.
struct DefinitionIdentity::Index {
    using Number = std::uint16_t;
    std::size_t width = 0;
    std::vector<Number> numbers;
    int blocks = 0;
    // Per block: the definitions without missing data there, by hash and
    // then position, each hash's run a bucket; where each bucket starts in
    // it (and its end); and the definitions with missing data there.
    std::vector<std::vector<int>> filed;
    std::vector<std::vector<int>> bucketStart;
    std::vector<std::vector<int>> missingIn;
    // The bucket of definition a in block k at a * blocks + k, -1 when it
    // has missing data there.
    std::vector<int> bucketOf;

    const Number* row(long a) const { return numbers.data() + static_cast<std::size_t>(a) * width; }
    // No locus where both have an allele and the alleles differ.
    bool compatible(long a, long b) const {
        const Number* x = row(a);
        const Number* y = row(b);
        for (std::size_t p = 0; p < width; p += 32) {
            const std::size_t end = std::min(width, p + 32);
            unsigned differ = 0;
            for (std::size_t q = p; q < end; ++q)
                differ |= static_cast<unsigned>(x[q] != y[q] && x[q] != 0 && y[q] != 0);
            if (differ != 0) return false;
        }
        return true;
    }
    // The block of a whose candidates are fewest by `size` (a bucket's and
    // a block's missing list's sizes), -1 when a has missing data in every
    // block.
    int bucket_of(long a, int k) const {
        return bucketOf[static_cast<std::size_t>(a) * static_cast<std::size_t>(blocks) + static_cast<std::size_t>(k)];
    }
    template <class Size>
    int fewest(long a, const Size& size) const {
        int best = -1;
        std::size_t least = 0;
        for (int k = 0; k < blocks; ++k) {
            const int bucket = bucket_of(a, k);
            if (bucket < 0) continue;
            const std::size_t candidates = size(k, bucket);
            if (best < 0 || candidates < least) {
                best = k;
                least = candidates;
            }
        }
        return best;
    }
};

namespace {

// The numbers of one locus's alleles, missing data 0: a few looked up in
// turn, more in a map.
class LocusNumbers {
public:
    explicit LocusNumbers(char missing) : _missing(missing) {}
    // The allele's number, false when the locus has more alleles than a
    // number holds.
    bool number(const TAllele* x, std::uint32_t& to) {
        if (x == _last) {
            to = _lastNumber;
            return true;
        }
        std::uint32_t found = 0;
        if (x != nullptr && !find(x, found)) {
            found = is_missing(x, _missing) ? 0 : ++_alleles;
            if (_alleles > 0xffff) return false;
            if (_many.empty() && _few.size() < 16) {
                _few.emplace_back(x, found);
            } else {
                for (const auto& [allele, number] : _few) _many.emplace(allele, number);
                _few.clear();
                _many.emplace(x, found);
            }
        }
        _last = x;
        _lastNumber = found;
        to = found;
        return true;
    }
    std::uint32_t alleles() const { return _alleles; }

private:
    bool find(const TAllele* x, std::uint32_t& to) const {
        for (const auto& [allele, number] : _few)
            if (allele == x) {
                to = number;
                return true;
            }
        auto at = _many.find(x);
        if (at == _many.end()) return false;
        to = at->second;
        return true;
    }

    char _missing;
    const TAllele* _last = nullptr;
    std::uint32_t _lastNumber = 0;
    std::uint32_t _alleles = 0;
    std::vector<std::pair<const TAllele*, std::uint32_t>> _few;
    std::unordered_map<const TAllele*, std::uint32_t> _many;
};

}  // namespace

const DefinitionIdentity::Index* DefinitionIdentity::index() const {
    if (_indexTried) return _index.get();
    _indexTried = true;
    auto ix = std::make_shared<Index>();
    const long n = size();
    const std::size_t loci = _loci.size();
    // Every usable locus numbered, then only those with two alleles or more
    // kept, each row moved down in place.
    std::vector<Index::Number>& numbers = ix->numbers;
    numbers.resize(static_cast<std::size_t>(n) * loci);
    std::vector<LocusNumbers> perLocus(loci, LocusNumbers(_missing));
    for (long a = 0; a < n; ++a) {
        const HaploDef* def = _list[a];
        const long count = def != nullptr ? def->alleles.count() : 0;
        const TAllele* const* alleles = def != nullptr ? def->alleles.data() : nullptr;
        Index::Number* out = numbers.data() + static_cast<std::size_t>(a) * loci;
        for (std::size_t p = 0; p < loci; ++p) {
            const long l = _loci[p];
            std::uint32_t number = 0;
            if (!perLocus[p].number(l < count ? alleles[l] : nullptr, number)) return nullptr;
            out[p] = static_cast<Index::Number>(number);
        }
    }
    std::vector<std::size_t> kept;
    for (std::size_t p = 0; p < loci; ++p)
        if (perLocus[p].alleles() >= 2) kept.push_back(p);
    const std::size_t width = kept.size();
    ix->width = width;
    for (long a = 0; a < n; ++a) {
        const Index::Number* from = numbers.data() + static_cast<std::size_t>(a) * loci;
        Index::Number* to = numbers.data() + static_cast<std::size_t>(a) * width;
        for (std::size_t q = 0; q < width; ++q) to[q] = from[kept[q]];
    }
    numbers.resize(static_cast<std::size_t>(n) * width);
    numbers.shrink_to_fit();

    const int blocks = static_cast<int>(std::min<std::size_t>(width, 64));
    ix->blocks = blocks;
    ix->filed.resize(static_cast<std::size_t>(blocks));
    ix->bucketStart.resize(static_cast<std::size_t>(blocks));
    ix->missingIn.resize(static_cast<std::size_t>(blocks));
    ix->bucketOf.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(blocks), -1);
    std::vector<std::pair<std::uint64_t, int>> byHash;
    for (int k = 0; k < blocks; ++k) {
        const std::size_t begin = width * static_cast<std::size_t>(k) / static_cast<std::size_t>(blocks);
        const std::size_t end = width * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(blocks);
        byHash.clear();
        for (long a = 0; a < n; ++a) {
            const Index::Number* r = ix->row(a);
            std::uint64_t h = 0xcbf29ce484222325ULL;
            bool whole = true;
            for (std::size_t q = begin; q < end; ++q) {
                whole = whole && r[q] != 0;
                h = (h ^ r[q]) * 0x100000001b3ULL;
            }
            if (whole)
                byHash.emplace_back(mixed(h), static_cast<int>(a));
            else
                ix->missingIn[static_cast<std::size_t>(k)].push_back(static_cast<int>(a));
        }
        std::sort(byHash.begin(), byHash.end());
        std::vector<int>& filed = ix->filed[static_cast<std::size_t>(k)];
        std::vector<int>& starts = ix->bucketStart[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < byHash.size(); ++i) {
            if (i == 0 || byHash[i].first != byHash[i - 1].first) starts.push_back(static_cast<int>(i));
            filed.push_back(byHash[i].second);
            ix->bucketOf[static_cast<std::size_t>(byHash[i].second) * static_cast<std::size_t>(blocks) +
                         static_cast<std::size_t>(k)] = static_cast<int>(starts.size() - 1);
        }
        starts.push_back(static_cast<int>(byHash.size()));
    }
    _index = std::move(ix);
    return _index.get();
}

void DefinitionIdentity::classes(int* classOf) const {
    const long n = size();
    if (complete()) {
        for (long i = 0; i < n; ++i) classOf[i] = static_cast<int>(group(i));
        return;
    }
    const Index* ix = index();
    if (ix == nullptr) {
        definition_classes(n, [&](long i, long j) { return same(i, j); }, classOf);
        return;
    }
    // Each definition takes the class of the last earlier one identical to
    // it: its candidates from the last back, the first identical one ends
    // the search.
    for (long j = 0; j < n; ++j) {
        classOf[j] = static_cast<int>(j);
        const int k = ix->fewest(j, [&](int block, int bucket) {
            const std::vector<int>& starts = ix->bucketStart[static_cast<std::size_t>(block)];
            return static_cast<std::size_t>(starts[static_cast<std::size_t>(bucket) + 1] -
                                            starts[static_cast<std::size_t>(bucket)]) +
                   ix->missingIn[static_cast<std::size_t>(block)].size();
        });
        long found = -1;
        if (k < 0) {
            for (long i = j - 1; i >= 0 && found < 0; --i)
                if (ix->compatible(i, j)) found = i;
        } else {
            const std::vector<int>& filed = ix->filed[static_cast<std::size_t>(k)];
            const std::vector<int>& starts = ix->bucketStart[static_cast<std::size_t>(k)];
            const int bucket = ix->bucket_of(j, k);
            const int* first = filed.data() + starts[static_cast<std::size_t>(bucket)];
            const int* filedAt = std::lower_bound(first, filed.data() + starts[static_cast<std::size_t>(bucket) + 1],
                                                  static_cast<int>(j));
            const std::vector<int>& missing = ix->missingIn[static_cast<std::size_t>(k)];
            const int* missingAt =
                std::lower_bound(missing.data(), missing.data() + missing.size(), static_cast<int>(j));
            // Both lists in position order: walked back together.
            while (found < 0 && (filedAt != first || missingAt != missing.data())) {
                int i;
                if (missingAt == missing.data() || (filedAt != first && filedAt[-1] > missingAt[-1]))
                    i = *--filedAt;
                else
                    i = *--missingAt;
                if (ix->compatible(i, j)) found = i;
            }
        }
        if (found >= 0) classOf[j] = classOf[found];
    }
    // Then, class by class and member by member, a member found different
    // from an earlier one still in its class leaves with the first such
    // one (the class's head stays). A class's members are identical to one
    // another: at each locus they hold one allele or missing data, so the
    // earlier members a later one differs from are those holding another
    // allele where it has one.
    std::vector<std::vector<int>> members(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) members[static_cast<std::size_t>(classOf[i])].push_back(static_cast<int>(i));
    const std::size_t width = ix->width;
    std::vector<Index::Number> allele(width, 0);
    std::vector<int> holding(width, 0);
    std::vector<std::vector<int>> holders(width);
    std::vector<std::size_t> firstHolder(width, 0);
    std::vector<char> left(static_cast<std::size_t>(n), 0);
    std::vector<std::size_t> touched;
    auto join = [&](int member) {
        const Index::Number* r = ix->row(member);
        for (std::size_t p = 0; p < width; ++p) {
            if (r[p] == 0) continue;
            if (holding[p]++ == 0) {
                allele[p] = r[p];
                touched.push_back(p);
            }
            holders[p].push_back(member);
        }
    };
    for (long c = 0; c < n; ++c) {
        const std::vector<int>& m = members[static_cast<std::size_t>(c)];
        if (m.size() < 2) continue;
        join(m[0]);
        for (std::size_t x = 1; x < m.size(); ++x) {
            const int i = m[x];
            const Index::Number* r = ix->row(i);
            int first = -1;
            for (std::size_t p = 0; p < width; ++p) {
                if (r[p] == 0 || holding[p] == 0 || allele[p] == r[p]) continue;
                std::size_t& f = firstHolder[p];
                while (left[static_cast<std::size_t>(holders[p][f])]) ++f;
                if (first < 0 || holders[p][f] < first) first = holders[p][f];
            }
            if (first < 0) {
                join(i);
                continue;
            }
            classOf[i] = i;
            if (first == m[0]) continue;
            classOf[first] = first;
            left[static_cast<std::size_t>(first)] = 1;
            const Index::Number* gone = ix->row(first);
            for (std::size_t p = 0; p < width; ++p)
                if (gone[p] != 0) --holding[p];
        }
        for (std::size_t p : touched) {
            holding[p] = 0;
            holders[p].clear();
            firstHolder[p] = 0;
        }
        touched.clear();
    }
}

long DefinitionIdentity::head_count() const {
    const long n = size();
    if (complete()) return groups();
    const Index* ix = index();
    if (ix == nullptr) return head_classes(n, [&](long i, long j) { return same(i, j); });
    // Each head takes every definition identical to it not yet in a class.
    // The lists are copied and shed their members in classes as they are
    // walked.
    std::vector<std::vector<int>> filed = ix->filed;
    std::vector<std::vector<int>> bucketEnd(ix->bucketStart.size());
    for (std::size_t k = 0; k < ix->bucketStart.size(); ++k)
        bucketEnd[k].assign(ix->bucketStart[k].begin() + 1, ix->bucketStart[k].end());
    std::vector<std::vector<int>> missing = ix->missingIn;
    std::vector<int> rest(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) rest[static_cast<std::size_t>(i)] = static_cast<int>(i);
    std::vector<char> assigned(static_cast<std::size_t>(n), 0);
    // Walks [begin, end) of a list, keeping the definitions not in a class
    // and putting those identical to the head in its class; the new end.
    auto take = [&](int head, int* begin, int* end) {
        int* out = begin;
        for (int* at = begin; at != end; ++at) {
            const int j = *at;
            if (assigned[static_cast<std::size_t>(j)]) continue;
            if (ix->compatible(head, j)) {
                assigned[static_cast<std::size_t>(j)] = 1;
                continue;
            }
            *out++ = j;
        }
        return out;
    };
    long heads = 0;
    for (long i = 0; i < n; ++i) {
        if (assigned[static_cast<std::size_t>(i)]) continue;
        ++heads;
        assigned[static_cast<std::size_t>(i)] = 1;
        const int head = static_cast<int>(i);
        const int k = ix->fewest(i, [&](int block, int bucket) {
            const auto b = static_cast<std::size_t>(block);
            return static_cast<std::size_t>(bucketEnd[b][static_cast<std::size_t>(bucket)] -
                                            ix->bucketStart[b][static_cast<std::size_t>(bucket)]) +
                   missing[b].size();
        });
        if (k < 0) {
            const int* kept = take(head, rest.data(), rest.data() + rest.size());
            rest.resize(static_cast<std::size_t>(kept - rest.data()));
            continue;
        }
        const auto b = static_cast<std::size_t>(k);
        const auto bucket = static_cast<std::size_t>(ix->bucket_of(i, k));
        int* begin = filed[b].data() + ix->bucketStart[b][bucket];
        int& end = bucketEnd[b][bucket];
        end = static_cast<int>(take(head, begin, filed[b].data() + end) - filed[b].data());
        std::vector<int>& list = missing[b];
        list.resize(static_cast<std::size_t>(take(head, list.data(), list.data() + list.size()) - list.data()));
    }
    return heads;
}

}  // namespace ombrecalc
