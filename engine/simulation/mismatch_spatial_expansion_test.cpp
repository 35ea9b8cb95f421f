/*
 * Checks the expected frequencies against a separate term-by-term formula, then the searches and
 * the bootstrap through the results they leave. Each test makes its own object in a scratch
 * directory, because constructing one writes a file. The random stream is global, so tests that
 * compare exact values reseed before the fit and replay or skip the same draws to know what it
 * must find. Parameters are set again between evaluations, since evaluating may correct them in
 * place.
 */
#include "simulation/mismatch_spatial_expansion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/random_numbers.h"
#include "run/settings.h"
#include "samples/pop_genetics.h"
#include "support/mismatch_samples.h"
#include "support/scratch_dir.h"

namespace ombrecalc {

namespace {

// A negative argument restarts the stream of ran3, so the seeds passed here are negative.
void reseed(long seed) {
    long s = seed;
    ran3(&s);
}

double next_draw() {
    long one = 1;
    return ran3(&one);
}

// The expected frequency term by term: theta0 before the expansion, theta1
// after it (equal for the 3-parameter model).
double spatial(double t0, double t1, double M, double tau, int i) {
    double m = t1 + M + 1;
    double o = (M + 1) * tau / t1;
    double A = std::exp(-(tau / t1) * m);
    double B = std::exp(-tau) * (std::exp(-o) + M);
    double G = std::pow(t1, i) / std::pow(m, i + 1);
    double Q = 0, U = 0;
    // Direct powers, with tgamma(n + 1) standing for n!, replace the logarithms and cached tables
    // of the fit, so an error in one does not hide in the other.
    for (int k = 0; k <= i; ++k) Q += std::pow(t0 / (1 + t0), k) * std::pow(tau, i - k) / std::tgamma(i - k + 1);
    for (int j = 0; j <= i; ++j) U += std::pow(tau, j) / std::tgamma(j + 1) * std::pow(t1 / m, i - j);
    return Q * B / ((1 + M) * (1 + t0)) + G - U * A / m;
}

// A spatial fit in a scratch working directory (it writes glob_res.xl).
struct Spatial {
    test_support::ScratchDir dir;
    PopGenetics sample;
    settings run;
    std::unique_ptr<mismatchSpatialExpansion> fit;
    Spatial() {
        // The directory must be entered before the fit is made, whose constructor writes to the
        // working directory. As the last member, fit is also destroyed first.
        dir.enter();
        fit = std::make_unique<mismatchSpatialExpansion>(&sample, &run);
        fit->init_data(0, 0, 0, 0, 1.0);
    }
    void set(double t0, double t1, double M, double tau) {
        fit->theta0 = t0;
        fit->theta1 = t1;
        fit->mig_m = M;
        fit->tau = tau;
    }
    std::vector<double> results() const {
        // Positions 0 to 6 are the single values, with the two P-values at 4 and 6; then come four
        // percent points each of tau from 7, theta from 11 and M from 15.
        std::vector<double> r = {fit->tau,       fit->theta0,         fit->mig_m,           fit->res_ssd,
                                 fit->res_p_ssd, fit->res_raggedness, fit->res_p_raggedness};
        for (const double* block : {fit->res_tau_pct, fit->res_theta0_pct, fit->res_m_pct})
            r.insert(r.end(), block, block + 4);
        return r;
    }
};

}  // namespace

TEST(SpatialExpansion, ConstructionWritesTheGlobResHeader) {
    Spatial s;
    EXPECT_TRUE(s.dir.exists("glob_res.xl"));
    EXPECT_EQ(s.dir.read("glob_res.xl"), ann_missmatch::glob_res_header);
    EXPECT_EQ(s.fit->max_classes, 500);
    EXPECT_EQ(s.fit->pop_size, 4000000);
    EXPECT_EQ(s.fit->sample, &s.sample);
}

TEST(SpatialExpansion, ExpectedFrequencies) {
    Spatial s;
    s.set(0, 5, 2, 3);
    const double three[3] = {0.129960, 0.097354, 0.087951};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.fit->f_i_spatial_exp_3p(i), three[i], 5e-7) << i;
    // For i = 0 only the divisor 1 + theta0 differs from the three-parameter case, 2 instead of 6:
    // 0.017967 + 0.125 - 0.001029 = 0.141939.
    s.set(1, 5, 2, 3);
    const double four[3] = {0.141939, 0.137281, 0.154164};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.fit->f_i_spatial_exp_4p(i), four[i], 5e-7) << i;
    double sum3 = 0, sum4 = 0;
    // The slowest series shrinks by 5/6 per class, and (5/6)^200 is about 1.5e-16, so the classes
    // left out cannot disturb a tolerance of 1e-9.
    for (int i = 0; i < 200; ++i) {
        s.set(0, 5, 2, 3);
        sum3 += s.fit->f_i_spatial_exp_3p(i);
        s.set(1, 5, 2, 3);
        sum4 += s.fit->f_i_spatial_exp_4p(i);
    }
    EXPECT_NEAR(sum3, 1.0, 1e-9);
    EXPECT_NEAR(sum4, 1.0, 1e-9);

    struct Case {
        double t0, t1, M, tau;
    };
    // One object serves all cases and alternates between the models while i rises and falls back
    // to 0, so a table wrongly kept for other parameters would show up.
    for (Case c : {Case{0.3, 8, 0.5, 6}, Case{2, 2, 10, 1}, Case{0.01, 15, 3, 12}}) {
        for (int i : {0, 3, 11, 25}) {
            s.set(c.t0, c.t1, c.M, c.tau);
            EXPECT_NEAR(s.fit->f_i_spatial_exp_4p(i), spatial(c.t0, c.t1, c.M, c.tau, i), 1e-12);
            s.set(0, c.t1, c.M, c.tau);
            EXPECT_NEAR(s.fit->f_i_spatial_exp_3p(i), spatial(c.t1, c.t1, c.M, c.tau, i), 1e-12);
        }
    }
}

TEST(SpatialExpansion, ParametersAreCorrectedInPlace) {
    Spatial s;
    // theta1 = -1 pulls theta0 down from 3 as well, because the three-parameter model looks at
    // theta1 alone.
    s.set(3, -1, 0, -2);
    s.fit->f_i_spatial_exp_3p(1);
    EXPECT_EQ(s.fit->theta1, 0.01);
    EXPECT_EQ(s.fit->theta0, 0.01);
    EXPECT_EQ(s.fit->mig_m, 1e-5);
    EXPECT_EQ(s.fit->tau, 1e-5);
    // With four parameters each theta is judged on its own: theta0 is replaced and theta1 stays.
    s.set(0, 4, 1, 1);
    s.fit->f_i_spatial_exp_4p(1);
    EXPECT_EQ(s.fit->theta0, 0.01);
    EXPECT_EQ(s.fit->theta1, 4.0);
    // Large exponents are cut: the expansion time of a tiny theta.
    s.set(0, 1e-3, 1, 5);
    // (M + 1) tau / theta1 is 2 * 5 / 0.001 = 10000 here, far beyond the limit of 300.
    double f = s.fit->f_i_spatial_exp_3p(2);
    EXPECT_TRUE(std::isfinite(f));
}

TEST(SpatialExpansion, RestartsDrawTheirStartingPoints) {
    // Without iterations each of the three restarts only evaluates its random
    // point; the best (the first of equal ones) is the fit. No pairs at 0
    // differences: h = 100, so M starts in [50, 200).
    std::vector<double> freq = {0, 0, 0.2, 0.5, 0.3, 0, 0};
    double mean = 0;
    for (int c = 0; c <= 3; ++c) mean += c * freq[static_cast<std::size_t>(c + 1)];
    EXPECT_NEAR(mean, 2.1, 1e-12);
    reseed(-321);
    std::vector<double> u;
    // Nine numbers serve the three restarts; the tenth shows later that the fit drew no more.
    for (int k = 0; k < 10; ++k) u.push_back(next_draw());
    Spatial probe;
    double best = 3.4028234663852886e38, theta = 0, tau = 0, M = 0;
    for (int r = 0; r < 3; ++r) {
        // The order within a restart is theta, tau, M, hence M takes the third number.
        probe.set(0, 5 * u[3 * r], 1.5 * 100 * u[3 * r + 2] + 50, 1.5 * mean * u[3 * r + 1] + 0.5 * mean);
        EXPECT_GE(probe.fit->mig_m, 50);
        EXPECT_LT(probe.fit->mig_m, 200);
        double v = probe.fit->ssd_3p(freq.data(), 5);
        if (v < best) {
            best = v;
            theta = probe.fit->theta1;
            tau = probe.fit->tau;
            M = probe.fit->mig_m;
        }
    }
    reseed(-321);
    Spatial s;
    EXPECT_EQ(s.fit->hook_jeeves_spatial_exp_3_par(nullptr, freq.data(), 5, 0, 0.001), 0);
    EXPECT_EQ(next_draw(), u[9]);
    EXPECT_EQ(s.fit->last_ssd, best);
    EXPECT_EQ(s.fit->theta1, theta);
    EXPECT_EQ(s.fit->theta0, theta);
    EXPECT_EQ(s.fit->tau, tau);
    EXPECT_EQ(s.fit->mig_m, M);
}

TEST(SpatialExpansion, LargeMigrationIsCappedInTheThreeParameterFitOnly) {
    // One pair in a million without differences: h near 1e6.
    std::vector<double> freq = {0, 1e-6, 0.5, 0.499999, 0, 0};
    reseed(-4);
    Spatial three;
    // h is 999999, so M starts at 499999.5 or more and the cap decides the result.
    three.fit->hook_jeeves_spatial_exp_3_par(nullptr, freq.data(), 4, 0, 0.001);
    EXPECT_EQ(three.fit->mig_m, 99999.0);
    reseed(-4);
    Spatial four;
    four.fit->max_steps = 1;
    four.fit->hook_jeeves_spatial_exp_4_par(nullptr, freq.data(), 4, 1, 0.001);
    EXPECT_GT(four.fit->mig_m, 99999.0);
}

TEST(SpatialExpansion, ThreeParameterFitRecoversTheModel) {
    const double theta = 5, M = 2, tau = 3;
    for (long seed : {-1, -99, -2025}) {
        reseed(seed);
        Spatial s;
        // The data are computed from spatial at known parameters, so the fit has a definite point
        // to find again.
        test_support::setMismatchCounts(
            s.sample, test_support::countsFromModel([&](int i) { return spatial(theta, theta, M, tau, i); }, 200, 1e6));
        s.fit->num_replicates = 0;
        std::fstream report;
        s.fit->solve_least_square_spatial_expansion_3_par(report);
        EXPECT_NEAR(s.fit->theta1, theta, 0.01 * theta) << seed;
        EXPECT_EQ(s.fit->theta0, s.fit->theta1);
        EXPECT_NEAR(s.fit->mig_m, M, 0.01 * M) << seed;
        EXPECT_NEAR(s.fit->tau, tau, 0.01 * tau) << seed;
        EXPECT_LT(s.fit->obs_ssd, 1e-6);
        EXPECT_EQ(s.fit->error_flag, 0);
        // No bootstrap: P-values and every percent point 0.
        std::vector<double> r = s.results();
        EXPECT_EQ(r[4], 0.0);
        EXPECT_EQ(r[6], 0.0);
        for (std::size_t k = 7; k < r.size(); ++k) EXPECT_EQ(r[k], 0.0);
    }
}

TEST(SpatialExpansion, FourParameterFitEndsCloseToTheData) {
    reseed(-8);
    Spatial s;
    test_support::setMismatchCounts(
        s.sample, test_support::countsFromModel([&](int i) { return spatial(1, 5, 2, 3, i); }, 200, 1e6));
    s.fit->num_replicates = 100;  // the 4-parameter fit has no bootstrap
    std::fstream report;
    s.fit->solve_least_square_spatial_expansion_4_par(report);
    // Only the SSD is checked, not the four parameters themselves.
    EXPECT_LT(s.fit->obs_ssd, 1e-4);
    EXPECT_EQ(s.fit->num_replicates, 100);
    EXPECT_EQ(s.fit->res_p_ssd, 0.0);
    EXPECT_EQ(s.fit->res_m_pct[3], 0.0);
}

TEST(SpatialExpansion, BothFitsGiveTheThreeParameterResults) {
    // The 4-parameter fit first only uses up random numbers: 4 per restart.
    auto counts = test_support::countsFromModel([&](int i) { return spatial(3, 3, 1, 4, i); }, 120, 1e5);
    std::fstream report;
    reseed(-70);
    Spatial both;
    test_support::setMismatchCounts(both.sample, counts);
    both.fit->solve_least_square_spatial_expansion_4_par(report);
    both.fit->solve_least_square_spatial_expansion_3_par(report);

    reseed(-70);
    // Ten restarts of four draws each: skipping 40 numbers puts this stream where the
    // three-parameter fit of the other object begins.
    for (int k = 0; k < 40; ++k) next_draw();
    Spatial three;
    test_support::setMismatchCounts(three.sample, counts);
    three.fit->solve_least_square_spatial_expansion_3_par(report);
    // Equal results also mean that parameters and tables left behind by the four-parameter fit
    // have no influence on the one after it.
    EXPECT_EQ(both.results(), three.results());
    EXPECT_EQ(both.fit->theta1, three.fit->theta1);
}

TEST(SpatialExpansion, BootstrapOfThirtyCopies) {
    std::vector<double> share;
    for (int i = 0; i < 12; ++i) share.push_back(spatial(4, 4, 1.5, 3, i));
    double total = 0;
    for (double v : share) total += v;
    // Twelve classes leave out the tail of the model, so the shares are scaled to sum to 1.
    for (double& v : share) v /= total;
    std::vector<std::vector<double>> runs;
    for (int k = 0; k < 2; ++k) {
        reseed(-4444);
        Spatial s;
        // simulate_spatial_exp passes sampleSize to calc_mismatch, so it must match the 30 copies
        // of the data.
        s.sample.sampleSize = 30;
        test_support::setMismatchCounts(s.sample, test_support::countsOfSample(30, share));
        s.fit->num_replicates = 30;
        // The counter is static and keeps what earlier fits added, so only its growth is compared.
        double before = settings::global_work_done;
        std::fstream report;
        s.fit->solve_least_square_spatial_expansion_3_par(report);
        EXPECT_EQ(s.fit->num_replicates, 30);
        EXPECT_GE(settings::global_work_done - before, 30.0);
        EXPECT_EQ(s.fit->theta0, s.fit->theta1);
        for (double v : s.fit->res_theta1_pct) EXPECT_EQ(v, 0.0);
        runs.push_back(s.results());
    }
    // Both runs start from the same seed and data, so a difference would mean that state outside
    // them leaks into the bootstrap.
    EXPECT_EQ(runs[0], runs[1]);
    const std::vector<double>& r = runs[0];
    for (int block = 0; block < 3; ++block) {
        const double* p = &r[static_cast<std::size_t>(7 + 4 * block)];
        EXPECT_LE(p[0], p[1]);
        EXPECT_LE(p[1], p[2]);
        EXPECT_LE(p[2], p[3]);
        EXPECT_GT(p[3], 0.0) << block;
    }
    EXPECT_GE(r[0], r[7]);  // the fitted tau within its points
    EXPECT_LE(r[0], r[10]);
}

}  // namespace ombrecalc
