/*
 * Fills the square distance matrices of a sample's haplotypes row by row. Both builders replace
 * the old matrix through the shared allocation helper and look for a stop request after each row.
 * The DNA builder puts distances below the diagonal and their standard deviations above it, while
 * the conventional FST builder puts 0 or 1 below it and leaves the upper half zero. A return of 0
 * can leave a matrix that is only partly filled.
 */
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "foundation/errors.h"
#include "project/profile_settings.h"
#include "run/settings.h"
#include "samples/distance_matrix_rows.h"
#include "samples/dna_site_tally.h"
#include "samples/popul_dna.h"

namespace ombrecalc {

RectMat* new_distance_matrix(long k, const char* where) {
    auto* matrix = new (std::nothrow) RectMat(static_cast<int>(k), static_cast<int>(k));
    // The dimensions are compared with the uncast k, so a k that the cast to int changed is
    // refused as well.
    if (matrix != nullptr && matrix->rows() == k && matrix->cols() == k) return matrix;
    delete matrix;
    E.error(MEMORY, where, 0);
    return nullptr;
}

bool distance_row_done(const settings* run) {
    settings::print_message();
    return run != nullptr && run->stopRequested != 0;
}

// The limit is tested before the cast because converting a double beyond the int range is
// undefined. The cast drops the fraction, so 2.9 gives 2.
int whole_distance(double d) { return d >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(d); }

int PopulDNA::compute_distance_matrix(std::fstream*, settings* run, int scaleByLoci) {
    const bool perSite = distanceMethod >= 1 && distanceMethod <= 6;
    // Only methods 1 to 6 are scaled: with 10 usable loci a distance of 0.25 per site becomes 2.5.
    const double m = scaleByLoci != 0 && perSite ? static_cast<double>(numUsableLoci) : 1.0;
    const long k = haplotypes.count();
    if (k == 0) {
        E.error(ERROR, "PopulDNA::compute_distance_matrix()", 108);
        return 0;
    }
    // The order must follow the method numbers, since distanceMethod is the index.
    static constexpr int (PopulDNA::*routines[7])(const char*, const char*) = {
        &PopulDNA::diff_dist,   &PopulDNA::jk_dist,     &PopulDNA::kim2p_dist, &PopulDNA::p_dist,
        &PopulDNA::tajnei_dist, &PopulDNA::tamura_dist, &PopulDNA::tamnei_dist};
    const int method = perSite ? distanceMethod : 0;
    distanceFunction = routines[method];
    // Methods 4 to 6 get their nucleotide frequencies here, before the first pair is finished.
    if (method >= 4) comp_nucl_freq();

    numHaplotypes = static_cast<int>(k);
    delete distanceMatrix;
    distanceMatrix = new_distance_matrix(k, "PopulDNA::compute_distance_matrix()");
    maxPairwiseDiff = 0;
    if (distanceMatrix == nullptr) return 0;
    // Without a first sequence the matrix stays all zeros and still counts as a success.
    if (haplotypes[0]->haploDef == nullptr || haplotypes[0]->haploDef->content.is_null()) return 1;

    const dna_sites::Family family = dna_sites::family_of(method);
    dna_sites::PairTallies pairs;
    const bool fast = pairs.build(haplotypes, usableLocus, family, profile.MissingData);
    RectMat& M = *distanceMatrix;
    for (long t = 0; t < k; ++t) {
        const char* first = haplotypes[t]->haploDef != nullptr ? haplotypes[t]->haploDef->content.c_str() : "";
        for (long i = 0; i < t; ++i) {
            const char* second = haplotypes[i]->haploDef != nullptr ? haplotypes[i]->haploDef->content.c_str() : "";
            // When the tallies could not be built for all entries together, each pair is counted
            // from its two texts.
            const dna_sites::Tally tally =
                fast ? pairs.pair(t, i)
                     : dna_sites::tally_pair(family, first, second, usableLocus, profile.MissingData);
            // The results come back in pairDistance and pairDistanceVariance, which the next pair
            // overwrites, so they are stored at once. One failing pair ends the whole matrix.
            if (!finish_distance(method, tally)) {
                E.error(ERROR, "PopulDNA::compute_distance_matrix(ofstream)", 136);
                return 0;
            }
            const double d = m * pairDistance;
            if (d > maxPairwiseDiff) maxPairwiseDiff = whole_distance(d);
            M(static_cast<int>(t), static_cast<int>(i)) = d;
            // The standard deviation scales by the same m as the distance; a negative variance is
            // stored as 0 instead of reaching the square root.
            M(static_cast<int>(i), static_cast<int>(t)) =
                pairDistanceVariance >= 0.0 ? m * std::sqrt(pairDistanceVariance) : 0.0;
        }
        if (distance_row_done(run)) return 0;
        M(static_cast<int>(t), static_cast<int>(t)) = 0.0;
    }
    return 1;
}

int PopGenetics::compute_dist_mat_for_conventional_FST(std::ofstream&, settings* run) {
    constexpr const char* where = "PopGenetics::compute_dist_mat_for_conventional_FST()";
    const long k = haplotypes.count();
    if (k == 0) {
        E.error(ERROR, where, 108);
        return 0;
    }
    delete distanceMatrix;
    // Cleared at once because the numHaplotypes check below can return before a new matrix is
    // stored.
    distanceMatrix = nullptr;
    if (profile.DataType == FREQUENCY) {
        distanceMatrix = new_distance_matrix(2, where);
        if (distanceMatrix == nullptr) return 0;
        // In constant mode the two constants answer for any pair, even past the 2 x 2 size: (0, 0)
        // reads 0 and (5, 0) reads 1.
        distanceMatrix->set_constant_mode(1);
        distanceMatrix->set_constants(0.0, 1.0);
        return 1;
    }
    if (numHaplotypes == 0) {
        E.error(ERROR, where, 108);
        return 0;
    }
    // Sized by the entries its loops run over, whatever numHaplotypes says.
    distanceMatrix = new_distance_matrix(k, where);
    if (distanceMatrix == nullptr) return 0;
    RectMat& M = *distanceMatrix;
    const bool everyEntryDiffers = profile.DataType == DNA || profile.DataType == RFLP;
    const HaploDef* firstDef = haplotypes[0]->haploDef;
    const long L = firstDef != nullptr ? firstDef->alleles.count() : 0;
    const char missingName[2] = {profile.MissingData, '\0'};
    auto allele_at = [](const HaploDef* def, long j) -> const TAllele* {
        return def != nullptr && j < def->alleles.count() ? def->alleles[j] : nullptr;
    };
    // Two entries differ at the first usable locus where they hold different allele objects and
    // neither name is the missing-data character. The objects are compared by address, not by
    // name.
    auto differ = [&](long t, long i) {
        for (long j = 0; j < L; ++j) {
            if (j >= static_cast<long>(usableLocus.size()) || usableLocus[static_cast<std::size_t>(j)] != 1) continue;
            const TAllele* a = allele_at(haplotypes[t]->haploDef, j);
            const TAllele* b = allele_at(haplotypes[i]->haploDef, j);
            if (a == nullptr || b == nullptr || a == b) continue;
            if (a->name == missingName || b->name == missingName) continue;
            return true;
        }
        return false;
    };
    for (long t = 0; t < k; ++t) {
        for (long i = 0; i < t; ++i)
            M(static_cast<int>(t), static_cast<int>(i)) = everyEntryDiffers || differ(t, i) ? 1.0 : 0.0;
        if (distance_row_done(run)) return 0;
        M(static_cast<int>(t), static_cast<int>(t)) = 0.0;
    }
    return 1;
}

}  // namespace ombrecalc
