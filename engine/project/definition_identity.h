#ifndef OMBRECALC_DEFINITION_IDENTITY_H
#define OMBRECALC_DEFINITION_IDENTITY_H

// Which haplotype definitions of a list are identical: at allele-identity
// distance 0 over the usable loci, a locus where either allele is missing
// data not counting. Found without a matrix of all pairs.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "project/allele_db.h"
#include "project/haplo_db.h"

namespace ombrecalc {

class DefinitionIdentity {
public:
    // The definitions of the list by position; the loci are those of the
    // first definition, of which usable[l] != 0 take part. A definition
    // without missing data at a usable locus is grouped with the others by a
    // hash of its alleles there and an exact compare; one with missing data
    // is compared allele by allele.
    DefinitionIdentity(const Haplo_DB& list, const std::vector<int>& usable, char missing);
    // The same with the usable loci found on the way: one walk over the
    // list sums each locus's missing-data gene copies (definition a
    // weighing weights[a], in list order, a null allele not counted),
    // usable_of turns these sums into the usable loci (one value per locus)
    // and the classes are found over those. When every locus is usable the
    // walk has found the classes' hashes already; otherwise the definitions
    // are walked again as above.
    DefinitionIdentity(const Haplo_DB& list, const std::vector<double>& weights, char missing,
                       const std::function<std::vector<int>(std::vector<double>)>& usable_of);

    long size() const { return static_cast<long>(_group.size()); }
    // Definitions a and b (list positions) at distance 0.
    bool same(long a, long b) const;
    // No definition has missing data at a usable locus: same() is then an
    // equivalence and group() its classes.
    bool complete() const { return _incomplete == 0; }
    // The first position of a's class; itself for a definition with missing
    // data.
    long group(long a) const { return _group[static_cast<std::size_t>(a)]; }
    long groups() const { return _groups; }

    // The classes definition_classes gives over same(), and the number
    // head_classes counts, both found without comparing every pair: the
    // definitions are filed by their alleles over blocks of the loci where
    // two of them can differ, and each is compared only with those that
    // share one of its blocks or have missing data there.
    void classes(int* classOf) const;
    long head_count() const;

private:
    using Heads = std::unordered_map<std::uint64_t, std::vector<long>>;
    // The classes over the usable loci, each definition walked for its
    // hash and missing data there.
    void classify(const std::vector<int>& usable);
    // Definition a into the class of its hash's head holding the same
    // alleles, or a class of its own.
    void place(long a, std::uint64_t hash, bool missingHere, Heads& heads);
    const TAllele* allele(long a, long l) const;
    bool alleles_equal(long a, long b) const;

    // The index behind classes() and head_count(), made on first use; none
    // when a locus holds too many alleles to number.
    struct Index;
    const Index* index() const;

    const Haplo_DB& _list;
    std::vector<long> _loci;
    char _missing;
    std::vector<long> _group;
    std::vector<char> _hasMissing;
    long _incomplete = 0;
    long _groups = 0;
    mutable std::shared_ptr<const Index> _index;
    mutable bool _indexTried = false;
};

// The number of classes of n definitions under the distance-0 relation
// `same`: each class headed by the first definition not yet in one, holding
// every later one identical to its head.
template <class Same>
long head_classes(long n, const Same& same) {
    std::vector<bool> assigned(static_cast<std::size_t>(n), false);
    long classes = 0;
    for (long i = 0; i < n; ++i) {
        if (assigned[static_cast<std::size_t>(i)]) continue;
        ++classes;
        assigned[static_cast<std::size_t>(i)] = true;
        for (long j = 0; j < n; ++j)
            if (!assigned[static_cast<std::size_t>(j)] && same(i, j)) assigned[static_cast<std::size_t>(j)] = true;
    }
    return classes;
}

// The class of every definition of n by the distance-0 relation `same` over
// positions (which need not be transitive): each takes the class of the
// last earlier definition identical to it, then pairs of one class found
// different both go back to their own. classOf[i] starts as i.
template <class Same>
void definition_classes(long n, const Same& same, int* classOf) {
    for (long i = 0; i < n; ++i) classOf[i] = static_cast<int>(i);
    for (long i = 0; i + 1 < n; ++i)
        for (long j = i + 1; j < n; ++j)
            if (same(i, j)) classOf[j] = classOf[i];
    for (long i = 1; i < n; ++i)
        for (long j = 0; j < i; ++j)
            if (classOf[j] == classOf[i] && !same(j, i)) {
                classOf[j] = static_cast<int>(j);
                classOf[i] = static_cast<int>(i);
            }
}

}  // namespace ombrecalc

#endif
