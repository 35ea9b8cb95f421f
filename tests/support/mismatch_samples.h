#ifndef TEST_SUPPORT_MISMATCH_SAMPLES_H
#define TEST_SUPPORT_MISMATCH_SAMPLES_H

// For the tests and benchmarks of ombrecalc's mismatch fits: samples whose
// observed mismatch distribution is given directly, as the per-sample
// analysis leaves it.

#include <cmath>
#include <functional>
#include <vector>

#include "samples/pop_genetics.h"

namespace test_support {

// Pair counts per number of differences: mmObserved (2Q + 1 entries, the
// classes above Q zero) and maxPairwiseDiff Q, the last class with pairs.
inline void setMismatchCounts(ombrecalc::PopGenetics& sample, const std::vector<int>& counts, int lastClass = 0) {
    int q = 0;
    for (int c = 0; c < static_cast<int>(counts.size()); ++c)
        if (counts[static_cast<std::size_t>(c)] > 0) q = c;
    sample.mmObserved.assign(static_cast<std::size_t>(2 * q + 1), 0L);
    for (int c = 0; c <= q && c < static_cast<int>(counts.size()); ++c)
        sample.mmObserved[static_cast<std::size_t>(c)] = counts[static_cast<std::size_t>(c)];
    sample.maxPairwiseDiff = q;
    sample.mmLastClass = lastClass;
}

// The counts of `scale` pairs spread as the expected frequencies f(0),
// f(1), ... over the classes up to the last, rounded to whole pairs.
inline std::vector<int> countsFromModel(const std::function<double(int)>& f, int classes, double scale) {
    std::vector<int> counts;
    for (int c = 0; c < classes; ++c) counts.push_back(static_cast<int>(std::lround(scale * f(c))));
    return counts;
}

// Pairs of a sample of n gene copies: the counts of a mismatch distribution
// that a sample of that size can have, n(n - 1)/2 pairs in all.
inline std::vector<int> countsOfSample(int n, const std::vector<double>& share) {
    const int pairs = n * (n - 1) / 2;
    std::vector<int> counts;
    int used = 0;
    for (std::size_t c = 0; c < share.size(); ++c) {
        int k = c + 1 == share.size() ? pairs - used : static_cast<int>(std::lround(pairs * share[c]));
        counts.push_back(k);
        used += k;
    }
    return counts;
}

}  // namespace test_support

#endif
