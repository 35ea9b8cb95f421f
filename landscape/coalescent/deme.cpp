/*
 * Builds the demes of the backward phase, ties their samples to tree tips and moves lineages
 * between demes. A move lowers the source's count at once but merely queues the node at the
 * destination, through sendLineage and receiveLineage; mergeIncomingLineages later brings the
 * queue into the list and the count together. Between trees, resetLineages puts the sampled nodes
 * back. Destinations are looked up in CurrentDemeCollection, which must be set before a lineage
 * moves.
 */
#include "coalescent/deme.h"

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "coalescent/tree.h"
#include "world/cell.h"

namespace tarnwick {

// curNumLineages is n from the start, while `lineages` stays empty until attachSampledLineages
// fills it.
TDeme::TDeme(cell* c, const my_string& name, const int& n, const int& layer)
    : sampleSize(n), curNumLineages(n), layer(layer), demeCell(c), history(c->history) {
    loci.reserve(11);
    sampleNames.push_back(name);
    demeNumber = c->demeIndex;
    findOwnCounts();
    findNeighbours();
}

TDeme::TDeme(cell* c, int n, const int& layer)
    : sampleSize(n), curNumLineages(n), layer(layer), demeCell(c), history(c->history) {
    loci.reserve(1);
    demeNumber = c->demeIndex;
    findOwnCounts();
    findNeighbours();
    // Sized from the history now: a deme reached below generation 0 may
    // take a step before the walk sizes it.
    setSize(c->getDensity(HistoryGeneration, layer));
}

int TDeme::attachSampledLineages(TTree& tree, int firstRank, const int& cellIndex, const int& layerOfDeme) {
    for (int i = 0; i < sampleSize; ++i) {
        TNode* node = tree.node(firstRank + i);
        node->demeLabel = label;
        node->startCell = cellIndex;
        node->startLayer = layerOfDeme;
        node->currentLayer = layerOfDeme;
        lineages.append(node);
        sampledLineages.append(node);
    }
    return 1;
}

// A deme with sampleSize 0, such as one reached during the walk, ends up empty. The nodes belong
// to the tree, so clearing the lists only lets go of them.
void TDeme::resetLineages() {
    curNumLineages = sampleSize;
    lineages.clear();
    incomingLineages.clear();
    numIncoming = 0;
    int i = 0;
    for (TNode* node = sampledLineages.start(); node != nullptr && i < sampleSize; node = sampledLineages.step(), ++i) {
        lineages.append(node);
        node->states.clear();
        node->resetLoci();
        node->reset_numDesc();
        node->numLoci = 0;
        node->numMutations.clear();
        node->leftCount = node->rightCount = 0;
        node->secondAncestor = nullptr;
        node->recombinationPartner = nullptr;
    }
    sampledLineages.start();
    lineages.start();
    setSize(size);
}

void TDeme::findNeighbours() {
    cell* const around[4] = {demeCell->north, demeCell->south, demeCell->east, demeCell->west};
    for (int k = 0; k < 4; ++k) {
        neighbours[k] = around[k];
        // demeAt accepts 0 as a cell number, so a missing neighbour is told by its null pointer,
        // not by this 0.
        neighbourNumbers[k] = around[k] ? around[k]->demeIndex : 0;
    }
}

void TDeme::moveLineageTo(const int& rank, cell* target, const int& targetLayer) {
    moveLineageTo(rank, target, target->demeIndex, targetLayer);
}

void TDeme::moveLineageTo(const int& rank, cell* target, int targetNumber, const int& targetLayer) {
    sendLineage(lineages.removeAtRank(rank), target, targetNumber, targetLayer);
}

void TDeme::sendLineage(TNode* node, cell* target, int targetNumber, int targetLayer) {
    --curNumLineages;
    int number = targetNumber, layerOfTarget = targetLayer;
    TDeme* destination = CurrentDemeCollection->demeAt(number, layerOfTarget);
    if (destination == nullptr) destination = CurrentDemeCollection->createDemeForCell(number, target, layerOfTarget);
    destination->receiveLineage(node);
}

void TDeme::receiveLineage(TNode* node) {
    // Noted at the first arrival, since numIncoming is above 0 for the next ones. A deme whose own
    // lineages have all left this generation is noted too, although it may still be in the active
    // list.
    if (curNumLineages == 0 && numIncoming == 0) CurrentDemeCollection->noteNewDeme(demeNumber, layer);
    incomingLineages.append(node);
    ++numIncoming;
}

void TDeme::mergeIncomingLineages() {
    if (numIncoming == 0) return;
    curNumLineages += numIncoming;
    lineages.takeAll(incomingLineages);
    numIncoming = 0;
}

}  // namespace tarnwick
