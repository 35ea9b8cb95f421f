/*
 * Recomputes by independent means what the Mantel class reports and compares the two. MantelCase
 * builds the predictor matrices and an FST matrix from functions of (i, j), runs do_mantel_test,
 * and leaves the results to be read from the fields of Mantel. Small helpers work out the same
 * statistics over the strict lower triangle, and one test takes its P value from listing every
 * order of four items. The random generator is shared by the whole program, so a test that checks
 * draws or P values seeds it just before the run. Later tests also fix what a refused input leaves
 * behind: zeros and an untouched random stream.
 */
#include "comparisons/mantel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "comparisons/amova_for_tests.h"
#include "foundation/random_numbers.h"
#include "samples/population.h"
#include "support/report_capture.h"

namespace {

using namespace ombrecalc;
using for_tests::next_ran3;
using for_tests::seed_ran3;

using Entry = std::function<double(int, int)>;

// A Mantel test over samples named s0 .. s<n-1>, the labels of the section
// in that order too unless given; X1, X2 and the pairwise FST from
// functions of (i, j), i > j.
struct MantelCase {
    Mantel mantel;
    // Owns the samples; array holds plain pointers to the same objects, which stay valid while
    // this vector grows because each Population has its own allocation.
    std::vector<std::unique_ptr<Population>> samples;
    std::vector<Population*> array;
    TriMat fst{0};

    // x1 and f must be callable, while x2 may be null for a case with one predictor. Label, used
    // label and sample i all get the name s<i>, so position and name agree until a test changes
    // one of them.
    MantelCase(int n, int matrices, const Entry& x1, const Entry& x2, const Entry& f) {
        mantel.matrix_number = matrices;
        mantel.matrix_size = n;
        mantel.X1.create(n);
        mantel.X2.create(n);
        mantel.Y.create(n);
        fst.create(n);
        for (int i = 0; i < n; ++i) {
            const my_string name((std::string("s").append(std::to_string(i))).c_str());
            samples.push_back(std::make_unique<Population>(name));
            array.push_back(samples.back().get());
            mantel.labels.push_back(name);
            mantel.used_labels.Add(name);
            // Fills i > j only, the half on which the functions are defined; the diagonal keeps
            // the value create gave it.
            for (int j = 0; j < i; ++j) {
                mantel.X1(i, j) = x1(i, j);
                if (x2) mantel.X2(i, j) = x2(i, j);
                fst(i, j) = f(i, j);
            }
        }
    }
    void test(int permutations) {
        // The null pointer stands where a caller would give an output stream, so the tests read
        // results from the fields alone.
        mantel.do_mantel_test(fst, array.data(), static_cast<int>(array.size()), nullptr, permutations);
    }
};

// The strict lower triangle of a matrix given by its elements, row by row.
std::vector<double> lower(int n, const Entry& e) {
    std::vector<double> v;
    // The order is (1,0), (2,0), (2,1), (3,0) and so on, n(n-1)/2 values. Vectors compared with
    // each other must come from this same walk, or their elements would not pair up.
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) v.push_back(e(i, j));
    return v;
}

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size()); }
// Sum of products about the means, not divided by the count. With a equal to b it is a sum of
// squares, which is why it can be compared directly with SSX2.
double products(const std::vector<double>& a, const std::vector<double>& b) {
    const double ma = mean(a), mb = mean(b);
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += (a[i] - ma) * (b[i] - mb);
    return s;
}
double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    // The missing division by the count cancels between numerator and denominator. A constant
    // vector gives 0/0, hence NaN.
    return products(a, b) / std::sqrt(products(a, a) * products(b, b));
}

// Least squares of y on an intercept, x1 and x2 by the normal equations
// (Cramer's rule): the two slopes and R2.
struct Fit {
    double b1, b2, r2;
};
Fit least_squares(const std::vector<double>& y, const std::vector<double>& x1, const std::vector<double>& x2) {
    const double s11 = products(x1, x1), s22 = products(x2, x2), s12 = products(x1, x2);
    const double s1y = products(x1, y), s2y = products(x2, y);
    // Zero when x1 and x2 are exactly linear in each other; the slopes would then be undefined, so
    // callers need two matrices that are not collinear.
    const double det = s11 * s22 - s12 * s12;
    const double b1 = (s1y * s22 - s2y * s12) / det, b2 = (s2y * s11 - s1y * s12) / det;
    const double a = mean(y) - b1 * mean(x1) - b2 * mean(x2);
    double residual = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double e = y[i] - a - b1 * x1[i] - b2 * x2[i];
        residual += e * e;
    }
    return {b1, b2, 1 - residual / products(y, y)};
}

// The residuals of a on b by least squares with an intercept.
std::vector<double> residuals(const std::vector<double>& a, const std::vector<double>& b) {
    // b must vary, since its sum of squares is the divisor.
    const double slope = products(a, b) / products(b, b), intercept = mean(a) - slope * mean(b);
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(a[i] - intercept - slope * b[i]);
    return r;
}

// Irregular but repeatable numbers, so that the two predictors are not collinear and a mix-up of
// rows or matrices changes the result.
const Entry geography = [](int i, int j) { return std::abs(std::sin(1.3 * i) - std::cos(0.7 * j)) + 0.1 * (i - j); };
const Entry climate = [](int i, int j) { return std::fmod(3.7 * i * j + 1.1 * i, 2.9); };
const Entry fstOf = [](int i, int j) { return 0.02 + 0.03 * std::abs(i - j) + 0.01 * std::sin(i + 2.0 * j); };

TEST(MantelTest, CorrelationsAndRegressionOfTheLowerTrianglesWithTwoMatrices) {
    const int n = 7;
    MantelCase c(n, 3, geography, climate, fstOf);
    c.mantel.y_type = "fst";
    c.test(0);
    const std::vector<double> y = lower(n, fstOf), x1 = lower(n, geography), x2 = lower(n, climate);
    Mantel& m = c.mantel;
    EXPECT_NEAR(m.rY1, pearson(y, x1), 1e-12);
    EXPECT_NEAR(m.rY2, pearson(y, x2), 1e-12);
    EXPECT_NEAR(m.r12, pearson(x1, x2), 1e-12);
    EXPECT_NEAR(m.meanY, mean(y), 1e-15);
    EXPECT_NEAR(m.SSX2, products(x2, x2), 1e-12);
    // ZY1 is the raw sum of products, without means taken off, so the helper products cannot
    // supply it.
    double z = 0;
    for (std::size_t i = 0; i < y.size(); ++i) z += y[i] * x1[i];
    EXPECT_NEAR(m.ZY1, z, 1e-12);
    EXPECT_NEAR(m.bY1, products(y, x1) / products(x1, x1), 1e-12);
    const Fit fit = least_squares(y, x1, x2);
    EXPECT_NEAR(m.bY1_2, fit.b1, 1e-10);
    EXPECT_NEAR(m.bY2_1, fit.b2, 1e-10);
    EXPECT_NEAR(m.R2, fit.r2, 1e-10);
    EXPECT_NEAR(m.unexplained, 1 - fit.r2, 1e-10);
    // A partial correlation equals the plain correlation of what remains of both matrices after
    // the third is regressed out of each; this checks the class by a different route.
    EXPECT_NEAR(m.rY1_2, pearson(residuals(y, x2), residuals(x1, x2)), 1e-10);
    EXPECT_NEAR(m.rY2_1, pearson(residuals(y, x1), residuals(x2, x1)), 1e-10);
    // No permutation: no count, no P value.
    for (int count : m.counts) EXPECT_EQ(count, 0);
    EXPECT_EQ(m.P_Y1, 0);
    EXPECT_EQ(m.num_permutations, 0);
}

TEST(MantelTest, OneMatrixGivesTheSimpleCorrelationAndLeavesTheSecondMatrixResults) {
    const int n = 6;
    MantelCase c(n, 2, geography, nullptr, fstOf);
    // A marker value: it must survive the run, which shows that the one-matrix path does not write
    // the results of the second matrix.
    c.mantel.rY2 = 42;
    c.test(0);
    const std::vector<double> y = lower(n, fstOf), x1 = lower(n, geography);
    EXPECT_NEAR(c.mantel.rY1, pearson(y, x1), 1e-12);
    // With a single predictor the standardised slope is the correlation itself, and R2 is its
    // square.
    EXPECT_EQ(c.mantel.betaY1, c.mantel.rY1);
    EXPECT_NEAR(c.mantel.R2, pearson(y, x1) * pearson(y, x1), 1e-12);
    EXPECT_EQ(c.mantel.rY2, 42);
}

TEST(MantelTest, EveryKindOfYFromTheFstMatrix) {
    // FST of 0, of -0.1, of 1 and between 0 and 1.
    const Entry f = [](int i, int j) {
        const double values[] = {0.0, -0.1, 1.0, 0.25, 0.5, 0.05};
        // For 4 items the six pairs map to the six values once each: (2,1) gives 1 + 1 = 2, so
        // 1.0, and (3,1) gives 3 + 1 = 4, so 0.5.
        return values[(i * (i - 1) / 2 + j) % 6];
    };
    struct Kind {
        const char* name;
        std::function<double(double)> y;
        double diagonal;
    };
    // Finite replacement for infinity where a transform divides by zero or takes the log of zero,
    // so that sums over the matrix stay finite.
    const double big = 10000000;
    // Expected transform for each y_type. At F = 0.25 the linearised value is 0.25 / 0.75 = 0.333
    // and nm is 0.75 / 0.5 = 1.5. The cap in the log of the linearised value is the natural log of
    // 10000000. An unknown name gives 0 everywhere.
    const Kind kinds[] = {
        {"fst", [](double F) { return F; }, 0},
        {"log_fst", [big](double F) { return F <= 0 ? -big : std::log(F); }, 0},
        {"slatkinlinearfst", [big](double F) { return F >= 1 ? big : F / (1 - F); }, 0},
        {"log_slatkinlinearfst",
         [big](double F) { return F <= 0 ? -big : F >= 1 ? 16.11809565095832 : std::log(F / (1 - F)); }, 0},
        {"nm", [big](double F) { return F <= 0 ? -big : (1 - F) / (2 * F); }, 0},
        {"other", [](double) { return 0.0; }, 0},
    };
    const int n = 4;
    for (const Kind& k : kinds) {
        MantelCase c(n, 2, geography, nullptr, f);
        c.mantel.y_type = k.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(c.mantel.FstMatr_funct(i, i, c.fst), k.diagonal) << k.name;
            for (int j = 0; j < i; ++j) {
                EXPECT_EQ(c.mantel.FstMatr_funct(i, j, c.fst), k.y(f(i, j))) << k.name << " " << i << "," << j;
                // Swapped indices must give the same value, because a permuted Y asks for pairs in
                // either order.
                EXPECT_EQ(c.mantel.FstMatr_funct(j, i, c.fst), k.y(f(i, j))) << k.name;
            }
        }
        c.test(0);
        const std::vector<double> y = lower(n, [&](int i, int j) { return k.y(f(i, j)); });
        // The unknown kind makes Y constant, its sum of squares is 0 and the correlation is 0/0,
        // so NaN is the expected result there.
        if (products(y, y) > 0)
            EXPECT_NEAR(c.mantel.rY1, pearson(y, lower(n, geography)), 1e-9) << k.name;
        else
            EXPECT_TRUE(std::isnan(c.mantel.rY1)) << k.name;
    }
    // A custom Y is the section's own, by label position; FST is not read.
    MantelCase c(n, 2, geography, nullptr, f);
    c.mantel.y_type = "custom";
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) c.mantel.Y(i, j) = i + 10 * j;
    c.test(0);
    EXPECT_NEAR(c.mantel.rY1, pearson(lower(n, [](int i, int j) { return i + 10.0 * j; }), lower(n, geography)), 1e-12);
}

// Z of Y permuted by the order against X1, over the strict lower triangle.
double permuted_z(const std::vector<int>& order, int n, const Entry& y, const Entry& x) {
    // y is defined for i > j only, but a permuted pair can come out the other way round, so the
    // indices are swapped back; the diagonal counts as 0.
    auto at = [&](int i, int j) { return i == j ? 0.0 : i > j ? y(i, j) : y(j, i); };
    double z = 0;
    // Rows and columns of Y move together under one order while x stays in place, which keeps Y a
    // valid distance matrix.
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            z += at(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]) * x(i, j);
    return z;
}

TEST(MantelTest, PermutationPValueAgainstTheExactShareOverEveryOrderOfFourItems) {
    const int n = 4;
    const Entry x1 = [](int i, int j) { return static_cast<double>(i + j * j); };
    const Entry y = [](int i, int j) { return static_cast<double>((3 * i + j) % 5) + 0.5 * i; };
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The identity order gives the unpermuted statistic.
    const double observed = permuted_z(order, n, y, x1);
    int notSmaller = 0, orders = 0;
    do {
        ++orders;
        // Ties count as not smaller. The identity order ties with itself, so the exact share is at
        // least 1/24.
        if (!(permuted_z(order, n, y, x1) < observed)) ++notSmaller;
    } while (std::next_permutation(order.begin(), order.end()));
    ASSERT_EQ(orders, 24);
    const double exact = static_cast<double>(notSmaller) / orders;
    // Keeps the share away from 0 and 1, where the binomial error used below would shrink towards
    // nothing and the comparison would say little.
    ASSERT_GT(exact, 0.1);
    ASSERT_LT(exact, 0.9);

    const int permutations = 4000;
    seed_ran3(31);
    MantelCase c(n, 2, x1, nullptr, y);
    c.test(permutations);
    const Mantel& m = c.mantel;
    EXPECT_EQ(m.num_permutations, permutations);
    EXPECT_EQ(m.counts[0] + m.counts[1] + m.counts[2], permutations);
    // counts[2] holds the permutations with a smaller Z, so the P value is the share that was
    // equal or larger.
    EXPECT_DOUBLE_EQ(m.P_Y1, 1.0 - static_cast<double>(m.counts[2]) / permutations);
    // Binomial standard error of a share. For an exact share of 0.5 it is sqrt(0.25 / 4000) =
    // 0.0079, so four of them allow a difference of about 0.03.
    const double se = std::sqrt(exact * (1 - exact) / permutations);
    EXPECT_LT(std::abs(m.P_Y1 - exact), 4 * se) << m.P_Y1 << " against " << exact;
    // n draws per permutation, and the same P value from the same seed.
    const double next = next_ran3();
    seed_ran3(31);
    // Replays the stream: after 4000 * 4 = 16000 skipped draws the next one must match the draw
    // that followed the test, which pins the number used.
    for (int k = 0; k < permutations * n; ++k) next_ran3();
    EXPECT_EQ(next_ran3(), next);
    seed_ran3(31);
    MantelCase again(n, 2, x1, nullptr, y);
    again.test(permutations);
    EXPECT_EQ(again.mantel.P_Y1, m.P_Y1);
    EXPECT_EQ(std::vector<int>(again.mantel.counts, again.mantel.counts + 3), std::vector<int>(m.counts, m.counts + 3));
}

TEST(MantelTest, PartialTestsCountFourStatisticsAndEqualValuesAreNotSmaller) {
    {
        const int n = 5;
        seed_ran3(3);
        MantelCase c(n, 3, geography, climate, fstOf);
        c.test(300);
        const Mantel& m = c.mantel;
        // Each statistic owns three neighbouring counters, in the order Y1, Y2, Y1_2, Y2_1. The
        // third of each group, at 2, 5, 8 and 11, holds the smaller values and feeds the P value.
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(m.counts[3 * s] + m.counts[3 * s + 1] + m.counts[3 * s + 2], 300) << s;
        }
        EXPECT_DOUBLE_EQ(m.P_Y2, 1.0 - m.counts[5] / 300.0);
        EXPECT_DOUBLE_EQ(m.P_Y1_2, 1.0 - m.counts[8] / 300.0);
        EXPECT_DOUBLE_EQ(m.P_Y2_1, 1.0 - m.counts[11] / 300.0);
        // 5 draws per permutation.
        const double next = next_ran3();
        seed_ran3(3);
        // 1500 draws for four statistics: they share one permutation, so more statistics do not
        // use more random numbers.
        for (int k = 0; k < 300 * n; ++k) next_ran3();
        EXPECT_EQ(next_ran3(), next);
    }
    {
        // Every off-diagonal element of Y alike: every Z equals the observed
        // one, the P value is 1.
        MantelCase c(5, 2, geography, nullptr, [](int, int) { return 0.125; });
        c.test(50);
        // Ties go into the first counter, leaving counts[2] at 0 and the P value at 1 - 0/50.
        EXPECT_EQ(c.mantel.counts[0], 50);
        EXPECT_EQ(c.mantel.P_Y1, 1.0);
    }
}

TEST(MantelTest, UnknownLabelsAndTooFewItemsComputeNothing) {
    struct Case {
        const char* name;
        int matrices;
        int items;
        std::function<void(MantelCase&)> change;
    };
    const Case cases[] = {
        {"a used label that names no sample", 2, 4, [](MantelCase& c) { c.array[2]->name = "elsewhere"; }},
        {"a used label not in the label table", 2, 4, [](MantelCase& c) { c.mantel.labels[1] = "other"; }},
        {"two items for one matrix", 2, 2, [](MantelCase&) {}},
        {"three items for two matrices", 3, 3, [](MantelCase&) {}},
        {"no used label", 2, 4, [](MantelCase& c) { c.mantel.used_labels.Flush(); }},
        {"a matrix number of 4", 4, 5, [](MantelCase&) {}},
    };
    for (const Case& k : cases) {
        seed_ran3(12);
        // Notes the first draw, then seeds again; if the refused test consumed even one number,
        // the check at the end of the loop would see a different value.
        const double first = next_ran3();
        seed_ran3(12);
        MantelCase c(k.items, k.matrices, geography, climate, fstOf);
        k.change(c);
        test_support::MessageStreamCapture messages;
        c.test(100);
        // These are the starting values of a new Mantel, so zeros mean that nothing was computed.
        EXPECT_EQ(c.mantel.rY1, 0) << k.name;
        EXPECT_EQ(c.mantel.SSY, 0) << k.name;
        EXPECT_EQ(c.mantel.num_permutations, 0) << k.name;
        EXPECT_EQ(next_ran3(), first) << k.name;
    }
    // With a custom Y the sample names are not consulted.
    MantelCase custom(4, 2, geography, nullptr, fstOf);
    custom.mantel.y_type = "custom";
    custom.array[0]->name = "elsewhere";
    custom.test(0);
    // A nonzero sum of squares shows that the run was not refused despite the renamed sample.
    EXPECT_NE(custom.mantel.SSX1, 0);
    // The same label twice gives two identical items.
    MantelCase twice(4, 2, geography, nullptr, fstOf);
    twice.mantel.used_labels.Flush();
    for (const char* label : {"s0", "s1", "s1", "s3"}) twice.mantel.used_labels.Add(my_string(label));
    twice.test(0);
    const Entry y = [](int i, int j) {
        const int at[] = {0, 1, 1, 3};
        // Items 1 and 2 are both s1, so their distance is read from the diagonal and is 0; other
        // pairs use the positions in the at table.
        return at[i] == at[j] ? 0.0 : fstOf(std::max(at[i], at[j]), std::min(at[i], at[j]));
    };
    const Entry x = [](int i, int j) {
        const int at[] = {0, 1, 1, 3};
        return at[i] == at[j] ? 0.0 : geography(std::max(at[i], at[j]), std::min(at[i], at[j]));
    };
    EXPECT_NEAR(twice.mantel.rY1, pearson(lower(4, y), lower(4, x)), 1e-12);
}

TEST(MantelTest, ResultsStartAtZero) {
    Mantel m;
    for (double v : {m.ZY1, m.SP_Y1, m.bY1, m.rY1, m.rY1_2, m.P_Y1, m.P_Y2_1, m.betaY2, m.R2, m.unexplained, m.meanY,
                     m.SSX2})
        EXPECT_EQ(v, 0);
    for (int c : m.counts) EXPECT_EQ(c, 0);
    EXPECT_EQ(m.num_permutations, 0);
    EXPECT_EQ(m.matrix_number, 0);
    EXPECT_EQ(m.y_type, "fst");
    EXPECT_TRUE(m.labels.empty());
}

}  // namespace
