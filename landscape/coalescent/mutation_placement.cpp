/*
 * Places one pass of mutations on the gene tree, locus by locus, from each locus's own root. An
 * SNP locus gets one mutated node, chosen by frequency; the other types draw mutations branch by
 * branch. Hit counts, totals and candidate caches are shared, so they are cleared first. SNP loci
 * add nothing to the returned count.
 */
#include "coalescent/coalescent_state.h"
#include "coalescent/deme_collection.h"

namespace tarnwick {

int TDemeCollection::sprinkleMutations(int& loci, TIntVect* types, float& shape, float&, float&,
                                       float& transitionFraction, int&) {
    static long seed = 1;
    // Sized to this pass's loci, so that the loci hit count only them.
    TNode::hits.assign(loci > 0 ? loci : 0, 0);
    geneTree.countDescendants(RecombinationActive);
    TTree::emptyMutationCaches();
    double cachedFrequency = 0.0;
    numMutations = 0;
    TNode::_tot_mut = 0.0;
    // A list shorter than the loci reads as 0, which means no bounds for the range and single
    // steps for the geometric parameter.
    const auto at = [](const TRecRateArray& values, int l) {
        return l < static_cast<int>(values.size()) ? values[l] : 0.0;
    };
    for (int l = 0; l < numLoci && l < loci; ++l) {
        const int type = types && l < static_cast<int>(types->size()) ? (*types)[l] : Microsat;
        TNode* root = l < static_cast<int>(geneTree.locusRoots.size()) ? geneTree.locusRoots[l] : nullptr;
        if (root == nullptr) continue;
        const double rate = at(mutationRates, l);
        const double geometric = at(geometricParams, l);
        const int range = static_cast<int>(at(rangeConstraints, l));
        if (type == SNP) {
            const double minFrequency = at(snpMinFrequencies, blockOfLocus(l));
            // Candidates carry over only between loci of equal minimum frequency; with
            // recombination the loci can have different trees.
            if (RecombinationActive || minFrequency != cachedFrequency) TTree::emptyMutationCaches();
            cachedFrequency = minFrequency;
            TNode* mutated = geneTree.getRootNodeForMutation(l, minFrequency, RecombinationActive);
            int mode = 0;
            if (mutated == nullptr) {
                // No branch reaches the minimum frequency: any branch, with
                // the locus marked; the candidates kept are those of
                // frequency 0 from now on.
                TTree::emptyMutationCaches();
                // A later locus with minimum 0.1 then differs from 0 and searches afresh.
                cachedFrequency = 0.0;
                mutated = geneTree.getRootNodeForMutation(l, 0.0, RecombinationActive);
                mode = 2;
            }
            root->new_Add_SNP_Mutation(l, mutated, mode, mode, loci);
            continue;
        }
        numMutations += root->mutateLineage(&seed, 0, l, loci, type, rate, geometric, shape, transitionFraction,
                                            range, nullptr);
    }
    return numMutations;
}

}  // namespace tarnwick
