#ifndef TARNWICK_TREE_H
#define TARNWICK_TREE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "coalescent/node.h"
#include "world/my_string.h"

namespace tarnwick {

class PopulationVector;
class TDemeCollection;

// The gene tree of one genetic simulation and chromosome: the sampled gene
// copies (tips 1 .. n, in sample order) and, after them, every node the
// backward walk made, in the order made, so that a node's serial number is
// its place in the node list + 1. Every locus has its own common ancestor
// (its root) and its count of lineages not yet coalesced. The tree owns its
// nodes; deme lists only point to them.
class TTree {
public:
    explicit TTree(TDemeCollection* owner = nullptr);
    virtual ~TTree();
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    int numTips = 0;
    int ownsNodes = 1;
    TDemeCollection* owner;
    int numLoci = 0;
    // Per locus: the most recent common ancestor (null until found) and the
    // lineages not yet coalesced.
    std::vector<TNode*> locusRoots;
    std::vector<int> locusLineages;

    // The node list.
    int nodeCount() const { return static_cast<int>(nodes.size()); }
    TNode* node(int position) const { return nodes[position]; }
    // The node of a serial number (its place + 1); null outside the list.
    TNode* nodeBySerial(int serial) const {
        return serial >= 1 && serial <= nodeCount() ? nodes[serial - 1] : nullptr;
    }
    // Appends a node made by the walk, which takes its place as listIndex.
    void appendNode(TNode* node);

    // n fresh tips in place of every node (tip i at place i); 1.
    int allocateTips(const int& n);
    // The tips' loci flags, counts and span for NumLoci loci.
    void resetTipLoci();
    // Deletes every node after the tips (numbering restarts at n + 1) and
    // gives each tip sampled in the layer one migration record, where the
    // walk starts: its cell, the generation and the layer. The walk calls it
    // once per layer, so that every tip's record holds its own layer.
    void resetToTips(const int& generation, const int& layer);
    void setTipsLastLocus(const int& value);
    // numLoci roots (none) and lineage counts (each `lineages`).
    void resetLocusArrays(int loci, int lineages);

    // Descendant counts from the root of every locus (per-locus trees) or of
    // locus 0 (one tree for all loci).
    void countDescendants(bool perLocusTrees);

    // The node below whose branch the locus's one SNP mutation falls, drawn
    // in proportion to branch length among the branches above at least the
    // minimum frequency of the sampled genes; null when none qualifies. The
    // candidates are collected when matchingNodes is empty and reused until
    // the caller empties it.
    TNode* getRootNodeForMutation(const int& locus, const double& minFrequency, bool perLocusTrees);
    void getListofMatchingNodesNoRec(TNode* node, const double& minFrequency, double& sum);
    void getListofMatchingNodesForLocus(TNode* node, const int& locus, const double& minFrequency,
                                        const int& parentTime, double& sum);
    static std::vector<TNode*> matchingNodes;
    static std::vector<double> nodeWeights;
    static void emptyMutationCaches() {
        matchingNodes.clear();
        nodeWeights.clear();
    }

    // The locus's tree as Newick text and a line end: tips labelled serial
    // number "." sample deme + 1, branch lengths in generations (kind 0) or
    // mutation counts (kind 2).
    void writeNewick(std::ostream& out, const int& kind, const int& locus) const;
    // "<prefix>_tree_sim<s>_chrom<c>.tri": the node count 2n - 1, then a
    // line per node (serial, descendants, migration records, ancestor).
    // A file that cannot be made is left unwritten. 1.
    int writeTreeFile(const int& simulation, const int& chromosome, const my_string& prefix) const;
    static std::string treeFileName(const std::string& prefix, int simulation, int chromosome);

    // Two layers: the share of the sampled lineages, all together and per
    // sample deme, that descend from the sources introduced last, into the
    // owner's proportion table for the simulation and chromosome (from 0).
    int LineagesProportionInSamples(PopulationVector& sources, const int& simulation, const int& chromosome);
    float LineagesProportionInTree(PopulationVector& sources);
    // The serial number of the most recent common ancestor of the tips
    // sampled in the cell and layer.
    int FindSampleMRCA(const int& cell, const int& layer) const;

private:
    // The sources introduced last: their generation and places.
    struct LateSources {
        int time = -999999;
        std::vector<std::pair<int, int>> places;  // (cell, layer)
    };
    static LateSources lateSources(PopulationVector& sources);
    // Whether the tip's walk up the tree meets the split of a late source.
    bool descendsFromLateSource(const TNode* tip, const LateSources& late) const;
    // `mutations`: the locus's mutations on the branch above the node.
    void newick(std::string& out, const TNode* node, const TNode* parent, int kind, int locus, int mutations) const;
    void deleteNodesFrom(int position);

    std::vector<TNode*> nodes;
};

}  // namespace tarnwick

#endif
