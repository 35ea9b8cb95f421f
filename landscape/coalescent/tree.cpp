/*
 * Keeps one gene tree as a vector of owned nodes, the tips at places 0 to numTips - 1 and the
 * nodes that join them appended behind, and draws from, writes and measures it. The tips are made
 * once, and resetToTips cuts the vector back to them before another tree is grown. locusRoots
 * gives the starting node for counting descendants, choosing a branch for a mutation and writing
 * Newick text. The choice of a branch needs the descendant counts to be filled first. The lineage
 * proportions instead follow ancestor links upwards and read the generation, deme and layer
 * records of the nodes.
 */
#include "coalescent/tree.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <new>
#include <ostream>

#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"
#include "world/population_source.h"
#include "world/random_numbers.h"
#include "world/settings.h"

namespace tarnwick {

// Candidate nodes and their weights, parallel by index and shared by all trees. A filled pair is
// used as it stands, so it must be emptied before another tree, locus or minimum frequency is
// asked for.
std::vector<TNode*> TTree::matchingNodes;
std::vector<double> TTree::nodeWeights;

TTree::TTree(TDemeCollection* owner) : owner(owner) {}

TTree::~TTree() { deleteNodesFrom(0); }

// Position 0 empties the tree, numTips keeps just the tips. Links from kept nodes to deleted ones
// are not touched here; the caller has to reset them.
void TTree::deleteNodesFrom(int position) {
    // The last made first, so that NodeCounter falls back in step.
    while (nodeCount() > position) {
        delete nodes.back();
        nodes.pop_back();
    }
}

void TTree::appendNode(TNode* node) {
    // Set before the push, while nodeCount() is still the place the node will get. The chains find
    // nodes by this number, so it must match the place.
    node->listIndex = nodeCount();
    nodes.push_back(node);
}

int TTree::allocateTips(const int& n) {
    deleteNodesFrom(0);
    numTips = n;
    try {
        // A tree that joins n tips two at a time has 2n - 1 nodes, 19 for 10 tips, so its later
        // appends need no reallocation.
        nodes.reserve(n > 0 ? 2 * static_cast<std::size_t>(n) : 1);
        for (int i = 0; i < n; ++i) {
            TNode* tip = new (std::nothrow) TNode();
            // Turned into an exception so that a failed tip and a failed reserve reach the same
            // handler, which deletes the tips made so far.
            if (tip == nullptr) throw std::bad_alloc();
            tip->listIndex = i;
            tip->isInternal = 0;
            nodes.push_back(tip);
        }
    } catch (const std::bad_alloc&) {
        deleteNodesFrom(0);
        coalescentOutOfMemory("TTree::allocateTips(): unable to allocate memory");
    }
    return 1;
}

void TTree::resetTipLoci() {
    // The second bound matters after a failed allocation, when numTips is set but the vector is
    // empty.
    for (int i = 0; i < numTips && i < nodeCount(); ++i) {
        nodes[i]->resetLoci();
        nodes[i]->reset_numDesc();
    }
}

// Every call drops all nodes above the tips, but only tips that start in the given layer get their
// links and records reset. A call for a second layer must therefore come before any joining node
// is appended.
void TTree::resetToTips(const int& generation, const int& layer) {
    deleteNodesFrom(numTips);
    for (int i = 0; i < numTips && i < nodeCount(); ++i) {
        TNode* tip = nodes[i];
        if (tip->startLayer != layer) continue;
        // The previous tree's nodes are gone.
        tip->ancestor = tip->secondAncestor = tip->recombinationPartner = nullptr;
        tip->clearRecords();
        // Must follow clearRecords, so that the start cell is the tip's first record.
        tip->Store_Node_Migration(tip->startCell, generation, layer);
    }
}

void TTree::setTipsLastLocus(const int& value) {
    for (int i = 0; i < numTips && i < nodeCount(); ++i) nodes[i]->lastLocus = value;
}

// Each locus starts with all lineages and no root; a null root is what the readers below test for.
// A count of zero or less gives empty arrays.
void TTree::resetLocusArrays(int loci, int lineages) {
    numLoci = loci;
    locusRoots.assign(loci > 0 ? loci : 0, nullptr);
    locusLineages.assign(loci > 0 ? loci : 0, lineages);
}

// With one tree for all loci, only index 0 is counted, the one getListofMatchingNodesNoRec reads;
// otherwise each locus is counted from its own root.
void TTree::countDescendants(bool perLocusTrees) {
    if (!perLocusTrees) {
        if (!locusRoots.empty() && locusRoots[0]) locusRoots[0]->count_desc(0);
        return;
    }
    for (int l = 0; l < numLoci && l < static_cast<int>(locusRoots.size()); ++l)
        if (locusRoots[l]) locusRoots[l]->count_desc(l);
}

TNode* TTree::getRootNodeForMutation(const int& locus, const double& minFrequency, bool perLocusTrees) {
    // Kept from call to call and shared by all trees, so the draws depend on how many came before.
    static long seed = 1;
    TNode* root = locus < static_cast<int>(locusRoots.size()) ? locusRoots[locus] : nullptr;
    if (root == nullptr) return nullptr;
    if (matchingNodes.empty()) {
        emptyMutationCaches();
        matchingNodes.reserve(2 * static_cast<std::size_t>(numTips));
        nodeWeights.reserve(2 * static_cast<std::size_t>(numTips));
        double sum = 0.0;
        if (perLocusTrees)
            getListofMatchingNodesForLocus(root, locus, minFrequency, root->time, sum);
        else
            getListofMatchingNodesNoRec(root, minFrequency, sum);
        // When all the lengths are 0 the weights stay 0 instead of being divided by zero.
        if (sum != 0)
            for (double& w : nodeWeights) w /= sum;
    }
    const double u = ran3(&seed);
    double running = 0.0;
    for (std::size_t i = 0; i < matchingNodes.size(); ++i) {
        running += nodeWeights[i];
        if (u <= running) return matchingNodes[i];
    }
    return nullptr;
}

void TTree::getListofMatchingNodesNoRec(TNode* node, const double& minFrequency, double& sum) {
    if (numTips == 0 || node == nullptr) return;
    const double length = node->ancestor ? node->ancestor->time - node->time : 0.0;
    // Both sides are floats so that an exact share passes: 7 tips of 10 meet a minimum of 0.7,
    // which the double 0.7 would miss by rounding.
    if (static_cast<float>(minFrequency) <= static_cast<float>(node->numDesc[0]) / static_cast<float>(numTips)) {
        matchingNodes.push_back(node);
        nodeWeights.push_back(length);
        sum += length;
    }
    getListofMatchingNodesNoRec(node->left, minFrequency, sum);
    getListofMatchingNodesNoRec(node->right, minFrequency, sum);
}

// The time above comes down the recursion instead of from the ancestor link, so the length runs
// from the node visited before to whichever node locusChild gives for this locus. The root is
// passed its own time and gets length 0.
void TTree::getListofMatchingNodesForLocus(TNode* node, const int& locus, const double& minFrequency,
                                           const int& parentTime, double& sum) {
    if (numTips == 0 || node == nullptr) return;
    const double length = parentTime - node->time;
    if (static_cast<float>(minFrequency) <=
        static_cast<float>(node->numDesc[locus]) / static_cast<float>(numTips)) {
        matchingNodes.push_back(node);
        nodeWeights.push_back(length);
        sum += length;
    }
    if (node->left)
        getListofMatchingNodesForLocus(node->locusChild(node->left, locus), locus, minFrequency, node->time, sum);
    if (node->right)
        getListofMatchingNodesForLocus(node->locusChild(node->right, locus), locus, minFrequency, node->time, sum);
}

namespace {

void appendNumber(std::string& out, int value) {
    // Room for any 32-bit int, at most 11 characters with the sign, so the conversion cannot run
    // out of space.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

// Appends the subtree below node, children first. Tips with serials 1 and 2 in demes 0 and 1 at
// time 0, joined at time 30, give "(1.1:30, 2.2:30);" for kind 0. Any other kind writes the
// mutations in place of the time difference. Only the root has no parent, which is what ends the
// text.
void TTree::newick(std::string& out, const TNode* node, const TNode* parent, int kind, int locus,
                   int mutations) const {
    const bool both = node->left && node->right;
    if (both) out += '(';
    if (node->left) {
        // Filled by locusChild and handed on as the child's mutations.
        int below = 0;
        const TNode* child = node->locusChild(node->left, locus, &below);
        newick(out, child, node, kind, locus, below);
    }
    if (!both) {
        appendNumber(out, node->serialNumber);
        out += '.';
        appendNumber(out, node->demeLabel + 1);
    } else {
        out += ", ";
    }
    if (node->right) {
        int below = 0;
        const TNode* child = node->locusChild(node->right, locus, &below);
        newick(out, child, node, kind, locus, below);
    }
    if (both) out += ')';
    if (parent) {
        out += ':';
        appendNumber(out, kind == 0 ? parent->time - node->time : mutations);
    } else {
        out += ";\n";
    }
}

void TTree::writeNewick(std::ostream& out, const int& kind, const int& locus) const {
    if (locus < 0 || locus >= static_cast<int>(locusRoots.size()) || locusRoots[locus] == nullptr) return;
    // One text a locus: the driver writes one for each locus of a chromosome.
    std::string text;
    text.reserve(static_cast<std::size_t>(16 * nodeCount()) + 8);
    newick(text, locusRoots[locus], nullptr, kind, locus, 0);
    out << text;
}

std::string TTree::treeFileName(const std::string& prefix, int simulation, int chromosome) {
    return prefix + "_tree_sim" + std::to_string(simulation) + "_chrom" + std::to_string(chromosome) + ".tri";
}

int TTree::writeTreeFile(const int& simulation, const int& chromosome, const my_string& prefix) const {
    std::ofstream out(treeFileName(prefix.c_str(), simulation, chromosome));
    if (!out) return 1;
    // The node count of a tree that joins its tips in pairs: 10 tips give 19 lines.
    const int lines = 2 * numTips - 1;
    out << lines << "\n";
    const auto serialOf = [](const TNode* n) { return n ? n->serialNumber : -1; };
    for (int i = 0; i < lines && i < nodeCount(); ++i) {
        const TNode* n = nodes[i];
        out << n->serialNumber << "\t" << serialOf(n->left) << " " << serialOf(n->right) << "\t" << n->numRecords()
            << "\t";
        for (int k = 0; k < n->numRecords(); ++k) {
            out << n->recordDeme(k) << " ";
            // Layers are written from 1, and a negative one is left out, so a record has three
            // numbers or two.
            if (n->recordLayer(k) >= 0) out << n->recordLayer(k) + 1 << " ";
            out << n->recordGeneration(k) << "\t";
        }
        out << "\t" << serialOf(n->ancestor) << "\n";
    }
    return 1;
}

// The last source with a nonzero expansion time sets the time, not the largest: times 800, 0, 500
// give 500. Only sources with that very time give places. A time of -999999 is read as none found,
// and the places stay empty.
TTree::LateSources TTree::lateSources(PopulationVector& sources) {
    LateSources late;
    for (int i = 0; i < sources.numSources; ++i)
        if (sources[i].expansionTime != 0) late.time = sources[i].expansionTime;
    if (late.time == -999999) return late;
    for (int i = 0; i < sources.numSources; ++i)
        if (sources[i].expansionTime == late.time) late.places.emplace_back(sources[i].cellDemeIndex, sources[i].layer);
    return late;
}

// Follows the tip's records back in time. It holds when a record of generation t - 1 lies in a
// source's deme but in the other layer, and the record before it was in that deme too. For a
// source in deme 7, layer 1, time 500, a record in deme 7 followed by one at 499 in deme 7, layer
// 0, counts.
bool TTree::descendsFromLateSource(const TNode* tip, const LateSources& late) const {
    const int t = late.time;
    bool havePrevious = false;
    // Kept outside the loops, so a node's first record is compared with the last one of the node
    // below it.
    int previousDeme = 0;
    // The root's own records are not examined.
    for (const TNode* n = tip; n != nullptr && n->ancestor != nullptr; n = n->ancestor) {
        for (int k = 0; k < n->numRecords(); ++k) {
            const int generation = n->recordGeneration(k);
            // Generations fall towards the root, so nothing further up can match.
            if (generation < t - 1) return false;
            if (generation == t - 1 && havePrevious)
                for (const auto& [place, layer] : late.places)
                    if (n->recordDeme(k) == place && n->recordLayer(k) == 1 - layer && previousDeme == place)
                        return true;
            havePrevious = true;
            previousDeme = n->recordDeme(k);
        }
    }
    return false;
}

float TTree::LineagesProportionInTree(PopulationVector& sources) {
    if (numTips == 0) return 0.0f;
    // Takes the last node appended as the root. If its first record is in layer 1 the whole tree
    // counts as 1; otherwise the result is the share of tips, 3 of 12 giving 0.25.
    const TNode* root = nodes.back();
    if (root->numRecords() > 0 && root->recordLayer(0) == 1) return 1.0f;
    const LateSources late = lateSources(sources);
    int counted = 0;
    for (int i = 0; i < numTips; ++i) counted += descendsFromLateSource(nodes[i], late);
    return static_cast<float>(counted) / static_cast<float>(numTips);
}

int TTree::LineagesProportionInSamples(PopulationVector& sources, const int& simulation, const int& chromosome) {
    if (owner == nullptr || numTips == 0) return 1;
    owner->propLineage(0, simulation, chromosome) = LineagesProportionInTree(sources);
    const LateSources late = lateSources(sources);
    TFloatVect proportions;
    try {
        proportions.reserve(11);
        // One run of neighbouring tips with the same start cell and layer is one sample, so a
        // sample's tips must stand together. The inner loop takes at least one tip, so size is
        // never 0.
        for (int i = 0; i < numTips;) {
            const int cell = nodes[i]->startCell, layer = nodes[i]->startLayer;
            int size = 0, counted = 0;
            for (; i < numTips && nodes[i]->startCell == cell && nodes[i]->startLayer == layer; ++i, ++size)
                counted += descendsFromLateSource(nodes[i], late);
            const TNode* mrca = nodeBySerial(FindSampleMRCA(cell, layer));
            const bool fromSecondLayer = mrca && mrca->numRecords() > 0 && mrca->recordLayer(0) == 1;
            proportions.push_back(fromSecondLayer ? 1.0f : static_cast<float>(counted) / static_cast<float>(size));
        }
    } catch (const std::bad_alloc&) {
        coalescentOutOfMemory("\nTTree::LineagesProportionInSamples(): unable to allocate memory\n");
    }
    // Entry 0 holds the whole tree, hence the shift by one.
    for (std::size_t j = 0; j < proportions.size() && static_cast<int>(j) < owner->numSampleDemes; ++j)
        owner->propLineage(static_cast<int>(j) + 1, simulation, chromosome) = proportions[j];
    return 1;
}

// Keeps in a the serials of the ancestors shared by the sample's tips so far and narrows it with
// each further tip. Of those left, the one whose first record has the highest generation is
// nearest to the tips. Gives -1 when no tip belongs to the sample or no shared ancestor has a
// record.
int TTree::FindSampleMRCA(const int& cell, const int& layer) const {
    const auto inSample = [&](const TNode* n) { return n->startCell == cell && n->startLayer == layer; };
    int first = -1;
    for (int i = 0; i < numTips && first < 0; ++i)
        if (inSample(nodes[i])) first = i;
    if (first < 0) return -1;
    const TNode* root = !locusRoots.empty() && locusRoots[0] ? locusRoots[0] : nodes.back();
    const int rootSerial = root->serialNumber;
    TIntVect a, b;
    try {
        a.reserve(31);
        b.reserve(31);
        const TNode* t = nodes[first];
        // Starts above the tip, so a sample of one tip is given its parent, or itself when it has
        // none.
        for (const TNode* n = t->ancestor ? t->ancestor : t; n != nullptr; n = n->ancestor) {
            a.push_back(n->serialNumber);
            if (n->serialNumber == rootSerial) break;
        }
        for (int i = first + 1; i < numTips; ++i) {
            const TNode* u = nodes[i];
            if (!inSample(u) || u->serialNumber == t->serialNumber) continue;
            for (const TNode* n = u; n != nullptr; n = n->ancestor) {
                if (std::find(a.begin(), a.end(), n->serialNumber) != a.end()) b.push_back(n->serialNumber);
                if (n->serialNumber == rootSerial) break;
            }
            // Keeps the list from running empty. The root may then stand in it twice, which the
            // strict comparison below ignores.
            b.push_back(rootSerial);
            a.swap(b);
            b.clear();
        }
    } catch (const std::bad_alloc&) {
        coalescentOutOfMemory("\nTTree::FindSampleMRCA(): unable to allocate memory\n");
    }
    int best = -1, bestGeneration = 0;
    for (int serial : a) {
        const TNode* n = nodeBySerial(serial);
        if (n == nullptr || n->numRecords() == 0) continue;
        if (best < 0 || n->recordGeneration(0) > bestGeneration) {
            best = serial;
            bestGeneration = n->recordGeneration(0);
        }
    }
    return best;
}

}  // namespace tarnwick
