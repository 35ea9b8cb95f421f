/*
 * Owns the demes in one grid indexed by cell number and layer, and keeps lists of (cell, layer)
 * entries for the active, newly reached and sample demes. createDemesFromWorld must come first;
 * placeSample then fills the active list, createInitialDemeList copies it, and createlineages
 * hands the tree's tips to the demes. During the walk, removeEmptyDemes and then activateNewDemes
 * bring the queued moves into effect and update the active list. restoreInitialDemes returns to
 * the copied list for another tree.
 */
#include "coalescent/deme_collection.h"

#include <fstream>
#include <new>
#include <ostream>
#include <string>

#include "coalescent/coalescent_state.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/settings.h"
#include "world/world.h"

namespace tarnwick {

namespace {

// n entries of value, or the log line and the end of the program.
template <class T>
void makeTable(Table<T>& table, std::size_t n, const T& value, const char* failure) {
    if (!table.make(n, value)) coalescentOutOfMemory(failure);
}

}  // namespace

TDemeCollection::TDemeCollection() : geneTree(this) {}

TDemeCollection::~TDemeCollection() = default;

TDeme* TDemeCollection::demeAt(int cellNumber, int layer) const {
    // Null stands for an empty slot as well as for a place outside the grid. The layer needs its
    // own test: with 2 layers, cell 5 and layer 2 would give 5 * 2 + 2 = 12, which is cell 6,
    // layer 0.
    if (!demeGrid || cellNumber < 0 || layer < 0 || layer >= gridLayers ||
        static_cast<long>(cellNumber) * gridLayers + layer >= static_cast<long>(numSlots) * gridLayers)
        return nullptr;
    return demeGrid[static_cast<long>(cellNumber) * gridLayers + layer].get();
}

void TDemeCollection::createDemesFromWorld() {
    const int slots = world ? world->NumRows * world->NumCols * NumLayers : 0;
    if (slots == 0) return;
    const char* failure = "TDemeCollection::createDemesFromWorld(): not enough memory";
    // Grid and slot count are dropped first, so that if an allocation below throws, demeAt finds
    // no grid and gives null instead of using old sizes.
    demeGrid.reset();
    numSlots = 0;
    for (Table<DemeEntry>* list : {&activeDemes, &newDemes, &sampleDemes}) list->clear();
    coalescencesThisSim.clear();
    coalescencesAllSims.clear();
    gridLayers = NumLayers;
    // The nothrow form gives null on failure, which lets the caller receive
    // CoalescentMemoryFailure with its log line rather than std::bad_alloc.
    demeGrid.reset(new (std::nothrow) std::unique_ptr<TDeme>[static_cast<std::size_t>(slots) * gridLayers]);
    if (!demeGrid) coalescentOutOfMemory(failure);
    numSlots = slots;
    makeTable(activeDemes, slots, DemeEntry{}, failure);
    makeTable(newDemes, slots, DemeEntry{}, failure);
    makeTable(coalescencesThisSim, slots, 0, failure);
    makeTable(coalescencesAllSims, slots, 0, failure);
    numActiveDemes = numNewDemes = 0;
    sampleDemes.clear();
    numSampleDemes = 0;
}

void TDemeCollection::allocateBlocksPerChromosome() {
    const int n = world->Settings.getintParameter("NumIndeLoci", true);
    // A negative setting becomes 0 here, because converted to std::size_t it would ask for a huge
    // table.
    makeTable(blocksPerChromosome, n > 0 ? n : 0, 0, "TDemeCollection::operator=(const TDeme& D): unable to allocate memory");
}

void TDemeCollection::allocateRecombinationPerChromosome() {
    const int n = world->Settings.getintParameter("NumIndeLoci", true);
    makeTable(recombinationPerChromosome, n > 0 ? n : 0, 0.0f,
              "TDemeCollection::operator=(const TDeme& D): unable to allocate memory");
}

void TDemeCollection::allocateBlockSizes(int n) {
    try {
        // Built aside and swapped in, so a failed allocation leaves the earlier block sizes as
        // they were.
        std::vector<TIntVect> fresh(n > 0 ? n : 0);
        lociPerBlock.swap(fresh);
    } catch (const std::bad_alloc&) {
        coalescentOutOfMemory("TDemeCollection::allocateBlockSizes(): not enough memory");
    }
}

TIntVect TDemeCollection::getBlockSizes(int chromosome) const {
    if (chromosome < 0 || chromosome >= static_cast<int>(lociPerBlock.size())) return {};
    return lociPerBlock[chromosome];
}

// Must run after the last placeSample and before the walk changes activeDemes, because
// restoreInitialDemes starts from this copy.
void TDemeCollection::createInitialDemeList() {
    sampleDemes.clear();
    makeTable(sampleDemes, numActiveDemes, DemeEntry{}, "TDemeCollection::createInitialDemeList(): not enough memory");
    for (int i = 0; i < numActiveDemes; ++i) sampleDemes[i] = activeDemes[i];
    numSampleDemes = numActiveDemes;
}

int TDemeCollection::createlineages() {
    numTips = countLineages();
    if (numTips == 0) {
        logFile << "TDemeCollection::createlineages() : Tree is empty "
                << "\n"
                << std::flush;
        return 0;
    }
    geneTree.allocateTips(numTips);
    for (int i = 0; i < numTips; ++i) geneTree.node(i)->create_LocationVector();
    int rank = 0;
    for (int i = 0; i < numActiveDemes; ++i) {
        TDeme* d = demeAt(activeDemes[i].cell, activeDemes[i].layer);
        d->attachSampledLineages(geneTree, rank, activeDemes[i].cell, activeDemes[i].layer);
        // Before the walk curNumLineages equals sampleSize, the number of tips just attached.
        // Demes with 20 and 30 gene copies take ranks 0 to 19 and 20 to 49.
        rank += d->curNumLineages;
    }
    return 1;
}

void TDemeCollection::readNumLinkedLoci() { numLoci = world->Settings.getintParameter("NumLinkedLoci", true); }

void TDemeCollection::readNumIndeLoci() { numChromosomes = world->Settings.getintParameter("NumIndeLoci", true); }

void TDemeCollection::createMRCALocations(int& n) {
    makeTable(mrcaLocations, n > 0 ? n : 0, -1,
              "TDemeCollection::createMRCALocations() : Memory allocation problem. Exiting program");
}

// Needs numChromosomes, so readNumIndeLoci comes first. Row 0 is for the total and row j + 1 for
// sample deme j: 2 demes, 10 simulations and 5 chromosomes take 3 * 10 * 5 = 150 entries. The
// dimensions stay 0 until the table exists, so writePropFile's bounds tests hold even after a
// failure.
void TDemeCollection::creatPropLineagesMatrix(int& simulations, int& numSampleDemesGiven) {
    const int rows = numSampleDemesGiven + 1 > 0 ? numSampleDemesGiven + 1 : 0;
    const int sims = simulations > 0 ? simulations : 0;
    const int chromosomes = numChromosomes > 0 ? numChromosomes : 0;
    propRows = propSimulations = propChromosomes = 0;
    propLineages.clear();
    makeTable(propLineages, static_cast<std::size_t>(rows) * sims * chromosomes, 999999.0f,
              "TDemeCollection::creatPropLineagesMatrix() : Memory allocation problem. Exiting program");
    propRows = rows;
    propSimulations = sims;
    propChromosomes = chromosomes;
}

// A second sample in the same cell and layer enlarges the deme instead of making another. Samples
// of 20 and 30 give sampleSize 50, samples {20, 30}, extraSamples 1, and two sampleRecords with
// the same label and positions 0 and 1. The cell and layer must lie inside the grid.
TDeme* TDemeCollection::placeSample(cell* c, my_string& name, int& size, int& layer, int&) {
    const int n = c->demeIndex;
    TDeme* d = demeAt(n, layer);
    if (d == nullptr) {
        demeGrid[static_cast<long>(n) * gridLayers + layer].reset(new TDeme(c, name, size, layer));
        d = demeAt(n, layer);
        d->label = numActiveDemes;
        activeDemes[numActiveDemes++] = DemeEntry{n, layer};
    } else {
        d->sampleSize += size;
        d->curNumLineages = d->sampleSize;
        ++d->extraSamples;
    }
    d->samples.push_back(size);
    sampleRecords.emplace_back(d->label, static_cast<int>(d->samples.size()) - 1);
    d->sampleNames.push_back(name);
    return d;
}

void TDemeCollection::resetDemeLoci() {
    const long demes = static_cast<long>(numSlots) * gridLayers;
    for (long i = 0; i < demes; ++i)
        if (demeGrid[i]) demeGrid[i]->clearLoci();
}

void TDemeCollection::resetLocusArrays() {
    recombinationRates.clear();
    mutationRates.clear();
    dataTypes.clear();
    snpMinFrequencies.clear();
    rangeConstraints.clear();
    geometricParams.clear();
    transitionFractions.clear();
}

void TDemeCollection::restoreInitialDemes() {
    numActiveDemes = numSampleDemes;
    for (int i = 0; i < numSampleDemes; ++i) activeDemes[i] = sampleDemes[i];
    for (int i = numSampleDemes; i < numSlots; ++i) activeDemes[i] = DemeEntry{};
    // Demes reached in the last tree are emptied but stay in the grid, where later moves find them
    // again. coalescencesThisSim starts over, while coalescencesAllSims is left as it is.
    for (int row = 0; row < numSlots; ++row) {
        for (int l = 0; l < gridLayers; ++l)
            if (TDeme* d = demeAt(row, l)) d->resetLineages();
        coalescencesThisSim[row] = 0;
    }
}

// Lineages still queued in incomingLineages are not counted, so during a generation the sum leaves
// out those that have just moved.
int TDemeCollection::countLineages() const {
    int lineages = 0;
    for (int i = 0; i < numActiveDemes; ++i) lineages += demeAt(activeDemes[i].cell, activeDemes[i].layer)->curNumLineages;
    return lineages;
}

void TDemeCollection::removeEmptyDemes() {
    int i = 0;
    while (i < numActiveDemes) {
        TDeme* d = demeAt(activeDemes[i].cell, activeDemes[i].layer);
        // Arrivals are merged before the test, so a deme that lost its own lineages but received
        // others stays active.
        d->mergeIncomingLineages();
        if (d->curNumLineages < 1) {
            --numActiveDemes;
            // The last entry fills the gap and i stays put, because that entry has not been looked
            // at yet. With A, B, C and B empty, C moves to index 1 and is examined next. The order
            // of the list is not kept.
            activeDemes[i] = activeDemes[numActiveDemes];
            activeDemes[numActiveDemes] = DemeEntry{};
        } else {
            ++i;
        }
    }
}

void TDemeCollection::activateNewDemes() {
    for (int i = 0; i < numNewDemes; ++i) {
        TDeme* d = demeAt(newDemes[i].cell, newDemes[i].layer);
        // Skips a noted deme that was still active and whose arrivals removeEmptyDemes has already
        // merged. Run in the other order, such a deme would enter the active list twice.
        if (d->numIncoming > 0 && numActiveDemes < numSlots) {
            d->mergeIncomingLineages();
            activeDemes[numActiveDemes++] = newDemes[i];
            newDemes[i] = DemeEntry{};
            d->label = d->demeNumber;
        }
    }
    numNewDemes = 0;
}

TDeme* TDemeCollection::createDemeForCell(int& cellNumber, cell* c, int& layer) {
    // Replaces whatever the slot holds and would destroy a deme already there, so sendLineage
    // calls this only after demeAt gave null.
    std::unique_ptr<TDeme>& slot = demeGrid[static_cast<long>(cellNumber) * gridLayers + layer];
    slot.reset(new TDeme(c, 0, layer));
    return slot.get();
}

void TDemeCollection::noteNewDeme(int cellNumber, int layer) {
    // A deme enters at most once a generation, but for the merges below
    // generation 0, which never read the list.
    if (numNewDemes < numSlots) newDemes[numNewDemes++] = DemeEntry{cellNumber, layer};
}

// Adds up block sizes to find the range that holds the locus. Sizes 3 and 4 cover loci 0 to 2 and
// 3 to 6, so locus 4 gives block 1. A locus past the last block, or a chromosome number outside
// the table, gives 0, the same as the first block.
int TDemeCollection::blockOfLocus(int locus) const {
    if (lastChromosomeRead < 0 || lastChromosomeRead >= static_cast<int>(lociPerBlock.size())) return 0;
    const TIntVect& sizes = lociPerBlock[lastChromosomeRead];
    int first = 0;
    for (int b = 0; b < numBlocks && b < static_cast<int>(sizes.size()); ++b) {
        const int last = first + sizes[b] - 1;
        if (first <= locus && locus <= last) return b;
        first = last + 1;
    }
    return 0;
}

// Simulations count from 0 and file names from 1: prefix "run" and simulation 0 give
// "run_Proportion_1.prop".
std::string TDemeCollection::propFileName(const std::string& prefix, int simulation) {
    return prefix + "_Proportion_" + std::to_string(simulation + 1) + ".prop";
}

int TDemeCollection::writePropFile(int& simulation, my_string& prefix) {
    std::ofstream out(propFileName(prefix.c_str(), simulation));
    if (!out) return 1;
    out << "Proportion of lineages sampled in P2 which derived from the P2 source population\n";
    out << "#Chrom\tTotal_prop\t";
    for (int i = 0; i < numSampleDemes; ++i) {
        const TDeme* d = demeAt(sampleDemes[i].cell, sampleDemes[i].layer);
        out << (d && !d->sampleNames.empty() ? d->sampleNames[0] : my_string()) << "\t";
    }
    out << "\n";
    for (int c = 0; c < numChromosomes; ++c) {
        // Either a positive recombination rate or more than one block puts a notice in place of
        // the numbers. The size tests allow for tables that were not allocated or are shorter than
        // numChromosomes.
        const bool recombines = (c < static_cast<int>(recombinationPerChromosome.size()) &&
                                 recombinationPerChromosome[c] > 0) ||
                                (c < static_cast<int>(blocksPerChromosome.size()) && blocksPerChromosome[c] > 1);
        if (recombines) {
            out << "Chrom_" << c + 1 << " Not available with recombination!\n";
            continue;
        }
        out << "Chrom_" << c + 1 << "\t";
        // Column 0 is the total and column j belongs to sample deme j - 1, matching the header
        // line, hence the <= in the loop.
        for (int j = 0; j <= numSampleDemes; ++j)
            if (j < propRows && simulation < propSimulations && c < propChromosomes)
                out << propLineage(j, simulation, c) << "\t";
        out << "\n";
    }
    return 1;
}

}  // namespace tarnwick
