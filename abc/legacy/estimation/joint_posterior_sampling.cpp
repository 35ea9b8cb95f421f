// The older build's joint HDI, summed in single precision, and its
// approximate samples, drawn over the two grid steps around a unit chosen by
// its area.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "estimation/joint_posterior_storage.h"
#include "estimation/sim_data.h"

namespace kestrune {

void TJointPosteriorStorage::computeHDI() {
    // A failed grid holds no numbers to order.
    if (hasFailed) return;
    std::vector<long> order(numSamplingVecs);
    std::iota(order.begin(), order.end(), 0L);
    std::stable_sort(order.begin(), order.end(),
                     [&](long a, long b) { return units[a].getDensity() > units[b].getDensity(); });
    float sum = 0.0f;
    for (long i : order) {
        sum += static_cast<float>(units[i].getArea());
        units[i].setHDI(sum);
    }
    if (sum > 0.0f) {
        float factor = 1.0f / sum;
        for (auto& u : units) u.scaleHDI(factor);
    }
    hdiComputed = true;
}

NEWMAT::ColumnVector TJointPosteriorStorage::getJointapproxRandomSample(TRandomGenerator* generator) {
    const std::vector<double>& cumul = cumulativeAreas();
    float u = static_cast<float>(generator->getRand());
    long chosen = 0;
    if (u > 0.0f) {
        // Rounding may leave the last cumulative value below u: the last
        // unit then.
        auto it = std::lower_bound(cumul.begin(), cumul.end(), static_cast<double>(u));
        chosen = it == cumul.end() ? numSamplingVecs - 1 : static_cast<long>(it - cumul.begin());
    }
    int points = numPosteriorDensityPoints;
    NEWMAT::ColumnVector sample(numParams());
    for (int n = 0; n < numParams(); ++n) {
        long interval = static_cast<long>(std::pow(static_cast<float>(points), static_cast<float>(n)));
        int rank = static_cast<int>((chosen / interval) % points);
        long lowerUnit = chosen, upperUnit = chosen;
        // One grid point: both bounds are the unit's own position.
        if (points > 1) {
            if (rank > 0) lowerUnit = chosen - interval;
            if (rank < points - 1) upperUnit = chosen + interval;
        }
        sample(n + 1) = generator->getRand(positionOf(lowerUnit)[n], positionOf(upperUnit)[n]);
    }
    return sample;
}

void TJointPosteriorStorage::writeApproximatelyRandomSamples(long num, std::ofstream* out, const TSimData* simData,
                                                             TRandomGenerator* generator) {
    logfile->flush("   - generating " + my_string(num) + " random samples from the joint posterior for parameters " +
                   getParameterString(",") + " ...");
    for (long s = 0; s < num; ++s) {
        NEWMAT::ColumnVector sample = getJointapproxRandomSample(generator);
        *out << s;
        for (int n = 0; n < numParams(); ++n) {
            int p = params[n] - 1;
            float mn = simData->paramMinima[p], mx = simData->paramMaxima[p];
            *out << '\t' << mn + (mx - mn) * static_cast<float>(sample(n + 1));
        }
        *out << '\n';
    }
    logfile->write(" done!");
}

}  // namespace kestrune
