#ifndef OMBRECALC_POP_GENETICS_H
#define OMBRECALC_POP_GENETICS_H

#include <fstream>
#include <vector>

#include "foundation/bnum_mat.h"
#include "foundation/my_array_as_vector.h"
#include "foundation/rect_mat.h"
#include "haplotypes/genot_sample.h"
#include "project/allele_db.h"
#include "project/haplo_def.h"
#include "samples/population.h"
#include "simulation/tree.h"

namespace ombrecalc {

// The base of the sample classes of the four data types: the working state
// of the analyses within one sample and their results. An estimate of -1
// has not been computed.
class PopGenetics : public Population {
public:
    PopGenetics();
    ~PopGenetics() override;

    void clean_bnum() override;
    virtual int check_data();
    virtual int compute_distance_matrix(std::fstream* report, settings* run, int print);
    virtual int evaluate_polymorphism(const settings& run);

    // The Population part as Population::initialize, every result to its
    // value before any analysis.
    void initialize();

    // Working state.
    HaploDef arbitraryHaplotype;
    std::vector<double> locusMissingFraction;
    double allowedMissingLevel = 0.0;
    std::vector<int> usableLocus;
    int numLoci = 0;
    int numUsableLoci = 0;
    int maxPairwiseDiff = 0;
    RectMat* distanceMatrix = nullptr;
    TTree tree;
    int numMutations = 0;
    TGenotSample* genotSample = nullptr;
    std::vector<int> mmObserved;
    std::vector<double> mmExpected;
    MY_TArrayAsVector<int> perLocusGeneCopies{0, 10};
    MY_TArrayAsVector<int> perLocusNumAlleles{0, 10};
    MY_TArrayAsVector<double> perLocusObsHet{0, 10};
    MY_TArrayAsVector<double> perLocusHet{0, 10};
    MY_TArrayAsVector<int> perLocusAllelicRange{0, 10};
    MY_TArrayAsVector<double> perLocusGW{0, 10};
    MY_TArrayAsVector<int> perLocusMinAllele{0, 10};
    MY_TArrayAsVector<int> perLocusMaxAllele{0, 10};
    MY_TArrayAsVector<double> meanAlleleSizes{0, 10};

    // Results.
    int numPolymorphicLoci = 0;
    double tajimaD = 0.0;
    double tajimaDPValue = -1.0;
    double fuFs = 0.0;
    double fuFsPValue = -1.0;
    double thetaK = -1.0;
    double thetaKLower = -1.0;
    double thetaKUpper = -1.0;
    double thetaS = -1.0;
    double thetaSSd = -1.0;
    double thetaH = -1.0;
    double thetaHSd = -1.0;
    double thetaPi = -1.0;
    double thetaPiSd = -1.0;
    double homozygosity = -1.0;
    double geneDiversity = -1.0;
    double geneDiversitySd = 0.0;
    double ewSlatkinPValue = -1.0;
    double ewObservedF = -1.0;
    double ewExpectedF = -1.0;
    double ewWattersonPValue = -1.0;
    double chakrabortyPValue = -1.0;
    double ewLogConfigStat = 0.0;
    double meanPairwiseDiff = 0.0;
    double meanPairwiseDiffSd = 0.0;
    double mmMean = 0.0;
    double mmVariance = 0.0;
    double mmTheta0 = 0.0;
    double mmTau = 0.0;
    double meanHet = 0.0;
    double sdHet = 0.0;
    double meanAllelicRange = 0.0;
    double sdAllelicRange = 0.0;
    double meanGW = 0.0;
    double sdGW = 0.0;
    double meanModifiedGW = 0.0;
    double sdModifiedGW = 0.0;
    double meanNumAlleles = 0.0;
    double sdNumAlleles = 0.0;
    double expectedNumAlleles = 0.0;
    double probKOrMoreAlleles = -1.0;
    // Sudden expansion: tau, theta0, theta1, SSD and its p-value, raggedness
    // and its p-value, then the 2.5, 5, 95 and 97.5 % quantiles of tau,
    // theta0 and theta1.
    double demTau = 0.0, demTheta0 = 0.0, demTheta1 = 0.0, demSSD = 0.0, demSSDPValue = 0.0, demRaggedness = 0.0,
           demRaggednessPValue = 0.0;
    double demTauQ025 = 0.0, demTauQ05 = 0.0, demTauQ95 = 0.0, demTauQ975 = 0.0;
    double demTheta0Q025 = 0.0, demTheta0Q05 = 0.0, demTheta0Q95 = 0.0, demTheta0Q975 = 0.0;
    double demTheta1Q025 = 0.0, demTheta1Q05 = 0.0, demTheta1Q95 = 0.0, demTheta1Q975 = 0.0;
    // Spatial expansion: tau, theta, M, SSD and its p-value, raggedness and
    // its p-value, then the four quantiles of tau, theta and M.
    double spaTau = 0.0, spaTheta = 0.0, spaM = 0.0, spaSSD = 0.0, spaSSDPValue = 0.0, spaRaggedness = 0.0,
           spaRaggednessPValue = 0.0;
    double spaTauQ025 = 0.0, spaTauQ05 = 0.0, spaTauQ95 = 0.0, spaTauQ975 = 0.0;
    double spaThetaQ025 = 0.0, spaThetaQ05 = 0.0, spaThetaQ95 = 0.0, spaThetaQ975 = 0.0;
    double spaMQ025 = 0.0, spaMQ05 = 0.0, spaMQ95 = 0.0, spaMQ975 = 0.0;
    int numPrivateSubstSites = 0;

    // Shared by every sample of the process: the Stirling-number table of
    // the neutrality tests, the allele database of the per-locus tables and
    // the substitution sites found so far.
    static BnumMat BMat;
    static int _B_num_exist;
    static TAlleleDB globalAllelicDB;
    static MY_TArrayAsVector<bool> globalSubstPolymSites;

private:
    void reset_results();
};

}  // namespace ombrecalc

#endif
