/*
 * Joins lineages of a deme that find a common parent one generation back. The one-pair step draws
 * a single pair; the multiple step draws a parent for each lineage, sorts the records so that
 * equal parents are neighbours, and joins along those runs. Both go through join, which makes the
 * ancestor node and updates the lineage and locus counts, while the `replace` callback decides how
 * the ancestor enters the list.
 */
#include <new>
#include <ostream>
#include <utility>
#include <vector>

#include "coalescent/coalescence_records.h"
#include "coalescent/coalescent_state.h"
#include "coalescent/deme.h"
#include "coalescent/tree.h"
#include "world/log_file.h"
#include "world/random_numbers.h"
#include "world/settings.h"

namespace tarnwick {

namespace {

// A heap sort of ra[1 .. n], by parent, counting from 1.
void heapSort(unsigned long n, TDescNode* ra) {
    if (n < 2) return;
    unsigned long l = (n >> 1) + 1, ir = n, i, j;
    TDescNode rra;
    for (;;) {
        // While l is above 1 the heap is built from the middle down: with n = 5, l starts at 3, so
        // records 2 and 1 are sifted first. After that each pass moves the largest record to the
        // end and shrinks the heap. Equal parents may change order.
        if (l > 1) {
            rra = ra[--l];
        } else {
            rra = ra[ir];
            ra[ir] = ra[1];
            if (--ir == 1) {
                ra[1] = rra;
                break;
            }
        }
        i = l;
        j = l + l;
        while (j <= ir) {
            if (j < ir && ra[j].parent < ra[j + 1].parent) j++;
            if (rra.parent < ra[j].parent) {
                ra[i] = ra[j];
                i = j;
                j <<= 1;
            } else {
                j = ir + 1;
            }
        }
        ra[i] = rra;
    }
}

// Whether a deme can join lineages: two at least, in a deme not empty (an
// empty one is reported).
bool canCoalesce(int lineages, int size, int label) {
    if (lineages < 2) return false;
    if (size != 0) return true;
    logFile << "TDeme::coalesce_curNumLineages() : deme size of population " << label << " is zero !\n";
    return false;
}

}  // namespace

// The heap sort leaves record 0 alone, so the smallest parent is swapped there first. Parents 4,
// 2, 7, 2 become 2, 4, 7, 2 by the swap and 2, 2, 4, 7 by the sort.
void sortByParent(DescNodeVect& records) {
    if (records.size() < 2) return;
    std::size_t smallest = 0;
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].parent < records[smallest].parent) smallest = i;
    std::swap(records[0], records[smallest]);
    // Ranks 1 .. n - 1 of the records, as the heap sort counts from 1.
    heapSort(records.size() - 1, records.data());
}

template <class Replace>
TNode* TDeme::join(TNode* a, TNode* b, const int& time, const int& generation, TTree& tree, Replace replace) {
    TNode* m = new TNode();
    // The tree owns it before anything can fail.
    tree.appendNode(m);
    m->create_LocationVector();
    m->isInternal = 1;
    replace(m);
    --curNumLineages;
    m->left = a;
    m->right = b;
    m->time = time;
    if (NumLayers > 1) m->currentLayer = layer;
    for (TNode* d : {a, b}) {
        d->ancestor = m;
        d->secondAncestor = m;
        d->recombinationPartner = nullptr;
    }
    m->Store_Node_Migration(demeNumber, generation, layer);
    // A locus loses a lineage only where both children carry it. If a carries loci 0 and 1 and b
    // carries 1 and 2, m carries all three, but only locus 1 counts down. When one lineage is left
    // at a locus, m is the root of that locus.
    for (int l = 0; l < NumLoci; ++l) {
        const bool inA = a->carries(l), inB = b->carries(l);
        m->carriesLocus[l] = inA || inB;
        if (!(inA && inB)) continue;
        --TotalLocusLineages;
        if (--tree.locusLineages[l] == 1) {
            tree.locusRoots[l] = m;
            m->demeLabel = label;
        }
    }
    m->firstLocus = a->firstLocus < b->firstLocus ? a->firstLocus : b->firstLocus;
    m->lastLocus = a->lastLocus > b->lastLocus ? a->lastLocus : b->lastLocus;
    return m;
}

int TDeme::coalesce_curNumLineages(const int& time, const int& generation, TTree& tree) {
    const int k = curNumLineages;
    if (!canCoalesce(k, size, label)) return 0;
    // With k = 5 and size 100, p is 0.01 * 0.5 * 5 * 4 = 0.1. For many lineages in a small deme p
    // passes 1, and the draw below then no longer prevents a join.
    const double p = static_cast<double>(invSize) * 0.5 * k * (k - 1);
    if (p == 0.0) return 0;
    if (ran3(&seed) > p) return 0;
    const int i = static_cast<int>(ran3(&seed) * k);
    int j = static_cast<int>(ran3(&seed) * k);
    for (int redraws = 0; j == i;) {
        j = static_cast<int>(ran3(&seed) * k);
        // The counter goes up by 2, so the 51st redraw ends the step without a join.
        redraws += 2;
        if (redraws > 100) return 0;
    }
    const int lo = i < j ? i : j, hi = i < j ? j : i;
    TNode* a = lineages.dataAtRank(lo);
    TNode* b = lineages.dataAtRank(hi);
    join(a, b, time, generation, tree, [&](TNode* m) {
        TNode* first = nullptr;
        TNode* second = nullptr;
        lineages.replacePairAtRanks(first, second, m, lo, hi);
    });
    return 1;
}

int TDeme::coalesce_curNumLineagesMulti(const int& time, const int& generation, TTree& tree) {
    // Kept apart because join lowers curNumLineages during the loop. `lineages` must hold exactly
    // k nodes, as the loop reads k records.
    const int k = curNumLineages;
    if (!canCoalesce(k, size, label)) return 0;
    DescNodeVect records;
    records.reserve(k);
    std::vector<TNode*> places;
    places.reserve(k);
    for (TNode* node : lineages) {
        records.push_back(TDescNode{static_cast<int>(ran3(&seed) * size), node, static_cast<int>(places.size())});
        places.push_back(node);
    }
    sortByParent(records);
    // A new node takes the place in the list of the first of the two it
    // joins, and the other leaves it: the list is made again once, in its
    // order, rather than searched at every join.
    int joined = 0;
    // Record i takes over the joined node and the lower place, so a third lineage with the same
    // parent joins the result. Places 4, 1 and 6 with one parent give two joins: the first leaves
    // its node at place 1 and empties 4, the second replaces the node at 1 and empties 6.
    for (int i = 1; i < k; ++i) {
        if (records[i].parent != records[i - 1].parent) continue;
        TDescNode& a = records[i];
        const TDescNode& b = records[i - 1];
        const int first = a.place < b.place ? a.place : b.place, other = a.place < b.place ? b.place : a.place;
        a.node = join(a.node, b.node, time, generation, tree, [&](TNode* m) {
            places[first] = m;
            places[other] = nullptr;
        });
        a.place = first;
        ++joined;
    }
    if (joined > 0) lineages.assign(places);
    return joined;
}

}  // namespace tarnwick
