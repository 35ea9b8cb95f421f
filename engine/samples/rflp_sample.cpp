// RFLP samples: the data check, the reference haplotype and the site scan,
// the two pairwise comparisons, the distance matrix and the molecular
// diversity.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/errors.h"
#include "run/settings.h"
#include "samples/distance_matrix_rows.h"
#include "samples/molecular_diversity.h"
#include "samples/popul_rflp.h"

namespace ombrecalc {

namespace {

// An entry without a definition reads as an empty string and has length 0 below, so the scans
// treat its columns as missing. The pointer refers to the definition's own content.
const char* content_of(const PHaploDef* entry) {
    return entry->haploDef != nullptr ? entry->haploDef->content.c_str() : "";
}

long length_of(const PHaploDef* entry) { return entry->haploDef != nullptr ? entry->haploDef->content.length() : 0; }

}  // namespace

int PopulRFLP::check_data() { return check_counts_and_lengths("PopulRFLP::check_data()", 139); }

// Returns 1 once the sites are scanned, here or through the phenotypes, and 0 if no reference can
// be made. The reference must exist before the comparison, which takes its columns from it.
int PopulRFLP::evaluate_polymorphism(const settings& run) {
    if (scan_phenotypes_instead(run)) return 1;
    if (!build_arbitrary_haplotype()) return 0;
    compare_RFLP_haplotypes();
    return 1;
}

int PopulRFLP::build_arbitrary_haplotype() {
    const long k = haplotypes.count();
    if (k == 0) return 0;
    // A reference once built is kept, so entries added later do not change it.
    if (!arbitraryHaplotype.content.is_null()) return 1;
    const long L = length_of(haplotypes[0]);
    if (L == 0) return 0;
    const char missing = profile.MissingData;
    std::string reference(content_of(haplotypes[0]), static_cast<std::size_t>(L));
    // The inner loop stops at the first haplotype that has a state in this column. One too short
    // for the column yields missing again, and the search goes on.
    for (long i = 0; i < L; ++i)
        for (long j = 1; j < k && reference[static_cast<std::size_t>(i)] == missing; ++j)
            reference[static_cast<std::size_t>(i)] = i < length_of(haplotypes[j]) ? content_of(haplotypes[j])[i] : missing;
    arbitraryHaplotype.id = "Arbitrary reference haplotype";
    arbitraryHaplotype.content = reference.c_str();
    return arbitraryHaplotype.content.is_null() ? 0 : 1;
}

// Scans in three passes: flag the differences from the reference and sum the missing copies, drop
// columns with too much missing data, then count what is left. The pairwise comparisons rely on
// the usableLocus it leaves behind.
int PopulRFLP::compare_RFLP_haplotypes() {
    const my_string& reference = arbitraryHaplotype.content;
    if (reference.is_null()) return 0;
    const long L = reference.length();
    const auto sites = static_cast<std::size_t>(L);
    const char* R = reference.c_str();
    const char missing = profile.MissingData;
    const char separator = profile.LocusSeparator;
    // Only the sign of the weight matters here, but it must be set before the scan: without a
    // positive weight a deletion is no difference.
    const bool weighted = deletionWeight > 0.0;

    substitutionSiteFlags.assign(sites, 0);
    indelSiteFlags.assign(sites, 0);
    locusMissingFraction.assign(sites, 0.0);
    usableLocus.assign(sites, 1);
    polymorphicLoci.assign(sites, 0);

    std::vector<double> missingCopies(sites, 0.0);
    // The reference is missing only where no haplotype has a state, so such a column has nothing
    // to compare.
    for (std::size_t i = 0; i < sites; ++i)
        if (R[i] == missing || R[i] == separator) usableLocus[i] = 0;
    for (long j = 0; j < haplotypes.count(); ++j) {
        const char* c = content_of(haplotypes[j]);
        const auto length = static_cast<std::size_t>(length_of(haplotypes[j]));
        const double count = haplotypes[j]->count;
        for (std::size_t i = 0; i < sites; ++i) {
            if (!usableLocus[i]) continue;
            // A column the haplotype lacks is missing data.
            const char x = i < length ? c[i] : missing;
            const char r = R[i];
            if (x == missing) {
                missingCopies[i] += count;
            } else if (weighted) {
                // Under a positive weight a deletion on either side marks an indel: 0 against '-'
                // as well as '-' against 1. Two different site states mark a substitution.
                if (r == '-') {
                    if (x != '-' && missing != '-') indelSiteFlags[i] = 1;
                } else if (x != r) {
                    (x == '-' ? indelSiteFlags : substitutionSiteFlags)[i] = 1;
                }
            } else if (r != '-' && x != r && x != '-') {
                substitutionSiteFlags[i] = 1;
            }
        }
    }
    numSites = 0;
    for (std::size_t i = 0; i < sites; ++i) {
        // Separators are not sites, but columns dropped for missing data still count as such.
        if (R[i] != separator) ++numSites;
        if (!usableLocus[i]) continue;
        // The share is taken over gene copies, not entries: one copy missing among 4 gives 0.25.
        locusMissingFraction[i] = sampleSize != 0.0 ? missingCopies[i] / sampleSize : 0.0;
        if (!missing_share_allowed(locusMissingFraction[i], allowedMissingLevel)) usableLocus[i] = 0;
    }

    // The shared flags grow to the longest sample, keeping those already set.
    MY_TArrayAsVector<bool>& global = globalSubstPolymSites;
    while (global.count() < L)
        if (global.Add(false) == 0) array_detail::out_of_memory("PopulRFLP::compare_RFLP_haplotypes()");

    // Counting waits until the missing shares are known, so a flagged column that was dropped
    // enters none of the counts.
    numUsableLoci = numPolymorphicLoci = numSubstitutionSites = numIndelSites = 0;
    for (std::size_t i = 0; i < sites; ++i) {
        polymorphicLoci[i] = 0;
        if (!usableLocus[i]) continue;
        if (R[i] == '-' && !indelSiteFlags[i]) {
            // Against a reference deletion no other state is seen.
            usableLocus[i] = 0;
            --numSites;
            continue;
        }
        ++numUsableLoci;
        if (substitutionSiteFlags[i]) {
            ++numSubstitutionSites;
            global[static_cast<long>(i)] = true;
        }
        if (indelSiteFlags[i]) ++numIndelSites;
        if (substitutionSiteFlags[i] || indelSiteFlags[i]) {
            polymorphicLoci[i] = 1;
            ++numPolymorphicLoci;
        }
    }
    numIndels = numIndelSites;
    return 1;
}

// Counts differing and compared sites over the usable columns. A column missing in one string
// counts as compared but not as different: 0101 against 0?11 gives 1 difference in 4 sites.
void PopulRFLP::count_differences(const char* a, const char* b) {
    const char missing = profile.MissingData;
    const bool weighted = deletionWeight > 0.0;
    int D = 0, M = 0;
    // Each string is read up to its end; the columns beyond it are missing.
    for (std::size_t i = 0; i < usableLocus.size(); ++i) {
        // Both pointers advance before the usable test, or the strings would fall out of step with
        // the column index.
        const char x = *a != '\0' ? *a++ : missing;
        const char y = *b != '\0' ? *b++ : missing;
        if (!usableLocus[i]) continue;
        ++M;
        if (x != y && x != missing && y != missing && (weighted || (x != '-' && y != '-'))) ++D;
    }
    lastNumDifferences = D;
    lastNumComparedSites = M;
}

int PopulRFLP::diff_no_weight(const char* a, const char* b) {
    lastDistance = lastDistanceVariance = 0.0;
    if (numUsableLoci == 0) return 0;
    count_differences(a, b);
    lastDistance = lastNumDifferences;
    if (lastNumComparedSites > 0) {
        const double p = static_cast<double>(lastNumDifferences) / lastNumComparedSites;
        lastDistanceVariance = lastNumComparedSites * p * (1.0 - p);
    }
    return 1;
}

// As above for the proportion: 1 in 4 gives 0.25 with variance 0.1875 / 4.
int PopulRFLP::p_diff(const char* a, const char* b) {
    lastDistance = lastDistanceVariance = 0.0;
    if (numUsableLoci == 0) return 0;
    count_differences(a, b);
    if (lastNumComparedSites > 0) {
        const double p = static_cast<double>(lastNumDifferences) / lastNumComparedSites;
        lastDistance = p;
        lastDistanceVariance = p * (1.0 - p) / lastNumComparedSites;
    }
    return 1;
}

// Fills the lower triangle with distances and the upper one with their standard deviations, so the
// matrix is not symmetric. It needs the site scan to have run.
int PopulRFLP::compute_distance_matrix(std::fstream*, settings* run, int scaleByLoci) {
    constexpr const char* where = "PopulRFLP::compute_distance_matrix()";
    const long k = haplotypes.count();
    if (k == 0) {
        E.error(ERROR, where, 108);
        return 0;
    }
    const bool proportion = distanceMethod == 1;
    distanceFunction = proportion ? &PopulRFLP::p_diff : &PopulRFLP::diff_no_weight;
    // Scaling turns proportions back into numbers of sites: 0.5 over 4 usable sites becomes 2.
    // Counts are left alone.
    const double m = scaleByLoci != 0 && proportion ? static_cast<double>(numUsableLoci) : 1.0;

    numHaplotypes = static_cast<int>(k);
    // The old matrix goes first, so pointers to it do not outlive this call.
    delete distanceMatrix;
    distanceMatrix = new_distance_matrix(k, where);
    maxPairwiseDiff = 0;
    if (distanceMatrix == nullptr) return 0;
    if (length_of(haplotypes[0]) == 0) return 1;
    RectMat& M = *distanceMatrix;
    for (long t = 0; t < k; ++t) {
        const int row = static_cast<int>(t);
        for (long i = 0; i < t; ++i) {
            const int column = static_cast<int>(i);
            // The comparison fails when no site is usable. The matrix made above then stays in
            // place unfilled.
            if (!(this->*distanceFunction)(content_of(haplotypes[t]), content_of(haplotypes[i]))) {
                E.error(ERROR, where, 136);
                return 0;
            }
            const double d = m * lastDistance;
            if (d > maxPairwiseDiff) maxPairwiseDiff = whole_distance(d);
            M(row, column) = d;
            M(column, row) = m * std::sqrt(std::max(lastDistanceVariance, 0.0));
        }
        if (distance_row_done(run)) return 0;
        M(row, row) = 0.0;
    }
    return 1;
}

int PopulRFLP::compute_molecular_diversity(settings& run) {
    constexpr const char* where = "PopulRFLP::compute_molecular_diversity()";
    // An existing matrix is used as it is, so it must be remade first when entries, method or
    // weight have changed.
    if (distanceMatrix == nullptr) {
        deletionWeight = run.DeletionWeight;
        compute_distance_matrix(nullptr, &run, 0);
    }
    if (haplotypes.count() == 0) {
        E.error(ERROR, where, 108);
        return 0;
    }
    if (distanceMatrix == nullptr) return 1;
    if (length_of(haplotypes[0]) == 0) {
        E.error(ERROR, where, 122);
        return 1;
    }
    double S = pair_distance_sum();
    // Proportions become numbers of differing sites.
    if (distanceMethod == 1) S *= numUsableLoci;
    const MolecularDiversity d = molecular_diversity(S, sampleSize, numUsableLoci);
    d.store(meanPairwiseDiff, meanPairwiseDiffSd, meanGeneDiversity, meanGeneDiversitySd);
    return 1;
}

}  // namespace ombrecalc
