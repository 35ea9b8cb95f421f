/*
 * Checks the expansion model, its least-squares search and its bootstrap against values worked out
 * independently: a term-by-term sum for the expected frequencies and a brute-force pair count for
 * the simulated samples. Fit bundles a sample, settings and the object under test, and
 * ThirtyCopies adds observed counts for the bootstrap tests. The random generator and the progress
 * counter are shared by the whole process, so tests that simulate reseed first and measure
 * progress as a difference.
 */
#include "simulation/ann_missmatch.h"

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

void reseed(long seed) {
    // ran3 takes its seed through a pointer, so it gets a local copy. The tests pass negative
    // seeds, which make ran3 start its sequence anew.
    long s = seed;
    ran3(&s);
}

// F_j(theta) and the expansion formula, summed term by term.
double equilibrium(double theta, int j) { return std::pow(theta, j) / std::pow(theta + 1, j + 1); }

// Uses powers and a running tau^k / k! instead of the cached tables and logarithms, so an error in
// those cannot hide here. For theta0 1, theta1 5, tau 3 and class 1 the sum is 1/9 + 3 * 1/3 =
// 1.1111, and 0.138889 + 0.027324 * 1.1111 gives 0.169249.
double sudden_expansion(double t0, double t1, double tau, int i) {
    double sum = 0;
    double poisson = 1;  // tau^k / k!
    for (int k = 0; k <= i; ++k) {
        if (k > 0) poisson *= tau / k;
        sum += poisson * (equilibrium(t0, i - k) - equilibrium(t1, i - k));
    }
    return equilibrium(t1, i) + std::exp(-tau * (t1 + 1) / t1) * sum;
}

// Zeroed arrays of the size the fit allocates for itself. The spare entries matter: with 500
// classes n can be 501, and entry n is read.
struct Arrays {
    std::vector<double> x, freq, expected;
    explicit Arrays(int classes = 500) : x(classes + 10), freq(classes + 10), expected(classes + 10) {}
};

// A fit with its parameters set.
struct Fit {
    // The sample and settings are declared before the fit because it holds pointers to both; they
    // are built first and destroyed last.
    PopGenetics sample;
    settings run;
    ann_missmatch fit{&sample, &run};
    Fit(double t0, double t1, double tau) {
        // Sets the search constants; the three parameters follow directly, so values of 0 or less
        // reach the tests uncorrected.
        fit.init_data(0, 0, 0, 1.0);
        fit.theta0 = t0;
        fit.theta1 = t1;
        fit.tau = tau;
    }
};

}  // namespace

TEST(SuddenExpansion, ExpectedFrequencies) {
    Fit f(1, 5, 3);
    // Rounded to six decimals, hence the tolerance of 5e-7.
    const double known[4] = {0.175775, 0.169249, 0.166087, 0.150929};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.fit.f_i_exp(i), known[i], 5e-7) << i;
    double sum = 0;
    // Stopping at class 200 is enough: the slower equilibrium tail, for theta 5, is (5/6)^201 or
    // about 1e-16 beyond it.
    for (int i = 0; i <= 200; ++i) sum += f.fit.f_i_exp(i);
    EXPECT_NEAR(sum, 1.0, 1e-9);

    struct Case {
        double t0, t1, tau;
    };
    for (Case c : {Case{0.5, 12, 7}, Case{2, 20, 6}, Case{3, 3.5, 0.2}, Case{0.01, 80, 30}}) {
        Fit g(c.t0, c.t1, c.tau);
        // The classes rise, so the term tables have to grow between calls on the same object.
        for (int i : {0, 1, 5, 17, 40})
            EXPECT_NEAR(g.fit.f_i_exp(i), sudden_expansion(c.t0, c.t1, c.tau, i), 1e-12) << c.t1 << " " << i;
    }
}

TEST(SuddenExpansion, ParametersAreCorrectedInPlace) {
    // A tau of 0 leaves the population at the equilibrium of theta0, here 4/27 for class 2, and
    // theta1 plays no part.
    Fit noTime(2, 5, 0);
    EXPECT_DOUBLE_EQ(noTime.fit.f_i_exp(2), equilibrium(2, 2));
    EXPECT_EQ(noTime.fit.tau, 1e-7);

    // theta0 above theta1 raises theta1 to 2. The first call returns the equilibrium value
    // directly, 16/243 for class 4, while the second goes through the expansion formula.
    Fit crossing(2, 1, 3);
    EXPECT_DOUBLE_EQ(crossing.fit.f_i_exp(4), equilibrium(2, 4));
    EXPECT_EQ(crossing.fit.theta1, 2.0);
    // Both equal afterwards: the expansion term vanishes.
    EXPECT_DOUBLE_EQ(crossing.fit.f_i_exp(4), equilibrium(2, 4));

    // theta0 is corrected first, so theta1 is raised to 1e-7 and not to -1.
    Fit negative(-1, -3, 2);
    negative.fit.f_i_exp(0);
    EXPECT_EQ(negative.fit.theta0, 1e-7);
    EXPECT_EQ(negative.fit.theta1, 1e-7);
}

TEST(SuddenExpansion, SumOfSquaresIsTheClassByClassOne) {
    // Only the first class sees uncorrected parameters, as when the classes
    // are evaluated one call at a time.
    std::vector<double> freq = {0, 0.3, 0.25, 0.2, 0.15, 0.1, 0.0};
    struct Case {
        double t0, t1, tau;
    };
    // The cases cover no correction, tau corrected, theta1 raised to 3, and both theta0 and tau
    // corrected.
    for (Case c : {Case{1, 5, 3}, Case{0.5, 4, 0}, Case{3, 1, 2}, Case{-1, 6, -2}}) {
        Fit batch(c.t0, c.t1, c.tau), single(c.t0, c.t1, c.tau);
        double expected = 0;
        // A class count of 6 means classes 0 to 4, read from entries 1 to 5. They must run in
        // rising order, since the correction shows only in the first call.
        for (int k = 0; k <= 4; ++k) {
            double d = single.fit.f_i_exp(k) - freq[static_cast<std::size_t>(k + 1)];
            expected += d * d;
        }
        EXPECT_DOUBLE_EQ(batch.fit.ssd(freq.data(), 6), expected) << c.t0 << " " << c.tau;
        EXPECT_EQ(batch.fit.tau, single.fit.tau);
        EXPECT_EQ(batch.fit.theta1, single.fit.theta1);
    }
}

TEST(SuddenExpansion, ReadingTheObservedClasses) {
    struct Case {
        int lastClass;
        std::vector<std::pair<int, int>> pairs;  // class, count
        int n;
    };
    // A last class of 700 or 500 is cut to 499, which gives n = 501 and leaves class 600 out. A
    // last class of 0 makes the reader fall back on the sample's largest difference. From 9 it
    // steps down over empty classes to 3, which gives n = 5.
    const std::vector<Case> cases = {
        {700, {{0, 5}, {499, 2}, {600, 9}}, 501},
        {500, {{0, 5}, {499, 2}}, 501},
        {0, {{0, 4}, {3, 6}}, 5},
        {9, {{0, 4}, {3, 6}}, 5},
    };
    for (const Case& c : cases) {
        Fit f(0, 0, 0);
        std::vector<int> counts(701, 0);
        long total = 0;
        for (auto [cls, k] : c.pairs) {
            counts[static_cast<std::size_t>(cls)] = k;
            // Pairs in classes from 500 up are not part of the expected total either.
            if (cls < 500) total += k;
        }
        test_support::setMismatchCounts(f.sample, counts, c.lastClass);
        Arrays a;
        int n = 0;
        long pairs = 0;
        EXPECT_EQ(f.fit.read_mismatch_pop(a.x.data(), a.freq.data(), n, pairs), 1);
        EXPECT_EQ(n, c.n) << c.lastClass;
        EXPECT_EQ(pairs, total);
        for (int k = 1; k < 500; ++k) {
            EXPECT_EQ(a.x[static_cast<std::size_t>(k)], k - 1);
            EXPECT_EQ(a.freq[static_cast<std::size_t>(k)], k < n ? counts[static_cast<std::size_t>(k - 1)] : 0) << k;
        }
        EXPECT_EQ(f.fit.theta0, 1.0);
        EXPECT_EQ(f.fit.theta1, 5.0);
        EXPECT_EQ(f.fit.tau, 3.0);
    }
}

TEST(SuddenExpansion, RaggednessIndex) {
    Fit f(1, 5, 3);
    // The only nonzero step is the last one down from 0.5, so the index is 0.25.
    std::vector<double> halves = {0, 0.5, 0.5, 0};
    EXPECT_DOUBLE_EQ(f.fit.compute_raggedness_index(nullptr, halves.data(), 3), 0.25);
    // Counts instead of frequencies are scaled by their squared total; the
    // last entry adds its square.
    std::vector<double> counts = {0, 2, 6, 2, 4};
    // The steps are 4, -4, 2 and the final 4; the total of 14 squared is 196.
    double steps = 16 + 16 + 4 + 16;
    EXPECT_DOUBLE_EQ(f.fit.compute_raggedness_index(nullptr, counts.data(), 4), steps / 196);
    // Entry 0 holds 3 to show that it is ignored for n = 2 and squared for n = 0.
    std::vector<double> zeros = {3, 0, 0};
    EXPECT_DOUBLE_EQ(f.fit.compute_raggedness_index(nullptr, zeros.data(), 2), 0.0);
    EXPECT_DOUBLE_EQ(f.fit.compute_raggedness_index(nullptr, zeros.data(), 0), 9.0);
}

TEST(SuddenExpansion, SearchLimits) {
    std::vector<double> freq = {0, 0.1, 0.3, 0.4, 0.2, 0, 0};
    Fit none(1, 5, 3);
    // With a step limit of 0 the search only evaluates the starting point and reports no
    // convergence.
    EXPECT_EQ(none.fit.hook_jeeves_rh(nullptr, freq.data(), 5, 0, 0.001), 0);
    EXPECT_EQ(none.fit.theta0, 1.0);
    EXPECT_EQ(none.fit.theta1, 5.0);
    EXPECT_EQ(none.fit.tau, 3.0);
    Fit reference(1, 5, 3);
    EXPECT_EQ(none.fit.last_ssd, reference.fit.ssd(freq.data(), 5));

    Fit coarse(1, 5, 3);
    // A precision of 1 skips the search as well but counts as converged.
    EXPECT_EQ(coarse.fit.hook_jeeves_rh(nullptr, freq.data(), 5, 2000, 1.0), 1);
    EXPECT_EQ(coarse.fit.theta1, 5.0);

    // The cap on theta1 comes after the last sum of squares.
    Fit wide(1, 150000, 3);
    // last_ssd is still the one for 150000 although theta1 ends at 99999.
    wide.fit.hook_jeeves_rh(nullptr, freq.data(), 5, 0, 0.001);
    Fit at(1, 150000, 3);
    EXPECT_EQ(wide.fit.last_ssd, at.fit.ssd(freq.data(), 5));
    EXPECT_EQ(wide.fit.theta1, 99999.0);

    Fit fit(1, 5, 3);
    EXPECT_EQ(fit.fit.hook_jeeves_rh(nullptr, freq.data(), 5, 2000, 0.001), 1);
    EXPECT_LT(fit.fit.last_ssd, none.fit.last_ssd);
}

TEST(SuddenExpansion, FitRecoversTheModel) {
    const double t0 = 2, t1 = 20, tau = 6;
    // The zeros do not matter, because reading the sample sets the search to start at 1, 5 and 3,
    // well away from the model's 2, 20 and 6.
    Fit f(0, 0, 0);
    test_support::setMismatchCounts(
        f.sample, test_support::countsFromModel([&](int i) { return sudden_expansion(t0, t1, tau, i); }, 400, 1e6));
    // Without replicates the P-values and percent points keep their initial 0, which the last two
    // checks rely on.
    f.fit.num_replicates = 0;
    std::fstream report;
    f.fit.solve_least_square_rh(report);
    EXPECT_EQ(f.fit.error_flag, 0);
    EXPECT_NEAR(f.fit.theta0, t0, 0.01 * t0);
    EXPECT_NEAR(f.fit.theta1, t1, 0.01 * t1);
    EXPECT_NEAR(f.fit.tau, tau, 0.01 * tau);
    EXPECT_LT(f.fit.obs_ssd, 1e-6);
    EXPECT_EQ(f.fit.res_ssd, f.fit.obs_ssd);
    EXPECT_EQ(f.fit.res_raggedness, f.fit.obs_raggedness);
    EXPECT_GT(f.fit.obs_raggedness, 0.0);
    EXPECT_EQ(f.fit.res_p_ssd, 0.0);
    EXPECT_EQ(f.fit.res_tau_pct[3], 0.0);
}

TEST(Bootstrap, PercentPointIndexes) {
    struct Case {
        int r;
        int expected[4];
    };
    // The index is r * p - 1 cut toward 0: for 10 values, 0.025 gives -0.75 and index 0, and 0.95
    // gives 8.5 and index 8.
    for (Case c :
         {Case{100, {1, 4, 94, 96}}, Case{10, {0, 0, 8, 8}}, Case{1, {0, 0, 0, 0}}, Case{1000, {24, 49, 949, 974}}}) {
        const double at[4] = {0.025, 0.05, 0.95, 0.975};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(ann_missmatch::percent_point_index(c.r, at[k]), c.expected[k]) << c.r;
    }
}

namespace {

// A sample of 30 gene copies with a unimodal mismatch distribution.
struct ThirtyCopies : Fit {
    ThirtyCopies() : Fit(0, 0, 0) {
        sample.sampleSize = 30;
        std::vector<double> share;
        for (int i = 0; i < 14; ++i) share.push_back(sudden_expansion(0.5, 12, 5, i));
        double total = 0;
        for (double s : share) total += s;
        // Only the first 14 classes are kept, so the shares are scaled to add up to 1 again.
        for (double& s : share) s /= total;
        test_support::setMismatchCounts(sample, test_support::countsOfSample(30, share));
        fit.num_replicates = 100;
    }
    void solve() {
        std::fstream report;
        fit.solve_least_square_rh(report);
    }
    // The order matters to the tests, which index by position: 4 and 6 are the P-values, 7 to 10
    // the percent points of tau, 11 to 14 those of theta0 and 15 to 18 those of theta1.
    std::vector<double> results() const {
        std::vector<double> r = {fit.tau,       fit.theta0,         fit.theta1,          fit.res_ssd,
                                 fit.res_p_ssd, fit.res_raggedness, fit.res_p_raggedness};
        for (const double* block : {fit.res_tau_pct, fit.res_theta0_pct, fit.res_theta1_pct})
            r.insert(r.end(), block, block + 4);
        return r;
    }
};

}  // namespace

TEST(Bootstrap, ThirtyCopiesReproducibleAndOrdered) {
    std::vector<double> first, second;
    double fittedTau = 0;
    for (std::vector<double>* out : {&first, &second}) {
        // Reseeding inside the loop gives both runs the same random sequence, without which the
        // results could not be compared exactly.
        reseed(-606);
        ThirtyCopies s;
        double before = settings::global_work_done;
        s.solve();
        EXPECT_EQ(s.fit.num_replicates, 100);
        // At least 100, because rejected attempts add to the progress too.
        EXPECT_GE(settings::global_work_done - before, 100.0);
        *out = s.results();
        fittedTau = s.fit.tau;
    }
    EXPECT_EQ(first, second);
    for (int block = 0; block < 3; ++block) {
        const double* p = &first[static_cast<std::size_t>(7 + 4 * block)];
        EXPECT_LE(p[0], p[1]);
        EXPECT_LE(p[1], p[2]);
        EXPECT_LE(p[2], p[3]);
        EXPECT_LT(p[0], p[3]) << block;
    }
    // The fitted tau has to lie between the 2.5% and 97.5% points of its refitted values.
    EXPECT_GE(fittedTau, first[7]);
    EXPECT_LE(fittedTau, first[10]);
    for (double p : {first[4], first[6]}) {
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        // Over 100 accepted replicates a P-value is a whole number of hundredths.
        EXPECT_NEAR(p * 100, std::round(p * 100), 1e-9);
    }
}

TEST(Bootstrap, TiesCount) {
    // One replicate; then the same replicate again with the observed values
    // set to its own: it counts for both P-values, and not at all just above.
    reseed(-17);
    ThirtyCopies once;
    once.fit.num_replicates = 1;
    once.solve();
    ASSERT_EQ(once.fit.num_replicates, 1);
    // The loop ends with the accepted replicate and nothing evaluates the fit again, so last_ssd
    // is still that replicate's value.
    const double replicateSsd = once.fit.last_ssd;

    for (bool tie : {true, false}) {
        reseed(-17);
        ThirtyCopies again;
        Arrays a;
        int n = 0;
        long pairs = 0;
        // Reading, scaling and fitting are done by hand here, because obs_ssd has to be replaced
        // between the fit and its bootstrap.
        again.fit.read_mismatch_pop(a.x.data(), a.freq.data(), n, pairs);
        for (int k = 0; k <= n; ++k) a.freq[static_cast<std::size_t>(k)] /= pairs;
        again.fit.hook_jeeves_rh(a.x.data(), a.freq.data(), n, 2000, 0.001);
        // nextafter gives the smallest double above the replicate's value, so the comparison fails
        // by the least possible amount.
        again.fit.obs_ssd = tie ? replicateSsd : std::nextafter(replicateSsd, 1.0);
        again.fit.obs_raggedness = 0.0;
        again.fit.num_replicates = 1;
        std::fstream report;
        again.fit.make_bootstrap(a.x.data(), a.freq.data(), a.expected.data(), n, 500, report, 0);
        EXPECT_EQ(again.fit.res_p_ssd, tie ? 1.0 : 0.0);
        EXPECT_EQ(again.fit.res_p_raggedness, 1.0);
    }
}

TEST(Bootstrap, RefitsThatNeverConvergeEndTheBootstrap) {
    // One search step cannot converge: after 100 attempts per replicate the
    // bootstrap ends with what it has, here nothing.
    reseed(-5);
    ThirtyCopies s;
    s.fit.num_replicates = 3;
    // One pass at most halves the steps, so theta0's is still 0.45 or more against a precision of
    // 0.001.
    s.fit.max_steps = 1;
    double before = settings::global_work_done;
    s.solve();
    // Three replicates allow 3 * 100 attempts, and each adds one unit although none is accepted.
    EXPECT_EQ(settings::global_work_done - before, 300.0);
    EXPECT_EQ(s.fit.num_replicates, 0);
    std::vector<double> r = s.results();
    for (std::size_t k = 7; k < r.size(); ++k) EXPECT_EQ(r[k], 0.0);
    EXPECT_EQ(s.fit.res_p_ssd, 0.0);
    // The observed sum of squares is stored even when no replicate succeeds.
    EXPECT_GT(s.fit.res_ssd, 0.0);
}

TEST(Bootstrap, StopRequestEndsAtOnce) {
    reseed(-5);
    ThirtyCopies s;
    s.run.stopRequested = 1;
    double before = settings::global_work_done;
    s.solve();
    // The first attempt adds its unit before it looks at the stop request.
    EXPECT_EQ(settings::global_work_done - before, 1.0);
    std::vector<double> r = s.results();
    EXPECT_EQ(s.fit.res_p_ssd, 0.0);
    for (std::size_t k = 7; k < r.size(); ++k) EXPECT_EQ(r[k], 0.0);
}

TEST(Bootstrap, SimulatedMismatchOfTheTips) {
    reseed(-12);
    ThirtyCopies s;
    s.fit.theta0 = 0.5;
    s.fit.theta1 = 8;
    s.fit.tau = 4;
    // run_bootstrap normally allocates the tree; a direct call to simulate_miss needs it done
    // beforehand.
    s.sample.tree.allocate_tree(30);
    Arrays a;
    int n = 0;
    ASSERT_EQ(s.fit.simulate_miss(a.x.data(), a.freq.data(), n), 1);
    EXPECT_EQ(TNode::hits.count(), 0);  // cleared for the next genealogy
    // Every pair over every site, as frequencies.
    const TTree& tree = s.sample.tree;
    // Compares all 400 sites, where calc_mismatch looks only at those hit by a mutation, so a
    // wrongly skipped site would show. 30 tips make 30 * 29 / 2 = 435 pairs.
    std::vector<double> brute(510, 0.0);
    for (int i = 1; i < 30; ++i)
        for (int j = 0; j < i; ++j) {
            int c = 0;
            for (int site = 0; site < 400; ++site)
                c += tree.nodes[i].states->data[site] != tree.nodes[j].states->data[site];
            brute[static_cast<std::size_t>(c + 1)] += 1.0 / 435;
        }
    double total = 0, mean = 0;
    for (int k = 1; k < 500; ++k) {
        EXPECT_NEAR(a.freq[static_cast<std::size_t>(k)], brute[static_cast<std::size_t>(k)], 1e-12) << k;
        EXPECT_EQ(a.x[static_cast<std::size_t>(k)], k - 1);
        total += a.freq[static_cast<std::size_t>(k)];
        mean += (k - 1) * a.freq[static_cast<std::size_t>(k)];
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_GT(mean, 0.5);

    // With three classes the pairs of 2 or more differences enter only the
    // divisor.
    s.fit.calc_mismatch(a.x.data(), a.freq.data(), 30, 3);
    // Entries 1 and 2 keep their values because the divisor is still all 435 pairs, not just those
    // counted.
    EXPECT_NEAR(a.freq[1] + a.freq[2], brute[1] + brute[2], 1e-12);
    EXPECT_EQ(a.freq[3], 0.0);

    s.fit.theta1 = 0;
    // Puts something into the shared hit counts, so the last check shows that a refused simulation
    // clears them too.
    TNode::hits.Add(4);
    EXPECT_EQ(s.fit.simulate_miss(a.x.data(), a.freq.data(), n), 0);
    EXPECT_EQ(TNode::hits.count(), 0);
}

TEST(GlobRes, HeaderWrittenOnceByTheSpatialBase) {
    // The file goes to the working directory, so the test moves to a scratch one that starts
    // without it.
    test_support::ScratchDir dir;
    dir.enter();
    {
        PopGenetics sample;
        // The constructor with a sample does not touch the file; only the one without arguments
        // writes the header.
        ann_missmatch sudden(&sample, nullptr);
    }
    EXPECT_FALSE(dir.exists("glob_res.xl"));
    { ann_missmatch base; }
    { ann_missmatch again; }
    // The second base object finds the file readable and adds nothing, so the header appears once.
    EXPECT_EQ(dir.read("glob_res.xl"),
              "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value\tSignif. 5%\tTau (R-H)"
              "\tTheta1 (R-H)\tTheta0 (R-H)\n");
}

}  // namespace ombrecalc
