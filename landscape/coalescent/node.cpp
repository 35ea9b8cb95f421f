/*
 * Does the per-locus work on the nodes of a gene tree: migration records, descendant counts and
 * the states that mutations leave. The walks recurse from a root towards the tips. Counting and
 * SNP marking jump by locusChild to the next node where the locus forks or ends, whereas
 * mutateLineage enters each child that carries the locus, so the nodes in between hold mutation
 * counts too. The hit counts and expected total are shared by all nodes and must be reset before a
 * pass.
 */
#include "coalescent/node.h"

#include <cmath>
#include <new>
#include <ostream>

#include "coalescent/coalescent_state.h"
#include "world/log_file.h"
#include "world/random_numbers.h"
#include "world/settings.h"
#include "world/state.h"

namespace tarnwick {

TIntVect TNode::hits;
double TNode::_tot_mut = 0.0;

TNode::TNode() {
    serialNumber = ++NodeCounter;
    resetLoci();
}

TNode::~TNode() {
    // NodeCounter can be set back to 0 while nodes still live; the guard keeps it from going
    // negative.
    if (NodeCounter > 0) --NodeCounter;
}

void TNode::resetLoci() {
    carriesLocus.assign(NumLoci > 0 ? NumLoci : 0, 1);
    firstLocus = 0;
    lastLocus = NumLoci - 1;
}

// The lists are reserved as locals and swapped in once all succeed, so a failed reservation leaves
// the old records whole, while success drops them.
void TNode::create_LocationVector() {
    try {
        TIntVect demes, generations, layers;
        demes.reserve(RecordsReserved);
        generations.reserve(RecordsReserved);
        if (NumLayers > 1) layers.reserve(RecordsReserved);
        migrDemes.swap(demes);
        migrGenerations.swap(generations);
        migrLayers.swap(layers);
    } catch (const std::bad_alloc&) {
        coalescentOutOfMemory("\nTNode::create_LocationVector(): unable to allocate memory\n");
    }
    locationLists = true;
    layerList = NumLayers > 1;
}

// Entry k of each list describes the same move, so the lists must grow together. Returns 0 if they
// were not created.
int TNode::Store_Node_Migration(const int& deme, const int& generation, const int& layer) {
    if (!locationLists) {
        logFile << "TNode::Store_Node_Migration: Impossible to add migration into the DB :" << serialNumber
                << " at time " << generation << std::endl;
        return 0;
    }
    migrDemes.push_back(deme);
    migrGenerations.push_back(generation);
    if (layerList) migrLayers.push_back(layer);
    return 1;
}

void TNode::clearRecords() {
    migrDemes.clear();
    migrGenerations.clear();
    migrLayers.clear();
}

void TNode::reset_numDesc() {
    try {
        numDesc.assign(NumLoci > 0 ? NumLoci : 0, 0);
    } catch (const std::bad_alloc&) {
        logFile << "\nTNode::reset_numDesc: unable to allocate memory\n" << std::endl;
        numDesc.clear();
    }
}

// Passes through nodes where only one child carries the locus, adding their mutations and those of
// the returned node: 2 on the first node and 1 on the fork below it add 3. Returns null only for a
// null branch.
TNode* TNode::locusChild(TNode* branch, int locus, int* mutations) const {
    TNode* n = branch;
    while (n != nullptr) {
        if (mutations) *mutations += n->mutationsAt(locus);
        const bool tip = n->left == nullptr && n->right == nullptr;
        const bool bothCarry = n->left && n->right && n->left->carries(locus) && n->right->carries(locus);
        if (tip || (n->carries(locus) && bothCarry)) return n;
        if (n->left && n->right)
            n = n->left->carries(locus) ? n->left : n->right;
        else
            n = n->left ? n->left : n->right;
    }
    return n;
}

// Each node reached stores its own total, a tip counting 1: a root over one tip and a fork of two
// tips gets 1 + 2 = 3. Nodes that locusChild skips keep their old count.
int TNode::count_desc(const int& locus) {
    leftCount = rightCount = 0;
    if (static_cast<int>(numDesc.size()) <= locus) numDesc.resize(locus + 1, 0);
    if (left) leftCount = locusChild(left, locus)->count_desc(locus);
    if (right) rightCount = locusChild(right, locus)->count_desc(locus);
    numDesc[locus] = leftCount + rightCount + (left == nullptr && right == nullptr ? 1 : 0);
    return numDesc[locus];
}

namespace {

// 0 when q is below 1e-10 or exactly 1, else floor(ln U / ln q).
int geometricSteps(double q, long* seed) {
    // Without this test, q = 1 would divide by ln 1 = 0. With q = 0.5, a draw of 0.2 gives
    // floor(2.32) = 2.
    if (q < 1e-10 || q == 1.0) return 0;
    return flooredCount(std::log(ran3(seed)) / std::log(q));
}

}  // namespace

int TNode::mutatedState(int s, long* seed, const int& dataType, const double& q, const float& transitionFraction,
                        const int& range) const {
    switch (dataType) {
        case Microsat: {
            const bool constrained = range != 0;
            const int low = microsatLowerBound(range), high = microsatUpperBound(range);
            if (q <= 0) {
                // Reflected at both bounds.
                if (constrained && s == low) return s + 1;
                if (constrained && s == high) return s - 1;
                return ran3(seed) >= 0.5 ? s + 1 : s - 1;
            }
            const int d = 1 + geometricSteps(q, seed);
            // A draw of 0.5 or more steps down here but up in the bounded case; the odds are
            // equal, yet swapping them would change the states a seed yields.
            if (!constrained) return ran3(seed) >= 0.5 ? s - d : s + d;
            if (s == low)
                s += d;
            else if (s == high)
                s -= d;
            else
                s = ran3(seed) >= 0.5 ? s + d : s - d;
            // A step past a bound stops at it.
            if (s < low) return low;
            if (s > high) return high;
            return s;
        }
        case RFLP: return s == 0 ? 1 : 0;
        case DNA:
            // With a fraction of 1/3 the three other bases are equally likely, since the remaining
            // 2/3 is split evenly over the other pair.
            if (ran3(seed) < transitionFraction) {
                // Adenine and guanine, cytosine and thymine.
                switch (s) {
                    case 0: return 1;
                    case 1: return 0;
                    case 2: return 3;
                    default: return 2;
                }
            }
            if (s == 0 || s == 1) return ran3(seed) >= 0.5 ? 3 : 2;
            return ran3(seed) >= 0.5 ? 1 : 0;
        default: return s;
    }
}

// A node starts from its parent's state, so parents are finished before their children. A root
// draws its state for RFLP and DNA, and otherwise keeps the one already stored. Returns the
// mutations on this branch and all below.
int TNode::mutateLineage(long* seed, const int& numOnBranch, const int& locus, const int& loci, const int& dataType,
                         const double& rate, const double& geometricParam, double shape,
                         const float& transitionFraction, const int& range, TNode* parent) {
    numLoci = loci;
    if (static_cast<int>(states.size()) < loci) states.resize(loci, 0);
    int s;
    if (parent)
        s = parent->states[locus];
    else if (dataType == RFLP)
        s = static_cast<int>(ran3(seed) * 2.0);
    else if (dataType == DNA)
        s = static_cast<int>(ran3(seed) * 4.0);
    else
        s = states[locus];
    if (static_cast<int>(numMutations.size()) < loci) numMutations.resize(loci, 0);
    numMutations[locus] = numOnBranch;
    if (static_cast<int>(hits.size()) <= locus) hits.resize(locus + 1, 0);
    for (int k = 0; k < numOnBranch; ++k) {
        ++hits[locus];
        s = mutatedState(s, seed, dataType, geometricParam, transitionFraction, range);
    }
    states[locus] = s;
    int placed = numOnBranch;
    for (TNode* d : {left, right}) {
        if (d == nullptr || !d->carries(locus)) continue;
        // A node at time 1000 over a child at 400, with rate 0.001, gives mean 0.6. The shared
        // total sums these means, not the drawn counts.
        const double mean = (time - d->time) * rate;
        const int onBranch = truncatedCount(poidev(static_cast<float>(mean), seed));
        _tot_mut += mean;
        placed += d->mutateLineage(seed, onBranch, locus, loci, dataType, rate, geometricParam, shape,
                                   transitionFraction, range, this);
    }
    return placed;
}

// Everything below the mutated node gets 1 and the other nodes reached get the state passed for
// the root. Going back to restoreState after the mutated child keeps the 1 from spreading to its
// sibling and the nodes visited later.
int TNode::new_Add_SNP_Mutation(const int& locus, TNode* const& mutated, int state, int restoreState, int loci) {
    if (static_cast<int>(states.size()) < loci) states.resize(loci, 0);
    numLoci = loci;
    states[locus] = state;
    if (left && right) {
        for (TNode* branch : {left, right}) {
            TNode* child = locusChild(branch, locus);
            if (child == mutated) state = 1;
            state = child->new_Add_SNP_Mutation(locus, mutated, state, restoreState, loci);
            if (child == mutated) state = restoreState;
        }
    }
    return state;
}

// Counts loci, not mutations: hits of 3, 0 and 1 give 2.
int TNode::count_hit_loci() {
    int hit = 0;
    for (int h : hits) hit += h != 0;
    return hit;
}

TListNode::TListNode(int size, TNode* block) : size(size) {
    try {
        nodes.resize(size > 0 ? size : 0);
    } catch (const std::bad_alloc&) {
        coalescentOutOfMemory("TListNode::TListNode(const int size, TNode * tree) : unable to allocate memory");
    }
    // The block must hold at least size nodes, as the list only points into it. Only times and
    // child links are reset; states and records stay.
    for (int i = 0; i < size; ++i) {
        block[i].time = 0;
        block[i].left = block[i].right = nullptr;
        nodes[i] = &block[i];
    }
}

}  // namespace tarnwick
