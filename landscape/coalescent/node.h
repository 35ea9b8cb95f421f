#ifndef TARNWICK_NODE_H
#define TARNWICK_NODE_H

#include <cstdlib>
#include <vector>

namespace tarnwick {

using TIntVect = std::vector<int>;
using TFloatVect = std::vector<float>;
using TRecRateArray = std::vector<double>;

// Data-type codes of a locus.
enum DataType { Microsat = 0, RFLP = 1, DNA = 2, Standard = 3, SNP = 4 };

// One node of a gene tree: a sampled gene copy (a tip) or the common
// ancestor that a coalescence made. A new node takes the next NodeCounter
// value as its serial number and spans every locus of the current
// chromosome (NumLoci); deleting it lowers NodeCounter again, so the nodes
// of a tree are numbered by their place in its node list.
class TNode {
public:
    TNode();
    virtual ~TNode();
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    // Tip: the cell number and layer of its sample deme.
    int startCell = 0;
    int startLayer = 0;
    // Tip: its sample deme's layer; coalescence node: the layer of the deme
    // where it arose, with two layers only; -1 at creation.
    int currentLayer = -1;
    // Tip: its sample deme's label; a locus's common ancestor: the label of
    // the deme where it arose; -1 at creation.
    int demeLabel = -1;
    // Generations walked back when the node arose; 0 for tips.
    int time = 0;
    // Entries of states, written by the mutation routines.
    int numLoci = 0;
    // Per locus, the mutations the last pass put on the branch above the
    // node. The loci of a chromosome share nodes, so one count per node
    // would show only the last locus's pass in every locus's tree.
    TIntVect numMutations;
    int mutationsAt(int locus) const {
        return locus >= 0 && locus < static_cast<int>(numMutations.size()) ? numMutations[locus] : 0;
    }
    int serialNumber = 0;
    TNode* left = nullptr;
    TNode* right = nullptr;
    // Per locus, the sampled genes below the node (count_desc).
    TIntVect numDesc;
    TNode* ancestor = nullptr;
    // Per-locus allelic states; empty until a mutation routine reaches the
    // node.
    TIntVect states;
    int listIndex = 0;
    int isInternal = 0;
    long seed = 1;
    // Per locus, whether the lineage carries ancestral material there.
    std::vector<unsigned char> carriesLocus;
    bool carries(int locus) const {
        return locus >= 0 && locus < static_cast<int>(carriesLocus.size()) && carriesLocus[locus] != 0;
    }
    int firstLocus = 0;
    int lastLocus = 0;
    TNode* secondAncestor = nullptr;
    TNode* recombinationPartner = nullptr;
    double continuousTime = 0;
    // Sampled genes below the left and the right branch (count_desc).
    int leftCount = 0;
    int rightCount = 0;

    // The migration records: parallel lists of deme (cell) numbers,
    // forward generations and, with two layers, layers, in the order
    // recorded. A tip's first record is where the walk starts, a
    // coalescence node's where it arose; every later one a move.
    bool hasLocationLists() const { return locationLists; }
    int numRecords() const { return static_cast<int>(migrDemes.size()); }
    int recordDeme(int k) const { return migrDemes[k]; }
    int recordGeneration(int k) const { return migrGenerations[k]; }
    // -1 without a layer list.
    int recordLayer(int k) const { return k < static_cast<int>(migrLayers.size()) ? migrLayers[k] : -1; }

    // Fresh empty lists, the layer list only with two layers, each with room
    // for RecordsReserved records.
    void create_LocationVector();
    static constexpr int RecordsReserved = 100;
    // Appends a record and gives 1; without lists logs and gives 0.
    int Store_Node_Migration(const int& deme, const int& generation, const int& layer);
    // Empties the records, keeping the lists.
    void clearRecords();
    // NumLoci zero counts.
    void reset_numDesc();
    // The loci flags, counts and span of a fresh lineage of NumLoci loci.
    void resetLoci();

    // The node below this one along a branch (left or right) at which the
    // locus's tree continues: the first node that carries the locus and is a
    // tip or has both descendants carrying it. With `mutations`, adds the
    // locus's mutations of every node passed, that one included: those of
    // the whole branch of the locus's tree.
    TNode* locusChild(TNode* branch, int locus, int* mutations = nullptr) const;
    // Sampled genes below the node for the locus, kept in numDesc, with
    // those of each branch in leftCount and rightCount.
    int count_desc(const int& locus);

    // Puts numOnBranch mutations on the branch above the node at the locus,
    // then Poisson numbers on every branch below (mean: branch length x
    // rate), the root's state drawn for RFLP and DNA. Gives the number
    // placed in the subtree. shape is handed down and not used.
    int mutateLineage(long* seed, const int& numOnBranch, const int& locus, const int& numLoci,
                      const int& dataType, const double& rate, const double& geometricParam, double shape,
                      const float& transitionFraction, const int& range, TNode* parent);
    // Writes the SNP locus's states over the subtree: state here, 1 below
    // `mutated`'s branch, restoreState after it.
    int new_Add_SNP_Mutation(const int& locus, TNode* const& mutated, int state, int restoreState, int numLoci);

    // Mutations per locus of the current pass, which sizes it to its loci.
    static TIntVect hits;
    // The sum of the Poisson means of every branch the pass visited.
    static double _tot_mut;
    // The alleles a microsatellite of range constraint R (0: none) may take:
    // R repeats either side of the root's, as offsets from it.
    static int microsatLowerBound(int range) { return -std::abs(range); }
    static int microsatUpperBound(int range) { return std::abs(range); }
    // Loci of the current pass hit by at least one mutation.
    static int count_hit_loci();

private:
    // The state after one mutation of the type.
    int mutatedState(int s, long* seed, const int& dataType, const double& q, const float& transitionFraction,
                     const int& range) const;

    TIntVect migrDemes, migrGenerations, migrLayers;
    bool locationLists = false;
    bool layerList = false;
};

// A row of node pointers into a contiguous block of nodes that the caller
// owns.
class TListNode {
public:
    // Each node of the block gets time 0 and no descendants.
    TListNode(int size, TNode* block);
    virtual ~TListNode() = default;

    int size;
    std::vector<TNode*> nodes;
};

}  // namespace tarnwick

#endif
