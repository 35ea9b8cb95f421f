/*
 * Takes the lineages of a deme one generation back in time, to where their ancestors came from.
 * The stored immigrants and sizes are read first; each lineage then draws among them and moves or
 * stays, and lineages whose deme was empty a generation earlier are sent to an occupied cell
 * nearby. Other methods move lineages without these counts, at a given rate among the active demes
 * or all to one cell. The generation, the random seed and the count of moves are shared globals,
 * so the order of the draws decides the outcome.
 */
#include <ostream>
#include <vector>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme.h"
#include "coalescent/deme_collection.h"
#include "world/cell.h"
#include "world/log_file.h"
#include "world/random_numbers.h"
#include "world/settings.h"
#include "world/state_db.h"

namespace tarnwick {

namespace {

// A draw that lands where no neighbour exists is drawn again; this many in a
// row for one lineage means the history holds immigrants from missing
// neighbours only, and the lineage stays.
constexpr int MaxDeadDraws = 1000;

}  // namespace

void TDeme::recordMove(TNode* node, int deme, int generation, int layerOfMove) const {
    // Only a world of two populations keeps moves (PropFile): one of one
    // never reads the key.
    if (NumLayers <= 1) return;
    if (!CurrentDemeCollection->recordsMigrations()) return;
    node->Store_Node_Migration(deme, generation, layerOfMove);
}

// Looks for the quick layout, where the four immigrant series are interleaved in one array: with
// north starting at p, south must start at p + 1, east at p + 2 and west at p + 3, with one length
// and stride, so that one index finds all four. The flag is cleared first, so a deme without this
// layout is read through its series. The layouts kept point into the history's arrays and have to
// be found anew if those change.
void TDeme::findOwnCounts() {
    ownCountsTogether = false;
    if (history == nullptr || layer < 0 || layer >= history->numLayers()) return;
    const StatesOfCell& series = history->layers[layer];
    const TimeStoFull::Layout& north = series.immigrantsFromNorth.layout();
    const TimeStoFull* rest[3] = {&series.immigrantsFromSouth, &series.immigrantsFromEast, &series.immigrantsFromWest};
    bool together = north.length > 0 && series.individuals.layout().length == north.length;
    for (int k = 0; k < 3 && together; ++k) {
        const TimeStoFull::Layout& other = rest[k]->layout();
        together = other.length == north.length && other.stride == north.stride &&
                   (north.values16 ? other.values16 == north.values16 + k + 1
                                   : other.values16 == nullptr && other.values32 == north.values32 + k + 1);
    }
    if (!together) return;
    ownImmigrants = north;
    ownSizes = series.individuals.layout();
    ownCountsTogether = true;
}

// Only a hint to the processor to load what readStoredCounts reads next; no value changes. North's
// entry is enough in the quick layout, as the other sides follow it directly.
void TDeme::prefetchStoredCounts(int generation, int layerOfEntry) const {
    if (ownCountsTogether && layerOfEntry == layer) {
        // The generation's immigrants, its size and the size before it.
        if (generation < 0 || generation >= ownSizes.length) return;
        const long k = ownImmigrants.at(generation), n = ownSizes.at(generation),
                   b = ownSizes.at(generation == 0 ? 0 : generation - 1);
        if (ownSizes.values16) {
            __builtin_prefetch(ownImmigrants.values16 + k);
            __builtin_prefetch(ownSizes.values16 + n);
            __builtin_prefetch(ownSizes.values16 + b);
        } else {
            __builtin_prefetch(ownImmigrants.values32 + k);
            __builtin_prefetch(ownSizes.values32 + n);
            __builtin_prefetch(ownSizes.values32 + b);
        }
        return;
    }
    if (history == nullptr || layerOfEntry >= history->numLayers()) return;
    const StatesOfCell& series = history->layers[layerOfEntry];
    series.immigrantsFromNorth.prefetch(generation);
    series.individuals.prefetch(generation);
    series.individuals.prefetch(generation == 0 ? 0 : generation - 1);
}

// Generation 7 takes sizeBefore from 6, while generation 0 has nothing earlier and takes its own
// size. Without a history or such a layer the counts stay as StoredCounts starts them;
// longDistance is not set on either path.
TDeme::StoredCounts TDeme::readStoredCounts(int generation, int layerOfEntry) const {
    StoredCounts stored;
    const int before = generation == 0 ? 0 : generation - 1;
    if (ownCountsTogether && layerOfEntry == layer) {
        // North, south, east and west side by side.
        stored.north = ownImmigrants.get(generation, 0);
        stored.south = ownImmigrants.get(generation, 1);
        stored.east = ownImmigrants.get(generation, 2);
        stored.west = ownImmigrants.get(generation, 3);
        stored.size = ownSizes.get(generation);
        stored.sizeBefore = ownSizes.get(before);
        return stored;
    }
    // The cell's series, as its getters read them.
    if (history == nullptr || layerOfEntry < 0 || layerOfEntry >= history->numLayers()) return stored;
    const StatesOfCell& series = history->layers[layerOfEntry];
    stored.size = series.individuals.get(generation);
    stored.north = series.immigrantsFromNorth.get(generation);
    stored.south = series.immigrantsFromSouth.get(generation);
    stored.east = series.immigrantsFromEast.get(generation);
    stored.west = series.immigrantsFromWest.get(generation);
    stored.sizeBefore = series.individuals.get(before);
    return stored;
}

void TDeme::implementMigration(const int& layerOfEntry) {
    implementMigration(layerOfEntry, readStoredCounts(HistoryGeneration, layerOfEntry));
}

// A lineage draws r below m, the size less the moves made, and leaves when r is below t, the
// arrivals not yet used. With size 100 and 10 arrivals the first leaves with chance 10/100; once
// it has gone the next has 9/99, while one that stays changes neither number. The counts passed
// must be those of HistoryGeneration, for which the other arrivals are read here.
void TDeme::implementMigration(const int& layerOfEntry, const StoredCounts& counts) {
    const int g = HistoryGeneration;
    const int n = size;
    if (n == 0) logFile << "migration from an empty deme (no " << demeNumber << " at time " << g << ")\n";
    cell* here = demeCell;
    // Counted wide: the immigrants of a generation may add up beyond an
    // int, each count within it.
    long long nN = counts.north, nS = counts.south, nE = counts.east, nW = counts.west;
    const int d = counts.sizeBefore;
    const int other = 1 - layerOfEntry;
    long long nP = NumLayers > 1 && history ? history->get_migrBetweenDemes(other, layerOfEntry, g) : 0;
    // The long-distance arrivals are used up on a copy, made only when
    // there are any.
    std::vector<MigrantPair> distant;
    long long nL = 0;
    if (counts.longDistance && history && layerOfEntry < history->numLayers()) {
        const MigrantPairList& stored = history->layers[layerOfEntry].longDistanceImmigrants(g);
        if (!stored.empty()) {
            distant.assign(stored.begin(), stored.end());
            for (const MigrantPair& p : distant) nL += p.count;
        }
    }
    long long t = nN + nS + nE + nW + nP + nL;
    if (t == 0) return;
    long long m = n;
    int i = 0, deadDraws = 0;
    // The lineage of rank i: a migrant leaves the list and the next one
    // takes its rank.
    TISimpleChain<TNode>::Pass lineage(lineages);
    while (i < curNumLineages) {
        // With more lineages than the d individuals of the generation before, the draw is over t
        // alone, so r falls among the arrivals. With d = 40 and 45 lineages, five leave this way
        // while arrivals last, and the other 40 draw over m.
        const long long x = d == 0 || curNumLineages > d ? t : m;
        const long long r = static_cast<long long>(ran3(&seed) * static_cast<double>(x));
        if (r >= t) {
            ++i;
            lineage.next();
            deadDraws = 0;
            continue;
        }
        cell* destination = nullptr;
        int destinationNumber = 0;
        int destinationLayer = layerOfEntry;
        TNode* node = lineage.node();
        // The arrivals are laid end to end: other layer, long distance, north, south, east, west.
        // With nP 2, nL 3, nN 4 and nS 1, r of 0 or 1 changes the layer, 2 to 4 goes far, 5 to 8
        // north and 9 south.
        if (r < nP) {
            destination = here;
            destinationNumber = demeNumber;
            destinationLayer = other;
            node->currentLayer = other;
            --nP;
        } else if (nL > 0 && r < nP + nL) {
            long long upTo = nP;
            for (MigrantPair& p : distant) {
                upTo += p.count;
                if (r < upTo) {
                    destination = p.source;
                    if (destination) destinationNumber = destination->demeIndex;
                    --p.count;
                    break;
                }
            }
            --nL;
        } else {
            const long long b = nP + nL;
            // neighbours and neighbourNumbers share this order: 0 north, 1 south, 2 east, 3 west.
            // A side without a neighbour leaves the draw to the next side that has one.
            int side = -1;
            if (r < b + nN && neighbours[0]) {
                side = 0;
                --nN;
            } else if (r < b + nN + nS && neighbours[1]) {
                side = 1;
                --nS;
            } else if (r < b + nN + nS + nE && neighbours[2]) {
                side = 2;
                --nE;
            } else if (neighbours[3]) {
                side = 3;
                --nW;
            }
            if (side >= 0) {
                destination = neighbours[side];
                destinationNumber = neighbourNumbers[side];
            }
        }
        if (destination == nullptr) {
            // No neighbour on this side nor after it: the same lineage draws
            // again.
            if (++deadDraws == MaxDeadDraws) {
                logFile << "ERROR[TDeme::implementMigration]: immigrants recorded from missing neighbours of Cell "
                        << demeNumber << ", Deme " << layerOfEntry << ", at generation " << g
                        << ": the lineage stays\n";
                ++i;
                lineage.next();
                deadDraws = 0;
            }
            continue;
        }
        deadDraws = 0;
        // take() removes the lineage from this deme's list, so node is fetched before it for the
        // record made afterwards.
        sendLineage(lineage.take(), destination, destinationNumber, destinationLayer);
        --m;
        --t;
        ++NumMigrationEvents;
        // A move is dated g - 1, the generation it leads to. The own cell as destination stands
        // for a change of layer.
        if (destination == here)
            recordMove(node, demeNumber, g - 1, other);
        else
            recordMove(node, destinationNumber, g - 1, layerOfEntry);
    }
    // With size 0 a generation earlier nobody here can be an ancestor, so lineages that used no
    // arrival have to go elsewhere.
    if (d == 0 && curNumLineages != 0) Move_Genes_If_NextSize_Equal_Zero(layerOfEntry);
}

// Searches in rounds, each tried only when those before found no occupied cell: adjacent cells and
// long-distance sources, cells two steps away in a straight line, then the other layer. In the
// first two rounds each lineage draws its own target; in the other layer all go to the first
// occupied cell. If nothing is found the lineages stay and an error is logged.
void TDeme::Move_Genes_If_NextSize_Equal_Zero(const int& layerOfEntry) {
    const int g = HistoryGeneration;
    logFile << "WARNING[TDeme::Move_Genes_If_NextSize_Equal_Zero]: Cell " << demeNumber << ", Deme " << layerOfEntry
            << ", Generation " << g - 1 << " -> Redistribution of " << curNumLineages
            << " lineages in neighbouring cells!\n";
    // The generation before, read as generation 0 at the start.
    const int before = g > 0 ? g - 1 : 0;
    const auto occupied = [&](const cell* c, int layerOfCell) {
        return c != nullptr && c->getDensity(before, layerOfCell) > 0;
    };
    cell* here = demeCell;
    struct Slot {
        cell* target;
        const char* line;  // null: no line (a long-distance source)
    };
    std::vector<Slot> slots;
    slots.reserve(8);
    // The order of the slots decides which one a random number picks, so changing it changes the
    // outcome for a given seed.
    const Slot near[4] = {{here->north, "extra gene move to north"},
                          {here->south, "extra gene move to south"},
                          {here->west, "extra gene move to west"},
                          {here->east, "extra gene move to east"}};
    for (const Slot& s : near)
        if (occupied(s.target, layerOfEntry)) slots.push_back(s);
    // Each pair adds one slot whatever its count, and a source that is also an adjacent cell holds
    // two, which doubles its chance.
    if (history && layerOfEntry < history->numLayers())
        for (const MigrantPair& p : history->layers[layerOfEntry].longDistanceImmigrants(g))
            if (occupied(p.source, layerOfEntry)) slots.push_back(Slot{p.source, nullptr});
    if (slots.empty()) {
        const Slot twoAway[4] = {{here->north ? here->north->north : nullptr, "extra gene move two times north"},
                                 {here->south ? here->south->south : nullptr, "extra gene move two times south"},
                                 {here->west ? here->west->west : nullptr, "extra gene move two times west"},
                                 {here->east ? here->east->east : nullptr, "extra gene move two times east"}};
        for (const Slot& s : twoAway)
            if (occupied(s.target, layerOfEntry)) slots.push_back(s);
    }
    if (slots.empty()) {
        const int other = 1 - layerOfEntry;
        if (NumLayers > 1) {
            const Slot otherLayer[5] = {{here, "extra gene move to the other population"},
                                        {here->north, "extra gene move to north of the other population"},
                                        {here->south, "extra gene move to south of the other population"},
                                        {here->west, "extra gene move to west of the other population"},
                                        {here->east, "extra gene move to east of the other population"}};
            for (const Slot& s : otherLayer) {
                if (!occupied(s.target, other)) continue;
                while (curNumLineages > 0) {
                    logFile << s.line << "\n";
                    TNode* node = lineages.dataAtRank(0);
                    moveLineageTo(0, s.target, other);
                    ++NumMigrationEvents;
                    if (s.target == here) recordMove(node, demeNumber, g - 1, other);
                }
                return;
            }
        }
        logFile << "ERROR[TDeme::implementMigration]: Lineages are prisonner in Cell " << demeNumber << ", Deme "
                << layerOfEntry << ", at generation " << g << "\n";
        return;
    }
    const int q = static_cast<int>(slots.size());
    while (curNumLineages > 0) {
        // The slots have equal chances: with q = 3, a draw of 0.7 gives 2.1 and so slot 2.
        const Slot& s = slots[static_cast<int>(ran3(&seed) * q)];
        if (s.line) logFile << s.line << "\n";
        TNode* node = lineages.dataAtRank(0);
        moveLineageTo(0, s.target, layerOfEntry);
        ++NumMigrationEvents;
        recordMove(node, s.target->demeIndex, g - 1, layerOfEntry);
    }
}

// Each lineage drawn leaves with chance rate for one of the other active demes, picked evenly.
// ownPosition must be this deme's place in activeDemes: with 4 active demes and ownPosition 1, a
// draw of 1 is repeated until it gives 0, 2 or 3.
void TDeme::implementMultiOriginMigration(const int& generation, const float& rate, const int& ownPosition) {
    TDemeCollection& demes = *CurrentDemeCollection;
    const int a = demes.numActiveDemes;
    // The lineage of rank i; after a move the one that takes its rank is
    // passed over.
    TISimpleChain<TNode>::Pass lineage(lineages);
    for (int i = 0; i < curNumLineages; ++i, lineage.next()) {
        if (static_cast<float>(ran3(&seed)) >= rate) continue;
        int j = static_cast<int>(ran3(&seed) * a);
        for (int redraws = 0; j == ownPosition;) {
            j = static_cast<int>(ran3(&seed) * a);
            // When this deme is the only active one, each draw gives its own place and only this
            // bound ends the loop; the current lineage and those after it then stay.
            if (++redraws == 1000) {
                logFile << "WARNING:{TDeme::implementMultiOriginMigration}:[Impossible to find 2 different demes!, "
                           "security number reached]"
                        << std::endl;
                return;
            }
        }
        const DemeEntry entry = demes.activeDemes[j];
        TDeme* target = demes.demeAt(entry.cell, entry.layer);
        // Recorded before take(), while the pass still stands at this lineage.
        recordMove(lineage.node(), entry.cell, generation, entry.layer);
        sendLineage(lineage.take(), target->demeCell, target->demeCell->demeIndex, entry.layer);
        ++NumMigrationEvents;
    }
}

// The moves are recorded under the generation given, not one earlier as in implementMigration. The
// node is fetched before its move, because rank 0 belongs to the next lineage afterwards.
void TDeme::moveAllLineagesTo(cell* target, const int& generation, const int& targetLayer) {
    while (curNumLineages > 0) {
        TNode* node = lineages.dataAtRank(0);
        moveLineageTo(0, target, targetLayer);
        recordMove(node, target->demeIndex, generation, targetLayer);
    }
}

}  // namespace tarnwick
