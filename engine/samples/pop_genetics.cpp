#include "samples/pop_genetics.h"

namespace ombrecalc {

BnumMat PopGenetics::BMat;
int PopGenetics::_B_num_exist = 0;
TAlleleDB PopGenetics::globalAllelicDB(1);
MY_TArrayAsVector<bool> PopGenetics::globalSubstPolymSites(0, 100);

PopGenetics::PopGenetics() { initialize(); }

PopGenetics::~PopGenetics() {
    delete distanceMatrix;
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
    if (numLoci == 0 && haplotypes.count() > 0 && haplotypes[0]->haploDef != nullptr)
        numLoci = static_cast<int>(haplotypes[0]->haploDef->alleles.count());
}

void PopGenetics::clean_bnum() { BMat.re_allocate_matrix(5, 5); }

int PopGenetics::check_data() { return 0; }

int PopGenetics::compute_distance_matrix(std::fstream*, settings*, int) { return 0; }

int PopGenetics::evaluate_polymorphism(const settings&) { return 0; }

}  // namespace ombrecalc
