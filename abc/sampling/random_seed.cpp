// The seeds of the generator: from the clock or fixed. Apart from the draws
// so that a build may seed in its own way.
#include <cstdlib>
#include <ctime>

#include "sampling/random_generator.h"

namespace kestrune {

namespace {

// The generator's seed constant: larger seeds would leave its table out of
// range.
constexpr int64_t seedLimit = 161803398;
// Seconds from the epoch to 2007-12-23 00:00:00 UTC.
constexpr int64_t clockOrigin = 1198368000;

int64_t reducedSeed(int64_t seed) {
    seed = std::llabs(seed);
    if (seed > seedLimit) seed %= (seedLimit - 1);
    return seed;
}

}  // namespace

TRandomGenerator::TRandomGenerator() : TRandomGenerator(0L) {}

TRandomGenerator::TRandomGenerator(long int addToSeed) : _Idum(0), usedSeed(0) {
    setSeed(get_randomSeedFromCurrentTime(&addToSeed));
}

TRandomGenerator::TRandomGenerator(long int fixedSeed, bool isFixed) : _Idum(0), usedSeed(0) {
    if (isFixed)
        setSeed(reducedSeed(fixedSeed));
    else
        setSeed(get_randomSeedFromCurrentTime(&fixedSeed));
}

void TRandomGenerator::setSeed(long int seed) {
    usedSeed = seed;
    _Idum = -seed;
}

long int TRandomGenerator::get_randomSeedFromCurrentTime(long int* addition) {
    int64_t now = static_cast<int64_t>(std::time(nullptr)) - clockOrigin;
    int64_t seed = now + *addition;
    if (seed == 0) seed = now;
    return reducedSeed(seed);
}

}  // namespace kestrune
