/*
 * Fits the three parameters of a sudden expansion to a sample's mismatch distribution by least
 * squares and tests the fit with simulated samples. solve_least_square_rh reads the pair counts,
 * turns them into frequencies, lets hook_jeeves_rh minimise ssd, then hands the same arrays to the
 * bootstrap, which simulates and refits over them. The members theta0, theta1 and tau are the
 * search point throughout, and ssd and f_i_exp may correct them in place, so run_bootstrap
 * restores the fit around each replicate. last_ssd is overwritten by each search, hence the
 * separate obs_ssd.
 */
#include "simulation/ann_missmatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "foundation/numeric.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"
#include "simulation/pattern_search.h"

namespace ombrecalc {

using pattern_search::coordinate_move;
using pattern_search::nothing_else;

const char* const ann_missmatch::glob_res_name = "glob_res.xl";
const char* const ann_missmatch::glob_res_header =
    "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value\tSignif. 5%\tTau (R-H)"
    "\tTheta1 (R-H)\tTheta0 (R-H)\n";

namespace {

// The equilibrium frequency of j differences, theta^j / (theta + 1)^(j + 1),
// as the chain of products that fills the tables of the sums of squares.
double equilibrium(double theta, int j) {
    // For theta 1 and j 2 the product is 0.5 * 0.5 * 0.5 = 0.125.
    const double r = theta / (theta + 1.0);
    double f = 1.0 / (theta + 1.0);
    for (int i = 1; i <= j; ++i) f *= r;
    return f;
}

}  // namespace

ann_missmatch::ann_missmatch(PopGenetics* s, settings* run) : sample(s), run_settings(run) {}

ann_missmatch::ann_missmatch() {
    std::ifstream existing(glob_res_name);
    if (existing.is_open()) return;
    // Append mode keeps the contents of a file that exists but could not be opened for reading.
    std::ofstream header(glob_res_name, std::ios::app);
    if (!header.is_open()) return;
    header << glob_res_header;
    header.flush();
}

// Resets the search limits as well, so other values for max_steps or precision have to be set
// after this call.
void ann_missmatch::init_data(double t0, double t1, double t, double w) {
    theta0 = t0;
    theta1 = t1;
    tau = t;
    start_w = w;
    pop_size = 4000000;
    max_steps = 2000;
    precision = 0.001;
}

void ann_missmatch::clear_results() {
    res_ssd = res_p_ssd = res_raggedness = res_p_raggedness = 0.0;
    for (int k = 0; k < 4; ++k) res_tau_pct[k] = res_theta0_pct[k] = res_theta1_pct[k] = 0.0;
}

// Returns true only on the call that finds tau at 0 or less or theta0 above theta1. With theta0 2,
// theta1 1 and tau 3 it raises theta1 to 2 and returns true; a second call finds nothing to
// correct and returns false. theta0 goes first because theta1 is compared with its corrected
// value.
bool ann_missmatch::correct_parameters() {
    if (theta0 <= 0.0) theta0 = 1e-7;
    if (tau <= 0.0) {
        tau = 1e-7;
        if (theta0 > theta1) theta1 = theta0;
        return true;
    }
    if (theta0 > theta1) {
        theta1 = theta0;
        return true;
    }
    return false;
}

// Needs parameters that went through correct_parameters, since it takes the logarithm of tau and
// divides by theta1.
void ann_missmatch::prepare_terms(int last) {
    const std::size_t size = static_cast<std::size_t>(last + 1);
    // The cached parameters start as NaN, which is unequal to everything, so the first call fills
    // the tables. For tau 3 the weights tau^k / k! run 1, 3, 4.5, 4.5.
    if (_weights.size() < size || _weights_tau != tau) {
        // Tables grow but do not shrink, and a new tau refills the whole length, so no entry is
        // left over from an older value.
        _weights.resize(std::max(size, _weights.size()));
        // The exponent in extended precision, ln k! growing fast.
        const long double lnTau = std::log(static_cast<long double>(tau));
        for (std::size_t k = 0; k < _weights.size(); ++k)
            _weights[k] =
                std::exp(static_cast<double>(static_cast<long double>(k) * lnTau - factlnl(static_cast<int>(k))));
        _weights_tau = tau;
    }
    auto fill = [size](std::vector<double>& f, double& cachedTheta, double theta) {
        if (f.size() >= size && cachedTheta == theta) return;
        f.resize(std::max(size, f.size()));
        const double r = theta / (theta + 1.0);
        f[0] = 1.0 / (theta + 1.0);
        for (std::size_t j = 1; j < f.size(); ++j) f[j] = f[j - 1] * r;
        cachedTheta = theta;
    };
    fill(_before, _before_theta, theta0);
    fill(_after, _after_theta, theta1);
    // Depends on both tau and theta1, so it is computed on each call instead of being tied to one
    // cached value. For tau 3 and theta1 5 it is exp(-3.6), about 0.0273.
    _decay = std::exp(-tau * (theta1 + 1.0) / theta1);
}

// Sums the weights against the differences of the two equilibrium distributions. With theta0 1,
// theta1 5 and tau 3, class 0 gives 1/6 + 0.0273 * (1/2 - 1/6), about 0.1758. The tables must
// reach at least class i.
double ann_missmatch::expansion_term(int i) const {
    const double* w = _weights.data();
    const double* before = _before.data();
    const double* after = _after.data();
    double sum = 0.0;
    for (int k = 0; k <= i; ++k) sum += w[k] * (before[i - k] - after[i - k]);
    return after[i] + _decay * sum;
}

double ann_missmatch::f_i_exp(int i) {
    // A negative class returns before the correction and leaves the parameters as they are.
    if (i < 0) return 0.0;
    if (correct_parameters()) return equilibrium(theta0, i);
    prepare_terms(i);
    return expansion_term(i);
}

double ann_missmatch::ssd(const double* freq, int n) {
    // Class by class as f_i_exp would give them: only the first evaluation
    // sees the uncorrected parameters.
    double sum = 0.0;
    // With no class to compare, the sum is 0 and the parameters stay uncorrected.
    if (n < 2) return sum;
    const bool firstAtEquilibrium = correct_parameters();
    if (firstAtEquilibrium) {
        double d = equilibrium(theta0, 0) - freq[1];
        sum += d * d;
    }
    // After the corrections theta0 <= theta1 and tau > 0: every further
    // class takes the expansion formula.
    prepare_terms(n - 2);
    // Class 0 is skipped here when the equilibrium branch has already added it.
    for (int c = firstAtEquilibrium ? 1 : 0; c <= n - 2; ++c) {
        double d = expansion_term(c) - freq[c + 1];
        sum += d * d;
    }
    return sum;
}

int ann_missmatch::read_mismatch_pop(double* x, double* freq, int& n, long& pairs) {
    theta0 = 1.0;
    theta1 = 5.0;
    tau = 3.0;
    sim_sites = 400;
    pairs = 0;
    const std::vector<long>& observed = sample->mmObserved;
    // Classes outside the stored vector count as 0, because the last class comes from a separate
    // field and may lie beyond its end.
    auto count = [&observed](int c) {
        return c >= 0 && static_cast<std::size_t>(c) < observed.size() ? observed[static_cast<std::size_t>(c)] : 0L;
    };
    int t = sample->mmLastClass > 0 ? sample->mmLastClass : sample->maxPairwiseDiff;
    // Caps the last class at 499 for 500 classes, then the loop below drops empty classes from the
    // end. Counts at 0 and 3 with a last class of 9 give d = 3 and n = 5. Pairs above the cap are
    // missing from the pair total too.
    int d = std::min(t, max_classes - 1);
    if (d < 0) d = 0;
    while (d > 0 && count(d) == 0) --d;
    for (int c = 0; c <= d; ++c) {
        x[c + 1] = c;
        freq[c + 1] = count(c);
        pairs += count(c);
    }
    n = d + 2;
    // When n is max_classes or more this loop does nothing, so entry n keeps what the caller put
    // there; the arrays have to arrive zeroed.
    for (int k = n; k < max_classes; ++k) {
        freq[k] = 0.0;
        x[k] = k - 1;
    }
    return 1;
}

double ann_missmatch::compute_raggedness_index(double*, double* freq, int n) {
    if (n < 1) return n == 0 ? freq[0] * freq[0] : 0.0;
    double steps = 0.0;
    // Starts at entry 2, so the rise from nothing to class 0 is not a step.
    for (int k = 2; k <= n; ++k) steps += (freq[k] - freq[k - 1]) * (freq[k] - freq[k - 1]);
    steps += freq[n] * freq[n];
    double total = 0.0;
    for (int k = 1; k <= n; ++k) total += freq[k];
    // Dividing by the squared total gives the same index for counts as for frequencies. An
    // all-zero distribution has no total and returns its steps undivided.
    return total > 0.0 ? steps / (total * total) : steps;
}

bool ann_missmatch::allocate_class_arrays(std::vector<double>& x, std::vector<double>& freq,
                                          std::vector<double>& expected) {
    // The 10 extra entries leave room for entry n, which can reach max_classes + 1.
    const std::size_t size = static_cast<std::size_t>(max_classes > 0 ? max_classes : 0) + 10;
    try {
        x.assign(size, 0.0);
        freq.assign(size, 0.0);
        expected.assign(size, 0.0);
    } catch (const std::bad_alloc&) {
        // The caller sees the failure through this flag, and solve_least_square_rh then returns
        // before it reads the sample.
        error_flag = 1;
        return false;
    }
    return true;
}

void ann_missmatch::solve_least_square_rh(std::fstream& report) {
    std::vector<double> x, freq, expected;
    if (!allocate_class_arrays(x, freq, expected)) return;
    int n = 0;
    long pairs = 0;
    read_mismatch_pop(x.data(), freq.data(), n, pairs);
    // Without any pairs the counts stay 0 instead of being divided by 0.
    if (pairs > 0)
        for (int k = 0; k <= n; ++k) freq[static_cast<std::size_t>(k)] /= static_cast<double>(pairs);
    hook_jeeves_rh(x.data(), freq.data(), n, max_steps, precision);
    // Saved now because each refit in the bootstrap overwrites last_ssd, and the P-value compares
    // against this one.
    obs_ssd = last_ssd;
    if (error_flag == 0) obs_raggedness = compute_raggedness_index(x.data(), freq.data(), n);
    res_ssd = obs_ssd;
    res_raggedness = obs_raggedness;
    if (num_replicates > 0 && error_flag == 0)
        make_bootstrap(x.data(), freq.data(), expected.data(), n, max_classes, report, static_cast<int>(pairs));
}

int ann_missmatch::hook_jeeves_rh(double*, double* freq, int n, int steps, double prec) {
    double s1 = 10.0;  // theta1
    double s0 = 0.9;   // theta0
    double st = 1.0;   // tau
    double h = 1.0;
    // Skipping the loop leaves h at 1, so a precision of 1 or more counts as converged and a step
    // limit of 0 does not.
    if (steps >= 1 && prec < 1.0) {
        for (int i = 0;; ++i) {
            // Evaluated before the coordinates are saved, because ssd may correct them and the
            // moves must start from the corrected values.
            double S = ssd(freq, n);
            const double t1 = theta1, t0 = theta0, ta = tau;
            auto evaluate = [&] { return ssd(freq, n); };

            // A step below the precision becomes 0, and with a positive precision that coordinate
            // then stays out of the later passes.
            if (prec > s1) {
                s1 = 0.0;
            } else {
                // Down, theta0 follows theta1; back up, a lowered theta0 stays.
                coordinate_move(
                    t1, t1, s1, S, true, evaluate, [&](double v) { theta1 = v; }, nothing_else,
                    [&](double v) {
                        if (theta0 > v) theta0 = v;
                    });
                // A coordinate that moved gets four times the step, one that did not gets half.
                // Without any move, 10 falls to 5, 2.5 and so on.
                s1 = theta1 != t1 ? 4.0 * s1 : 0.5 * s1;
            }

            if (prec > s0) {
                s0 = 0.0;
            } else {
                // Up from where theta1's move left it, theta1 raised with it
                // (and not lowered again).
                coordinate_move(
                    t0, theta0, s0, S, true, evaluate, [&](double v) { theta0 = v; },
                    [&](double v) {
                        if (theta1 < v) theta1 = v;
                    },
                    nothing_else);
                s0 = theta0 != t0 ? 4.0 * s0 : 0.5 * s0;
            }

            if (prec > st) {
                st = 0.0;
            } else {
                coordinate_move(
                    ta, tau, st, S, false, evaluate, [&](double v) { tau = v; }, nothing_else, nothing_else);
                st = tau != ta ? 4.0 * st : 0.5 * st;
            }

            // theta1's step is judged relative to its size: at theta1 99 a step of 0.08 counts as
            // 0.0008.
            h = std::max({s1 / (1.0 + theta1), s0, st});
            if (i + 1 >= steps || h <= prec) break;
        }
    }
    const bool converged = h <= prec;
    // Taken before the cap below, so last_ssd belongs to the uncapped theta1.
    last_ssd = ssd(freq, n);
    if (theta1 > 99999.0) theta1 = 99999.0;
    return converged ? 1 : 0;
}

int ann_missmatch::percent_point_index(int r, double p) {
    // The cast cuts toward 0: 100 values at 0.025 give 1.5 and index 1, 10 values at 0.975 give
    // 8.75 and index 8.
    int index = static_cast<int>(r * p - 1.0);
    return index < 0 ? 0 : index;
}

void ann_missmatch::fill_percent_points(const std::vector<double>& sorted, double* points) {
    static const double at[4] = {0.025, 0.05, 0.95, 0.975};
    const int r = static_cast<int>(sorted.size());
    for (int k = 0; k < 4; ++k) {
        if (r == 0) {
            points[k] = 0.0;
            continue;
        }
        int index = std::min(percent_point_index(r, at[k]), r - 1);
        points[k] = sorted[static_cast<std::size_t>(index)];
    }
}

void ann_missmatch::run_bootstrap(double* x, double* freq, int& n, const std::array<double*, 3>& kept,
                                  const std::function<int()>& simulate, const std::function<int()>& refit,
                                  const std::array<double*, 3>& points) {
    // Copied because num_replicates is replaced by the accepted count at the end.
    const int wanted = num_replicates;
    const std::array<double, 3> fitted = {*kept[0], *kept[1], *kept[2]};
    auto putBack = [&] {
        for (int p = 0; p < 3; ++p) *kept[static_cast<std::size_t>(p)] = fitted[static_cast<std::size_t>(p)];
    };
    std::array<std::vector<double>, 3> lists;
    for (std::vector<double>& list : lists) list.reserve(static_cast<std::size_t>(wanted > 0 ? wanted : 0) + 1);
    sample->tree.allocate_tree(static_cast<int>(sample->sampleSize));
    // Replicates whose simulation or refit fails are drawn again, but not
    // for ever: a fit whose refits never converge still ends.
    const long maxAttempts = 100L * wanted;
    int accepted = 0, ssdCount = 0, raggednessCount = 0;
    for (long attempt = 0; accepted < wanted && attempt < maxAttempts; ++attempt) {
        settings::global_work_done += 1.0;
        settings::print_message();
        // Checked after the progress unit is added, so a stopped attempt still counts as work.
        // num_replicates keeps the number asked for on this path.
        if (run_settings != nullptr && run_settings->stopRequested) {
            // The sample keeps the fit, not the last refit.
            putBack();
            return;
        }
        putBack();
        if (!simulate()) continue;
        // Measured on the simulated frequencies but counted only after the refit succeeds, so both
        // P-values cover the same replicates.
        const double raggedness = compute_raggedness_index(x, freq, n);
        // Each refit starts from the fitted values, not from the starting values of the first
        // search.
        putBack();
        if (!refit()) continue;
        // Ties count as at least as extreme. With 7 such replicates out of 100 the P-value is
        // 0.07.
        if (last_ssd >= obs_ssd) ++ssdCount;
        if (raggedness >= obs_raggedness) ++raggednessCount;
        for (int p = 0; p < 3; ++p) lists[static_cast<std::size_t>(p)].push_back(*kept[static_cast<std::size_t>(p)]);
        ++accepted;
    }
    num_replicates = accepted;
    res_ssd = obs_ssd;
    res_raggedness = obs_raggedness;
    res_p_ssd = accepted > 0 ? static_cast<double>(ssdCount) / accepted : 0.0;
    res_p_raggedness = accepted > 0 ? static_cast<double>(raggednessCount) / accepted : 0.0;
    for (int p = 0; p < 3; ++p) {
        std::vector<double>& list = lists[static_cast<std::size_t>(p)];
        std::sort(list.begin(), list.end());
        fill_percent_points(list, points[static_cast<std::size_t>(p)]);
    }
    putBack();
}

void ann_missmatch::make_bootstrap(double* x, double* freq, double*, int& n, int, std::fstream&, int) {
    // The kept parameters and the result blocks must be in the same order, since run_bootstrap
    // pairs them by position.
    run_bootstrap(
        x, freq, n, {&theta0, &theta1, &tau}, [&] { return simulate_miss(x, freq, n); },
        [&] { return hook_jeeves_rh(x, freq, n, max_steps, precision); },
        {res_theta0_pct, res_theta1_pct, res_tau_pct});
}

int ann_missmatch::simulate_miss(double* x, double* freq, int&) {
    const bool hasTips = sample->tree.sample_size > 0;
    // Written as a negation so that a NaN theta1 is turned away too.
    if (!(theta1 > 0.0)) {
        if (hasTips) TNode::hits.Flush();
        return 0;
    }
    const double N = pop_size;
    double r = theta0 / theta1;
    // Keeps the size ratio from falling below one individual in N, 2.5e-7 for 4000000.
    if (r < 1.0 / N) r = 1.0 / N;
    // With theta1 8 and N 4000000, mu is 1e-6; a tau of 4 then gives T = 2 / 4 = 0.5, which is tau
    // / theta1.
    const double mu = theta1 * 0.5 / N;
    const double T = tau * 0.5 / (mu * N);
    sample->simulate_sample_exp(mu, sim_sites, NEW_ALLELE_MUTATION, -1.0, 1.0, 1.0, 0.33, T, r, pop_size);
    calc_mismatch(x, freq, static_cast<int>(sample->sampleSize), max_classes);
    // The hit counts are shared by all nodes and calc_mismatch reads them, so they are cleared
    // only after it and before the next genealogy.
    if (sample->tree.sample_size > 0) TNode::hits.Flush();
    return 1;
}

void ann_missmatch::calc_mismatch(double* x, double* freq, int sample_size, int classes) {
    for (int k = 1; k < classes; ++k) {
        x[k] = k - 1;
        freq[k] = 0.0;
    }
    // Clears the spare entries too, because the raggedness index may read entry n beyond the
    // classes filled here.
    for (int k = classes; k < max_classes + 10; ++k) freq[k] = 0.0;
    TTree& tree = sample->tree;
    const int tips = std::min(sample_size, tree.sample_size);
    if (tips < 2 || tree.nodes == nullptr) return;
    // Only sites hit by a mutation can differ between two tips.
    const int sites = tree.nodes[0].num_sites;
    std::vector<int> varying;
    // A site beyond the recorded hits is compared as well, so a short hit list costs time but
    // loses no difference.
    for (int s = 0; s < sites; ++s)
        if (s >= TNode::hits.count() || TNode::hits[s] > 0) varying.push_back(s);
    double pairs = 0.0;
    for (int i = 1; i < tips; ++i) {
        const TNode& a = tree.nodes[i];
        for (int j = 0; j < i; ++j) {
            const TNode& b = tree.nodes[j];
            int c = 0;
            if (a.states != nullptr && b.states != nullptr) {
                const int shared = std::min(a.num_sites, b.num_sites);
                for (int s : varying)
                    if (s < shared && a.states->data[s] != b.states->data[s]) ++c;
                // Sites that only the longer sequence has each count as one difference.
                c += std::abs(a.num_sites - b.num_sites);
            }
            if (c < classes - 1) freq[c + 1] += 1.0;
            pairs += 1.0;
        }
    }
    // At least two tips got this far, so pairs is 1 or more; 30 tips give 435.
    for (int k = 1; k < classes; ++k) freq[k] /= pairs;
}

}  // namespace ombrecalc
