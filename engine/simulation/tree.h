#ifndef OMBRECALC_TREE_H
#define OMBRECALC_TREE_H

#include <memory>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "simulation/gamma_rates.h"

namespace ombrecalc {

// The allelic states of one node, one int per simulated site.
class myVectInt {
public:
    // n ints, not initialised; no storage (size 0) when they cannot be had.
    explicit myVectInt(const int& n);
    ~myVectInt() { delete[] data; }
    myVectInt(const myVectInt&) = delete;
    // The other's values, reallocating first when the sizes differ.
    myVectInt& operator=(const myVectInt& other);

    int* data = nullptr;
    int size = 0;
};

// One node of a simulated genealogy. Time runs backwards: tips have time 0.
class TNode {
public:
    // Time 0, no links, no states, freq 1, distinct; id = ++node_count.
    TNode();
    ~TNode() { delete states; }
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    // Tips below the node: num_desc, desc_left and desc_right of every
    // internal node of the subtree are set; a tip returns 1 and keeps 0.
    int count_desc();

    // Gives this node its ancestor's states (the root: a random nucleotide
    // per site under the nucleotide model, else 0), applies numMut mutations
    // to them and recurses into the children with Poisson counts of mean
    // branch length x theta. With equal rates (|gammaA| < 1e-7) the first
    // numSites mutations of the genealogy go to the sites in order, later
    // ones to uniform sites; otherwise sites are drawn from mut_rates. Every
    // mutation counts in hits (grown to numSites entries when shorter) and
    // _tot_mut. Returns the mutations placed below this node; 0 when the
    // node's states cannot be had.
    long add_mutations(const double& theta, long* seed, const int& numMut, const int& numSites, const Mut_Type& model,
                       const double& gammaA, const double& ratio);
    // The form of the simulated loci: with equal rates every mutation draws
    // its site uniformly, the first ones included. The stepwise model takes
    // one-step changes; step and range must be 0.
    long add_mutations(const double& theta, long* seed, const int& numMut, const int& numSites, const Mut_Type& model,
                       const double& gammaA, const double& ratio, const double& step, const int& range);

    // One-site states of the subtree: this node gets `state`, a child that
    // is `chosen` and everything below it 1, the right sibling of a chosen
    // left child `sibling`, the rest its parent's state.
    void new_Add_SNP_Mutation(int site, TNode* chosen, int state, int sibling);

    double time = 0.0;
    TNode* left = nullptr;
    TNode* right = nullptr;
    TNode* ancestor = nullptr;
    int num_desc = 0;
    myVectInt* states = nullptr;
    int num_sites = 0;
    long num_mut = 0;
    int id = 0;
    bool is_distinct = true;
    int freq = 1;
    int desc_left = 0;
    int desc_right = 0;

    // Mutation state of the genealogy being worked on, shared by the whole
    // process: hits per site, site rates, mutations so far, node numbers.
    static MY_TArrayAsVector<long> hits;
    static GammaRates mut_rates;
    static long _tot_mut;
    static int node_count;

private:
    long place_mutations(const double& theta, long* seed, const int& numMut, const int& numSites, const Mut_Type& model,
                         const double& gammaA, const double& ratio, bool orderedSites);
    bool make_states(int numSites);
};

// The lineages of a genealogy under construction: pointers to the first
// `size` nodes of a tree, whose times and child links are cleared.
class TListNode {
public:
    TListNode(int size, TNode* nodes);
    ~TListNode() = default;
    TListNode(const TListNode&) = delete;
    TListNode& operator=(const TListNode&) = delete;

    int size = 0;
    std::vector<TNode*> list;
};

// The coalescent genealogy of the genes of one simulated sample: 2n - 1
// nodes, the n tips first, the internal nodes in order of creation, the
// root last. Built any number of times over one allocation; the nodes'
// state vectors survive from one build to the next.
class TTree {
public:
    // Empty: no nodes, every number 0.
    TTree();
    ~TTree();
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    // 2n - 1 fresh nodes for n tips (sample_size and num_lineages n); 1, or
    // 0 without nodes when n < 1 or the storage cannot be had.
    int allocate_tree(const int& n);
    // A Kingman genealogy of the sample_size tips: all coalescence times
    // first, then the pairs. 0 when sample_size passes the allocation.
    int build_tree();
    // The genealogy of a deme that, until time T backwards, is one of
    // infinitely many islands exchanging genes at rate M; at T every
    // emigrated lineage comes back and the rest coalesce in one population.
    int build_tree_range_exp(const double& T, const double& M);
    // Internal nodes older than f get time (t - f) h + f.
    int bottleneck(double f, double h);
    // Internal node times multiplied by N.
    int scale_to_num_generations(const long& N);
    // The first tip of each haplotype (identical state vectors) keeps
    // is_distinct and gets the haplotype's count in freq; the others lose
    // is_distinct. Over all tips, or the tips first .. first + count - 1.
    int compute_hapl_freq();
    int compute_hapl_freq(int first, int count);

    // The root (index 2n - 2), or null for an empty tree.
    TNode* root() const { return nodes != nullptr && sample_size > 0 ? &nodes[2 * sample_size - 2] : nullptr; }
    // Nodes allocated for this many tips.
    int allocated_tips() const { return _allocated; }

    // The branch that receives a SNP, drawn with probability proportional to
    // its length among the nodes above at least minFreq x n tips (count_desc
    // must have run). The candidates are listed on the first call of a
    // genealogy (matchingNodes empty) and reused afterwards. Null when no
    // branch is drawn.
    TNode* getRootNodeForMutation(int, double minFreq);
    // Appends the qualifying nodes of the subtree in preorder with their
    // branch lengths and adds the lengths to total.
    void getListofMatchingNodesNoRec(TNode* start, MY_TIArrayAsVector<TNode>& list, MY_TArrayAsVector<double>& weights,
                                     double& total, double minFreq);

    int sample_size = 0;
    TNode* nodes = nullptr;

    // The structured coalescent's demes.
    double mig_rate = 0.0;
    double num_demes = 0.0;
    double num_samples = 0.0;
    double deme_size = 0.0;
    std::vector<int> deme_lineages;
    std::vector<int> active_demes;
    int num_active_demes = 0;
    std::vector<std::unique_ptr<MY_TIArrayAsVector<TNode>>> deme_lists;
    int num_lineages = 0;
    double coal_rate_total = 0.0;
    double mig_rate_total = 0.0;
    std::vector<double> deme_pairs;
    int num_groups = 0;
    int demes_per_group = 0;
    std::vector<std::vector<int>> group_demes;

    // The SNP candidates of the current genealogy and their weights.
    static MY_TIArrayAsVector<TNode> matchingNodes;
    static MY_TArrayAsVector<double> nodeWeights;

private:
    void join(std::vector<TNode*>& list, int lineages, TNode* parent);

    int _allocated = 0;
};

}  // namespace ombrecalc

#endif
