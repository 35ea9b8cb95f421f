#ifndef OMBRECALC_ALLELE_DB_H
#define OMBRECALC_ALLELE_DB_H

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "foundation/my_array_as_vector.h"
#include "foundation/my_string.h"
#include "project/frequency_row.h"

namespace ombrecalc {

// A record of values few objects of a kind ever get: absent until first
// written, read as a zeroed record while absent, copied with its owner.
// Thousands of loci then carry a pointer, not the values.
template <class Record>
class OnDemand {
public:
    OnDemand() = default;
    OnDemand(const OnDemand& other) { *this = other; }
    OnDemand& operator=(const OnDemand& other) {
        if (this == &other) return *this;
        if (!other._record)
            _record.reset();
        else if (_record)
            *_record = *other._record;
        else
            _record = std::make_unique<Record>(*other._record);
        return *this;
    }

    const Record& get() const { return _record ? *_record : none; }
    // The record, made zeroed on first use.
    Record& make() {
        if (!_record) _record = std::make_unique<Record>();
        return *_record;
    }
    bool made() const { return _record != nullptr; }

private:
    static constexpr Record none{};
    std::unique_ptr<Record> _record;
};

// One allele of one locus. Everything that carries the allele points at this
// object, so alleles compare by identity.
class TAllele {
public:
    TAllele() = default;
    TAllele(const TAllele& other) { *this = other; }
    TAllele& operator=(const TAllele& other);

    // Alleles come and go by the thousand with every project: outside the
    // sanitizer builds they are carved from blocks kept for the process, not
    // asked of the heap one by one.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    my_string name;
    // The sum of the weights with which the allele was entered.
    double total = 0.0;
    // The requested locus index it was made for.
    int locus_number = 0;
    // 0 for an allele the current computation does not select.
    int selected = 1;
    // Its locus in the full data while it sits in a haplotype cut to some
    // loci.
    int locus_position = 0;
    // Its relative frequency in the sample that last computed it.
    double frequency = 0.0;
    // Per sample (by sample index) and per group, each absent until made;
    // each keeps its own length.
    FrequencyRow pop_freqs;
    FrequencyRow group_freqs;

    // The length every per-sample or per-group array was last made with.
    static int numPop;
    static int numGroup;
};

std::ostream& operator<<(std::ostream& out, const TAllele& allele);

// What the locus-by-locus AMOVA and the selection scan leave at a locus.
struct LocusResults {
    // Four variance components, the total variance, then FIS, FST, FSC,
    // FCT and FIT.
    double amova[10] = {};
    // The mean within-sample and the mean within-group gene diversity.
    double meanHetWithinSamples = 0.0;
    double meanHetWithinGroups = 0.0;
};

// The first slots of a locus, laid out before its array.
struct TLocusSlots {
    static constexpr long room = 6;
    TAllele* first[room];
};

// One locus: its alleles in the order they were entered; an allele's
// position is its index for every user.
class TLocus : private TLocusSlots, public MY_TIArrayAsVector<TAllele> {
public:
    // Room for six alleles in the locus itself: nearly every locus gets a
    // second one, few a seventh, and a database makes thousands of loci.
    TLocus() : MY_TIArrayAsVector<TAllele>(first, TLocusSlots::room, 5) {}
    TLocus(const TLocus&) = delete;
    TLocus& operator=(const TLocus& other);
    // The slots may be the locus's own: loci do not exchange them.
    void swap(TLocus&) = delete;

    // A database makes one locus per site, thousands per project: carved
    // from blocks as the alleles are.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    int get_allele_index(const TAllele* allele) const;
    // The position of the first allele of that name, or -1.
    long find_allele_index(std::string_view name) const {
        TAllele* const* alleles = data();
        const long n = count();
        if (name.size() == 1) {
            const char c = name[0];
            for (long a = 0; a < n; ++a)
                if (alleles[a]->name.length() == 1 && alleles[a]->name.c_str()[0] == c) return a;
            return -1;
        }
        for (long a = 0; a < n; ++a) {
            const my_string& other = alleles[a]->name;
            if (std::string_view(other.c_str(), static_cast<std::size_t>(other.length())) == name) return a;
        }
        return -1;
    }
    // The first allele of that name, or null.
    TAllele* find_allele_by_name(const my_string& name) const;
    // Sequence data look up one character per locus, millions of times a
    // run.
    TAllele* find_allele_by_name(std::string_view name) const {
        const long a = find_allele_index(name);
        return a < 0 ? nullptr : data()[a];
    }
    // 1 with more than three alleles, or three none of which is the
    // missing-data character alone; else 0.
    int is_polymorph(char missing) const;

    my_string name;
    // Only the locus-by-locus AMOVA and the selection scan write them.
    OnDemand<LocusResults> results;
};

// The alleles of a project (or of the whole process), locus by locus. It
// owns its loci, each locus its alleles.
class TAlleleDB : public MY_TIArrayAsVector<TLocus> {
public:
    // Room for `room` loci, growing by 100.
    explicit TAlleleDB(long room = 11) : MY_TIArrayAsVector<TLocus>(room - 1, 100) {
        not_found.name = "Allele not found";
    }
    TAlleleDB(const TAlleleDB&) = delete;
    TAlleleDB& operator=(const TAlleleDB& other);

    // Enters one occurrence of the allele at the locus, adding the weight to
    // its total; loci up to the requested one are made first, each named
    // "Locus " and its index. The allele's position in its locus.
    int InsertAllPos(const int& locus, const my_string& name, double weight);
    int InsertAllPos(const int& locus, const my_string& name, double& weight, const int& extra);
    int InsertAllPos(int locus, std::string_view name, double weight);
    // The same entry; the allele itself, or null for a negative locus.
    TAllele* enter(int locus, std::string_view name, double weight) {
        if (locus >= 0 && locus < count())
            if (TAllele* allele = data()[locus]->find_allele_by_name(name)) {
                allele->total += weight;
                return allele;
            }
        return enter_slowly(locus, name, weight);
    }

    // The missing loci up to that index, each named "Locus " and its index,
    // in one step: what entering at each of them in turn would make.
    void make_loci_up_to(int locus);

    // Zeroed per-sample (per-group) arrays of n values for every allele.
    void create_pop_freq_vector(const int& n);
    void create_group_freq_vector(const int& n);
    void reset_all_pop_freqs();
    // Deletes every locus.
    void destroy();
    // The two databases exchange their loci (and alleles, which keep their
    // addresses).
    void swap(TAlleleDB& other) noexcept;
    // Deletes every locus and makes room for n + 1.
    void resize(const int& n);

    // The allele pointers get when a locus holds no such allele; no
    // operation returns it as a found allele.
    TAllele not_found;
    // Set once the recessive allele has been entered at every locus.
    int recessive_registered = 0;

private:
    // The values the alleles' rows were last made in, one block for every
    // allele; its alleles go before it does, or are made new rows.
    std::unique_ptr<double[]> pop_block;
    std::unique_ptr<double[]> group_block;
    // Rows of n zeros in a new block for every allele; the old block goes.
    void make_rows(int n, FrequencyRow TAllele::*rows, std::unique_ptr<double[]>& block, int& length,
                   const char* where);
    // enter() where the locus lacks the allele: the loci made and the
    // allele appended.
    TAllele* enter_slowly(int locus, std::string_view name, double weight);
    // A new allele of that name appended to the locus.
    TAllele* append_allele(int locus, std::string_view name, double weight);
};

}  // namespace ombrecalc

#endif
