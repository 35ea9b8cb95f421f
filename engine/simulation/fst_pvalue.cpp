#include "simulation/fst_pvalue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ombrecalc {

namespace {

double kernel(double d, double b) {
    const double r = d / b;
    return r * r <= 1.0 ? 0.75 * (1.0 - r * r) / b : 0.0;
}

// The selected loci in ascending order of their F-statistic, each with its
// heterozygosity weight, and the density of F at increasing points: only
// the loci within bwF of a point are visited.
class ConditionalDensity {
public:
    ConditionalDensity(std::vector<std::pair<double, double>> loci, double bwF, double total)
        : _loci(std::move(loci)), _bw(bwF), _total(total) {
        std::sort(_loci.begin(), _loci.end());
    }

    // The integral over n midpoint steps from a to b (negative when b < a),
    // its points visited in increasing order.
    double integral(double a, double b, int n) {
        const double step = (b - a) / n;
        _first = 0;
        double sum = 0.0;
        if (step >= 0.0)
            for (int k = 0; k < n; ++k) sum += at(a + step * (k + 0.5));
        else
            for (int k = n - 1; k >= 0; --k) sum += at(a + step * (k + 0.5));
        return step * sum;
    }

private:
    double at(double x) {
        if (_total <= 0.0) return 0.0;
        while (_first < _loci.size() && _loci[_first].first < x - _bw) ++_first;
        double g = 0.0;
        for (std::size_t i = _first; i < _loci.size() && _loci[i].first <= x + _bw; ++i)
            g += kernel(_loci[i].first - x, _bw) * _loci[i].second;
        return g / _total;
    }

    std::vector<std::pair<double, double>> _loci;
    double _bw;
    double _total;
    std::size_t _first = 0;
};

}  // namespace

double calcFSTpvalue(double F, const MY_TArrayAsVector<double>& het, const MY_TArrayAsVector<double>& stat,
                     double bwF, double H, double bwH, int bins) {
    if (bins < 1) return 0.0;
    std::vector<std::pair<double, double>> selected;
    double total = 0.0;
    const long n = std::min(het.count(), stat.count());
    for (long i = 0; i < n; ++i) {
        const double d = het[i] - H;
        if (d < -bwH || d > bwH) continue;
        const double w = kernel(d, bwH);
        selected.emplace_back(stat[i], w);
        total += w;
    }
    ConditionalDensity g(std::move(selected), bwF, total);
    const double low = g.integral(F < 0.0 ? F - 0.1 : 0.0, F, bins);
    const double high = g.integral(F, 1.0, bins);
    return std::min(low, high);
}

}  // namespace ombrecalc
