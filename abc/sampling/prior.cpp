/*
 * Draws, rounds, evaluates and writes the values of model parameters. A simple prior passes its
 * limits to changeCurrentValueWithLimits, which leaves the accepted draw in curValue; the
 * densities ask densityFromLimits first and apply their own formula only between distinct limits.
 * The log-normal prior reuses the redraw loop of the normal one by replacing drawOnce. Hyperprior
 * draws take curValue as their centre and leave it unchanged. Parameters that a distribution
 * cannot use end in a TException on construction or scaling.
 */
#include "sampling/prior.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sampling/exception.h"

namespace kestrune {

namespace {

// Whole numbers are written as 64-bit integers; what lies beyond that range
// (or is no number) keeps the stream's default form instead of overflowing.
bool fitsInt64(double value) {
    // The bounds lie just inside the 64-bit limits of about 9.223e18, so the cast in writeValue is
    // defined for each value let through.
    return std::isfinite(value) && value > -9.2e18 && value < 9.2e18;
}

}  // namespace

TPrior::TPrior(TRandomGenerator* randomGenerator, const my_string& name, bool isInt)
    : curValue(0.0), oldValue(0.0), name(name), isInt(isInt), randomGenerator(randomGenerator) {}

void TPrior::setCurValue(double value) {
    curValue = value;
    if (isInt) makeCurValueInt();
}

void TPrior::makeCurValueInt() {
    // Rounded half up; an integer parameter is never below 1.
    double t = std::trunc(curValue);
    // Truncation goes toward zero: 2.5 gives t = 2 and a rest of 0.5, hence 3. For -3.7, t is -3
    // and the rest negative, so -3 stays until the next line raises it to 1.
    curValue = (curValue - t < 0.5) ? t : t + 1.0;
    if (curValue < 1.0) curValue = 1.0;
}

void TPrior::writeValue(const double& value, std::ostream& file) const {
    if (isInt && fitsInt64(value))
        file << static_cast<int64_t>(value);
    else
        file << value;
}

double TPrior::drawHyperPrior(char mark, double x) {
    switch (mark) {
        case '!':
            for (long attempt = 0; attempt < maxTruncatedDrawAttempts; ++attempt) {
                // The draw is narrowed to float before the test, so a positive value too small for
                // a float becomes 0 and is drawn again.
                float value = static_cast<float>(randomGenerator->getNormalRandom(curValue, x));
                if (value > 0.0f) return value;
            }
            throw TException("Hyperprior '" + name + "': no positive value in " + my_string(maxTruncatedDrawAttempts) +
                                 " draws!",
                             _FATAL_ERROR);
        case '#': {
            if (x <= 0.0)
                throw TException("Hyperprior '" + name + "': stdev of the log normal distribution <=0!", _FATAL_ERROR);
            // curValue and x are the mean and stdev of the value itself; q is the variance of its
            // logarithm, as in deriveLogParameters. The logarithm needs a curValue above 0, which
            // is not tested here.
            double q = std::log(x * x / (curValue * curValue) + 1.0);
            return std::exp(randomGenerator->getNormalRandom(std::log(curValue) - q / 2.0, std::sqrt(q)));
        }
        case '$': return randomGenerator->getNormalRandom(curValue, x);
        // Shape x with rate x / curValue keeps the mean at curValue: shape 4 around 3 gives the
        // rate 4/3 and the mean 4 / (4/3) = 3.
        case '%': return randomGenerator->getGammaRand(x, x / curValue);
        case '&': {
            // A mean this small gives 0 without a draw, which also keeps the division by curValue
            // below from meeting 0.
            if (curValue < 0.001) return 0.0;
            if (curValue > 1.0)
                throw TException("Hyperprior '" + name + "': mean of the beta distribution > 1!", _FATAL_ERROR);
            // b is chosen so that a / (a + b) equals curValue: 0.5 gives a = b = 100. A mean of
            // exactly 1 passes the test above but makes b = 0.
            double a = 199.0 * curValue + 0.5;
            double b = (1.0 - curValue) * a / curValue;
            return randomGenerator->getBetaRandom(a, b);
        }
        case '@':
            if (x <= 0.0)
                throw TException(
                    "Hyperprior '" + name + "': stdev of the log normal distribution with parameters in log scale <=0!",
                    _FATAL_ERROR);
            // curValue and x are on the log10 scale, so a curValue of 2 centres the draws on 100,
            // and a negative one is valid.
            return std::pow(10.0, randomGenerator->getNormalRandom(curValue, x));
        default: throw TException("Hyperprior '" + name + "': unknown mark '" + my_string(mark) + "'!", _FATAL_ERROR);
    }
}

void TPrior::writeHyperPriorNormal(const double& sd, std::ostream& file) { writeValue(drawHyperPrior('$', sd), file); }

void TPrior::writeHyperPriorNormalPositive(const double& sd, std::ostream& file) {
    writeValue(drawHyperPrior('!', sd), file);
}

void TPrior::writeHyperPriorLognormal(const double& sd, std::ostream& file) {
    writeValue(drawHyperPrior('#', sd), file);
}

void TPrior::writeHyperPriorLognormalParametersInLog10Scale(const double& sd, std::ostream& file) {
    writeValue(drawHyperPrior('@', sd), file);
}

void TPrior::writeHyperPriorGamma(const double& shape, std::ostream& file) {
    writeValue(drawHyperPrior('%', shape), file);
}

void TPrior::writeHyperPriorBeta(std::ostream& file) { writeValue(drawHyperPrior('&', 0.0), file); }

TSimplePrior::TSimplePrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max, bool isInt)
    : TPrior(randomGenerator, name, isInt), mcmcStep(0.0), upperLimit(max), lowerLimit(min) {
    // Equal limits are allowed and fix the value; densityFromLimits treats them apart.
    if (min > max) throw TException("Prior '" + name + "' initialized with min > max!", _FATAL_ERROR);
    // Draws, densities and proposal widths take the difference of the limits.
    if (!std::isfinite(max - min))
        throw TException("Prior '" + name + "' initialized with max - min beyond the largest double!", _FATAL_ERROR);
    // Integer values are rounded and never below 1: limits without such an
    // integer between them would leave every value outside them.
    if (isInt && std::floor(max) < std::max(std::ceil(min), 1.0))
        throw TException("Integer prior '" + name + "' initialized with no integer of 1 or more between min and max!",
                         _FATAL_ERROR);
}

void TSimplePrior::changeCurrentValue() { changeCurrentValueWithLimits(lowerLimit, upperLimit); }

double TSimplePrior::getPriorDensity() { return getPriorDensityFromValue(curValue); }

// The base class leaves the value alone and has density 0; the distributions below supply both.
void TSimplePrior::changeCurrentValueWithLimits(const double&, const double&) {}

double TSimplePrior::getPriorDensityFromValue(const double&) { return 0.0; }

// The maximum comes first. The limits move to a scale on which min is 0 and max is 1; curValue and
// mcmcStep keep their old scale. The two arguments must differ.
void TSimplePrior::scale(const double& max, const double& min) {
    double w = max - min;
    lowerLimit = (lowerLimit - min) / w;
    upperLimit = (upperLimit - min) / w;
}

bool TSimplePrior::densityFromLimits(const double& value, double& density) const {
    // A range of width 0 would make the uniform densities divide by 0. The value itself is not
    // compared here, so it gets 1 even when it differs from the limits.
    if (upperLimit == lowerLimit) {
        density = 1.0;
        return true;
    }
    if (value > upperLimit || value < lowerLimit) {
        density = 0.0;
        return true;
    }
    return false;
}

TUniformPrior::TUniformPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max,
                             bool isInt)
    : TSimplePrior(randomGenerator, name, min, max, isInt) {}

void TUniformPrior::changeCurrentValueWithLimits(const double& min, const double& max) {
    setCurValue(randomGenerator->getRand(min, max));
}

double TUniformPrior::getPriorDensityFromValue(const double& value) {
    double density;
    if (densityFromLimits(value, density)) return density;
    return 1.0 / (upperLimit - lowerLimit);
}

TLogUniformPrior::TLogUniformPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max,
                                   bool isInt)
    : TSimplePrior(randomGenerator, name, min, max, isInt) {
    // Its draws and density work on the logarithm of the limits.
    if (!(lowerLimit > 0.0))
        throw TException("Log uniform prior '" + name + "' initialized with min <= 0!", _FATAL_ERROR);
}

void TLogUniformPrior::changeCurrentValueWithLimits(const double& min, const double& max) {
    // Uniform on the logarithm, so each power of ten between the limits is equally likely.
    setCurValue(std::exp(randomGenerator->getRand(std::log(min), std::log(max))));
}

double TLogUniformPrior::getPriorDensityFromValue(const double& value) {
    double density;
    if (densityFromLimits(value, density)) return density;
    // With the limits 1 and e^2 the logarithms differ by 2, and the value 4 has the density 1 / (2
    // * 4) = 0.125.
    return 1.0 / ((std::log(upperLimit) - std::log(lowerLimit)) * value);
}

TNormalPrior::TNormalPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max,
                           double mean, double sigma, bool isInt)
    : TSimplePrior(randomGenerator, name, min, max, isInt), mean(mean), sigma(sigma) {
    // This runs before the body of the log-normal constructor, so a log-normal prior with such a
    // stdev is reported as a normal one.
    if (sigma <= 0.0) throw TException("Normal prior '" + name + "' initialized with stdev <=0!", _FATAL_ERROR);
}

double TNormalPrior::drawOnce() { return randomGenerator->getNormalRandom(mean, sigma); }

void TNormalPrior::changeCurrentValueWithLimits(const double& min, const double& max) {
    for (long attempt = 0; attempt < maxTruncatedDrawAttempts; ++attempt) {
        // The raw draw is compared with the limits and rounded only once accepted. If all attempts
        // miss, curValue is left at the last rejected draw.
        curValue = drawOnce();
        if (curValue >= min && curValue <= max) {
            if (isInt) makeCurValueInt();
            return;
        }
    }
    throw TException("Prior '" + name + "': no value within its limits in " + my_string(maxTruncatedDrawAttempts) +
                         " draws!",
                     _FATAL_ERROR);
}

double TNormalPrior::getPriorDensityFromValue(const double& value) {
    double density;
    if (densityFromLimits(value, density)) return density;
    double z = (value - mean) / sigma;
    // Proportional to the truncated density: neither sigma nor the mass between the limits divides
    // it, so the value at the mean is the same for each sigma.
    return std::exp(-z * z / 2.0) * 0.398942280401433;
}

void TNormalPrior::scale(const double& max, const double& min) {
    TSimplePrior::scale(max, min);
    double w = max - min;
    // The mean moves with the limits while sigma only shrinks: 10 to 20 with mean 15 and sigma 2
    // becomes 0 to 1 with 0.5 and 0.2. A max below min turns sigma negative, which the test below
    // refuses.
    mean = (mean - min) / w;
    sigma = sigma / w;
    if (sigma <= 0.0) throw TException("Normal prior '" + name + "' scaled to a  stdev <=0!", _FATAL_ERROR);
}

TLogNormalPrior::TLogNormalPrior(TRandomGenerator* randomGenerator, const my_string& name, double min, double max,
                                 double mean, double sigma, bool isInt)
    : TNormalPrior(randomGenerator, name, min, max, mean, sigma, isInt), meanInX(mean), sigmaInX(sigma) {
    if (lowerLimit < 0.0) throw TException("Log normal prior '" + name + "' initialized with min < 0!", _FATAL_ERROR);
    // Replaces the mean and sigma that the base constructor stored with those of the logarithm;
    // meanInX and sigmaInX keep the originals.
    deriveLogParameters();
}

void TLogNormalPrior::deriveLogParameters() {
    // Without a positive mean, or with a stdev too large against it, the
    // logarithm's parameters are no finite numbers and every draw would be.
    if (!(meanInX > 0.0)) throw TException("Log normal prior '" + name + "' initialized with mean <= 0!", _FATAL_ERROR);
    // For mean 2 and stdev 1, q = ln(1.25) = 0.223, which gives a log mean of 0.693 - 0.112 =
    // 0.582 and a log stdev of 0.472.
    double q = std::log(sigmaInX * sigmaInX / (meanInX * meanInX) + 1.0);
    mean = std::log(meanInX) - q / 2.0;
    sigma = std::sqrt(q);
    if (!std::isfinite(mean) || !std::isfinite(sigma))
        throw TException("Log normal prior '" + name + "' initialized with a stdev too large against its mean!",
                         _FATAL_ERROR);
}

// The exponential is taken here, so the inherited loop compares values on the natural scale with
// the limits.
double TLogNormalPrior::drawOnce() { return std::exp(randomGenerator->getNormalRandom(mean, sigma)); }

double TLogNormalPrior::getPriorDensityFromValue(const double& value) {
    double density;
    if (densityFromLimits(value, density)) return density;
    double z = (std::log(value) - mean) / sigma;
    return std::exp(-z * z / 2.0) / value;
}

void TLogNormalPrior::scale(const double& max, const double& min) {
    // Skips TNormalPrior::scale on purpose of scale: mean and sigma belong to the logarithm, so
    // they are derived anew from the scaled meanInX and sigmaInX instead of being shifted and
    // divided.
    TSimplePrior::scale(max, min);
    double w = max - min;
    meanInX = (meanInX - min) / w;
    sigmaInX = sigmaInX / w;
    if (lowerLimit < 0.0) throw TException("Log normal prior '" + name + "' initialized with min < 0!", _FATAL_ERROR);
    if (sigmaInX <= 0.0) throw TException("Log normal prior '" + name + "' initialized with stdev <=0!", _FATAL_ERROR);
    deriveLogParameters();
}

// Only stores the equation; curValue stays 0 until a value is set from outside.
TCombinedPrior::TCombinedPrior(TRandomGenerator* randomGenerator, const my_string& name, const my_string& equation,
                               bool isInt)
    : TPrior(randomGenerator, name, isInt), equation(equation) {}

}  // namespace kestrune
