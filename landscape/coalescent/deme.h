#ifndef TARNWICK_DEME_H
#define TARNWICK_DEME_H

#include <iosfwd>
#include <string>
#include <vector>

#include "coalescent/node.h"
#include "coalescent/simple_chain.h"
#include "world/my_string.h"
#include "world/time_sto.h"

namespace tarnwick {

class cell;
class StateOfDemes;
class TTree;

// The simulated data of one chromosome of a deme's sample: one allelic-state
// text per sampled gene copy.
struct TLocus {
    TLocus() = default;
    explicit TLocus(int genes) : numGenes(genes) { texts.reserve(genes > 0 ? genes : 0); }
    std::vector<std::string> texts;
    int numGenes = 0;
};
using TLocusArray = std::vector<TLocus>;

// One population (layer) of one cell during the backward phase: its size at
// the generation read, the lineages in it now, those that started in it
// (its samples) and those that moved in during the current generation. The
// deme lists point to nodes that the gene tree owns. Every draw continues
// the program's one random sequence (seed holds 1).
class TDeme {
public:
    // The stored counts of the deme's cell and layer that one generation's
    // step reads: its size, the immigrants from the four neighbours and the
    // size a generation further back (generation 0 below it).
    struct StoredCounts {
        int size = 0;
        int north = 0, south = 0, east = 0, west = 0;
        int sizeBefore = 0;
        // False when the store holds no long-distance pair at all: the
        // deme's lists are then not looked up.
        bool longDistance = true;
    };
    // A sample deme, made when its first sample (n gene copies) is placed.
    TDeme(cell* c, const my_string& name, const int& n, const int& layer);
    // A deme reached during the backward phase, sized from the stored
    // history at HistoryGeneration.
    TDeme(cell* c, int n, const int& layer);
    TDeme(const TDeme&) = delete;
    TDeme& operator=(const TDeme&) = delete;

    int size = 0;
    int sampleSize = 0;
    int curNumLineages = 0;
    int numIncoming = 0;
    // 1/size as a float, 0 for size 0.
    float invSize = 0;
    long seed = 1;
    // The cell's number (demeIndex).
    int demeNumber = 0;
    int layer = 0;
    // Sample deme: its place among the sample demes; reached deme: its
    // demeNumber once active.
    int label = 0;

    // From here to the neighbours' numbers, the fields each generation's
    // step of the walk reads, together in the deme's first lines.
private:
    // Where the stored counts of the deme's own layer lie when the history
    // store keeps its four immigrant series side by side (north first): the
    // walk reads them, and the sizes, from there without going through the
    // history.
    bool ownCountsTogether = false;

public:
    cell* demeCell;
    StateOfDemes* history;

private:
    TimeStoFull::Layout ownImmigrants, ownSizes;
    // The cell's neighbours north, south, east and west (null where none)
    // and their numbers: a move there reads neither this cell nor theirs.
    cell* neighbours[4] = {};
    int neighbourNumbers[4] = {};

public:
    TISimpleChain<TNode> lineages;
    TISimpleChain<TNode> sampledLineages;
    TISimpleChain<TNode> incomingLineages;
    TLocusArray loci;
    int extraSamples = 0;
    std::vector<int> samples;
    // [0] the name the deme was made with, [1 + j] the name of sample j.
    std::vector<my_string> sampleNames;

    // Sets size and invSize together.
    void setSize(int n) {
        size = n;
        invSize = n != 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    }

    // Takes sampleSize tips from rank firstRank of the tree's node list as
    // its lineages and sampled lineages, giving them its label, cell and
    // layer. 1.
    int attachSampledLineages(TTree& tree, int firstRank, const int& cellIndex, const int& layer);
    // Back to the sampled lineages, each with fresh loci and no states.
    void resetLineages();
    void clearLoci() { loci.clear(); }
    // The lineage at rank into the deme of target and targetLayer (made when
    // missing), queued there until the generation ends.
    void moveLineageTo(const int& rank, cell* target, const int& targetLayer);
    // The same with the target's number (its demeIndex) known.
    void moveLineageTo(const int& rank, cell* target, int targetNumber, const int& targetLayer);
    void receiveLineage(TNode* node);
    void mergeIncomingLineages();

    // One generation of coalescence. The one-pair step joins at most one
    // pair, with probability k(k - 1) / 2N; the multiple step lets every
    // lineage draw its parent among the N individuals and joins those that
    // drew the same. time: generations walked; generation: the forward
    // generation, the new nodes' first record. Each gives the pairs joined.
    int coalesce_curNumLineages(const int& time, const int& generation, TTree& tree);
    int coalesce_curNumLineagesMulti(const int& time, const int& generation, TTree& tree);
    // One generation of recombination: each lineage whose span's rates add
    // up to R recombines with probability R, at a breakpoint drawn in
    // proportion to the rates, into two products that take its place (the
    // first) and join the end of the list (the second). Gives the lineages
    // added. Lineages appended by this pass are visited too.
    int recombination_per_lineage(const int& time, TTree& tree);

    // The allelic-state texts of the sampled lineages for the chromosome
    // just simulated, one per gene copy, appended to `loci`: DNA letters
    // run together, SNP digits and microsatellite values (+ 500) are each
    // followed by a blank, RFLP digits by a blank only where the type
    // changes after them.
    void storeChromosomeText(const TIntVect& dataTypes);
    // The data lines of sample positionInDeme (sampleIndex among all
    // samples, from 0) of the deme: a label, then each stored chromosome's
    // text and a tab; with genotypic data every odd row is the second gene
    // copy of the individual above and has no label.
    void writeSampleData(std::ostream& out, int& sampleIndex, int& dataType, int& genotypic, int& positionInDeme,
                         int& sampleSize);
    // A NEXUS matrix row for each sampled lineage with states: the name
    // serial "." sample deme + 1, as the Newick tips are named, then the
    // states by the type of each locus.
    void writeNexusRows(std::ostream& out, const TIntVect& dataTypes);

    // One generation of migration: each lineage whose parent was an
    // immigrant moves to where the immigrant came from, drawn without
    // replacement among the stored immigrants of HistoryGeneration; when the
    // cell held nobody a generation further back, the lineages left are
    // spread over occupied cells nearby.
    void implementMigration(const int& layer);
    // The same with the counts of HistoryGeneration read before.
    void implementMigration(const int& layer, const StoredCounts& counts);
    void Move_Genes_If_NextSize_Equal_Zero(const int& layer);
    // Below generation 0 with several sources: each lineage goes to another
    // active deme with the source's migration rate.
    void implementMultiOriginMigration(const int& generation, const float& rate, const int& ownPosition);
    // Every lineage into the deme of target and targetLayer.
    void moveAllLineagesTo(cell* target, const int& generation, const int& targetLayer);

    StoredCounts readStoredCounts(int generation, int layerOfEntry) const;
    // Has those counts fetched, to be read soon.
    void prefetchStoredCounts(int generation, int layerOfEntry) const;

private:
    void findOwnCounts();
    void findNeighbours();
    // A lineage already taken out of `lineages` into the deme of target and
    // targetLayer (made when missing), as moveLineageTo.
    void sendLineage(TNode* node, cell* target, int targetNumber, int targetLayer);

    // The new common ancestor of a and b in the deme (a left, b right),
    // which takes their places in `lineages` through `replace`.
    template <class Replace>
    TNode* join(TNode* a, TNode* b, const int& time, const int& generation, TTree& tree, Replace replace);
    // Records a move on the node when the run keeps migration records (two
    // populations and PropFile not 0).
    void recordMove(TNode* node, int deme, int generation, int layer) const;
};

}  // namespace tarnwick

#endif
