/*
 * Holds multi-locus haplotypes as ordered lists of shared allele pointers, and a database that
 * stores one copy per distinct haplotype with its frequency. Inserting looks the haplotype up and
 * either adds weight to the stored entry or appends a copy. The lookup runs through the list or,
 * once index_search has been switched on, through a hash table that keeps its own copy of the
 * allele tuples. Operations that replace or remove entries switch that index off, and the caller
 * has to switch it on again. Standard deviations over replicates take two steps:
 * sums_hapl_frequencies gathers sums, then calc_sd turns them into deviations.
 */
#include "haplotypes/pop_haplotype.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "foundation/random_numbers.h"

namespace ombrecalc {

namespace {

constexpr long allele_growth = 50;

// An empty non-owning allele list with room for `room` alleles.
void renew_allele_list(MY_TIArrayAsVector<TAllele>& alleles, long room) {
    // A list with room enough is only emptied (it owns nothing).
    if (!alleles.owns() && alleles.capacity() >= room) {
        alleles.Flush();
        return;
    }
    // The array takes its highest index rather than its size, hence room - 1; room must be at
    // least 1.
    alleles.MY_TIArrayAsVector<TAllele>::operator=(MY_TIArrayAsVector<TAllele>(room - 1, allele_growth));
    if (alleles.capacity() < room) array_detail::out_of_memory("TPopHaplotype: allele list");
}

void add_allele(MY_TIArrayAsVector<TAllele>& alleles, TAllele* allele) {
    append_or_end(alleles, allele, "TPopHaplotype: allele list");
}

// A null allele reads as an empty name, so comparing and printing need no check of their own.
const char* allele_name(const TAllele* allele) { return allele == nullptr ? "" : allele->name.c_str(); }

}  // namespace

TPopHaplotype::TPopHaplotype() : TPopHaplotype(10) {}

TPopHaplotype::TPopHaplotype(long loci) : name("UNKNOWN"), alleles(loci < 1 ? 0 : loci - 1, allele_growth) {
    // The alleles belong elsewhere and are shared between haplotypes; an owning list would delete
    // them along with the first haplotype to go.
    alleles.set_owns(false);
}

TPopHaplotype::TPopHaplotype(const TPopHaplotype& other)
    : name(other.name),
      freq(other.freq),
      old_freq(other.old_freq),
      sd_freq(other.sd_freq),
      sum_freq(other.sum_freq),
      alleles(other.alleles.count(), allele_growth),
      locus_separator(other.locus_separator),
      recessive_subst(other.recessive_subst),
      inbred_share(other.inbred_share),
      matched(other.matched),
      out_number(other.out_number) {
    alleles.set_owns(false);
    const long n = other.alleles.count();
    // The loop below writes by index, so the room has to be there beforehand.
    if (alleles.capacity() < n + 1) array_detail::out_of_memory("TPopHaplotype: allele list");
    TAllele* const* source = other.alleles.data();
    for (long l = 0; l < n; ++l) alleles[l] = source[l];  // within the room: each write counts the slot
}

// Copies the name, the frequencies and the separator and empties the allele list; the caller fills
// the list and deals with the remaining fields. The source must be another object, or its alleles
// would be gone before they are read.
void TPopHaplotype::take_fields(const TPopHaplotype& src, long room) {
    name = src.name;
    freq = src.freq;
    old_freq = src.old_freq;
    sd_freq = src.sd_freq;
    sum_freq = src.sum_freq;
    locus_separator = src.locus_separator;
    renew_allele_list(alleles, room);
}

TPopHaplotype& TPopHaplotype::operator=(const TPopHaplotype& other) {
    if (this == &other) return *this;
    take_fields(other, other.alleles.count() + 1);
    recessive_subst = other.recessive_subst;
    inbred_share = other.inbred_share;
    matched = other.matched;
    out_number = other.out_number;
    for (long l = 0; l < other.alleles.count(); ++l) add_allele(alleles, other.alleles[l]);
    return *this;
}

// Compares allele pointers position by position; names, frequencies and flags play no part. The
// same alleles in another order are a different haplotype.
int TPopHaplotype::operator==(const TPopHaplotype& other) const {
    const long n = alleles.count();
    if (n != other.alleles.count()) return 0;
    TAllele* const* a = alleles.data();
    TAllele* const* b = other.alleles.data();
    for (long l = 0; l < n; ++l)
        if (a[l] != b[l]) return 0;
    return 1;
}

// Orders by allele names, byte by byte, and the first differing locus decides. The loop runs over
// the other haplotype's loci, so this one needs at least as many.
int TPopHaplotype::operator<(const TPopHaplotype& other) const {
    for (long l = 0; l < other.alleles.count(); ++l) {
        int c = std::strcmp(allele_name(alleles[l]), allele_name(other.alleles[l]));
        if (c != 0) return c < 0 ? 1 : 0;
    }
    return 0;
}

TPopHaplotype& TPopHaplotype::copy_restricted_hapl(const int* loci, const TPopHaplotype& src) {
    const TPopHaplotype source(src);  // src may be this haplotype
    take_fields(source, source.alleles.count() + 1);
    // Element 0 is the length and positions start at element 1: {2, 3, 1} takes position 3, then
    // position 1. Each position must exist in the source.
    for (int i = 1; i <= loci[0]; ++i) add_allele(alleles, source.alleles[loci[i]]);
    return *this;
}

TPopHaplotype& TPopHaplotype::build_sub_haplotype(const int* mask, const TPopHaplotype& src) {
    const TPopHaplotype source(src);
    take_fields(source, source.alleles.count() + 1);
    for (long j = 0; j < source.alleles.count(); ++j) {
        TAllele* allele = source.alleles[j];
        // The mask goes by the allele's locus number, not by its place in this list, so it still
        // fits a haplotype that was cut before. Null alleles are dropped.
        if (allele == nullptr || mask[allele->locus_number] == 0) continue;
        // This writes to the shared allele, so each haplotype that holds it sees the change. The
        // value is the place in the source, not in the shortened list.
        allele->locus_position = static_cast<int>(j);
        add_allele(alleles, allele);
    }
    return *this;
}

void TPopHaplotype::build_sampled_haplo(int number, TAllele* first, TAllele* second) {
    name = std::to_string(number).c_str();
    locus_separator = ' ';
    freq = old_freq = sd_freq = sum_freq = 0.0;
    renew_allele_list(alleles, 3);
    // Both alleles are added even when null, so the haplotype has exactly two positions.
    add_allele(alleles, first);
    add_allele(alleles, second);
}

std::ostream& operator<<(std::ostream& out, const TPopHaplotype& haplotype) {
    for (long l = 0; l < haplotype.alleles.count(); ++l) {
        out << allele_name(haplotype.alleles[l]);
        // The separator follows each allele, the last one included; a zero character means none.
        if (haplotype.locus_separator != '\0') out << haplotype.locus_separator;
    }
    return out;
}

TPopHaploDB::TPopHaploDB() : _haplotypes(9, 100) {}

TPopHaploDB::~TPopHaploDB() { empty(); }

void TPopHaploDB::destroy_haplotypes() { _haplotypes.Flush(); }

void TPopHaploDB::append_copy(const TPopHaplotype& h) {
    // The database keeps its own copy, so the argument may be a temporary.
    append_or_end(_haplotypes, new TPopHaplotype(h), "TPopHaploDB::insert()");
}

TPopHaploDB& TPopHaploDB::operator=(const TPopHaploDB& other) {
    if (this == &other) return *this;
    // The index describes the entries about to go, and append_copy does not update it. The
    // assigned database is left without an index.
    index_search(false);
    destroy_haplotypes();
    for (long i = 0; i < other.count(); ++i) append_copy(*other[i]);
    delete _ref;
    _ref = other._ref == nullptr ? nullptr : new TPopHaplotype(*other._ref);
    _marks = other._marks;
    return *this;
}

void TPopHaploDB::empty() {
    index_search(false);
    destroy_haplotypes();
    _marks.clear();
    delete _ref;
    _ref = nullptr;
}

TPopHaplotype* TPopHaploDB::find(const TPopHaplotype& h) const {
    if (_indexed) return index_find(h, tuple_hash(h));
    for (long i = 0; i < count(); ++i)
        if (*_haplotypes[i] == h) return _haplotypes[i];
    return nullptr;
}

TPopHaplotype* TPopHaploDB::insert(const TPopHaplotype& h, const double& weight) {
    return insert_hashed(h, _indexed ? tuple_hash(h) : 0, weight);
}

// The hash must be the one tuple_hash gives for h; without an index it is ignored. A haplotype
// already stored gains the weight, so inserting AC twice with weight 1 leaves one entry of
// frequency 2.
TPopHaplotype* TPopHaploDB::insert_hashed(const TPopHaplotype& h, std::uint64_t hash, const double& weight) {
    if (TPopHaplotype* stored = _indexed ? index_find(h, hash) : find(h)) {
        stored->freq += weight;
        return stored;
    }
    append_copy(h);
    TPopHaplotype* stored = _haplotypes[count() - 1];
    // The weight replaces the frequency copied from h.
    stored->freq = weight;
    if (_indexed) index_add(count() - 1, hash);
    return stored;
}

TPopHaplotype* TPopHaploDB::find_hashed(const TPopHaplotype& h, std::uint64_t hash) const {
    return _indexed ? index_find(h, hash) : find(h);
}

std::uint64_t TPopHaploDB::allele_hash(const TAllele* allele, long locus) {
    // Mixes in the locus, so the same pointer at two positions gives different terms. The hash
    // rests on memory addresses and so holds just within one run.
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(allele) + 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(locus + 1);
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A sum over the loci, so that changing one allele changes the hash by the
// difference of two terms.
std::uint64_t TPopHaploDB::tuple_hash(const TPopHaplotype& h) {
    std::uint64_t hash = 0;
    for (long l = 0; l < h.alleles.count(); ++l) hash += allele_hash(h.alleles[l], l);
    return hash;
}

// Clears the index and, if asked, rebuilds it from the current list. The index keeps copies of the
// allele tuples, so a stored haplotype whose alleles change while it is on has to be indexed
// again.
void TPopHaploDB::index_search(bool on) {
    _indexed = false;
    _slots.clear();
    _keys.clear();
    _keyStart.clear();
    _indexedCount = 0;
    if (!on) return;
    // Tuple i lies in _keys from _keyStart[i] up to _keyStart[i + 1], so the starts need a leading
    // 0.
    _keyStart.push_back(0);
    std::size_t slots = 64;
    while (slots < static_cast<std::size_t>(count()) * 2) slots *= 2;
    // The size is a power of two, which lets a mask stand in for a remainder, and at least twice
    // the entries: 100 haplotypes get 256 slots.
    _slots.assign(slots, Slot{0, 0});
    _indexed = true;
    for (long i = 0; i < count(); ++i) index_add(i, tuple_hash(*_haplotypes[i]));
}

void TPopHaploDB::index_key(const TPopHaplotype& h) {
    TAllele* const* a = h.alleles.data();
    _keys.insert(_keys.end(), a, a + h.alleles.count());
    _keyStart.push_back(static_cast<long>(_keys.size()));
}

void TPopHaploDB::index_add(long position, std::uint64_t hash) {
    // The tuple is stored the first time a position is added. When index_grow adds it again the
    // start is already there, and a second copy would shift the tuples after it. New positions
    // must therefore come in list order.
    if (static_cast<std::size_t>(position) + 1 >= _keyStart.size()) index_key(*_haplotypes[position]);
    // At most half the slots are filled, so a search always meets a free one and ends. With 64
    // slots the 33rd entry makes the table grow.
    if (static_cast<std::size_t>(_indexedCount + 1) * 2 > _slots.size()) index_grow();
    const std::size_t mask = _slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (_slots[at].position != 0) at = (at + 1) & mask;
    // Positions are stored plus one, so 0 can mark a free slot.
    _slots[at] = Slot{hash, position + 1};
    ++_indexedCount;
}

void TPopHaploDB::index_grow() {
    std::vector<Slot> old;
    old.swap(_slots);
    _slots.assign(old.size() * 2, Slot{0, 0});
    // index_add counts each entry afresh. The doubled table is at most a quarter full before the
    // new entry, so these calls do not grow it again.
    _indexedCount = 0;
    for (const Slot& slot : old)
        if (slot.position != 0) index_add(slot.position - 1, slot.hash);
}

// Of the stored haplotypes equal to h, the first in the list's order.
TPopHaplotype* TPopHaploDB::index_find(const TPopHaplotype& h, std::uint64_t hash) const {
    const std::size_t mask = _slots.size() - 1;
    const long n = h.alleles.count();
    TAllele* const* wanted = h.alleles.data();
    long first = 0;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask; _slots[at].position != 0; at = (at + 1) & mask) {
        const Slot& slot = _slots[at];
        // Compares the cheap hash first and skips entries later in the list than a match already
        // found. The walk goes on after a match because slot order need not follow list order.
        if (slot.hash != hash || (first != 0 && slot.position > first)) continue;
        const long start = _keyStart[static_cast<std::size_t>(slot.position - 1)];
        // The lengths must agree before the tuples are compared, or the comparison would run into
        // the next tuple.
        if (_keyStart[static_cast<std::size_t>(slot.position)] - start != n) continue;
        const TAllele* const* key = _keys.data() + start;
        long l = 0;
        while (l < n && key[l] == wanted[l]) ++l;
        if (l == n) first = slot.position;
    }
    return first == 0 ? nullptr : _haplotypes[first - 1];
}

// Returns the first entry at which the running sum exceeds u. With frequencies 0.25 and 0.25 a
// draw of 0.3 gives the second, and 0.5 or more gives null. An entry of frequency 0 is not chosen.
TPopHaplotype* TPopHaploDB::select_haplotype(const double& u) const {
    double sum = 0.0;
    for (long i = 0; i < count(); ++i) {
        sum += _haplotypes[i]->freq;
        if (sum > u) return _haplotypes[i];
    }
    return nullptr;
}

void TPopHaploDB::reset_freq() {
    for (long i = 0; i < count(); ++i) _haplotypes[i]->freq = 0.0;
}

void TPopHaploDB::assign_rand_init_freq(const int& k) {
    long seed = 1;
    double sum = 0.0;
    for (long i = 0; i < count(); ++i) {
        TPopHaplotype& h = *_haplotypes[i];
        // Recessive substitutes start at weight 1 and use no random number; the others get 1 plus
        // up to k, so k = 9 gives 1 to 10. The seed is fixed, so the same list gets the same
        // start.
        h.freq = h.recessive_subst == 1 ? 1.0 : k * ran3(&seed) + 1.0;
        sum += h.freq;
    }
    for (long i = 0; i < count(); ++i) {
        TPopHaplotype& h = *_haplotypes[i];
        h.freq /= sum;
        h.old_freq = h.freq;
    }
}

void TPopHaploDB::sums_hapl_frequencies(TPopHaploDB& replicate, double threshold) {
    for (long i = 0; i < count(); ++i) {
        TPopHaplotype& h = *_haplotypes[i];
        TPopHaplotype* r = replicate.find(h);
        // A haplotype absent from the replicate adds nothing, which amounts to a frequency of 0,
        // since calc_sd divides by the full number of replicates.
        if (r == nullptr || !(h.freq > threshold)) continue;
        h.sum_freq += r->freq;
        // Until calc_sd runs, sd_freq holds the sum of squares.
        h.sd_freq += r->freq * r->freq;
    }
}

void TPopHaploDB::calc_sd(const int& n) {
    if (n <= 1) return;
    for (long i = 0; i < count(); ++i) {
        TPopHaplotype& h = *_haplotypes[i];
        if (!(h.freq > 0.0)) {
            h.sd_freq = 0.0;
            continue;
        }
        // Replicates of 0.2 and 0.4 have sum 0.6 and squares 0.2, so the variance is (0.2 - 0.18)
        // / 1 = 0.02 and the deviation about 0.141. Rounding can push it just below 0, which is
        // taken as 0. The result overwrites the sum of squares, so a second call would not repeat
        // it.
        double variance = (h.sd_freq - h.sum_freq * h.sum_freq / n) / (n - 1);
        h.sd_freq = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
}

void TPopHaploDB::cleanDB(double& threshold) {
    // Removing entries shifts the positions the index refers to.
    index_search(false);
    keep_if(_haplotypes, [&](const TPopHaplotype& h) { return !(h.freq < threshold); });
}

void TPopHaploDB::build_reference_haplotype(TAlleleDB* alleles, const char& missing) {
    if (alleles == nullptr) return;
    long loci = alleles->count();
    long polymorphic = 0;
    for (long l = 0; l < loci; ++l)
        if ((*alleles)[l]->count() > 1) ++polymorphic;
    // Without a polymorphic locus the former reference and marks stay as they are.
    if (polymorphic == 0) return;

    delete _ref;
    _ref = nullptr;
    _marks.clear();
    try {
        _ref = new TPopHaplotype(loci + 1);
        _marks.assign(static_cast<std::size_t>(loci), 0);
    } catch (const std::bad_alloc&) {
        // Reference and marks are dropped together, since print reads the marks whenever it has a
        // reference to expand from.
        delete _ref;
        _ref = nullptr;
        _marks.clear();
        E.error(MEMORY, "TPopHaploDB::build_reference_haplotype ()", 0);
        return;
    }
    _ref->locus_separator = count() > 0 ? _haplotypes[0]->locus_separator : ' ';
    const char missing_text[2] = {missing, '\0'};
    for (long l = 0; l < loci; ++l) {
        TLocus& locus = *(*alleles)[l];
        TAllele* reference = locus.count() > 0 ? locus[0] : nullptr;
        if (locus.count() > 1) {
            _marks[static_cast<std::size_t>(l)] = 1;
            // If the locus lists the missing-data allele first, the second one serves as
            // reference; the count checked above makes sure there is one.
            if (locus[0]->name == missing_text) reference = locus[1];
        }
        // One allele per locus, null where the locus has none, so that positions match the marks.
        add_allele(_ref->alleles, reference);
    }
}

void TPopHaploDB::print(std::ostream& out, int with_reference, double min_freq) {
    MY_TISArrayAsVector<TPopHaplotype> sorted(10, 10);
    // The list borrows the database's haplotypes; owning them would delete them at the end of the
    // call.
    sorted.set_owns(false);
    for (long i = 0; i < count(); ++i) append_or_end(sorted, _haplotypes[i], "TPopHaploDB::print()");
    int listed = 0;
    int unlisted = 0;
    for (long i = 0; i < sorted.count(); ++i) {
        TPopHaplotype& h = *sorted[i];
        if (!(h.freq > min_freq)) {
            // Haplotypes at or below the limit are not printed but numbered -1, -2 and so on,
            // apart from the printed ones, which count up from 1.
            h.out_number = -++unlisted;
            continue;
        }
        h.out_number = ++listed;
        out << h.out_number << '\t';
        // Loci dropped as monomorphic show the allele every haplotype has.
        long next = 0;
        bool expand = with_reference && _ref != nullptr && h.alleles.count() < _ref->alleles.count();
        long loci = expand ? _ref->alleles.count() : h.alleles.count();
        for (long l = 0; l < loci; ++l) {
            // The haplotype's own alleles are used up just at marked loci. With marks 1, 0, 1 a
            // two-allele haplotype fills loci 0 and 2, and locus 1 comes from the reference. It
            // must hold as many alleles as there are marks.
            const TAllele* allele = !expand || _marks[static_cast<std::size_t>(l)] ? h.alleles[next++] : _ref->alleles[l];
            out << allele_name(allele);
            if (h.locus_separator != '\0') out << h.locus_separator;
        }
        out << '\t' << h.freq << '\t' << h.sd_freq << '\n';
    }
}

}  // namespace ombrecalc
