/*
 * Produces test data from a linear model with Gaussian noise, as text tables and as numbers. The
 * function table draws parameters and statistics and keeps them in params and stats; distance
 * reads stats, so table has to run first. In contrast, replicates draws statistics at one given
 * theta without touching the stored simulations, and obsFile turns such rows into text. The
 * likelihood follows from the same matrix and scale.
 */
#include "support/linear_gaussian_model.h"

#include <cstdio>
#include <random>

namespace test_support {

namespace {

std::string written(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

// Column names and fields are appended bit by bit: "\t" + field trips a
// false overlap warning of the optimiser.
std::string columnName(char prefix, int number) {
    std::string name(1, prefix);
    name += std::to_string(number);
    return name;
}

void appendField(std::string& line, const std::string& field) {
    line += '\t';
    line += field;
}

// The statistics of theta, drawing one noise term per statistic.
std::vector<double> statistics(const LinearGaussianModel& m, const std::vector<double>& theta,
                               std::normal_distribution<double>& noise, std::mt19937_64& rng) {
    std::vector<double> s;
    for (const auto& row : m.A) {
        double v = 0.0;
        for (size_t p = 0; p < theta.size(); ++p) v += row[p] * theta[p];
        // The noise is added before scaling, so it grows with scale too; logLikelihood relies on
        // this when it divides by scale.
        s.push_back(m.scale * (v + noise(rng)));
    }
    return s;
}

}  // namespace

LinearGaussianModel LinearGaussianModel::twoParameters() {
    LinearGaussianModel m;
    m.A = {{1.0, 0.5}, {1.0, -1.0}, {0.0, 2.0}};
    m.lo = {0.0, -2.0};
    m.hi = {6.0, 2.0};
    return m;
}

LinearGaussianModel LinearGaussianModel::unitCube(int q) {
    LinearGaussianModel m;
    for (int k = 0; k < 3; ++k) {
        m.A.emplace_back();
        // For q = 2 the rows are {4, 1.5}, {1.5, 4} and {2, 2.5}: the large entry ties statistic k
        // to parameter k.
        for (int p = 0; p < q; ++p) m.A[k].push_back(k == p ? 4.0 : 1.0 + 0.5 * (k + p));
    }
    m.lo.assign(q, 0.0);
    m.hi.assign(q, 1.0);
    m.pinCorners = true;
    return m;
}

std::string LinearGaussianModel::table(int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::string out = "Sim";
    for (int p = 0; p < numParams(); ++p) appendField(out, columnName('t', p + 1));
    for (int k = 0; k < numStats(); ++k) appendField(out, columnName('s', k + 1));
    out += "\n";
    // A second call replaces the stored simulations, so index i here stays the row numbered i + 1
    // in the latest table.
    params.clear();
    stats.clear();
    for (int i = 0; i < n; ++i) {
        std::vector<double> theta;
        // With pinCorners the first two simulations sit at lo and hi themselves, so from n = 2 on
        // the columns span the full ranges, which random draws would hardly reach.
        for (int p = 0; p < numParams(); ++p)
            theta.push_back(pinCorners && i < 2 ? (i == 0 ? lo[p] : hi[p]) : lo[p] + (hi[p] - lo[p]) * u(rng));
        std::vector<double> s = statistics(*this, theta, noise, rng);
        out += std::to_string(i + 1);
        params.emplace_back();
        stats.emplace_back();
        for (double v : theta) {
            appendField(out, written(v));
            // The written text is read back, so the stored value equals the one in the table:
            // 1.23456789 is kept as 1.234568.
            params.back().push_back(std::stod(written(v)));
        }
        for (double v : s) {
            appendField(out, written(v));
            stats.back().push_back(std::stod(written(v)));
        }
        out += "\n";
    }
    return out;
}

std::vector<std::vector<double>> LinearGaussianModel::replicates(int count, const std::vector<double>& theta,
                                                                 unsigned seed) const {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<std::vector<double>> sets;
    for (int z = 0; z < count; ++z) {
        std::vector<double> row;
        for (double v : statistics(*this, theta, noise, rng)) row.push_back(std::stod(written(v)));
        sets.push_back(row);
    }
    return sets;
}

std::string LinearGaussianModel::obsFile(const std::vector<std::vector<double>>& sets) const {
    std::string out = "s1";
    for (int k = 1; k < numStats(); ++k) appendField(out, columnName('s', k + 1));
    out += "\n";
    for (const auto& row : sets) {
        // The first field has no tab before it, and at() throws on an empty row.
        out += written(row.at(0));
        for (size_t k = 1; k < row.size(); ++k) appendField(out, written(row[k]));
        out += "\n";
    }
    return out;
}

float LinearGaussianModel::distance(int sim, const std::vector<float>& obs) const {
    float d = 0.0f;
    for (int k = 0; k < numStats(); ++k) {
        float diff = static_cast<float>(stats[sim][k]) - obs[k];
        d += diff * diff;
    }
    // This is the squared distance, with no root taken: differences of 3 and 4 give 25, not 5.
    return d;
}

double LinearGaussianModel::logLikelihood(const std::vector<float>& obs, const double* theta) const {
    double form = 0.0;
    for (int k = 0; k < numStats(); ++k) {
        // Dividing by scale leaves, at the true theta, just the standard normal noise, so half the
        // sum of squares is the negative log density up to a constant that does not depend on
        // theta.
        double r = obs[k] / scale;
        for (int p = 0; p < numParams(); ++p) r -= A[k][p] * theta[p];
        form += r * r;
    }
    return -0.5 * form;
}

}  // namespace test_support
