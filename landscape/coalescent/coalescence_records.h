#ifndef TARNWICK_COALESCENCE_RECORDS_H
#define TARNWICK_COALESCENCE_RECORDS_H

#include <vector>

namespace tarnwick {

class TNode;

// A lineage of the multiple coalescence step with the parent it drew and
// its place in the deme's list of lineages.
struct TDescNode {
    int parent = -1;
    TNode* node = nullptr;
    int place = -1;
};
using DescNodeVect = std::vector<TDescNode>;

// Sorts the records by parent, ascending, as the multiple step always has:
// the first record with the smallest parent goes first, then records 1 .. n
// - 1 by a one-based heap sort (heapSort). Records of equal parents end up
// side by side in the order this gives, which the trees
// depend on: a stable or other sort gives other trees.
void sortByParent(DescNodeVect& records);

}  // namespace tarnwick

#endif
