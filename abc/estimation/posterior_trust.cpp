// What the estimation base tells of the trust a posterior deserves: the
// number of retained simulations it rests on in effect, and a warning for
// each weak spot the dirac-width benchmark shows posteriors off at.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "estimation/base_estimation.h"
#include "estimation/posterior_shape.h"

namespace kestrune {

namespace {

// Fewer retained simulations than this leave the regression too uncertain,
// whatever the width of the peaks.
constexpr long fewRetained = 40;
// Below this a posterior is a handful of peaks; it is still right when each
// peak takes its shape from the statistics, no more than this share of its
// variance being its own.
constexpr double fewPeaks = 20.0;
constexpr double ownWidthOfPeaks = 0.3;
// A posterior whose variance exceeds that of its retained simulations by
// more than this is as wide as its peaks or its weak regression make it.
constexpr double widerThanRetained = 1.5;
// A move of the mean beyond this share of the s.d. puts a posterior off.
constexpr double movedBy = 0.4;

my_string shown(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str().c_str();
}

my_string quoted(const my_string& name) { return "'" + name + "'"; }

}  // namespace

double TBaseEstimation::effectiveNumberOfPeaks() const {
    double sum = 0.0, squares = 0.0;
    for (double w : kernelWeights) {
        sum += w;
        squares += w * w;
    }
    return squares > 0.0 ? sum * sum / squares : 0.0;
}

std::vector<double> TBaseEstimation::varianceAgainstRetained() const {
    const int q = numParams();
    const long n = numUsedSims();
    std::vector<double> ratio(static_cast<std::size_t>(q), 0.0);
    for (int p = 1; p <= q; ++p) {
        if (posteriorFailed(p) || n < 2) continue;
        double mean = 0.0, squares = 0.0;
        for (long j = 1; j <= n; ++j) mean += priorMatrix(static_cast<int>(j), p + 1);
        mean /= static_cast<double>(n);
        for (long j = 1; j <= n; ++j) {
            double d = priorMatrix(static_cast<int>(j), p + 1) - mean;
            squares += d * d;
        }
        const double retained = squares / static_cast<double>(n - 1);
        double mass = 0.0, first = 0.0, second = 0.0;
        for (int k = 1; k <= posteriorDensityPoints; ++k) {
            const double d = posteriorMatrix(k, p), t = theta(k);
            mass += d;
            first += d * t;
            second += d * t * t;
        }
        if (!(mass > 0.0) || !(retained > 0.0)) continue;
        const double m = first / mass;
        const double posterior = second / mass - m * m;
        if (std::isfinite(posterior)) ratio[static_cast<std::size_t>(p - 1)] = posterior / retained;
    }
    return ratio;
}

void TBaseEstimation::reportPosteriorTrust(const my_string& what) const {
    const long n = numUsedSims();
    const double effective = effectiveNumberOfPeaks();
    const my_string restsOn = "rests on " + shown(effective, 1) + " of the " + my_string(n) +
                              " retained simulations in effect";
    std::ostringstream widthText;
    widthText << diracPeakWidth;
    const my_string width = "('diracPeakWidth', here " + my_string(widthText.str().c_str()) + ")";
    logfile->write("   - the posterior " + restsOn);
    const my_string subject = "The posterior of " + what + " ";
    const std::vector<my_string>& names = mySimData->paramNames;

    if (n < fewRetained)
        logfile->warning(subject + "rests on only " + my_string(n) +
                         " retained simulations (fewer than 40): its regression is too uncertain, and its median and "
                         "intervals may be far off; " + retainMore() + "!");

    const std::vector<TParameterShape> shape = posteriorShape(kernelWeights, kernelMeans, T_j, diracPeakWidth);
    double ownWidth = 0.0;
    for (const TParameterShape& s : shape) ownWidth = std::max(ownWidth, s.ownWidth);
    if (effective < fewPeaks && effective < 0.5 * static_cast<double>(n) && ownWidth > ownWidthOfPeaks)
        logfile->warning(subject + restsOn + " (fewer than 20), and may be biased and far too narrow: compare wider "
                                             "peaks " + width + " by 'randomValidation'!");

    const std::vector<double> ratio = varianceAgainstRetained();
    std::size_t widest = 0;
    for (std::size_t p = 1; p < ratio.size(); ++p)
        if (ratio[p] > ratio[widest]) widest = p;
    if (!ratio.empty() && ratio[widest] > widerThanRetained)
        logfile->warning(subject + "is wider than the retained simulations it rests on (the variance of " +
                         quoted(names[widest]) + " is " + shown(ratio[widest], 1) +
                         " times theirs), and its intervals may be far too wide: its peaks " + width +
                         " are too wide for them or its regression too weak; narrower peaks, or more retained "
                         "simulations, help!");

    std::size_t moved = 0;
    for (std::size_t p = 1; p < shape.size(); ++p)
        if (std::fabs(shape[p].shift) > std::fabs(shape[moved].shift)) moved = p;
    if (!shape.empty() && std::fabs(shape[moved].shift) > movedBy && shape[moved].shiftedBy >= 0) {
        const std::size_t by = static_cast<std::size_t>(shape[moved].shiftedBy);
        logfile->warning(subject + "may be off for " + quoted(names[moved]) + " by about " +
                         shown(std::fabs(shape[moved].shift), 1) + " of its s.d.: " +
                         shown(100.0 * shape[by].beyond, 0) + " % of the posterior of " + quoted(names[by]) +
                         ", with which it is correlated, lies beyond the range of " + quoted(names[by]) +
                         " in the table; narrower peaks " + width + " keep it within!");
    }
}

}  // namespace kestrune
