#ifndef OMBRECALC_SETTINGS_H
#define OMBRECALC_SETTINGS_H

#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "foundation/my_string.h"

namespace ombrecalc {

class DistMat;
class Haplo_DB;
class TriMat;
class Samples;
class Structure;
class TAlleleDB;

// The analyses of TaskNumber, bit by bit.
namespace task {
inline constexpr long standardDiversity = 0x1, molecularDiversity = 0x2, mismatch = 0x4, haplotypeFrequencies = 0x8,
                      linkageDisequilibrium = 0x10, hardyWeinberg = 0x20, tajima = 0x40, ewensWatterson = 0x80,
                      chakraborty = 0x100, amova = 0x200, pairwiseDistances = 0x400, distanceMatrix = 0x800,
                      alleleVectors = 0x1000, exactTest = 0x2000, fu = 0x4000, assignment = 0x8000, mantel = 0x10000;
}

// The options of one analysis run. Fields named after a key of the settings
// file hold that key's value; each starts at the value a run has before the
// file is read. Every analysis receives the object and reads its fields
// directly. Class-wide members are shared by the whole process.
class settings {
public:
    settings() = default;
    settings(const settings&) = delete;
    settings& operator=(const settings&) = delete;

    // Set by nothing in this program; an analysis stops early when it is.
    int stopRequested = 0;
    // The report stream of the run; never open in this program. Not owned.
    std::fstream* resultStream = nullptr;
    // The project's data type, genotypic and gametic-phase flags, copied
    // from its profile by the run before the analyses.
    int dataType = 4;
    int genotypicData = 0;
    int gameticPhase = 0;

    // Hardy-Weinberg and linkage disequilibrium.
    int MakeHWExactTest = 0;
    long MarkovChainStepsHW = 1000000;
    long MarkovChainDememorisationStepsHW = 100000;
    int TypeOfTestHW = 0;
    int MakeExactTestLD = 0;
    long MarkovChainStepsLD = 100000;
    long MarkovChainDememorisationStepsLD = 1000;
    int InitialCondEMLD = 2;

    // Mismatch fits.
    int NumBootExpDem = 100;
    bool MismatchDemogExp = false;
    bool MismatchSpatialExp = false;

    // Haplotype-frequency estimation.
    int InitialConditionsEM = 50;
    int MaximumNumOfIterationsEM = 1000;
    int RecessiveAllelesEM = 0;
    int NumBootstrapReplicatesEM = 0;
    int NumInitCondBootstrapEM = 10;
    int ComputeAllSubHaplotypesEM = 0;
    double EpsilonValue = 1e-7;
    double FrequencyThreshold = 1e-5;

    // Population comparisons.
    int IncludeIndividualLevel = 0;
    long NumPermutationsFST = 100;
    long NumPermutationsAMOVA = 1000;
    int LocByLocAMOVA = 0;
    int HaplAMOVA = 0;
    long NumPermutPopDiff = 100000;

    // Selection scan and neutrality tests.
    int DetectSelectedLoci = 0;
    int NumberOfSimsForFDist2 = 20000;
    int NumIterationsNeutralityTests = 1000;
    int NumSimulFuTest = 1000;

    // EM (also set by the key EMEstimHaplFreqs) and its zipper variant.
    int ComputeAllHaplotypesEM = 0;
    int EMUseZipper = 0;
    int EMWinSize = 1;
    int EMLociRandOrder = 0;
    int EMNumZipRandOrders = 0;

    // Gibbs estimation of the gametic phase.
    int GibbsInferGamPhase = 0;
    int GibbsBurnIn = 100000;
    int GibbsNumSamples = 2000;

    // File names: the project's folder as named to the program (external
    // data files are looked up there) and the directory prefix of the
    // cleaned copy.
    my_string resultFolder;
    my_string projectDirectory;

    long TaskNumber = 0;
    // The project's allele database. Not owned.
    TAlleleDB* alleleDatabase = nullptr;
    int appendResults = 1;
    bool selectionScanRunning = false;

    // The other keys of the settings file, each named after its key and
    // starting at its value before the file is read.
    int XMLOutput = 1;
    double DeletionWeight = 1.0;
    double TransitionWeight = 1.0;
    double TranversionWeight = 1.0;
    int ComputeSumStatsWithinGroups = 0;
    int InferHaplotypeDefinitionFromDistanceMatrix = 0;
    int EliminateRedondHaplodefs = 0;
    double AllowedLevelOfMissingData = 0.05;
    int GameticPhaseIsKnown = 0;
    int HardyWeinbergTestType = 0;
    double PrecisionOnPValueHW = 0.0;
    int SignificanceLevelHW = 2;
    int LinkageDisequilibriumTestType = 0;
    double PrecisionOnPValueLD = 0.0;
    double SignificanceLevelLD = 0.05;
    int PrintFlagHistogramLD = 0;
    int ComputeDvalues = 0;
    int ComputeStandardDiversityIndices = 0;
    bool ComputeAllAlleleFreqs = false;
    int DistanceMethod = 0;
    double GammaAValue = 0.0;
    int PrintHaplDistMat = 0;
    int ComputeTheta = 0;
    int PrintPopDistMat = 0;
    int MismatchDistanceMethod = 0;
    int MismatchSpatialExpNumParams = 0;
    double MismatchGammaAValue = 0.0;
    int CompactHaplotypeDataBaseEM = 0;
    int ComputeAllAllelesEM = 0;
    int ComputeConventionalFST = 0;
    int PopSpecificFST = 0;
    int PopSpecificFIS = 0;
    int ComputeDistanceMatrixAMOVA = 1;
    int DistanceMethodAMOVA = 0;
    double GammaAValueAMOVA = 0.0;
    int PrintDistanceMatrix = 0;
    int TestSignificancePairewiseFST = 0;
    int Divergencetime = 0;
    int ComputePairwiseFST = 0;
    int ComputeDeltaMuSqr = 0;
    double FSTSignifLevel = 0.05;
    int TestSignificanceAMOVA = 0;
    long NumDememoPopDiff = 10000;
    double PrecProbPopDiff = 0.0;
    int PrintHistoPopDiff = 1;
    double SignLevelPopDiff = 0.05;
    int UseHierarchicalIslandModel = 0;
    int NumberOfGroupsForFDist2 = 10;
    int NumberOfDemesForFDist2 = 100;
    int UseSimFileForFDist2 = 0;
    my_string SimFileNameForFDist2;
    double TargetHetLowBound = 0.0;
    double TargetHetHighBound = 1.0;
    double MinDafFreq = 0.0;
    int IterativeProcForFDist2 = 0;
    int EwensWattersonHomozygosityTest = 0;
    long NumPermMantel = 1000;
    int IsFontKnown = 0;
    int NbFrontSegments = 0;
    double SegmentLength = 0.0;
    int NumOfGroups = 1;
    int DiffusionMode = 2;
    int NbFrontPerm = 0;
    int PrintFstVals = 0;
    int PrintConcestryCoeff = 0;
    int PrintSlatkinsDist = 0;
    int PrintMissIntermatchs = 0;
    int UnequalPopSizeDiv = 0;
    int PrintMinSpannNetworkPop = 0;
    int PrintMinSpannNetworkGlob = 0;
    int KeepNullDistrib = 0;
    int EMEstimateInbreedingCoeff = 0;
    double EMInbreedingFixedVal = 0.0;
    int EMInbreedingEachLocus = 0;
    int EMCheckPhenRedundancy = 0;
    int EMCompGamPhaseForAllInitConds = 0;
    int GibbsSamplingInterval = 500;
    double GibbsAlphaInitValue = 0.01;
    double GibbsEpsilonValue = 0.01;
    double GibbsGamma = 0.0;
    int GibbsHetSiteInfluenceZone = 5;
    double GibbsPercentageOfRecSteps = 0.0;
    int GibbsOutputGamPhase = 0;

    // Fields no key sets. The Hardy-Weinberg and linkage-disequilibrium
    // tests hand their last p-values over here.
    double hwPValue = 1.0;
    int ldHistogramSwitch = 1;
    double ldPValue = 1.0;
    // Derived by read_settings: an EM or Gibbs estimation is asked for.
    int emOrGibbsRequested = 1;
    // Report text of the per-sample analyses on (1) or off.
    int printResults = 1;
    // The AMOVA null-distribution files (".va", ".vb", ".vc", ".vd").
    my_string sigmHistoFileNames[4];
    // The linkage-disequilibrium histogram file; emptied by the run.
    my_string ldHistoFileName{"ld_dis.xl"};
    // The phase files of the Gibbs estimation, one stream and one name per
    // file (GibbsNumSamples + 1 of each) while phase output is on; made anew
    // by each level.
    std::vector<std::unique_ptr<std::ofstream>> gibbsPhaseStreams;
    std::vector<my_string> gibbsPhaseFileNames;
    // The project file's path without its extension, with ".htm" and ".bac";
    // the settings file's path; the run directory; the report file names,
    // the last of them the date and time of the run. The run empties the
    // result name before the analyses.
    my_string resultFileName;
    my_string backupFileName;
    my_string settingsFileName;
    my_string programDirectory;
    my_string reportFileNames[7];

    // Reads every key of the settings file, in the order of the key table:
    // keys 1 to 102 take the file's value (an absent key gives 0, 0.0,
    // false or an empty text), keys 103 to 122 only when the file has them.
    // The file is read once per call. Nothing is checked or reported.
    void read_settings(const my_string& fileName);
    // The progress line: the percentage done and "% : " while work is to
    // do, then the message; written to standard output only when it differs
    // from the last one and the program is not silent.
    static void print_message();
    // sigmHistoFileNames from resultFileName without its extension.
    void build_sigm_histo_f_name();

    // Report text (nothing of it reaches a file in this program).
    // The block "Settings used for Calculations": the general settings, then
    // every task of TaskNumber with its own settings in words.
    void print_pretty_settings(std::ostream& report) const;
    // The name of the distance of that method number for the run's data
    // type and a line end; nothing for a number without a distance.
    void print_distance_method(std::ostream& report, int method) const;
    // The loci of n pairs that are in significant linkage disequilibrium
    // (p-value below SignificanceLevelLD): the p-values when
    // PrintFlagHistogramLD is 1, else "+" and "-"; "*" on the diagonal.
    // Into the report stream, or into the stream given.
    void print_diseq_table(TriMat& pValues, int n, int* loci) const;
    void print_diseq_table(std::ostream& report, const TriMat& pValues, int n, const int* loci) const;

    // What the analysis at hand works on. None of them owned.
    Samples* current_samples = nullptr;
    Structure* current_structure = nullptr;
    DistMat* current_dist_mat = nullptr;
    Haplo_DB* current_haplo_db = nullptr;
    TAlleleDB* current_allele_db = nullptr;

    // The project file being run, as the run-control file names it; batch
    // rows and the selection scan's files are named after it.
    static my_string input_file;
    // Progress: the text of the next progress line, the work units of the
    // level and those done so far.
    static my_string message;
    static double global_work_to_do;
    static double global_work_done;
    // Projects finished in this batch.
    static int num_proj_done;
    // The last progress line written.
    static std::string old_message;
    // The list file of the Gibbs phase files.
    static my_string gibbs_BatchFilename;
};

// Set by the switch word "run_silent": no progress line is written.
extern bool silentOmbrelin;
// The run directory of the batch (empty, or ending with a separator), set by
// the batch driver from the run-control file; the failure marker
// "omr_pro.txt" is written there.
extern std::string OmbrelinExeDirectory;

}  // namespace ombrecalc

#endif
