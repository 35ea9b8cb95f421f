#ifndef TARNWICK_DISTRIBUTION_H
#define TARNWICK_DISTRIBUTION_H

#include <vector>

#include "world/my_string.h"
#include "world/random_numbers.h"

namespace tarnwick {

// A probability distribution named by its type code, with its parameters in
// the order of its type (see distributionTypeFromName).
class TDistributionSettings {
public:
    std::vector<double> parameters;
    int distributionType = 0;
    int numParameters = 0;

    // Stores the code (also an invalid one); for 1..13 sets numParameters
    // and gives true, else false.
    bool setDistributionType(int code);
};

// The code of "UNIFORM" (1), "LOG_UNIFORM", "UNIFORM_DISCRETE", "POISSON",
// "BINOMIAL" (5: p, n), "NORMAL", "LOGNORMAL", "EXPONENTIAL", "MIXT_NORMAL",
// "DISCRETE_VALUES", "NORMAL_TRUNC", "GAMMA" (12: shape), "GAMMA_2P" (13:
// shape, divisor); 0 for any other text. Names match exactly.
int distributionTypeFromName(const my_string& name);

// What ends the program at a "GAMMA" or "GAMMA_2P" draw of the
// distribution (a shape, or a second parameter, not above 0), as the draw
// prints it without its line ends; null when a draw can run.
const char* gammaDrawProblem(const TDistributionSettings& distribution);

// Draws one value of a distribution with ran3 on the given seed.
class TSampler {
public:
    // "BINOMIAL": trunc(n) trials of probability p. "GAMMA": a gamma deviate
    // of the shape. "GAMMA_2P": the "GAMMA" draw of the shape divided by the
    // second parameter. A shape or divisor not above 0 ends the program with
    // status 1 and a message on standard output; the engine draws from no
    // other type, and asking for one raises TException.
    double drawRandomValue(const TDistributionSettings& distribution, long* seed);

private:
    BinomialMemory<double> binomial;
};

}  // namespace tarnwick

#endif
