/*
 * Estimates a divergence time, a relative size and an ancestral size by finding the zero of three
 * nonlinear equations with a safeguarded Newton method. TSolveDivTimes::solve scales the inputs,
 * writes a start and the constants into x and hands x to TBroyden::broydn, which evaluates the
 * equations and their derivatives through function pointers. Each iteration factors the Jacobian
 * in qrdcmp, solves for a step and lets lnsrch shorten it. These methods share fvec, which points
 * into storage local to broydn, so a direct call of lnsrch needs fvec set beforehand.
 */
#include "comparisons/broyden.h"

#include <cmath>
#include <new>

#include "foundation/errors.h"
#include "foundation/random_numbers.h"

namespace ombrecalc {

namespace {

my_float root(my_float v) { return static_cast<my_float>(std::sqrt(static_cast<double>(v))); }
my_float exponential(my_float v) { return static_cast<my_float>(std::exp(static_cast<double>(v))); }
// A value that is not a number fails v < 0 and comes back unchanged, so the direction of each
// comparison on the result decides how such a value is treated.
my_float magnitude(my_float v) { return v < 0 ? -v : v; }
bool finite(my_float v) { return std::isfinite(v); }

// Every |v[i]| below the bound; a value that is not a number is not.
bool all_below(const my_float* v, int n, my_float bound) {
    for (int i = 1; i <= n; ++i)
        if (!(magnitude(v[i]) < bound)) return false;
    return true;
}

// The solver's working storage, freed on every way out.
struct Storage {
    int n;
    my_float *c, *d, *fvcold, *g, *p, *xold, *fvec;
    my_float **r, **qt;
    // All pointers start null because no destructor runs when a constructor throws: the handler
    // frees what was obtained so far, and the rest must be null for that.
    explicit Storage(int size) : n(size), c(), d(), fvcold(), g(), p(), xold(), fvec(), r(), qt() {
        try {
            c = my_vector(1, n);
            d = my_vector(1, n);
            fvcold = my_vector(1, n);
            g = my_vector(1, n);
            p = my_vector(1, n);
            xold = my_vector(1, n);
            fvec = my_vector(1, n);
            r = my_matrix(1, n, 1, n);
            qt = my_matrix(1, n, 1, n);
        } catch (...) {
            release();
            throw;
        }
    }
    ~Storage() { release(); }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    void release() {
        for (my_float** v : {&c, &d, &fvcold, &g, &p, &xold, &fvec}) {
            my_free_vector(*v, 1, n);
            *v = nullptr;
        }
        for (my_float*** m : {&r, &qt}) {
            my_free_matrix(*m, 1, n, 1);
            *m = nullptr;
        }
    }
};

}  // namespace

my_float* my_vector(long nl, long nh) {
    // Slot 0 is allocated too, so the returned pointer is the start of the block and can go
    // straight to delete[]. Bounds 1 .. 3 give 4 elements; an empty or negative range gives 1.
    const long size = nh >= nl && nl >= 0 ? nh + 1 : 1;
    my_float* v = new (std::nothrow) my_float[static_cast<std::size_t>(size)]();
    if (v == nullptr) {
        E.error(MEMORY, "my_float *vector() : ", 0);
        throw std::bad_alloc();
    }
    return v;
}

my_float** my_matrix(long nrl, long nrh, long ncl, long nch) {
    const long rows = nrh >= nrl && nrl >= 0 ? nrh + 1 : 1;
    const long cols = nch >= ncl && ncl >= 0 ? nch + 1 : 1;
    my_float** m = new (std::nothrow) my_float*[static_cast<std::size_t>(rows)]();
    my_float* block = m != nullptr ? new (std::nothrow) my_float[static_cast<std::size_t>(rows * cols)]() : nullptr;
    if (block == nullptr) {
        delete[] m;
        E.error(MEMORY, "my_float **my_matrix() : ", 0);
        throw std::bad_alloc();
    }
    // With bounds 1 .. 3 both ways the block has 16 elements and m[2][1] is block[9]. m[0] keeps
    // the address of the block, which my_free_matrix needs, so row pointers must not be exchanged.
    for (long i = 0; i < rows; ++i) m[i] = block + i * cols;
    return m;
}

void my_free_vector(my_float* v, long, long) { delete[] v; }

void my_free_matrix(my_float** m, long, long, long) {
    if (m == nullptr) return;
    delete[] m[0];
    delete[] m;
}

TBroyden::TBroyden(int size, my_float* unknowns, System f, Jacobian j)
    : n(size), x(unknowns), system(f), jacobian(j) {}

my_float TBroyden::half_sum_of_squares(int size) const {
    my_float sum = 0;
    for (int i = 1; i <= size; ++i) sum += fvec[i] * fvec[i];
    // The half cancels the 2 of the derivative, so the gradient is the transposed Jacobian times
    // fvec.
    return 0.5L * sum;
}

void TBroyden::broydn(my_float* unknowns, int size, int* check) {
    constexpr int maxIterations = 200;
    constexpr my_float tolf = 1e-4L, tolmin = 1.0000000000000002e-6L, tolx = 1e-7L, stepFactor = 1000.0L;
    x = unknowns;
    n = size;
    Storage w(size);
    fvec = w.fvec;
    // Declared after w and so destroyed before it: fvec is null again before its storage goes,
    // also when system or jacobian throws.
    struct Detach {
        my_float*& fvec;
        ~Detach() { fvec = nullptr; }
    } detach{fvec};

    system(size, x, fvec);
    my_float f = half_sum_of_squares(size);
    // The start itself is accepted only under the tighter bound tolmin; after a step, tolf is
    // enough.
    if (all_below(fvec, size, tolmin)) {
        *check = 0;
        return;
    }
    my_float sum = 0;
    for (int i = 1; i <= size; ++i) sum += x[i] * x[i];
    const my_float norm = root(sum);
    // The longest step allowed grows with the start point but has a floor: for 3 unknowns and a
    // norm of 1 it is 3000.
    const my_float stpmax = stepFactor * (norm > size ? norm : static_cast<my_float>(size));

    my_float** r = w.r;
    my_float** qt = w.qt;
    for (int its = 1; its <= maxIterations; ++its) {
        jacobian(size, x, r);
        int sing = 0;
        qrdcmp(r, size, w.c, w.d, &sing);
        if (sing) {
            *check = 1;
            return;
        }
        // Builds the transposed Q by applying the reflections of qrdcmp to the identity in the
        // order they were made. Column k of r, from row k down, holds the reflection vector u, and
        // c[k] is half of u.u, hence the division.
        for (int i = 1; i <= size; ++i)
            for (int j = 1; j <= size; ++j) qt[i][j] = i == j ? 1.0L : 0.0L;
        for (int k = 1; k < size; ++k) {
            if (w.c[k] == 0) continue;
            for (int j = 1; j <= size; ++j) {
                my_float s = 0;
                for (int i = k; i <= size; ++i) s += r[i][k] * qt[i][j];
                s /= w.c[k];
                for (int i = k; i <= size; ++i) qt[i][j] -= s * r[i][k];
            }
        }
        // Only now may the reflection vectors be overwritten: r becomes the plain triangular R,
        // its diagonal taken from d.
        for (int i = 1; i <= size; ++i) {
            r[i][i] = w.d[i];
            for (int j = 1; j < i; ++j) r[i][j] = 0;
        }
        // g = R^T Q^T fvec, the gradient of f.
        for (int i = 1; i <= size; ++i) {
            my_float s = 0;
            for (int j = 1; j <= size; ++j) s += qt[i][j] * fvec[j];
            w.p[i] = s;  // Q^T fvec for now
        }
        for (int i = 1; i <= size; ++i) {
            my_float s = 0;
            for (int j = 1; j <= i; ++j) s += r[j][i] * w.p[j];
            w.g[i] = s;
        }
        // lnsrch writes its trial points into x itself, so the old point has to be copied before
        // the call.
        for (int i = 1; i <= size; ++i) {
            w.xold[i] = x[i];
            w.fvcold[i] = fvec[i];
        }
        const my_float fold = f;
        // Turns p into the right-hand side and solves R p = -Q^T fvec from the last row upwards.
        // The gradient above needed p with its old sign.
        for (int i = 1; i <= size; ++i) w.p[i] = -w.p[i];
        w.p[size] /= w.d[size];
        for (int i = size - 1; i >= 1; --i) {
            my_float s = 0;
            for (int j = i + 1; j <= size; ++j) s += r[i][j] * w.p[j];
            w.p[i] = (w.p[i] - s) / w.d[i];
        }
        lnsrch(size, w.xold, fold, w.g, w.p, x, &f, stpmax, check);
        // Tested before check, so small function values count as convergence even when the line
        // search reported failure.
        if (all_below(fvec, size, tolf)) {
            *check = 0;
            return;
        }
        if (*check) return;
        my_float largest = 0;
        for (int i = 1; i <= size; ++i) {
            const my_float scale = magnitude(x[i]) > 1 ? magnitude(x[i]) : 1.0L;
            const my_float change = magnitude(x[i] - w.xold[i]) / scale;
            if (!(change <= largest)) largest = change;
        }
        // check is still 0 from lnsrch here, so a point that has stopped moving ends the solve as
        // converged. The change is relative above 1 and absolute below: 200 moving by 1e-5 gives
        // 5e-8, under tolx.
        if (largest < tolx) return;
    }
    *check = 1;
}

void TBroyden::lnsrch(int size, my_float* xold, my_float fold, my_float* g, my_float* p, my_float* point, my_float* f,
                      my_float stpmax, int* check) {
    constexpr my_float alf = 1e-4L, tolx = 1e-7L;
    *check = 0;
    // A step that is not finite leads nowhere: the old point stays.
    auto give_up = [&] {
        for (int i = 1; i <= size; ++i) point[i] = xold[i];
        // Evaluated again so that fvec belongs to the restored point and not to a failed trial.
        system(size, point, fvec);
        *f = fold;
        *check = 1;
    };
    my_float sum = 0;
    for (int i = 1; i <= size; ++i) {
        if (!finite(p[i])) return give_up();
        sum += p[i] * p[i];
    }
    sum = root(sum);
    if (sum > stpmax)
        for (int i = 1; i <= size; ++i) p[i] *= stpmax / sum;
    // Taken after p may have been shortened. For a full Newton step it equals -2 fold: function
    // values 3 and 4 give fold 12.5 and slope -25.
    my_float slope = 0;
    for (int i = 1; i <= size; ++i) slope += g[i] * p[i];
    my_float test = 0;
    for (int i = 1; i <= size; ++i) {
        const my_float scale = magnitude(xold[i]) > 1 ? magnitude(xold[i]) : 1.0L;
        const my_float ratio = magnitude(p[i]) / scale;
        if (ratio > test) test = ratio;  // a ratio that is not a number is left out
    }
    // The factor at which the largest relative change of an unknown falls to tolx: a ratio of 0.25
    // gives 4e-7. A step of all zeros makes it infinite, and the loop ends after one evaluation.
    const my_float alamin = tolx / test;
    my_float alam = 1, alam2 = 0, f2 = 0;
    for (;;) {
        for (int i = 1; i <= size; ++i) point[i] = xold[i] + alam * p[i];
        system(size, point, fvec);
        *f = half_sum_of_squares(size);
        if (!finite(*f)) return give_up();
        if (alam < alamin) {
            for (int i = 1; i <= size; ++i) point[i] = xold[i];
            *check = 1;
            return;
        }
        if (*f <= fold + alf * alam * slope) return;
        my_float tmplam;
        if (alam == 1) {
            // Minimum of the parabola through fold, its slope and f at the full step. With fold 2,
            // slope -4 and f 6 it is 4 / 16 = 0.25; with f 50 it is about 0.04, raised to 0.1
            // below.
            tmplam = -slope / (2.0L * (*f - fold - slope));
        } else {
            // From the second backtrack on, a cubic is fitted through the last two trials as well.
            // The factor shrinks every time, so alam - alam2 is not 0.
            const my_float rhs1 = *f - fold - alam * slope;
            const my_float rhs2 = f2 - fold - alam2 * slope;
            const my_float a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
            const my_float b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
            if (a == 0) {
                tmplam = -slope / (2.0L * b);
            } else {
                const my_float disc = b * b - 3.0L * a * slope;
                if (disc < 0) {
                    *check = 1;
                    return;
                }
                tmplam = (-b + root(disc)) / (3.0L * a);
            }
            // With the lower limit below, the next factor stays between a tenth and a half of this
            // one: after 0.25, from 0.025 to 0.125.
            if (tmplam > 0.5L * alam) tmplam = 0.5L * alam;
        }
        alam2 = alam;
        f2 = *f;
        // A factor that is not a number backtracks by the least step.
        alam = tmplam == tmplam && tmplam > 0.1L * alam ? tmplam : 0.1L * alam;
    }
}

void TBroyden::qrdcmp(my_float** a, int size, my_float* c, my_float* d, int* sing) {
    *sing = 0;
    for (int k = 1; k < size; ++k) {
        my_float scale = 0;
        for (int i = k; i <= size; ++i)
            if (magnitude(a[i][k]) > scale) scale = magnitude(a[i][k]);
        // A column of zeros gets no reflection; the remaining columns are still processed.
        if (scale == 0) {
            *sing = 1;
            c[k] = d[k] = 0;
            continue;
        }
        for (int i = k; i <= size; ++i) a[i][k] /= scale;
        my_float sum = 0;
        for (int i = k; i <= size; ++i) sum += a[i][k] * a[i][k];
        // sigma takes the sign of the diagonal element so that their sum cannot cancel. A column
        // (3, 4) is scaled to (0.75, 1), giving sigma 1.25, c 2.5 and d -5, the column's length
        // with the sign reversed.
        const my_float sigma = a[k][k] >= 0 ? root(sum) : -root(sum);
        a[k][k] += sigma;
        c[k] = sigma * a[k][k];
        d[k] = -scale * sigma;
        for (int j = k + 1; j <= size; ++j) {
            my_float s = 0;
            for (int i = k; i <= size; ++i) s += a[i][k] * a[i][j];
            const my_float tau = s / c[k];
            for (int i = k; i <= size; ++i) a[i][j] -= tau * a[i][k];
        }
    }
    d[size] = a[size][size];
    if (d[size] == 0) *sing = 1;
}

namespace {

// The exponent -tau / (size theta0) of one population, -400 when a factor
// of its denominator is 0.
my_float exponent(my_float tau, my_float share, my_float theta0) {
    // -400 lies under the limit of bounded_exp, so a zero share or size yields the small
    // replacement value instead of a division by 0.
    if (theta0 == 0 || share == 0) return -400.0L;
    return -tau / (share * theta0);
}

// e to the exponent, the values beyond +-300 replaced.
my_float bounded_exp(my_float lambda, my_float below, my_float above) {
    if (lambda < -300) return below;
    if (lambda > 300) return above;
    return exponential(lambda);
}

}  // namespace

// Each f is the model's mean minus the given one. With tau 0 both exponentials are 1, and f[1] and
// f[2] reduce to theta0 minus x[4] and x[5].
void vecfunc2(int, my_float* x, my_float* f) {
    const my_float a = 1 - x[2];
    const my_float e1 = bounded_exp(exponent(x[3], x[2], x[1]), 1e-50L, 1e50L);
    const my_float e2 = bounded_exp(exponent(x[3], a, x[1]), 1e-50L, 1e50L);
    f[1] = x[1] * (x[2] + a * e1) - x[4];
    f[2] = x[1] * (a + x[2] * e2) - x[5];
    f[3] = x[1] + x[3] - x[6];
}

void my_jacobian2(int, my_float* x, my_float** J) {
    constexpr my_float below = 1.1754943508222876e-39L, above = 3.4028234663852886e39L;
    const my_float x1 = x[1], x2 = x[2], x3 = x[3], a = 1 - x2;
    const my_float lambda1 = exponent(x3, x2, x1);
    const my_float e1 = bounded_exp(lambda1, below, above);
    const my_float e1prime = lambda1 > 300 ? static_cast<my_float>(3.4028235e38) : e1;
    const my_float e2 = bounded_exp(exponent(x3, a, x1), below, above);
    // Derivatives of the equations in vecfunc2, worked out by hand: a change there must be
    // repeated here. All nine elements are set because broydn passes in the matrix that held the
    // last factorisation.
    J[1][1] = x2 + a * e1 + e1 * x3 * a / (x2 * x1);
    J[1][2] = x1 * (1 - e1 + e1prime * x3 * a / (x2 * x2 * x1));
    J[1][3] = -a * e1 / x2;
    J[2][1] = a + x2 * e2 + e2 * x3 * x2 / (a * x1);
    J[2][2] = x1 * (e2 - e2 * x3 * x2 / (a * a * x1) - 1);
    J[2][3] = -x2 * e2 / a;
    J[3][1] = 1;
    J[3][2] = 0;
    J[3][3] = 1;
}

TSolveDivTimes::TSolveDivTimes(const my_float& piX, const my_float& piY, const my_float& piXY)
    : solver(3, x, vecfunc2, my_jacobian2), PiX(piX), PiY(piY), PiXY(piXY) {}

int TSolveDivTimes::solve(const int& tries) {
    max_tries = tries;
    converged = 0;
    x[4] = PiX;
    x[5] = PiY;
    x[6] = PiXY;
    if (max_tries < 1) return 1;
    long seed = 1;
    for (int i = 1;; ++i) {
        // Dividing by the largest input makes the solver's absolute tolerances a share of it.
        // Inputs 2, 4, 6 become 1/3, 2/3, 1 and start at theta0 0.5, tau 0.5, k 1/3; theta0 and
        // tau are multiplied by 6 afterwards, while k, a ratio, is not.
        my_float S = x[4];
        if (x[5] > S) S = x[5];
        if (x[6] > S) S = x[6];
        if (S == 0) S = 1;
        for (int j = 4; j <= 6; ++j) x[j] /= S;
        const my_float pX = x[4], pY = x[5], pXY = x[6];
        theta0 = (pX + pY) * 0.5L;
        tau = pXY - theta0;
        k = pX + pY == 0 ? 0.5L : pX / (pX + pY);
        if (i > 1) {
            // The factor runs from 0.01 for a draw of 0 to 2.01 for a draw of 1. The order theta0,
            // tau, k fixes which draw goes to which value, and a start of 0 stays 0.
            for (my_float* start : {&theta0, &tau, &k}) {
                const double u = ran3(&seed);
                *start *= static_cast<my_float>((200.0 * u + 1.0) / 100.0);
            }
        }
        x[1] = theta0;
        x[2] = k;
        x[3] = tau;
        int check = 1;
        solver.broydn(x, 3, &check);
        converged = check == 0 ? 1 : 0;
        k = x[2];
        for (int j = 4; j <= 6; ++j) x[j] *= S;
        theta0 = S * x[1];
        tau = S * x[3];
        // A negative size is no solution, even if the equations hold, and leads to another try.
        if (theta0 < 0) converged = 0;
        if (converged == 1 || i >= max_tries) return converged == 1 ? 0 : 1;
    }
}

}  // namespace ombrecalc
