#ifndef TARNWICK_TREE_H
#define TARNWICK_TREE_H

namespace tarnwick {

// The gene tree of a genetic simulation on the landscape; built backwards
// over the stored demography. Made empty, with no nodes.
class TTree {
public:
    TTree() = default;
    TTree(const TTree&) = delete;
    TTree& operator=(const TTree&) = delete;
};

}  // namespace tarnwick

#endif
