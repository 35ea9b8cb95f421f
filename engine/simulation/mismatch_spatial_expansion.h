#ifndef OMBRECALC_MISMATCH_SPATIAL_EXPANSION_H
#define OMBRECALC_MISMATCH_SPATIAL_EXPANSION_H

#include <fstream>
#include <vector>

#include "simulation/ann_missmatch.h"

namespace ombrecalc {

// The least-squares fit of a sample's mismatch distribution after a range
// expansion over demes exchanging migrants at rate M: with three parameters
// (tau, theta = theta1 = theta0, M) and a parametric bootstrap, or with four
// (theta0 before the expansion, theta1 after it, tau, M) without one. The
// class arrays, the observed data, the search settings and the result block
// are the sudden-expansion fit's; res_theta0_pct holds the percent points of
// theta, res_theta1_pct stays 0.
class mismatchSpatialExpansion : public ann_missmatch {
public:
    // Creates glob_res.xl with its header when it cannot be read (the base
    // part), then stores the pointers; parameters and results 0.
    mismatchSpatialExpansion(PopGenetics* sample, settings* run);

    // The starting values and the search constants of the base part.
    void init_data(double theta0, double theta1, double tau, double m, double w);

    // Expected frequency of i differences. Corrects the parameters in place
    // first: theta values of 0 or less become 0.01, M and tau 1e-5.
    double f_i_spatial_exp_3p(int i);
    double f_i_spatial_exp_4p(int i);

    // Searches over classes 0 .. n - 2 from random starting points (3 and 10
    // restarts), leaving the best point in the parameters and its SSD in
    // last_ssd; 1 when converged.
    int hook_jeeves_spatial_exp_3_par(double* x, double* freq, int n, int max_steps, double precision);
    int hook_jeeves_spatial_exp_4_par(double* x, double* freq, int n, int max_steps, double precision);

    // The two fits of the sample; the 3-parameter one runs the bootstrap
    // when num_replicates is above 0.
    void solve_least_square_spatial_expansion_3_par(std::fstream& report);
    void solve_least_square_spatial_expansion_4_par(std::fstream& report);

    // The bootstrap of the 3-parameter fit, replicates simulated after a
    // range expansion; bounded and counted as the sudden-expansion one.
    void make_bootstrap_spatial_exp(double* x, double* freq, double* expected, int& n, int classes,
                                    std::fstream& report, int pairs);
    // One sample simulated at the current parameters, its mismatch
    // distribution in x and freq; 0 without a simulation when theta1 is not
    // above 0.
    int simulate_spatial_exp(double* x, double* freq, int& n);

    // Sums of squared deviations over classes 0 .. n - 2.
    double ssd_3p(const double* freq, int n);
    double ssd_4p(const double* freq, int n);

    double mig_m = 0.0;
    double res_m_pct[4] = {0, 0, 0, 0};

private:
    enum class Model { three, four };
    void correct(Model model);
    // The terms of classes 0 .. last at the corrected parameters, each kept
    // while its parameters do not change.
    void prepare(Model model, int last);
    double expected(Model model, int i) const;
    double ssd(Model model, const double* freq, int n);
    void solve(Model model);
    // The observed mean number of differences and 1/O_0 - 1 (100 without
    // pairs at 0), over classes 0 .. n - 2.
    static void moments(const double* freq, int n, double& mean, double& h);

    std::vector<long double> _before, _tauTerms, _ratioTerms, _tail;
    double _before_theta = std::nan("");
    double _terms_tau = std::nan("");
    double _ratio_theta = std::nan(""), _ratio_m = std::nan("");
    long double _a = 0, _b = 0;
};

}  // namespace ombrecalc

#endif
