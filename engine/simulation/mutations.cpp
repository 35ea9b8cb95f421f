// Allelic states on a genealogy: Poisson mutations along every branch, or
// one SNP on a branch drawn by its length.
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "simulation/tree.h"

namespace ombrecalc {

namespace {

// An index in 0 .. k - 1 from one draw of the generator.
int index_below(int k, long* seed) {
    int i = static_cast<int>(k * ran3(seed));
    return i < k ? i : k - 1;
}

int nucleotide_after(int s, double ratio, long* seed) {
    double u1 = ran3(seed);
    switch (s) {
    case 0:
        if (u1 < ratio) return 1;
        return ran3(seed) < 0.5 ? 2 : 3;
    case 1:
        if (u1 < ratio) return 0;
        return ran3(seed) < 0.5 ? 2 : 3;
    case 2:
        if (u1 < ratio) return 3;
        return ran3(seed) < 0.5 ? 0 : 1;
    case 3:
        if (u1 < ratio) return 2;
        return ran3(seed) < 0.5 ? 0 : 1;
    default:
        return s;
    }
}

void make_room_for_hits(int numSites) {
    while (TNode::hits.count() < numSites)
        if (TNode::hits.Add(0) == 0) array_detail::out_of_memory("TNode::add_mutations()");
}

}  // namespace

bool TNode::make_states(int numSites) {
    if (states != nullptr && states->size == numSites) {
        num_sites = numSites;
        return true;
    }
    delete states;
    states = new (std::nothrow) myVectInt(numSites);
    if (states == nullptr || states->size != (numSites > 0 ? numSites : 0)) {
        delete states;
        states = nullptr;
        num_sites = 0;
        E.error(MEMORY, "TNode::add_mutations()", 0);
        return false;
    }
    num_sites = numSites;
    return true;
}

long TNode::add_mutations(const double& theta, long* seed, const int& numMut, const int& numSites,
                          const Mut_Type& model, const double& gammaA, const double& ratio) {
    return place_mutations(theta, seed, numMut, numSites, model, gammaA, ratio, true);
}

long TNode::add_mutations(const double& theta, long* seed, const int& numMut, const int& numSites,
                          const Mut_Type& model, const double& gammaA, const double& ratio, const double&, const int&) {
    return place_mutations(theta, seed, numMut, numSites, model, gammaA, ratio, false);
}

long TNode::place_mutations(const double& theta, long* seed, const int& numMut, const int& numSites,
                            const Mut_Type& model, const double& gammaA, const double& ratio, bool orderedSites) {
    const int sites = numSites > 0 ? numSites : 0;
    if (!make_states(sites)) return 0;
    int* s = states->data;
    if (ancestor != nullptr && ancestor->states != nullptr && ancestor->num_sites == sites) {
        if (sites > 0) std::memcpy(s, ancestor->states->data, sizeof(int) * static_cast<std::size_t>(sites));
    } else if (model == NUCLEOTIDE_MUTATION) {
        for (int j = 0; j < sites; ++j) s[j] = index_below(4, seed);
    } else if (sites > 0) {
        std::memset(s, 0, sizeof(int) * static_cast<std::size_t>(sites));
    }
    make_room_for_hits(sites);

    num_mut = numMut;
    const bool equalRates = std::fabs(gammaA) < 1e-7;
    for (int m = 0; m < numMut && sites > 0; ++m) {
        int site;
        if (equalRates) {
            site = orderedSites && _tot_mut < sites ? static_cast<int>(_tot_mut) : index_below(sites, seed);
        } else {
            site = mut_rates.site_for(ran3(seed));
            if (site < 0 || site >= sites) site = sites - 1;
        }
        long hit = ++hits[site];
        int& state = s[site];
        switch (model) {
        case STEPWISE_MUTATION:
            state += ran3(seed) < 0.5 ? 1 : -1;
            break;
        case TWO_STATE_MUTATION:
            state = state == 0 ? 1 : 0;
            break;
        case NUCLEOTIDE_MUTATION:
            state = nucleotide_after(state, ratio, seed);
            break;
        case NEW_ALLELE_MUTATION:
            state = static_cast<int>(hit);
            break;
        }
        ++_tot_mut;
    }

    long below = 0;
    for (TNode* child : {left, right}) {
        if (child == nullptr) continue;
        long k = poidev(static_cast<float>((time - child->time) * theta), seed);
        int count = k > INT_MAX ? INT_MAX : static_cast<int>(k);
        below += count + child->place_mutations(theta, seed, count, numSites, model, gammaA, ratio, orderedSites);
    }
    return below;
}

void TNode::new_Add_SNP_Mutation(int site, TNode* chosen, int state, int sibling) {
    if (!make_states(1)) return;
    states->data[0] = state;
    if (left != nullptr) left->new_Add_SNP_Mutation(site, chosen, left == chosen ? 1 : state, sibling);
    if (right != nullptr)
        right->new_Add_SNP_Mutation(site, chosen, right == chosen ? 1 : (left == chosen ? sibling : state), sibling);
}

TNode* TTree::getRootNodeForMutation(int, double minFreq) {
    if (matchingNodes.count() == 0) {
        const long n = sample_size;
        if (!matchingNodes.Reserve(2 * n)) array_detail::out_of_memory("TTree::getRootNodeForMutation()");
        if (nodeWeights.capacity() < 2 * n - 1) nodeWeights.Reallocate(static_cast<int>(2 * n - 1));
        double total = 0.0;
        if (root() != nullptr) getListofMatchingNodesNoRec(root(), matchingNodes, nodeWeights, total, minFreq);
        if (total != 0.0)
            for (long i = 0; i < nodeWeights.count(); ++i) nodeWeights[i] /= total;
        if (matchingNodes.count() == 0) {
            long one = 1;
            ran3(&one);
            return nullptr;
        }
    }
    long one = 1;
    double u = ran3(&one);
    double sum = 0.0;
    for (long i = 0; i < matchingNodes.count(); ++i) {
        sum += nodeWeights[i];
        if (u <= sum) return matchingNodes[i];
    }
    return nullptr;
}

void TTree::getListofMatchingNodesNoRec(TNode* start, MY_TIArrayAsVector<TNode>& list,
                                        MY_TArrayAsVector<double>& weights, double& total, double minFreq) {
    const double n = sample_size;
    for (TNode* node = start; node != nullptr; node = node->right) {
        if (minFreq <= node->num_desc / n) {
            double w = node->ancestor != nullptr ? node->ancestor->time - node->time : 0.0;
            if (list.Add(node) == 0 || weights.Add(w) == 0)
                array_detail::out_of_memory("TTree::getListofMatchingNodesNoRec()");
            total += w;
        }
        if (node->left != nullptr) getListofMatchingNodesNoRec(node->left, list, weights, total, minFreq);
    }
}

}  // namespace ombrecalc
