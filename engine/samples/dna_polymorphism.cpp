/*
 * Finds which sites of a DNA sample vary and in what way, and derives its mean pairwise
 * differences. A reference sequence is built once from the haplotypes, each haplotype is compared
 * with it to set flags per site, and the flags are then turned into counters under the current
 * weights. The molecular diversity combines the distance matrix with the number of usable sites
 * that this comparison leaves behind, so the comparison has to come first. The weights and the
 * allowed missing level must also be set beforehand, since they decide what is counted.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "run/settings.h"
#include "samples/dna_bytes.h"
#include "samples/dna_site_tally.h"
#include "samples/molecular_diversity.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

namespace {

bool is_ambiguity_code(const MY_TArrayAsVector<char>& codes, char c) {
    for (long i = 0; i < codes.count(); ++i)
        if (codes[i] == c) return true;
    return false;
}

// The character of a sequence at a site, the missing-data character beyond
// its end.
char site_of(const HaploDef* def, int site, char missing) {
    return def != nullptr && site < def->content.length() ? def->content.c_str()[site] : missing;
}

}  // namespace

// The code 161 is passed on for the report of sequences of unequal length.
int PopulDNA::check_data() { return check_counts_and_lengths("PopulDNA::check_data()", 161); }

// Returns 1 without building a reference when the phenotypes are scanned instead, and 0 when no
// reference can be built. The result of the comparison needs no check, as it fails only on a null
// reference.
int PopulDNA::evaluate_polymorphism(const settings& run) {
    if (scan_phenotypes_instead(run)) return 1;
    if (!build_arbitrary_haplotype()) return 0;
    compare_DNA_sequences();
    return 1;
}

// Needs at least one haplotype. An ambiguity code can still be chosen: N, A, T gives N, because
// the plain A only opens the search for the first character that is not missing. N, ?, G gives G,
// because no entry before the last is plain.
char PopulDNA::reference_character(int site) const {
    const long k = haplotypes.count();
    const char missing = profile.MissingData;
    const char first = site_of(haplotypes[0]->haploDef, site, missing);
    if (first == profile.LocusSeparator || k == 1) return first;
    auto plain = [&](char c) { return c != missing && !is_ambiguity_code(ambiguityCodes, c); };
    bool somePlain = false;
    // The last entry is left out of this search: if it alone could be plain, its character is the
    // answer anyway.
    for (long j = 0; j + 1 < k && !somePlain; ++j) somePlain = plain(site_of(haplotypes[j]->haploDef, site, missing));
    if (!somePlain) return site_of(haplotypes[k - 1]->haploDef, site, missing);
    for (long j = 0; j < k; ++j) {
        const char c = site_of(haplotypes[j]->haploDef, site, missing);
        if (c != missing) return c;
    }
    return site_of(haplotypes[k - 1]->haploDef, site, missing);
}

int PopulDNA::build_arbitrary_haplotype() {
    if (haplotypes.count() == 0) return 0;
    // Once built, the reference is kept, so later changes to the haplotypes do not alter it.
    if (!arbitraryHaplotype.content.is_null()) return 1;
    const HaploDef* first = haplotypes[0]->haploDef;
    if (first == nullptr || first->content.is_null()) return 0;
    arbitraryHaplotype.id = "Arbitrary reference haplotype";
    // The first entry fixes the number of sites for all the comparisons that follow.
    std::string reference(static_cast<std::size_t>(first->content.length()), '\0');
    // The first entry's own character wherever it is a plain one (neither
    // missing data, an ambiguity code nor the locus separator).
    std::array<bool, 256> plain;
    // A table over all byte values replaces a search through the ambiguity codes at each site. The
    // casts to unsigned char keep the index from going negative.
    plain.fill(true);
    plain[static_cast<unsigned char>(profile.MissingData)] = false;
    plain[static_cast<unsigned char>(profile.LocusSeparator)] = false;
    for (long i = 0; i < ambiguityCodes.count(); ++i) plain[static_cast<unsigned char>(ambiguityCodes[i])] = false;
    const char* own = first->content.c_str();
    // A plain character of the first entry is what reference_character would return too, so the
    // slower search over all entries is left to the other sites.
    for (std::size_t i = 0; i < reference.size(); ++i)
        reference[i] = plain[static_cast<unsigned char>(own[i])] ? own[i] : reference_character(static_cast<int>(i));
    arbitraryHaplotype.content = reference.c_str();
    return arbitraryHaplotype.content.is_null() ? 0 : 1;
}

// Works in three passes: flags and missing copies entry by entry, then the missing share per site,
// then the counters. The share needs the total over all entries, so a site can be dropped only
// after its flags have been set; the counters then skip it.
int PopulDNA::compare_DNA_sequences() {
    const my_string& reference = arbitraryHaplotype.content;
    if (reference.is_null()) return 0;
    const int n = reference.length();
    const auto sites = static_cast<std::size_t>(n);
    const char missing = profile.MissingData;
    const char separator = profile.LocusSeparator;

    locusMissingFraction.assign(sites, 0.0);
    usableLocus.assign(sites, 1);
    polymorphicLoci.assign(sites, 0);
    // Unlike the three arrays above, these flags are cleared only when the number of sites
    // changes. A repeated comparison of the same length adds to them, while the counters are
    // worked out anew.
    if (siteHasTransition.size() != sites) {
        siteHasTransition.assign(sites, 0);
        siteTransversionState.assign(sites, 0);
        siteHasIndel.assign(sites, 0);
        siteHasAmbiguityConflict.assign(sites, 0);
    }
    // Separators are taken off below and columns of gaps in the last pass; sites with missing data
    // still count as observed.
    numObservedSites = n;

    // Sites the reference leaves out: missing data or a locus separator.
    const char* r = reference.c_str();
    for (std::size_t s = 0; s < sites; ++s)
        if (r[s] == missing || r[s] == separator) {
            usableLocus[s] = 0;
            if (r[s] == separator) --numObservedSites;
        }
    // Entry by entry, each sequence in order; a site's transversion base is
    // remembered from one entry to the next during this comparison only.
    std::vector<double> missingCopies(sites, 0.0);
    std::vector<char> transversionBase(sites, '\0');
    std::array<bool, 256> ambiguity{};
    for (long i = 0; i < ambiguityCodes.count(); ++i) ambiguity[static_cast<unsigned char>(ambiguityCodes[i])] = true;
    const unsigned char* codes = dna_sites::nucleotide_codes();
    for (long j = 0; j < haplotypes.count(); ++j) {
        const HaploDef* def = haplotypes[j]->haploDef;
        const char* sequence = def != nullptr ? def->content.c_str() : "";
        const std::size_t length = def != nullptr ? static_cast<std::size_t>(def->content.length()) : 0;
        const double count = haplotypes[j]->count;
        // Called only where a character differs from the reference. Missing data is weighed by the
        // copies of the haplotype, whereas the other changes only set a flag.
        auto differs = [&](std::size_t s, char c) {
            if (!usableLocus[s]) return;
            if (c == missing) {
                missingCopies[s] += count;
                return;
            }
            // The table is indexed by the pair of characters, the reference in the high byte: A
            // against G is 65 * 256 + 71 = 16711, a transition.
            switch (codes[static_cast<unsigned char>(r[s]) << 8 | static_cast<unsigned char>(c)]) {
                case 1: siteHasTransition[s] = 1; break;
                case 3: siteHasIndel[s] = 1; break;
                case 4: siteHasAmbiguityConflict[s] = 1; break;
                case 2: {
                    const bool plainBase = !ambiguity[static_cast<unsigned char>(c)];
                    // State 0 means no transversion yet, 1 one or more to a single known base, 2
                    // two different bases. Against A, a C gives state 1 and a later T state 2. An
                    // ambiguity code can raise the state to 1 but never to 2, since it names no
                    // single base.
                    if (siteTransversionState[s] == 0) {
                        siteTransversionState[s] = 1;
                        if (plainBase) transversionBase[s] = c;
                    } else if (plainBase) {
                        if (transversionBase[s] == '\0')
                            transversionBase[s] = c;
                        else if (c != transversionBase[s])
                            siteTransversionState[s] = 2;
                    }
                    break;
                }
                default: break;
            }
        };
        // Sixteen sites at a time: most of a sequence is the reference.
        const std::size_t both = std::min(length, sites);
        std::size_t s = 0;
        // Each set bit of x marks a differing site; x &= x - 1 clears the lowest one. For 10100 in
        // binary, offsets 2 and 4 are visited. The bound keeps the sixteen-byte reads inside both
        // strings.
        for (; s + 16 <= both; s += 16)
            for (unsigned x = dna_bytes::differing16(sequence + s, r + s); x != 0; x &= x - 1) {
                const auto b = static_cast<std::size_t>(__builtin_ctz(x));
                differs(s + b, sequence[s + b]);
            }
        // Takes up where the blocks stopped: the rest of fewer than sixteen sites, and everything
        // beyond the end of a shorter sequence.
        for (; s < sites; ++s) {
            // Beyond its end a sequence reads as missing data.
            const char c = s < length ? sequence[s] : missing;
            if (c != r[s]) differs(s, c);
        }
    }
    for (std::size_t s = 0; s < sites; ++s) {
        if (!usableLocus[s]) continue;
        // One missing copy of four gives 0.25. A sample size of zero gives 0 instead of a division
        // by zero.
        locusMissingFraction[s] = sampleSize != 0.0 ? missingCopies[s] / sampleSize : 0.0;
        if (!missing_share_allowed(locusMissingFraction[s], allowedMissingLevel)) usableLocus[s] = 0;
    }

    numTransitions = numTransversions = numSubstitutions = numIndels = 0;
    numTransitionSites = numTransversionSites = numSubstitutionSites = numIndelSites = 0;
    numUsableLoci = numPolymorphicLoci = 0;
    // The shared flags grow to the longest sample, keeping those already set.
    MY_TArrayAsVector<bool>& global = globalSubstPolymSites;
    while (global.count() < n)
        if (global.Add(false) == 0) array_detail::out_of_memory("PopulDNA::compare_DNA_sequences()");

    const double tw = transitionWeight, vw = transversionWeight, dw = deletionWeight;
    // A kind of change with weight 0 is not counted, even where its flag is set.
    for (std::size_t s = 0; s < sites; ++s) {
        polymorphicLoci[s] = 0;
        if (!usableLocus[s]) continue;
        bool polymorphic = false;
        const bool transition = siteHasTransition[s] != 0;
        const int state = siteTransversionState[s];
        // Called at most once per site: a transversion skips it where a counted transition has
        // already called it, and an ambiguity conflict calls it only where neither flag is set.
        auto substitution_site = [&] {
            ++numSubstitutionSites;
            global[static_cast<long>(s)] = true;
        };
        if (dw > 0.0 && siteHasIndel[s]) {
            ++numIndelSites;
            ++numIndels;
            polymorphic = true;
        }
        if (tw > 0.0 && transition) {
            ++numTransitionSites;
            ++numTransitions;
            ++numSubstitutions;
            substitution_site();
            polymorphic = true;
        }
        if (vw > 0.0 && state != 0) {
            ++numTransversionSites;
            ++numTransversions;
            ++numSubstitutions;
            polymorphic = true;
            // Two different bases, both transversions from the reference,
            // differ from each other by a transition.
            if (state == 2 && tw > 0.0) {
                // Only the number of changes grows, not that of transition sites: C and T against
                // A give one transition and no transition site.
                ++numTransitions;
                ++numSubstitutions;
            }
            if (!transition || tw <= 0.0) substitution_site();
        }
        if ((tw > 0.0 || vw > 0.0) && siteHasAmbiguityConflict[s] && !transition && state == 0) {
            substitution_site();
            ++numSubstitutions;
            polymorphic = true;
        }
        if (polymorphic) {
            polymorphicLoci[s] = 1;
            ++numPolymorphicLoci;
        }
        // A gap in the reference with no indel flag means that no base was found opposite it. The
        // flag is tested whatever the deletion weight, so a gap against a base stays usable even
        // at weight 0.
        if (reference.c_str()[s] == '-' && !siteHasIndel[s]) {
            usableLocus[s] = 0;
            --numObservedSites;
        } else {
            ++numUsableLoci;
        }
    }
    return 1;
}

// An existing matrix is used as it stands; only when there is none are the weights taken from the
// settings and the matrix built. numUsableLoci must come from an earlier comparison.
int PopulDNA::compute_molecular_diversity(settings& run) {
    constexpr const char* where = "PopulDNA::compute_molecular_diversity()";
    if (distanceMatrix == nullptr) {
        transitionWeight = run.TransitionWeight;
        transversionWeight = run.TranversionWeight;
        deletionWeight = run.DeletionWeight;
        if (!compute_distance_matrix(nullptr, &run, 0)) {
            E.error(ERROR, where, 136);
            return 0;
        }
    }
    const long k = haplotypes.count();
    if (k == 0) {
        E.error(ERROR, where, 108);
        return 0;
    }
    if (haplotypes[0]->haploDef == nullptr || haplotypes[0]->haploDef->content.is_null()) {
        E.error(ERROR, where, 122);
        return 1;
    }
    // Methods 1 to 6 give distances per site, so their sum is multiplied by the usable sites to
    // become a number of differences before the mean is taken.
    double S = pair_distance_sum();
    // Per-site distances cover the usable sites.
    if (distanceMethod >= 1 && distanceMethod <= 6) S *= numUsableLoci;
    // With three copies of one sequence and one copy of another a single site away, 3 of the 6
    // pairs differ: the mean is 0.5, and over 10 usable sites 0.05.
    const MolecularDiversity d = molecular_diversity(S, sampleSize, numUsableLoci);
    d.store(meanPairwiseDiff, meanPairwiseDiffSd, meanGeneDiversity, meanGeneDiversitySd);
    return 1;
}

}  // namespace ombrecalc
