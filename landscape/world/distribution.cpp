/*
 * Maps distribution names to numeric codes and draws random values for the binomial and the two
 * gamma types; any other code throws. Bad gamma parameters end the process during a draw, so
 * gammaDrawProblem offers the same checks beforehand without that effect.
 */
#include "world/distribution.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "world/exception.h"
#include "world/state.h"

namespace tarnwick {

namespace {

struct DistributionType {
    const char* name;
    int parameters;
};

// Indexed by code - 1.
constexpr DistributionType Types[] = {
    {"UNIFORM", 2},     {"LOG_UNIFORM", 2}, {"UNIFORM_DISCRETE", 2}, {"POISSON", 1},      {"BINOMIAL", 2},
    {"NORMAL", 2},      {"LOGNORMAL", 2},   {"EXPONENTIAL", 1},      {"MIXT_NORMAL", 3},  {"DISCRETE_VALUES", 100},
    {"NORMAL_TRUNC", 2}, {"GAMMA", 1},      {"GAMMA_2P", 2},
};
constexpr int NumTypes = sizeof(Types) / sizeof(Types[0]);
// These codes must match the positions in Types: BINOMIAL is the fifth entry, hence 5.
constexpr int Binomial = 5, Gamma = 12, Gamma2P = 13;

const char* const ShapeProblem = "gamma_dev: parameter must be positive";
const char* const DivisorProblem = "gamma_dev: second parameter must be positive";

// A missing parameter counts as 0, so a gamma without a shape is refused instead of reading past
// the vector.
double parameterOf(const TDistributionSettings& distribution, std::size_t i) {
    return i < distribution.parameters.size() ? distribution.parameters[i] : 0.0;
}

[[noreturn]] void endProgram(const char* message) {
    std::cout << "\n" << message << "\n" << std::flush;
    std::exit(1);
}

double gammaDraw(double shape, long* seed) {
    // Written as a negation so that NaN is refused too.
    if (!(shape > 0)) endProgram(ShapeProblem);
    return gammaDeviate(shape, seed);
}

}  // namespace

// Returns null when a draw can go ahead. The divisor is tested before the shape, in the order
// drawRandomValue uses, so both report the same problem.
const char* gammaDrawProblem(const TDistributionSettings& distribution) {
    const int type = distribution.distributionType;
    if (type == Gamma2P && !(parameterOf(distribution, 1) > 0)) return DivisorProblem;
    if ((type == Gamma || type == Gamma2P) && !(parameterOf(distribution, 0) > 0)) return ShapeProblem;
    return nullptr;
}

bool TDistributionSettings::setDistributionType(int code) {
    // Stored even when the code is refused; numParameters then keeps its former value.
    distributionType = code;
    if (code < 1 || code > NumTypes) return false;
    numParameters = Types[code - 1].parameters;
    return true;
}

int distributionTypeFromName(const my_string& name) {
    for (int code = 1; code <= NumTypes; ++code)
        if (name == Types[code - 1].name) return code;
    // 0 lies outside the codes, so setDistributionType refuses it.
    return 0;
}

double TSampler::drawRandomValue(const TDistributionSettings& distribution, long* seed) {
    auto parameter = [&](std::size_t i) { return parameterOf(distribution, i); };
    switch (distribution.distributionType) {
        case Binomial:
            return binomialDeviate(binomial, parameter(0), truncatedCount(parameter(1)), seed);
        case Gamma:
            return gammaDraw(parameter(0), seed);
        case Gamma2P:
            if (!(parameter(1) > 0)) endProgram(DivisorProblem);
            // The second parameter divides the draw: 3 with a parameter of 2 gives 1.5.
            return gammaDraw(parameter(0), seed) / parameter(1);
        default: {
            my_string message("No value can be drawn from a distribution of type ");
            my_string code;
            code = distribution.distributionType;
            throw TException(message + code + "!", _FATAL_ERROR);
        }
    }
}

}  // namespace tarnwick
