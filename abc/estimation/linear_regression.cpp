/*
 * Solves the normal equations directly. The inverse of X'X is taken first, so a singular one
 * throws before any output is written.
 */
#include "estimation/linear_regression.h"

#include "estimation/matrix_faults.h"

namespace kestrune {

using namespace NEWMAT;

void fitLinearRegression(const Matrix& X, const Matrix& S, Matrix& C, ColumnVector& c_zero, Matrix& CHat,
                         Matrix& RHat, Matrix& SigmaS) {
    int q = X.Ncols() - 1;
    int n = X.Nrows();
    Matrix XtXInv = invertedOrFault(X.t() * X, TMatrixFault::parametersOfRetained);
    C = S * (X * XtXInv);
    c_zero = C.Column(1);
    // Column 1 belongs to X's leading ones; the q slopes follow it.
    CHat = C.Columns(2, q + 1);
    RHat = S.t() - X * C.t();
    SigmaS = (1.0 / static_cast<double>(n - q)) * (RHat.t() * RHat);
}

}  // namespace kestrune
