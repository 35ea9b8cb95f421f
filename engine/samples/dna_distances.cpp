/*
 * Turns pairs of aligned DNA sequences into distances with sampling variances, in two stages.
 * First, sites are sorted into categories and counted in a Tally, either site by site in
 * tally_pair or through a form that PairTallies::build prepares once per sample and pair reads;
 * both routes must give the same counts. Then finish_distance hands the tally to one formula,
 * which stores its results in pairDistance and pairDistanceVariance and returns 0 when it cannot
 * be computed. Tajima and Nei's, Tamura's, and Tamura and Nei's formulas read the base composition
 * without computing it, so comp_nucl_freq has to run before them.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/errors.h"
#include "samples/dna_bytes.h"
#include "samples/dna_site_tally.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

namespace dna_sites {

namespace {

// The codes of every ordered pair of characters; the table is symmetric.
// Built by the compiler: the program reads only the few pages it uses.
constexpr std::array<unsigned char, 65536> build_codes() {
    // Pairs that are not set below keep code 0, meaning no difference: equal characters, ambiguity
    // codes that share a base such as A and R, lower-case letters, and two gaps. The first
    // character is the high byte of the index, so A (65) against G (71) is entry 65 * 256 + 71 =
    // 16711, and set also fills the mirrored entry 18241.
    std::array<unsigned char, 65536> codes{};
    auto set = [&codes](char a, const char* others, unsigned char code) {
        for (const char* b = others; *b != '\0'; ++b) {
            codes[static_cast<unsigned char>(a) << 8 | static_cast<unsigned char>(*b)] = code;
            codes[static_cast<unsigned char>(*b) << 8 | static_cast<unsigned char>(a)] = code;
        }
    };
    set('A', "G", 1);
    set('C', "T", 1);
    set('A', "CTY", 2);
    set('G', "CTY", 2);
    set('C', "R", 2);
    set('T', "R", 2);
    set('R', "Y", 2);
    set('-', "ACGTRYKMSWBDHVN", 3);
    set('A', "BKS", 4);
    set('C', "DKW", 4);
    set('G', "HMW", 4);
    set('T', "MSV", 4);
    set('K', "M", 4);
    set('S', "W", 4);
    return codes;
}

constexpr std::array<unsigned char, 65536> codeTable = build_codes();

const std::array<unsigned char, 65536>& codes() { return codeTable; }

bool gap_or_missing(char c, char missing) { return c == missing || c == '-'; }

// The cells of the pair-state table below the diagonal, by base indices.
Category pair_category(int first, int second) {
    // Rows and columns follow base_index, C, T, A, G, so cells[0][3] is C against G. The diagonal
    // is filled only to complete the table: classify returns for equal characters before it gets
    // here. Indices must be 0 to 3, so the -1 of base_index has to be filtered out first.
    static constexpr Category cells[4][4] = {
        {skipped, pair_TC, pair_AC, pair_GC},
        {pair_TC, skipped, pair_AT, pair_GT},
        {pair_AC, pair_AT, skipped, pair_GA},
        {pair_GC, pair_GT, pair_GA, skipped},
    };
    return cells[first][second];
}

}  // namespace

// The parameters are unsigned because a plain char may be negative, and a negative value would
// index outside the table.
int nucleotide_code(unsigned char first, unsigned char second) { return codes()[first << 8 | second]; }

const unsigned char* nucleotide_codes() { return codes().data(); }

// This order, C, T, A, G, is shared by nucleotideComposition, by the rows and columns of
// pairStateFreqs and by pair_category, so changing it means changing them together. Lower-case
// letters, ambiguity codes and gaps give -1.
int base_index(char c) {
    switch (c) {
        case 'C': return 0;
        case 'T': return 1;
        case 'A': return 2;
        case 'G': return 3;
        default: return -1;
    }
}

// The family fixes how gaps, missing data and ambiguity codes are treated, and so which categories
// can be non-zero in the tally. It must agree with the formula finish_distance picks for the same
// number: the acgt formulas read the six base-pair categories, while the others read transition
// and transversion.
Family family_of(int distanceMethod) {
    switch (distanceMethod) {
        case 1:
        case 2: return Family::whole_sites;
        case 4:
        case 6: return Family::acgt;
        case 5: return Family::tamura;
        default: return Family::weighted;
    }
}

// Sorts one site, with equal characters settled first. Under the weighted family two gaps are a
// compared site unless the gap is itself the missing character; the other families skip them. Any
// other equal pair is counted, so N against N counts even under acgt, whereas N against A is
// skipped there because N has no base index.
Category classify(Family family, char first, char second, char missing) {
    if (first == second) {
        if (family == Family::weighted) return first == missing ? skipped : counted;
        return gap_or_missing(first, missing) ? skipped : counted;
    }
    if (family == Family::acgt) {
        const int a = base_index(first), b = base_index(second);
        return a >= 0 && b >= 0 ? pair_category(a, b) : skipped;
    }
    switch (nucleotide_code(static_cast<unsigned char>(first), static_cast<unsigned char>(second))) {
        case 1: return transition;
        case 2: return transversion;
        case 4: return ambiguous;
        case 3:
            // Only the weighted family has a category for a gap against a letter. The other
            // families go on to the default case, where whole_sites still counts such a site
            // unless the gap is the missing character, and tamura skips it.
            if (family == Family::weighted) return indel;
            [[fallthrough]];
        default:
            if (family == Family::weighted) return counted;
            if (family == Family::whole_sites)
                return missing == '-' && (first == '-' || second == '-') ? skipped : counted;
            return gap_or_missing(first, missing) || gap_or_missing(second, missing) ? skipped : counted;
    }
}

// The reference route: the other representations in PairTallies must reproduce its counts. It
// stops at the end of the shorter sequence, and sites beyond the end of usable are ignored as if
// flagged 0.
Tally tally_pair(Family family, const char* first, const char* second, const std::vector<int>& usable, char missing) {
    Tally tally{};
    const std::size_t flags = usable.size();
    for (std::size_t i = 0; first[i] != '\0' && second[i] != '\0'; ++i)
        if (i < flags && usable[i] != 0) ++tally[classify(family, first[i], second[i], missing)];
    return tally;
}

// Prepares the sample for calls to pair. It returns false, leaving nothing to query, when the list
// is empty, an entry has no definition or the lengths differ. Bit planes are tried first because
// they compare 64 sites at once; if they do not fit the data, each entry is stored as its
// departures from one reference sequence.
bool PairTallies::build(const HaplotypeList& haplotypes, const std::vector<int>& usable, Family family, char missing) {
    const long k = haplotypes.count();
    if (k == 0 || haplotypes[0]->haploDef == nullptr) return false;
    const long length = haplotypes[0]->haploDef->content.length();
    for (long t = 0; t < k; ++t)
        if (haplotypes[t]->haploDef == nullptr || haplotypes[t]->haploDef->content.length() != length) return false;

    std::vector<int> used;
    for (long s = 0; s < length && s < static_cast<long>(usable.size()); ++s)
        if (usable[static_cast<std::size_t>(s)] != 0) used.push_back(static_cast<int>(s));
    const std::size_t n = used.size();
    // Reset before build_planes, which sets these only on success. If it gives up, pair must take
    // the list route, even when an earlier build on this object had used planes.
    planes = false;
    words = 0;
    // Planes record only transitions and transversions, while the acgt family needs the six base
    // pairs apart. A base used as the missing character is excluded too, because its sites would
    // have to be skipped and planes have no mark for that.
    if (family != Family::acgt && !(missing == 'A' || missing == 'C' || missing == 'G' || missing == 'T') &&
        build_planes(haplotypes, used))
        return true;

    // The majority character of every used site (Boyer and Moore's vote: the
    // majority when there is one, some character otherwise).
    std::vector<char> majority(n, '\0');
    std::vector<long> votes(n, 0);
    for (long t = 0; t < k; ++t) {
        const char* sequence = haplotypes[t]->haploDef->content.c_str();
        for (std::size_t s = 0; s < n; ++s) {
            const char c = sequence[used[s]];
            if (votes[s] == 0) {
                majority[s] = c;
                votes[s] = 1;
            } else {
                // A vote that meets a different character cancels one earlier vote. A, G, A gives
                // votes 1, 0, 1 and keeps A; A, G, C ends on C. The tallies stay right whichever
                // character wins, since a poor choice only lengthens the departure lists.
                votes[s] += majority[s] == c ? 1 : -1;
            }
        }
    }
    std::array<int, 256> number;
    number.fill(-1);
    std::vector<char> alphabet;
    // Gives characters small numbers in the order they are first met, so the category table needs
    // only letters * letters cells. There are at most 256 distinct characters, so the numbers fit
    // an unsigned char.
    auto numbered = [&](char c) {
        int& i = number[static_cast<unsigned char>(c)];
        if (i < 0) {
            i = static_cast<int>(alphabet.size());
            alphabet.push_back(c);
        }
        return static_cast<unsigned char>(i);
    };
    reference.resize(n);
    for (std::size_t s = 0; s < n; ++s) reference[s] = numbered(majority[s]);
    // Entry t owns the departures from start[t] up to but not including start[t + 1], hence the
    // extra element. The numbers in sites are positions within the used sites, not within the
    // sequence, and they ascend inside each entry; the merge in pair depends on that order.
    start.assign(static_cast<std::size_t>(k) + 1, 0);
    sites.clear();
    characters.clear();
    for (long t = 0; t < k; ++t) {
        const char* sequence = haplotypes[t]->haploDef->content.c_str();
        for (std::size_t s = 0; s < n; ++s)
            if (sequence[used[s]] != majority[s]) {
                sites.push_back(static_cast<int>(s));
                characters.push_back(numbered(sequence[used[s]]));
            }
        start[static_cast<std::size_t>(t) + 1] = static_cast<long>(sites.size());
    }
    letters = static_cast<int>(alphabet.size());
    // This has to wait until the passes above have numbered all characters, as both the size and
    // the row stride depend on letters.
    categories.resize(static_cast<std::size_t>(letters) * static_cast<std::size_t>(letters));
    for (int a = 0; a < letters; ++a)
        for (int b = 0; b < letters; ++b)
            categories[static_cast<std::size_t>(a * letters + b)] =
                classify(family, alphabet[static_cast<std::size_t>(a)], alphabet[static_cast<std::size_t>(b)], missing);
    baseline.fill(0);
    referenceCategory.resize(n);
    for (std::size_t s = 0; s < n; ++s) {
        // Multiplying by letters + 1 lands on the diagonal: with 3 letters, character 2 gives 8,
        // which is row 2, column 2. The baseline is therefore the tally of the reference against
        // itself, and pair corrects it where an entry departs.
        referenceCategory[s] = categories[static_cast<std::size_t>(reference[s]) * static_cast<std::size_t>(letters + 1)];
        ++baseline[referenceCategory[s]];
    }
    return true;
}

// Packs each used site into two bits per entry, and gives up with false, clearing bits, as soon as
// an entry holds something other than A, C, G or T at a used site. The caller then builds the
// lists instead.
bool PairTallies::build_planes(const HaplotypeList& haplotypes, const std::vector<int>& used) {
    // Purine or pyrimidine in the first plane, A or G and C or T in the
    // second: a transition differs in the second only.
    static constexpr std::array<unsigned char, 256> codeOf = [] {
        std::array<unsigned char, 256> table{};
        for (auto& c : table) c = 4;
        table['A'] = 0;
        table['G'] = 1;
        table['C'] = 2;
        table['T'] = 3;
        return table;
    }();
    const long k = haplotypes.count();
    const std::size_t n = used.size();
    // Rounded up, so 70 sites take 2 words per plane. An entry occupies 2 * w consecutive words,
    // its first plane and then its second. Unused high bits of the last word are zero in both
    // entries and so never show up as a difference.
    const std::size_t w = (n + 63) / 64;
    bits.assign(2 * w * static_cast<std::size_t>(k), 0);
    // Consecutive used sites read as one stretch.
    const bool whole = n == 0 || static_cast<std::size_t>(used.back()) == n - 1;
    for (long t = 0; t < k; ++t) {
        const unsigned char* sequence = reinterpret_cast<const unsigned char*>(haplotypes[t]->haploDef->content.c_str());
        std::uint64_t* first = bits.data() + 2 * w * static_cast<std::size_t>(t);
        std::uint64_t* second = first + w;
        unsigned other = 0;
        for (std::size_t s0 = 0; s0 < n; s0 += 64) {
            const std::size_t end = std::min(n, s0 + 64);
            std::uint64_t a = 0, b = 0;
            std::size_t s = s0;
            if (whole)
                for (; s + 16 <= end; s += 16) {
                    unsigned across, within;
                    if (!dna_bytes::planes16(reinterpret_cast<const char*>(sequence) + s, across, within)) {
                        bits.clear();
                        return false;
                    }
                    a |= static_cast<std::uint64_t>(across) << (s - s0);
                    b |= static_cast<std::uint64_t>(within) << (s - s0);
                }
            // Handles sites left over from the blocks of 16, or all of them when used sites have
            // gaps between them. Code 4 would shift a stray bit into the neighbouring site, which
            // is harmless because other remembers it and the planes are discarded below.
            for (; s < end; ++s) {
                const unsigned code = codeOf[sequence[whole ? s : static_cast<std::size_t>(used[s])]];
                other |= code;
                a |= static_cast<std::uint64_t>(code >> 1) << (s - s0);
                b |= static_cast<std::uint64_t>(code & 1) << (s - s0);
            }
            first[s0 / 64] = a;
            second[s0 / 64] = b;
        }
        if (other & 4) {
            bits.clear();
            return false;
        }
    }
    planes = true;
    words = w;
    usedSites = static_cast<long>(n);
    return true;
}

namespace {

// The sites where two entries' planes differ: in the first plane (a
// transversion), or in the second only (a transition).
struct PlaneCounts {
    int transversions = 0, transitions = 0;
};

[[gnu::always_inline]] inline PlaneCounts count_planes(const std::uint64_t* a, const std::uint64_t* b,
                                                       std::size_t words) {
    PlaneCounts n;
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t across = a[w] ^ b[w];
        n.transversions += __builtin_popcountll(across);
        // Sites already counted as transversions are masked out, since their second bit may differ
        // as well. A (00) against G (01) is one transition; A (00) against T (11) differs in both
        // planes but is one transversion only.
        n.transitions += __builtin_popcountll((a[words + w] ^ b[words + w]) & ~across);
    }
    return n;
}

PlaneCounts count_planes_anywhere(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
    return count_planes(a, b, words);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop with the processor's population count, where it has one.
__attribute__((target("popcnt"))) PlaneCounts count_planes_popcnt(const std::uint64_t* a, const std::uint64_t* b,
                                                                   std::size_t words) {
    return count_planes(a, b, words);
}

bool has_popcnt() {
    static const bool present = __builtin_cpu_supports("popcnt");
    return present;
}
#endif

}  // namespace

// Tallies entries t and i of the last successful build. With planes the sites that do not differ
// are counted by subtraction, as no used site was skipped. With lists the baseline is adjusted at
// the departures alone, so the work grows with the number of differences from the reference and
// not with the sequence length.
Tally PairTallies::pair(long t, long i) const {
    if (planes) {
        const std::uint64_t* a = bits.data() + 2 * words * static_cast<std::size_t>(t);
        const std::uint64_t* b = bits.data() + 2 * words * static_cast<std::size_t>(i);
#if defined(__x86_64__) && defined(__GNUC__)
        const PlaneCounts n = has_popcnt() ? count_planes_popcnt(a, b, words) : count_planes_anywhere(a, b, words);
#else
        const PlaneCounts n = count_planes_anywhere(a, b, words);
#endif
        Tally tally{};
        tally[transition] = n.transitions;
        tally[transversion] = n.transversions;
        tally[counted] = static_cast<int>(usedSites) - n.transitions - n.transversions;
        return tally;
    }
    Tally tally = baseline;
    const int* s = sites.data();
    const unsigned char* c = characters.data();
    long p = start[static_cast<std::size_t>(t)];
    const long pEnd = start[static_cast<std::size_t>(t) + 1];
    long q = start[static_cast<std::size_t>(i)];
    const long qEnd = start[static_cast<std::size_t>(i) + 1];
    // Merges two ascending lists. A site found in one list pairs that character with the
    // reference; a site found in both is consumed in a single step, so it is corrected once. The
    // end tests come before the comparisons so that s[p] and s[q] are not read past an entry's
    // range.
    while (p < pEnd || q < qEnd) {
        int site;
        unsigned a, b;
        if (q == qEnd || (p < pEnd && s[p] < s[q])) {
            site = s[p];
            a = c[p++];
            b = reference[static_cast<std::size_t>(site)];
        } else if (p == pEnd || s[q] < s[p]) {
            site = s[q];
            a = reference[static_cast<std::size_t>(site)];
            b = c[q++];
        } else {
            site = s[p];
            a = c[p++];
            b = c[q++];
        }
        // Takes out the reference-against-itself count and adds the real pair. If the reference is
        // A and one entry has G, counted drops by one and transition rises by one, so the total
        // over the categories stays the same.
        --tally[referenceCategory[static_cast<std::size_t>(site)]];
        ++tally[categories[a * static_cast<unsigned>(letters) + b]];
    }
    return tally;
}

}  // namespace dna_sites

using namespace dna_sites;

int PopulDNA::compare_nucleotides(const char& first, const char& second) const {
    return nucleotide_code(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
}

// Fills the frequencies in the order C, T, A, G, weighting each haplotype by its count, and
// derives gcContent. A positive frequency means they are already there, so later changes to the
// sample are not picked up. An empty list reports error 108 and returns 0.
int PopulDNA::comp_nucl_freq() {
    for (double f : nucleotideComposition)
        if (f > 0.0) return 1;
    if (haplotypes.count() == 0) {
        E.error(ERROR, "PopulDNA::comp_nucl_freq()", 108);
        return 0;
    }
    std::array<double, 4> counts{};
    double total = 0.0;
    for (long i = 0; i < haplotypes.count(); ++i) {
        const HaploDef* def = haplotypes[i]->haploDef;
        if (def == nullptr || def->content.is_null()) continue;
        const double count = haplotypes[i]->count;
        const char* content = def->content.c_str();
        const std::array<long, 4> here = dna_bytes::base_counts(content, std::strlen(content));
        for (std::size_t b = 0; b < 4; ++b) counts[b] += static_cast<double>(here[b]) * count;
        total += def->content.length() * count;
    }
    nucleotideComposition = {};
    if (total > 0.0) {
        double sum = 0.0;
        // The first division is by all characters, gaps and ambiguity codes included; the second
        // rescales to the four bases, so the frequencies add up to 1. Without any base they stay
        // zero and the next call counts again.
        for (std::size_t b = 0; b < 4; ++b) sum += (nucleotideComposition[b] = counts[b] / total);
        if (sum > 0.0)
            for (double& f : nucleotideComposition) f /= sum;
    }
    gcContent = nucleotideComposition[0] + nucleotideComposition[3];
    return 1;
}

int PopulDNA::finish_distance(int method, const Tally& tally) {
    switch (method) {
        case 1: return finish_jukes_cantor(tally);
        case 2: return finish_kimura(tally);
        case 3: return finish_weighted(tally, true);
        case 4: return finish_tajima_nei(tally);
        case 5: return finish_tamura(tally);
        case 6: return finish_tamura_nei(tally);
        default: return finish_weighted(tally, false);
    }
}

// L is an effective number of sites: a change of weight w adds w to both the difference and L,
// while a change of weight 0 adds one plain site. Three equal sites, one transition and one
// transversion, both of weight 2, give D = 4, L = 3 + 2 + 2 = 7 and p = 4/7.
int PopulDNA::finish_weighted(const Tally& t, bool proportion) {
    const double tw = transitionWeight, vw = transversionWeight, dw = deletionWeight;
    double L = t[counted], dts = 0.0, dtv = 0.0, ddel = 0.0;
    auto weigh = [&L](int sites, double weight, double& sum) {
        if (weight > 0.0) {
            sum += sites * weight;
            L += sites * weight;
        } else {
            L += sites;
        }
    };
    weigh(t[transition], tw, dts);
    weigh(t[transversion], vw, dtv);
    weigh(t[indel], dw, ddel);
    // Ambiguity codes without a base in common count as the cheaper change.
    if (tw > 0.0) {
        if (vw < tw) {
            dtv += t[ambiguous] * vw;
            L += t[ambiguous] * vw;
        } else {
            dts += t[ambiguous] * tw;
            L += t[ambiguous] * tw;
        }
    } else {
        L += vw > 0.0 ? t[ambiguous] * vw : t[ambiguous];
    }
    const double D = dts + dtv + ddel;
    if (L <= 0.0) {
        pairDistance = proportion ? 0.0 : D;
        pairDistanceVariance = 0.0;
        return 1;
    }
    const double p = D / L;
    pairDistance = proportion ? p : D;
    // The count is L times the proportion, so its variance is L squared times that of p.
    pairDistanceVariance = proportion ? p * (1.0 - p) / L : L * p * (1.0 - p);
    return 1;
}

namespace {

int whole_sites(const Tally& t) { return t[counted] + t[transition] + t[transversion] + t[ambiguous]; }

}  // namespace

int PopulDNA::finish_jukes_cantor(const Tally& t) {
    const double L = whole_sites(t);
    const double N =
        (transitionWeight > 0.0 ? t[transition] + t[ambiguous] : 0) + (transversionWeight > 0.0 ? t[transversion] : 0);
    if (L < 1.0) {
        pairDistance = pairDistanceVariance = 0.0;
        return 1;
    }
    const double p = N / L;
    // From 0.75 on, b is zero or negative and has no logarithm. The distance then holds -p, a
    // negative value, alongside the return value 0.
    if (p >= 0.75) {
        E.error(WARNING, "PopulDNA::jk_dist()", 162);
        pairDistance = -p;
        return 0;
    }
    const double b = 1.0 - 4.0 * p / 3.0;
    const double a = gammaA;
    if (a == 0.0) {
        pairDistance = -0.75 * std::log(b);
        pairDistanceVariance = p * (1.0 - p) / (b * b * L);
    } else {
        pairDistance = 0.75 * a * (std::pow(b, -1.0 / a) - 1.0);
        pairDistanceVariance = p * (1.0 - p) * std::pow(b, -2.0 * (1.0 / a + 1.0)) / L;
    }
    return 1;
}

// With P = Q = 0.1, A is 0.7 and B is 0.8, giving 0.1783 + 0.0558 = 0.2341. Ambiguous pairs
// enlarge L but are not differences here. When A or B is not positive neither result is assigned,
// so callers must go by the return value.
int PopulDNA::finish_kimura(const Tally& t) {
    const double L = whole_sites(t);
    if (L <= 0.0) {
        pairDistance = pairDistanceVariance = 0.0;
        return 1;
    }
    const double P = (transitionWeight > 0.0 ? t[transition] : 0) / L;
    const double Q = (transversionWeight > 0.0 ? t[transversion] : 0) / L;
    const double A = 1.0 - 2.0 * P - Q, B = 1.0 - 2.0 * Q;
    if (A <= 0.0 || B <= 0.0) {
        E.error(WARNING, "PopulDNA::kim2p_dist()", 163);
        return 0;
    }
    const double a = gammaA;
    double c1, c2;
    if (a == 0.0) {
        c1 = 1.0 / A;
        c2 = 1.0 / B;
        pairDistance = 0.5 * std::log(c1) + 0.25 * std::log(c2);
    } else {
        c1 = std::pow(A, -1.0 / a - 1.0);
        c2 = std::pow(B, -1.0 / a - 1.0);
        pairDistance = a / 2.0 * (std::pow(A, -1.0 / a) + std::pow(B, -1.0 / a) / 2.0 - 1.5);
    }
    // c1 and c3 are the derivatives of the distance by P and by Q, in both branches. The variance
    // below is the usual first-order approximation from them, and the Tamura and Tamura-Nei
    // formulas follow the same pattern.
    const double c3 = (c1 + c2) / 2.0;
    const double mean = c1 * P + c3 * Q;
    pairDistanceVariance = (c1 * c1 * P + c3 * c3 * Q - mean * mean) / L;
    return 1;
}

int PopulDNA::finish_tamura(const Tally& t) {
    const double L = whole_sites(t);
    if (L == 0.0) {
        pairDistance = pairDistanceVariance = 0.0;
        return 1;
    }
    const double P = (transitionWeight > 0.0 ? t[transition] : 0) / L;
    const double Q = (transversionWeight > 0.0 ? t[transversion] : 0) / L;
    const double theta = gcContent;
    const double h = 2.0 * theta * (1.0 - theta);
    // h is 0 when gcContent is 0 or 1, so it is tested before dividing by it. Such a sample fails
    // even for identical sequences, because only a pair without compared sites returns earlier.
    const double A = h > 0.0 ? 1.0 - P / h - Q : 0.0, B = 1.0 - 2.0 * Q;
    if (h <= 0.0 || A <= 0.0 || B <= 0.0) {
        E.error(ERROR, "PopulDNA::tamura_dist(s1, s2)", 171);
        return 0;
    }
    pairDistance = -h * std::log(A) - 0.5 * (1.0 - h) * std::log(B);
    const double c1 = 1.0 / A, c2 = 1.0 / B, c3 = h * (c1 - c2) + c2;
    const double mean = c1 * P + c3 * Q;
    pairDistanceVariance = (c1 * c1 * P + c3 * c3 * Q - mean * mean) / L;
    return 1;
}

namespace {

int acgt_sites(const Tally& t) {
    int L = t[counted];
    // Relies on the six base-pair categories being consecutive in Category, from pair_TC to
    // pair_GA.
    for (int c = pair_TC; c <= pair_GA; ++c) L += t[static_cast<std::size_t>(c)];
    return L;
}

}  // namespace

int PopulDNA::finish_tajima_nei(const Tally& t) {
    constexpr const char* where = "PopulDNA::tajnei_dist(s1, s2)";
    struct Cell {
        Category category;
        int row, col;
        bool transition;
    };
    static constexpr Cell cells[6] = {{pair_TC, 1, 0, true},  {pair_AC, 2, 0, false}, {pair_AT, 2, 1, false},
                                      {pair_GC, 3, 0, false}, {pair_GT, 3, 1, false}, {pair_GA, 3, 2, true}};
    // The cells below the diagonal first receive site counts and are divided by L further down.
    // They are stored whatever the weights, which decide only what enters N. A pair with no
    // weighted difference returns before the composition is needed.
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < r; ++c) pairStateFreqs[r][c] = 0.0;
    double N = 0.0;
    for (const Cell& cell : cells) {
        const int sites = t[cell.category];
        pairStateFreqs[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.col)] = sites;
        if ((cell.transition ? transitionWeight : transversionWeight) > 0.0) N += sites;
    }
    if (N == 0.0) {
        pairDistance = pairDistanceVariance = 0.0;
        return 1;
    }
    const std::array<double, 4>& g = nucleotideComposition;
    for (double f : g)
        if (f <= 0.0) {
            E.error(ERROR, where, 164);
            return 0;
        }
    const double L = acgt_sites(t);
    double h = 0.0;
    for (const Cell& cell : cells) {
        double& x = pairStateFreqs[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.col)];
        x /= L;
        h += x * x / (g[static_cast<std::size_t>(cell.row)] * g[static_cast<std::size_t>(cell.col)]);
    }
    h /= 2.0;
    if (h == 0.0) {
        E.error(ERROR, where, 164);
        return 0;
    }
    const double p = N / L;
    double sumSquares = 0.0;
    for (double f : g) sumSquares += f * f;
    // For one G-A and one A-T pair in 10 sites with frequencies 0.3, 0.25, 0.3, 0.15: h =
    // (0.01/0.045 + 0.01/0.075)/2 = 0.1778, sumSquares = 0.265, and b = (0.735 + 0.04/0.1778)/2 =
    // 0.48. The logarithm needs p below b.
    const double b = (1.0 - sumSquares + p * p / h) / 2.0;
    if (p / b >= 1.0) {
        E.error(WARNING, where, 165);
        pairDistance = pairDistanceVariance = 0.0;
        return 0;
    }
    const double rest = 1.0 - p / b;
    pairDistance = -b * std::log(rest);
    pairDistanceVariance = p * (1.0 - p) / (rest * rest * L);
    return 1;
}

int PopulDNA::finish_tamura_nei(const Tally& t) {
    constexpr const char* where = "PopulDNA::tamnei_dist(s1,s2)";
    const bool ts = transitionWeight > 0.0, tv = transversionWeight > 0.0;
    const double p1Sites = ts ? t[pair_GA] : 0, p2Sites = ts ? t[pair_TC] : 0;
    const double qSites = tv ? t[pair_AC] + t[pair_AT] + t[pair_GC] + t[pair_GT] : 0;
    const double L = acgt_sites(t);
    auto fail = [this] {
        E.error(WARNING, where, 176);
        pairDistance = pairDistanceVariance = 0.0;
        return 0;
    };
    // Comes before the composition check, so a pair without differences has distance 0 even if the
    // sample lacks a base.
    if (p1Sites + p2Sites + qSites == 0.0 || L == 0.0) {
        pairDistance = pairDistanceVariance = 0.0;
        return 1;
    }
    const double gC = nucleotideComposition[0], gT = nucleotideComposition[1], gA = nucleotideComposition[2],
                 gG = nucleotideComposition[3];
    if (gA == 0.0 || gC == 0.0 || gG == 0.0 || gT == 0.0) return fail();
    const double P1 = p1Sites / L, P2 = p2Sites / L, Q = qSites / L;
    const double gR = gA + gG, gY = gC + gT;
    const double k1 = 2.0 * gA * gG / gR, k2 = 2.0 * gC * gT / gY;
    const double w1 = 1.0 - P1 / k1 - Q / (2.0 * gR), w2 = 1.0 - P2 / k2 - Q / (2.0 * gY),
                 w3 = 1.0 - Q / (2.0 * gR * gY);
    const double k3 = 2.0 * gR * gY - k1 * gY - k2 * gR;
    const double a = gammaA;
    double c1, c2, c3;
    if (a == 0.0) {
        if (w1 <= 0.0 || w2 <= 0.0 || w3 <= 0.0) return fail();
        pairDistance = -k1 * std::log(w1) - k2 * std::log(w2) - k3 * std::log(w3);
        // e1 is w1 times 2 gA gG gR, so c1 equals 1/w1, and likewise c2 equals 1/w2. The check on
        // w1 and w2 above therefore also keeps these denominators positive.
        const double e1 = 2.0 * gA * gG * gR - P1 * gR * gR - gA * gG * Q;
        const double e2 = 2.0 * gC * gT * gY - P2 * gY * gY - gC * gT * Q;
        c1 = 2.0 * gA * gG * gR / e1;
        c2 = 2.0 * gC * gT * gY / e2;
        c3 = 2.0 * gA * gA * gG * gG / (e1 * gR) + 2.0 * gC * gC * gT * gT / (e2 * gY) +
             ((gC * gC + gT * gT) * gR * gR + (gA * gA + gG * gG) * gY * gY) / (2.0 * gR * gR * gY * gY - gR * gY * Q);
    } else {
        // The subtracted term equals k1 + k2 + k3 when the frequencies sum to 1, so the distance
        // is 0 when w1, w2 and w3 are all 1.
        const double d = a * (k1 * std::pow(w1, -1.0 / a) + k2 * std::pow(w2, -1.0 / a) + k3 * std::pow(w3, -1.0 / a) -
                              2.0 * (gA * gG + gC * gT + gR * gY));
        // Only a positive, finite single-precision value is a distance.
        if (!(d >= 1.1754943508222875e-38 && d <= 3.4028234663852886e38)) {
            E.error(WARNING, where, 176);
            E.error(WARNING, where, 136);
            pairDistance = pairDistanceVariance = 0.0;
            return 0;
        }
        pairDistance = d;
        const double u1 = std::pow(w1, -1.0 / a - 1.0), u2 = std::pow(w2, -1.0 / a - 1.0),
                     u3 = std::pow(w3, -1.0 / a - 1.0);
        c1 = u1;
        c2 = u2;
        c3 = k1 / (2.0 * gR) * u1 + k2 / (2.0 * gY) * u2 +
             ((gA * gA + gG * gG) / (2.0 * gR * gR) + (gC * gC + gT * gT) / (2.0 * gY * gY)) * u3;
    }
    const double mean = c1 * P1 + c2 * P2 + c3 * Q;
    pairDistanceVariance = (c1 * c1 * P1 + c2 * c2 * P2 + c3 * c3 * Q - mean * mean) / L;
    return 1;
}

// Each routine tallies its two sequences over usableLocus and finishes at once. One number selects
// both the family and the formula, which keeps the two matched.
#define OMBRECALC_DNA_DISTANCE(routine, method)                                                          \
    int PopulDNA::routine(const char* first, const char* second) {                                       \
        return finish_distance(method, tally_pair(family_of(method), first, second, usableLocus,        \
                                                  profile.MissingData));                                 \
    }

OMBRECALC_DNA_DISTANCE(diff_dist, 0)
OMBRECALC_DNA_DISTANCE(jk_dist, 1)
OMBRECALC_DNA_DISTANCE(kim2p_dist, 2)
OMBRECALC_DNA_DISTANCE(p_dist, 3)
OMBRECALC_DNA_DISTANCE(tajnei_dist, 4)
OMBRECALC_DNA_DISTANCE(tamura_dist, 5)
OMBRECALC_DNA_DISTANCE(tamnei_dist, 6)

#undef OMBRECALC_DNA_DISTANCE

}  // namespace ombrecalc
