#include "comparisons/broyden.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "foundation/random_numbers.h"

namespace {

using namespace ombrecalc;
using for_tests::next_ran3;
using for_tests::seed_ran3;

struct Model {
    my_float theta0, k, tau;
};

// The mean numbers of differences the model gives: within X, within Y,
// between them.
struct Pis {
    my_float x, y, xy;
};
Pis pis_of(const Model& m) {
    const my_float a = 1 - m.k;
    return {m.theta0 * (m.k + a * std::exp(-m.tau / (m.k * m.theta0))),
            m.theta0 * (a + m.k * std::exp(-m.tau / (a * m.theta0))), m.theta0 + m.tau};
}

my_float relative(my_float value, my_float expected) { return std::fabs(value / expected - 1); }

const std::vector<Model> models = {{2, 0.3L, 1},    {5, 0.5L, 3},    {1, 0.8L, 0.5L},   {10, 0.1L, 20},
                                   {0.5L, 0.6L, 4}, {3, 0.45L, 0.1L}, {8, 0.7L, 8}, {1.5L, 0.25L, 2.5L}};

TEST(DivergenceTimes, RecoverTheModelValuesToTheSolversTolerance) {
    seed_ran3(4711);
    for (const Model& m : models) {
        const Pis p = pis_of(m);
        TSolveDivTimes solver(p.x, p.y, p.xy);
        ASSERT_EQ(solver.solve(50), 0) << m.theta0 << " " << m.k << " " << m.tau;
        EXPECT_EQ(solver.converged, 1);
        // The search stops once every equation of the scaled system is
        // within 1e-4: the model at the solution gives the inputs back to
        // that share of the largest of them, and the values follow to the
        // accuracy that residual allows.
        const Pis back = pis_of({solver.theta0, solver.k, solver.tau});
        const my_float scale = std::max({p.x, p.y, p.xy});
        EXPECT_LT(std::fabs(back.x - p.x) / scale, 1e-4L);
        EXPECT_LT(std::fabs(back.y - p.y) / scale, 1e-4L);
        EXPECT_LT(std::fabs(back.xy - p.xy) / scale, 1e-4L);
        EXPECT_LT(relative(solver.theta0, m.theta0), 1e-3L) << m.theta0;
        EXPECT_LT(relative(solver.k, m.k), 1e-3L) << m.k;
        EXPECT_LT(relative(solver.tau, m.tau), 1e-3L) << m.tau;
        // The constants are the inputs again.
        EXPECT_EQ(solver.x[4], p.x);
        EXPECT_EQ(solver.x[6], p.xy);
    }
}

TEST(DivergenceTimes, ACommonScaleOfTheInputsScalesThetaAndTau) {
    seed_ran3(99);
    for (const Model& m : models) {
        const Pis p = pis_of(m);
        TSolveDivTimes unit(p.x, p.y, p.xy);
        ASSERT_EQ(unit.solve(50), 0);
        for (my_float c : {1000.0L, 1e-3L, 7.25L}) {
            TSolveDivTimes scaled(c * p.x, c * p.y, c * p.xy);
            ASSERT_EQ(scaled.solve(50), 0);
            EXPECT_LT(relative(scaled.theta0, c * unit.theta0), 1e-12L);
            EXPECT_LT(relative(scaled.tau, c * unit.tau), 1e-12L);
            EXPECT_LT(relative(scaled.k, unit.k), 1e-12L);
        }
    }
}

TEST(DivergenceTimes, ClosedFormCasesConvergeAtTheStartWithoutADraw) {
    struct Case {
        my_float piX, piY, piXY;
        Model expected;
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0.5L, 0}},
        {0, 0, 3.5L, {0, 0.5L, 3.5L}},
        {0, 0, 1e-9L, {0, 0.5L, 1e-9L}},
    };
    for (const Case& c : cases) {
        seed_ran3(5);
        const double expectedDraw = next_ran3();
        seed_ran3(5);
        TSolveDivTimes solver(c.piX, c.piY, c.piXY);
        EXPECT_EQ(solver.solve(50), 0);
        EXPECT_EQ(solver.theta0, c.expected.theta0);
        EXPECT_EQ(solver.k, c.expected.k);
        EXPECT_EQ(solver.tau, c.expected.tau);
        EXPECT_EQ(next_ran3(), expectedDraw);
    }
}

TEST(DivergenceTimes, NoTryWithoutTriesAndThreeDrawsForEveryTryAfterTheFirst) {
    {
        seed_ran3(8);
        const double first = next_ran3();
        seed_ran3(8);
        TSolveDivTimes solver(1, 2, 3);
        EXPECT_EQ(solver.solve(0), 1);
        EXPECT_EQ(solver.theta0, 0);
        EXPECT_EQ(solver.k, 0);
        EXPECT_EQ(solver.tau, 0);
        EXPECT_EQ(solver.max_tries, 0);
        EXPECT_EQ(next_ran3(), first);
    }
    // No size share of X: k starts at 0 in every try, where the Jacobian is
    // infinite, and no try succeeds. The searches end all the same.
    for (int tries : {1, 2, 5, 20, 50}) {
        seed_ran3(21);
        std::vector<double> sequence;
        for (int i = 0; i < 3 * tries; ++i) sequence.push_back(next_ran3());
        seed_ran3(21);
        const auto start = std::chrono::steady_clock::now();
        TSolveDivTimes solver(0, 1, 2);
        EXPECT_EQ(solver.solve(tries), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(solver.converged, 0);
        EXPECT_EQ(next_ran3(), sequence[static_cast<std::size_t>(3 * (tries - 1))]) << tries;
    }
}

// Every point the system is evaluated at, unknowns and constants.
std::vector<std::vector<my_float>> evaluated;
void recorded_system(int n, my_float* x, my_float* f) {
    evaluated.emplace_back(x + 1, x + 7);
    vecfunc2(n, x, f);
}

TEST(DivergenceTimes, ALaterTryStartsFromTheHeuristicStartTimesThreeDrawnFactors) {
    // The first try of this model fails; the first evaluation of the
    // second try is its start.
    const my_float piX = 0.01L, piY = 1, piXY = 0.5L;
    seed_ran3(77);
    const double u[3] = {next_ran3(), next_ran3(), next_ran3()};
    evaluated.clear();
    seed_ran3(77);
    TSolveDivTimes once(piX, piY, piXY);
    once.solver.system = recorded_system;
    EXPECT_EQ(once.solve(1), 1);
    const std::size_t firstTry = evaluated.size();
    ASSERT_GT(firstTry, 0u);
    evaluated.clear();
    seed_ran3(77);
    TSolveDivTimes twice(piX, piY, piXY);
    twice.solver.system = recorded_system;
    twice.solve(2);
    ASSERT_GT(evaluated.size(), firstTry);
    // The scale is the largest input, PiY = 1: the heuristic start of the
    // system is theta0 = (pX + pY) / 2, tau = pXY - theta0, k = pX / (pX +
    // pY).
    const my_float pX = piX, pY = piY, pXY = piXY;
    const my_float theta = (pX + pY) / 2, k = pX / (pX + pY), tau = pXY - theta;
    const std::vector<my_float>& first = evaluated[0];
    EXPECT_EQ(first[0], theta);
    EXPECT_EQ(first[1], k);
    EXPECT_EQ(first[2], tau);
    const std::vector<my_float>& second = evaluated[firstTry];
    auto factor = [](double draw) { return static_cast<my_float>((200.0 * draw + 1.0) / 100.0); };
    EXPECT_EQ(second[0], theta * factor(u[0]));
    EXPECT_EQ(second[2], tau * factor(u[1]));
    EXPECT_EQ(second[1], k * factor(u[2]));
    // The constants are scaled again on the second try.
    EXPECT_EQ(second[3], pX);
    EXPECT_EQ(second[4], pY);
    EXPECT_EQ(second[5], pXY);
}

TEST(DivergenceTimes, TheLineSearchBacktracksByTheQuadraticModel) {
    // One equation tanh(x) = 0 from x = 1.5: the Newton step overshoots, the
    // first backtrack takes -slope / (2 (f - fold - slope)).
    static std::vector<my_float> points;
    points.clear();
    my_float x[2] = {0, 1.5L};
    TBroyden solver(
        1, x,
        [](int, my_float* v, my_float* f) {
            points.push_back(v[1]);
            f[1] = std::tanh(v[1]);
        },
        [](int, my_float* v, my_float** J) { J[1][1] = 1 - std::tanh(v[1]) * std::tanh(v[1]); });
    my_float fvec[2] = {0, std::tanh(1.5L)};
    solver.fvec = fvec;
    const my_float F = fvec[1], J = 1 - F * F;
    my_float xold[2] = {0, 1.5L}, g[2] = {0, J * F}, p[2] = {0, -F / J};
    const my_float fold = 0.5L * F * F, slope = g[1] * p[1];
    my_float f = 0;
    int check = -1;
    solver.lnsrch(1, xold, fold, g, p, x, &f, 1000, &check);
    EXPECT_EQ(check, 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], 1.5L + p[1]);
    const my_float full = std::tanh(points[0]);
    const my_float fFull = 0.5L * full * full;
    const my_float lambda = -slope / (2 * (fFull - fold - slope));
    EXPECT_EQ(points[1], 1.5L + lambda * p[1]);
    EXPECT_EQ(x[1], points[1]);
    EXPECT_LE(f, fold + 1e-4L * lambda * slope);
}

// The evaluations of a line search; a search that would not end is cut
// short by a throw.
int evaluations = 0;
void count_evaluation() {
    if (++evaluations > 100) throw std::runtime_error("the line search does not end");
}

// A line search over values that are not numbers ends.
TEST(DivergenceTimes, TheLineSearchEndsOnValuesThatAreNotFinite) {
    struct Case {
        const char* name;
        TBroyden::System system;
        my_float gradient, step;
    };
    const my_float nan = std::numeric_limits<my_float>::quiet_NaN();
    const my_float inf = std::numeric_limits<my_float>::infinity();
    const Case cases[] = {
        // f not a number at the first trial.
        {"f", [](int, my_float*, my_float* f) { count_evaluation(), f[1] = std::numeric_limits<my_float>::quiet_NaN(); }, 1, -1},
        // f infinite.
        {"inf", [](int, my_float*, my_float* f) { count_evaluation(), f[1] = std::numeric_limits<my_float>::infinity(); }, 1, -1},
        // A step that is not finite.
        {"step", [](int, my_float* v, my_float* f) { count_evaluation(), f[1] = v[1]; }, 1, inf},
        {"nan step", [](int, my_float* v, my_float* f) { count_evaluation(), f[1] = v[1]; }, 1, nan},
        // A slope that is not a number makes every step factor one, over a
        // function that never decreases: the search backtracks by tenths
        // down to the least step.
        {"slope", [](int, my_float*, my_float* f) { count_evaluation(), f[1] = 3; }, nan, 1},
    };
    for (const Case& c : cases) {
        evaluations = 0;
        my_float x[2] = {0, 2}, xold[2] = {0, 2}, g[2] = {0, c.gradient}, p[2] = {0, c.step}, fvec[2] = {0, 2};
        TBroyden solver(1, x, c.system, nullptr);
        solver.fvec = fvec;
        my_float f = 0;
        int check = 0;
        solver.lnsrch(1, xold, 2, g, p, x, &f, 1000, &check);
        EXPECT_EQ(check, 1) << c.name;
        EXPECT_EQ(x[1], 2) << c.name;
        EXPECT_LE(evaluations, 12) << c.name;
    }
}

TEST(DivergenceTimes, VectorsAndMatricesAreIndexedFromTheirLowerBounds) {
    my_float* v = my_vector(1, 3);
    my_float** m = my_matrix(1, 3, 1, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(v[i], 0);
        v[i] = i;
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(m[i][j], 0);
            m[i][j] = 10 * i + j;
        }
    }
    EXPECT_EQ(m[3][3], 33);
    EXPECT_EQ(m[2][1], 21);
    my_free_vector(v, 1, 3);
    my_free_matrix(m, 1, 3, 1);
}

}  // namespace
