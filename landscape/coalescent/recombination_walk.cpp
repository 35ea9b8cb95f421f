// The backward walk of a world of one layer and one population source:
// linked loci recombine, and without recombination the lineages left at the
// start of the stored demography coalesce in continuous time.

#include <algorithm>
#include <cmath>
#include <new>
#include <ostream>
#include <vector>

#include "coalescent/backward_walk.h"
#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "world/cell.h"
#include "world/globals.h"
#include "world/log_file.h"
#include "world/population_source.h"
#include "world/random_numbers.h"
#include "world/world.h"

namespace tarnwick {

namespace {

// The sum of rates a .. b - 1; 0 when a >= b.
double rateSum(const TRecRateArray& rates, int a, int b) {
    double sum = 0.0;
    for (int i = a; i < b && i < static_cast<int>(rates.size()); ++i)
        if (i >= 0) sum += rates[i];
    return sum;
}

// The breakpoint within first .. last: the first i at which the rates from
// first, each over their sum R, add up to u; last - 1 when rounding keeps
// the sum below u.
int breakpoint(const TRecRateArray& rates, int first, int last, double R, double u) {
    double sum = 0.0;
    for (int i = first; i < last; ++i) {
        if (i >= 0 && i < static_cast<int>(rates.size())) sum += rates[i] / R;
        if (sum >= u) return i;
    }
    return last - 1;
}

// The lineages of a deme's list by their ranks while pairs of them join:
// each keeps the slot of its rank in the list as it was, a join puts the
// ancestor in the slot of the lower rank and empties that of the higher,
// and the ranks of the lineages left are found over the filled slots by a
// Fenwick tree, in log n steps where walking the list costs the rank.
class RankedLineages {
public:
    explicit RankedLineages(const TISimpleChain<TNode>& list) {
        for (TNode* node : list) slots.push_back(node);
        counts.assign(slots.size() + 1, 0);
        // Every slot filled: each count covers the slots it sums.
        for (std::size_t i = 1; i <= slots.size(); ++i) counts[i] = static_cast<int>(i & (~i + 1));
        while (top * 2 <= slots.size()) top *= 2;
    }
    int count() const { return static_cast<int>(slots.size()) - emptied; }

    // The lineages at the two ranks (from 0, distinct, below count()): the
    // one at the lower rank in `first`, the other in `second`; `merged`
    // takes the lower rank and the higher is emptied.
    void join(int rankA, int rankB, TNode* merged, TNode*& first, TNode*& second) {
        const std::size_t low = slotOfRank(rankA < rankB ? rankA : rankB);
        const std::size_t high = slotOfRank(rankA < rankB ? rankB : rankA);
        first = slots[low];
        second = slots[high];
        slots[low] = merged;
        slots[high] = nullptr;
        for (std::size_t i = high + 1; i < counts.size(); i += i & (~i + 1)) --counts[i];
        ++emptied;
    }
    // The lineages left, in their order.
    const std::vector<TNode*>& left() const { return slots; }

private:
    // The slot of the filled one at rank (from 0).
    std::size_t slotOfRank(int rank) const {
        std::size_t at = 0;
        int remaining = rank + 1;
        for (std::size_t step = top; step > 0; step /= 2)
            if (at + step < counts.size() && counts[at + step] < remaining) {
                at += step;
                remaining -= counts[at];
            }
        return at;
    }

    std::vector<TNode*> slots;
    std::vector<int> counts;
    std::size_t top = 1;
    int emptied = 0;
};

void logResize(int g, const PopulationSource& source, int size) {
    logFile << "At generation " << g << " resizing of Source " << source.name << " to " << size << std::endl;
}

}  // namespace

int TDeme::recombination_per_lineage(const int& c, TTree& tree) {
    if (curNumLineages < 2) return 0;
    if (size == 0) {
        logFile << "TDeme::recombination_per_lineage(CoalNode,time,GeneTree,pos) : deme size of population " << label
                << " is zero !" << std::endl;
        return 0;
    }
    const TRecRateArray& rates = CurrentDemeCollection->recombinationRates;
    int added = 0;
    auto* link = lineages.elementAtRank(0);
    for (int visited = 0; visited < curNumLineages && link != nullptr && link->data != nullptr;
         ++visited, link = link->next) {
        TNode* L = link->data;
        const double R = rateSum(rates, L->firstLocus, L->lastLocus);
        if (ran3(&seed) >= R) continue;
        const int p = breakpoint(rates, L->firstLocus, L->lastLocus, R, ran3(&L->seed));

        // The tree owns them before anything can fail.
        TNode* A = new TNode();
        tree.appendNode(A);
        TNode* B = new TNode();
        tree.appendNode(B);
        for (TNode* product : {A, B}) {
            product->create_LocationVector();
            product->time = c;
            product->left = L;
            product->right = nullptr;
        }
        A->firstLocus = L->firstLocus;
        for (int l = p; l >= L->firstLocus; --l)
            if (L->carries(l)) {
                A->lastLocus = l;
                break;
            }
        B->lastLocus = L->lastLocus;
        for (int l = p + 1; l <= L->lastLocus; ++l)
            if (L->carries(l)) {
                B->firstLocus = l;
                break;
            }
        for (int l = 0; l < static_cast<int>(A->carriesLocus.size()); ++l) {
            const unsigned char carried = L->carries(l) ? 1 : 0;
            A->carriesLocus[l] = l <= p ? carried : 0;
            B->carriesLocus[l] = l <= p ? 0 : carried;
        }
        if (NumLayers > 1) A->currentLayer = B->currentLayer = layer;
        L->ancestor = L->secondAncestor = A;
        L->recombinationPartner = B;
        A->isInternal = B->isInternal = 2;
        link->data = A;
        lineages.append(B);
        ++curNumLineages;
        ++added;
    }
    return added;
}

int TDemeCollection::buildTreeContinuousTime(int& g, int& c, int& L, int& N, TDeme* deme) {
    const int k = deme ? deme->curNumLineages : 0;
    if (k < 2) return k == 1 && L == 1 ? 1 : 0;
    const PopulationSource& source = world->IOUtils.PopVector[0];
    const int S1 = source.sizeBeforeExpansion, D = source.bottleneckDuration, S2 = source.sizeBeforeBottleneck;

    // The k - 1 coalescence times, in units of the deme's size.
    std::vector<double> times;
    std::vector<int> offsets;
    try {
        times.reserve(k - 1);
        offsets.reserve(k - 1);
    } catch (const std::bad_alloc&) {
        coalescentOutOfMemory("TDemeCollection::buildTreeContinuousTime(): not enough memory");
    }
    double t = 0.0;
    for (int i = k; i >= 2; --i) {
        const double u = ran3(&deme->seed);
        t += -2.0 * std::log(1.0 - u) / (static_cast<double>(i) * (i - 1));
        times.push_back(t);
    }
    int size = N;
    if (S1 != 0) {
        logResize(g, source, S1);
        size = S1;
    }
    const bool bottleneck = D != 0 && S2 != 0 && size != 0;
    const double ratio = bottleneck ? static_cast<double>(S2) / size : 1.0;
    if (bottleneck) logResize(-D, source, S2);
    // The finish adds its offsets to c and takes them from g: an offset
    // beyond what both can count leaves the tree unfinished.
    const double room = std::min(2147483647.0 - std::max(c, 0), static_cast<double>(g) + 2147483647.0);
    for (double time : times) {
        double offset = std::floor(static_cast<double>(size) * time);
        if (bottleneck && offset > D) offset = std::floor((offset - D) * ratio + D);
        if (!(offset <= room)) {
            logFile << "The continuous-time finish needs " << offset << " generations, more than a tree can count"
                    << std::endl;
            return 0;
        }
        offsets.push_back(static_cast<int>(offset));
    }

    // The ranks drawn name lineages of the list as the joins before left it.
    RankedLineages ranked = [&] {
        try {
            return RankedLineages(deme->lineages);
        } catch (const std::bad_alloc&) {
            coalescentOutOfMemory("TDemeCollection::buildTreeContinuousTime(): not enough memory");
        }
    }();
    if (ranked.count() < k) return 0;
    TNode* last = nullptr;
    for (int i = k, j = 0; i >= 2; --i, ++j) {
        int a = 0, b = 1;
        if (i > 2) {
            a = static_cast<int>(ran3(&deme->seed) * i);
            b = static_cast<int>(ran3(&deme->seed) * i);
            for (int redraws = 0; b == a && redraws < 50; ++redraws) b = static_cast<int>(ran3(&deme->seed) * i);
            if (b == a) {
                deme->lineages.assign(ranked.left());
                return 0;
            }
        }
        TNode* m = new TNode();
        // The tree owns it before anything can fail.
        geneTree.appendNode(m);
        m->create_LocationVector();
        m->isInternal = 1;
        TNode* first = nullptr;
        TNode* second = nullptr;
        ranked.join(a, b, m, first, second);
        --deme->curNumLineages;
        m->left = first;
        m->right = second;
        m->time = offsets[j] + c;
        for (TNode* d : {first, second}) {
            d->ancestor = d->secondAncestor = m;
            d->recombinationPartner = nullptr;
        }
        // Stamped with the generation of its own coalescence, offsets[j]
        // before the one reached, as the walk stamps its nodes.
        m->Store_Node_Migration(deme->demeNumber, g - offsets[j], deme->layer);
        last = m;
    }
    deme->lineages.assign(ranked.left());
    for (TNode*& root : geneTree.locusRoots) root = last;
    last->demeLabel = deme->label;
    // The generations of the finish count as walked: g + c stays EndTime + 1.
    const int m = offsets.back();
    g -= m;
    c += m;
    L = 1;
    deme->curNumLineages = 1;
    return 1;
}

void TDemeCollection::passBelowTimeZero(Walk& walk, const PopulationSource& source) {
    const int g = walk.g;
    for (int i = 0; i < numActiveDemes; ++i) {
        TDeme& deme = *demeAt(activeDemes[i].cell, activeDemes[i].layer);
        if (g == 0 && source.sizeBeforeExpansion == 0) deme.setSize(deme.demeCell->getDensity(0, activeDemes[i].layer));
        if (g == -source.bottleneckDuration && source.sizeBeforeBottleneck != 0) {
            logResize(g, source, source.sizeBeforeBottleneck);
            deme.setSize(source.sizeBeforeBottleneck);
        }
        coalescenceStep(deme, walk);
        if (RecombinationActive) walk.lineages += deme.recombination_per_lineage(walk.c, geneTree);
    }
    walk.locusLineages = 0;
    for (int count : geneTree.locusLineages) walk.locusLineages += count;
}

int TDemeCollection::buildTreeOneOriginOneLayerRecombination(int& simulationNumber) {
    Walk walk;
    walk.simulation = simulationNumber;
    if (!startWalk(walk)) return 0;
    WorldObserver& window = *world->Observer;
    PopulationVector& sources = world->IOUtils.PopVector;
    if (sources.numSources > 1)
        logFile << "****ERROR: Error in code : buildTreeOneOriginOneLayerRecombination funciton used with multiple "
                   "origins!"
                << std::endl;
    window.setDemeColour(Magenta);
    rereadRefreshRate(walk);
    if (window.geneticBitmapChecked()) window.writeGeneticBmpSeries(walk.g);
    const PopulationSource& source = sources[0];
    walk.c = 1;
    walk.events = 0;

    const auto going = [&] {
        return walk.c < walk.maxGenerations && walk.lineages > 1 && walk.locusLineages > numLoci;
    };
    // Down to generation 2, the window serviced every refresh-rate
    // generations; then generation 1, where the source's overflow returns.
    while (going() && walk.g > 1) {
        HistoryGeneration = walk.g;
        CurrentGeneration = walk.g;
        if (walk.c % walk.refreshRate == 0) {
            window.setShownGeneration(walk.g);
            showStatus(walk);
            rereadRefreshRate(walk);
            redrawCoalescenceMap();
            if (window.geneticBitmapChecked()) window.writeGeneticBmpSeries(walk.g);
            window.processMessages();
        }
        ordinaryPass(walk, RecombinationActive);
        numNewDemes = 0;
        ++walk.c;
        --walk.g;
    }
    while (going() && walk.g > 0) {
        HistoryGeneration = walk.g;
        CurrentGeneration = walk.g;
        ordinaryPass(walk, RecombinationActive);
        numNewDemes = 0;
        if (walk.gatherOverflow && walk.g == 1) gatherSourceOverflow(walk);
        ++walk.c;
        --walk.g;
    }
    HistoryGeneration = walk.g < 0 ? 0 : walk.g;
    CurrentGeneration = walk.g;
    if (walk.g == 0 && RecombinationActive && source.sizeBeforeExpansion != 0)
        for (int i = 0; i < numActiveDemes; ++i) {
            logResize(walk.g, source, source.sizeBeforeExpansion);
            demeAt(activeDemes[i].cell, activeDemes[i].layer)->setSize(source.sizeBeforeExpansion);
        }

    if (!RecombinationActive && walk.lineages > 1) {
        TDeme* deme = numActiveDemes > 0 ? demeAt(activeDemes[0].cell, activeDemes[0].layer) : nullptr;
        int N = deme ? deme->demeCell->getDensity(HistoryGeneration, activeDemes[0].layer) : 0;
        logFile << "Entering continuous time function (saving time)!" << std::endl;
        if (deme) {
            // Lineages outside the first deme (a walk stopped by its bound)
            // stay where they are and leave the tree unfinished.
            const int inDeme = deme->curNumLineages;
            int k = inDeme;
            if (buildTreeContinuousTime(walk.g, walk.c, k, N, deme) == 1) walk.lineages -= inDeme - 1;
        }
    } else {
        while (going()) {
            HistoryGeneration = 0;
            CurrentGeneration = walk.g;
            passBelowTimeZero(walk, source);
            numNewDemes = 0;
            --walk.g;
            ++walk.c;
        }
    }

    window.setShownGeneration(walk.g < 1 ? 0 : walk.g);
    showStatus(walk);
    if (walk.c % walk.refreshRate == 0) {
        rereadRefreshRate(walk);
        redrawCoalescenceMap();
    }
    if (window.geneticBitmapChecked()) window.writeGeneticBmpSeries(walk.g);
    window.processMessages();
    return endWalk(walk, simulationNumber);
}

}  // namespace tarnwick
