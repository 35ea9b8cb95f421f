// The sample model of the Gibbs estimation of gametic phase.

#include "haplotypes/genot_sample.h"

#include <cstring>
#include <new>
#include <string_view>

#include "foundation/data_type.h"
#include "foundation/errors.h"
#include "run/settings.h"
#include "samples/allele_size.h"

namespace ombrecalc {

// The locus count and data type are shared by all gametes and read whenever one is copied or
// allocated, so changing them affects existing gametes at their next copy.
int TGamete::numLoci = 0;
int TGamete::DataType = STANDARD;

int TGenotIndividual::numLoci = 0;
double TGenotIndividual::alpha = 0.1;
double TGenotIndividual::epsilon = 0.1;
double TGenotIndividual::gamma = 0.0;
int TGenotIndividual::winAroundHetSites = 5;
std::vector<double> TGenotIndividual::siteWeight;

// The copy takes its length from numLoci, not from the source: with numLoci = 4 and a source of 3
// alleles the last one becomes -1, and with numLoci = 0 the copy is empty. numLoci must therefore
// be set before gametes are copied.
TGamete& TGamete::operator=(const TGamete& other) {
    if (this == &other) return *this;
    alleles.assign(static_cast<std::size_t>(numLoci > 0 ? numLoci : 0), -1);
    for (std::size_t l = 0; l < alleles.size() && l < other.alleles.size(); ++l) alleles[l] = other.alleles[l];
    if (DataType == MICROSAT) {
        sizes.assign(alleles.size(), 0);
        for (std::size_t l = 0; l < sizes.size() && l < other.sizes.size(); ++l) sizes[l] = other.sizes[l];
    } else {
        sizes.clear();
    }
    haplId = other.haplId;
    count = other.count;
    return *this;
}

void TGamete::allocate(int n) {
    alleles.assign(static_cast<std::size_t>(n > 0 ? n : 0), -1);
    if (DataType == MICROSAT) sizes.assign(alleles.size(), 0);
    else sizes.clear();
}

// The locus must lie within both allele arrays; it is not checked. Elements are swapped rather
// than the vectors, so pointers into the arrays stay valid.
void TGamete::exchange_with(TGamete& other, int locus) {
    const auto l = static_cast<std::size_t>(locus);
    std::swap(alleles[l], other.alleles[l]);
    if (l < sizes.size() && l < other.sizes.size()) std::swap(sizes[l], other.sizes[l]);
}

// isHetPosition and hetOrder are not copied either; like the windows, they keep what the target
// had before.
TGenotIndividual& TGenotIndividual::operator=(const TGenotIndividual& other) {
    if (this == &other) return *this;
    phaseCount = other.phaseCount;
    gamete1 = other.gamete1;
    gamete2 = other.gamete2;
    isAmbiguous = other.isAmbiguous;
    hasMissingData = other.hasMissingData;
    numHetSites = other.numHetSites;
    localLength = other.localLength;
    hetPositions = other.hetPositions;
    localLoci = other.localLoci;
    // Assigning the gametes may have moved their buffers, and the pointers in other look at the
    // other individual's data, so the views are taken anew.
    point_views();
    return *this;
}

// Has to be called again after anything that may reallocate the gamete arrays, or after a change
// of DataType, since values1 and values2 are raw pointers.
void TGenotIndividual::point_views() {
    const bool bySize = TGamete::DataType == MICROSAT;
    values1 = (bySize ? gamete1.sizes : gamete1.alleles).data();
    values2 = (bySize ? gamete2.sizes : gamete2.alleles).data();
}

// Sets the locus count for both classes, which keeps the two statics equal. The count is shared,
// so individuals in use together need the same n.
void TGenotIndividual::allocateLoci(const int& n) {
    numLoci = n;
    TGamete::numLoci = n;
    const auto N = static_cast<std::size_t>(n > 0 ? n : 0);
    gamete1.allocate(n);
    gamete2.allocate(n);
    localLoci.assign(N, -1);
    hetPositions.assign(N, 0);
    isHetPosition.assign(N, 0);
    hetOrder.resize(N);
    // Starts as the identity order, giving a complete permutation of the positions to rearrange
    // later.
    for (std::size_t i = 0; i < N; ++i) hetOrder[i] = static_cast<int>(i);
    win1Start.assign(N, -1);
    win1Length.assign(N, -1);
    win1HetCount.assign(N, 0);
    win1Score.assign(N, 0.0);
    win2Start.assign(N, -1);
    win2Length.assign(N, -1);
    win2HetCount.assign(N, 0);
    win2Score.assign(N, 0.0);
    point_views();
}

bool TGenotIndividual::checkIfAmbiguousAndFillArrays() {
    point_views();
    const int L = numLoci;
    numHetSites = 0;
    std::vector<int> het;
    for (int l = 0; l < L; ++l) {
        const int a = values1[l], b = values2[l];
        // A site with a missing copy is not heterozygous, whatever the other copy holds. The flag
        // is set at the locus index here and is rewritten for local positions further down.
        if (a != -1 && b != -1 && a != b) {
            ++numHetSites;
            isHetPosition[static_cast<std::size_t>(l)] = 1;
            het.push_back(l);
        }
        if (a == -1 || b == -1) hasMissingData = true;
    }
    const int W = winAroundHetSites;
    // Local positions equal locus indexes in this case, so the flags set above already fit and the
    // early return skips the rewrite. Loci with a missing copy leave their localLoci entry
    // untouched, which is -1 after allocateLoci.
    if (W < 0) {
        localLength = L;
        int h = 0;
        for (int l = 0; l < L; ++l) {
            if (values1[l] == -1 || values2[l] == -1) continue;
            localLoci[static_cast<std::size_t>(l)] = l;
            if (values1[l] != values2[l]) hetPositions[static_cast<std::size_t>(h++)] = l;
        }
        return isAmbiguous = numHetSites > 1;
    }
    if (W == 0) {
        for (std::size_t p = 0; p < het.size(); ++p) {
            localLoci[p] = het[p];
            hetPositions[p] = static_cast<int>(p);
        }
        localLength = numHetSites;
    } else {
        // Marking first merges overlapping neighbourhoods. With W = 2, no missing data and
        // heterozygous loci 3 and 5, loci 2-4 and 4-6 are marked, giving localLoci 2 to 6,
        // localLength 5 and hetPositions {1, 3}.
        std::vector<char> marked(static_cast<std::size_t>(L), 0);
        // One known copy is enough here. Loci missing in both copies are stepped over without
        // using up the count, so a neighbourhood widens across gaps.
        auto known = [&](int l) { return values1[l] != -1 || values2[l] != -1; };
        for (int l : het) {
            int counted = 0;
            // The walk starts at the site itself, which counts as one of the W loci; W = 5 thus
            // reaches four known loci on each side.
            for (int k = l; k >= 0 && counted < W; --k)
                if (known(k)) {
                    marked[static_cast<std::size_t>(k)] = 1;
                    ++counted;
                }
            counted = 0;
            for (int k = l; k < L && counted < W; ++k)
                if (known(k)) {
                    marked[static_cast<std::size_t>(k)] = 1;
                    ++counted;
                }
        }
        localLength = 0;
        int h = 0;
        for (int l = 0; l < L; ++l) {
            if (!marked[static_cast<std::size_t>(l)]) continue;
            const bool isHet = values1[l] != -1 && values2[l] != -1 && values1[l] != values2[l];
            // Stores the local position, so it must read localLength before the next statement
            // advances it.
            if (isHet) hetPositions[static_cast<std::size_t>(h++)] = localLength;
            localLoci[static_cast<std::size_t>(localLength++)] = l;
        }
    }
    // From here the flags are indexed by local position like hetPositions, so the ones set by
    // locus above are wiped first.
    std::fill(isHetPosition.begin(), isHetPosition.end(), 0);
    for (int h = 0; h < numHetSites; ++h) isHetPosition[static_cast<std::size_t>(hetPositions[static_cast<std::size_t>(h)])] = 1;
    return isAmbiguous = numHetSites > 1;
}

void TGenotIndividual::createAndFillSiteWeight(const double* w, const int& n) {
    siteWeight.clear();
    try {
        siteWeight.assign(w, w + (n > 0 ? n : 0));
    } catch (const std::bad_alloc&) {
        E.error(MEMORY, "TGenotIndividual::createAndFillSiteWeight", 0);
    }
}

TGenotSample::TGenotSample(const TPhenDB& db, TAlleleDB* alleles, settings& s, char missing)
    : phenDB(&db), alleleDB(alleles), runSettings(&s), missingChar(missing) {
    // The data type has to be known before allocateLoci, because it decides whether gametes carry
    // sizes. The used loci are counted before that too, as they give the arrays their length.
    dataType = s.dataType;
    TGamete::DataType = dataType;
    numIndividuals = static_cast<int>(db.count());
    numAllLoci = db.num_loci();
    numUsedLoci = TGenotIndividual::numLoci = constructReferenceHaplotype();
    individuals.resize(static_cast<std::size_t>(numIndividuals));
    modalPhases.resize(static_cast<std::size_t>(numIndividuals));
    for (TGenotIndividual& ind : individuals) ind.allocateLoci(numUsedLoci);
    for (TGenotIndividual& ind : modalPhases) ind.allocateLoci(numUsedLoci);
    const char missingText[2] = {missingChar, '\0'};
    for (int i = 0; i < numIndividuals; ++i) {
        const TPhenotype& p = *db[i];
        names.emplace_back(p.name.c_str());
        TGenotIndividual& ind = individuals[static_cast<std::size_t>(i)];
        int j = 0;
        for (int k = 0; k < numAllLoci; ++k) {
            // j runs over the used loci and k over all of them: with loci 0 and 2 used, locus 2 is
            // stored at position 1. The size test covers phenotypes with more loci than the allele
            // database.
            if (k >= static_cast<int>(usedLocus.size()) || !usedLocus[static_cast<std::size_t>(k)]) continue;
            const TPopHaplotype* copies[2] = {p.hapl1, p.hapl2};
            TGamete* gametes[2] = {&ind.gamete1, &ind.gamete2};
            for (int c = 0; c < 2; ++c) {
                const TAllele* a = copies[c] != nullptr ? copies[c]->alleles[k] : nullptr;
                TGamete& g = *gametes[c];
                const auto at = static_cast<std::size_t>(j);
                // Only the first character of the name is tested, so a name that merely begins
                // with the missing-data character is also read as missing.
                if (a == nullptr || a->name.c_str()[0] == missingChar) {
                    g.alleles[at] = -1;
                    if (dataType == MICROSAT) g.sizes[at] = allele_size(std::string_view(missingText));
                    continue;
                }
                g.alleles[at] = (*alleleDB)[k]->get_allele_index(a);
                if (dataType == MICROSAT) g.sizes[at] = allele_size(a->name);
            }
            ++j;
        }
    }
    hasMissingData = false;
}

// Without an allele database L is 0 and no locus is used.
int TGenotSample::constructReferenceHaplotype() {
    const long L = alleleDB != nullptr ? alleleDB->count() : 0;
    usedLocus.assign(static_cast<std::size_t>(L), 0);
    refAlleles.assign(static_cast<std::size_t>(L), nullptr);
    const char missingText[2] = {missingChar, '\0'};
    int used = 0;
    for (long k = 0; k < L; ++k) {
        const TLocus& locus = *(*alleleDB)[k];
        int present = 0;
        for (long a = 0; a < locus.count(); ++a)
            if (!(locus[a]->name == missingText)) ++present;
        // A list of placeholder, two alleles and the missing-data entry has three present and is
        // used; with one allele fewer it has two and is left out.
        if (present >= 3) {
            usedLocus[static_cast<std::size_t>(k)] = 1;
            ++used;
        }
        // Set for unused loci too, provided the list has a second entry; otherwise the reference
        // stays null.
        if (locus.count() > 1) refAlleles[static_cast<std::size_t>(k)] = locus[1];
    }
    return used;
}

void TGenotSample::constructEstimatedHaploDB() {
    // Emptying the list first lets the method be called again after the modal phases change.
    estimatedHaplotypes.Flush();
    for (TGenotIndividual& phase : modalPhases) {
        for (TGamete* g : {&phase.gamete1, &phase.gamete2}) {
            long found = -1;
            // Just the allele indexes are compared, and -1 counts as a value like any other, so
            // gametes missing at different loci stay distinct. Gametes X, Y, X get numbers 0, 1,
            // 0, and the stored X ends with count 2.
            for (long f = 0; f < estimatedHaplotypes.count() && found < 0; ++f)
                if (estimatedHaplotypes[f].alleles == g->alleles) found = f;
            if (found >= 0) {
                g->haplId = static_cast<int>(found);
                ++estimatedHaplotypes[found].count;
                continue;
            }
            g->count = 1;
            if (estimatedHaplotypes.Add(*g) == 0) array_detail::out_of_memory("TGenotSample::constructEstimatedHaploDB()");
            g->haplId = static_cast<int>(estimatedHaplotypes.count() - 1);
            // The gamete was added before its number was known, so the stored entry needs it set
            // separately.
            estimatedHaplotypes[estimatedHaplotypes.count() - 1].haplId = g->haplId;
        }
    }
}

}  // namespace ombrecalc
