// Coalescent simulations of a sample: the null distributions of the
// neutrality tests and the bootstraps of the mismatch fits.
#include "foundation/errors.h"
#include "samples/pop_genetics.h"

namespace ombrecalc {

namespace {

// These counters are static in TNode, shared by all genealogies, so each simulation has to start
// by zeroing them.
void reset_counters() {
    TNode::node_count = 0;
    TNode::_tot_mut = 0;
}

// The tips of the genealogy: this many gene copies, nodes allocated for them.
bool prepare_tips(TTree& tree, double sampleSize) {
    // The cast drops any fraction: a sampleSize of 20.7 simulates 20 tips, and 0.9 is refused.
    int n = static_cast<int>(sampleSize);
    if (n < 1) return false;
    // Nodes are allocated only when the tree is too small; a larger tree is reused, with
    // sample_size telling how many tips count.
    if (tree.allocated_tips() < n && tree.allocate_tree(n) == 0) return false;
    tree.sample_size = n;
    return true;
}

}  // namespace

int PopGenetics::simulate_sample(const double& theta, const int& L, const Mut_Type& model, const double& a,
                                 const double& h, const double& l, const double& ratio) {
    reset_counters();
    if (!prepare_tips(tree, sampleSize)) return 1;
    tree.build_tree();
    // Zeroed again so that mutations are placed from clean counters, whatever building the tree
    // left in them.
    reset_counters();
    sprinkle_mutations(theta, L, model, a, h, l, ratio);
    return 1;
}

int PopGenetics::build_tree_fast_one_pop(double t, double s, const int& N) {
    reset_counters();
    if (!prepare_tips(tree, sampleSize)) return 0;
    tree.build_tree();
    // Compression precedes scaling because t is in the unscaled units of the node times; after
    // scaling, the two could not be compared.
    tree.bottleneck(t, s);
    tree.scale_to_num_generations(N);
    return 1;
}

int PopGenetics::simulate_sample_exp(const double& theta, const int& L, const Mut_Type& model, const double& a,
                                     const double& h, const double& l, const double& ratio, double t, double s, int N) {
    // A result of 0 means no genealogy was prepared, so no mutations are placed.
    if (build_tree_fast_one_pop(t, s, N)) sprinkle_mutations(theta, L, model, a, h, l, ratio);
    return 1;
}

int PopGenetics::simulate_range_exp(const double& theta, const int& L, const Mut_Type& model, const double& a,
                                    const double& h, const double& l, const double& ratio, double T, double M, int N) {
    reset_counters();
    if (!prepare_tips(tree, sampleSize)) return 1;
    tree.build_tree_range_exp(T, M);
    tree.scale_to_num_generations(N);
    sprinkle_mutations(theta, L, model, a, h, l, ratio);
    return 1;
}

void PopGenetics::sprinkle_mutations(const double& theta, const int& L, const Mut_Type& model, const double& a,
                                     const double& h, const double& l, const double& ratio) {
    TNode* root = tree.root();
    if (root == nullptr || L < 0) {
        numMutations = 0;
        return;
    }
    MY_TArrayAsVector<long>& hits = TNode::hits;
    // A filled list of another length is refused, not resized: 300 entries with L = 500 places
    // nothing. The list must be flushed before L changes.
    if (hits.count() > 0 && hits.count() != L) {
        E.error(WARNING, "PopGenetics::sprinkle_mutations()", 177);
        numMutations = 0;
        return;
    }
    if (hits.count() == L) {
        // Hits of the previous simulation would otherwise add to this one's.
        for (long j = 0; j < L; ++j) hits[j] = 0;
    } else {
        // Reached only with an empty list and L above 0, so the zeros added make exactly L
        // entries.
        hits.Reallocate(L);
        for (long j = 0; j < L; ++j) hits.Add(0);
    }
    if (a != 0.0) {
        if (TNode::mut_rates.has_rates())
            TNode::mut_rates.get_new_rates(L, a, h, l);
        else
            TNode::mut_rates.build(L, a, h, l);
    }
    long seed = 1;
    long placed = tree.add_mutations(theta, &seed, 0, L, model, a, ratio);
    // The total is capped at the largest 32-bit int, so 3000000000 becomes 2147483647 instead of
    // wrapping.
    numMutations = placed > 2147483647L ? 2147483647 : static_cast<int>(placed);
}

}  // namespace ombrecalc
