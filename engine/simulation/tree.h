#ifndef OMBRECALC_TREE_H
#define OMBRECALC_TREE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/my_array_as_vector.h"
#include "simulation/gamma_rates.h"

namespace ombrecalc {

class Samples;
class Structure;

// How the demes of a structured genealogy exchange migrants: the island
// model, every deme (of a group) reached alike.
enum migrationModel { ISLAND_MODEL = 0 };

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
    friend class TTree;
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
    // The root's add_mutations (the first mutations on the sites in order):
    // the same draws in the same order and the same states, counts and
    // hits. The genealogy's links are read once in node order and laid out
    // in the walk's order, so that the walk reads them in turn rather than
    // chasing them node by node over memory, and every node's states are
    // written once in node order. The root's own walk when the genealogy
    // is not one of this tree's builds (a link outside its nodes, a child
    // after its parent, the root with an ancestor).
    long add_mutations(const double& theta, long* seed, const int& numMut, const int& numSites,
                       const Mut_Type& model, const double& gammaA, const double& ratio);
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

    // The structured coalescent of samples placed in demes of N = 1000
    // genes, times in units of N generations: within a deme each pair of
    // lineages coalesces at rate 1, each lineage migrates at rate m N.
    //
    // Deme arrays for n island demes, or for G groups of D demes (group g
    // holding demes g D .. g D + D - 1), all empty; nothing for 0 demes. 1,
    // or 0 when there are none.
    int createDemes(migrationModel model, const int& n);
    int createDemes(migrationModel model, int D, int G);
    // Nodes for every gene copy of the samples, each sample in its own
    // random deme (with fewer demes than samples, num_demes becomes the
    // samples + 20), its copies the next tips in data order. The
    // hierarchical form puts each structure group in its own random model
    // group, its samples in distinct random demes of it, members in order;
    // it needs at most G groups of at most D samples.
    void createInitialNodes(Samples& samples);
    void createInitialNodes(const Structure& structure, int D, int G);
    // A genealogy of the samples in d island demes whose FST is F: migration
    // rate m = (1/F - 1)(d - 1) / (2 N d), d after placing the samples. 0
    // without simulating when d or F is 0, or when the rates give no
    // process (F outside (0, 1)).
    int build_tree_struct_pop(Samples& samples, const double& unused, const double& F, int d);
    // A genealogy of the structure's samples in G groups of D demes whose
    // FST and FCT are the targets, with the within- and between-group rates
    // of hierarchical_rates. 0 when the rates give no process.
    int build_tree_struct_pop(Samples& samples, const Structure& structure, const double& unused, const double& FST,
                              const double& FCT, int D, int G);
    // The migration rates per gene per generation, within (mW) and between
    // groups (mB), for which G groups of D demes of N genes have the given
    // FST and FCT.
    static void hierarchical_rates(double FST, double FCT, int D, int G, double N, double& mW, double& mB);
    // One event: a coalescence at time t in a deme drawn by its number of
    // pairs; a migrant drawn among all lineages moving to another deme (of
    // its group, or of another group).
    void coalesceWithinAPop(const double& time);
    void sendMigrant();
    void sendMigrant2Levels(int D, int G, double mW, double mB);
    // Every deme emptied (the nodes stay), ready for the next genealogy.
    void cleanDemes();

    int sample_size = 0;
    TNode* nodes = nullptr;

    // The structured coalescent's demes.
    double mig_rate = 0.0;
    double num_demes = 0.0;
    double num_samples = 0.0;
    double deme_size = 0.0;
    std::vector<int> deme_lineages;
    // The demes that hold lineages, in the order they came to hold them (a
    // deme left empty gives its place to the last one).
    std::vector<int> active_demes;
    int num_active_demes = 0;
    // The lineages of each deme: the first deme_lineages[d] entries.
    std::vector<std::vector<TNode*>> deme_lists;
    int num_lineages = 0;
    double coal_rate_total = 0.0;
    double mig_rate_total = 0.0;
    std::vector<double> deme_pairs;
    int num_groups = 0;
    int demes_per_group = 0;
    // Coalescences and migrations of the last structured genealogy.
    long events = 0;
    std::vector<std::vector<int>> group_demes;

    // The SNP candidates of the current genealogy and their weights.
    static MY_TIArrayAsVector<TNode> matchingNodes;
    static MY_TArrayAsVector<double> nodeWeights;

private:
    void join(std::vector<TNode*>& list, int lineages, TNode* parent);

    // Sums over the positions of active_demes (pairs and lineages), so that
    // the deme a draw picks is found in logarithmic time; the sums are of
    // whole numbers, so the search picks what a walk in list order would.
    class PositionSums {
    public:
        void reset(int n);
        void add(int position, std::int64_t delta);
        // The first position whose running sum is >= t (t > 0), or whose
        // running sum is positive (t <= 0).
        int first_reaching(double t) const;
        // The first position whose running sum exceeds i, and the sum of
        // the positions before it.
        int first_above(std::int64_t i, std::int64_t& before) const;

    private:
        std::vector<std::int64_t> _tree;
        int _n = 0;
        int _top = 0;
    };

    // The nodes 0 .. count - 1 by number, and their order in the walk of
    // place_mutations (root first, then the left subtree, then the right
    // one); false when a link points outside them, a child's ancestor is
    // not the node that holds it, or a child does not come before its
    // parent (as in the builds here).
    bool number_links(int count);

    // Nodes for n tips: the allocation of the last genealogy when it had n,
    // its links and times cleared.
    int nodes_for(int n);
    // Tips first .. first + n - 1 into deme d, which joins the active demes.
    void fill_deme(int d, int first, int n);
    // The event loop over the current rates with the migration step given.
    template <class Migration>
    int run_events(Migration migrate);
    // A lineage drawn uniformly (one draw): its deme, and the lineage
    // removed from it, the last of the deme taking its place.
    TNode* take_migrant(int& from);
    // The migrant into deme e; the sums and rates updated.
    void settle_migrant(TNode* migrant, int from, int e);
    // The pairs of deme d after its count changed.
    void recount(int d);
    void activate(int d);
    void deactivate(int d);

    int _allocated = 0;
    // The genealogy by node numbers, -1 for no node: each node's parent,
    // children and time, the size of its subtree and its place in the
    // walk; the lineages of a build.
    std::vector<int> _up, _left, _right, _size, _place, _lineages;
    std::vector<double> _time;
    // The walk, place by place: the parent's place and the branch above,
    // then the mutations on it; each place's row of states, and the rows
    // (the root's and those of the nodes that mutated, numSites each).
    struct Place {
        int parent, mutations;
        double branch;
    };
    std::vector<Place> _walk;
    std::vector<int> _rowAt, _rows;
    std::vector<int> _position;  // of each deme in active_demes, -1 when inactive
    PositionSums _pair_sums;
    PositionSums _lineage_sums;
};

}  // namespace ombrecalc

#endif
