// The genetic simulations of a simulated world: gene trees, mutations and
// the files that carry them, under GeneticsOutput/ beside the sample file.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/genetic_output.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/number_reader.h"
#include "world/population_source.h"
#include "world/settings.h"
#include "world/tokeniser.h"
#include "world/world.h"

namespace tarnwick {

namespace {

const char* const ErrorCaption = "ERROR: genetic simulation";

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

// The values of one genetic run that outlive a chromosome.
struct RunFiles {
    std::string prefix;
    bool nexus = false;
    bool tempCoal = false;
    bool coalDist = false;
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

// What a run has written, so that a simulation that fails leaves nothing of
// its own for a reader to take as data: the files it made are removed (a
// genetic bitmap it wrote over gets back what the simulations before it
// gave), and the files of the whole run are cut back to what the
// simulations before it wrote, the tree files closed over those, the maps
// of the run drawn over those. Without a simulation done the run's files
// go too. Whatever ends the run before finish() (a failed step, an
// exception, the end of the program for want of memory) discards.
class RunOutput {
public:
    RunOutput(World& world, RunFiles& files, int totalLoci, int chromosomes)
        : world(world), files(files), totalLoci(totalLoci), chromosomes(chromosomes) {
        active = this;
        DiscardUnfinishedSimulation = [] {
            if (active) active->discard();
        };
        WritingSimulationFile = [](const std::string& name) {
            if (active) active->overwriting(name);
        };
    }
    ~RunOutput() {
        discard();
        active = nullptr;
        DiscardUnfinishedSimulation = nullptr;
        WritingSimulationFile = nullptr;
    }
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // A file of the whole run, open in `stream`.
    void runFile(std::ofstream& stream, const std::string& name) { kept.push_back({&stream, name, 0}); }
    // A file of the whole run, written whole before the first simulation or
    // after the last.
    void writtenRunFile(const std::string& name) { written.push_back(name); }
    // A file of the simulation under way.
    void made(const std::string& name) { simulationFiles.push_back(name); }
    // A file the simulation under way is about to write under a name that
    // every tree writes (the genetic bitmaps): what a finished simulation
    // gave under it is put aside until this one is whole.
    void overwriting(const std::string& name) {
        if (finished || !seriesNames.insert(name).second) return;
        simulationFiles.push_back(name);
        if (!givenSeries.count(name)) return;
        std::error_code error;
        const std::string aside = name + ".finished";
        std::filesystem::rename(name, aside, error);
        if (!error) asides.push_back(name);
    }
    // The simulation under way is whole: what it wrote stays.
    void simulationDone(const RunningSums& sums) {
        ++done;
        doneSums = sums;
        simulationFiles.clear();
        std::error_code error;
        for (const std::string& name : asides) std::filesystem::remove(name + ".finished", error);
        asides.clear();
        givenSeries.insert(seriesNames.begin(), seriesNames.end());
        seriesNames.clear();
        for (Kept& k : kept) {
            k.stream->flush();
            const std::streamoff at = k.stream->tellp();
            k.size = at > 0 ? at : 0;
        }
        const Table<int>& counts = world.Demes.coalescencesAllSims;
        doneCoalescences.assign(counts.begin(), counts.end());
    }
    void finish() { finished = true; }

    void discard() {
        if (finished) return;
        finished = true;
        std::error_code error;
        for (const std::string& name : simulationFiles) std::filesystem::remove(name, error);
        for (const std::string& name : asides) std::filesystem::rename(name + ".finished", name, error);
        if (done == 0)
            for (const std::string& name : written) std::filesystem::remove(name, error);
        for (Kept& k : kept) {
            if (!k.stream->is_open()) continue;
            k.stream->close();
            if (done == 0)
                std::filesystem::remove(k.name, error);
            else
                std::filesystem::resize_file(k.name, static_cast<std::uintmax_t>(k.size), error);
        }
        if (done == 0) return;
        if (files.nexus) {
            std::ofstream trueTrees(files.prefix + "_true_trees.trees", std::ios::app);
            std::ofstream mutTrees(files.prefix + "_mut_trees.trees", std::ios::app);
            closeTreeFiles(trueTrees, mutTrees, doneSums, totalLoci, done);
        }
        // The maps of the run over the simulations done: their coalescences
        // and their common ancestors only. Last, as drawing may need memory
        // that is not there.
        try {
            TDemeCollection& demes = world.Demes;
            std::copy(doneCoalescences.begin(), doneCoalescences.end(), demes.coalescencesAllSims.begin());
            for (std::size_t k = static_cast<std::size_t>(done) * chromosomes; k < demes.mrcaLocations.size(); ++k)
                demes.mrcaLocations[k] = -1;
            world.DrawTotNumCoal();
            world.DrawMRCADensity2();
        } catch (...) {
            logFile << "The maps of the simulations done could not be drawn" << std::endl;
        }
    }

private:
    struct Kept {
        std::ofstream* stream;
        std::string name;
        std::streamoff size;
    };
    static RunOutput* active;
    World& world;
    RunFiles& files;
    const int totalLoci;
    const long chromosomes;
    std::vector<Kept> kept;
    std::vector<std::string> simulationFiles;
    std::vector<std::string> written;
    // The names every tree writes: those of the simulation under way, those
    // the simulations done gave, and those whose finished file is aside.
    std::set<std::string> seriesNames, givenSeries;
    std::vector<std::string> asides;
    std::vector<int> doneCoalescences;
    int done = 0;
    RunningSums doneSums;
    bool finished = false;
};

RunOutput* RunOutput::active = nullptr;

}  // namespace

namespace {

// The chromosomes the genetic data file describes: its lines that hold
// "#chromosome".
long long describedChromosomes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    long long markers = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("#chromosome") != std::string::npos) ++markers;
    return markers;
}

// The machine's memory, 0 when it cannot be told.
double physicalBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * size : 0.0;
}

}  // namespace

int World::ReadNumberOfChromosomes(std::string* why) {
    const std::string name = Settings.getParameter("GeneticFile", true).c_str();
    std::ifstream in(name, std::ios::binary);
    if (!in) return -1;
    const std::vector<std::string> fields = fieldsOf(readPiece(in, Separators::Line, 1 << 20));
    int n = -1;
    const std::string unread = readField(fields.empty() ? std::string() : fields[0], n, "number of chromosomes");
    if (unread.empty()) return n;
    if (why) *why = lineOf(1, "genetic data file '" + name + "'") + ": " + unread;
    return -1;
}

my_string World::GetSampleFileBase() {
    const std::string value = Settings.getParameter("SampleFile", true).c_str();
    return beforeFirst(value, ".sam").c_str();
}

namespace {

// An error of the run: its log line, the same text in a message box.
bool refuse(World& world, const std::string& text) {
    logFile << text << std::endl;
    world.Observer->messageBox(text.c_str(), ErrorCaption);
    return false;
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

// Every key the run reads, read before its first file: a value that does
// not read, or a required key that is missing, stops the run there.
void readRunKeys(TSettings& settings, bool severalSources) {
    settings.getintParameter("EndTime", true);
    settings.getintParameter("MaxNumGenerations", true);
    settings.getintParameter("TauValue", true);
    if (NumLayers == 1 && !severalSources) settings.getintParameter("GenerationTime", true);
    if (severalSources) settings.getintParameter("AncestralSize", true);
    if (NumLayers > 1) settings.getintParameter("PropFile", true);
    settings.getintParameter("GenealogiesFile", false);
    settings.getintParameter("NexusFile", false);
    settings.getintParameter("ImmigDistrFile", false);
    if (settings.parameterExists("AllowSourcePopulationOverflow"))
        settings.getdoubleParameter("AllowSourcePopulationOverflow", false);
}

}  // namespace

bool World::SimulateGeneticData() {
    // The checks, before anything is made.
    std::string unread;
    const int chromosomes = ReadNumberOfChromosomes(&unread);
    if (chromosomes < 1)
        return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [" +
                                 (unread.empty() ? std::string("Number of chromosome < 1!") : unread) + "]");
    // Nothing is made for chromosomes the file does not describe.
    const std::string geneticFile = Settings.getParameter("GeneticFile", true).c_str();
    const long long described = describedChromosomes(geneticFile);
    if (described < chromosomes || regularFileSize(geneticFile) < 0)
        return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [The genetic data file '" + geneticFile +
                                 "' announces " + std::to_string(chromosomes) + " chromosomes and describes " +
                                 std::to_string(described) + " (a line holding #chromosome before each)]");
    if (static_cast<long long>(Settings.getintParameter("NumGeneticSimulations", true)) * chromosomes > 2147483647LL)
        return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [NumGeneticSimulations " +
                                 std::string(Settings.getParameter("NumGeneticSimulations", true).c_str()) + " x " +
                                 std::to_string(chromosomes) + " chromosomes is more trees than a run can count]");
    NumChromosomes = chromosomes;
    Settings.mapParameter["NumIndeLoci"] = decimalText(chromosomes);
    PopulationVector& sources = IOUtils.PopVector;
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
    const bool severalSources = sources.numSources > 1;
    readRunKeys(Settings, severalSources);
    const auto chromosomeNotRead = [&](int c) {
        return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [Chromosome " + std::to_string(c + 1) +
                                 " of the genetic data file '" + geneticFile + "' cannot be read!]");
    };
    TDemeCollection& demes = Demes;
    demes.world = this;
    // Every chromosome reads before the first simulation writes.
    long long largestLoci = 0;
    const int readable = demes.checkGeneticParams(chromosomes, largestLoci);
    if (readable < chromosomes) return chromosomeNotRead(readable);

    const double start = processorMilliseconds();
    demes.createDemesFromWorld();
    demes.genotypic = Settings.getintParameter("GenotypicData", true);
    demes.allocateBlocksPerChromosome();
    demes.allocateRecombinationPerChromosome();
    Observer->disableRunSimul();
    NumGeneticSims = Settings.getintParameter("NumGeneticSimulations", true);
    demes.numSimulations = NumGeneticSims;

    // Names and folder.
    std::string settingsBase = filePart(Settings.settingsFileName.c_str());
    settingsBase = beforeFirst(settingsBase, ".txt");
    const std::string sampleBase = GetSampleFileBase().c_str();
    const std::string folder = folderPart(sampleBase) + "GeneticsOutput/";
    const std::string stem = settingsBase + "_" + filePart(sampleBase);
    GeneticsOutputFolder = folder.c_str();
    GeneticsOutputStem = stem.c_str();
    RunFiles files;
    files.prefix = folder + stem;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::cout << "create folder " << folder << " ?" << std::endl;
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::is_directory(folder, error))
            return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [The output folder '" + folder +
                                     "' cannot be created!]");
    }
    const std::string& P = files.prefix;
    files.nexus = Settings.getintParameter("NexusFile", false) == 1;
    files.tempCoal = Observer->tempCoalChecked();
    const bool genealogies = Settings.getintParameter("GenealogiesFile", false) == 1;
    // The samples are read before any file of the run is made.
    if (demes.readCoalSimParams() != 1) return false;

    const int totalLoci = demes.countGeneticLoci();
    // Every gene is a tip of each tree and carries a state at every locus.
    const double machine = physicalBytes();
    const int genes = demes.countLineages();
    const auto beyondMachine = [&](double g) {
        return machine > 0 && treeBytes(g, static_cast<double>(largestLoci), totalLoci) > machine / 2;
    };
    if (totalLoci < 0 || beyondMachine(genes < 16 ? genes : 16))
        return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [The genetic data file '" + geneticFile +
                                 "' asks for " + (totalLoci < 0 ? std::string("more than 2147483647") :
                                                                  std::to_string(totalLoci)) +
                                 " loci, more than this machine's memory can hold for " +
                                 std::to_string(genes) + " genes]");
    if (beyondMachine(genes))
        return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [The sample file '" +
                                 std::string(Settings.getParameter("SampleFile", true).c_str()) + "' asks for " +
                                 std::to_string(genes) + " genes, more than this machine's memory can hold for " +
                                 "the gene trees of " + std::to_string(largestLoci) + " loci]");
    demes.allocateBlockSizes(chromosomes);
    const auto readChromosome = [&](int c) {
        return demes.readGeneticParams(c) != -1 || chromosomeNotRead(c);
    };
    if (!readChromosome(0)) return false;
    CurrentNumLoci = demes.numLoci;
    Settings.mapParameter["NumLinkedLoci"] = decimalText(CurrentNumLoci);
    demes.createInitialDemeList();
    NodeCounter = 0;
    NumLoci = CurrentNumLoci;

    // From here on a failure takes back what the run wrote.
    RunOutput output(*this, files, totalLoci, chromosomes);
    for (const TDemeCollection::SampledPlace& p : demes.immigrantCells)
        if (const std::string name = WriteImmigrants(p.row, p.column, p.layer); !name.empty())
            output.writtenRunFile(name);
    if (files.nexus) {
        files.bat.open(P + ".bat");
        output.runFile(files.bat, P + ".bat");
    }
    if (files.tempCoal) {
        files.coal.open(P + ".coal");
        output.runFile(files.coal, P + ".coal");
    }
    if (files.nexus) {
        files.trueTrees.open(P + "_true_trees.trees");
        files.mutTrees.open(P + "_mut_trees.trees");
        output.runFile(files.trueTrees, P + "_true_trees.trees");
        output.runFile(files.mutTrees, P + "_mut_trees.trees");
        writeNexusTreesHeader(files.trueTrees);
        writeNexusTreesHeader(files.mutTrees);
    }
    RunningSums sums;
    demes.createlineages();
    demes.readNumLinkedLoci();
    demes.readNumIndeLoci();
    if (files.tempCoal) files.coal << "Coalescence times for every simulations\n";
    int entries = NumGeneticSims * chromosomes;
    demes.createMRCALocations(entries);
    if (NumLayers > 1) demes.creatPropLineagesMatrix(NumGeneticSims, demes.numSampleDemes);
    Observer->showGeneticSimulationLabel();
    int chromosomeCounter = 0;
    bool mixed = false;
    int referenceType = -1;

    for (int s = 1; s <= NumGeneticSims; ++s) {
        Observer->setGeneticSimulationNumber(decimalText(s));
        if (s > 1) demes.resetDemeLoci();
        const std::string projectName = P + "_" + std::to_string(s) + ".omp";
        std::ofstream project(projectName);
        if (!project)
            return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [The project file '" + projectName +
                                     "' cannot be created!]");
        output.made(projectName);
        writeProjectHeader(project, demes, chromosomes);
        if (Observer->coalescentTreeChecked()) output.made(P + "_CoalTree_" + std::to_string(s) + ".bmp");

        for (int c = 1; c <= chromosomes; ++c) {
            bool recombination = demes.totalRecombinationRate > 0;
            if (s > 1 || c > 1) {
                if (!readChromosome(c - 1)) return false;
                recombination = demes.totalRecombinationRate > 0;
                CurrentNumLoci = demes.numLoci;
                NumLoci = CurrentNumLoci;
                demes.tree().resetTipLoci();
            }
            const TIntVect sizes = demes.getBlockSizes(c - 1);
            project << "\n#Chromosome no " << c << "\n#---------------\n#Num Linkage Blocks: " << demes.numBlocks
                    << "\n";
            for (int b = 1, i = 0; b <= demes.numBlocks; ++b) {
                const int k = b - 1 < static_cast<int>(sizes.size()) ? sizes[b - 1] : 0;
                const bool hasLocus = i < static_cast<int>(demes.dataTypes.size());
                const int type = hasLocus ? demes.dataTypes[i] : -1;
                if (hasLocus) {
                    MutationRate = demes.mutationRates[i];
                    RecombinationRate = demes.recombinationRates[i];
                    if (type == Microsat) RangeConstraint = static_cast<int>(demes.rangeConstraints[i]);
                }
                if (type == DNA && b - 1 < static_cast<int>(demes.transitionFractions.size()))
                    TransitionProportion = demes.transitionFractions[b - 1];
                if (type == SNP && b - 1 < static_cast<int>(demes.snpMinFrequencies.size()))
                    SNPMinFrequency = demes.snpMinFrequencies[b - 1];
                if (b == 1 && c == 1) {
                    referenceType = type;
                    GeneticDataType = type >= Microsat && type <= SNP ? type : Standard;
                } else if (type != referenceType) {
                    mixed = true;
                }
                project << "\n#Blocks n " << b << "\n";
                switch (type) {
                    case Microsat:
                        if (RangeConstraint != 0)
                            project << "#MICROSAT (Range constraint : " << RangeConstraint << " ["
                                    << TNode::microsatLowerBound(RangeConstraint) + 500 << ";"
                                    << TNode::microsatUpperBound(RangeConstraint) + 500 << "])\n";
                        else
                            project << "#MICROSAT (No range constraint)\n";
                        break;
                    case RFLP: project << "#RFLP\n"; break;
                    case DNA: project << "#DNA\n"; break;
                    case Standard: project << "#STANDARD\n"; break;
                    case SNP: project << "#SNP Minimum Frequency = " << SNPMinFrequency << "\n"; break;
                    default: break;
                }
                project << "#Num linked loci      : " << k << "\n"
                        << "#Recombination rate per generation      : " << RecombinationRate << "\n"
                        << "#Mutation rate per generation      : " << MutationRate << "\n";
                i += k;
            }

            const std::string paupStem = P + "_sim" + std::to_string(s) + "_chrom" + std::to_string(c);
            std::ofstream paup;
            if (files.nexus) {
                paup.open(paupStem + ".pau");
                output.made(paupStem + ".pau");
                files.bat << "paup " << paupStem << ".pau\n";
                writeNexusComment(paup, *this);
                writePaupLogHeader(paup, (paupStem + ".log").c_str());
                writeReplicateComment(s, paup);
                writeNexusDataHeader(demes.numTips, CurrentNumLoci, GeneticDataType, paup);
            }

            int simulation = s;
            const int built = NumLayers == 1 && !severalSources
                                  ? demes.buildTreeOneOriginOneLayerRecombination(simulation)
                                  : demes.buildTree(simulation);
            TTree& tree = demes.tree();
            if (built != 1) {
                // A tree without a common ancestor has no data: the
                // simulation fails and leaves no file of its own.
                return refuse(*this, "****ERROR:{World::SimulateGeneticData()} [The gene tree of simulation " +
                                         std::to_string(s) + ", chromosome " + std::to_string(c) +
                                         " could not be finished: its lineages found no common ancestor within "
                                         "MaxNumGenerations (" +
                                         std::string(Settings.getParameter("MaxNumGenerations", true).c_str()) +
                                         " generations), or its times exceed what a tree can count]");
            }
            if (built == 1) {
                if (NumLayers > 1 && !recombination) tree.LineagesProportionInSamples(sources, s - 1, c - 1);
                float shape = 0, factor = 1, transitions = static_cast<float>(TransitionProportion);
                int loci = CurrentNumLoci, range = RangeConstraint;
                const int m = demes.sprinkleMutations(loci, &demes.dataTypes, shape, factor, factor, transitions, range);
                const double t = TNode::_tot_mut;
                if (files.nexus) {
                    sums.M += m;
                    sums.M2 += static_cast<double>(m) * m;
                    sums.T += t;
                    sums.T2 += t * t;
                    demes.writeNexusMatrix(paup, GeneticDataType);
                    writeNexusDataEnd(paup);
                    paup << "begin trees;\n";
                    // Unlinked loci share one tree, so its text in generations
                    // is made once; each locus has mutations of its own.
                    std::string inGenerations;
                    for (int l = 0; l < CurrentNumLoci; ++l) {
                        int generations = 0, mutations = 2;
                        if (l == 0 || RecombinationActive) {
                            std::ostringstream text;
                            tree.writeNewick(text, generations, l);
                            inGenerations = text.str();
                        }
                        writeNexusTreeLine(paup, s, l, generations, c);
                        paup << inGenerations;
                        writeNexusTreeLine(files.trueTrees, s, l, generations, c);
                        files.trueTrees << inGenerations;
                        if (GeneticDataType != SNP) {
                            writeNexusTreeLine(files.mutTrees, s, l, mutations, c);
                            tree.writeNewick(files.mutTrees, mutations, l);
                        }
                    }
                    writeNexusBlockEnd(paup);
                    paup << "\n\t[Tree length = " << t / CurrentNumLoci
                         << "\n\tNumber of sites hit by mutations = " << TNode::count_hit_loci() << "]\n";
                    writePaupCommands(paup, 1);
                    writePaupFooter(paup);
                }
                if (files.tempCoal && !recombination) files.coal << "Sim_" << s << "_Chrom_" << c;
                const std::string inSimulation = "sim" + std::to_string(s) + "_chrom" + std::to_string(c);
                if (genealogies && !recombination) {
                    output.made(P + "_tree_" + inSimulation + ".tri");
                    tree.writeTreeFile(s, c, P.c_str());
                }
                if (Observer->coalDistChecked() && !recombination) {
                    output.made(P + "_NumCoal_" + inSimulation + ".bmp");
                    DrawNumCoalPerSimulation(s - 1, c - 1);
                }
                demes.collectSampleStates(&demes.dataTypes);
            }
            if (recombination) {
                if (files.tempCoal) files.coal << " No coalescence distribution when recombination occurs!\n";
                logFile << "WARNING: Recombination occuring, MRCA location map can not be trusted!" << std::endl;
            } else if (built == 1) {
                const int N = demes.numTips;
                if (N > 0 && tree.nodeCount() > 2 * N - 2) {
                    const TNode* root = tree.node(2 * N - 2);
                    if (root->numRecords() > 0 && static_cast<std::size_t>(chromosomeCounter) < demes.mrcaLocations.size())
                        demes.mrcaLocations[chromosomeCounter] = root->recordDeme(0);
                    if (files.tempCoal) {
                        for (int p = N; p <= 2 * N - 2; ++p)
                            files.coal << " " << (tree.node(p)->numRecords() > 0 ? tree.node(p)->recordGeneration(0) : 0);
                        files.coal << "\n";
                    }
                }
            } else {
                logFile << "WARNING: the gene tree of simulation " << s << ", chromosome " << c
                        << " could not be finished: no data, common ancestor or coalescence times for it" << std::endl;
            }
            // The next chromosome starts from fresh arrays and sample
            // lineages, whatever became of this tree.
            demes.resetLocusArrays();
            demes.restoreInitialDemes();
            ++chromosomeCounter;
        }

        int samples = 0;
        for (int i = 0; i < demes.numSampleDemes; ++i) {
            const TDeme* d = demes.demeAt(demes.sampleDemes[i].cell, demes.sampleDemes[i].layer);
            if (d && d->sampleSize != 0) samples += 1 + d->extraSamples;
        }
        if (mixed) GeneticDataType = Standard;
        writeProfileSection(samples, GeneticDataType, project, demes.genotypic);
        demes.writeSampleBlocks(project, GeneticDataType, demes.genotypic);
        demes.writeStructureSection(project);
        project.close();
        // The proportions of the simulation's lineages are its own: written
        // with it, they stay with it.
        if (NumLayers > 1 && Settings.getintParameter("PropFile", true) == 1) {
            my_string prefix = P.c_str();
            int k = s - 1;
            output.made(P + "_Proportion_" + std::to_string(s) + ".prop");
            demes.writePropFile(k, prefix);
        }
        output.simulationDone(sums);
    }

    output.writtenRunFile(P + "_TotNumCoal.bmp");
    DrawTotNumCoal();
    output.writtenRunFile(P + "_TotMRCADensity.bmp");
    DrawMRCADensity2();
    if (files.nexus) closeTreeFiles(files.trueTrees, files.mutTrees, sums, totalLoci, NumGeneticSims);
    output.finish();
    files.coal.close();
    files.bat.close();
    files.trueTrees.close();
    files.mutTrees.close();
    logFile << "Duration of SimulateGeneticData function: " << (processorMilliseconds() - start) * 0.001
            << " sec.\n"
            << "Genetic simulation done." << std::endl;
    return true;
}

}  // namespace tarnwick
