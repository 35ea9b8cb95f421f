/*
 * Draws uniform numbers with a subtractive generator and derives normal, gamma and beta variates
 * from them, mostly by rejection, so the number of uniforms used per variate differs. The
 * generator's table and indices belong to the file, not to an instance: all instances advance one
 * sequence, and a reseed through one of them restarts it for the others.
 */
#include "sampling/random_generator.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "sampling/exception.h"

namespace kestrune {

namespace {

constexpr int64_t MBIG = 1000000000;
constexpr int64_t MSEED = 161803398;
constexpr double FAC = 1e-9;

// State of the subtractive generator, shared by every instance.
int64_t ma[56];
int inext = 0;
int inextp = 0;
bool iff = false;

}  // namespace

double TRandomGenerator::ran3(long int* idum) {
    // A negative *idum asks for a reseed; the first call seeds in any case. Setting it to 1
    // afterwards lets later calls continue the sequence.
    if (*idum < 0 || !iff) {
        iff = true;
        int64_t mj = (MSEED - std::llabs(*idum)) % MBIG;
        ma[55] = mj;
        int64_t mk = 1;
        for (int i = 1; i <= 54; ++i) {
            // 21 and 55 share no factor, so ii takes each slot from 1 to 54 once, in the scattered
            // order 21, 42, 8 and so on. Slot 0 stays unused.
            int ii = (21 * i) % 55;
            ma[ii] = mk;
            mk = mj - mk;
            if (mk < 0) mk += MBIG;
            mj = ma[ii];
        }
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 55; ++i) {
                ma[i] -= ma[1 + (i + 30) % 55];
                if (ma[i] < 0) ma[i] += MBIG;
            }
        inext = 0;
        // The indices start 31 apart and wrap from 55 to 1 together, so the first draw subtracts
        // slot 32 from slot 1. Another offset would give another sequence.
        inextp = 31;
        *idum = 1;
    }
    if (++inext == 56) inext = 1;
    if (++inextp == 56) inextp = 1;
    int64_t mj = ma[inext] - ma[inextp];
    // A difference of 5 - 8 becomes 999999997 and is returned as 0.999999997.
    if (mj < 0) mj += MBIG;
    ma[inext] = mj;
    return static_cast<double>(mj) * FAC;
}

double TRandomGenerator::getRand() {
    long int idum = _Idum;
    double u = ran3(&idum);
    // Storing the 1 left by a reseed keeps the next call from seeding again.
    _Idum = idum;
    return u;
}

double TRandomGenerator::getRand(double min, double max) { return min + getRand() * (max - min); }

double TRandomGenerator::getNormalRandom(double mean, double sd) {
    double w1, r;
    do {
        w1 = 2.0 * getRand() - 1.0;
        double w2 = 2.0 * getRand() - 1.0;
        r = w1 * w1 + w2 * w2;
    } while (r >= 1.0 || r < 1e-30);
    return w1 * std::sqrt(-2.0 * std::log(r) / r) * sd + mean;
}

double TRandomGenerator::getGammaRand(double a, double b) {
    if (b <= 0.0) throw TException("Negative value received in getGammaRand()!", _FATAL_ERROR);
    // b acts as a rate, so the mean is a / b.
    return getGammaRand(a) / b;
}

// Splits the shape and adds two independent gamma variates: 2.5 becomes 2, drawn by the int
// overload, plus 0.5 from the loop below.
double TRandomGenerator::getGammaRand(double a) {
    if (a <= 0.0) throw TException("Negative value received in getGammaRand()!", _FATAL_ERROR);
    // The shape's integer part is drawn by getGammaRand(int).
    if (!(a < 2147483648.0))
        throw TException("Shape beyond 2147483647 or not a number received in getGammaRand()!", _FATAL_ERROR);
    int n = static_cast<int>(std::floor(a));
    double f = a - n;
    double y = 0.0;
    if (n >= 1) {
        y = getGammaRand(n);
        // A whole shape must leave here, because the loop divides by f.
        if (f == 0.0) return y;
    }
    // Shape below one: Ahrens and Dieter's GS.
    const double e = 2.718281828459045;
    const double b = (e + f) / e;
    for (;;) {
        double p = b * getRand();
        if (p <= 1.0) {
            double x = std::pow(p, 1.0 / f);
            if (getRand() <= std::exp(-x)) return x + y;
        } else {
            double x = -std::log((b - p) / f);
            if (getRand() <= std::pow(x, f - 1.0)) return x + y;
        }
    }
}

double TRandomGenerator::getGammaRand(int n) {
    if (n < 1) throw TException("Argument below 1 in getGammaRand()!", _FATAL_ERROR);
    if (n <= 5) {
        double product;
        do {
            product = 1.0;
            for (int i = 0; i < n; ++i) product *= getRand();
        } while (product <= 0.0);  // a zero uniform would give an infinite deviate
        // The sum of n exponential variates, taken as a single logarithm of the product.
        return -std::log(product);
    }
    for (;;) {
        double w1 = 2.0 * getRand() - 1.0;
        double w2 = 2.0 * getRand() - 1.0;
        if (w1 * w1 + w2 * w2 > 1.0 || w1 == 0.0) continue;
        // A ratio of this kind is Cauchy distributed; scaled by s and centred on the mode n - 1,
        // it proposes x, which the test against e accepts or rejects.
        double y = w2 / w1;
        double am = n - 1;
        double s = std::sqrt(2.0 * am + 1.0);
        double x = s * y + am;
        if (x <= 0.0) continue;
        double e = (1.0 + y * y) * std::exp(am * std::log(x / am) - s * y);
        if (getRand() > e) continue;
        return x;
    }
}

double TRandomGenerator::getBetaRandom(double a, double b) {
    if (a <= 0.0 || b <= 0.0) throw TException("Bad shape or range for a beta variate!", _FATAL_ERROR);
    if (a < 1.0 && b < 1.0) {
        // Johnk's method
        for (;;) {
            double x = std::pow(getRand(), 1.0 / a);
            double y = std::pow(getRand(), 1.0 / b);
            // For tiny shapes both powers can underflow to zero; requiring a positive sum avoids 0
            // / 0.
            if (x + y <= 1.0 && x + y > 0.0) return x / (x + y);
        }
    }
    double x = getGammaRand(a);
    double y = getGammaRand(b);
    return x / (x + y);
}

}  // namespace kestrune
