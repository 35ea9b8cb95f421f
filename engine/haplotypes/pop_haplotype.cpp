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
    alleles.MY_TIArrayAsVector<TAllele>::operator=(MY_TIArrayAsVector<TAllele>(room - 1, allele_growth));
    if (alleles.capacity() < room) array_detail::out_of_memory("TPopHaplotype: allele list");
}

void add_allele(MY_TIArrayAsVector<TAllele>& alleles, TAllele* allele) {
    append_or_end(alleles, allele, "TPopHaplotype: allele list");
}

const char* allele_name(const TAllele* allele) { return allele == nullptr ? "" : allele->name.c_str(); }

}  // namespace

TPopHaplotype::TPopHaplotype() : TPopHaplotype(10) {}

TPopHaplotype::TPopHaplotype(long loci) : name("UNKNOWN"), alleles(loci < 1 ? 0 : loci - 1, allele_growth) {
    alleles.set_owns(false);
}

TPopHaplotype::TPopHaplotype(const TPopHaplotype& other) : TPopHaplotype(other.alleles.count() + 1) {
    *this = other;
}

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

int TPopHaplotype::operator==(const TPopHaplotype& other) const {
    if (alleles.count() != other.alleles.count()) return 0;
    for (long l = 0; l < alleles.count(); ++l)
        if (alleles[l] != other.alleles[l]) return 0;
    return 1;
}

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
    for (int i = 1; i <= loci[0]; ++i) add_allele(alleles, source.alleles[loci[i]]);
    return *this;
}

TPopHaplotype& TPopHaplotype::build_sub_haplotype(const int* mask, const TPopHaplotype& src) {
    const TPopHaplotype source(src);
    take_fields(source, source.alleles.count() + 1);
    for (long j = 0; j < source.alleles.count(); ++j) {
        TAllele* allele = source.alleles[j];
        if (allele == nullptr || mask[allele->locus_number] == 0) continue;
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
    add_allele(alleles, first);
    add_allele(alleles, second);
}

std::ostream& operator<<(std::ostream& out, const TPopHaplotype& haplotype) {
    for (long l = 0; l < haplotype.alleles.count(); ++l) {
        out << allele_name(haplotype.alleles[l]);
        if (haplotype.locus_separator != '\0') out << haplotype.locus_separator;
    }
    return out;
}

TPopHaploDB::TPopHaploDB() : _haplotypes(9, 100) {}

TPopHaploDB::~TPopHaploDB() { empty(); }

void TPopHaploDB::destroy_haplotypes() { _haplotypes.Flush(); }

void TPopHaploDB::append_copy(const TPopHaplotype& h) {
    append_or_end(_haplotypes, new TPopHaplotype(h), "TPopHaploDB::insert()");
}

TPopHaploDB& TPopHaploDB::operator=(const TPopHaploDB& other) {
    if (this == &other) return *this;
    destroy_haplotypes();
    for (long i = 0; i < other.count(); ++i) append_copy(*other[i]);
    delete _ref;
    _ref = other._ref == nullptr ? nullptr : new TPopHaplotype(*other._ref);
    _marks = other._marks;
    return *this;
}

void TPopHaploDB::empty() {
    destroy_haplotypes();
    _marks.clear();
    delete _ref;
    _ref = nullptr;
}

TPopHaplotype* TPopHaploDB::find(const TPopHaplotype& h) const {
    for (long i = 0; i < count(); ++i)
        if (*_haplotypes[i] == h) return _haplotypes[i];
    return nullptr;
}

TPopHaplotype* TPopHaploDB::insert(const TPopHaplotype& h, const double& weight) {
    if (TPopHaplotype* stored = find(h)) {
        stored->freq += weight;
        return stored;
    }
    append_copy(h);
    TPopHaplotype* stored = _haplotypes[count() - 1];
    stored->freq = weight;
    return stored;
}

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
        if (r == nullptr || !(h.freq > threshold)) continue;
        h.sum_freq += r->freq;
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
        double variance = (h.sd_freq - h.sum_freq * h.sum_freq / n) / (n - 1);
        h.sd_freq = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
}

void TPopHaploDB::cleanDB(double& threshold) {
    keep_if(_haplotypes, [&](const TPopHaplotype& h) { return !(h.freq < threshold); });
}

void TPopHaploDB::build_reference_haplotype(TAlleleDB* alleles, const char& missing) {
    if (alleles == nullptr) return;
    long loci = alleles->count();
    long polymorphic = 0;
    for (long l = 0; l < loci; ++l)
        if ((*alleles)[l]->count() > 1) ++polymorphic;
    if (polymorphic == 0) return;

    delete _ref;
    _ref = nullptr;
    _marks.clear();
    try {
        _ref = new TPopHaplotype(loci + 1);
        _marks.assign(static_cast<std::size_t>(loci), 0);
    } catch (const std::bad_alloc&) {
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
            if (locus[0]->name == missing_text) reference = locus[1];
        }
        add_allele(_ref->alleles, reference);
    }
}

void TPopHaploDB::print(std::ostream& out, int with_reference, double min_freq) {
    MY_TISArrayAsVector<TPopHaplotype> sorted(10, 10);
    sorted.set_owns(false);
    for (long i = 0; i < count(); ++i) append_or_end(sorted, _haplotypes[i], "TPopHaploDB::print()");
    int listed = 0;
    int unlisted = 0;
    for (long i = 0; i < sorted.count(); ++i) {
        TPopHaplotype& h = *sorted[i];
        if (!(h.freq > min_freq)) {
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
            const TAllele* allele = !expand || _marks[static_cast<std::size_t>(l)] ? h.alleles[next++] : _ref->alleles[l];
            out << allele_name(allele);
            if (h.locus_separator != '\0') out << h.locus_separator;
        }
        out << '\t' << h.freq << '\t' << h.sd_freq << '\n';
    }
}

}  // namespace ombrecalc
