#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "project/profile_settings.h"
#include "run/settings.h"
#include "samples/allele_access.h"
#include "samples/allele_size.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

// sqrt(count / (count - 1) * (sumSquares / count - mean^2)), 0 unless the
// quantity under the root is positive.
double sd_of(double sum, double sumSquares, double count) {
    const double mean = sum / count;
    const double v = count / (count - 1.0) * (sumSquares / count - mean * mean);
    return v > 0.0 ? std::sqrt(v) : 0.0;
}

}  // namespace

// The alleles of one locus in order of first appearance: every one entered
// into the run's database once, with the summed counts of its usable gene
// copies (0 for an allele that is not usable), so the database ends as if
// each copy had been entered alone. A locus rarely has more than a few
// alleles: they stand in the table itself, any further ones beside it.
struct PopGenetics::LocusTable {
    struct Row {
        const TAllele* allele;
        std::int64_t count;
        bool usable;
    };
    static constexpr int inlineRows = 4;
    Row first[inlineRows];
    int inlineCount = 0;
    std::vector<Row> more;
    std::int64_t copies = 0;
    // Diploid data: individuals typed at the locus and heterozygotes.
    std::int64_t typed = 0, heterozygotes = 0;

    long size() const { return inlineCount + static_cast<long>(more.size()); }
    Row& operator[](long i) { return i < inlineRows ? first[i] : more[static_cast<std::size_t>(i - inlineRows)]; }

    // The allele's row, null before its first copy.
    Row* find(const TAllele* allele) {
        for (int i = 0; i < inlineCount; ++i)
            if (first[i].allele == allele) return &first[i];
        for (Row& r : more)
            if (r.allele == allele) return &r;
        return nullptr;
    }
    Row& append(const Row& fresh) {
        if (inlineCount < inlineRows) return first[inlineCount++] = fresh;
        more.push_back(fresh);
        return more.back();
    }
    // The row of the allele, made at its first copy with its usability.
    template <class Usable>
    Row& row_of(const TAllele* allele, Usable usable) {
        if (Row* r = find(allele)) return *r;
        return append(Row{allele, 0, usable(allele)});
    }
    // c gene copies carrying the allele; false when it is not usable.
    template <class Usable>
    bool add(const TAllele* allele, std::int64_t c, Usable usable) {
        Row& r = row_of(allele, usable);
        if (!r.usable) return false;
        r.count += c;
        copies += c;
        return true;
    }
    // The same count with the usability left for settle(): an allele met
    // first is only fetched here, and read once the locus's walk is done.
    void tally(const TAllele* allele, std::int64_t c) {
        if (Row* r = find(allele)) {
            r->count += c;
            return;
        }
        __builtin_prefetch(allele);
        append(Row{allele, c, false});
    }
    // Every tallied row as add() would have left it: the copies of an
    // unusable allele do not count.
    template <class Usable>
    void settle(Usable usable) {
        for (long i = 0; i < size(); ++i) {
            Row& r = (*this)[i];
            r.usable = usable(r.allele);
            if (r.usable)
                copies += r.count;
            else
                r.count = 0;
        }
    }
};

void PopGenetics::OutputAllelelNumberAndHetPerLocusHapl(std::ostream&, const settings& run, bool, bool, bool) {
    per_locus_tables(nullptr, run, true);
}

void PopGenetics::OutputAllelelNumberAndHetPerLocusDipl(TPhenDB& phenotypes, std::ostream&, const settings& run,
                                                        bool first, bool second, bool) {
    per_locus_tables(&phenotypes, run, first || second);
}

void PopGenetics::per_locus_tables(TPhenDB* individuals, const settings& run, bool microsatValues) {
    const int type = run.dataType;
    if (type == FREQUENCY) return;
    settle_num_loci();
    const int L = numLoci;
    const bool microsat = type == MICROSAT;
    const bool sizes = microsat && microsatValues;
    for (auto* v : {&perLocusGeneCopies, &perLocusNumAlleles}) v->Reallocate(L);
    for (auto* v : {&perLocusObsHet, &perLocusHet}) v->Reallocate(L);
    if (microsat) {
        for (auto* v : {&perLocusMinAllele, &perLocusMaxAllele, &perLocusAllelicRange}) v->Reallocate(L);
        for (auto* v : {&meanAlleleSizes, &perLocusGW}) v->Reallocate(L);
    }
    if (globalAllelicDB.count() == 0) globalAllelicDB.resize(L);

    const char missing = profile.MissingData;
    auto usable = [&](const TAllele* a) {
        if (a == nullptr) return false;
        // DNA ambiguity codes count as no allele.
        return !is_missing_name(a->name, missing) && (type != DNA || !is_dna_ambiguity_name(a->name));
    };
    // Sums over all loci and over the polymorphic ones.
    double sumH = 0.0, sumH2 = 0.0, sumK = 0.0, sumK2 = 0.0, polyH = 0.0;
    double polyRange = 0.0, polyRange2 = 0.0, polyGW = 0.0, polyGW2 = 0.0;
    int P = 0;
    auto finish_locus = [&](int l, LocusTable& table) {
        const std::int64_t n = table.copies;
        int k = 0;
        std::int64_t sumSquares = 0;
        const long rows = table.size();
        for (long i = 0; i < rows; ++i) {
            const LocusTable::Row& r = table[i];
            // The run's database, in the order the copies were met.
            const my_string& name = r.allele->name;
            globalAllelicDB.enter(l, std::string_view(name.c_str(), static_cast<std::size_t>(name.length())),
                                  static_cast<double>(r.count));
            if (!r.usable) continue;
            ++k;
            sumSquares += r.count * r.count;
            // The sample's frequency in the project's allele.
            auto& freqs = const_cast<TAllele*>(r.allele)->pop_freqs;
            if (n > 0 && freqs && sampleIndex >= 0 && sampleIndex < static_cast<int>(freqs->size()))
                (*freqs)[static_cast<std::size_t>(sampleIndex)] = static_cast<double>(r.count) / n;
        }
        perLocusNumAlleles.Add(k);
        perLocusGeneCopies.Add(static_cast<int>(n));
        if (individuals != nullptr)
            perLocusObsHet.Add(table.typed > 0
                                   ? static_cast<double>(table.heterozygotes) / static_cast<double>(table.typed)
                                   : 0.0);
        const double dn = static_cast<double>(n);
        const double H = n > 1 ? (1.0 - static_cast<double>(sumSquares) / (dn * dn)) * dn / (dn - 1.0) : 0.0;
        perLocusHet.Add(H);

        const bool polymorphic = l < static_cast<int>(polymorphicLoci.size()) && polymorphicLoci[static_cast<std::size_t>(l)] != 0;
        sumH += H;
        sumH2 += H * H;
        sumK += k;
        sumK2 += static_cast<double>(k) * k;
        if (polymorphic) {
            ++P;
            polyH += H;
        }
        if (!sizes) return;
        int min = INT_MAX, max = -INT_MAX;
        double meanSize = 0.0;
        for (long i = 0; i < table.size(); ++i) {
            const LocusTable::Row& r = table[i];
            if (!r.usable) continue;
            const int size = allele_size(r.allele->name);
            if (size < min) min = size;
            if (size > max) max = size;
            meanSize += size * (static_cast<double>(r.count) / static_cast<double>(n));
        }
        const int range = allele_range(min, max);
        // k / (range + 1): a locus without alleles gives 0 / (INT_MIN + 1).
        const double gw = k / (static_cast<double>(range) + 1.0);
        perLocusMinAllele.Add(min);
        perLocusMaxAllele.Add(max);
        meanAlleleSizes.Add(meanSize);
        perLocusAllelicRange.Add(range);
        perLocusGW.Add(gw);
        if (polymorphic) {
            polyRange += range;
            polyRange2 += static_cast<double>(range) * range;
            polyGW += gw;
            polyGW2 += gw * gw;
        }
    };
    if (individuals == nullptr) {
        // Locus by locus, entry by entry: the order a walk over every copy
        // meets the alleles. Most entries carry the first entry's allele,
        // which is counted apart and added to its row at the end.
        const long entries = haplotypes.count();
        std::vector<const TAllele* const*> rows(static_cast<std::size_t>(entries));
        std::vector<long> loci(static_cast<std::size_t>(entries));
        std::vector<std::int64_t> counts(static_cast<std::size_t>(entries));
        // The loci every entry reaches (none without entries).
        long everyone = entries > 0 ? L : 0;
        std::int64_t allCopies = 0;
        for (long i = 0; i < entries; ++i) {
            const HaploDef* def = haplotypes[i]->haploDef;
            const auto e = static_cast<std::size_t>(i);
            rows[e] = def != nullptr ? def->alleles.data() : nullptr;
            loci[e] = def != nullptr ? std::min<long>(def->alleles.count(), L) : 0;
            counts[e] = haplotypes[i]->count;
            everyone = std::min(everyone, loci[e]);
            allCopies += counts[e];
        }
        // The run's loci up to the last one an entry has an allele at, made
        // at once rather than as each is first entered.
        long last = L - 1;
        auto anyAllele = [&](long l) {
            for (std::size_t e = 0; e < static_cast<std::size_t>(entries); ++e)
                if (l < loci[e] && rows[e][l] != nullptr) return true;
            return false;
        };
        while (last >= 0 && !anyAllele(last)) --last;
        if (last >= globalAllelicDB.count()) globalAllelicDB.make_loci_up_to(static_cast<int>(last));
        LocusTable table, next;
        // The alleles a locus reads (the first entry's, the run's locus and
        // its alleles, the frequency arrays) lie scattered over the heap:
        // they are fetched a few loci ahead, in two steps for the ones
        // reached through another.
        constexpr int near = 4, far = 2 * near;
        const TAllele* const* leading = entries > 0 ? rows[0] : nullptr;
        const long leadingLoci = entries > 0 ? loci[0] : 0;
        auto fetch_ahead = [&](int l) {
            if (l + far < leadingLoci) __builtin_prefetch(leading[l + far]);
            if (l + far < globalAllelicDB.count()) __builtin_prefetch(globalAllelicDB.data()[l + far]);
            if (l + near < leadingLoci)
                if (const TAllele* a = leading[l + near];
                    a != nullptr && a->pop_freqs && sampleIndex >= 0 &&
                    sampleIndex < static_cast<int>(a->pop_freqs->size()))
                    __builtin_prefetch(&(*a->pop_freqs)[static_cast<std::size_t>(sampleIndex)], 1);
            if (l + near < globalAllelicDB.count())
                if (const TLocus* locus = globalAllelicDB.data()[l + near]; locus != nullptr && locus->count() > 0)
                    __builtin_prefetch(locus->data()[0]);
        };
        auto start = [](LocusTable& t, const TAllele* common) {
            t.inlineCount = 0;
            t.more.clear();
            t.copies = 0;
            if (common != nullptr) t.tally(common, 0);
        };
        // Entry e at locus l, when its allele is not the first entry's.
        auto depart = [&](LocusTable& t, int l, const TAllele* common, std::size_t e, std::int64_t& others) {
            if (const TAllele* a = rows[e][l]; a != common) {
                others += counts[e];
                if (a != nullptr) t.tally(a, counts[e]);
            }
        };
        auto finish = [&](int l, LocusTable& t, const TAllele* common, std::int64_t same) {
            if (common != nullptr) t.tally(common, same);
            t.settle(usable);
            finish_locus(l, t);
        };
        const auto n = static_cast<std::size_t>(entries);
        for (int l = 0; l < L;) {
#if defined(__SSE2__)
            // Two loci at once where every entry reaches both: the two
            // allele pointers of an entry compared with the first entry's
            // in one step, four entries at a time, each looked at one by
            // one only at a locus where one of them departs.
            if (l + 1 < everyone) {
                fetch_ahead(l);
                fetch_ahead(l + 1);
                const TAllele* const common[2] = {rows[0][l], rows[0][l + 1]};
                start(table, common[0]);
                start(next, common[1]);
                std::int64_t others[2] = {0, 0};
                const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + l));
                auto same_as_first = [&](std::size_t e) {
                    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[e] + l)), both);
                };
                std::size_t e = 0;
                for (; e + 4 <= n; e += 4) {
                    const __m128i all = _mm_and_si128(_mm_and_si128(same_as_first(e), same_as_first(e + 1)),
                                                      _mm_and_si128(same_as_first(e + 2), same_as_first(e + 3)));
                    const int equal = _mm_movemask_epi8(all);
                    if ((equal & 0xFF) != 0xFF)
                        for (std::size_t f = e; f < e + 4; ++f) depart(table, l, common[0], f, others[0]);
                    if ((equal >> 8) != 0xFF)
                        for (std::size_t f = e; f < e + 4; ++f) depart(next, l + 1, common[1], f, others[1]);
                }
                for (; e < n; ++e) {
                    depart(table, l, common[0], e, others[0]);
                    depart(next, l + 1, common[1], e, others[1]);
                }
                finish(l, table, common[0], allCopies - others[0]);
                finish(l + 1, next, common[1], allCopies - others[1]);
                l += 2;
                continue;
            }
#endif
            fetch_ahead(l);
            auto at = [&](std::size_t e) -> const TAllele* { return l < loci[e] ? rows[e][l] : nullptr; };
            const TAllele* common = entries > 0 ? at(0) : nullptr;
            start(table, common);
            std::int64_t same = 0;
            if (l < everyone) {
                std::int64_t others = 0;
                std::size_t e = 0;
                // Four entries at a time, looked at one by one only when one
                // of them departs. The four compares are joined by a bitwise
                // or, without a branch between them.
                auto differs = [&](std::size_t f) { return static_cast<unsigned>(rows[f][l] != common); };
                for (; e + 4 <= n; e += 4)
                    if ((differs(e) | differs(e + 1) | differs(e + 2) | differs(e + 3)) != 0)
                        for (std::size_t f = e; f < e + 4; ++f) depart(table, l, common, f, others);
                for (; e < n; ++e) depart(table, l, common, e, others);
                same = allCopies - others;
            } else {
                for (std::size_t e = 0; e < n; ++e)
                    if (const TAllele* a = at(e); a == common)
                        same += counts[e];
                    else if (a != nullptr)
                        table.tally(a, counts[e]);
            }
            finish(l, table, common, same);
            ++l;
        }
    } else {
        // Gene copy by gene copy, each one's alleles in order.
        std::vector<LocusTable> tables(static_cast<std::size_t>(L > 0 ? L : 0));
        for (long p = 0; p < individuals->count(); ++p) {
            const TPhenotype* phenotype = (*individuals)[p];
            const auto c = static_cast<std::int64_t>(phenotype->abs_freq);
            // An individual of count 0 carries no gene copy: its alleles
            // are no alleles of the sample (K, range).
            if (c == 0) continue;
            for (int l = 0; l < L; ++l) {
                LocusTable& table = tables[static_cast<std::size_t>(l)];
                const TAllele* a1 = allele_at(phenotype->hapl1, l);
                const TAllele* a2 = allele_at(phenotype->hapl2, l);
                const bool first = a1 != nullptr && table.add(a1, c, usable);
                const bool second = a2 != nullptr && table.add(a2, c, usable);
                if (first && second) {
                    table.typed += c;
                    if (a1 != a2) table.heterozygotes += c;
                }
            }
        }
        int last = L - 1;
        while (last >= 0 && tables[static_cast<std::size_t>(last)].size() == 0) --last;
        if (last >= globalAllelicDB.count()) globalAllelicDB.make_loci_up_to(last);
        for (int l = 0; l < L; ++l) finish_locus(l, tables[static_cast<std::size_t>(l)]);
    }

    // With fewer than two polymorphic loci the "means" are sums over them.
    const bool sums = P < 2 || L < 2;
    if (sums) {
        meanHet = polyH;
        sdHet = 0.0;
        meanNumAlleles = L > 0 ? perLocusNumAlleles[0] : 0;
        sdNumAlleles = 0.0;
    } else {
        meanHet = sumH / L;
        sdHet = sd_of(sumH, sumH2, L);
        meanNumAlleles = sumK / L;
        sdNumAlleles = sd_of(sumK, sumK2, L);
    }
    if (!microsat) return;
    if (!sizes) {
        meanAllelicRange = sdAllelicRange = meanGW = sdGW = 0.0;
    } else if (sums) {
        meanAllelicRange = polyRange;
        meanGW = polyGW;
        sdAllelicRange = sdGW = 0.0;
    } else {
        meanAllelicRange = polyRange / P;
        sdAllelicRange = sd_of(polyRange, polyRange2, P);
        meanGW = polyGW / P;
        sdGW = sd_of(polyGW, polyGW2, P);
    }
}

}  // namespace ombrecalc
