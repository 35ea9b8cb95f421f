#ifndef TARNWICK_DEME_COLLECTION_H
#define TARNWICK_DEME_COLLECTION_H

#include "coalescent/tree.h"

namespace tarnwick {

// The demes and lineages of a genetic simulation, with their gene tree. The
// World makes it empty with itself and destroys it with itself.
class TDemeCollection {
public:
    TDemeCollection() = default;
    TDemeCollection(const TDemeCollection&) = delete;
    TDemeCollection& operator=(const TDemeCollection&) = delete;

    TTree& tree() { return geneTree; }

private:
    TTree geneTree;
};

}  // namespace tarnwick

#endif
