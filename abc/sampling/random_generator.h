#ifndef KESTRUNE_RANDOM_GENERATOR_H
#define KESTRUNE_RANDOM_GENERATOR_H

#include <cstdint>

namespace kestrune {

// The single random source of a run: Knuth's subtractive generator and the
// deviates built on its uniforms. The generator's table is shared by every
// instance; a new instance re-seeds it on its first draw.
class TRandomGenerator {
public:
    // The older build has only the clock seed with an addition; it draws
    // and discards the sequence's first number.
    TRandomGenerator();
    explicit TRandomGenerator(long int addToSeed);
    TRandomGenerator(long int fixedSeed, bool isFixed);

    long int getUsedSeed() const { return usedSeed; }

    double getRand();
    double getRand(double min, double max);
    double getNormalRandom(double mean, double sd);
    double getGammaRand(double a, double b);
    double getGammaRand(double a);
    double getGammaRand(int n);
    double getBetaRandom(double a, double b);

    long int get_randomSeedFromCurrentTime(long int* addition);
    // The older build's raw seed for the second t after the clock origin
    // (defined in that build only).
    static int64_t randomSeedAt(int64_t t, int64_t addToSeed);
    double ran3(long int* idum);

private:
    int64_t _Idum;
    int64_t usedSeed;

    void setSeed(long int seed);
};

}  // namespace kestrune

#endif
