/*
 * Checks how singular or nearly singular regression matrices are detected and put into words.
 * Small helpers turn literal columns and rows into the design matrix and the statistics matrix,
 * and tables of cases then compare the kind of dependence, the exact sentence and the names
 * reported. A further test covers the inversion and factorization wrappers with 2 by 2 matrices
 * that can be worked by hand. The last one builds a table whose fourth statistic is the mean of
 * three others written with six digits, to separate dependence within rounding from a real error.
 */
#include "estimation/matrix_faults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrune {

namespace {

// Three names are passed even where a case has one or two parameter columns, so the names in the
// expected messages follow the column positions.
const std::vector<my_string> params = {"t1", "t2", "t3"};
const std::vector<my_string> stats = {"s1", "s2", "s3"};

// A design matrix of the parameter columns given (1 in front of every row).
NEWMAT::Matrix design(const std::vector<std::vector<double>>& columns) {
    // The first column sets the number of rows, so there must be at least one column and the
    // others must be as long.
    int n = static_cast<int>(columns[0].size());
    NEWMAT::Matrix X(n, static_cast<int>(columns.size()) + 1);
    for (int j = 1; j <= n; ++j) {
        X(j, 1) = 1.0;
        // NEWMAT counts from 1 and column 1 holds the constant, so parameter p, counted from 0,
        // goes to column p + 2.
        for (size_t p = 0; p < columns.size(); ++p) X(j, static_cast<int>(p) + 2) = columns[p][j - 1];
    }
    return X;
}

// Statistics, a row each.
NEWMAT::Matrix statistics(const std::vector<std::vector<double>>& rows) {
    // The first row sets the width for all rows. Each row is a statistic and each column a
    // simulation, the transpose of the layout of the design matrix.
    NEWMAT::Matrix S(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (size_t s = 0; s < rows.size(); ++s)
        for (size_t j = 0; j < rows[s].size(); ++j) S(static_cast<int>(s) + 1, static_cast<int>(j) + 1) = rows[s][j];
    return S;
}

std::string text(const my_string& s) { return s.c_str(); }

// The cases need columns that are neither constant nor linear functions of one another, so that
// the dependence found is the one a case builds on purpose.
const std::vector<double> a = {0.1, 0.7, 0.3, 0.9, 0.5, 0.2, 0.8, 0.4};
const std::vector<double> b = {0.6, 0.2, 0.9, 0.1, 0.4, 0.8, 0.3, 0.5};
const std::vector<double> c = {0.3, 0.3, 0.8, 0.2, 0.9, 0.1, 0.5, 0.6};
const std::vector<double> d = {0.9, 0.1, 0.4, 0.6, 0.2, 0.7, 0.3, 0.8};

// Returns x*u + y*v + shift element by element. A y of 0 leaves v without effect, and the shift
// adds no independent direction because the design matrix has a constant column.
std::vector<double> combined(double x, const std::vector<double>& u, double y, const std::vector<double>& v,
                             double shift) {
    std::vector<double> w;
    for (size_t i = 0; i < u.size(); ++i) w.push_back(x * u[i] + y * v[i] + shift);
    return w;
}

// A constant parameter is a multiple of the leading column of ones, so it makes X'X singular
// without any other parameter. The collinear case holds 2a - 0.5, which starts at 2*0.1 - 0.5 =
// -0.3. The combination 0.5a - 1.5b + 0.1 starts at 0.05 - 0.9 + 0.1 = -0.75. The nearly collinear
// column differs from a by at most 1e-4 * 0.9 = 9e-5, which is small but not zero.
TEST(MatrixFaults, NamesWhatAmongTheParametersLeavesTheirCrossProductSingular) {
    struct Case {
        std::vector<std::vector<double>> columns;
        TDependence::TKind kind;
        std::string cause;
        std::vector<std::string> names;
    } cases[] = {
        {{a, std::vector<double>(8, 0.5)}, TDependence::constantParameters,
         "the parameter 't2' is constant among the 8 retained simulations", {"t2"}},
        {{std::vector<double>(8, 0.25), b, std::vector<double>(8, 0.0)}, TDependence::constantParameters,
         "the parameters 't1' and 't3' are constant among the 8 retained simulations", {"t1", "t3"}},
        {{a, combined(2.0, a, 0.0, b, -0.5)}, TDependence::dependentParameters,
         "the parameters 't1' and 't2' are collinear among the 8 retained simulations", {"t1", "t2"}},
        {{a, b, combined(0.5, a, -1.5, b, 0.1)}, TDependence::dependentParameters,
         "the parameter 't3' is a linear combination of 't1' and 't2' among the 8 retained simulations",
         {"t1", "t2", "t3"}},
        // Close to collinear, not exactly: nothing to name.
        {{a, combined(1.0, a, 1e-4, b, 0.0)}, TDependence::none,
         "the parameters are nearly collinear among the 8 retained simulations", {}},
    };
    for (const Case& k : cases) {
        // Inside the loop this d hides the data column of the same name.
        TDependence d = dependenceOfParameters(design(k.columns), params);
        EXPECT_EQ(d.kind, k.kind) << k.cause;
        EXPECT_EQ(text(d.cause), k.cause);
        std::vector<std::string> names;
        for (const my_string& n : d.names) names.push_back(text(n));
        EXPECT_EQ(names, k.names) << k.cause;
    }
    // With the constant, three parameters give X four columns, but two rows allow a rank of at
    // most 2, so X'X is singular whatever the values are.
    TDependence few = dependenceOfParameters(design({{0.1, 0.2}, {0.3, 0.1}, {0.5, 0.9}}), params);
    EXPECT_EQ(few.kind, TDependence::tooFewForParameters);
    EXPECT_EQ(text(few.cause), "the 2 retained simulations are too few for 3 parameters (4 or more are needed)");
}

TEST(MatrixFaults, NamesWhatAmongTheStatisticsLeavesTheirCovarianceSingular) {
    const NEWMAT::Matrix X = design({a});
    // s1 = 3a + b + 2 starts at 0.3 + 0.6 + 2 = 2.9. The b in it is not explained by the parameter
    // a, so s1 keeps a residual and is no fault by itself.
    const std::vector<double> s1 = combined(3.0, a, 1.0, b, 2.0);
    // The second statistic is in turn constant, then -4a + 1, which leaves no residual once a is
    // regressed out, then -2*s1 + 5, which starts at -0.8. In the fourth case s3 = s1 + 2a has the
    // same residual as s1, so the two are dependent only given the parameter. The last case adds
    // 1e-3*d, at most 9e-4, and is therefore only nearly collinear.
    struct Case {
        std::vector<std::vector<double>> rows;
        TDependence::TKind kind;
        std::string cause;
        // Only statistics are listed here: a parameter that takes part appears in the sentence but
        // not among the names.
        std::vector<std::string> names;
    } cases[] = {
        {{s1, std::vector<double>(8, 7.0), c}, TDependence::constantStatistics,
         "the statistic 's2' is constant among the 8 retained simulations", {"s2"}},
        {{s1, combined(-4.0, a, 0.0, c, 1.0), c}, TDependence::statisticOfParameters,
         "the statistic 's2' is a linear function of the parameter 't1' among the 8 retained simulations", {"s2"}},
        {{s1, combined(-2.0, s1, 0.0, c, 5.0), c}, TDependence::dependentStatistics,
         "the statistics 's1' and 's2' are collinear among the 8 retained simulations", {"s1", "s2"}},
        // Collinear once the parameter is accounted for.
        {{s1, c, combined(1.0, s1, 2.0, a, 0.0)}, TDependence::dependentStatistics,
         "the statistic 's3' is a linear function of 's1' and of the parameter 't1' among the 8 retained simulations",
         {"s1", "s3"}},
        {{s1, c, combined(1.0, s1, 1e-3, d, 0.0)}, TDependence::none,
         "the statistics are nearly collinear among the 8 retained simulations", {}},
    };
    for (const Case& k : cases) {
        TDependence found = dependenceOfStatistics(X, statistics(k.rows), params, stats);
        EXPECT_EQ(found.kind, k.kind) << k.cause;
        EXPECT_EQ(text(found.cause), k.cause);
        std::vector<std::string> names;
        for (const my_string& n : found.names) names.push_back(text(n));
        EXPECT_EQ(names, k.names) << k.cause;
    }
    // One parameter and three statistics need five simulations.
    NEWMAT::Matrix few = statistics({{1, 2, 3, 4}, {2, 1, 4, 3}, {0, 1, 1, 0}});
    // Four rows less the two columns of X leave two residual degrees of freedom, too few for a
    // covariance of three statistics of full rank. The smallest number that works is 1 + 1 + 3 =
    // 5.
    TDependence found = dependenceOfStatistics(design({{0.1, 0.4, 0.2, 0.9}}), few, params, stats);
    EXPECT_EQ(found.kind, TDependence::tooFewForStatistics);
    EXPECT_EQ(text(found.cause), "the 4 retained simulations are too few for 1 parameter and 3 statistics (their residuals "
                             "leave the covariance of the statistics singular unless 5 or more are retained)");
}

TEST(MatrixFaults, AMatrixThatCannotBeInvertedOrFactoredIsAFaultNamingIt) {
    NEWMAT::Matrix M(2, 2);
    // NEWMAT fills the matrix row by row. The determinant is 4*3 - 2*2 = 8, and the upper factor
    // has the rows (2, 1) and (0, sqrt 2).
    M << 4.0 << 2.0 << 2.0 << 3.0;
    NEWMAT::Matrix inverse = invertedOrFault(M, TMatrixFault::modelCovariance);
    NEWMAT::Matrix identity = M * inverse;
    EXPECT_NEAR(identity(1, 1), 1.0, 1e-15);
    EXPECT_NEAR(identity(1, 2), 0.0, 1e-15);
    NEWMAT::Matrix U = upperCholeskyOrFault(M, TMatrixFault::peakCovariance);
    // The factor comes back as a full matrix, so the element below the diagonal has to be exactly
    // zero and not merely small.
    EXPECT_EQ(U(2, 1), 0.0);
    NEWMAT::Matrix back = U.t() * U;
    // Multiplying back gives 2*1 = 2 off the diagonal and 1*1 + 2 = 3 in the last element, as in
    // M.
    EXPECT_NEAR(back(1, 2), 2.0, 1e-15);
    EXPECT_NEAR(back(2, 2), 3.0, 1e-15);
    EXPECT_TRUE(positiveDefinite(M));

    NEWMAT::Matrix singular(2, 2);
    // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0.
    singular << 1.0 << 2.0 << 2.0 << 4.0;
    try {
        invertedOrFault(singular, TMatrixFault::residualCovariance);
        // Reached only if nothing was thrown. An exception of another type passes the catch below
        // and fails the test as well.
        ADD_FAILURE() << "a singular matrix inverted";
    } catch (const TMatrixFault& f) {
        EXPECT_EQ(f.matrix, TMatrixFault::residualCovariance);
        EXPECT_FALSE(f.notPositiveDefinite);
        EXPECT_NE(text(f.libraryText).find("singular"), std::string::npos) << f.libraryText;
    }
    NEWMAT::Matrix indefinite(2, 2);
    // The eigenvalues are 3 and -1: this matrix has an inverse but no Cholesky factor, which tells
    // the two kinds of fault apart.
    indefinite << 1.0 << 2.0 << 2.0 << 1.0;
    EXPECT_FALSE(positiveDefinite(indefinite));
    try {
        upperCholeskyOrFault(indefinite, TMatrixFault::peakCovariance);
        ADD_FAILURE() << "an indefinite matrix factored";
    } catch (const TMatrixFault& f) {
        EXPECT_EQ(f.matrix, TMatrixFault::peakCovariance);
        EXPECT_TRUE(f.notPositiveDefinite);
        EXPECT_NE(text(f.libraryText).find("positive definite"), std::string::npos) << f.libraryText;
    }
}


// Whole numbers and their mean written with six digits: the mean is a linear
// function of them up to its rounding, which the library's inversion does
// not see; a statistic with an error of its own is none.
TEST(MatrixFaults, NamesStatisticsThatAreLinearFunctionsUpToTheRoundingOfTheValues) {
    const int n = 40;
    std::vector<std::vector<double>> rows(5, std::vector<double>(n));
    std::vector<double> t(n);
    for (int j = 0; j < n; ++j) {
        // 37 and 40 have no common factor, so t takes each of the values 0/40 to 39/40 once, in a
        // scattered order.
        t[j] = (j * 37 % n) / static_cast<double>(n);
        // Gives whole numbers from 1 to 12 that follow t in steps. For j = 1, t is 0.925 and
        // round(4.625) is 5, so the three values are 1+3+5 = 9, 1+5+5 = 11 and 1+2+5 = 8.
        for (int k = 0; k < 3; ++k) rows[k][j] = 1.0 + ((j * (k + 3) + k * k) % 7) + std::round(5.0 * t[j]);
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", (rows[0][j] + rows[1][j] + rows[2][j]) / 3.0);
        // Reading the text back keeps the rounded value. For j = 1 the mean 28/3 becomes 9.33333,
        // off by about 3.3e-6.
        rows[3][j] = std::stod(text);
        // The mean with an error far above the rounding.
        rows[4][j] = rows[3][j] + 1e-3 * ((j * 13) % 5);
    }
    NEWMAT::Matrix X = design({t});
    NEWMAT::Matrix units(n, 1), statUnits(5, n);
    for (int j = 1; j <= n; ++j) {
        units(j, 1) = 5e-7;
        // Half a unit of the sixth significant digit: 9.33333 has floor(log10) = 0 and gets 0.5 *
        // 10^-5 = 5e-6, more than its rounding error. The logarithm needs nonzero values, and all
        // of these are at least 1.
        for (int s = 1; s <= 5; ++s)
            statUnits(s, j) = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(rows[s - 1][j - 1]))) - 5);
    }
    const std::vector<my_string> names = {"K_1", "K_2", "K_3", "mean_K", "noisy"};
    std::vector<TRoundedDependence> found =
        dependenceWithinRounding(X, statistics(rows), units, statUnits, {"t"}, names);
    // Stops the test here if the count is wrong, since the next lines index the first element.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(text(found[0].statistic), "mean_K");
    ASSERT_EQ(found[0].statistics.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(text(found[0].statistics[k]), text(names[k]));
    // The mean needs the three K columns alone, so t must not be named although it shifts all of
    // them.
    EXPECT_TRUE(found[0].parameters.empty());

    // Without the mean, nothing.
    rows.erase(rows.begin() + 3);
    NEWMAT::Matrix fewer(4, n);
    // With the mean removed, the noisy statistic moves up to row 4, so its units are taken from
    // the old row 5.
    for (int s = 1; s <= 4; ++s)
        for (int j = 1; j <= n; ++j) fewer(s, j) = statUnits(s == 4 ? 5 : s, j);
    EXPECT_TRUE(dependenceWithinRounding(X, statistics(rows), units, fewer, {"t"}, {"K_1", "K_2", "K_3", "noisy"}).empty());
}

}  // namespace

}  // namespace kestrune
