// The joint HDI and the approximate samples of a joint-posterior grid, apart
// from the grid so that a build may draw and sum in its own way.
#include <algorithm>
#include <numeric>

#include "estimation/joint_posterior_storage.h"
#include "estimation/sim_data.h"

namespace kestrune {

// Gives each unit the share of mass held by the units at least as dense, itself included. Areas of
// 0.5, 0.3 and 0.2 in falling density yield 0.5, 0.8 and 1.
void TJointPosteriorStorage::computeHDI() {
    // A failed grid holds no numbers to order.
    if (hdiComputed || hasFailed) return;
    std::vector<long> order(numSamplingVecs);
    std::iota(order.begin(), order.end(), 0L);
    // Stable, so units of equal density keep their grid order and the result is reproducible.
    std::stable_sort(order.begin(), order.end(),
                     [&](long a, long b) { return units[a].getDensity() > units[b].getDensity(); });
    double sum = 0.0;
    for (long i : order) {
        sum += units[i].getArea();
        units[i].setHDI(static_cast<float>(sum));
    }
    // Skipped for a grid without mass, where the division would be undefined.
    if (sum > 0.0)
        for (auto& u : units) u.setHDI(static_cast<float>(u.getHDI() / sum));
    hdiComputed = true;
}

// Picks a unit with probability proportional to its area, then draws each coordinate within that
// unit's cell.
NEWMAT::ColumnVector TJointPosteriorStorage::getJointapproxRandomSample(TRandomGenerator* generator) {
    const std::vector<double>& cumul = cumulativeAreas();
    float u = static_cast<float>(generator->getRand());
    long chosen = 0;
    if (u != 0.0f) {
        auto it = std::lower_bound(cumul.begin(), cumul.end(), static_cast<double>(u));
        // Rounding can leave the last cumulative value just below 1; a draw above it takes the
        // last unit.
        chosen = it == cumul.end() ? numSamplingVecs - 1 : static_cast<long>(it - cumul.begin());
    }
    NEWMAT::ColumnVector sample(numParams());
    for (int n = 0; n < numParams(); ++n) {
        int s = stepOf(chosen, n);
        // With false, the outermost cells stop at the outermost grid coordinates, so no sample
        // falls outside the grid.
        sample(n + 1) = generator->getRand(cellLower(n, s, false), cellUpper(n, s, false));
    }
    return sample;
}

void TJointPosteriorStorage::writeApproximatelyRandomSamples(long num, std::ofstream* out, const TSimData* simData,
                                                             TRandomGenerator* generator) {
    my_string text = "   - generating " + my_string(num) + " random samples from the joint posterior for parameters " +
                     getParameterString(",") + " ...";
    logfile->flush(text);
    long progressStep = num / 100;
    // Fewer than 100 samples would give a step of 0 and a division by zero in the modulo below.
    if (progressStep == 0) progressStep = 1;
    int progress = 0;
    for (long i = 0; i < num; ++i) {
        NEWMAT::ColumnVector sample = getJointapproxRandomSample(generator);
        *out << i;
        for (int n = 0; n < numParams(); ++n) {
            int p = params[n] - 1;
            // Turns the unit-scale coordinate into the parameter's own scale.
            float mn = simData->paramMinima[p], mx = simData->paramMaxima[p];
            *out << '\t' << mn + (mx - mn) * static_cast<float>(sample(n + 1));
        }
        *out << '\n';
        if (i % progressStep == 0) {
            ++progress;
            logfile->overFlush(text + " (" + my_string(progress) + "%)");
        }
    }
    logfile->overWrite(text + " done!    ");
}

}  // namespace kestrune
