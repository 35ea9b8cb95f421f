// Genealogies of samples placed in the demes of a finite island model, or of
// a hierarchical one (groups of demes), built backwards event by event.
#include <cmath>
#include <new>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"
#include "project/samples.h"
#include "project/structure.h"
#include "simulation/tree.h"

namespace ombrecalc {

namespace {

// The migration rates are divided by this number and the totals multiplied by it again, so it
// cancels out of the event rates. Only the product of the two matters.
constexpr double genes_per_deme = 1000.0;

double uniform() {
    long one = 1;
    return ran3(&one);
}

// floor(k u), kept below k.
int index_below(int k, double u) {
    // The product can round up to k when u is close to 1, which would index past the end. For k =
    // 5, u = 0.79 gives 3.
    int i = static_cast<int>(k * u);
    return i < k ? i : k - 1;
}

int copies_of(const Population* sample) {
    return sample != nullptr && sample->sampleSize > 0.0 ? static_cast<int>(sample->sampleSize) : 0;
}

// Whole numbers of pairs, held as doubles as the rates are.
double pairs_of(int k) { return k > 1 ? 0.5 * k * (k - 1.0) : 0.0; }

}  // namespace

// A binary indexed tree over positions 0 to n - 1, stored from index 1. _top is the largest power
// of two not above n, where the searches start: 16 for n = 20.
void TTree::PositionSums::reset(int n) {
    _n = n > 0 ? n : 0;
    _tree.assign(static_cast<std::size_t>(_n) + 1, 0);
    _top = 1;
    while (_top * 2 <= _n) _top *= 2;
}

// Updates each node whose range covers the position: with n = 20, position 4 changes indices 5, 6,
// 8 and 16.
void TTree::PositionSums::add(int position, std::int64_t delta) {
    if (delta == 0) return;
    for (int i = position + 1; i <= _n; i += i & -i) _tree[static_cast<std::size_t>(i)] += delta;
}

int TTree::PositionSums::first_reaching(double t) const {
    // The largest prefix still short of t; the running sums are whole, so a
    // threshold of 0 (a draw of 0) asks for the first positive one.
    const double threshold = t > 0.0 ? t : 1.0;
    // Halving steps take a block whenever the sum stays short of the threshold, so pos ends as the
    // number of positions passed, which is the index wanted. Values 3, 0, 1 with t = 3.5 give
    // position 2. A t above the total gives _n, which the caller has to check.
    int pos = 0;
    std::int64_t sum = 0;
    for (int step = _n > 0 ? _top : 0; step > 0; step /= 2) {
        const int next = pos + step;
        if (next <= _n && static_cast<double>(sum + _tree[static_cast<std::size_t>(next)]) < threshold) {
            pos = next;
            sum += _tree[static_cast<std::size_t>(next)];
        }
    }
    return pos;
}

int TTree::PositionSums::first_above(std::int64_t i, std::int64_t& before) const {
    // Here i counts lineages from 0, so blocks are passed while their sum is at most i. Counts 2,
    // 0, 3 with i = 2 give position 2 and before = 2: the first lineage there. Empty positions are
    // skipped.
    int pos = 0;
    std::int64_t sum = 0;
    for (int step = _n > 0 ? _top : 0; step > 0; step /= 2) {
        const int next = pos + step;
        if (next <= _n && sum + _tree[static_cast<std::size_t>(next)] <= i) {
            pos = next;
            sum += _tree[static_cast<std::size_t>(next)];
        }
    }
    before = sum;
    return pos;
}

int TTree::createDemes(migrationModel, const int& n) {
    if (n <= 0) return 0;
    const auto size = static_cast<std::size_t>(n);
    try {
        deme_lineages.assign(size, 0);
        active_demes.assign(size, -1);
        deme_pairs.assign(size, 0.0);
        _position.assign(size, -1);
        deme_lists.assign(size, std::vector<TNode*>());
        for (auto& list : deme_lists) list.reserve(11);
    } catch (const std::bad_alloc&) {
        array_detail::out_of_memory("TTree::createDemes()");
    }
    _pair_sums.reset(n);
    _lineage_sums.reset(n);
    num_active_demes = 0;
    coal_rate_total = 0.0;
    return 1;
}

int TTree::createDemes(migrationModel model, int D, int G) {
    if (D <= 0 || G <= 0) return 0;
    demes_per_group = D;
    num_demes = static_cast<double>(D) * G;
    if (!createDemes(model, D * G)) return 0;
    group_demes.assign(static_cast<std::size_t>(G), std::vector<int>(static_cast<std::size_t>(D)));
    // Numbers run through group after group: with D = 5, place 3 of group 2 is deme 13.
    // sendMigrant2Levels undoes this with d / D and d % D.
    for (int g = 0; g < G; ++g)
        for (int q = 0; q < D; ++q) group_demes[static_cast<std::size_t>(g)][static_cast<std::size_t>(q)] = g * D + q;
    return 1;
}

int TTree::nodes_for(int n) {
    if (nodes == nullptr || _allocated != n) return allocate_tree(n);
    sample_size = num_lineages = n;
    // n tips need n - 1 inner nodes, hence 2n - 1. The children of inner nodes need no clearing,
    // because coalesceWithinAPop sets both whenever it uses a node.
    for (int i = 0; i < 2 * n - 1; ++i) {
        TNode& node = nodes[i];
        node.ancestor = nullptr;
        if (i < n) {
            node.time = 0.0;
            node.left = node.right = nullptr;
        }
    }
    return 1;
}

// Enters the deme's current lineages and pairs into the sums, so deme_lineages must be up to date
// before the call.
void TTree::activate(int d) {
    const int p = num_active_demes++;
    active_demes[static_cast<std::size_t>(p)] = d;
    _position[static_cast<std::size_t>(d)] = p;
    _lineage_sums.add(p, deme_lineages[static_cast<std::size_t>(d)]);
    _pair_sums.add(p, static_cast<std::int64_t>(deme_pairs[static_cast<std::size_t>(d)]));
}

// d, now empty, gives its place to the last active deme.
void TTree::deactivate(int d) {
    // The sums at p are already zero, as the deme lost its last lineage and had no pair. Adding
    // the moved deme's numbers at p and taking them off at last therefore keeps both sums exact.
    const int p = _position[static_cast<std::size_t>(d)];
    const int last = --num_active_demes;
    _position[static_cast<std::size_t>(d)] = -1;
    if (p != last) {
        const int moved = active_demes[static_cast<std::size_t>(last)];
        const std::int64_t k = deme_lineages[static_cast<std::size_t>(moved)];
        const auto pairs = static_cast<std::int64_t>(deme_pairs[static_cast<std::size_t>(moved)]);
        _lineage_sums.add(p, k);
        _lineage_sums.add(last, -k);
        _pair_sums.add(p, pairs);
        _pair_sums.add(last, -pairs);
        active_demes[static_cast<std::size_t>(p)] = moved;
        _position[static_cast<std::size_t>(moved)] = p;
    }
    active_demes[static_cast<std::size_t>(last)] = -1;
}

// Works by the difference from the stored pairs: going from 3 lineages to 2 takes 3 pairs to 1, so
// both totals fall by 2. A deme without a place in the active list has no entry to correct.
void TTree::recount(int d) {
    const auto i = static_cast<std::size_t>(d);
    const double pairs = pairs_of(deme_lineages[i]);
    const double delta = pairs - deme_pairs[i];
    deme_pairs[i] = pairs;
    coal_rate_total += delta;
    if (_position[i] >= 0) _pair_sums.add(_position[i], static_cast<std::int64_t>(delta));
}

void TTree::fill_deme(int d, int first, int n) {
    const auto i = static_cast<std::size_t>(d);
    std::vector<TNode*>& list = deme_lists[i];
    list.clear();
    for (int k = 0; k < n; ++k) list.push_back(&nodes[first + k]);
    deme_lineages[i] = n;
    deme_pairs[i] = pairs_of(n);
    coal_rate_total += deme_pairs[i];
    activate(d);
}

void TTree::createInitialNodes(Samples& samples) {
    const int s = static_cast<int>(samples.count());
    num_samples = s;
    // Each sample needs a deme of its own, so too small a number is raised. The migration rate is
    // later computed from the raised number.
    if (num_demes < s) num_demes = s + 20;
    const int demes = static_cast<int>(num_demes);
    if (static_cast<int>(deme_lineages.size()) != demes) createDemes(ISLAND_MODEL, demes);
    cleanDemes();
    int total = 0;
    for (int i = 0; i < s; ++i) total += copies_of(samples[i]);
    if (!nodes_for(total)) return;

    // Draws demes without replacement: the last free entry fills the gap of the one taken. With 5
    // demes and a first draw of 1, free[1] becomes 4 and the next draw is among 4 entries.
    std::vector<int> free(static_cast<std::size_t>(demes));
    for (int d = 0; d < demes; ++d) free[static_cast<std::size_t>(d)] = d;
    int next = 0;
    for (int i = 0; i < s; ++i) {
        const int at = index_below(demes - i, uniform());
        const int d = free[static_cast<std::size_t>(at)];
        free[static_cast<std::size_t>(at)] = free[static_cast<std::size_t>(demes - i - 1)];
        const int n = copies_of(samples[i]);
        fill_deme(d, next, n);
        next += n;
    }
}

void TTree::createInitialNodes(const Structure& structure, int D, int G) {
    demes_per_group = D;
    int s = 0;
    for (int k = 0; k < structure.nbGroups; ++k) s += static_cast<int>(structure.groups[k].count());
    num_samples = s;
    num_demes = static_cast<double>(G) * D < s ? s + 20 : static_cast<double>(G) * D;
    // The number of groups is compared as well, because 20 demes can be 4 groups of 5 or 5 groups
    // of 4.
    if (static_cast<int>(deme_lineages.size()) != G * D || static_cast<int>(group_demes.size()) != G)
        createDemes(ISLAND_MODEL, D, G);
    cleanDemes();
    int total = 0;
    for (int k = 0; k < structure.nbGroups; ++k)
        for (long j = 0; j < structure.groups[k].count(); ++j) total += copies_of(structure.groups[k][j]);
    if (!nodes_for(total)) return;

    std::vector<int> freeGroups(static_cast<std::size_t>(G));
    for (int g = 0; g < G; ++g) freeGroups[static_cast<std::size_t>(g)] = g;
    std::vector<int> freePositions(static_cast<std::size_t>(D));
    int next = 0;
    for (int k = 0; k < structure.nbGroups && k < G; ++k) {
        const int at = index_below(G - k, uniform());
        const int g = freeGroups[static_cast<std::size_t>(at)];
        freeGroups[static_cast<std::size_t>(at)] = freeGroups[static_cast<std::size_t>(G - k - 1)];
        for (int q = 0; q < D; ++q) freePositions[static_cast<std::size_t>(q)] = q;
        const TGroup& group = structure.groups[k];
        for (long j = 0; j < group.count() && j < D; ++j) {
            const int p = index_below(D - static_cast<int>(j), uniform());
            const int position = freePositions[static_cast<std::size_t>(p)];
            freePositions[static_cast<std::size_t>(p)] = freePositions[static_cast<std::size_t>(D - j - 1)];
            const int n = copies_of(group[j]);
            fill_deme(group_demes[static_cast<std::size_t>(g)][static_cast<std::size_t>(position)], next, n);
            next += n;
        }
    }
}

template <class Migration>
int TTree::run_events(Migration migrate) {
    // Time is scaled so that one pair in a deme coalesces at rate 1, which is why the migration
    // total carries the factor deme_size.
    double t = 0.0;
    events = 0;
    double R = mig_rate_total + coal_rate_total;
    if (!(R > 0.0)) return num_lineages <= 1 ? 1 : 0;
    while (num_lineages > 1) {
        // A process that can no longer end (no pair in any deme and no
        // migration) leaves the genealogy unfinished.
        if (!(R > 0.0) || !std::isfinite(R)) return 0;
        // Exponential waiting time with mean 1 / R. Taking 1 - u keeps a draw of 0 away from the
        // logarithm's pole.
        t -= std::log(1.0 - uniform()) / R;
        ++events;
        if (coal_rate_total > uniform() * R)
            coalesceWithinAPop(t);
        else
            migrate();
        R = coal_rate_total + mig_rate_total;
    }
    return 1;
}

int TTree::build_tree_struct_pop(Samples& samples, const double&, const double& F, int d) {
    deme_size = genes_per_deme;
    num_demes = d;
    TNode::node_count = 0;
    TNode::_tot_mut = 0;
    // Emptied so that sprinkle_mutations can set up its counters for any number of sites.
    TNode::hits.Flush();
    createInitialNodes(samples);
    if (num_demes == 0 || F == 0.0 || nodes == nullptr) return 0;
    const double demes = num_demes;
    // Solves F = 1 / (1 + 2Nm d / (d - 1)) for m. F = 0.2 with 100 demes of 1000 gives 4 x 99 /
    // 200000 = 0.00198. An F above 1 makes m negative and is turned away below.
    const double m = (1.0 / F - 1.0) * (demes - 1.0) / (2.0 * deme_size * demes);
    if (!(m >= 0.0) || !std::isfinite(m)) return 0;
    mig_rate = m;
    mig_rate_total = sample_size * m * deme_size;
    return run_events([this] { sendMigrant(); });
}

void TTree::hierarchical_rates(double FST, double FCT, int D, int G, double N, double& mW, double& mB) {
    double FSC = 0.0, c = 0.0;
    if (FCT != 1.0) {
        // From (1 - FST) = (1 - FSC)(1 - FCT): FST = 0.28 and FCT = 0.1 give 1 - 0.72 / 0.9 = 0.2.
        FSC = 1.0 - (1.0 - FST) / (1.0 - FCT);
        c = 1.0 - FCT;
    }
    const double D1 = D != 0 ? D - 1.0 : -1.0;
    mW = D != 0 && FSC != 0.0 ? (1.0 / FSC - 1.0) * D1 / (2.0 * D * N) : 0.0;
    mB = (G - 1.0) * FSC * c * mW / (FCT * G * D1);
}

int TTree::build_tree_struct_pop(Samples&, const Structure& structure, const double&, const double& FST,
                                 const double& FCT, int D, int G) {
    deme_size = genes_per_deme;
    TNode::node_count = 0;
    TNode::_tot_mut = 0;
    TNode::hits.Flush();
    if (D <= 0 || G <= 0) return 0;
    createInitialNodes(structure, D, G);
    if (nodes == nullptr) return 0;
    num_groups = G;
    double mW = 0.0, mB = 0.0;
    hierarchical_rates(FST, FCT, D, G, deme_size, mW, mB);
    // Also catches an FCT of 0 and a D of 1, whose divisions by zero leave mB infinite or not a
    // number.
    if (!(mW >= 0.0) || !(mB >= 0.0) || !std::isfinite(mW + mB)) return 0;
    mig_rate = mW + mB;
    mig_rate_total = sample_size * deme_size * (mW + mB);
    return run_events([this, D, G, mW, mB] { sendMigrant2Levels(D, G, mW, mB); });
}

void TTree::coalesceWithinAPop(const double& time) {
    const int p = _pair_sums.first_reaching(uniform() * coal_rate_total);
    if (p >= num_active_demes) return;
    const int d = active_demes[static_cast<std::size_t>(p)];
    const auto di = static_cast<std::size_t>(d);
    // Inner nodes are used in order of time: with 5 tips the first event takes node 5 and the
    // last, with 2 lineages left, node 8, the root.
    TNode* parent = &nodes[2 * sample_size - num_lineages];
    parent->time = time;
    std::vector<TNode*>& list = deme_lists[di];
    const int c = deme_lineages[di];
    const auto a = static_cast<std::size_t>(index_below(c, uniform()));
    parent->left = list[a];
    list[a]->ancestor = parent;
    // The last lineage takes the place of the first one drawn, so the second draw, among c - 1,
    // cannot meet it again. The parent then replaces the second.
    list[a] = list[static_cast<std::size_t>(c - 1)];
    const auto b = static_cast<std::size_t>(index_below(c - 1, uniform()));
    parent->right = list[b];
    list[b]->ancestor = parent;
    list[b] = parent;
    parent->ancestor = nullptr;

    --num_lineages;
    deme_lineages[di] = c - 1;
    _lineage_sums.add(p, -1);
    recount(d);
    // Depends on the lineages left, so it follows the decrement of num_lineages.
    mig_rate_total = num_lineages * mig_rate * deme_size;
}

// Every lineage is equally likely. The pair counts are still the old ones on return, so
// settle_migrant has to follow.
TNode* TTree::take_migrant(int& from) {
    const std::int64_t i = index_below(num_lineages, uniform());
    std::int64_t before = 0;
    const int p = _lineage_sums.first_above(i, before);
    const int d = active_demes[static_cast<std::size_t>(p)];
    const auto di = static_cast<std::size_t>(d);
    std::vector<TNode*>& list = deme_lists[di];
    const int k = deme_lineages[di];
    const auto at = static_cast<std::size_t>(i - before);
    TNode* migrant = list[at];
    list[at] = list[static_cast<std::size_t>(k - 1)];
    deme_lineages[di] = k - 1;
    _lineage_sums.add(p, -1);
    from = d;
    return migrant;
}

void TTree::settle_migrant(TNode* migrant, int from, int e) {
    // An emptied deme leaves the active list first; recount then finds no pairs to change for it.
    if (deme_lineages[static_cast<std::size_t>(from)] == 0) deactivate(from);
    const auto ei = static_cast<std::size_t>(e);
    std::vector<TNode*>& list = deme_lists[ei];
    const auto k = static_cast<std::size_t>(deme_lineages[ei]);
    // The list may be longer than the count, since departures and mergers leave old entries
    // behind; only the first k are valid.
    if (list.size() > k)
        list[k] = migrant;
    else
        list.push_back(migrant);
    deme_lineages[ei] = static_cast<int>(k) + 1;
    if (k == 0)
        activate(e);
    else
        _lineage_sums.add(_position[ei], 1);
    recount(from);
    recount(e);
}

void TTree::sendMigrant() {
    int d = 0;
    TNode* migrant = take_migrant(d);
    const int demes = static_cast<int>(num_demes);
    int e;
    // With a single deme this could not end, but the factor demes - 1 makes the migration rate 0
    // then.
    do e = index_below(demes, uniform());
    while (e == d);
    settle_migrant(migrant, d, e);
}

void TTree::sendMigrant2Levels(int D, int G, double mW, double mB) {
    if (mW + mB == 0.0) return;
    const double kind = uniform();
    int d = 0;
    TNode* migrant = take_migrant(d);
    const auto k = static_cast<std::size_t>(d / D);
    const int p = d % D;
    int e;
    // Chooses the kind of move by its share of the total rate. With one group mB is 0, so the loop
    // for another group is not entered.
    if (mW / (mW + mB) > kind) {
        int q;
        do q = index_below(D, uniform());
        while (q == p);
        e = group_demes[k][static_cast<std::size_t>(q)];
    } else {
        int other;
        do other = index_below(G, uniform());
        while (other == static_cast<int>(k));
        e = group_demes[static_cast<std::size_t>(other)][static_cast<std::size_t>(index_below(D, uniform()))];
    }
    settle_migrant(migrant, d, e);
}

// Empties the demes but keeps the arrays at their size for the next genealogy, and leaves the
// nodes alone.
void TTree::cleanDemes() {
    num_active_demes = 0;
    for (std::size_t d = 0; d < deme_lineages.size(); ++d) {
        deme_lineages[d] = 0;
        active_demes[d] = -1;
        deme_pairs[d] = 0.0;
        _position[d] = -1;
        deme_lists[d].clear();
    }
    coal_rate_total = 0.0;
    const int n = static_cast<int>(deme_lineages.size());
    _pair_sums.reset(n);
    _lineage_sums.reset(n);
}

}  // namespace ombrecalc
