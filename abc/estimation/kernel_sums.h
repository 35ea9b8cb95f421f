#ifndef KESTRUNE_KERNEL_SUMS_H
#define KESTRUNE_KERNEL_SUMS_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {

// Sums of weighted Gaussian kernels, sum_j w_j exp(-form(i, j) / 2), at
// points where computed directly they would all underflow: taken in
// logarithms and returned relative to the largest. Gives the logarithm the
// sums were divided by, or -infinity when no point has a positive sum (the
// sums are then left as they were).
template <class Form>
double relative_kernel_sums(long points, const std::vector<double>& weights, Form form, std::vector<double>& sums) {
    constexpr double none = -std::numeric_limits<double>::infinity();
    const int n = static_cast<int>(weights.size());
    std::vector<double> logs(static_cast<std::size_t>(points), none), terms(static_cast<std::size_t>(n));
    double top = none;
    for (long i = 0; i < points; ++i) {
        double largest = none;
        for (int j = 0; j < n; ++j) {
            terms[j] = weights[j] > 0.0 ? std::log(weights[j]) - 0.5 * form(i, j) : none;
            largest = std::max(largest, terms[j]);
        }
        if (!std::isfinite(largest)) continue;
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += std::exp(terms[j] - largest);
        logs[i] = largest + std::log(sum);
        top = std::max(top, logs[i]);
    }
    if (!std::isfinite(top)) return none;
    sums.resize(static_cast<std::size_t>(points));
    for (long i = 0; i < points; ++i) sums[i] = std::exp(logs[i] - top);
    return top;
}

}  // namespace kestrune

#endif
