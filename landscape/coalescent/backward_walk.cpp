// The backward walk over the stored demography that builds a gene tree.

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "coalescent/backward_walk.h"
#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/population_source.h"
#include "world/state_db.h"
#include "world/world.h"

namespace tarnwick {

void TDemeCollection::showStatus(const Walk& walk) {
    CoalescenceStatus status;
    status.coalTime = walk.c;
    status.frictionTime = walk.g;
    status.remainingLineages = walk.lineages;
    status.activeDemes = numActiveDemes;
    status.coalEvents = walk.events;
    status.migrationEvents = NumMigrationEvents;
    world->Observer->setCoalescenceStatus(status);
}

// Called again during the walk, so a changed text takes effect while the tree is being built. The
// rate is the divisor of walk.c in buildTree and must not be 0.
void TDemeCollection::rereadRefreshRate(Walk& walk) {
    walk.refreshRate = refreshRateOf(world->Observer->refreshRateText());
    world->Observer->setCoalescenceRefreshRate(walk.refreshRate);
}

void TDemeCollection::redrawCoalescenceMap() {
    WorldObserver& window = *world->Observer;
    if (!window.outputsViewerExists() || window.displayChoice() == 0)
        window.drawCoalescenceMapDensity();
    else
        window.drawCoalescenceMapOccupation();
    window.drawActiveDemes();
}

// Chooses the step by the expected number of coalescing pairs, k(k - 1)/2 divided by the deme
// size. With size 100, 15 lineages give 1.05 and take the multiple step, while 14 give 0.91 and
// take the one-pair step. The 1.0 makes the product a double, so large k cannot overflow an int.
void TDemeCollection::coalescenceStep(TDeme& deme, Walk& walk) {
    const int k = deme.curNumLineages;
    const int n = deme.size;
    // A deme of size 0 takes the one-pair step, which reports it.
    const bool multiple = n != 0 && k * (k - 1.0) * 0.5 * (1.0 / n) >= 1.0;
    const int joined = multiple ? deme.coalesce_curNumLineagesMulti(walk.c, walk.g, geneTree)
                                : deme.coalesce_curNumLineages(walk.c, walk.g, geneTree);
    if (joined <= 0) return;
    // Each coalescence puts one lineage in the place of two, so the same number lowers the
    // lineages and raises the events.
    walk.lineages -= joined;
    walk.events += joined;
    coalescencesThisSim[deme.demeNumber] += joined;
    coalescencesAllSims[deme.demeNumber] += joined;
}

// One generation for the active demes: each gets its size, coalesces, recombines and sends out
// migrants, in that order. Since arrivals wait in a queue, a lineage that moves to a deme later in
// the list cannot coalesce there in the same generation.
void TDemeCollection::ordinaryPass(Walk& walk, bool recombine) {
    // The demes of this pass are those active now (moves only queue
    // lineages until the pass ends). Their stored counts lie one a cell and
    // generation far apart: they are read in one go before the steps, and
    // those of the next generation are asked for at once.
    std::vector<TDeme::StoredCounts>& counts = walk.counts;
    // Entry i belongs to activeDemes[i], so that list must keep its order until the second loop is
    // done.
    counts.resize(numActiveDemes);
    const bool longDistance = world->StateDataBase == nullptr || world->StateDataBase->holdsLongDistancePairs();
    for (int i = 0; i < numActiveDemes; ++i) {
        const TDeme& deme = *demeAt(activeDemes[i].cell, activeDemes[i].layer);
        counts[i] = deme.readStoredCounts(HistoryGeneration, activeDemes[i].layer);
        counts[i].longDistance = longDistance;
        deme.prefetchStoredCounts(HistoryGeneration - 1, activeDemes[i].layer);
    }
    for (int i = 0; i < numActiveDemes; ++i) {
        const DemeEntry entry = activeDemes[i];
        TDeme& deme = *demeAt(entry.cell, entry.layer);
        // Below generation 0 there is no stored size to follow, and the deme keeps the one it has.
        if (walk.g >= 0) deme.setSize(counts[i].size);
        coalescenceStep(deme, walk);
        if (recombine) walk.lineages += deme.recombination_per_lineage(walk.c, geneTree);
        deme.implementMigration(entry.layer, counts[i]);
    }
    // The active list may change only now, after both loops that index it.
    removeEmptyDemes();
    activateNewDemes();
    // buildTree stops once this sum is down to numLoci, one lineage for each locus.
    walk.locusLineages = 0;
    for (int count : geneTree.locusLineages) walk.locusLineages += count;
}

// Finds the population source of the deme's cell; source numbers start at 1, so number 3 is
// sources[2]. On null the caller leaves out resizing and multi-origin migration but still lets the
// deme coalesce.
const PopulationSource* TDemeCollection::sourceOf(const TDeme& deme, Walk& walk) {
    PopulationVector& sources = world->IOUtils.PopVector;
    const int number = deme.demeCell->sourceNumber[0];
    if (number >= 1 && number <= sources.numSources) return &sources[number - 1];
    // The walk remembers the demes already reported; otherwise the same warning would be logged
    // again in each generation below 1.
    if (std::find(walk.reportedCells.begin(), walk.reportedCells.end(), deme.demeNumber) == walk.reportedCells.end()) {
        walk.reportedCells.push_back(deme.demeNumber);
        logFile << "WARNING:{TDemeCollection::buildTree}:[Cell " << deme.demeNumber
                << " holds lineages below generation 1 but is no population source of layer 0: no resizing and no "
                   "multi-origin migration for it]"
                << std::endl;
    }
    return nullptr;
}

void TDemeCollection::mergeAtTau(Walk& walk) {
    // The first active deme takes in all the others, so at least one must be active.
    const DemeEntry first = activeDemes[0];
    TDeme& into = *demeAt(first.cell, first.layer);
    for (int i = 1; i < numActiveDemes; ++i) {
        TDeme& other = *demeAt(activeDemes[i].cell, activeDemes[i].layer);
        // Lineages still queued there join the merge too.
        other.mergeIncomingLineages();
        other.moveAllLineagesTo(into.demeCell, walk.g, first.layer);
    }
    // By default the merged deme gets the generation 0 density of the receiving cell alone, not
    // the sum over the merged cells; a positive ancestralSize replaces it.
    int merged = into.demeCell->getDensity(0, first.layer);
    if (walkSettings.ancestralSize > 0) merged = walkSettings.ancestralSize;
    logFile << "At generation " << -walk.tau << " (tau) all remaining demes are merged in one single deme of size "
            << merged << std::endl;
    into.setSize(merged);
    removeEmptyDemes();
}

// One generation at or below 0 when there are several sources. With tau = 50, sources may exchange
// migrants at generations 0 .. -49, everything is merged at -50, and after that only coalescence
// and recombination go on.
void TDemeCollection::passBeforeTimeZero(Walk& walk) {
    const int g = walk.g;
    for (int i = 0; i < numActiveDemes; ++i) {
        const DemeEntry entry = activeDemes[i];
        TDeme& deme = *demeAt(entry.cell, entry.layer);
        const PopulationSource* source = sourceOf(deme, walk);
        // Resizing comes before the coalescence step, which reads the deme's size. Where no size
        // before the expansion is given, the generation 0 density is used.
        if (source && g == 0) {
            if (source->sizeBeforeExpansion > 0) {
                logFile << "At generation " << g << " resizing of Source " << source->name << " to "
                        << source->sizeBeforeExpansion << std::endl;
                deme.setSize(source->sizeBeforeExpansion);
            } else {
                deme.setSize(deme.demeCell->getDensity(0, entry.layer));
            }
        }
        // A duration of 20 sets this size at generation -20. With a duration of 0 both resizings
        // fall on generation 0, and this later one holds.
        if (source && g == -source->bottleneckDuration && source->sizeBeforeBottleneck > 0) {
            logFile << "At generation " << g << " resizing of Source " << source->name << " to "
                    << source->sizeBeforeBottleneck << std::endl;
            deme.setSize(source->sizeBeforeBottleneck);
        }
        coalescenceStep(deme, walk);
        walk.lineages += deme.recombination_per_lineage(walk.c, geneTree);
        if (g > -walk.tau) {
            if (source && source->migrationBeforeExpansion != 0.0f) {
                if (numActiveDemes > 1) {
                    deme.implementMultiOriginMigration(g, source->migrationBeforeExpansion, i);
                    deme.mergeIncomingLineages();
                } else if (!walk.warnedOneDeme) {
                    walk.warnedOneDeme = true;
                    logFile << "WARNING: Only one population left -> multi origins migrations skipped!" << std::endl;
                }
            }
        } else if (g == -walk.tau) {
            // Happens in the first deme's turn. The loop reads numActiveDemes afresh, so demes
            // dropped by the merge get no step of their own in this generation.
            mergeAtTau(walk);
        }
        walk.locusLineages = TotalLocusLineages;
    }
}

// Brings the lineages of overflow cells back to their source before the walk passes time zero, and
// sizes each source deme to match. A second loop then merges the waiting lineages and tidies the
// active list.
void TDemeCollection::gatherSourceOverflow(Walk& walk) {
    CellGrid& grid = world->WorldMatrix;
    for (int r = 0; r < world->NumRows && r < grid.rows(); ++r)
        for (int col = 0; col < world->NumCols && col < grid.cols(); ++col) {
            cell* source = grid.at(r, col);
            if (source == nullptr || source->sourceNumber[0] == 0) continue;
            const int s = source->sourceNumber[0];
            for (int i = 0; i < numActiveDemes; ++i) {
                TDeme& deme = *demeAt(activeDemes[i].cell, activeDemes[i].layer);
                if (deme.demeCell->overflowSource == s) deme.moveAllLineagesTo(source, walk.g, 0);
            }
            // A source of density 40 with overflow cells of 10 and 5 gets a deme of size 55.
            int size = source->getDensity(0, 0);
            for (cell* c : world->UsableCells)
                if (c->overflowSource == s) size += c->getDensity(0, 0);
            if (TDeme* deme = demeAt(source->demeIndex, 0)) {
                deme->setSize(size);
                // A source deme without lineages of its own is put on the list while a slot is
                // free, so that the loop below merges what is waiting for it.
                if (deme->curNumLineages == 0 && numActiveDemes < numSlots)
                    activeDemes[numActiveDemes++] = DemeEntry{source->demeIndex, 0};
            }
        }
    for (int i = 0; i < numActiveDemes;) {
        const DemeEntry entry = activeDemes[i];
        TDeme& deme = *demeAt(entry.cell, entry.layer);
        deme.mergeIncomingLineages();
        // Source demes stay listed even when empty. A removed entry is replaced by the last one,
        // so i does not advance and the entry moved in is examined next.
        if (deme.curNumLineages < 1 && deme.demeCell->sourceNumber[entry.layer] == 0) {
            --numActiveDemes;
            activeDemes[i] = activeDemes[numActiveDemes];
            activeDemes[numActiveDemes] = DemeEntry{};
        } else {
            ++i;
        }
    }
}

bool TDemeCollection::startWalk(Walk& walk) {
    walk.lineages = countLineages();
    if (walk.lineages == 0) {
        logFile << "ERROR:{TDemeCollection::buildTree}:[Not enough lineages to perform coalescence!]" << std::endl;
        return false;
    }
    walk.endTime = walkSettings.endTime;
    walk.maxGenerations = walkSettings.maxGenerations;
    walk.tau = walkSettings.tau;
    walk.gatherOverflow = walkSettings.gatherOverflow;
    walk.g = walk.endTime;
    CurrentGeneration = walk.g;
    CurrentDemeCollection = this;
    NumMigrationEvents = 0;
    // The mutations read the flag this tree leaves.
    double linked = 0.0;
    // There is one rate for each pair of neighbouring loci, so three loci use two rates. A sum
    // below 1e-10 counts as no recombination.
    for (int l = 0; l + 1 < numLoci && l < static_cast<int>(recombinationRates.size()); ++l)
        linked += recombinationRates[l];
    RecombinationActive = linked >= 1e-10;

    geneTree.resetLocusArrays(numLoci, walk.lineages);
    // At the start every lineage carries all loci: 20 lineages and 3 loci give 60.
    TotalLocusLineages = numLoci * walk.lineages;
    geneTree.setTipsLastLocus(numLoci - 1);
    walk.locusLineages = numLoci * walk.lineages;
    for (int layer = 0; layer < NumLayers; ++layer) geneTree.resetToTips(walk.g, layer);
    // The loop in buildTree needs more than one lineage, so no coalescence would ever set the
    // roots in this case.
    if (walk.lineages == 1) {
        // A lone sampled gene is the common ancestor of every locus.
        TNode* only = nullptr;
        for (int i = 0; i < numActiveDemes && only == nullptr; ++i)
            only = demeAt(activeDemes[i].cell, activeDemes[i].layer)->lineages.dataAtRank(0);
        std::fill(geneTree.locusRoots.begin(), geneTree.locusRoots.end(), only);
    }
    return true;
}

int TDemeCollection::endWalk(Walk& walk, int simulationNumber) {
    WorldObserver& window = *world->Observer;
    if (window.geneticBitmapChecked()) window.writeGeneticBmpSeries(0);
    // The counter was raised after the last pass; this takes it back to that pass for the status.
    // If no pass ran, it becomes 0.
    --walk.c;
    removeEmptyDemes();
    activateNewDemes();
    window.setShownGeneration(walk.g < 1 ? 0 : walk.g);
    showStatus(walk);
    rereadRefreshRate(walk);
    // Unlinked loci share every lineage, so two lineages left mean no common
    // ancestor; linked loci each have their own, and lineages that carry
    // only loci that found theirs may remain. A locus still carried by two
    // lineages leaves the tree unfinished, with recombination as without.
    const bool unfinished =
        RecombinationActive ? std::any_of(geneTree.locusLineages.begin(), geneTree.locusLineages.end(),
                                          [](int count) { return count > 1; })
                            : walk.lineages > 1;
    if (unfinished) {
        logFile << "num_lineages = " << walk.lineages << std::endl;
        return 0;
    }
    // Several lineages get this far only with recombination, when no locus is left on two of them.
    // The tree counts as finished, but the steps below, meant for a single last lineage, are
    // skipped.
    if (walk.lineages > 1) return 1;
    if (window.coalescentTreeChecked() && totalRecombinationRate == 0.0)
        window.drawCoalescentTree(simulationNumber, geneTree, 0);
    redrawCoalescenceMap();
    window.showCoalescencePage();
    CurrentGeneration = walk.endTime;
    return 1;
}

// Runs the walk backwards from endTime, one generation a pass: startWalk sets the counters and
// shared state, a pass moves and joins lineages, and endWalk judges the result. Returns 1 for a
// finished tree and 0 for an unfinished one or when there are no lineages.
int TDemeCollection::buildTree(int& simulationNumber) {
    Walk walk;
    walk.simulation = simulationNumber;
    if (!startWalk(walk)) return 0;
    WorldObserver& window = *world->Observer;
    walk.severalSources = world->IOUtils.PopVector.numSources > 1;
    window.setDemeColour(Magenta);
    rereadRefreshRate(walk);
    if (window.geneticBitmapChecked()) window.writeGeneticBmpSeries(walk.g);
    walk.c = 1;
    walk.events = 0;

    // The counter starts at 1, so a limit of 1000 allows 999 passes.
    while (walk.c < walk.maxGenerations && walk.lineages > 1 && walk.locusLineages > numLoci) {
        // Stored history ends at generation 0, so earlier passes keep reading that one, while
        // CurrentGeneration goes on below zero.
        HistoryGeneration = walk.g < 0 ? 0 : walk.g;
        CurrentGeneration = walk.g;
        window.setShownGeneration(walk.g < 1 ? 0 : walk.g);
        showStatus(walk);
        if (walk.c % walk.refreshRate == 0) {
            rereadRefreshRate(walk);
            redrawCoalescenceMap();
        }
        if (window.geneticBitmapChecked()) window.writeGeneticBmpSeries(walk.g);
        window.processMessages();
        // With a single source, the ordinary pass carries on below zero with the counts of
        // generation 0.
        if (walk.g <= 0 && walk.severalSources)
            passBeforeTimeZero(walk);
        else
            ordinaryPass(walk, true);
        numNewDemes = 0;
        // This must follow the pass of generation 1 and precede the step to 0, where the sources
        // may be resized.
        if (walk.gatherOverflow && walk.g == 1) gatherSourceOverflow(walk);
        --walk.g;
        ++walk.c;
    }

    return endWalk(walk, simulationNumber);
}

}  // namespace tarnwick
