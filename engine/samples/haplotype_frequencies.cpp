/*
 * Counts the classes and alleles of one sample from its haplotype entries or phenotypes, and
 * decides which loci have little enough missing data to be used. compare_haplotypes gathers
 * missing copies and polymorphic flags per locus, then settle_usable_loci turns the copies into
 * shares of sampleSize and marks the usable loci. settle_missing_copies enters at that second
 * stage with copies supplied by its caller. scans_haplotypes stores the allowed missing level that
 * the marking reads, so it has to run first for the settings' level to apply.
 */
#include <algorithm>
#include <ostream>
#include <vector>

#include "foundation/errors.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "samples/allele_access.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

bool allele_freqs_row() { return _ALLELE_FREQS_ != 0 && ofs_allele_freqs != nullptr; }

}  // namespace

// Entries at distance 0 merge into one class that holds the sum of their counts. With counts 3, 2
// and 5 and entry 2 at distance 0 from entry 0, the classes hold 8 and 2, and their total of 10
// has to equal sampleSize. A matrix smaller than the list gives 0 without an error report.
int PopGenetics::check_hapl_freqs(const RectMat& matrix, FrequencyList& classes) {
    const long k = haplotypes.count();
    if (std::min(matrix.rows(), matrix.cols()) < k) return 0;
    // classOf[i]: the class of entry i, numbered in order of opening.
    std::vector<long> classOf(static_cast<std::size_t>(k));
    std::vector<double> frequencies;
    for (long i = 0; i < k; ++i) {
        // Only entries before i are looked at, so just the lower triangle is read, and the first
        // one at distance 0 decides the class.
        long joined = -1;
        for (long j = 0; j < i && joined < 0; ++j)
            if (matrix(static_cast<int>(i), static_cast<int>(j)) == 0.0) joined = classOf[static_cast<std::size_t>(j)];
        if (joined < 0) {
            joined = static_cast<long>(frequencies.size());
            frequencies.push_back(0.0);
        }
        classOf[static_cast<std::size_t>(i)] = joined;
        frequencies[static_cast<std::size_t>(joined)] += haplotypes[i]->count;
    }
    long long total = 0;
    for (double f : frequencies) {
        if (classes.Add(new AHaplFreq(f, f * f)) == 0 && classes.count() == 0) {
            E.error(MEMORY, "PopGenetics::check_hapl_freqs", 0);
            return 0;
        }
        total += static_cast<long long>(f);
    }
    if (static_cast<double>(total) != sampleSize) {
        E.error(ERROR, "PopGenetics::check_hapl_freqs", 169);
        return 0;
    }
    return 1;
}

// The sample becomes one row of relative allele frequencies: alleles counted 3 and 1 at a locus
// give the columns 0.75 and 0.25, in the order the alleles first appear. After a failure part way,
// the columns already written stay in the row.
void PopGenetics::calc_hapl_dat_hapl_freq(settings&) {
    constexpr const char* where = "PopGenetics::calc_hapl_dat_hapl_freq()";
    std::ostream* row = allele_freqs_row() ? ofs_allele_freqs : nullptr;
    // A row cut short still ends its line.
    auto give_up = [&] {
        E.error(ERROR, where, 170);
        if (row != nullptr) *row << "\n";
    };
    const long k = haplotypes.count();
    double total = 0.0;
    for (long i = 0; i < k; ++i) total += haplotypes[i]->count;
    // Tested before the sample name is written, so the row of an empty sample is a bare line end.
    if (k == 0 || total <= 0.0) return give_up();
    if (row != nullptr) *row << "\tSample \"" << name << "\"";

    const long L = alleleDB != nullptr ? alleleDB->count() : 0;
    const bool frequencyData = profile.DataType == FREQUENCY;
    for (long l = 0; l < L; ++l) {
        std::vector<const TAllele*> alleles;
        std::vector<double> counts;
        double sum = 0.0;
        for (long i = 0; i < k; ++i) {
            const TAllele* a = allele_at(haplotypes[i]->haploDef, l);
            if (a == nullptr) continue;
            auto at = std::find(alleles.begin(), alleles.end(), a);
            if (at == alleles.end()) {
                alleles.push_back(a);
                counts.push_back(0.0);
                // push_back may move the elements, so the iterator is taken again before its
                // offset indexes counts.
                at = alleles.end() - 1;
            }
            counts[static_cast<std::size_t>(at - alleles.begin())] += haplotypes[i]->count;
            sum += haplotypes[i]->count;
        }
        if (alleles.empty() || sum <= 0.0) return give_up();
        if (frequencyData || row == nullptr) continue;
        *row << "\tLocus_" << l + 1;
        for (double c : counts) *row << "\t" << c / sum;
    }
    if (row != nullptr) *row << "\n";
}

// Gives the copies of the second most frequent allele at each selected locus: totals of 7, 2 and 5
// give 5, and fewer than two named alleles give 0. A locus index out of range or an absent
// definition ends the whole call, and the remaining secondCounts keep their old values.
void PopGenetics::init_all_min_allele(const int& numSelected, int* loci, int* secondCounts) {
    const char missing = profile.MissingData;
    for (int i = 0; i < numSelected; ++i) {
        const int x = loci[i];
        std::vector<const TAllele*> alleles;
        std::vector<long long> totals;
        for (long e = 0; e < haplotypes.count(); ++e) {
            const HaploDef* def = haplotypes[e]->haploDef;
            if (def == nullptr || x < 0 || x >= def->alleles.count()) {
                E.error(ERROR, "PopGenetics::init_all_min_allele()", 60);
                return;
            }
            const TAllele* a = def->alleles[x];
            if (is_missing_name(a->name, missing)) continue;
            auto at = std::find(alleles.begin(), alleles.end(), a);
            if (at == alleles.end()) {
                alleles.push_back(a);
                totals.push_back(0);
                at = alleles.end() - 1;
            }
            totals[static_cast<std::size_t>(at - alleles.begin())] += haplotypes[e]->count;
        }
        std::sort(totals.begin(), totals.end(), [](long long a, long long b) { return a > b; });
        secondCounts[i] = totals.size() < 2 ? 0 : static_cast<int>(totals[1]);
    }
}

int PopGenetics::compare_haplotypes() {
    const long k = haplotypes.count();
    if (k == 0) {
        E.error(ERROR, "PopGenetics::compare_haplotypes()", 108);
        return 0;
    }
    const HaploDef* first = haplotypes[0]->haploDef;
    const long L = first != nullptr ? first->alleles.count() : 0;
    const auto n = static_cast<std::size_t>(L);
    if (polymorphicLoci.size() != n) polymorphicLoci.assign(n, 0);
    if (locusMissingFraction.size() != n) locusMissingFraction.assign(n, 0.0);
    std::fill(polymorphicLoci.begin(), polymorphicLoci.end(), 0);
    std::fill(locusMissingFraction.begin(), locusMissingFraction.end(), 0.0);
    const char missing = profile.MissingData;
    // Entry by entry, where a definition's alleles lie together. The names
    // are compared only when the allele objects differ, and no more once the
    // locus is known to be polymorphic.
    std::vector<const TAllele*> reference(n, nullptr);
    for (long i = 0; i < k; ++i) {
        const HaploDef* def = haplotypes[i]->haploDef;
        if (def == nullptr) continue;
        // A shorter definition is compared over its own loci only; the loci beyond it add nothing
        // to the missing copies.
        const long loci = std::min(L, def->alleles.count());
        const TAllele* const* row = def->alleles.data();
        auto visit = [&](long l) {
            const TAllele* a = row[l];
            const auto at = static_cast<std::size_t>(l);
            // Mostly the locus's first allele again: nothing to learn.
            if (a == nullptr || a == reference[at]) return;
            if (is_missing_name(a->name, missing)) {
                locusMissingFraction[at] += haplotypes[i]->count;
            } else if (reference[at] == nullptr) {
                reference[at] = a;
            } else if (!polymorphicLoci[at] && !(a->name == reference[at]->name)) {
                polymorphicLoci[at] = 1;
            }
        };
        // Points into reference itself, so a first allele set by visit is already seen when the
        // next entry is compared.
        const TAllele* const* first = reference.data();
        long l = 0;
        // Four loci at a time, one by one only when some allele there is
        // not the locus's first one.
        for (; l + 4 <= loci; l += 4)
            if (!same_four(row + l, first + l))
                for (long m = l; m < l + 4; ++m) visit(m);
        for (; l < loci; ++l) visit(l);
    }
    // Has to come before the count below, which reads the usableLocus flags set there.
    settle_usable_loci();
    numPolymorphicLoci = 0;
    for (std::size_t l = 0; l < n; ++l)
        if (usableLocus[l] && polymorphicLoci[l]) ++numPolymorphicLoci;
    return 1;
}

// Expects numbers of copies in locusMissingFraction and leaves shares in their place: 3 missing
// copies of 20 become 0.15. A second call on the same values would divide them again, so each call
// needs fresh copies. With sampleSize 0 the values stay undivided.
void PopGenetics::settle_usable_loci() {
    const std::size_t n = locusMissingFraction.size();
    usableLocus.assign(n, 0);
    numUsableLoci = 0;
    for (std::size_t l = 0; l < n; ++l) {
        if (sampleSize != 0.0) locusMissingFraction[l] /= sampleSize;
        if (missing_share_allowed(locusMissingFraction[l], allowedMissingLevel)) {
            usableLocus[l] = 1;
            ++numUsableLoci;
        }
    }
}

bool PopGenetics::scans_haplotypes(const settings& run) {
    allowedMissingLevel = run.AllowedLevelOfMissingData;
    return profile.GenotypicData == 0 || profile.GameticPhase != 0 || gametesFromPhenotypes != 0;
}

void PopGenetics::settle_missing_copies(std::vector<double> missingCopies) {
    locusMissingFraction = std::move(missingCopies);
    settle_usable_loci();
}

// Goes locus by locus and leaves a locus as soon as it is flagged, so it is counted once.
// usableLocus is neither read nor set here: unlike in compare_haplotypes, numPolymorphicLoci is
// not limited to the usable loci.
int PopGenetics::compare_phenotypes() {
    const long L = alleleDB != nullptr ? alleleDB->count() : 0;
    const auto n = static_cast<std::size_t>(L);
    polymorphicLoci.assign(n, 0);
    numPolymorphicLoci = 0;
    const char missing = profile.MissingData;
    for (long l = 0; l < L; ++l) {
        const my_string* reference = nullptr;
        for (long p = 0; p < phenotypes.count(); ++p) {
            const TAllele* a1 = allele_at(phenotypes[p]->hapl1, l);
            const TAllele* a2 = allele_at(phenotypes[p]->hapl2, l);
            if (a1 != nullptr && !is_missing_name(a1->name, missing)) reference = &a1->name;
            if (a2 == nullptr || is_missing_name(a2->name, missing)) continue;
            if (reference == nullptr) {
                reference = &a2->name;
            } else if (!(a2->name == *reference)) {
                polymorphicLoci[static_cast<std::size_t>(l)] = 1;
                ++numPolymorphicLoci;
                break;
            }
        }
    }
    return 1;
}

}  // namespace ombrecalc
