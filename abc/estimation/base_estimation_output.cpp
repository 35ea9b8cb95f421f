// Posterior characteristics, output files and joint posteriors of
// TBaseEstimation.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "estimation/base_estimation.h"
#include "estimation/kernel_sums.h"
#include "estimation/output_file.h"
#include "sampling/exception.h"

namespace kestrune {

using NEWMAT::ColumnVector;
using NEWMAT::Matrix;

namespace {

// 100 x level in single precision, rounded half away from zero.
int percent(float level) { return static_cast<int>(std::lround(100.0f * level)); }

// Stands for every characteristic of a failed marginal posterior. Comparisons with it are false,
// so the clipping in getPosteriorHDIScaled lets it through unchanged.
constexpr float noNumber = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// Takes the grid point of greatest density, with no interpolation between points. The strict
// comparison keeps the lowest of several equal maxima, and a column without a positive density
// gives the first grid point.
float TBaseEstimation::getPositionofMode(int param) const {
    if (posteriorFailed(param)) return noNumber;
    int pos = 1;
    double max = 0.0;
    for (int k = 1; k <= posteriorDensityPoints; ++k)
        if (posteriorMatrix(k, param) > max) {
            max = posteriorMatrix(k, param);
            pos = k;
        }
    return thetaParameterScale(param, pos);
}

// Density-weighted mean of the grid positions on the parameter's own scale. Dividing by the sum of
// the densities makes their normalisation irrelevant, and the grid step cancels as well.
float TBaseEstimation::getPosteriorMean(int param) const {
    if (posteriorFailed(param)) return noNumber;
    float weighted = 0.0f, sum = 0.0f;
    for (int k = 1; k <= posteriorDensityPoints; ++k) {
        float d = static_cast<float>(posteriorMatrix(k, param));
        weighted += d * thetaParameterScale(param, k);
        sum += d;
    }
    if (std::isfinite(weighted)) return weighted / sum;
    // Values near the largest float leave the weighted sum beyond single
    // precision, though the mean lies within the parameter's range.
    double wide = 0.0, total = 0.0;
    for (int k = 1; k <= posteriorDensityPoints; ++k) {
        // The density is narrowed to float here too, so both passes weigh the positions alike;
        // just the products and sums are kept in double.
        double d = static_cast<float>(posteriorMatrix(k, param));
        wide += d * thetaParameterScale(param, k);
        total += d;
    }
    return static_cast<float>(wide / total);
}

// Treats each density as a bar one step wide, centred on its grid point, and adds up bars until
// the share q of the total area is reached. The position inside the last bar is interpolated
// linearly.
float TBaseEstimation::getPosteriorquantile(int param, float q) const {
    if (posteriorFailed(param)) return noNumber;
    // The column need not be normalised: the target is a share of its own area. With an area of 2
    // and q = 0.25, the walk stops in the bar that takes the running area past 0.5.
    float needed = static_cast<float>(getScaledArea(posteriorMatrix.Column(param))) * q;
    float area = 0.0f;
    for (int k = 1; k <= posteriorDensityPoints; ++k) {
        float a = static_cast<float>(posteriorMatrix(k, param)) * step;
        if (needed < area + a) {
            float mn = mySimData->paramMinima[param - 1], mx = mySimData->paramMaxima[param - 1];
            // (needed - area) / a is the fraction of the bar that is used, and -0.5 counts it from
            // the bar's centre. With step 0.01, a range of 0 to 10, area 0.4, a = 0.2 and needed =
            // 0.45, the fraction is 0.25 and the value lies 0.025 below the grid point.
            float value = thetaParameterScale(param, k) + (mx - mn) * step * ((needed - area) / a - 0.5f);
            // The cells of the first and last grid points reach half a step
            // beyond the range, where no simulation lies.
            return std::clamp(value, mn, mx);
        }
        area += a;
    }
    return 0.0f;
}

// Slides a window over the density bars and keeps the narrowest stretch holding the share `level`
// of the area, all on the unit scale. Grid point k sits at (k - 1) * step, so its bar runs from (k
// - 1.5) * step to (k - 0.5) * step. The result is one contiguous interval, even for a posterior
// with several peaks.
void TBaseEstimation::intervalOfHighestDensity(int param, float level, float* lower, float* upper) const {
    if (posteriorFailed(param)) {
        *lower = *upper = noNumber;
        return;
    }
    const int P = posteriorDensityPoints;
    auto d = [&](int k) { return static_cast<float>(posteriorMatrix(k, param)); };
    // An area in the units of the column, compared below with sums of density times step; the
    // densities are not normalised first.
    float needed = static_cast<float>(getScaledArea(posteriorMatrix.Column(param))) * level;
    int pos = 1;
    float dmax = 0.0f;
    for (int k = 1; k <= P; ++k)
        if (d(k) > dmax) {
            dmax = d(k);
            pos = k;
        }
    // The highest bar alone holds the wanted area, so the interval is a slice of that bar around
    // its grid point. With step 0.01, dmax = 80 and needed = 0.5, the bar holds 0.8 and the slice
    // is 0.00625 wide. Past this return no single bar exceeds needed, which the window below
    // relies on: it has to hold more than one bar before it can be shrunk.
    if (needed < step * dmax) {
        float width = needed / dmax;
        float centre = static_cast<float>(theta(pos));
        *lower = centre - width / 2.0f;
        *upper = centre + width / 2.0f;
        return;
    }
    // Without a qualifying window the interval is the whole unit range.
    float smallest = 1.0f;
    *lower = 0.0f;
    *upper = 1.0f;
    // Keeps a candidate if it is no wider than the best so far, so the later of two equally narrow
    // windows wins. As smallest starts at 1, a candidate wider than the unit range is dropped.
    auto take = [&](float l, float u) {
        if (u - l <= smallest) {
            smallest = u - l;
            *lower = l;
            *upper = u;
        }
    };
    int kl = 1, ku = 1;
    // Up to rounding, area is the sum of the bars kl to ku - 1. The bar ku is still outside it and
    // is added when the window grows; every change of kl or ku below has to keep this true.
    float area = 0.0f;
    while (kl < P) {
        float upperBar = d(ku) * step;
        // The first and last grid points are the ends of the window's range, so they count with
        // half a bar. The lower bar gets the same treatment, otherwise the subtraction would not
        // undo what was added.
        if (ku == 1 || ku == P) upperBar /= 2.0f;
        if (area + upperBar > needed) {
            float lowerBar = d(kl) * step;
            if (kl == 1) lowerBar /= 2.0f;
            // The upper bar is the denser one, so the interval uses all of it and takes from the
            // lower bar just what is missing.
            if (d(ku) > d(kl)) {
                // If the bars after kl already hold enough without it, this window is not minimal:
                // no candidate is recorded and kl is simply dropped.
                if (needed > area + upperBar - lowerBar) {
                    float u = ku == P ? static_cast<float>(P - 1) * step : step * (static_cast<float>(ku) - 0.5f);
                    // Goes left from the upper edge of bar kl by the fraction of it still needed.
                    // With step 0.1, kl = 3, ku = 6, area 0.4, upperBar 0.2, lowerBar 0.1 and
                    // needed 0.55, the other bars hold 0.5, so half of bar 3 is used: l = 0.2 and
                    // u = 0.55.
                    float l = step * (static_cast<float>(kl) - 0.5f - (needed - (area + upperBar - lowerBar)) / lowerBar);
                    take(l, u);
                }
                area -= lowerBar;
                ++kl;
            } else {
                // The lower bar is at least as dense, so it is used whole and the upper bar in
                // part. For kl = 1 this edge is half a step below 0, which getPosteriorHDIScaled
                // cuts off.
                float l = step * (static_cast<float>(kl) - 1.5f);
                // With step 0.1, kl = 3, ku = 6, area 0.45, needed 0.55 and upperBar 0.2, half of
                // bar 6 is used: the interval runs from 0.15 to 0.5.
                float u = step * (static_cast<float>(ku) - 1.5f + (needed - area) / upperBar);
                take(l, u);
                // Both ends move on together: the upper bar joins the area and the lower one
                // leaves it.
                area += upperBar;
                ++ku;
                area -= lowerBar;
                ++kl;
            }
        } else {
            area += upperBar;
            ++ku;
        }
        // Has to come before the next turn, which would otherwise read a density past the last
        // grid point.
        if (ku > P) break;
    }
}

// Cuts the found interval at 0 and 1 without shifting it, so an interval at the edge gets shorter
// by what is cut off.
void TBaseEstimation::getPosteriorHDIScaled(int param, float level, float* lower, float* upper) const {
    intervalOfHighestDensity(param, level, lower, upper);
    // As the quantiles: no bound beyond the parameter's range.
    if (*lower < 0.0f) *lower = 0.0f;
    if (*upper > 1.0f) *upper = 1.0f;
}

// The interval is sought on the unit scale and just its two bounds are converted to the
// parameter's scale. Being narrowest therefore refers to the unit scale.
void TBaseEstimation::getPosteriorHDI(int param, float level, float* lower, float* upper) const {
    getPosteriorHDIScaled(param, level, lower, upper);
    *lower = theatParameterScale(param, *lower);
    *upper = theatParameterScale(param, *upper);
}

// Writes the central interval, which leaves equal shares of the posterior outside on both sides:
// level 0.9 gives the quantiles 0.05 and 0.95. It starts at the beginning of a row and ends its
// last row, which callers must respect.
void TBaseEstimation::writeQuantile(float level, std::ofstream* out) const {
    int n = percent(level);
    int q = numParams();
    *out << "quantile_" << n << "_lower_bound";
    for (int p = 1; p <= q; ++p) *out << '\t' << getPosteriorquantile(p, (1.0f - level) / 2.0f);
    *out << '\n';
    *out << "quantile_" << n << "_upper_bound";
    for (int p = 1; p <= q; ++p) *out << '\t' << getPosteriorquantile(p, 1.0f - (1.0f - level) / 2.0f);
    *out << '\n';
}

void TBaseEstimation::writeHDI(float level, std::ofstream* out) const {
    int q = numParams();
    // Each call gives both bounds, while the table has all lower bounds in one row and all upper
    // bounds in the next; hence the two buffers.
    std::vector<float> lower(q), upper(q);
    for (int p = 1; p <= q; ++p) getPosteriorHDI(p, level, &lower[p - 1], &upper[p - 1]);
    int n = percent(level);
    *out << "HPD_" << n << "_lower_bound";
    for (float v : lower) *out << '\t' << v;
    *out << '\n';
    *out << "HPD_" << n << "_upper_bound";
    for (float v : upper) *out << '\t' << v;
    *out << '\n';
}

// Writes one row per grid point and two columns per parameter, its position and its density.
// `areas` is indexed from 0 and has to hold, for each parameter, the area of its column on the
// parameter's own scale, so that the written densities are per unit of the parameter.
void TBaseEstimation::writePosteriorDensityTable(const my_string& name, const Matrix& densities,
                                                 const std::vector<double>& areas) {
    std::ofstream out;
    openOutputFile(out, name);
    int q = numParams();
    out << "number";
    for (const my_string& p : mySimData->paramNames) out << '\t' << p << "\tdensity";
    out << '\n';
    for (int k = 1; k <= posteriorDensityPoints; ++k) {
        out << k;
        for (int p = 1; p <= q; ++p) out << '\t' << thetaParameterScale(p, k) << '\t' << densities(k, p) / areas[p - 1];
        out << '\n';
    }
}

void TBaseEstimation::writePosteriorFiles(const my_string& tag) {
    logfile->flush("   - write file with posterior estimates ...");
    std::vector<double> areas(numParams());
    // marginalAreas counts from 1, the vector handed on from 0. It has to belong to the current
    // posteriorMatrix.
    for (int p = 1; p <= numParams(); ++p) areas[p - 1] = marginalAreas(p);
    writePosteriorDensityTable(fileName("PosteriorEstimates", tag), posteriorMatrix, areas);
    logfile->write(" done!");
}

void TBaseEstimation::writeSmoothedSimsUsed(const my_string& tag) {
    logfile->flush("   - write file with marginal prior densities ...");
    std::vector<double> areas(numParams());
    // The area on the unit scale times the width of the range is the area on the parameter's
    // scale. For a range of 5 to 25 and a unit area of 0.5 it is 10, so a density of 2 is written
    // as 0.2.
    for (int p = 1; p <= numParams(); ++p)
        areas[p - 1] = (mySimData->paramMaxima[p - 1] - mySimData->paramMinima[p - 1]) *
                       getScaledArea(retainedMatrix.Column(p));
    writePosteriorDensityTable(fileName("TruncatedPrior", tag), retainedMatrix, areas);
    logfile->write(" done!");
}

// One row per characteristic and one column per parameter. A parameter whose posterior failed gets
// no numbers in its column, and the others are written as usual.
void TBaseEstimation::writePosteriorCharacteristics(const my_string& tag) {
    logfile->flush("   - write file with posterior characteristics ...");
    std::ofstream out;
    openOutputFile(out, fileName("PosteriorCharacteristics", tag));
    int q = numParams();
    out << "what";
    for (const my_string& p : mySimData->paramNames) out << '\t' << p;
    out << "\nmode";
    for (int p = 1; p <= q; ++p) out << '\t' << getPositionofMode(p);
    out << "\nmean";
    for (int p = 1; p <= q; ++p) out << '\t' << getPosteriorMean(p);
    out << "\nmedian";
    for (int p = 1; p <= q; ++p) out << '\t' << getPosteriorquantile(p, 0.5f);
    // Ends the median row: the rows above begin with their line break, whereas writeQuantile and
    // writeHDI end with theirs.
    out << '\n';
    const float levels[] = {0.5f, 0.9f, 0.95f, 0.99f};
    for (float level : levels) writeQuantile(level, &out);
    for (float level : levels) writeHDI(level, &out);
    logfile->write(" done!");
}

void TBaseEstimation::writeJointPosteriorFiles(const my_string& tag) {
    logfile->flush("   - write file(s) with joint posterior estimates ...");
    for (auto& storage : jointPosteriorStorage) {
        my_string name = outputPrefix + "jointPosterior_" + storage->getParameterString("_") + tag + ".txt";
        // Works on the densities the storage holds at this moment, so they have to be final before
        // the files are written.
        storage->computeHDI();
        storage->writeToFile(name, mySimData.get());
    }
    logfile->write(" done!");
}

// For each group of parameters, the density at a grid position is the weighted sum of one Gaussian
// kernel per retained simulation. It needs T_j and the kernelWeights and kernelMeans of
// calculatePosterior for the same data set. A group that fails is marked and skipped, and the
// remaining groups are still calculated.
void TBaseEstimation::calculateJointPosterior() {
    int q = numParams();
    int n = static_cast<int>(numUsedSims());
    for (auto& storagePtr : jointPosteriorStorage) {
        TJointPosteriorStorage& storage = *storagePtr;
        logfile->write(texts().jointPosteriors + storage.getParameterString(",") + ":");
        if (jointPosteriorDensityPointsFromMarginals)
            storage.prepareSamplingVectors(jointPosteriorDensityPoints, posteriorMatrix);
        else
            storage.prepareSamplingVectors(jointPosteriorDensityPoints);
        // Peaks without a covariance give no density.
        if (!positiveDefinite(storage.get_T_j_sub(T_j))) {
            failJointPosterior(storage, "the covariance of its peaks under the regression is not positive definite");
            continue;
        }
        // The positions are prepared by now, but no density is added to them here.
        if (jointPosteriorDensityFromMCMC) {
            logfile->write("      - density will be computed from MCMC run generating joint posterior samples.");
            continue;
        }
        long positions = storage.getNumSamplingVecs();
        my_string text = "      - Compute density at " + my_string(positions) + " positions ...";
        logfile->flush(text + " (0%)");
        // The block of the group is cut out of T_j first and inverted afterwards: that gives the
        // Gaussian with the other parameters integrated out. Cutting the block out of the inverse
        // of T_j would hold them fixed instead. The kernels' common normalising constant is left
        // out.
        Matrix T_G_inv = storage.get_T_j_sub(T_j).i();
        const int g = storage.numParams();
        const std::vector<int>& group = storage.parameters();
        std::vector<double> A(static_cast<size_t>(g) * g), means(static_cast<size_t>(n) * g), diff(g);
        for (int a = 0; a < g; ++a)
            for (int b = 0; b < g; ++b) A[a * g + b] = T_G_inv(a + 1, b + 1);
        // kernelMeans has q values per simulation and the group's parameters count from 1. With q
        // = 4, simulation j = 2 and parameter 3, the index is 2 * 4 + 3 - 1 = 10.
        for (int j = 0; j < n; ++j)
            for (int a = 0; a < g; ++a)
                means[static_cast<size_t>(j) * g + a] = kernelMeans[static_cast<size_t>(j) * q + group[a] - 1];
        // The quadratic form of position i under kernel j.
        auto form = [&](long i, int j) {
            const float* y = storage.positionOf(i);
            const double* mu = &means[static_cast<size_t>(j) * g];
            // diff is one buffer shared by all calls of this lambda, so it cannot run in several
            // threads at once.
            for (int a = 0; a < g; ++a) diff[a] = y[a] - mu[a];
            double value = 0.0;
            for (int a = 0; a < g; ++a) {
                double row = 0.0;
                for (int b = 0; b < g; ++b) row += A[a * g + b] * diff[b];
                value += diff[a] * row;
            }
            return value;
        };
        int shown = 0;
        for (int j = 0; j < n; ++j) {
            double c = kernelWeights[j];
            // Each term is narrowed to float before it is added, so a term too small for single
            // precision adds zero. The check on `largest` below catches a grid on which this
            // happens everywhere.
            for (long i = 0; i < positions; ++i) storage.addDensityAt(i, static_cast<float>(c * std::exp(-0.5 * form(i, j))));
            int progress = static_cast<int>(static_cast<float>(j + 1) * 100.0f / static_cast<float>(n));
            // The line is redrawn when the whole percentage rises: with 1000 simulations, that is
            // after every tenth.
            if (progress > shown) {
                shown = progress;
                logfile->overFlush(text + " (" + my_string(progress) + "%)");
            }
        }
        logfile->overWrite(text + " done!        ");
        // Kernels far narrower than the grid's cells leave every position
        // underflowing: worked out again in logarithms, relative to the
        // largest position.
        float largest = 0.0f;
        // Tracked apart from the maximum, because std::max(largest, d) keeps `largest` when d is
        // not a number and would hide it.
        bool finite = true;
        for (long i = 0; i < positions; ++i) {
            float d = storage.unit(i).getDensity();
            finite = finite && std::isfinite(d);
            largest = std::max(largest, d);
        }
        if (!finite) {
            failJointPosterior(storage, "it is not a finite number");
        } else if (largest < 1e-30f && n > 0) {
            std::vector<double> sums;
            const double top = relative_kernel_sums(positions, kernelWeights, form, sums);
            if (std::isfinite(top)) {
                // Replaces the underflowed sums of the first pass; adding to them would mix two
                // scales.
                for (long i = 0; i < positions; ++i) storage.setDensityAt(i, static_cast<float>(sums[i]));
                // getJointPosteriorDensity subtracts this logarithm too, which keeps a chain's
                // densities on the scale of the grid's. The value 0 stands for densities that are
                // not rescaled.
                storage.densityLogScale = top;
                logfile->warning("The joint posterior density of " + storage.getParameterString(",") +
                                 " is narrower than the cells of its grid: it is given at the nearest positions (more "
                                 "'jointPosteriorDensityPoints' resolve it)");
            } else {
                failJointPosterior(storage, "it is zero everywhere");
            }
        }
    }
}

void TBaseEstimation::failJointPosterior(TJointPosteriorStorage& storage, const char* reason) const {
    // The mark is what makes generateSamplesFromJointPosteriors write rows of nan for this group
    // and not start a chain.
    storage.markFailed();
    fault("The joint posterior density of " + storage.getParameterString(",") + " of",
          my_string("could not be calculated: ") + reason + "; " + degeneracyCause() +
              "! Its densities, highest-density levels and samples are written as nan");
}

// The same unnormalised kernel sum as on the grid, for any point y. y is on the unit scale, with
// one entry per parameter in the order of the group. The caller passes the inverse of the group's
// block of T_j, so a chain inverts it once and not at every step.
float TBaseEstimation::getJointPosteriorDensity(const Matrix& T_G_inv, const ColumnVector& y,
                                                const TJointPosteriorStorage& storage) const {
    int q = numParams();
    int n = static_cast<int>(numUsedSims());
    const int g = storage.numParams();
    const std::vector<int>& group = storage.parameters();
    std::vector<double> diff(g);
    double density = 0.0;
    for (int j = 0; j < n; ++j) {
        for (int a = 0; a < g; ++a) diff[a] = y(a + 1) - kernelMeans[static_cast<size_t>(j) * q + group[a] - 1];
        double form = 0.0;
        for (int a = 0; a < g; ++a) {
            double row = 0.0;
            for (int b = 0; b < g; ++b) row += T_G_inv(a + 1, b + 1) * diff[b];
            form += diff[a] * row;
        }
        // With a log scale, weight, kernel and scale are combined in the exponent before exp is
        // taken. For weight 1, form 2000 and scale -990, exp(-1000) would underflow to 0 even in
        // double, while exp(-10) does not. A weight of 0 has the logarithm minus infinity and adds
        // 0.
        density += storage.densityLogScale == 0.0
                       ? kernelWeights[j] * std::exp(-0.5 * form)
                       : std::exp(std::log(kernelWeights[j]) - 0.5 * form - storage.densityLogScale);
    }
    return static_cast<float>(density);
}

// Gives the first state of the chain on the unit scale. A setting that matches none of the three
// names falls through to a uniform draw for each parameter.
ColumnVector TBaseEstimation::getSampleMCMCStart(TJointPosteriorStorage* storage) {
    int g = storage->numParams();
    ColumnVector start(g);
    if (sampleMCMCStart == "jointmode") {
        logfile->write("      - starting chain at joint posterior mode");
        return storage->getJointMode();
    }
    if (sampleMCMCStart == "jointposterior") {
        logfile->write(texts().startFromJointPosterior);
        return storage->getJointapproxRandomSample(randomGenerator);
    }
    if (sampleMCMCStart == "marginal") {
        logfile->write("      - starting chain at radom location from to the marginal posteriors");
        // Draws each parameter from its own marginal posterior, independently of the others, so
        // the start ignores correlations within the group.
        for (int a = 0; a < g; ++a) {
            int p = storage->parameters()[a];
            double r = randomGenerator->getRand();
            double area = getScaledArea(posteriorMatrix.Column(p));
            auto mass = [&](int k) { return posteriorMatrix(k, p) * step / area; };
            int k = 1;
            double cumulative = mass(1);
            // Inverts the cumulative distribution on the grid: with masses 0.2, 0.5 and 0.3 and r
            // = 0.6, the walk stops at the second point. The limit on k matters when rounding
            // leaves the full sum just below r.
            while (r > cumulative && k < posteriorDensityPoints) {
                ++k;
                cumulative += mass(k);
            }
            start(a + 1) = theta(k);
        }
        return start;
    }
    logfile->write(texts().startInRange);
    for (int a = 1; a <= g; ++a) start(a) = randomGenerator->getRand();
    return start;
}

TBaseEstimation::JointSampleChain TBaseEstimation::startJointSampleChain(TJointPosteriorStorage* storage) {
    my_string group = storage->getParameterString(",");
    logfile->write("   - generating " + my_string(numJointSamples) +
                   " random samples from the joint posterior for parameters " + group + ":");
    logfile->write("      - starting an MCMC run with range proportion " + my_string(sampleMCMCRangeProp));
    JointSampleChain chain;
    chain.y = getSampleMCMCStart(storage);
    chain.width = proposalWidths(*storage);
    chain.T_G_inv = storage->get_T_j_sub(T_j).i();
    // runMCMCStep expects d_old to be the density at y, so it is worked out after the start and
    // the inverse are there.
    chain.d_old = getJointPosteriorDensity(chain.T_G_inv, chain.y, *storage);
    long accepted = 0;
    logfile->flush("      - starting burnin of " + my_string(sampleMCMCBurnin) + " ...");
    // These steps advance y and d_old, but none of their states is written out.
    for (int i = 0; i < sampleMCMCBurnin; ++i)
        runMCMCStep(*storage, chain.T_G_inv, chain.width, chain.y, chain.d_old, accepted);
    logfile->write(" done!");

    // The last sample needs no further steps after it: 1000 samples at every 10th step take 10 *
    // 999 + 1 = 9991 steps. The cast comes first so that the product is formed in long, not in
    // int.
    chain.length = static_cast<long>(sampleMCMCSampling) * (numJointSamples - 1) + 1;
    chain.text = "      - starting chain of " + my_string(chain.length) + " and sampling every " +
                 my_string(sampleMCMCSampling) + "th step ...";
    logfile->flush(chain.text);
    return chain;
}

// The standard deviation of each marginal posterior on the unit grid, times sampleMCMCRangeProp.
// runMCMCStep uses it as the full width of the proposal: a deviation of 0.2 and a proportion of
// 0.1 give 0.02, so moves of up to 0.01 either way.
std::vector<float> TBaseEstimation::proposalWidths(const TJointPosteriorStorage& storage) const {
    int g = storage.numParams();
    std::vector<float> width(g);
    for (int a = 0; a < g; ++a) {
        int p = storage.parameters()[a];
        float sum = 0.0f, weighted = 0.0f;
        for (int k = 1; k <= posteriorDensityPoints; ++k) {
            float w = static_cast<float>(posteriorMatrix(k, p));
            sum += w;
            weighted += w * static_cast<float>(k - 1) * step;
        }
        float mean = weighted / sum, var = 0.0f;
        for (int k = 1; k <= posteriorDensityPoints; ++k) {
            float x = static_cast<float>(k - 1) * step - mean;
            var += static_cast<float>(posteriorMatrix(k, p)) * x * x;
        }
        width[a] = std::sqrt(var / sum) * sampleMCMCRangeProp;
    }
    return width;
}

// One Metropolis step. All parameters of the group move at once, each by a uniform amount centred
// on 0. Such a proposal is symmetric, so the acceptance needs nothing but the ratio of the
// densities, in which their missing constant cancels.
void TBaseEstimation::runMCMCStep(TJointPosteriorStorage& storage, const Matrix& T_G_inv,
                                  const std::vector<float>& width, ColumnVector& y, float& d_old, long& accepted) {
    int g = storage.numParams();
    ColumnVector proposal(g);
    for (int a = 0; a < g; ++a)
        proposal(a + 1) = y(a + 1) + randomGenerator->getRand(0.0, width[a]) - width[a] / 2.0f;
    float d_new = getJointPosteriorDensity(T_G_inv, proposal, storage);
    // A density of 0.3 against 0.4 is accepted with probability 0.75, and a higher density than
    // the present one is accepted outright. The number is drawn in either case, so each step uses
    // the same count of random numbers.
    if (randomGenerator->getRand() < d_new / d_old) {
        y = proposal;
        // Changes together with y, as the next step takes it for the density at y. After a
        // rejection both stay, and the old state counts once more.
        d_old = d_new;
        ++accepted;
    }
}

// Writes one file per group, with one column per parameter. Samples come from a chain or from the
// storage's own approximate sampler, depending on samplesWithMCMC; a failed group keeps its file
// and its header.
void TBaseEstimation::generateSamplesFromJointPosteriors(const my_string& tag) {
    for (auto& storage : jointPosteriorStorage) {
        std::ofstream out;
        openOutputFile(out, outputPrefix + "jointPosteriorSamples_" + storage->getParameterString("_") + tag + ".txt");
        out << "number";
        for (int p : storage->parameters()) out << '\t' << mySimData->paramNames[p - 1];
        out << '\n';
        if (storage->failed()) {
            // As many rows as otherwise, numbered alike, with no numbers.
            long every = samplesWithMCMC ? sampleMCMCSampling : 1;
            for (long i = 0; i < numJointSamples; ++i) {
                // With every 10th step sampled, the rows are numbered 0, 10, 20 and so on.
                out << i * every;
                for (int a = 0; a < storage->numParams(); ++a) out << "\tnan";
                out << '\n';
            }
        } else if (samplesWithMCMC) {
            runJointSampleMCMC(&out, storage.get());
        } else {
            storage->writeApproximatelyRandomSamples(numJointSamples, &out, mySimData.get(), randomGenerator);
        }
    }
}

}  // namespace kestrune
