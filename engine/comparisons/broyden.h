#ifndef OMBRECALC_BROYDEN_H
#define OMBRECALC_BROYDEN_H

namespace ombrecalc {

// The solver's number type: extended precision. Square roots and
// exponentials are taken in double precision and widened again.
using my_float = long double;

// Vectors indexed nl .. nh and matrices indexed [nrl .. nrh][ncl .. nch] of
// my_float, all elements 0 (the lower bounds must not be negative; the slots
// below them exist but are not used). A matrix is one block of rows behind an
// array of row pointers. Storage that cannot be had is reported (MEMORY 0)
// and thrown as std::bad_alloc.
my_float* my_vector(long nl, long nh);
my_float** my_matrix(long nrl, long nrh, long ncl, long nch);
void my_free_vector(my_float* v, long nl, long nh);
void my_free_matrix(my_float** m, long nrl, long nrh, long ncl);

// A globally convergent Newton solver of n nonlinear equations in n
// unknowns with an analytic Jacobian: a fresh Householder QR factorisation
// of the Jacobian at every iteration, the Newton step safeguarded by a
// backtracking line search. Vectors and matrices are 1-based.
class TBroyden {
public:
    // f(n, x, fvec) fills fvec[1..n]; jacobian(n, x, J) fills J[i][j] =
    // dF_i / dx_j. Both may read constants stored in x behind the unknowns.
    using System = void (*)(int n, my_float* x, my_float* f);
    using Jacobian = void (*)(int n, my_float* x, my_float** J);

    TBroyden(int n, my_float* x, System system, Jacobian jacobian);
    TBroyden(const TBroyden&) = delete;
    TBroyden& operator=(const TBroyden&) = delete;

    // Solves from the start x[1..n], leaving the final point in x and the
    // function values there in fvec; check 0 on convergence, 1 on failure
    // (singular factorisation, a line search that cannot decrease f, 200
    // iterations). Always ends.
    void broydn(my_float* x, int n, int* check);
    // The line search of one iteration from xold along p: x, fvec and *f
    // the accepted point. check 1 when no sufficient decrease was found, or
    // when the step or f is not a finite number.
    void lnsrch(int n, my_float* xold, my_float fold, my_float* g, my_float* p, my_float* x, my_float* f,
                my_float stpmax, int* check);
    // Householder QR of a[1..n][1..n] in place: R above the diagonal, its
    // diagonal in d, the reflections' constants in c; sing 1 when singular.
    void qrdcmp(my_float** a, int n, my_float* c, my_float* d, int* sing);

    int n;
    // The function values at the current point while broydn runs; null
    // outside it.
    my_float* fvec = nullptr;
    my_float* x;
    System system;
    Jacobian jacobian;

private:
    my_float half_sum_of_squares(int n) const;
};

// The model of divergence with unequal sizes: x[1] = theta0, x[2] = k,
// x[3] = tau, and x[4], x[5], x[6] the scaled PiX, PiY and PiXY.
void vecfunc2(int n, my_float* x, my_float* f);
void my_jacobian2(int n, my_float* x, my_float** J);

// The divergence time tau, relative size k and ancestral size theta0 (in
// mutational units) of an ancestral population of size theta0 that split
// into two of sizes k theta0 and (1 - k) theta0, from the mean numbers of
// pairwise differences within X, within Y and between them.
class TSolveDivTimes {
public:
    TSolveDivTimes(const my_float& PiX, const my_float& PiY, const my_float& PiXY);
    TSolveDivTimes(const TSolveDivTimes&) = delete;
    TSolveDivTimes& operator=(const TSolveDivTimes&) = delete;

    // 0 when a try converged (theta0, k and tau hold its solution); 1 when
    // none did (they hold the last try's values) or max_tries < 1 (nothing
    // is tried or changed). Every try after the first starts from the
    // heuristic start perturbed by three draws of ran3.
    int solve(const int& max_tries);

    TBroyden solver;
    int converged = 0;
    const my_float PiX, PiY, PiXY;
    // x[0] unused; x[1..3] the unknowns, x[4..6] the scaled constants.
    my_float x[7] = {};
    my_float theta0 = 0, tau = 0, k = 0;
    int max_tries = 20;
};

}  // namespace ombrecalc

#endif
