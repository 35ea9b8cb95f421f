// The older build's clock seed: the seconds since the clock origin, their
// remainder modulo 11 and the addition multiplied in single precision, and the
// sequence's first number discarded. There is no fixed seed.
#include <ctime>

#include "sampling/random_generator.h"

namespace kestrune {

namespace {

constexpr int64_t seedLimit = 161803398;
// Seconds from the epoch to 2007-12-23 00:00:00 UTC.
constexpr int64_t clockOrigin = 1198368000;

}  // namespace

TRandomGenerator::TRandomGenerator(long int addToSeed) : _Idum(0), usedSeed(0) {
    _Idum = get_randomSeedFromCurrentTime(&addToSeed);
    if (_Idum == 0) _Idum = get_randomSeedFromCurrentTime(&_Idum);
    if (_Idum < 0) _Idum = -_Idum;
    if (_Idum > seedLimit) _Idum %= (seedLimit - 1);
    usedSeed = _Idum;
    _Idum = -_Idum;
    getRand();
}

long int TRandomGenerator::get_randomSeedFromCurrentTime(long int* addToSeed) {
    return randomSeedAt(static_cast<int64_t>(std::time(nullptr)) - clockOrigin, *addToSeed);
}

int64_t TRandomGenerator::randomSeedAt(int64_t t, int64_t addToSeed) {
    float product = static_cast<float>(t % 11) * static_cast<float>(addToSeed + t);
    return static_cast<int64_t>(product);
}

}  // namespace kestrune
