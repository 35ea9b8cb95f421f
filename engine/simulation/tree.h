#ifndef OMBRECALC_TREE_H
#define OMBRECALC_TREE_H

#include "foundation/my_array_as_vector.h"

namespace ombrecalc {

// One node of a simulated genealogy.
class TNode {
public:
    // Mutation hits per site, shared by every node of the process.
    static MY_TArrayAsVector<long> hits;
};

// The coalescent genealogy of the genes of one simulated sample: 2n - 1
// nodes, the n tips first. Built empty; the coalescent fills it.
class TTree {
public:
    TTree() = default;
    ~TTree() { delete[] nodes; }
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;

    // The number of sampled genes; 0 for an empty tree.
    int sample_size = 0;
    TNode* nodes = nullptr;
};

}  // namespace ombrecalc

#endif
