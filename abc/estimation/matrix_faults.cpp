#include "estimation/matrix_faults.h"

#include <cmath>
#include <map>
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
    // A column against the kept ones: the part of it outside their span,
    // and its coefficients on their orthonormal basis.
    struct TProjection {
        Column rest;
        std::vector<double> onBasis;
        double restLength = 0.0, length = 0.0;
    };

    TProjection project(const Column& c) const {
        TProjection p;
        p.length = kestrune::length(c);
        p.rest = c;
        p.onBasis.assign(basis.size(), 0.0);
        for (int pass = 0; pass < 2; ++pass)
            for (size_t l = 0; l < basis.size(); ++l) {
                double d = 0.0;
                for (size_t k = 0; k < p.rest.size(); ++k) d += basis[l][k] * p.rest[k];
                p.onBasis[l] += d;
                for (size_t k = 0; k < p.rest.size(); ++k) p.rest[k] -= d * basis[l][k];
            }
        p.restLength = kestrune::length(p.rest);
        return p;
    }

    // c = the sum of b_i times kept column i, up to the rest: R b = a.
    std::vector<double> coefficients(const TProjection& p) const {
        const size_t r = basis.size();
        std::vector<double> b(r, 0.0);
        for (size_t i = r; i-- > 0;) {
            double s = p.onBasis[i];
            for (size_t j = i + 1; j < r; ++j) s -= factors[j][i] * b[j];
            b[i] = s / factors[i][i];
        }
        return b;
    }

    void keep(int id, TProjection p) {
        for (double& x : p.rest) x /= p.restLength;
        p.onBasis.push_back(p.restLength);
        factors.push_back(std::move(p.onBasis));
        basis.push_back(std::move(p.rest));
        ids.push_back(id);
        lengths.push_back(p.length);
    }

    // The ids of the kept columns that c is a combination of, when it lies
    // in their span; otherwise c is kept under `id`.
    std::optional<std::vector<int>> add(int id, const Column& c) {
        TProjection p = project(c);
        if (p.restLength <= dependent * p.length) return on(coefficients(p), dependent * p.length);
        keep(id, std::move(p));
        return std::nullopt;
    }

    // The ids of the kept columns whose part in b exceeds `least`.
    std::vector<int> on(const std::vector<double>& b, double least) const {
        std::vector<int> ids;
        for (size_t i = 0; i < b.size(); ++i)
            if (std::fabs(b[i]) * lengths[i] > least) ids.push_back(this->ids[i]);
        return ids;
    }

    const std::vector<int>& keptIds() const { return ids; }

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

std::vector<TRoundedDependence> dependenceWithinRounding(const Matrix& X, const Matrix& S, const Matrix& paramUnits,
                                                         const Matrix& statUnits,
                                                         const std::vector<my_string>& paramNames,
                                                         const std::vector<my_string>& statNames) {
    // A residual within this many times the rounding noise is rounding.
    constexpr double withinRounding = 10.0;
    const int q = X.Ncols() - 1;
    const int m = S.Nrows();
    const size_t n = static_cast<size_t>(S.Ncols());
    // The variance of the rounding of each value (uniform over its unit),
    // per kept column id.
    std::map<int, Column> noise;
    auto noiseOf = [&](const Matrix& units, bool statistic, int index) {
        Column v(n);
        for (size_t j = 0; j < n; ++j) {
            const int row = static_cast<int>(j) + 1;
            double u = statistic ? units(index + 1, row) : units(row, index + 1);
            v[j] = u * u / 3.0;
        }
        return v;
    };
    TColumnSpan span;
    for (int p = 0; p < q; ++p)
        if (!span.add(-1 - p, centred(parameterColumn(X, p)))) noise[-1 - p] = noiseOf(paramUnits, false, p);
    std::vector<TRoundedDependence> found;
    for (int s = 0; s < m; ++s) {
        const Column raw = statisticColumn(S, s);
        if (isConstant(raw)) continue;
        TColumnSpan::TProjection projection = span.project(centred(raw));
        const std::vector<double> b = span.coefficients(projection);
        const std::vector<int>& ids = span.keptIds();
        Column energy = noiseOf(statUnits, true, s);
        for (size_t i = 0; i < b.size(); ++i)
            for (size_t j = 0; j < n; ++j) energy[j] += b[i] * b[i] * noise[ids[i]][j];
        double expected = 0.0;
        for (double e : energy) expected += e;
        if (projection.restLength > withinRounding * std::sqrt(expected)) {
            noise[s] = noiseOf(statUnits, true, s);
            span.keep(s, std::move(projection));
            continue;
        }
        TRoundedDependence d;
        d.statistic = statNames[static_cast<size_t>(s)];
        for (int id : span.on(b, 1e-3 * projection.length)) {
            if (id < 0)
                d.parameters.push_back(paramNames[static_cast<size_t>(-1 - id)]);
            else
                d.statistics.push_back(statNames[static_cast<size_t>(id)]);
        }
        found.push_back(d);
    }
    return found;
}

}  // namespace kestrune
