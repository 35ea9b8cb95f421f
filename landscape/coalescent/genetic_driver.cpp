// The genetic simulations of a simulated world: gene trees, mutations and
// the files that carry them, under GeneticsOutput/ beside the sample file.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/genetic_data_file.h"
#include "coalescent/genetic_output.h"
#include "coalescent/run_output.h"
#include "coalescent/walk_settings.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/population_source.h"
#include "world/settings.h"
#include "world/world.h"

namespace tarnwick {

namespace {

const char* const ErrorCaption = "ERROR: genetic simulation";
const char* const DriverError = "****ERROR:{World::SimulateGeneticData()} [";

// The text up to the first occurrence of `mark`; empty when it is missing or
// starts the text.
std::string beforeFirst(const std::string& text, const char* mark) {
    const std::size_t at = text.find(mark);
    return at == std::string::npos ? std::string() : text.substr(0, at);
}

// What follows the last "/" or backslash (all of it without either), and
// what precedes it, separator included.
std::string filePart(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}
std::string folderPart(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The files of one genetic run that outlive a chromosome.
struct RunFiles {
    std::string prefix;
    bool nexus = false;
    bool tempCoal = false;
    std::ofstream bat, coal, trueTrees, mutTrees;
};

struct RunningSums {
    double T = 0, T2 = 0, M = 0, M2 = 0;
};

// "Mean length of the trees : " and the mean over S simulations, with the
// deviation when there are several.
void writeSummary(std::ostream& out, double sum, double squares, int S) {
    out << "\nMean length of the trees : " << (S > 0 ? sum / S : 0.0);
    if (S > 1) {
        const double variance = (squares - sum * sum / S) / (S - 1);
        out << " +- " << std::fixed << std::setprecision(5) << std::setw(10)
            << std::sqrt(variance > 0 ? variance : 0.0)
            << " (standard deviation computed over simulations, not over chromosomes if more than one)\n";
    }
}

// The end of the two tree files: the block end and the means over the
// simulations, the tree lengths per locus of the genetic data file.
void closeTreeFiles(std::ostream& trueTrees, std::ostream& mutTrees, RunningSums sums, int totalLoci,
                    int simulations) {
    if (totalLoci != 0) {
        sums.T /= totalLoci;
        sums.T2 /= static_cast<double>(totalLoci) * totalLoci;
    } else {
        sums.T = sums.T2 = 0;
    }
    writeNexusBlockEnd(trueTrees);
    writeNexusBlockEnd(mutTrees);
    writeSummary(trueTrees, sums.T, sums.T2, simulations);
    writeSummary(mutTrees, sums.M, sums.M2, simulations);
}

// The memory the run may have: the machine's, or less where the process is
// held to less (an address-space or data limit, the memory limit of its
// control group, as cluster jobs run); 0 when it cannot be told.
double machineBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    double bytes = pages > 0 && size > 0 ? static_cast<double>(pages) * size : 0.0;
    const auto atMost = [&bytes](double limit) {
        if (limit > 0 && (bytes == 0 || limit < bytes)) bytes = limit;
    };
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            atMost(static_cast<double>(limit.rlim_cur));
    }
    // Version 2 writes "max" for none, version 1 a number beyond any memory.
    for (const char* file : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::ifstream in(file);
        double limit = 0;
        if (in >> limit) atMost(limit);
    }
    return bytes;
}

// Bytes the gene trees of a run need at the least: every gene and every
// common ancestor is a node with room for its migration records and, per
// locus of the largest chromosome, a flag, its state, its mutations and its
// descendants; every gene keeps a state text per locus of every chromosome.
// A few allocations' overhead each.
double treeBytes(double genes, double largestLoci, double totalLoci) {
    const double records = (NumLayers > 1 ? 3.0 : 2.0) * TNode::RecordsReserved * sizeof(int);
    const double perNode = sizeof(TNode) + records + 8 * 16.0 + largestLoci * (3 * sizeof(int) + 1);
    return 2 * genes * perNode + genes * totalLoci * 4;
}

// Bytes of the tables a run keeps for all its trees: the cell of each
// tree's common ancestor and, with two layers, the lineage proportions of
// each tree and sample deme.
double treeTableBytes(double trees, double sampleDemes) {
    return trees * (sizeof(int) + (NumLayers > 1 ? (sampleDemes + 1) * sizeof(float) : 0.0));
}

void writeProjectHeader(std::ostream& out, TDemeCollection& demes, int chromosomes) {
    out << "#Ombrelin input file written by the simulation program PELTERRA ver2 (" << ProgramCredit << ")\n\n"
        << "#Simulation parameters:\n"
        << "#======================\n"
        << "\n#Deme sizes\n"
        << "\n#Sample sizes (in number of genes)\n";
    for (int i = 0; i < demes.numSampleDemes; ++i) {
        const TDeme* d = demes.demeAt(demes.sampleDemes[i].cell, demes.sampleDemes[i].layer);
        out << "#Deme #" << i + 1 << "\t" << (d ? d->sampleSize : 0) << "\n";
    }
    out << "\n#Number of chromosome        : " << chromosomes << "\n\n";
}

void writeNexusComment(std::ostream& out, const World& world) {
    const TDemeCollection& demes = world.Demes;
    out << "#NEXUS\n"
        << "\n[Simulated data generated by program PELTERRA ver2 " << ProgramCredit << "\n\tSimulation conditions:"
        << "\n\tNo. of taxa   : " << demes.numTips << "\n\tNo. of loci   : " << world.CurrentNumLoci
        << "\n\tNo. of demes  : " << demes.numSampleDemes
        << "\n\tMutation rate : " << world.MutationRate / world.CurrentNumLoci << " per locus (site) per generation"
        << "\n\tAlpha         : " << 0.0 << " (0=homogeneity)"
        << "\n\t%Transitions  : " << 100 * world.TransitionProportion << " (ts/tv=";
    if (world.TransitionProportion == 1.0)
        out << "inf";
    else
        out << world.TransitionProportion / (1 - world.TransitionProportion);
    out << ")\n]\n\n";
}

// One call of World::SimulateGeneticData: its checks, its set-up, its
// simulations and its end, each a step named for a memory failure.
class SimulationRun {
public:
    explicit SimulationRun(World& world) : world(world), demes(world.Demes), settings(world.Settings) {}

    // Everything that can refuse the run before anything is made.
    bool check();
    // The demes, the samples, the tables, the folder and the run's files.
    bool setUp();
    // Simulation s (from 1): its project file and its chromosomes.
    bool simulate(int s);
    // The run's maps, the tree files' summaries and the log.
    void end();
    // The simulation under way taken back, its reason named with the step
    // and the setting that sized it, and the program ended.
    [[noreturn]] void endForWantOfMemory(const char* line);

private:
    // An error of the run: its log line, the same text in a message box.
    bool refuse(const std::string& text) {
        logFile << text << std::endl;
        world.Observer->messageBox(text.c_str(), ErrorCaption);
        return false;
    }
    bool chromosomeNotRead(int c) {
        return refuse(DriverError + std::string("Chromosome ") + std::to_string(c + 1) +
                      " of the genetic data file '" + geneticFile + "' cannot be read!]");
    }
    // What the run does now, and the setting that sized it.
    void at(std::string what, std::string sizedBy) {
        step = std::move(what);
        stepSize = std::move(sizedBy);
    }
    std::string genesAndLoci() const {
        return "SampleFile (" + plural(demes.numTips, "gene", "genes") + ") and GeneticFile (" +
               plural(world.CurrentNumLoci, "locus", "loci") + ")";
    }

    bool refuseBeyondMachine();
    void openRunFiles();
    // Chromosome c (from 1) of simulation s (from 1).
    bool chromosome(int s, int c, std::ostream& project);
    void writeBlockComments(std::ostream& project, int c);
    void writeTrees(int s, int c, std::ostream& paup, int mutations);
    // The common ancestor's cell and the coalescence times of the tree,
    // then the arrays and demes made fresh for the next.
    void afterTree(bool recombination);
    void closeSimulation(int s, std::ofstream& project);

    World& world;
    TDemeCollection& demes;
    TSettings& settings;
    std::string geneticFile;
    int chromosomes = 0;
    bool severalSources = false;
    bool genealogies = false;
    double start = 0;
    int totalLoci = 0;
    // Declared before the output, which cuts the files back over them.
    RunFiles files;
    std::optional<RunOutput> output;
    RunningSums sums;
    int chromosomeCounter = 0;
    bool mixed = false;
    int referenceType = -1;
    std::string step = "reading the genetic data file", stepSize = "GeneticFile";
};

bool SimulationRun::check() {
    geneticFile = settings.getParameter("GeneticFile", true).c_str();
    demes.world = &world;
    demes.describeGenetics(readGeneticDescription(geneticFile));
    const GeneticDescription& genetics = demes.geneticDescription();
    if (!genetics.refusal.empty()) return refuse(DriverError + genetics.refusal + "]");
    chromosomes = genetics.announced;
    if (static_cast<long long>(settings.getintParameter("NumGeneticSimulations", true)) * chromosomes > 2147483647LL)
        return refuse(DriverError + std::string("NumGeneticSimulations ") +
                      settings.getParameter("NumGeneticSimulations", true).c_str() + " x " +
                      std::to_string(chromosomes) + " chromosomes is more trees than a run can count]");
    world.NumChromosomes = chromosomes;
    settings.mapParameter["NumIndeLoci"] = decimalText(chromosomes);
    PopulationVector& sources = world.IOUtils.PopVector;
    if (NumLayers == 1) {
        for (int i = 0; i < sources.numSources; ++i)
            if (sources[i].expansionTime != 0) {
                logFile << "****ERROR: Population source " << sources[i].name
                        << " must start at generation 0! Genetic simulation aborted!" << std::endl;
                return false;
            }
    } else {
        bool inSecondLayer = false;
        for (int i = 0; i < sources.numSources; ++i) inSecondLayer = inSecondLayer || sources[i].layer == 1;
        if (!inSecondLayer) {
            logFile << "****ERROR: At least one population source must be located in layer 1! Genetic simulation "
                       "aborted!"
                    << std::endl;
            return false;
        }
    }
    severalSources = sources.numSources > 1;
    // Every key the run reads, read before its first file: a value that does
    // not read, or a required key that is missing, stops the run here.
    demes.walkSettings = readWalkSettings(settings, NumLayers, severalSources);
    genealogies = settings.getintParameter("GenealogiesFile", false) == 1;
    files.nexus = settings.getintParameter("NexusFile", false) == 1;
    settings.getintParameter("ImmigDistrFile", false);
    // Every chromosome reads before the first simulation writes.
    if (!genetics.lineRefusal.empty()) {
        logFile << "\nthe .par file has not been read\n" << genetics.lineRefusal << std::endl;
        world.Observer->messageBox(genetics.lineRefusal.c_str(), "ERROR: genetic data file");
        return chromosomeNotRead(genetics.refusedChromosome);
    }
    return true;
}

bool SimulationRun::refuseBeyondMachine() {
    // Every gene is a tip of each tree and carries a state at every locus.
    const double machine = machineBytes();
    const int genes = demes.countLineages();
    const double largest = static_cast<double>(demes.geneticDescription().largestLoci());
    const auto beyondMachine = [&](double g) { return machine > 0 && treeBytes(g, largest, totalLoci) > machine / 2; };
    if (totalLoci < 0 || beyondMachine(genes < 16 ? genes : 16))
        return refuse(DriverError + std::string("The genetic data file '") + geneticFile + "' asks for " +
                      (totalLoci < 0 ? std::string("more than 2147483647") : std::to_string(totalLoci)) +
                      " loci, more than this machine's memory can hold for " + std::to_string(genes) + " genes]");
    if (beyondMachine(genes))
        return refuse(DriverError + std::string("The sample file '") +
                      settings.getParameter("SampleFile", true).c_str() + "' asks for " + std::to_string(genes) +
                      " genes, more than this machine's memory can hold for the gene trees of " +
                      std::to_string(static_cast<long long>(largest)) + " loci]");
    const double trees = static_cast<double>(world.NumGeneticSims) * chromosomes;
    if (machine > 0 && treeTableBytes(trees, demes.numActiveDemes) > machine / 2)
        return refuse(DriverError + std::string("NumGeneticSimulations ") +
                      settings.getParameter("NumGeneticSimulations", true).c_str() + " asks for the tables of " +
                      std::to_string(static_cast<long long>(trees)) + " gene trees (" +
                      plural(chromosomes, "chromosome", "chromosomes") + " a simulation" +
                      (NumLayers > 1 ? ", with the lineage proportions of " +
                                           plural(demes.numActiveDemes, "sample deme", "sample demes")
                                     : std::string()) +
                      "), more than this machine's memory can hold]");
    return true;
}

bool SimulationRun::setUp() {
    start = processorMilliseconds();
    at("the demes of the world's " + plural(static_cast<long long>(world.NumRows) * world.NumCols, "cell", "cells") +
           " in " + plural(NumLayers, "layer", "layers"),
       "the vegetation map (PresVegetationFile)");
    demes.createDemesFromWorld();
    demes.genotypic = settings.getintParameter("GenotypicData", true);
    at("the tables of " + plural(chromosomes, "chromosome", "chromosomes"), "GeneticFile");
    demes.allocateBlocksPerChromosome();
    demes.allocateRecombinationPerChromosome();
    world.Observer->disableRunSimul();
    world.NumGeneticSims = settings.getintParameter("NumGeneticSimulations", true);
    demes.numSimulations = world.NumGeneticSims;

    // Names and folder.
    std::string settingsBase = filePart(settings.settingsFileName.c_str());
    settingsBase = beforeFirst(settingsBase, ".txt");
    const std::string sampleBase = world.GetSampleFileBase().c_str();
    const std::string folder = folderPart(sampleBase) + "GeneticsOutput/";
    const std::string stem = settingsBase + "_" + filePart(sampleBase);
    world.GeneticsOutputFolder = folder.c_str();
    world.GeneticsOutputStem = stem.c_str();
    files.prefix = folder + stem;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::cout << "create folder " << folder << " ?" << std::endl;
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::is_directory(folder, error))
            return refuse(DriverError + std::string("The output folder '") + folder + "' cannot be created!]");
    }
    files.tempCoal = world.Observer->tempCoalChecked();

    // The samples are read before any file of the run is made.
    at("the samples", "SampleFile");
    if (demes.readCoalSimParams() != 1) return false;
    totalLoci = demes.countGeneticLoci();
    if (!refuseBeyondMachine()) return false;
    at("chromosome 1", "GeneticFile");
    demes.allocateBlockSizes(chromosomes);
    if (demes.readGeneticParams(0) == -1) return chromosomeNotRead(0);
    world.CurrentNumLoci = demes.numLoci;
    settings.mapParameter["NumLinkedLoci"] = decimalText(world.CurrentNumLoci);
    at("the sample demes", "SampleFile");
    demes.createInitialDemeList();
    NodeCounter = 0;
    NumLoci = world.CurrentNumLoci;

    // From here on a failure takes back what the run wrote.
    output.emplace(*world.Observer);
    openRunFiles();
    at("the tips of the sampled genes", "SampleFile");
    demes.createlineages();
    demes.readNumLinkedLoci();
    demes.readNumIndeLoci();
    if (files.tempCoal) files.coal << "Coalescence times for every simulations\n";
    at("the tables of " + plural(world.NumGeneticSims, "simulation", "simulations") + " x " +
           plural(chromosomes, "chromosome", "chromosomes"),
       "NumGeneticSimulations");
    int entries = world.NumGeneticSims * chromosomes;
    demes.createMRCALocations(entries);
    if (NumLayers > 1) demes.creatPropLineagesMatrix(world.NumGeneticSims, demes.numSampleDemes);
    world.Observer->showGeneticSimulationLabel();
    return true;
}

void SimulationRun::openRunFiles() {
    const std::string& P = files.prefix;
    for (const TDemeCollection::SampledPlace& p : demes.immigrantCells)
        if (const std::string name = world.immigrantsFileName(p.row, p.column, p.layer); !name.empty()) {
            output->writtenRunFile(name);
            world.WriteImmigrants(p.row, p.column, p.layer);
        }
    if (files.nexus) {
        files.bat.open(P + ".bat");
        output->runFile(files.bat, P + ".bat");
    }
    if (files.tempCoal) {
        files.coal.open(P + ".coal");
        output->runFile(files.coal, P + ".coal");
    }
    if (files.nexus) {
        files.trueTrees.open(P + "_true_trees.trees");
        files.mutTrees.open(P + "_mut_trees.trees");
        output->runFile(files.trueTrees, P + "_true_trees.trees");
        output->runFile(files.mutTrees, P + "_mut_trees.trees");
        writeNexusTreesHeader(files.trueTrees);
        writeNexusTreesHeader(files.mutTrees);
    }
}

bool SimulationRun::simulate(int s) {
    at("the project file of simulation " + std::to_string(s), "SampleFile");
    world.Observer->setGeneticSimulationNumber(decimalText(s));
    if (s > 1) demes.resetDemeLoci();
    const std::string projectName = files.prefix + "_" + std::to_string(s) + ".omp";
    std::ofstream project(projectName);
    if (!project)
        return refuse(DriverError + std::string("The project file '") + projectName + "' cannot be created!]");
    output->made(projectName);
    writeProjectHeader(project, demes, chromosomes);
    for (int c = 1; c <= chromosomes; ++c)
        if (!chromosome(s, c, project)) return false;
    closeSimulation(s, project);
    return true;
}

bool SimulationRun::chromosome(int s, int c, std::ostream& project) {
    const std::string which = "simulation " + std::to_string(s) + ", chromosome " + std::to_string(c);
    bool recombination = demes.totalRecombinationRate > 0;
    if (s > 1 || c > 1) {
        at("chromosome " + std::to_string(c) + " of simulation " + std::to_string(s), "GeneticFile");
        if (demes.readGeneticParams(c - 1) == -1) return chromosomeNotRead(c - 1);
        recombination = demes.totalRecombinationRate > 0;
        world.CurrentNumLoci = demes.numLoci;
        NumLoci = world.CurrentNumLoci;
        demes.tree().resetTipLoci();
    }
    writeBlockComments(project, c);

    // The PAUP file of the chromosome, up to its data.
    const std::string paupStem = files.prefix + "_sim" + std::to_string(s) + "_chrom" + std::to_string(c);
    std::ofstream paup;
    if (files.nexus) {
        paup.open(paupStem + ".pau");
        output->made(paupStem + ".pau");
        files.bat << "paup " << paupStem << ".pau\n";
        writeNexusComment(paup, world);
        writePaupLogHeader(paup, (paupStem + ".log").c_str());
        writeReplicateComment(s, paup);
        writeNexusDataHeader(demes.numTips, world.CurrentNumLoci, world.GeneticDataType, paup);
    }

    // The tree.
    at("the gene tree of " + which, genesAndLoci());
    int simulation = s;
    const int built = NumLayers == 1 && !severalSources ? demes.buildTreeOneOriginOneLayerRecombination(simulation)
                                                        : demes.buildTree(simulation);
    if (built != 1) {
        // A tree without a common ancestor has no data: the simulation fails
        // and leaves no file of its own.
        return refuse(DriverError + std::string("The gene tree of ") + which +
                      " could not be finished: its lineages found no common ancestor within MaxNumGenerations (" +
                      settings.getParameter("MaxNumGenerations", true).c_str() +
                      " generations), or its times exceed what a tree can count]");
    }

    // Its mutations and what is written of it.
    at("the mutations and files of " + which, genesAndLoci());
    TTree& tree = demes.tree();
    if (NumLayers > 1 && !recombination) tree.LineagesProportionInSamples(world.IOUtils.PopVector, s - 1, c - 1);
    float shape = 0, factor = 1, transitions = static_cast<float>(world.TransitionProportion);
    int loci = world.CurrentNumLoci, range = world.RangeConstraint;
    const int m = demes.sprinkleMutations(loci, &demes.dataTypes, shape, factor, factor, transitions, range);
    if (files.nexus) writeTrees(s, c, paup, m);
    if (files.tempCoal && !recombination) files.coal << "Sim_" << s << "_Chrom_" << c;
    if (genealogies && !recombination) {
        output->made(TTree::treeFileName(files.prefix, s, c));
        tree.writeTreeFile(s, c, files.prefix.c_str());
    }
    if (world.Observer->coalDistChecked() && !recombination) {
        output->made(world.numCoalMapName(s - 1, c - 1));
        world.DrawNumCoalPerSimulation(s - 1, c - 1);
    }
    demes.collectSampleStates(&demes.dataTypes);
    afterTree(recombination);
    return true;
}

void SimulationRun::writeBlockComments(std::ostream& project, int c) {
    const TIntVect sizes = demes.getBlockSizes(c - 1);
    project << "\n#Chromosome no " << c << "\n#---------------\n#Num Linkage Blocks: " << demes.numBlocks << "\n";
    for (int b = 1, i = 0; b <= demes.numBlocks; ++b) {
        const int k = b - 1 < static_cast<int>(sizes.size()) ? sizes[b - 1] : 0;
        const bool hasLocus = i < static_cast<int>(demes.dataTypes.size());
        const int type = hasLocus ? demes.dataTypes[i] : -1;
        if (hasLocus) {
            world.MutationRate = demes.mutationRates[i];
            world.RecombinationRate = demes.recombinationRates[i];
            if (type == Microsat) world.RangeConstraint = static_cast<int>(demes.rangeConstraints[i]);
        }
        if (type == DNA && b - 1 < static_cast<int>(demes.transitionFractions.size()))
            world.TransitionProportion = demes.transitionFractions[b - 1];
        if (type == SNP && b - 1 < static_cast<int>(demes.snpMinFrequencies.size()))
            world.SNPMinFrequency = demes.snpMinFrequencies[b - 1];
        if (b == 1 && c == 1) {
            referenceType = type;
            world.GeneticDataType = type >= Microsat && type <= SNP ? type : Standard;
        } else if (type != referenceType) {
            mixed = true;
        }
        project << "\n#Blocks n " << b << "\n";
        switch (type) {
            case Microsat:
                if (world.RangeConstraint != 0)
                    project << "#MICROSAT (Range constraint : " << world.RangeConstraint << " ["
                            << TNode::microsatLowerBound(world.RangeConstraint) + 500 << ";"
                            << TNode::microsatUpperBound(world.RangeConstraint) + 500 << "])\n";
                else
                    project << "#MICROSAT (No range constraint)\n";
                break;
            case RFLP: project << "#RFLP\n"; break;
            case DNA: project << "#DNA\n"; break;
            case Standard: project << "#STANDARD\n"; break;
            case SNP: project << "#SNP Minimum Frequency = " << world.SNPMinFrequency << "\n"; break;
            default: break;
        }
        project << "#Num linked loci      : " << k << "\n"
                << "#Recombination rate per generation      : " << world.RecombinationRate << "\n"
                << "#Mutation rate per generation      : " << world.MutationRate << "\n";
        i += k;
    }
}

void SimulationRun::writeTrees(int s, int c, std::ostream& paup, int mutations) {
    TTree& tree = demes.tree();
    const double t = TNode::_tot_mut;
    sums.M += mutations;
    sums.M2 += static_cast<double>(mutations) * mutations;
    sums.T += t;
    sums.T2 += t * t;
    demes.writeNexusMatrix(paup, world.GeneticDataType);
    writeNexusDataEnd(paup);
    paup << "begin trees;\n";
    // Unlinked loci share one tree, so its text in generations is made once;
    // each locus has mutations of its own.
    std::string inGenerations;
    for (int l = 0; l < world.CurrentNumLoci; ++l) {
        int generations = 0, kind = 2;
        if (l == 0 || RecombinationActive) {
            std::ostringstream text;
            tree.writeNewick(text, generations, l);
            inGenerations = text.str();
        }
        writeNexusTreeLine(paup, s, l, generations, c);
        paup << inGenerations;
        writeNexusTreeLine(files.trueTrees, s, l, generations, c);
        files.trueTrees << inGenerations;
        if (world.GeneticDataType != SNP) {
            writeNexusTreeLine(files.mutTrees, s, l, kind, c);
            tree.writeNewick(files.mutTrees, kind, l);
        }
    }
    writeNexusBlockEnd(paup);
    paup << "\n\t[Tree length = " << t / world.CurrentNumLoci
         << "\n\tNumber of sites hit by mutations = " << TNode::count_hit_loci() << "]\n";
    writePaupCommands(paup, 1);
    writePaupFooter(paup);
}

void SimulationRun::afterTree(bool recombination) {
    TTree& tree = demes.tree();
    if (recombination) {
        if (files.tempCoal) files.coal << " No coalescence distribution when recombination occurs!\n";
        logFile << "WARNING: Recombination occuring, MRCA location map can not be trusted!" << std::endl;
    } else if (const int N = demes.numTips; N > 0 && tree.nodeCount() > 2 * N - 2) {
        // The common ancestor, where it arose, and every coalescence's time.
        const TNode* root = tree.node(2 * N - 2);
        if (root->numRecords() > 0 && static_cast<std::size_t>(chromosomeCounter) < demes.mrcaLocations.size())
            demes.mrcaLocations[chromosomeCounter] = root->recordDeme(0);
        if (files.tempCoal) {
            for (int p = N; p <= 2 * N - 2; ++p)
                files.coal << " " << (tree.node(p)->numRecords() > 0 ? tree.node(p)->recordGeneration(0) : 0);
            files.coal << "\n";
        }
    }
    // The next chromosome starts from fresh arrays and sample lineages.
    demes.resetLocusArrays();
    demes.restoreInitialDemes();
    ++chromosomeCounter;
}

void SimulationRun::closeSimulation(int s, std::ofstream& project) {
    at("the project file of simulation " + std::to_string(s), "SampleFile");
    int samples = 0;
    for (int i = 0; i < demes.numSampleDemes; ++i) {
        const TDeme* d = demes.demeAt(demes.sampleDemes[i].cell, demes.sampleDemes[i].layer);
        if (d && d->sampleSize != 0) samples += 1 + d->extraSamples;
    }
    if (mixed) world.GeneticDataType = Standard;
    writeProfileSection(samples, world.GeneticDataType, project, demes.genotypic);
    demes.writeSampleBlocks(project, world.GeneticDataType, demes.genotypic);
    demes.writeStructureSection(project);
    project.close();
    // The proportions of the simulation's lineages are its own: written with
    // it, they stay with it.
    if (NumLayers > 1 && demes.walkSettings.propFile == 1) {
        my_string prefix = files.prefix.c_str();
        int k = s - 1;
        output->made(TDemeCollection::propFileName(files.prefix, k));
        demes.writePropFile(k, prefix);
    }
    // Should a later simulation fail, the run is closed over this one: the
    // tree files' summaries and the maps of its coalescences and common
    // ancestors, which the run draws as it ends. The maps come last, as
    // drawing may need memory that is not there.
    output->simulationDone([this, done = sums, counts = demes.coalescencesAllSims.values(), s] {
        if (files.nexus) {
            std::ofstream trueTrees(files.prefix + "_true_trees.trees", std::ios::app);
            std::ofstream mutTrees(files.prefix + "_mut_trees.trees", std::ios::app);
            closeTreeFiles(trueTrees, mutTrees, done, totalLoci, s);
        }
        try {
            std::copy(counts.begin(), counts.end(), demes.coalescencesAllSims.begin());
            for (std::size_t k = static_cast<std::size_t>(s) * chromosomes; k < demes.mrcaLocations.size(); ++k)
                demes.mrcaLocations[k] = -1;
            world.DrawTotNumCoal();
            world.DrawMRCADensity2();
        } catch (...) {
            logFile << "The maps of the simulations done could not be drawn" << std::endl;
        }
    });
}

void SimulationRun::end() {
    at("the maps of the run", "the vegetation map (PresVegetationFile)");
    output->writtenRunFile(world.totNumCoalMapName());
    world.DrawTotNumCoal();
    output->writtenRunFile(world.mrcaDensityMapName());
    world.DrawMRCADensity2();
    if (files.nexus) closeTreeFiles(files.trueTrees, files.mutTrees, sums, totalLoci, world.NumGeneticSims);
    output->finish();
    files.coal.close();
    files.bat.close();
    files.trueTrees.close();
    files.mutTrees.close();
    logFile << "Duration of SimulateGeneticData function: " << (processorMilliseconds() - start) * 0.001
            << " sec.\n"
            << "Genetic simulation done." << std::endl;
}

void SimulationRun::endForWantOfMemory(const char* line) {
    if (output) output->discard();
    // The reason without the line ends around it.
    std::string reason = line;
    while (!reason.empty() && reason.front() == '\n') reason.erase(reason.begin());
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    const std::string text = "Not enough memory for " + step + " (sized by " + stepSize + "): " + reason;
    logFile << line << "\n" << text << std::endl;
    std::cerr << "ERROR: " << text << std::endl;
    std::exit(1);
}

}  // namespace

my_string World::GetSampleFileBase() {
    const std::string value = Settings.getParameter("SampleFile", true).c_str();
    return beforeFirst(value, ".sam").c_str();
}

bool World::SimulateGeneticData() {
    SimulationRun run(*this);
    try {
        if (!run.check() || !run.setUp()) return false;
        for (int s = 1; s <= NumGeneticSims; ++s)
            if (!run.simulate(s)) return false;
        run.end();
        return true;
    } catch (const CoalescentMemoryFailure& failure) {
        run.endForWantOfMemory(failure.what());
    } catch (const std::bad_alloc&) {
        run.endForWantOfMemory("an allocation failed");
    }
}

}  // namespace tarnwick
