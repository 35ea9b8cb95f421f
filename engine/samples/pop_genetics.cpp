/*
 * Keeps the working state and results of one sample's analyses in order: clearing them, settling
 * the sample totals against the haplotype list, and summing count-weighted distances over pairs of
 * haplotypes. Construction goes through initialize(), which runs the Population part first and
 * then clears the results. The data checks may rewrite sampleSize and numHaplotypes from the list,
 * so they come before work that uses those totals. The base versions of the data check, distance
 * matrix and polymorphism evaluation are virtual placeholders that return 0.
 */
#include "samples/pop_genetics.h"

#include <algorithm>

#include "run/settings.h"

namespace ombrecalc {

BnumMat PopGenetics::BMat;
int PopGenetics::_B_num_exist = 0;
TAlleleDB PopGenetics::globalAllelicDB(1);
MY_TArrayAsVector<bool> PopGenetics::globalSubstPolymSites(0, 100);

PopGenetics::PopGenetics() { initialize(); }

PopGenetics::~PopGenetics() {
    delete distanceMatrix;
    // The hit list belongs to TNode rather than to this sample, so it is flushed only if this
    // sample's tree was ever given tips.
    if (tree.sample_size != 0) TNode::hits.Flush();
    delete genotSample;
}

void PopGenetics::initialize() {
    Population::initialize();
    reset_results();
}

void PopGenetics::reset_results() {
    numPolymorphicLoci = numUsableLoci = numLoci = maxPairwiseDiff = numMutations = 0;
    allowedMissingLevel = 0.0;
    locusMissingFraction.clear();
    usableLocus.clear();
    // The member initialisers set both pointers to nullptr, so the reset also works from the
    // constructor; nulling them again keeps a later reset or the destructor from deleting twice.
    delete distanceMatrix;
    distanceMatrix = nullptr;
    delete genotSample;
    genotSample = nullptr;
    mmObserved.clear();
    mmExpected.clear();
    mmLastClass = 0;
    tajimaD = 0.0;
    tajimaDPValue = -1.0;
    fuFs = 0.0;
    fuFsPValue = -1.0;
    thetaK = thetaKLower = thetaKUpper = -1.0;
    thetaS = thetaSSd = thetaH = thetaHSd = thetaPi = thetaPiSd = -1.0;
    homozygosity = geneDiversity = -1.0;
    geneDiversitySd = sumSquaredFreqs = 0.0;
    ewSlatkinPValue = ewObservedF = ewExpectedF = ewWattersonPValue = chakrabortyPValue = -1.0;
    ewLogConfigStat = 0.0;
    meanPairwiseDiff = meanPairwiseDiffSd = 0.0;
    mmMean = mmVariance = mmTheta0 = mmTau = 0.0;
    meanHet = sdHet = meanAllelicRange = sdAllelicRange = meanGW = sdGW = 0.0;
    meanModifiedGW = sdModifiedGW = meanNumAlleles = sdNumAlleles = expectedNumAlleles = 0.0;
    probKOrMoreAlleles = -1.0;
    for (double* d : {&demTau, &demTheta0, &demTheta1, &demSSD, &demSSDPValue, &demRaggedness, &demRaggednessPValue,
                      &demTauQ025, &demTauQ05, &demTauQ95, &demTauQ975, &demTheta0Q025, &demTheta0Q05, &demTheta0Q95,
                      &demTheta0Q975, &demTheta1Q025, &demTheta1Q05, &demTheta1Q95, &demTheta1Q975, &spaTau, &spaTheta,
                      &spaM, &spaSSD, &spaSSDPValue, &spaRaggedness, &spaRaggednessPValue, &spaTauQ025, &spaTauQ05,
                      &spaTauQ95, &spaTauQ975, &spaThetaQ025, &spaThetaQ05, &spaThetaQ95, &spaThetaQ975, &spaMQ025,
                      &spaMQ05, &spaMQ95, &spaMQ975})
        *d = 0.0;
    numPrivateSubstSites = 0;
}

void PopGenetics::settle_num_loci() {
    // An empty list, or a first entry without a definition, leaves numLoci at 0, so a later call
    // can still settle it.
    if (numLoci == 0 && haplotypes.count() > 0 && haplotypes[0]->haploDef != nullptr)
        numLoci = static_cast<int>(haplotypes[0]->haploDef->alleles.count());
}

void PopGenetics::clean_bnum() { BMat.re_allocate_matrix(5, 5); }

int PopGenetics::check_data() { return 0; }

bool PopGenetics::check_counts(const char* where, ErrorType level) {
    const long k = haplotypes.count();
    bool reported = false;
    double total = 0.0;
    for (long i = 0; i < k; ++i) total += haplotypes[i]->count;
    if (sampleSize <= 0.0) {
        sampleSize = total;
    } else if (sampleSize != total) {
        // The list wins over the stored size: counts 3, 4 and 5 against a stored 10 give 12 and
        // the warning. The comparison is exact, so fractional counts can differ by rounding alone.
        sampleSize = total;
        E.error(WARNING, where, 110);
        reported = true;
    }
    if (numHaplotypes == 0) {
        numHaplotypes = static_cast<int>(k);
    } else if (numHaplotypes != k) {
        if (profile.GenotypicData != 0 && profile.GameticPhase != 0) {
            numHaplotypes = static_cast<int>(k);
        } else {
            E.error(level, where, 111);
            reported = true;
        }
    }
    return !reported;
}

int PopGenetics::check_counts_and_lengths(const char* where, int lengthCode) {
    const long k = haplotypes.count();
    // An empty list passes before check_counts runs, which would otherwise set a positive
    // sampleSize to 0.
    if (k == 0) return 1;
    const bool consistent = check_counts(where, WARNING);
    // An entry without a definition counts as length 0, so it disagrees with a first entry that
    // has content.
    auto length = [this](long i) {
        const HaploDef* def = haplotypes[i]->haploDef;
        return def != nullptr ? def->content.length() : 0;
    };
    for (long i = 1; i < k; ++i)
        if (length(i) != length(0)) {
            E.error(WARNING, where, lengthCode);
            return 0;
        }
    return consistent ? 1 : 0;
}

bool PopGenetics::scan_phenotypes_instead(const settings& run) {
    // This call comes first because it also takes allowedMissingLevel from the settings, before
    // the phenotypes are compared.
    if (scans_haplotypes(run)) return false;
    compare_phenotypes();
    return true;
}

double PopGenetics::pair_distance_sum() const {
    if (distanceMatrix == nullptr) return 0.0;
    const RectMat& M = *distanceMatrix;
    // The bound covers a matrix smaller or larger than the current list, so neither is indexed
    // past its end.
    const long size = std::min<long>(haplotypes.count(), std::min(M.rows(), M.cols()));
    double S = 0.0;
    for (long t = 1; t < size; ++t) {
        double row = 0.0;
        for (long i = 0; i < t; ++i) row += haplotypes[i]->count * M(static_cast<int>(t), static_cast<int>(i));
        // Only entries below the diagonal are read, each pair once. Counts 2, 3, 1 with distances
        // 1 (1,0), 2 (2,0) and 4 (2,1) give 3*2 + 1*(4 + 12) = 22.
        S += haplotypes[t]->count * row;
    }
    return S;
}

int PopGenetics::compute_distance_matrix(std::fstream*, settings*, int) { return 0; }

int PopGenetics::evaluate_polymorphism(const settings&) { return 0; }

}  // namespace ombrecalc
