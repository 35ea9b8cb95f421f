// The scan for loci under selection: each locus' FST (and FCT) against the
// values of single loci simulated under an island model of the observed
// mean differentiation, given their heterozygosity.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/data_type.h"
#include "foundation/file_helpers.h"
#include "foundation/number_text.h"
#include "foundation/random_numbers.h"
#include "project/project.h"
#include "run/batch_streams.h"
#include "run/sum_stat.h"
#include "samples/pop_genetics.h"
#include "simulation/fst_pvalue.h"

namespace ombrecalc {

namespace {

constexpr const char* scanMessage = "Detecting loci under selection";
constexpr double thresholds[5] = {0.001, 0.005, 0.01, 0.025, 0.05};

// Successive calls continue one random stream. The argument is a local positive 1, since by the
// convention of ran3 a negative argument would seed the stream again.
double uniform() {
    long one = 1;
    return ran3(&one);
}

// Data types without a case of their own fall to the model in which each mutation makes a new
// allele. The theta formulas of the simulation loop split the types the same way, so a new case
// here needs a matching one there.
Mut_Type model_of(int dataType) {
    switch (dataType) {
    case DNA:
        return NUCLEOTIDE_MUTATION;
    case RFLP:
        return TWO_STATE_MUTATION;
    case MICROSAT:
        return STEPWISE_MUTATION;
    default:
        return NEW_ALLELE_MUTATION;
    }
}

template <class... Args>
void progress(const char* format, Args... args) {
    // snprintf cuts a longer text at 199 characters, so a long format shortens the message instead
    // of overrunning the buffer.
    char line[200];
    std::snprintf(line, sizeof line, format, args...);
    settings::message = line;
    settings::print_message();
}

// The settings the scan changes, as they were.
struct SettingsKept {
    long task;
    int locByLoc, haplAmova, distanceMatrix, conventional, dataType, genotypic;
    long permutations;
    // Only the pointer is kept. The scan points resultStream at a stream of its own and puts this
    // one back at the end.
    std::fstream* report;
    bool scanRunning;
    explicit SettingsKept(const settings& s)
        : task(s.TaskNumber), locByLoc(s.LocByLocAMOVA), haplAmova(s.HaplAMOVA),
          distanceMatrix(s.ComputeDistanceMatrixAMOVA), conventional(s.ComputeConventionalFST), dataType(s.dataType),
          genotypic(s.genotypicData), permutations(s.NumPermutationsAMOVA), report(s.resultStream),
          scanRunning(s.selectionScanRunning) {}
    // Writes back each field the constructor read. A setting newly changed by the scan has to be
    // added to the fields, to the constructor and here, or its changed value outlives the scan.
    void put_back(settings& s) const {
        s.TaskNumber = task;
        s.LocByLocAMOVA = locByLoc;
        s.HaplAMOVA = haplAmova;
        s.ComputeDistanceMatrixAMOVA = distanceMatrix;
        s.ComputeConventionalFST = conventional;
        s.dataType = dataType;
        s.genotypicData = genotypic;
        s.NumPermutationsAMOVA = permutations;
        s.resultStream = report;
        s.selectionScanRunning = scanRunning;
    }
};

// The observed pass wants one result per locus and so runs the AMOVA locus by locus. A simulated
// pass holds a single locus and reads the overall indices of the haplotype AMOVA instead. Neither
// permutes, because the p-values come from comparing the observed loci with the simulated ones.
void set_pass(settings& s, bool observedPass) {
    s.TaskNumber = task::amova;
    s.LocByLocAMOVA = observedPass ? 1 : 0;
    s.HaplAMOVA = observedPass ? 0 : 1;
    s.NumPermutationsAMOVA = 0;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.ComputeConventionalFST = 0;
}

// The fixation indices of the statistics line, which the AMOVA designs write.
struct SumStatIndices {
    // The member initialisers take the values at construction, so the object must exist before the
    // first AMOVA of the scan.
    bool doFIS = SumStat.doFIS, doFST = SumStat.doFST, doFCT = SumStat.doFCT, doFSC = SumStat.doFSC,
         doFIT = SumStat.doFIT;
    double fis = SumStat.fis, fst = SumStat.fst, fct = SumStat.fct, fsc = SumStat.fsc, fit = SumStat.fit;
    void put_back() const {
        SumStat.doFIS = doFIS, SumStat.doFST = doFST, SumStat.doFCT = doFCT, SumStat.doFSC = doFSC,
        SumStat.doFIT = doFIT;
        SumStat.fis = fis, SumStat.fst = fst, SumStat.fct = fct, SumStat.fsc = fsc, SumStat.fit = fit;
    }
};

// The first group gathers every sample, the later groups' from the last to
// the first.
void merge_groups(Structure& structure) {
    // With groups {A, B}, {C, D} and {E} the first group ends as A, B, D, C, E. The later groups
    // keep their entries, and only nbGroups = 1 takes them out of use. A structure of one group is
    // left untouched.
    if (structure.nbGroups <= 1) return;
    TGroup& first = structure.groups[0];
    for (int g = 1; g < structure.nbGroups; ++g) {
        TGroup& group = structure.groups[g];
        for (long m = group.count() - 1; m >= 0; --m) first.Add(group[m]);
    }
    structure.nbGroups = 1;
    // The stored sizes do not follow from Add here, so they are set again from the merged group.
    structure.groupSizes[0] = static_cast<int>(first.count());
    structure.nbSamplesInGroups = static_cast<int>(first.count());
}

int group_size(const Structure& structure, int g) { return static_cast<int>(structure.groups[g].count()); }

// Why the island model of the targets cannot be simulated; empty when it
// can.
std::string model_fault(const Structure& structure, bool hierarchical, double FST, double FCT, int D, int G) {
    std::ostringstream why;
    if (!hierarchical) {
        // The condition is written as a negated range so that a mean that is not a number is
        // refused too, which a test for values outside the range would let through.
        if (!(FST > 0.0 && FST < 1.0)) why << "the mean FST (" << FST << ") is not between 0 and 1";
        return why.str();
    }
    if (D < 2) {
        why << "there must be at least 2 demes per group (NumberOfDemesForFDist2 = " << D << ")";
    } else if (structure.nbGroups > G) {
        // G starts as at least the number of observed groups, so this can only happen when the
        // parameter file supplies its own G.
        why << "the structure has " << structure.nbGroups << " groups, more than the " << G << " simulated";
    } else {
        // Each observed sample needs a deme of its own in its group: with D = 10, a group of 11
        // samples is refused.
        for (int g = 0; g < structure.nbGroups; ++g)
            if (group_size(structure, g) > D) {
                why << "group " << g + 1 << " has " << group_size(structure, g) << " samples, more than the " << D
                    << " demes of a group";
                return why.str();
            }
        if (!(FCT > 0.0 && FCT < FST && FST < 1.0))
            why << "the mean FCT (" << FCT << ") and FST (" << FST << ") do not satisfy 0 < FCT < FST < 1";
    }
    return why.str();
}

// The pre-simulated values of an earlier scan: after the header, per line
// FST (and FCT) and HBP; the other fields need not be numbers, and a line
// too short to hold them (the last one of a file cut off) adds nothing. One
// of them that is no number would drop its simulation unseen: it leaves
// the reading with a fault naming the file, the line and the field.
bool read_simulations(const char* name, bool groups, MY_TArrayAsVector<double>& fst, MY_TArrayAsVector<double>& fct,
                      MY_TArrayAsVector<double>& hbp, double& largest, std::string& fault) {
    // False has two meanings, told apart by the fault: with an empty one the file did not open or
    // held no usable line, otherwise a field was not a number. The values are appended, and
    // largest is only ever raised, so the caller must start it at a suitable value.
    std::ifstream in(name);
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    // With groups the needed columns are the first, third and fifth (FST, FCT, heterozygosity),
    // without groups the first and third. This is the column order in which the scan writes its
    // own simulations, so the two must change together.
    const std::size_t fields = groups ? 5 : 3;
    long lines = 0;
    for (long number = 2; std::getline(in, line); ++number) {
        std::istringstream row(line);
        std::vector<std::string> tokens;
        std::string token;
        while (tokens.size() < fields && row >> token) tokens.push_back(token);
        if (tokens.size() < fields) continue;
        auto read = [&](std::size_t field, const char* what, double& value) {
            if (read_real(tokens[field], value) == NumberText::read) return true;
            fault = "line " + std::to_string(number) + " of '" + name + "' holds '" + tokens[field] + "' in field " +
                    std::to_string(field + 1) + " (" + what + "), not a finite number";
            return false;
        };
        // All the fields of a line are read before any is added. The arrays therefore stay
        // parallel, entry i of each belonging to the same simulation, which the p-value
        // calculation relies on.
        double f = 0, c = 0, h = 0;
        if (!read(0, "FST", f) || (groups && !read(2, "FCT", c)) || !read(groups ? 4 : 2, "heterozygosity", h))
            return false;
        fst.Add(f);
        if (groups) fct.Add(c);
        hbp.Add(h);
        if (h > largest) largest = h;
        ++lines;
    }
    return lines > 0;
}

struct ParamFile {
    int dataSets = 0, loci = 0, G = 0, D = 0;
    double FSC = 0, FCT = 0;
    // The first value that does not read, with its file and line.
    std::string fault;
};

bool read_param_file(const std::string& name, ParamFile& p) {
    std::ifstream in(name);
    if (!in) return false;
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 13 && std::getline(in, line)) lines.push_back(line);
    // A file of fewer lines is filled up with empty ones, so that the fixed indices below, up to
    // 12, stay within the vector.
    lines.resize(13);
    // Later calls leave the fault alone, so the message names the first bad value in reading
    // order.
    auto refuse = [&](int i, const char* what) {
        if (p.fault.empty())
            p.fault = "line " + std::to_string(i + 1) + " of '" + name + "' holds '" +
                      std::string(trimmed_number(lines[static_cast<std::size_t>(i)])) + "', not " + what;
    };
    // The upper bound INT_MAX makes the narrowing to int below lossless.
    auto integer = [&](int i) {
        long long value = 0;
        if (read_whole(trimmed_number(lines[static_cast<std::size_t>(i)]), 0, INT_MAX, value) != NumberText::read)
            refuse(i, "a whole number from 0");
        return static_cast<int>(value);
    };
    auto real = [&](int i) {
        double value = 0.0;
        if (read_real(trimmed_number(lines[static_cast<std::size_t>(i)]), value) != NumberText::read)
            refuse(i, "a finite number");
        return value;
    };
    p.dataSets = integer(2);
    p.loci = integer(4);
    p.G = integer(6);
    p.D = integer(8);
    p.FSC = real(10);
    p.FCT = real(12);
    return true;
}

// A p-value field of the scan's p-values file.
std::string pvalue_text(double p, bool uncomputed) {
    if (uncomputed) return "2";
    std::ostringstream out;
    out << p;
    return out.str();
}

}  // namespace

// The scan runs in the project's own members. It first measures the observed loci and their mean
// FST and FCT, then simulates single loci under these targets, or reads them from an earlier scan,
// and finally ranks each observed locus among the simulated ones of similar heterozygosity. With a
// parameter file it writes simulated data sets instead and tests nothing. Without keepGroups the
// groups are merged and only FST is examined. Once the state is saved, each return goes through
// finish, which gives the project its data back.
void Project::detectSelectedLociFromFSTHetComparison(bool keepGroups) {
    settings& s = runSettings;
    progress("%s ...", scanMessage);

    const SettingsKept kept(s);
    const SumStatIndices sumStat;
    const double keptIndices[5] = {amovaResults.index_fst, amovaResults.index_fsc, amovaResults.index_fct,
                                   amovaResults.index_fit, amovaResults.index_fis};
    DistMat keptMatrix;
    keptMatrix = distMat;
    keptMatrix.matrix.set_constant_mode(distMat.matrix.constant_mode());
    keptMatrix.matrix.set_constants(distMat.matrix.diagonal_constant(), distMat.matrix.off_diagonal_constant());
    const int keptVectorsBuilt = haploVectorsBuilt, keptConverted = phenotypesConverted,
              keptMatComputed = distMatComputed;
    // Ownership moves to locals, which leaves the members empty. From here on a return without
    // finish would lose the observed samples and structure.
    std::unique_ptr<Samples> observed = std::move(samples);
    std::unique_ptr<Structure> ownStructure = std::move(structure);
    const int observedGenotypic = observed->profile.GenotypicData;
    // What the observed pass writes into the project's loci.
    std::vector<OnDemand<LocusResults>> keptLoci;
    // Copied before the heterozygosity and AMOVA calculations, which store their values in these
    // same results.
    for (long l = 0; l < alleleDB.count(); ++l) keptLoci.push_back(alleleDB[l]->results);
    // The observed haplotype list and allele database keep their addresses
    // (the observed samples point into them) while the simulations use
    // their own.
    Haplo_DB observedList;
    TAlleleDB observedDB;
    bool listsSwapped = false;
    // Never opened, so what the calculations print to it is discarded.
    std::fstream nowhere;

    // The order matters. The lists are swapped back before the locus results are restored, because
    // alleleDB must be the observed database again by then. The current pointers come last, when
    // samples and structure hold their final objects. It works at any stage: listsSwapped tells
    // whether the lists were exchanged yet.
    auto finish = [&] {
        samples = std::move(observed);
        structure = std::move(ownStructure);
        if (listsSwapped) {
            haploList.swap(observedList);
            alleleDB.swap(observedDB);
        }
        for (long l = 0; l < alleleDB.count() && l < static_cast<long>(keptLoci.size()); ++l)
            alleleDB[l]->results = keptLoci[static_cast<std::size_t>(l)];
        samples->profile.GenotypicData = observedGenotypic;
        kept.put_back(s);
        sumStat.put_back();
        amovaResults.index_fst = keptIndices[0], amovaResults.index_fsc = keptIndices[1];
        amovaResults.index_fct = keptIndices[2], amovaResults.index_fit = keptIndices[3];
        amovaResults.index_fis = keptIndices[4];
        distMat = keptMatrix;
        distMat.matrix.set_constant_mode(keptMatrix.matrix.constant_mode());
        distMat.matrix.set_constants(keptMatrix.matrix.diagonal_constant(), keptMatrix.matrix.off_diagonal_constant());
        haploVectorsBuilt = keptVectorsBuilt;
        phenotypesConverted = keptConverted;
        distMatComputed = keptMatComputed;
        PopGenetics::globalAllelicDB.destroy();
        s.current_samples = samples.get();
        s.current_structure = structure.get();
        s.current_haplo_db = &haploList;
        s.current_allele_db = &alleleDB;
        s.current_dist_mat = &distMat;
        s.alleleDatabase = &alleleDB;
    };
    auto stopped = [&] { return s.stopRequested != 0; };

    s.selectionScanRunning = true;
    s.resultStream = &nowhere;

    // Observed pass: heterozygosities, then the locus-by-locus AMOVA.
    auto observedStructure = std::make_unique<Structure>();
    *observedStructure = *ownStructure;
    const long loci = alleleDB.count();
    alleleDB.create_pop_freq_vector(static_cast<int>(observed->count()));
    alleleDB.create_group_freq_vector(observedStructure->nbGroups);
    // Runs before any merging of groups and before the genotypic flag is cleared. The values are
    // copied into HS straight away, as the later steps need them per locus.
    computeMeanHeterozygosityOverSamplesInStructure(*observed, *observedStructure);
    std::vector<double> HS(static_cast<std::size_t>(loci));
    for (long l = 0; l < loci; ++l) HS[static_cast<std::size_t>(l)] = alleleDB[l]->results.get().meanHetWithinSamples;
    settings::global_work_done += static_cast<double>(loci);
    if (stopped()) return finish();
    observed->profile.GenotypicData = 0;

    if (!keepGroups) merge_groups(*observedStructure);
    const bool groups = observedStructure->nbGroups > 1;
    // GenStructCalculations is given no samples and works on the project's members, so the
    // observed data are lent to them for the call and taken back afterwards.
    samples = std::move(observed);
    structure = std::move(observedStructure);
    set_pass(s, true);
    GenStructCalculations(&nowhere);
    observed = std::move(samples);
    observedStructure = std::move(structure);

    std::vector<double> obsFST(static_cast<std::size_t>(loci)), obsFCT(static_cast<std::size_t>(loci)),
        obsHBP(static_cast<std::size_t>(loci));
    double W = 0, SF = 0, SC = 0;
    for (long l = 0; l < loci; ++l) {
        const auto i = static_cast<std::size_t>(l);
        // Entry 6 of a locus' AMOVA results is used as its FST and entry 8 as its FCT. The value
        // -2 marks a locus without a usable index: it adds nothing to the mean of that index.
        const double f = alleleDB[l]->results.get().amova[6];
        obsFST[i] = f;
        if (f == -2.0) {
            obsHBP[i] = 1.0;
        } else if (f == 1.0) {
            // An FST of 1 would make the division below one by zero, so the heterozygosity between
            // populations is set to 1 directly.
            obsHBP[i] = 1.0;
            W += 1.0;
            SF += 1.0;
        } else {
            // Since FST = 1 - HS / HBP, HBP follows as HS / (1 - FST). HS = 0.45 with FST = 0.1
            // gives 0.5, and HS = 0.175 with FST = 0.3 gives 0.25. Weighted by these, the mean FST
            // of the two loci is (0.05 + 0.075) / 0.75 = 0.167, not the plain mean 0.2.
            obsHBP[i] = HS[i] / (1.0 - f);
            W += obsHBP[i];
            SF += f * obsHBP[i];
        }
        if (groups) {
            obsFCT[i] = alleleDB[l]->results.get().amova[8];
            if (obsFCT[i] != -2.0) SC += obsFCT[i] * obsHBP[i];
        }
        settings::global_work_done += 1.0;
        if ((l + 1) % 10 == 0) {
            settings::print_message();
            if (stopped()) return finish();
        }
    }
    // Without any weight the mean becomes 0, which model_fault refuses unless a parameter file
    // sets other targets.
    const double meanFST = W != 0.0 ? SF / W : 0.0;
    const double meanFCT = W != 0.0 ? SC / W : 0.0;

    // Parameters of the simulations.
    int D = s.NumberOfDemesForFDist2;
    // Raised to the number of observed groups, since each of them needs a simulated group to be
    // drawn from.
    int G = std::max(s.NumberOfGroupsForFDist2, observedStructure->nbGroups);
    long S = s.NumberOfSimsForFDist2;
    int dataSets = 1, lociPerSet = 0;
    double targetFST = meanFST, targetFCT = meanFCT;
    bool fileMode = false;
    my_string folder = settings::input_file;
    folder.extract_path();
    // The scan's files are named after the project, beside it, so that
    // scans of other projects in the same folders keep theirs apart.
    my_string stemText = settings::input_file;
    stemText.remove_extension();
    const std::string stem = stemText.c_str();
    const std::string simOutName = stem + "_fdist2_simOut.txt", obsOutName = stem + "_fdist2_ObsOut.txt";
    std::unique_ptr<ReplacingFile> simsList;
    ParamFile param;
    if (read_param_file(std::string(folder.c_str()) + "simParamFile.txt", param)) {
        fileMode = true;
        dataSets = param.dataSets;
        lociPerSet = param.loci;
        if (groups) {
            G = param.G;
            D = param.D;
        }
        // The file gives FSC and FCT, and FST follows from (1 - FST) = (1 - FCT)(1 - FSC): FCT =
        // 0.1 and FSC = 0.2 give 1 - 0.9 * 0.8 = 0.28.
        targetFST = 1.0 - (1.0 - param.FCT) * (1.0 - param.FSC);
        targetFCT = param.FCT;
        // One simulation makes one locus, so the loci per data set become the number of
        // simulations. A 0 in the file keeps the number from the settings.
        if (lociPerSet >= 1) S = lociPerSet;
    }
    const std::string fault =
        !param.fault.empty() ? param.fault : model_fault(*observedStructure, groups, targetFST, targetFCT, D, G);
    if (!fault.empty()) {
        std::cerr << "Detection of loci under selection not done: " << fault << "." << std::endl;
        return finish();
    }
    // Opened once the scan is sure to run, so that an undone one leaves the
    // list of an earlier scan as it was.
    if (fileMode) simsList = std::make_unique<ReplacingFile>(stem + "_sims.omb");
    // The division is in range because model_fault has let only targets between 0 and 1 through. A
    // target of 0.2 gives min(4, 1) = 1, a target of 0.8 gives 0.25.
    const double thetaCap = targetFST <= 0.0 ? 0.0 : std::min(1.0 / targetFST - 1.0, 1.0);
    const int dataType = profile.DataType;
    const bool sequenceData = dataType == DNA || dataType == RFLP;
    const Mut_Type model = model_of(dataType);
    const bool genotypicRun = s.genotypicData != 0;
    // The theta formula for sequence data has a pole at a heterozygosity of 0.5, so the upper
    // bound stops there.
    const double hi = sequenceData ? std::min(s.TargetHetHighBound, 0.5) : s.TargetHetHighBound;
    const double lo = s.TargetHetLowBound;
    const bool fromFile = s.UseSimFileForFDist2 && !s.SimFileNameForFDist2.is_null();

    // The project's members now hold the empty lists and the observed data sit in the locals. The
    // flag must be set with the swap, as finish would otherwise leave the simulated lists in the
    // project.
    haploList.swap(observedList);
    alleleDB.swap(observedDB);
    listsSwapped = true;
    auto simulated = std::make_unique<Samples>();
    simulated->profile = observed->profile;
    simulated->totalNbHaplotypes = observed->totalNbHaplotypes;
    auto simStructure = std::make_unique<Structure>();
    *simStructure = *observedStructure;
    // From here the members hold the simulated data, while observed and observedStructure stay as
    // the pattern that each simulation copies its sampling from.
    samples = std::move(simulated);
    structure = std::move(simStructure);

    const long room = S + 1;
    MY_TArrayAsVector<double> simFST(room, fromFile ? 5000 : 10), simFCT(room, fromFile ? 5000 : 10),
        simHBP(room, fromFile ? 5000 : 10);
    double largestHBP = 0.0;
    long simulations = 0;
    // The null of an earlier scan, named by the user: read whole before any
    // file is written, refused when it cannot be read or holds no
    // simulation, and never written over.
    const std::string nullName = fromFile ? s.SimFileNameForFDist2.c_str() : "";
    // With a parameter file new loci are always simulated, and a named null distribution is not
    // read.
    const bool readBack = fromFile && !fileMode;
    if (readBack) {
        std::string nullFault;
        if (!readable_file(nullName))
            nullFault = "the null distribution '" + nullName + "' (SimFileNameForFDist2) cannot be read";
        else if (same_file(nullName, obsOutName))
            nullFault = "the null distribution '" + nullName + "' (SimFileNameForFDist2) is the file of the p-values";
        else if (!read_simulations(nullName.c_str(), groups, simFST, simFCT, simHBP, largestHBP, nullFault) &&
                 nullFault.empty())
            nullFault = "the null distribution '" + nullName +
                        "' (SimFileNameForFDist2) holds no simulation after its header line";
        if (!nullFault.empty()) {
            std::cerr << "Detection of loci under selection not done: " << nullFault << "." << std::endl;
            return finish();
        }
        simulations += simHBP.count();
    }
    auto written = [](ReplacingFile& file) {
        if (!file.close()) std::cerr << "ombrecalc: cannot write the file '" << file.path() << "'" << std::endl;
    };
    // Stands in for the simulations file when none is written, so the output statements below need
    // no test. Being unopened, it drops what it gets.
    std::ofstream nothing;
    for (int k = 1; k <= dataSets; ++k) {
        Samples accumulated;
        std::unique_ptr<ReplacingFile> simFile;
        // The file of simulations belongs to a single data set. It is not opened when the user's
        // null distribution is that very file, which would otherwise be replaced.
        if (dataSets == 1 && !(readBack && same_file(nullName, simOutName))) {
            simFile = std::make_unique<ReplacingFile>(simOutName);
            std::ostream& header = simFile->stream();
            if (groups)
                header << "FST\tFSC\tFCT\tTarget Het.\tExpHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = "
                       << targetFST << "\tTarget Mean FCT = " << targetFCT << "\n";
            else
                header << "FST\tTarget Het.\tMeanHetBP\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = " << targetFST
                       << "\n";
        }
        std::ostream& simOut = simFile ? simFile->stream() : nothing;
        for (long sim = 0; !readBack && sim < S; ++sim) {
            double H = lo + uniform() * (hi - lo);
            double theta;
            if (dataType == MICROSAT) {
                // Each branch inverts the expected heterozygosity of its mutation model. For
                // stepwise mutation H = 1 - 1 / sqrt(1 + 2 theta), so H = 0.5 gives (4 - 1) / 2 =
                // 1.5.
                theta = (1.0 / ((1.0 - H) * (1.0 - H)) - 1.0) / 2.0;
            } else if (sequenceData) {
                // A lower bound above 0.5 can still yield such an H. It is drawn again from 0.45
                // upwards, because 1 - 2H would be zero or negative and theta with it infinite or
                // negative. H = 0.4 gives 0.4 / 0.2 = 2.
                if (H >= 0.5) H = 0.45 + 0.05 * uniform();
                theta = H / (1.0 - 2.0 * H);
            } else {
                // From H = theta / (1 + theta): H = 0.5 gives a theta of 1.
                theta = 1.0 / (1.0 - H) - 1.0;
            }
            // The formulas give theta for the whole population, which is shared out over all its
            // demes: D of them, or D in each of G groups. The cast keeps the product from
            // overflowing an int.
            theta /= groups ? static_cast<double>(D) * G : D;
            // With the cap at 0.25, any larger theta becomes 0.2375. H is not adjusted, so the
            // target heterozygosity written out is the one drawn.
            if (theta > thetaCap) theta = 0.95 * thetaCap;

            // Haplotypes, flags and samples of the previous simulation are cleared first, so that
            // the new locus does not mix with them.
            haploList.reset();
            haploVectorsBuilt = 0;
            phenotypesConverted = 0;
            samples->clean();
            const long mutations =
                groups ? simulateSample(theta, 1, model, 0.0, 1.0, 1.0, 1.0 / 3.0, 0, targetFST, targetFCT,
                                        observed.get(), observedStructure.get(), D, G, genotypicRun)
                       : simulateSample(theta, 1, model, 0.0, 1.0, 1.0, 1.0 / 3.0, 0, targetFST, observed.get(),
                                        observedStructure.get(), D, genotypicRun);
            samples->profile.GenotypicData = s.genotypicData;
            PopGenetics::globalAllelicDB.destroy();
            if (profile.GenotypicData) samples->phen_to_gam(&haploList, &profile, &s);
            // The allele database is rebuilt from the haplotypes of this simulation alone, so that
            // its first locus is the simulated one. The frequency vectors can only be sized after
            // that.
            alleleDB.destroy();
            if (!genotypicRun)
                for (long h = 0; h < haploList.count(); ++h) haploList[h]->build_haplovect(&alleleDB, profile.LocusSeparator, 0, 0.1);
            else
                samples->build_all_vectors(profile.LocusSeparator);
            if (fileMode) accumulated.addLocus(*samples, 0, lociPerSet, genotypicRun);
            alleleDB.create_pop_freq_vector(static_cast<int>(samples->count()));
            alleleDB.create_group_freq_vector(structure->nbGroups);

            // A genealogy that could not be built leaves no samples to
            // measure: the simulation counts, with no pair for the null.
            if (!fileMode && mutations >= 0 && samples->count() == observed->count()) {
                set_pass(s, false);
                GenStructCalculations(&nowhere);
                // Taken from the overall indices, as set_pass has asked for the haplotype AMOVA
                // and not for results by locus.
                const double fst = amovaResults.index_fst, fsc = amovaResults.index_fsc, fct = amovaResults.index_fct;
                simFST.Add(fst);
                if (groups) simFCT.Add(fct);
                simOut << fst << "\t";
                if (groups) simOut << fsc << "\t" << fct << "\t";
                if (sequenceData)
                    simOut << "NA";
                else
                    simOut << H;
                computeMeanHeterozygosityOverSamplesInStructure(*samples, *structure);
                double hs = alleleDB.count() > 0 ? alleleDB[0]->results.get().meanHetWithinSamples : 0.0;
                // The same relation as for the observed loci, with the same exceptions, so that
                // simulated and observed heterozygosities can be compared: hs = 0.4 and fst = 0.2
                // give 0.5.
                double hbp = fst == 1.0 || fst == -2.0 ? 1.0 : hs / (1.0 - fst);
                if (fst == 0.0) hbp = hs = 0.0;
                simOut << "\t" << hbp << "\t" << hs << "\t" << mutations << "\n";
                simHBP.Add(hbp);
                if (hbp > largestHBP) largestHBP = hbp;
            } else if (!fileMode) {
                simOut << 0 << "\t";
                if (groups) simOut << 0 << "\t" << 0 << "\t";
                simOut << (sequenceData ? "NA" : std::to_string(H)) << "\t0\t0\t" << mutations << "\n";
            }
            ++simulations;
            settings::global_work_done += 10.0;
            if ((sim + 1) % 10 == 0) {
                progress("%s: %li/%li simulations done ... ", scanMessage, sim + 1, S);
                if (stopped()) return finish();
            }
        }
        if (simFile) written(*simFile);

        std::string suffix = "_sim";
        suffix += std::to_string(k);
        suffix += ".omp";
        {
            ReplacingFile project(stem + suffix);
            project.stream() << profile << "\n" << accumulated << "\n" << *observedStructure << "\n";
            written(project);
        }
        if (dataSets > 1) {
            progress("%s: File %i/%i with %li simulated loci done ... ", scanMessage, k, dataSets, S);
            if (simsList) simsList->stream() << suffix << "\n";
        }
        // The observed structure points into the accumulated samples no
        // more than the simulated one does.
        structure->reset();
        *structure = *observedStructure;
    }
    if (simsList) written(*simsList);
    // A parameter file asks for simulated data sets only. No null values were collected in this
    // mode, so there is nothing to test against.
    if (fileMode) return finish();

    // Testing.
    ReplacingFile obsFile(obsOutName);
    std::ostream& obsOut = obsFile.stream();
    if (groups)
        obsOut << "Locus\tObs. Het. BP\tObs FST\tFST P-value\tObs FCT\tFCT P-value\t(if P-value=2 -> uncomputed value "
                  "because Obs.Het.BP is out of simulated bounds)\n";
    else
        obsOut << "Locus\tObs. Het. BP\tObs FST\tFST P-value (if P-value=2 -> uncomputed value because Obs.Het.BP is "
                  "out of simulated bounds)\n";
    const bool batch = _DETECT_SELECTION_ && ofs_selection_res != nullptr;
    long tested = 0;
    long counts[4][5] = {};  // low FST, high FST, low FCT, high FCT
    // The counts are cumulative over the thresholds: p = 0.004 adds to those of 0.005, 0.01, 0.025
    // and 0.05, but not to that of 0.001.
    auto count = [&](int row, double p) {
        for (int t = 0; t < 5; ++t)
            if (p <= thresholds[t]) ++counts[row][t];
    };
    for (long l = 0; l < loci; ++l) {
        const auto i = static_cast<std::size_t>(l);
        // The -1 remains for a locus with a heterozygosity of 0, which is not tested, and it is
        // written to the file as it stands.
        double pF = -1.0, pC = -1.0;
        if (obsHBP[i] != 0.0) {
            auto pvalue = [&](double value, const MY_TArrayAsVector<double>& stat) {
                const double p = calcFSTpvalue(value, simHBP, stat, 0.025, obsHBP[i], 0.04, 200);
                // A p-value of 0 has two readings. Above the largest simulated heterozygosity
                // there was nothing to compare with, and 2 marks it as uncomputed. Within the
                // simulated range the observed value is merely more extreme than the null, and
                // 1e-7 keeps it a small positive number.
                return p != 0.0 ? p : obsHBP[i] > largestHBP ? 2.0 : 1e-7;
            };
            pF = pvalue(obsFST[i], simFST);
            if (groups) pC = pvalue(obsFCT[i], simFCT);
        }
        if (batch && obsHBP[i] != 0.0) {
            if (obsFST[i] != -2.0) {
                // Loci below the mean count as low, the others as high. One exactly at the mean
                // belongs to neither side, so it passes 2, which exceeds every threshold and
                // counts nowhere.
                count(obsFST[i] < meanFST ? 0 : 1, obsFST[i] < meanFST || obsFST[i] > meanFST ? pF : 2.0);
                if (pF < 2.0) ++tested;
            }
            if (groups && obsFCT[i] != -2.0)
                count(obsFCT[i] < meanFCT ? 2 : 3, obsFCT[i] < meanFCT || obsFCT[i] > meanFCT ? pC : 2.0);
        }
        if (obsFST[i] != -2.0) {
            const bool uncomputed = groups ? !(pC < 2.0) : !(pF < 2.0);
            obsOut << l + 1 << "\t" << obsHBP[i] << "\t" << obsFST[i] << "\t" << pvalue_text(pF, uncomputed);
            if (groups) obsOut << "\t" << obsFCT[i] << "\t" << pvalue_text(pC, uncomputed);
            obsOut << "\n";
        }
        settings::global_work_done += 1.0;
        progress("%s: Calculating pValue of %li/%li locus ... ", scanMessage, l + 1, loci);
        if ((l + 1) % 10 == 0 && stopped()) return finish();
    }
    written(obsFile);
    progress("%s: done ... ", scanMessage);
    if (batch) {
        std::ostream& out = *ofs_selection_res;
        // One line per project: the input file, the simulations, the tested loci, then five counts
        // for each row, 10 in all without groups and 20 with them.
        out << settings::input_file << "\t" << simulations << "\t" << tested;
        for (int row = 0; row < (groups ? 4 : 2); ++row)
            for (int t = 0; t < 5; ++t) out << "\t" << counts[row][t];
        out << "\n";
        out.flush();
    }
    finish();
}

}  // namespace ombrecalc
