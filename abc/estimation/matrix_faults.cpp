#include "estimation/matrix_faults.h"

#include <cmath>
#include <optional>

#include "newmatap.h"

namespace kestrune {

using NEWMAT::Matrix;

namespace {

TMatrixFault faultOf(TMatrixFault::TMatrix which, bool notPositiveDefinite) {
    const char* text = RBD_COMMON::BaseException::what();
    return TMatrixFault{which, notPositiveDefinite, my_string(text ? text : "")};
}

}  // namespace

Matrix invertedOrFault(const Matrix& M, TMatrixFault::TMatrix which) {
    try {
        Matrix inverse = M.i();
        return inverse;
    } catch (const RBD_COMMON::BaseException&) {
        throw faultOf(which, false);
    }
}

namespace {

// The lower factor L of the symmetric M (L L' = M), or a TMatrixFault.
NEWMAT::LowerTriangularMatrix lowerCholeskyOrFault(const Matrix& M, TMatrixFault::TMatrix which) {
    NEWMAT::SymmetricMatrix symmetric(M.Nrows());
    symmetric << M;
    try {
        // Held, not dropped: the library leaks a result left unassigned.
        NEWMAT::LowerTriangularMatrix lower = NEWMAT::Cholesky(symmetric);
        return lower;
    } catch (const RBD_COMMON::BaseException&) {
        throw faultOf(which, true);
    }
}

}  // namespace

Matrix upperCholeskyOrFault(const Matrix& M, TMatrixFault::TMatrix which) {
    Matrix upper = lowerCholeskyOrFault(M, which).t();
    return upper;
}

bool positiveDefinite(const Matrix& M) {
    try {
        lowerCholeskyOrFault(M, TMatrixFault::peakCovariance);
    } catch (const TMatrixFault&) {
        return false;
    }
    return true;
}

namespace {

using Column = std::vector<double>;

// Below this share of its length a column lies in the span of others: the
// matrix library fails on exact dependence only, which leaves rounding far
// below it, while values read in single precision carry about 1e-7.
constexpr double dependent = 1e-6;
// A centred column this much shorter than the column itself is constant.
constexpr double constant = 1e-9;

double length(const Column& c) {
    double sum = 0.0;
    for (double v : c) sum += v * v;
    return std::sqrt(sum);
}

// The column less its mean: the intercept of the regression takes the mean.
Column centred(Column c) {
    double mean = 0.0;
    for (double v : c) mean += v;
    mean /= static_cast<double>(c.size());
    for (double& v : c) v -= mean;
    return c;
}

bool isConstant(const Column& raw) {
    double whole = length(raw);
    return whole == 0.0 || length(centred(raw)) <= constant * whole;
}

// Columns added one after another, each kept when it does not lie in the
// span of those kept before (Gram-Schmidt, orthogonalised twice).
class TColumnSpan {
public:
    // The ids of the kept columns that c is a combination of, when it lies
    // in their span; otherwise c is kept under `id`.
    std::optional<std::vector<int>> add(int id, const Column& c) {
        const double whole = length(c);
        Column v = c;
        std::vector<double> a(basis.size(), 0.0);
        for (int pass = 0; pass < 2; ++pass)
            for (size_t l = 0; l < basis.size(); ++l) {
                double d = 0.0;
                for (size_t k = 0; k < v.size(); ++k) d += basis[l][k] * v[k];
                a[l] += d;
                for (size_t k = 0; k < v.size(); ++k) v[k] -= d * basis[l][k];
            }
        const double rest = length(v);
        if (rest <= dependent * whole) {
            // c = sum of b_i times kept column i, with R b = a.
            const size_t r = basis.size();
            std::vector<double> b(r, 0.0);
            for (size_t i = r; i-- > 0;) {
                double s = a[i];
                for (size_t j = i + 1; j < r; ++j) s -= factors[j][i] * b[j];
                b[i] = s / factors[i][i];
            }
            std::vector<int> on;
            for (size_t i = 0; i < r; ++i)
                if (std::fabs(b[i]) * lengths[i] > dependent * whole) on.push_back(ids[i]);
            return on;
        }
        for (double& x : v) x /= rest;
        a.push_back(rest);
        factors.push_back(a);
        basis.push_back(v);
        ids.push_back(id);
        lengths.push_back(whole);
        return std::nullopt;
    }

private:
    std::vector<Column> basis;
    // Kept column i = sum over l <= i of factors[i][l] basis[l].
    std::vector<std::vector<double>> factors;
    std::vector<int> ids;
    std::vector<double> lengths;
};

Column parameterColumn(const Matrix& X, int p) {
    Column c(static_cast<size_t>(X.Nrows()));
    for (int j = 1; j <= X.Nrows(); ++j) c[static_cast<size_t>(j - 1)] = X(j, p + 2);
    return c;
}

Column statisticColumn(const Matrix& S, int s) {
    Column c(static_cast<size_t>(S.Ncols()));
    for (int j = 1; j <= S.Ncols(); ++j) c[static_cast<size_t>(j - 1)] = S(s + 1, j);
    return c;
}

my_string quoted(const my_string& name) { return "'" + name + "'"; }

// 'a', 'b' and 'c'.
my_string listed(const std::vector<my_string>& names) {
    my_string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += quoted(names[i]);
    }
    return text;
}

my_string counted(long n, const char* one, const char* many) { return my_string(n) + " " + (n == 1 ? one : many); }

my_string amongRetained(long n) { return " among the " + my_string(n) + " retained simulations"; }

// "the parameter 't2' is constant" or "the parameters 't1' and 't2' are
// constant".
my_string constantOnes(const std::vector<my_string>& names, const char* one, const char* many) {
    return my_string(names.size() == 1 ? one : many) + " " + listed(names) + (names.size() == 1 ? " is" : " are") +
           " constant";
}

}  // namespace

bool tooFewForStatistics(long retained, int numParams, int numStats) {
    // The residuals are orthogonal to the numParams + 1 columns of the
    // design matrix.
    return retained <= static_cast<long>(numParams) + numStats;
}

my_string tooFewForStatisticsCause(long retained, int numParams, int numStats) {
    return "the " + my_string(retained) + " retained simulations are too few for " +
           counted(numParams, "parameter", "parameters") + " and " + counted(numStats, "statistic", "statistics") +
           " (their residuals leave the covariance of the statistics singular unless " +
           my_string(static_cast<long>(numParams) + numStats + 1) + " or more are retained)";
}

TDependence dependenceOfParameters(const Matrix& X, const std::vector<my_string>& paramNames) {
    const long n = X.Nrows();
    const int q = X.Ncols() - 1;
    TDependence d;
    if (n < q + 1) {
        d.kind = TDependence::tooFewForParameters;
        d.cause = "the " + my_string(n) + " retained simulations are too few for " +
                  counted(q, "parameter", "parameters") + " (" + my_string(q + 1) + " or more are needed)";
        return d;
    }
    for (int p = 0; p < q; ++p)
        if (isConstant(parameterColumn(X, p))) d.names.push_back(paramNames[static_cast<size_t>(p)]);
    if (!d.names.empty()) {
        d.kind = TDependence::constantParameters;
        d.cause = constantOnes(d.names, "the parameter", "the parameters") + amongRetained(n);
        return d;
    }
    TColumnSpan span;
    for (int p = 0; p < q; ++p) {
        std::optional<std::vector<int>> on = span.add(p, centred(parameterColumn(X, p)));
        if (!on) continue;
        for (int i : *on) d.names.push_back(paramNames[static_cast<size_t>(i)]);
        const my_string& name = paramNames[static_cast<size_t>(p)];
        d.kind = TDependence::dependentParameters;
        if (d.names.size() == 1)
            d.cause = "the parameters " + quoted(d.names[0]) + " and " + quoted(name) + " are collinear";
        else
            d.cause = "the parameter " + quoted(name) + " is a linear combination of " + listed(d.names);
        d.cause += amongRetained(n);
        d.names.push_back(name);
        return d;
    }
    d.cause = "the parameters are nearly collinear" + amongRetained(n);
    return d;
}

TDependence dependenceOfStatistics(const Matrix& X, const Matrix& S, const std::vector<my_string>& paramNames,
                                   const std::vector<my_string>& statNames) {
    const long n = S.Ncols();
    const int q = X.Ncols() - 1;
    const int m = S.Nrows();
    TDependence d;
    if (tooFewForStatistics(n, q, m)) {
        d.kind = TDependence::tooFewForStatistics;
        d.cause = tooFewForStatisticsCause(n, q, m);
        return d;
    }
    for (int s = 0; s < m; ++s)
        if (isConstant(statisticColumn(S, s))) d.names.push_back(statNames[static_cast<size_t>(s)]);
    if (!d.names.empty()) {
        d.kind = TDependence::constantStatistics;
        d.cause = constantOnes(d.names, "the statistic", "the statistics") + amongRetained(n);
        return d;
    }
    // The parameters first (ids below 0): a statistic is judged given them.
    TColumnSpan span;
    for (int p = 0; p < q; ++p) span.add(-1 - p, centred(parameterColumn(X, p)));
    for (int s = 0; s < m; ++s) {
        std::optional<std::vector<int>> on = span.add(s, centred(statisticColumn(S, s)));
        if (!on) continue;
        std::vector<my_string> parameters;
        for (int i : *on) {
            if (i < 0)
                parameters.push_back(paramNames[static_cast<size_t>(-1 - i)]);
            else
                d.names.push_back(statNames[static_cast<size_t>(i)]);
        }
        const my_string& name = statNames[static_cast<size_t>(s)];
        const my_string ofParameters =
            parameters.empty() ? my_string()
                               : my_string(parameters.size() == 1 ? "the parameter " : "the parameters ") +
                                     listed(parameters);
        if (d.names.empty()) {
            d.kind = TDependence::statisticOfParameters;
            d.cause = "the statistic " + quoted(name) + " is a linear function of " + ofParameters;
        } else if (d.names.size() == 1 && parameters.empty()) {
            d.kind = TDependence::dependentStatistics;
            d.cause = "the statistics " + quoted(d.names[0]) + " and " + quoted(name) + " are collinear";
        } else {
            d.kind = TDependence::dependentStatistics;
            d.cause = "the statistic " + quoted(name) + " is a linear function of " + listed(d.names) +
                      (parameters.empty() ? my_string() : " and of " + ofParameters);
        }
        d.cause += amongRetained(n);
        d.names.push_back(name);
        return d;
    }
    d.cause = "the statistics are nearly collinear" + amongRetained(n);
    return d;
}

}  // namespace kestrune
