#include "estimation/posterior_shape.h"

#include <cmath>

namespace kestrune {

namespace {

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double normalDensity(double x) { return 0.3989422804014327 * std::exp(-0.5 * x * x); }

}  // namespace

std::vector<TParameterShape> posteriorShape(const std::vector<double>& weights, const std::vector<double>& means,
                                            const NEWMAT::Matrix& T, double peakVariance) {
    const int q = T.Nrows();
    const std::size_t n = weights.size(), Q = static_cast<std::size_t>(q);
    std::vector<TParameterShape> shape(Q);
    double total = 0.0;
    for (double w : weights) total += w;
    if (!(total > 0.0) || !std::isfinite(total)) return shape;
    auto mu = [&](std::size_t j, int p) { return means[j * Q + static_cast<std::size_t>(p)]; };

    // The mixture's mean and variance per parameter: the peaks' own variance
    // plus the spread of their means.
    std::vector<double> mean(Q, 0.0), variance(Q, 0.0);
    for (std::size_t j = 0; j < n; ++j)
        for (int p = 0; p < q; ++p) mean[p] += weights[j] / total * mu(j, p);
    for (int p = 0; p < q; ++p) {
        double between = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            double d = mu(j, p) - mean[p];
            between += weights[j] / total * d * d;
        }
        double tau = T(p + 1, p + 1);
        variance[p] = tau + between;
        if (peakVariance > 0.0) shape[p].ownWidth = tau / peakVariance;
    }

    // Per parameter p, each peak's part within [0, 1]: its mass and the mean
    // of p there.
    std::vector<double> kept(n * Q), keptMean(n * Q);
    for (int p = 0; p < q; ++p) {
        double sd = std::sqrt(T(p + 1, p + 1));
        double outside = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            double k = 1.0, m = mu(j, p);
            if (sd > 0.0) {
                double a = -m / sd, b = (1.0 - m) / sd;
                k = normalCdf(b) - normalCdf(a);
                if (k > 0.0) m += sd * (normalDensity(a) - normalDensity(b)) / k;
            } else if (m < 0.0 || m > 1.0) {
                k = 0.0;
            }
            kept[j * Q + p] = k;
            keptMean[j * Q + p] = m;
            outside += weights[j] / total * (1.0 - k);
        }
        shape[p].beyond = outside;
    }

    // The mean of r with the mass beyond the range of p left out, against
    // its mean with it: within a peak r follows p by the regression of r on
    // p, across peaks by their weights.
    for (int p = 0; p < q; ++p) {
        double tau = T(p + 1, p + 1);
        if (!(shape[p].beyond > 0.0) || !(tau > 0.0)) continue;
        for (int r = 0; r < q; ++r) {
            if (r == p || !(variance[r] > 0.0)) continue;
            double slope = T(p + 1, r + 1) / tau;
            double mass = 0.0, moment = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                double k = weights[j] / total * kept[j * Q + p];
                mass += k;
                moment += k * (mu(j, r) + slope * (keptMean[j * Q + p] - mu(j, p)));
            }
            if (!(mass > 0.0)) continue;
            double shift = (moment / mass - mean[r]) / std::sqrt(variance[r]);
            if (std::fabs(shift) > std::fabs(shape[r].shift)) {
                shape[r].shift = shift;
                shape[r].shiftedBy = p;
            }
        }
    }
    return shape;
}

}  // namespace kestrune
