/*
 * Fits the mismatch distribution expected after a range expansion to the observed one by least
 * squares, and bootstraps the three-parameter fit. An evaluation corrects the parameters in place,
 * brings cached series terms up to date and only then combines them class by class. The searches
 * move the parameters held in the object itself, one coordinate at a time from random starts, and
 * write the best point back. A fit reads the sample, searches, saves the observed results and then
 * lets the bootstrap reuse the same arrays and parameters.
 */
#include "simulation/mismatch_spatial_expansion.h"

#include <algorithm>
#include <cmath>

#include "foundation/numeric.h"
#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"
#include "simulation/pattern_search.h"

namespace ombrecalc {

using pattern_search::coordinate_move;
using pattern_search::nothing_else;

namespace {

// Starting value for the best SSD, the largest float. A sum that is not a number never compares
// below it, so such a restart is passed over.
constexpr double start_ssd = 3.4028234663852886e38;

double uniform() {
    long one = 1;
    return ran3(&one);
}

}  // namespace

mismatchSpatialExpansion::mismatchSpatialExpansion(PopGenetics* s, settings* run) : ann_missmatch() {
    sample = s;
    run_settings = run;
}

void mismatchSpatialExpansion::init_data(double t0, double t1, double t, double m, double w) {
    ann_missmatch::init_data(t0, t1, t, w);
    mig_m = m;
}

// The tables take logarithms of tau and the theta values and divide by theta1, so all must be
// above 0 before prepare runs. With three parameters theta1 alone decides: theta0 = 3 and theta1 =
// -1 both become 0.01.
void mismatchSpatialExpansion::correct(Model model) {
    if (model == Model::three) {
        if (theta1 <= 0.0) theta1 = theta0 = 0.01;
    } else {
        if (theta0 <= 0.0) theta0 = 0.01;
        if (theta1 <= 0.0) theta1 = 0.01;
    }
    if (mig_m <= 0.0) mig_m = 1e-5;
    if (tau <= 0.0) tau = 1e-5;
}

// Q_i = sum_k a^k tau^(i-k)/(i-k)! with a = theta/(1 + theta) of the deme
// before the expansion, U_i = sum_j tau^j/j! (theta1/m)^(i-j) and
// G_i = theta1^i / m^(i+1), with m = theta1 + M + 1.
void mismatchSpatialExpansion::prepare(Model model, int last) {
    const double before = model == Model::three ? theta1 : theta0;
    const std::size_t size = static_cast<std::size_t>(last + 1);
    // Tables grow and never shrink, so a call for a lower class reuses the longer ones. Growth
    // reports true, which makes the whole table be refilled, not just its new end.
    auto grow = [size](std::vector<long double>& v) {
        if (v.size() >= size) return false;
        v.resize(size);
        return true;
    };
    if (grow(_tauTerms) || _terms_tau != tau) {
        _tauTerms.resize(std::max(size, _tauTerms.size()));
        // The terms are built from logarithms because tau^j and j! can each become huge while
        // their quotient stays small.
        const long double lnTau = std::log(static_cast<long double>(tau));
        for (std::size_t j = 0; j < _tauTerms.size(); ++j)
            _tauTerms[j] = std::exp(static_cast<long double>(j) * lnTau - factln(static_cast<int>(j)));
        _terms_tau = tau;
    }
    if (grow(_before) || _before_theta != before) {
        _before.resize(std::max(size, _before.size()));
        const long double lnA = std::log(static_cast<long double>(before) / (1.0L + before));
        for (std::size_t k = 0; k < _before.size(); ++k) _before[k] = std::exp(static_cast<long double>(k) * lnA);
        _before_theta = before;
    }
    const long double m = static_cast<long double>(theta1) + mig_m + 1.0L;
    if (grow(_ratioTerms) || _ratio_theta != theta1 || _ratio_m != mig_m) {
        _ratioTerms.resize(std::max(size, _ratioTerms.size()));
        _tail.resize(_ratioTerms.size());
        const long double lnRatio = std::log(static_cast<long double>(theta1) / m);
        const long double lnTheta = std::log(static_cast<long double>(theta1));
        const long double lnM = std::log(m);
        for (std::size_t j = 0; j < _ratioTerms.size(); ++j) {
            const long double jl = static_cast<long double>(j);
            _ratioTerms[j] = std::exp(jl * lnRatio);
            _tail[j] = std::exp(jl * lnTheta - (jl + 1.0L) * lnM);
        }
        _ratio_theta = theta1;
        _ratio_m = mig_m;
    }
    const long double t = static_cast<long double>(tau);
    const long double M = static_cast<long double>(mig_m);
    // o is the exponent (M + 1) tau / theta1; from 300 on exp(-o) is negligible beside M, and _b
    // leaves it out. For tau = 5, theta1 = 0.001 and M = 1 it is 10000.
    const long double o = (M + 1.0L) * t / theta1;
    if (model == Model::three)
        _a = m * t / theta1 > 300.0L ? 0.0L : std::exp(-(t / theta1) * m);
    else
        _a = std::exp(-(t / theta1) * m);
    // A comparison that fails for a value that is not a number as well.
    _b = o < 300.0L ? std::exp(-t) * (std::exp(-o) + M) : std::exp(-t) * M;
    _b /= (1.0L + M) * (1.0L + before);
    _a /= m;
}

// Valid only after prepare for the same parameters and a last of at least i. For theta0 = theta1 =
// 5, M = 2, tau = 3 and i = 0 both sums are 1, m is 8, _b is about 0.00599 and _a about 0.00103,
// which gives 0.00599 + 0.125 - 0.00103 = 0.12996.
double mismatchSpatialExpansion::expected(Model, int i) const {
    long double q = 0.0L, u = 0.0L;
    for (int k = 0; k <= i; ++k) {
        q += _before[static_cast<std::size_t>(k)] * _tauTerms[static_cast<std::size_t>(i - k)];
        u += _tauTerms[static_cast<std::size_t>(k)] * _ratioTerms[static_cast<std::size_t>(i - k)];
    }
    return static_cast<double>(q * _b + _tail[static_cast<std::size_t>(i)] - u * _a);
}

double mismatchSpatialExpansion::f_i_spatial_exp_3p(int i) {
    if (i < 0) return 0.0;
    correct(Model::three);
    prepare(Model::three, i);
    return expected(Model::three, i);
}

double mismatchSpatialExpansion::f_i_spatial_exp_4p(int i) {
    if (i < 0) return 0.0;
    correct(Model::four);
    prepare(Model::four, i);
    return expected(Model::four, i);
}

// The frequency of c differences sits at freq[c + 1], so n = 5 compares classes 0 to 3 with
// freq[1] to freq[4]. Preparing once for the highest class serves the whole loop. The parameters
// are corrected even when n < 2 leaves nothing to sum.
double mismatchSpatialExpansion::ssd(Model model, const double* freq, int n) {
    correct(model);
    double sum = 0.0;
    if (n < 2) return sum;
    prepare(model, n - 2);
    for (int c = 0; c <= n - 2; ++c) {
        double d = expected(model, c) - freq[c + 1];
        sum += d * d;
    }
    return sum;
}

double mismatchSpatialExpansion::ssd_3p(const double* freq, int n) { return ssd(Model::three, freq, n); }

double mismatchSpatialExpansion::ssd_4p(const double* freq, int n) { return ssd(Model::four, freq, n); }

void mismatchSpatialExpansion::moments(const double* freq, int n, double& mean, double& h) {
    mean = 0.0;
    for (int c = 0; c <= n - 2; ++c) mean += c * freq[c + 1];
    h = freq[1] > 0.0 ? 1.0 / freq[1] - 1.0 : 100.0;
}

// Coordinate search over M, theta and tau with fresh steps for each restart. theta starts in [0,
// 5), tau between 0.5 and 2 times the mean, M between 0.5 and 2 times h. The numbers are drawn in
// the order theta, tau, M, so reordering those lines changes the result for a given seed.
int mismatchSpatialExpansion::hook_jeeves_spatial_exp_3_par(double*, double* freq, int n, int steps, double prec) {
    double mean, h;
    moments(freq, n, mean, h);
    double best = start_ssd, bestTheta = 0.0, bestTau = 0.0, bestM = 0.0;
    bool converged = false;
    auto evaluate = [&] { return ssd_3p(freq, n); };
    for (int restart = 0; restart < 3; ++restart) {
        theta1 = theta0 = 5.0 * uniform();
        tau = 1.5 * mean * uniform() + 0.5 * mean;
        mig_m = 1.5 * h * uniform() + 0.5 * h;
        double sM = 0.5 * h + 0.5, sTheta = 0.95, sTau = 0.5 * mean + 0.5;
        double H = 0.95;
        if (steps >= 1 && prec < 0.95) {
            for (int i = 0;; ++i) {
                double S = evaluate();
                const double theta = theta1, t = tau, m = mig_m;
                // A step below a positive prec becomes 0 and stays there; a step whose parameter
                // moved grows fourfold, otherwise it halves. With a mean of 2.1 the tau step
                // starts at 1.55 and, without a move, needs 11 halvings to fall below 0.001.
                if (prec > sM) {
                    sM = 0.0;
                } else {
                    coordinate_move(
                        m, m, sM, S, true, evaluate, [&](double v) { mig_m = v; }, nothing_else, nothing_else);
                    sM = mig_m != m ? 4.0 * sM : 0.5 * sM;
                }
                if (prec > sTheta) {
                    sTheta = 0.0;
                } else {
                    coordinate_move(
                        theta, theta1, sTheta, S, true, evaluate, [&](double v) { theta1 = v; }, nothing_else,
                        nothing_else);
                    sTheta = theta1 != theta ? 4.0 * sTheta : 0.5 * sTheta;
                }
                theta0 = theta1;
                if (prec > sTau) {
                    sTau = 0.0;
                } else {
                    coordinate_move(
                        t, tau, sTau, S, false, evaluate, [&](double v) { tau = v; }, nothing_else, nothing_else);
                    sTau = tau != t ? 4.0 * sTau : 0.5 * sTau;
                }
                H = std::max({sTau, sTheta, sM / 20.0});
                if (!(i + 1 < steps && prec < H)) break;
            }
        }
        // Evaluating also corrects the parameters in place, so the values copied below are the
        // ones this SSD belongs to.
        double final = evaluate();
        if (final < best) {
            best = final;
            bestTau = tau;
            bestM = mig_m;
            bestTheta = theta1;
        }
        if (H < prec) converged = true;
    }
    last_ssd = best;
    tau = bestTau;
    mig_m = bestM;
    theta0 = theta1 = bestTheta;
    if (mig_m > 99999.0) mig_m = 99999.0;
    return converged ? 1 : 0;
}

// Four-parameter search over ten random starts, drawing theta1, theta0, tau and M in that order.
// The steps and H are declared outside the restart loop and carry over: once H is at or below
// prec, a later restart only evaluates its random point.
int mismatchSpatialExpansion::hook_jeeves_spatial_exp_4_par(double*, double* freq, int n, int steps, double prec) {
    double mean, h;
    moments(freq, n, mean, h);
    double s1 = 0.95, sTau = 0.89, sM = 1.1, s0 = 1.0, H = 0.95;
    double best = start_ssd, best0 = 0.0, best1 = 0.0, bestTau = 0.0, bestM = 0.0;
    auto evaluate = [&] { return ssd_4p(freq, n); };
    // A step below the precision is frozen at 0; one whose parameter ends
    // unchanged halves, one that moved it stays.
    for (int restart = 0; restart < 10; ++restart) {
        theta1 = 5.0 * uniform();
        theta0 = 2.0 * uniform();
        tau = 1.5 * mean * uniform() + 0.5 * mean;
        mig_m = 1.5 * h * uniform() + 0.5 * h;
        if (prec < H) {
            for (int i = 0;; ++i) {
                double S = evaluate();
                const double r1 = theta1, r0 = theta0, rTau = tau, rM = mig_m;
                if (prec > s1) {
                    s1 = 0.0;
                } else {
                    // The last callback lowers theta0 to v when it lies above it: theta0 = 1.8
                    // with v = 1.2 becomes 1.2.
                    coordinate_move(
                        r1, theta1, s1, S, true, evaluate, [&](double v) { theta1 = v; }, nothing_else,
                        [&](double v) {
                            if (theta0 > v) theta0 = v;
                        });
                    if (theta1 == r1) s1 *= 0.5;
                }
                if (prec > sTau) {
                    sTau = 0.0;
                } else {
                    coordinate_move(
                        rTau, tau, sTau, S, true, evaluate, [&](double v) { tau = v; }, nothing_else, nothing_else);
                    if (tau == rTau) sTau *= 0.5;
                }
                if (prec > sM) {
                    sM = 0.0;
                } else {
                    coordinate_move(
                        rM, mig_m, sM, S, true, evaluate, [&](double v) { mig_m = v; }, nothing_else, nothing_else);
                    if (mig_m == rM) sM *= 0.5;
                }
                if (prec > s0) {
                    s0 = 0.0;
                } else {
                    // r0 was read before the theta1 move, so a theta0 lowered there and left at
                    // that value counts as moved and keeps its step.
                    coordinate_move(
                        r0, theta0, s0, S, false, evaluate, [&](double v) { theta0 = v; }, nothing_else, nothing_else);
                    if (theta0 == r0) s0 *= 0.5;
                }
                H = std::max({s0 / 10.0, s1, sTau, sM / 20.0});
                if (i + 1 >= steps || H <= prec) break;
            }
        }
        double final = evaluate();
        if (final < best) {
            best = final;
            best0 = theta0;
            best1 = theta1;
            bestTau = tau;
            bestM = mig_m;
        }
    }
    last_ssd = best;
    theta0 = best0;
    theta1 = best1;
    tau = bestTau;
    mig_m = bestM;
    return H <= prec ? 1 : 0;
}

void mismatchSpatialExpansion::solve(Model model) {
    std::vector<double> x, freq, expectedFreq;
    if (!allocate_class_arrays(x, freq, expectedFreq)) return;
    int n = 0;
    long pairs = 0;
    read_mismatch_pop(x.data(), freq.data(), n, pairs);
    mig_m = 2.0;
    if (pairs > 0)
        for (int k = 0; k <= n; ++k) freq[static_cast<std::size_t>(k)] /= static_cast<double>(pairs);
    if (model == Model::three)
        hook_jeeves_spatial_exp_3_par(x.data(), freq.data(), n, max_steps, precision);
    else
        hook_jeeves_spatial_exp_4_par(x.data(), freq.data(), n, max_steps, precision);
    // Saved before the bootstrap, whose refits overwrite last_ssd and whose replicates are written
    // into the same x and freq.
    obs_ssd = last_ssd;
    obs_raggedness = compute_raggedness_index(x.data(), freq.data(), n);
    res_ssd = obs_ssd;
    res_raggedness = obs_raggedness;
    if (model == Model::three && num_replicates > 0 && error_flag == 0) {
        std::fstream report;
        make_bootstrap_spatial_exp(x.data(), freq.data(), expectedFreq.data(), n, max_classes, report,
                                   static_cast<int>(pairs));
    }
    error_flag = 0;
}

void mismatchSpatialExpansion::solve_least_square_spatial_expansion_3_par(std::fstream&) { solve(Model::three); }

void mismatchSpatialExpansion::solve_least_square_spatial_expansion_4_par(std::fstream&) { solve(Model::four); }

// The list of parameters and the list of percent-point blocks pair up by position: theta1 with
// res_theta0_pct, mig_m with res_m_pct, tau with res_tau_pct. Reordering one needs the same change
// in the other.
void mismatchSpatialExpansion::make_bootstrap_spatial_exp(double* x, double* freq, double*, int& n, int, std::fstream&,
                                                          int) {
    run_bootstrap(
        x, freq, n, {&theta1, &mig_m, &tau}, [&] { return simulate_spatial_exp(x, freq, n); },
        [&] { return hook_jeeves_spatial_exp_3_par(x, freq, n, max_steps, precision); },
        {res_theta0_pct, res_m_pct, res_tau_pct});
    theta0 = theta1;
}

int mismatchSpatialExpansion::simulate_spatial_exp(double* x, double* freq, int&) {
    if (!(theta1 > 0.0)) {
        if (sample->tree.sample_size > 0) TNode::hits.Flush();
        return 0;
    }
    const double N = pop_size;
    // This is theta1 = 2 N mu solved for mu: theta1 = 5 and N = 4000000 give 6.25e-7.
    const double mu = theta1 * 0.5 / N;
    sample->simulate_range_exp(mu, sim_sites, NEW_ALLELE_MUTATION, -1.0, 1.0, 1.0, 0.33, tau / theta1, mig_m * 0.5,
                               pop_size);
    calc_mismatch(x, freq, static_cast<int>(sample->sampleSize), max_classes);
    // The hits are a static member of TNode, shared by all simulations, so both ways out flush
    // them, here only once calc_mismatch is done.
    if (sample->tree.sample_size > 0) TNode::hits.Flush();
    return 1;
}

}  // namespace ombrecalc
