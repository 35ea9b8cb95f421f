#ifndef TARNWICK_DEME_COLLECTION_H
#define TARNWICK_DEME_COLLECTION_H

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "coalescent/deme.h"
#include "coalescent/genetic_data_file.h"
#include "coalescent/node.h"
#include "coalescent/table.h"
#include "coalescent/tree.h"
#include "coalescent/walk_settings.h"
#include "world/my_string.h"

namespace tarnwick {

class World;
class cell;
class PopulationSource;

// A deme in the lists: its cell's number and its layer; (-1, -1) for none.
struct DemeEntry {
    int cell = -1;
    int layer = -1;
    bool operator==(const DemeEntry& other) const { return cell == other.cell && layer == other.layer; }
};

// Everything of a genetic simulation that is not one deme's: the grid of
// demes over the world's cells and layers, the demes that hold lineages
// (active), those reached in the current generation (new), the sample
// demes, the gene tree, the genetic data file as the run read it, the
// genetic parameters of the chromosome simulated (per locus and per linkage
// block), and the counts that outlive a tree. The World makes it empty with
// itself; the genetic simulation hands it the genetic data file's
// description and the walk's settings, then calls, in its order:
// createDemesFromWorld, allocateBlocksPerChromosome,
// allocateRecombinationPerChromosome, readCoalSimParams, countGeneticLoci,
// allocateBlockSizes, readGeneticParams(0), createInitialDemeList,
// createlineages, readNumLinkedLoci, readNumIndeLoci, createMRCALocations,
// with two layers creatPropLineagesMatrix; then per simulation
// (resetDemeLoci from the second) and chromosome (readGeneticParams but for
// the first) buildTree and, when it gave 1, sprinkleMutations,
// resetLocusArrays and restoreInitialDemes.
//
// A memory failure of its tables throws CoalescentMemoryFailure naming the
// table.
class TDemeCollection {
public:
    TDemeCollection();
    ~TDemeCollection();
    TDemeCollection(const TDemeCollection&) = delete;
    TDemeCollection& operator=(const TDemeCollection&) = delete;

    TTree& tree() { return geneTree; }
    const TTree& tree() const { return geneTree; }

    // Grid cells x NumLayers of the world the demes were made for.
    int numSlots = 0;
    int numMutations = 0;
    World* world = nullptr;
    int numTips = 0;
    int numChromosomes = 1;
    // Per chromosome: linkage blocks, and the sum of the rates of its block
    // lines (in single precision).
    Table<int> blocksPerChromosome;
    Table<float> recombinationPerChromosome;
    int numLoci = 0;
    int genotypic = 1;
    int numBlocks = 0;
    // The rates between consecutive loci of the chromosome, added up.
    double totalRecombinationRate = 0;
    // Per locus of the chromosome read last.
    TRecRateArray recombinationRates;
    TRecRateArray mutationRates;
    TIntVect dataTypes;
    TRecRateArray rangeConstraints;
    TRecRateArray geometricParams;
    // Per block of the chromosome read last.
    TRecRateArray snpMinFrequencies;
    TRecRateArray transitionFractions;
    // Per chromosome: the loci of each block, in file order.
    std::vector<TIntVect> lociPerBlock;

    // (cell, layer) of the demes of the next generation; entries past the
    // count hold (-1, -1).
    Table<DemeEntry> activeDemes;
    int numActiveDemes = 0;
    // The demes that received their first lineages in this generation.
    Table<DemeEntry> newDemes;
    int numNewDemes = 0;
    Table<DemeEntry> sampleDemes;
    int numSampleDemes = 0;
    // Per placed sample, in file order: its deme's place among the sample
    // demes and its place among that deme's samples.
    std::vector<std::pair<int, int>> sampleRecords;
    // Coalescences per cell number, in this simulation and in all.
    Table<int> coalescencesThisSim;
    Table<int> coalescencesAllSims;
    // Per simulation and chromosome: the cell of the tree's common
    // ancestor; -1 until written.
    Table<int> mrcaLocations;
    int numSimulations = 0;

    // The deme of a cell number and layer; null when none was made.
    TDeme* demeAt(int cellNumber, int layer) const;

    // Set-up.
    // An empty grid, empty lists and zeroed counts for the world's cells;
    // every deme of an earlier run goes.
    void createDemesFromWorld();
    // NumIndeLoci (required) zeros each.
    void allocateBlocksPerChromosome();
    void allocateRecombinationPerChromosome();
    // n empty block-size lists, in place of the old ones.
    void allocateBlockSizes(int n);
    // A copy of a chromosome's block sizes (empty for one never read).
    TIntVect getBlockSizes(int chromosome) const;
    // The sample demes, as the active demes are right after the readers.
    void createInitialDemeList();
    // The tree's tips, a consecutive run per sample deme in list order;
    // 0, with a log line, when no sample was placed.
    int createlineages();
    void readNumLinkedLoci();
    void readNumIndeLoci();
    void createMRCALocations(int& n);
    // (sample demes + 1) x simulations x chromosomes proportions, each
    // 999999 (never filled).
    void creatPropLineagesMatrix(int& simulations, int& numSampleDemesGiven);
    float& propLineage(int row, int simulation, int chromosome) {
        return propLineages[(static_cast<std::size_t>(row) * propSimulations + simulation) * propChromosomes +
                            chromosome];
    }
    int propTableRows() const { return propRows; }

    // The reader of the sample file (sample_file_readers.cpp): places every
    // usable sample of SampleFile: 1 when read, 0 when the file cannot be
    // opened or read (or holds fewer or more samples than its first line
    // announces), a size is odd with genotypic data, or the user declines to
    // go on without the samples that cannot be used (off the map, in the sea,
    // in a layer the world lacks, never colonised). With
    // ImmigDistrFile 1, the places of the samples placed go to
    // immigrantCells, whose files the run writes.
    int readCoalSimParams();
    struct SampledPlace {
        int row, column, layer;
    };
    std::vector<SampledPlace> immigrantCells;
    // The genetic data file as the run read it (genetic_data_file.cpp),
    // which the two readers below take their chromosomes from.
    void describeGenetics(GeneticDescription description);
    const GeneticDescription& geneticDescription() const { return genetics; }
    // The loci of every chromosome; 1 when the file could not be used, -1
    // beyond an int.
    int countGeneticLoci();
    // Puts chromosome c (from 0) into the per-locus and per-block arrays;
    // gives its total recombination rate, or -1 when the description has no
    // such chromosome.
    double readGeneticParams(int c);
    // What the walks read of the settings, handed over by the run.
    WalkSettings walkSettings;
    TDeme* placeSample(cell* c, my_string& name, int& size, int& layer, int& numSamples);

    // Per simulation and chromosome.
    void resetDemeLoci();
    // Places the mutations of every locus on the finished tree; the number
    // placed (SNP loci add none). TNode::_tot_mut then holds the tree
    // length summed over the loci.
    int sprinkleMutations(int& loci, TIntVect* types, float& shape, float& factor1, float& factor2,
                          float& transitionFraction, int& range);
    void resetLocusArrays();
    void restoreInitialDemes();
    // "<prefix>_Proportion_<s + 1>.prop" (propFileName). 1.
    int writePropFile(int& simulation, my_string& prefix);
    static std::string propFileName(const std::string& prefix, int simulation);
    // Every sample deme holding a sample stores this chromosome's texts.
    void collectSampleStates(TIntVect* types);

    // Writers of the simulated data (genetic_output.cpp): a sample block
    // per placed sample whose deme kept genes, the one group of the
    // "[[Structure]]" section, and the NEXUS matrix of the chromosome just
    // simulated (rows by the per-locus types of dataTypes).
    void writeSampleBlocks(std::ostream& out, int& dataType, int& genotypic);
    void writeStructureSection(std::ostream& out);
    void writeNexusMatrix(std::ostream& out, int dataType);

    // The walk of a world of one layer and one source
    // (recombination_walk.cpp): as buildTree down to generation 1, with
    // recombination when the rates between loci add up to 1e-10 or more;
    // without it the lineages left at the end of the stored demography
    // coalesce in continuous time in the source's deme; with it the walk
    // goes on generation by generation in the source. 1 when the tree is
    // finished (or the walk ends with recombination), 0 otherwise.
    int buildTreeOneOriginOneLayerRecombination(int& simulationNumber);
    // The L lineages of the deme (size N) coalesce at exponential waiting
    // times scaled by the source's size before the expansion (N without
    // one), with its bottleneck. g and c move by the generations the finish
    // took (g + c kept); L becomes 1. 0, nothing changed, when no pair could
    // be drawn.
    int buildTreeContinuousTime(int& g, int& c, int& L, int& N, TDeme* deme);

    // The walk (backward_walk.cpp): builds the tree over the stored
    // demography from EndTime back; 1 when every locus found its common
    // ancestor (or the walk ends with recombination), 0 when there are no
    // lineages or the bound MaxNumGenerations is reached first.
    int buildTree(int& simulationNumber);

    // The walk's list upkeep and the demes' use of the collection.
    int countLineages() const;
    void removeEmptyDemes();
    void activateNewDemes();
    TDeme* createDemeForCell(int& cellNumber, cell* c, int& layer);
    // (cell, layer) into newDemes.
    void noteNewDeme(int cellNumber, int layer);
    // The linkage block of a locus of the chromosome read last; 0 beyond.
    int blockOfLocus(int locus) const;
    // Whether moves are recorded on the nodes (PropFile of two layers).
    bool recordsMigrations() const { return walkSettings.propFile != 0; }

private:
    // The walk's passes (backward_walk.cpp).
    struct Walk;
    // The start of either walk: its lineages, the flag RecombinationActive,
    // the tips' records and fresh per-locus counts; false, with the log
    // line, without lineages.
    bool startWalk(Walk& walk);
    void coalescenceStep(TDeme& deme, Walk& walk);
    // The end of either walk: the last list upkeep and window updates; 0,
    // with the log line, when lineages are left without recombination, 1
    // otherwise, after the tree is drawn (when asked for and nothing
    // recombines) and the coalescence page is shown.
    int endWalk(Walk& walk, int simulationNumber);
    // One generation of every active deme over the stored counts: sizes (at
    // generation 0 and above), coalescence, recombination when asked for,
    // migration and the list upkeep.
    void ordinaryPass(Walk& walk, bool recombine);
    // The one-source walk below generation 0 (recombination_walk.cpp).
    void passBelowTimeZero(Walk& walk, const PopulationSource& source);
    void passBeforeTimeZero(Walk& walk);
    void mergeAtTau(Walk& walk);
    void gatherSourceOverflow(Walk& walk);
    // The refresh rate from the window's text; the map's background (by
    // density, or occupation when the Outputs viewer shows it) and the
    // active demes.
    void rereadRefreshRate(Walk& walk);
    void redrawCoalescenceMap();
    void showStatus(const Walk& walk);
    // The source of the deme's cell in layer 0; null, with one log line per
    // cell and walk, when the cell is no such source.
    const PopulationSource* sourceOf(const TDeme& deme, Walk& walk);

    // numSlots x layers demes, by (cell number, layer).
    std::unique_ptr<std::unique_ptr<TDeme>[]> demeGrid;
    int gridLayers = 0;
    TTree geneTree;
    int lastChromosomeRead = -1;
    GeneticDescription genetics;
    Table<float> propLineages;
    int propRows = 0, propSimulations = 0, propChromosomes = 0;
};

}  // namespace tarnwick

#endif
