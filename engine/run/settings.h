#ifndef OMBRECALC_SETTINGS_H
#define OMBRECALC_SETTINGS_H

#include <fstream>

#include "foundation/my_string.h"

namespace ombrecalc {

class DistMat;
class Haplo_DB;
class Samples;
class Structure;
class TAlleleDB;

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

    // What the analysis at hand works on. None of them owned.
    Samples* current_samples = nullptr;
    Structure* current_structure = nullptr;
    DistMat* current_dist_mat = nullptr;
    Haplo_DB* current_haplo_db = nullptr;
    TAlleleDB* current_allele_db = nullptr;

    // The project file being read.
    static my_string input_file;
    // Progress: the text of the next progress line, the work units of the
    // level and those done so far.
    static my_string message;
    static double global_work_to_do;
    static double global_work_done;
    // Projects finished in this batch.
    static int num_proj_done;
};

}  // namespace ombrecalc

#endif
