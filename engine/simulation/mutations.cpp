// Allelic states on a genealogy: Poisson mutations along every branch, or
// one SNP on a branch drawn by its length.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "simulation/tree.h"

namespace ombrecalc {

namespace {

// An index in 0 .. k - 1 from one draw of the generator.
int index_below(int k, long* seed) {
    // The product is cut to its whole part, so k = 4 and a draw of 0.6 give 2.4 and index 2.
    // Should the product reach k, the next line brings it back to k - 1. k must be at least 1,
    // since 0 would give -1.
    int i = static_cast<int>(k * ran3(seed));
    return i < k ? i : k - 1;
}

// States pair up as 0 with 1 and 2 with 3. The first draw falls below ratio for a change within
// the pair; otherwise a second draw picks either state of the other pair with equal chance. The
// number of draws used therefore depends on the outcome.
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

// The hit counts are shared by all nodes and only grow here: new sites start at 0 and existing
// counts stay. This has to run before mutate(), which indexes hits by site without a check.
void make_room_for_hits(int numSites) {
    while (TNode::hits.count() < numSites)
        if (TNode::hits.Add(0) == 0) array_detail::out_of_memory("TNode::add_mutations()");
}

// The states of a node that has no ancestor's to copy, before its own
// mutations: a random nucleotide per site under the nucleotide model, else 0.
void root_states(int* s, int sites, const Mut_Type& model, long* seed) {
    if (model == NUCLEOTIDE_MUTATION) {
        for (int j = 0; j < sites; ++j) s[j] = index_below(4, seed);
    } else if (sites > 0) {
        std::memset(s, 0, sizeof(int) * static_cast<std::size_t>(sites));
    }
}

// One mutation on the states s of a node: its site (in order while the
// genealogy has had fewer mutations than sites, when asked and the rates
// are equal), its hit and the new state.
void mutate(int* s, int sites, const Mut_Type& model, bool equalRates, bool orderedSites, double ratio,
            long* seed) {
    int site;
    if (equalRates) {
        // In ordered mode the running total is itself the next site and no draw is used. With 1000
        // sites, the first mutation hits site 0 and the thousandth site 999; from then on each
        // site is drawn.
        site = orderedSites && TNode::_tot_mut < sites ? static_cast<int>(TNode::_tot_mut) : index_below(sites, seed);
    } else {
        site = TNode::mut_rates.site_for(ran3(seed));
        // A result outside the sites goes to the last one, which keeps the indexing of hits and s
        // within bounds.
        if (site < 0 || site >= sites) site = sites - 1;
    }
    // The count is taken after the increment, so the first hit on a site is 1. The new-allele
    // model uses it as the state, which keeps 0 for the ancestral allele and gives each later hit
    // on that site a fresh number.
    long hit = ++TNode::hits[site];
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
    ++TNode::_tot_mut;
}

// The number of mutations on a branch of this length.
int branch_mutations(double length, double theta, long* seed) {
    long k = poidev(static_cast<float>(length * theta), seed);
    // A long can be wider than an int, so a larger count is capped before the conversion.
    return k > INT_MAX ? INT_MAX : static_cast<int>(k);
}

}  // namespace

// A vector of the right length is kept with its old contents, so callers must overwrite every
// entry. On failure the node is left with no states and zero sites, and the caller gets false.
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

// The two unnamed parameters are ignored and serve only to select this overload, in which equal
// rates draw every site at random from the first mutation on.
long TNode::add_mutations(const double& theta, long* seed, const int& numMut, const int& numSites,
                          const Mut_Type& model, const double& gammaA, const double& ratio, const double&, const int&) {
    return place_mutations(theta, seed, numMut, numSites, model, gammaA, ratio, false);
}

// Handles this node before its subtrees, and returns the mutations on the branches below it
// without its own numMut. A root given 2, with 3 and 1 on the branches to its two tips, returns 4.
long TNode::place_mutations(const double& theta, long* seed, const int& numMut, const int& numSites,
                            const Mut_Type& model, const double& gammaA, const double& ratio, bool orderedSites) {
    const int sites = numSites > 0 ? numSites : 0;
    if (!make_states(sites)) return 0;
    int* s = states->data;
    // The ancestor's states are final by now because a parent places all its mutations before
    // descending. They are copied only if they cover the same number of sites.
    if (ancestor != nullptr && ancestor->states != nullptr && ancestor->num_sites == sites) {
        if (sites > 0) std::memcpy(s, ancestor->states->data, sizeof(int) * static_cast<std::size_t>(sites));
    } else {
        root_states(s, sites, model, seed);
    }
    make_room_for_hits(sites);

    num_mut = numMut;
    const bool equalRates = std::fabs(gammaA) < 1e-7;
    for (int m = 0; m < numMut && sites > 0; ++m) mutate(s, sites, model, equalRates, orderedSites, ratio, seed);

    long below = 0;
    // The right branch's count is drawn after the whole left subtree is done.
    // TTree::add_mutations() reproduces this order of draws, so a change here must be made there
    // too.
    for (TNode* child : {left, right}) {
        if (child == nullptr) continue;
        int count = branch_mutations(time - child->time, theta, seed);
        below += count + child->place_mutations(theta, seed, count, numSites, model, gammaA, ratio, orderedSites);
    }
    return below;
}

bool TTree::number_links(int count) {
    const auto size = static_cast<std::size_t>(count);
    _left.resize(size);
    _right.resize(size);
    _up.resize(size);
    _time.resize(size);
    auto number = [&](const TNode* p, int& to) {
        if (p == nullptr) {
            to = -1;
            return true;
        }
        // std::less orders pointers even when they belong to different arrays, where a plain <
        // promises nothing.
        const std::less<const TNode*> before;
        if (before(p, nodes) || !before(p, nodes + count)) return false;
        to = static_cast<int>(p - nodes);
        return true;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const TNode& node = nodes[i];
        if (!number(node.left, _left[i]) || !number(node.right, _right[i]) || !number(node.ancestor, _up[i]))
            return false;
        _time[i] = node.time;
    }
    // Subtree sizes from the tips up, then the places from the root down:
    // a left child right after its parent, a right child after its
    // sibling's subtree. Nodes the root does not reach have no place.
    _size.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        int below = 1;
        for (int child : {_left[i], _right[i]}) {
            if (child < 0) continue;
            const auto c = static_cast<std::size_t>(child);
            // A child must have a lower number than its parent and point back to it. That is what
            // lets one ascending pass find each child's size already computed, and one descending
            // pass find each parent's place already set.
            if (c >= i || _up[c] != static_cast<int>(i)) return false;
            below += _size[c];
        }
        if (_left[i] >= 0 && _left[i] == _right[i]) return false;
        _size[i] = below;
    }
    _place.assign(size, -1);
    _place[size - 1] = 0;
    for (std::size_t i = size; i-- > 0;) {
        const int at = _place[i];
        if (at < 0) continue;
        const int left = _left[i], right = _right[i];
        const int leftSize = left >= 0 ? _size[static_cast<std::size_t>(left)] : 0;
        if (left >= 0) _place[static_cast<std::size_t>(left)] = at + 1;
        // With the parent at place 4 and a left subtree of 3 nodes, the left child gets place 5
        // and the right child place 8.
        if (right >= 0) _place[static_cast<std::size_t>(right)] = at + 1 + leftSize;
    }
    _walk.resize(static_cast<std::size_t>(_size[size - 1]));
    for (std::size_t i = 0; i < size; ++i) {
        const int at = _place[i];
        if (at < 0) continue;
        const int up = _up[i];
        Place& place = _walk[static_cast<std::size_t>(at)];
        place.parent = up >= 0 ? _place[static_cast<std::size_t>(up)] : -1;
        place.branch = up >= 0 ? _time[static_cast<std::size_t>(up)] - _time[i] : 0.0;
        place.mutations = 0;
    }
    return true;
}

long TTree::add_mutations(const double& theta, long* seed, const int& numMut, const int& numSites,
                          const Mut_Type& model, const double& gammaA, const double& ratio) {
    TNode* top = root();
    if (top == nullptr) return 0;
    const int count = 2 * sample_size - 1;
    // A top node with an ancestor may have to start from that ancestor's states, and links that
    // cannot be numbered have no places; both cases go to the recursive walk. number_links() draws
    // nothing, so the random sequence is still untouched.
    if (top->ancestor != nullptr || !number_links(count))
        return top->add_mutations(theta, seed, numMut, numSites, model, gammaA, ratio);
    const int sites = numSites > 0 ? numSites : 0;
    const auto width = static_cast<std::size_t>(sites);
    const bool equalRates = std::fabs(gammaA) < 1e-7;
    make_room_for_hits(sites);

    // The walk of place_mutations in its order, with the same draws: the
    // places in turn. A row of states is kept only for the root and the
    // nodes that mutate; the others share their parent's row.
    const std::size_t places = _walk.size();
    _rowAt.resize(places);
    _rows.resize(width);
    root_states(_rows.data(), sites, model, seed);
    int rows = 1;
    long below = 0;
    for (std::size_t at = 0; at < places; ++at) {
        Place& place = _walk[at];
        int mutations = numMut;
        int row = 0;
        if (at > 0) {
            mutations = branch_mutations(place.branch, theta, seed);
            below += mutations;
            // A parent's place comes before its children's, so its row is already settled.
            row = _rowAt[static_cast<std::size_t>(place.parent)];
        }
        place.mutations = mutations;
        if (mutations > 0 && sites > 0) {
            if (at > 0) {
                // Growing the vector can move its storage, so row addresses are computed only
                // after this. The new row starts as a copy of the parent's, which must stay
                // unchanged for other nodes sharing it. The root skips this step and mutates row 0
                // directly.
                _rows.resize(width * static_cast<std::size_t>(rows + 1));
                std::memcpy(_rows.data() + width * static_cast<std::size_t>(rows),
                            _rows.data() + width * static_cast<std::size_t>(row), sizeof(int) * width);
                row = rows++;
            }
            int* s = _rows.data() + width * static_cast<std::size_t>(row);
            for (int m = 0; m < mutations; ++m) mutate(s, sites, model, equalRates, true, ratio, seed);
        }
        _rowAt[at] = row;
    }

    // The states of every node walked, in node order.
    for (int i = count - 1; i >= 0; --i) {
        const int at = _place[static_cast<std::size_t>(i)];
        if (at < 0) continue;
        TNode& node = nodes[i];
        // A node whose states cannot be allocated is passed over, and the remaining nodes are
        // still filled.
        if (!node.make_states(sites)) continue;
        const int row = _rowAt[static_cast<std::size_t>(at)];
        if (sites > 0)
            std::memcpy(node.states->data, _rows.data() + width * static_cast<std::size_t>(row), sizeof(int) * width);
        node.num_mut = _walk[static_cast<std::size_t>(at)].mutations;
    }
    return below;
}

// Each parent decides its children's states: the chosen child gets 1 and passes it to its whole
// subtree. If the left child is chosen, the right one gets sibling instead of state; if the right
// is chosen, the left keeps state.
void TNode::new_Add_SNP_Mutation(int site, TNode* chosen, int state, int sibling) {
    if (!make_states(1)) return;
    states->data[0] = state;
    if (left != nullptr) left->new_Add_SNP_Mutation(site, chosen, left == chosen ? 1 : state, sibling);
    if (right != nullptr)
        right->new_Add_SNP_Mutation(site, chosen, right == chosen ? 1 : (left == chosen ? sibling : state), sibling);
}

TNode* TTree::getRootNodeForMutation(int, double minFreq) {
    // The candidates and weights are built once and reused while the list is not empty, whatever
    // minFreq a later call passes. Both lists must be flushed together before another genealogy or
    // threshold, and num_desc must be counted before they are built.
    if (matchingNodes.count() == 0) {
        const long n = sample_size;
        if (!matchingNodes.Reserve(2 * n)) array_detail::out_of_memory("TTree::getRootNodeForMutation()");
        if (nodeWeights.capacity() < 2 * n - 1) nodeWeights.Reallocate(static_cast<int>(2 * n - 1));
        double total = 0.0;
        if (root() != nullptr) getListofMatchingNodesNoRec(root(), matchingNodes, nodeWeights, total, minFreq);
        if (total != 0.0)
            for (long i = 0; i < nodeWeights.count(); ++i) nodeWeights[i] /= total;
        if (matchingNodes.count() == 0) {
            // One draw is spent here as well, so a call advances the generator equally whether or
            // not a node qualifies.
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
        // With weights 0, 0.2, 0.3 and 0.5, a draw of 0.4 passes the sums 0 and 0.2 and stops at
        // 0.5, the third node. If the root alone qualifies, its weight of 0 lets any positive draw
        // run through to the null return.
        if (u <= sum) return matchingNodes[i];
    }
    return nullptr;
}

void TTree::getListofMatchingNodesNoRec(TNode* start, MY_TIArrayAsVector<TNode>& list,
                                        MY_TArrayAsVector<double>& weights, double& total, double minFreq) {
    const double n = sample_size;
    // The loop follows right links and recurses only into left subtrees, with the left one
    // finished first, so nodes are listed in preorder.
    for (TNode* node = start; node != nullptr; node = node->right) {
        // With 10 tips and minFreq 0.25, a node above 3 tips qualifies and one above 2 does not.
        // The search goes on below a node either way.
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
