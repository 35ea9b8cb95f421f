/*
 * Stores alleles locus by locus and sums the weights with which each was entered. An entry looks
 * the name up in its locus and adds to the total if it is there; otherwise missing loci are made
 * and a new allele is appended. Frequency rows are not held allele by allele: the database owns
 * one block per kind and each allele borrows a stretch of it, so blocks and alleles must be
 * replaced, swapped and destroyed in step. Since users hold allele addresses, copying a locus or
 * database makes alleles that are different from the originals.
 */
#include "project/allele_db.h"

#include <charconv>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "foundation/owned_append.h"
#include "foundation/record_pool.h"

namespace ombrecalc {

// Shared by every database in the process: whichever made its rows last sets the value.
int TAllele::numPop = 0;
int TAllele::numGroup = 0;

using AllelePool = RecordPool<TAllele, 256>;

// Paired with the delete below: a record taken from this pool has to go back to the same one.
void* TAllele::operator new(std::size_t size) { return AllelePool::take(size); }

void TAllele::operator delete(void* p, std::size_t size) noexcept { AllelePool::give(p, size); }

using LocusPool = RecordPool<TLocus, 128>;

void* TLocus::operator new(std::size_t size) { return LocusPool::take(size); }

void TLocus::operator delete(void* p, std::size_t size) noexcept { LocusPool::give(p, size); }

// The copy constructor runs this too, so a member added to the class must be added here or copies
// will lose it.
TAllele& TAllele::operator=(const TAllele& other) {
    if (this == &other) return *this;
    name = other.name;
    total = other.total;
    locus_number = other.locus_number;
    selected = other.selected;
    locus_position = other.locus_position;
    frequency = other.frequency;
    pop_freqs = other.pop_freqs;
    group_freqs = other.group_freqs;
    return *this;
}

std::ostream& operator<<(std::ostream& out, const TAllele& allele) { return out << allele.name; }

namespace {

// The view borrows the string's characters, so it is good only while the string lives unchanged.
std::string_view view(const my_string& s) { return {s.c_str(), static_cast<std::size_t>(s.length())}; }

}  // namespace

TLocus& TLocus::operator=(const TLocus& other) {
    name = other.name;
    // Flushing on self-assignment would delete the alleles about to be copied.
    if (this != &other) {
        Flush();
        for (long a = 0; a < other.count(); ++a) append_or_end(*this, new TAllele(*other[a]), "TLocus::operator=()");
    }
    results = other.results;
    return *this;
}

// Compares addresses: an allele of the same name from another database gives -1.
int TLocus::get_allele_index(const TAllele* allele) const {
    for (long a = 0; a < count(); ++a)
        if ((*this)[a] == allele) return static_cast<int>(a);
    return -1;
}

TAllele* TLocus::find_allele_by_name(const my_string& name) const { return find_allele_by_name(view(name)); }

int TLocus::is_polymorph(char missing) const {
    if (count() < 3) return 0;
    if (count() > 3) return 1;
    // Ends the character as a string so that only a name of exactly that one character matches:
    // with '?', the name "?" does and "?A" does not.
    const char text[2] = {missing, '\0'};
    for (long a = 0; a < 3; ++a)
        if ((*this)[a]->name == text) return 0;
    return 1;
}

TAlleleDB& TAlleleDB::operator=(const TAlleleDB& other) {
    if (this == &other) return *this;
    destroy();
    for (long l = 0; l < other.count(); ++l) {
        TLocus* locus = new TLocus();
        // The locus is appended before it is filled, so the database already owns it while its
        // alleles are copied.
        append_or_end(*this, locus, "TAlleleDB::operator=()");
        *locus = *other[l];
    }
    return *this;
}

void TAlleleDB::make_loci_up_to(int locus) {
    if (count() > locus) return;
    // The slots for all of them at once, in the steps the array grows by.
    const long steps = (locus + 1 - capacity() + delta() - 1) / (delta() > 0 ? delta() : 1);
    if (steps > 0 && delta() > 0 && !Reserve(capacity() + steps * delta()))
        array_detail::out_of_memory("TAlleleDB::InsertAllPos()");
    // "Locus " and the index, the index's digits counted up in place.
    char text[32] = "Locus ";
    char* const digits = text + 6;
    // The bound leaves two bytes free, one for the terminator, which to_chars does not write, and
    // one for a digit gained by a carry.
    char* end = std::to_chars(digits, text + sizeof text - 2, count()).ptr;
    *end = '\0';
    for (long l = count(); l <= locus; ++l) {
        TLocus* fresh = new TLocus();
        fresh->name = text;
        // Adds one to the decimal text for the next locus: 199 has its nines turned to zeros and
        // the 1 raised, giving 200.
        char* d = end;
        while (d > digits && d[-1] == '9') *--d = '0';
        if (d > digits) {
            ++d[-1];
        } else {
            // All digits were nines: 99 has become 00, which moves right by one to take a leading
            // 1 and read 100. The ranges overlap, hence memmove.
            std::memmove(digits + 1, digits, static_cast<std::size_t>(end - digits));
            *digits = '1';
            *++end = '\0';
        }
        // The slots are there: the locus goes in without a growth check.
        if (Add(fresh) == 0) {
            // The array did not take the locus, so it is still owned here.
            delete fresh;
            array_detail::out_of_memory("TAlleleDB::InsertAllPos()");
        }
    }
}

namespace {

// Names other than one character, kept out of the common path.
[[gnu::noinline]] void set_name(my_string& target, std::string_view name) {
    // A view need not end in a zero, so the name is copied and terminated first; up to 63
    // characters fit the stack buffer without a std::string.
    if (name.size() < 64) {
        char text[64];
        std::memcpy(text, name.data(), name.size());
        text[name.size()] = '\0';
        target = text;
    } else {
        target = std::string(name).c_str();
    }
}

}  // namespace

// Checks neither that the locus exists nor that the name is new; callers settle both first, or the
// index would leave the array or a name would be entered twice.
TAllele* TAlleleDB::append_allele(int locus, std::string_view name, double weight) {
    // Every member has its initial value: the record is not zeroed first.
    TAllele* allele = new TAllele;
    if (name.size() == 1 && name[0] != '\0')
        allele->name = name[0];
    else
        set_name(allele->name, name);
    allele->total = weight;
    allele->locus_number = locus;
    if (data()[locus]->Add(allele) == 0) {
        delete allele;
        array_detail::out_of_memory("TAlleleDB::InsertAllPos()");
    }
    return allele;
}

// enter() has looked for the allele already where the locus exists; a locus
// made here has no alleles yet.
TAllele* TAlleleDB::enter_slowly(int locus, std::string_view name, double weight) {
    if (locus < 0) return nullptr;
    if (locus >= count()) make_loci_up_to(locus);
    return append_allele(locus, name, weight);
}

// Entering A with weight 1, G, then A with weight 2 at one empty locus returns 0, 1, 0 and leaves
// A's total at 3.
int TAlleleDB::InsertAllPos(int locus, std::string_view name, double weight) {
    if (locus < 0) return -1;
    if (locus < count()) {
        TLocus& target = *data()[locus];
        const long a = target.find_allele_index(name);
        if (a >= 0) {
            target.data()[a]->total += weight;
            return static_cast<int>(a);
        }
    } else {
        make_loci_up_to(locus);
    }
    append_allele(locus, name, weight);
    return static_cast<int>(data()[locus]->count() - 1);
}

int TAlleleDB::InsertAllPos(const int& locus, const my_string& name, double weight) {
    return InsertAllPos(locus, view(name), weight);
}

// The weight is only read, though taken by reference, and the last argument has no effect.
int TAlleleDB::InsertAllPos(const int& locus, const my_string& name, double& weight, const int&) {
    return InsertAllPos(locus, view(name), weight);
}

void TAlleleDB::make_rows(int n, FrequencyRow TAllele::*rows, std::unique_ptr<double[]>& block, int& length,
                          const char* where) {
    // A negative n counts as no values: no block is made and the rows borrow nothing, yet length
    // still records n as given.
    const std::size_t width = n < 0 ? 0 : static_cast<std::size_t>(n);
    std::size_t alleles = 0;
    for (long l = 0; l < count(); ++l) alleles += static_cast<std::size_t>(data()[l]->count());
    std::unique_ptr<double[]> fresh;
    if (width > 0 && alleles > 0) {
        fresh.reset(new (std::nothrow) double[alleles * width]());
        if (!fresh) {
            // On failure every row is dropped before the error is reported, while the old block
            // and the recorded length stay.
            for (long l = 0; l < count(); ++l) {
                TLocus& locus = *data()[l];
                for (long a = 0; a < locus.count(); ++a) (locus.data()[a]->*rows).reset();
            }
            E.error(MEMORY, where, 0);
            return;
        }
    }
    // Hands out consecutive stretches in locus and allele order: three alleles of width 4 start at
    // 0, 4 and 8 of 12 values.
    double* next = fresh.get();
    for (long l = 0; l < count(); ++l) {
        TLocus& locus = *data()[l];
        for (long a = 0; a < locus.count(); ++a) {
            (locus.data()[a]->*rows).borrow(next, width);
            if (next != nullptr) next += width;
        }
    }
    // The old block is freed only now, when no row points into it any more.
    block = std::move(fresh);
    length = n;
}

void TAlleleDB::create_pop_freq_vector(const int& n) {
    make_rows(n, &TAllele::pop_freqs, pop_block, TAllele::numPop, "TAlleleDB::create_pop_freq_vector");
}

void TAlleleDB::create_group_freq_vector(const int& n) {
    make_rows(n, &TAllele::group_freqs, group_block, TAllele::numGroup, "TAlleleDB::create_group_freq_vector");
}

void TAlleleDB::reset_all_pop_freqs() {
    for (long l = 0; l < count(); ++l) {
        TLocus& locus = *(*this)[l];
        // Only the rows are dropped; pop_block and numPop keep what they had.
        for (long a = 0; a < locus.count(); ++a) locus[a]->pop_freqs.reset();
    }
}

void TAlleleDB::destroy() {
    // The alleles go first because their rows point into the blocks.
    Flush();
    pop_block.reset();
    group_block.reset();
}

void TAlleleDB::resize(const int& n) {
    long room = n < 0 ? 1 : static_cast<long>(n) + 1;
    // The constructor takes the highest index, not the size: n = 9 gives room 10 and index 9. The
    // capacity check below is how a failed allocation is noticed.
    MY_TIArrayAsVector<TLocus>::operator=(MY_TIArrayAsVector<TLocus>(room - 1, 100));
    if (capacity() < room) array_detail::out_of_memory("TAlleleDB::resize()");
}

void TAlleleDB::swap(TAlleleDB& other) noexcept {
    MY_TIArrayAsVector<TLocus>::swap(other);
    std::swap(recessive_registered, other.recessive_registered);
    // The blocks travel with the loci, since the alleles' rows point into them. not_found stays
    // behind, so its address still belongs to the same database.
    pop_block.swap(other.pop_block);
    group_block.swap(other.group_block);
}

}  // namespace ombrecalc
