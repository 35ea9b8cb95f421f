/*
 * Draws random genealogies backwards in time and works on the result in place. A tree of n tips
 * lives in one array of 2n - 1 nodes: tips first, then parents in the order they are made, so no
 * parent is younger than its children and the root is last. allocate_tree() has to succeed before
 * either builder can run; the builders write times and links, after which the time transforms and
 * haplotype counts apply. Randomness comes from the shared ran3 sequence, so adding or reordering
 * draws changes the tree a given seed yields.
 */
#include "simulation/tree.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"

namespace ombrecalc {

MY_TArrayAsVector<long> TNode::hits(0, 100);
GammaRates TNode::mut_rates;
long TNode::_tot_mut = 0;
int TNode::node_count = 0;

MY_TIArrayAsVector<TNode> TTree::matchingNodes(0, 1);
MY_TArrayAsVector<double> TTree::nodeWeights(0, 1);

namespace {

// The candidate list only points at nodes of a tree.
const bool matching_nodes_listed_only = (TTree::matchingNodes.set_owns(false), true);

// ran3 reseeds on a negative argument; a fresh positive one each time merely continues the
// sequence.
double uniform() {
    long one = 1;
    return ran3(&one);
}

// An index in 0 .. k - 1 from a uniform draw.
int index_below(int k) {
    int i = static_cast<int>(k * uniform());
    // Guards against a product that reaches k, which would index one past the end.
    return i < k ? i : k - 1;
}

}  // namespace

myVectInt::myVectInt(const int& n) {
    // size is set only once the allocation has succeeded, and the elements are left uninitialised.
    if (n <= 0) return;
    data = new (std::nothrow) int[static_cast<std::size_t>(n)];
    if (data != nullptr) size = n;
}

// Equal sizes reuse the buffer. Otherwise the old contents are freed first, so a failed allocation
// leaves this vector empty rather than unchanged.
myVectInt& myVectInt::operator=(const myVectInt& other) {
    if (this == &other) return *this;
    if (size != other.size) {
        delete[] data;
        data = nullptr;
        size = 0;
        if (other.size > 0) {
            data = new (std::nothrow) int[static_cast<std::size_t>(other.size)];
            if (data == nullptr) return *this;
            size = other.size;
        }
    }
    if (size > 0) std::memcpy(data, other.data, sizeof(int) * static_cast<std::size_t>(size));
    return *this;
}

// Ids start at 1 and run on across trees, since nothing here resets the counter.
TNode::TNode() : id(++node_count) {}

// Counts the tips below a node recursively, storing the counts in internal nodes only; a tip
// returns 1 and keeps its fields. For ((a,b),c) the root gets 2 on the left, 1 on the right and 3
// in all.
int TNode::count_desc() {
    if (left == nullptr && right == nullptr) return 1;
    desc_left = left != nullptr ? left->count_desc() : 0;
    desc_right = right != nullptr ? right->count_desc() : 0;
    num_desc = desc_left + desc_right;
    return num_desc;
}

// Points at the caller's nodes without copying them, so the array must outlive the list. Ancestor
// links are not reset here.
TListNode::TListNode(int n, TNode* nodes) : size(n) {
    list.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TNode& node = nodes[i];
        node.time = 0.0;
        node.left = node.right = nullptr;
        list[static_cast<std::size_t>(i)] = &node;
    }
}

TTree::TTree() { matchingNodes.set_owns(false); }

TTree::~TTree() { delete[] nodes; }

// Frees the previous nodes, so pointers into the old tree become invalid. On failure nodes stays
// null and the counts 0, which the builders answer with 0.
int TTree::allocate_tree(const int& n) {
    delete[] nodes;
    nodes = nullptr;
    _allocated = 0;
    sample_size = num_lineages = 0;
    // The upper bound keeps 2n - 1 well within an int.
    if (n < 1 || n > (1 << 29)) return 0;
    nodes = new (std::nothrow) TNode[static_cast<std::size_t>(2 * n - 1)];
    if (nodes == nullptr) {
        E.error(MEMORY, "TTree::allocate_tree()", 0);
        return 0;
    }
    _allocated = n;
    sample_size = num_lineages = n;
    return 1;
}

// The lineages at a and then b (of the remaining ones) become the children
// of parent, which takes the place of the second.
void TTree::join(std::vector<TNode*>& list, int k, TNode* parent) {
    // Needs k >= 2 live entries at the front of the list. With k = 4 and a = 1, entry 3 moves into
    // slot 1, b is drawn from slots 0 to 2, and the parent lands there; the caller then lowers k
    // to 3.
    int a = index_below(k);
    TNode* first = list[static_cast<std::size_t>(a)];
    parent->left = first;
    first->ancestor = parent;
    list[static_cast<std::size_t>(a)] = list[static_cast<std::size_t>(k - 1)];
    int b = index_below(k - 1);
    TNode* second = list[static_cast<std::size_t>(b)];
    parent->right = second;
    second->ancestor = parent;
    list[static_cast<std::size_t>(b)] = parent;
}

int TTree::build_tree() {
    const int n = sample_size;
    if (nodes == nullptr || n < 1 || n > _allocated) return 0;
    const int count = 2 * n - 1;
    // The joins go by node numbers: only the parents' own nodes, which come
    // in order, are written as they are made; the children's links to them
    // are set in one pass in node order afterwards.
    _up.assign(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < n; ++i) {
        nodes[i].time = 0.0;
        nodes[i].left = nodes[i].right = nullptr;
    }
    if (n > 1) {
        double t = 0.0;
        for (int i = n; i >= 2; --i) {
            // While i lineages remain, the wait is exponential with mean 2 / (i(i - 1)). For n =
            // 3, i = 3 dates node 3 and i = 2 dates node 4, the root. Taking 1 - uniform() keeps a
            // draw of 0 away from log(0).
            t -= 2.0 * std::log(1.0 - uniform()) / (static_cast<double>(i) * (i - 1));
            nodes[2 * n - i].time = t;
        }
        // As join(): the lineage at a, then the one at b of those left.
        _lineages.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) _lineages[static_cast<std::size_t>(i)] = i;
        for (int k = n; k >= 2; --k) {
            const int parent = 2 * n - k;
            const int a = index_below(k);
            const int first = _lineages[static_cast<std::size_t>(a)];
            _lineages[static_cast<std::size_t>(a)] = _lineages[static_cast<std::size_t>(k - 1)];
            const int b = index_below(k - 1);
            const int second = _lineages[static_cast<std::size_t>(b)];
            _lineages[static_cast<std::size_t>(b)] = parent;
            nodes[parent].left = &nodes[first];
            nodes[parent].right = &nodes[second];
            _up[static_cast<std::size_t>(first)] = parent;
            _up[static_cast<std::size_t>(second)] = parent;
        }
    }
    // The root still holds -1 and gets a null ancestor; with n = 1 that is the tip itself.
    for (int i = 0; i < count; ++i) {
        const int up = _up[static_cast<std::size_t>(i)];
        nodes[i].ancestor = up >= 0 ? &nodes[up] : nullptr;
    }
    num_lineages = 1;
    return 1;
}

// Until time T, f lineages are here and can coalesce or leave, each leaving at rate M, while the e
// that left neither coalesce nor return. At T they all come back, and from then on only
// coalescences happen.
int TTree::build_tree_range_exp(const double& T, const double& M) {
    const int n = sample_size;
    if (nodes == nullptr || n < 1 || n > _allocated) return 0;
    TListNode local(n, nodes);
    // join() sets the ancestor of every node but the root, so clearing the internal nodes
    // beforehand leaves the root's null.
    for (int i = n; i < 2 * n - 1; ++i) nodes[i].ancestor = nullptr;
    if (n == 1) nodes[0].ancestor = nullptr;
    std::vector<TNode*> emigrants;
    emigrants.reserve(static_cast<std::size_t>(n));
    std::vector<TNode*>& here = local.list;
    int f = n;
    int e = 0;
    int c = 0;
    double h = 0.0;
    auto coalesce = [&]() {
        TNode* parent = &nodes[n + c];
        parent->time = h;
        join(here, f, parent);
        --f;
        ++c;
    };
    while (f + e > 1) {
        if (h < T) {
            if (f > 0) {
                double rate = f * ((f - 1) / 2.0 + M);
                double wait = -std::log(1.0 - uniform());
                // A single lineage with M = 0 has no possible event; the infinite wait carries it
                // to T without dividing by zero.
                h = rate > 0.0 ? h + wait / rate : HUGE_VAL;
            } else {
                h = T;
            }
            if (h >= T) {
                // Past the expansion every emigrant is back; the event drawn
                // beyond it never happened.
                here.resize(static_cast<std::size_t>(f));
                here.insert(here.end(), emigrants.begin(), emigrants.end());
                f += e;
                e = 0;
                emigrants.clear();
                // Restarting the clock at T is exact because exponential waits have no memory.
                h = T;
                continue;
            }
            // The chance that the event is a departure, fM over the total rate. With f = 5 and M =
            // 0.5 that is 2.5 / 12.5 = 0.2, the same as 1 / (4 + 1).
            if (2.0 * M / (f - 1 + 2.0 * M) > uniform()) {
                int i = index_below(f);
                emigrants.push_back(here[static_cast<std::size_t>(i)]);
                ++e;
                here[static_cast<std::size_t>(i)] = here[static_cast<std::size_t>(f - 1)];
                --f;
            } else {
                coalesce();
            }
        } else {
            // All emigrants are back by now, so the loop condition ensures f >= 2 and a nonzero
            // rate.
            h -= std::log(1.0 - uniform()) / (f * (f - 1) / 2.0);
            coalesce();
        }
    }
    num_lineages = 1;
    return 1;
}

int TTree::bottleneck(double f, double h) {
    if (nodes == nullptr) return 1;
    for (int i = sample_size; i < 2 * sample_size - 1; ++i)
        if (nodes[i].time > f) nodes[i].time = (nodes[i].time - f) * h + f;
    return 1;
}

// Multiplies in place, so a second call scales again. Tips are skipped, being at time 0.
int TTree::scale_to_num_generations(const long& N) {
    if (nodes == nullptr) return 1;
    for (int i = sample_size; i < 2 * sample_size - 1; ++i) nodes[i].time *= static_cast<double>(N);
    return 1;
}

int TTree::compute_hapl_freq() { return compute_hapl_freq(0, sample_size); }

// The first tip of each haplotype in the range carries its count; later copies keep freq 1 and
// lose is_distinct. States A, B, A give freq 2, 1, 1.
int TTree::compute_hapl_freq(int first, int count) {
    if (nodes == nullptr) return 1;
    if (first < 0) {
        // A negative start shortens the range: first = -2 with count = 5 covers tips 0 to 2.
        count += first;
        first = 0;
    }
    int end = first + count;
    if (end > sample_size) end = sample_size;
    // The tips by the hash of their states, each bucket holding the first
    // tip of every haplotype met with that hash: one walk over the tips
    // instead of every tip against every haplotype.
    auto length_of = [](const TNode& p) { return p.states != nullptr ? p.num_sites : 0; };
    // Tips without states have length 0 and so all count as one haplotype.
    auto same = [&](const TNode& p, const TNode& q) {
        const int length = length_of(p);
        if (length_of(q) != length) return false;
        return length == 0 ||
               std::memcmp(p.states->data, q.states->data, sizeof(int) * static_cast<std::size_t>(length)) == 0;
    };
    std::unordered_map<std::uint64_t, std::vector<int>> firsts;
    for (int i = first; i < end; ++i) {
        TNode& p = nodes[i];
        p.freq = 1;
        p.is_distinct = true;
        const int length = length_of(p);
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(length);
        for (int j = 0; j < length; ++j)
            h = (h ^ static_cast<std::uint32_t>(p.states->data[j])) * 0x100000001b3ULL;
        // The hash only selects the bucket and same() decides, so a collision costs time but never
        // merges different haplotypes.
        std::vector<int>& bucket = firsts[h];
        bool found = false;
        for (int head : bucket)
            if (same(nodes[head], p)) {
                ++nodes[head].freq;
                p.is_distinct = false;
                found = true;
                break;
            }
        if (!found) bucket.push_back(i);
    }
    return 1;
}

}  // namespace ombrecalc
