#ifndef KESTRUNE_MATRIX_FAULTS_H
#define KESTRUNE_MATRIX_FAULTS_H

#include <vector>

#include "newmat.h"
#include "sampling/my_string.h"

namespace kestrune {

// A matrix of the regression on the retained simulations that the matrix
// library could not invert or factor, with the library's own text. The
// estimation that knows the data set turns it into a message.
struct TMatrixFault {
    enum TMatrix {
        parametersOfRetained,  // X'X of the design matrix
        residualCovariance,    // SigmaS
        modelCovariance,       // D
        peakCovariance,        // T
    };
    TMatrix matrix;
    bool notPositiveDefinite = false;
    my_string libraryText;
};

// The inverse of M, or a TMatrixFault naming `which`.
NEWMAT::Matrix invertedOrFault(const NEWMAT::Matrix& M, TMatrixFault::TMatrix which);
// The upper factor U of the symmetric M (U'U = M), or a TMatrixFault naming
// `which` when M is not positive definite.
NEWMAT::Matrix upperCholeskyOrFault(const NEWMAT::Matrix& M, TMatrixFault::TMatrix which);
// The symmetric M is positive definite (it has a Cholesky factor).
bool positiveDefinite(const NEWMAT::Matrix& M);

// What among the retained simulations makes a matrix of their regression
// singular, in the user's terms.
struct TDependence {
    enum TKind {
        none,  // nothing exact: the matrix is near singular
        tooFewForParameters,
        constantParameters,
        dependentParameters,
        tooFewForStatistics,
        constantStatistics,
        statisticOfParameters,
        dependentStatistics,
    };
    TKind kind = none;
    // "the parameter 't2' is constant among the 10 retained simulations".
    my_string cause;
    // The parameters or statistics it names.
    std::vector<my_string> names;
};

// Of the parameters (design matrix X: a row per retained simulation, 1 and
// then the parameters), for a singular X'X.
TDependence dependenceOfParameters(const NEWMAT::Matrix& X, const std::vector<my_string>& paramNames);
// Of the statistics (S: a column per retained simulation) given the
// parameters, for a singular covariance of their residuals or of the
// statistics under the model.
TDependence dependenceOfStatistics(const NEWMAT::Matrix& X, const NEWMAT::Matrix& S,
                                   const std::vector<my_string>& paramNames, const std::vector<my_string>& statNames);
// A statistic that is a linear function of the parameters and of the
// statistics before it, up to the rounding of the values as the table holds
// them: the covariance of the statistics is then singular within the
// table's precision, though the matrix library inverts it.
struct TRoundedDependence {
    my_string statistic;
    std::vector<my_string> statistics;  // those it is a function of
    std::vector<my_string> parameters;
};
// paramUnits (a row per retained simulation, a column per parameter) and
// statUnits (shaped as S): the half unit of the last digit of each value, on
// the scale of X and S.
std::vector<TRoundedDependence> dependenceWithinRounding(const NEWMAT::Matrix& X, const NEWMAT::Matrix& S,
                                                         const NEWMAT::Matrix& paramUnits,
                                                         const NEWMAT::Matrix& statUnits,
                                                         const std::vector<my_string>& paramNames,
                                                         const std::vector<my_string>& statNames);

// "the 10 retained simulations are too few for 1 parameter and 10
// statistics (...)": their residuals leave the covariance of the statistics
// singular, whatever the table holds.
bool tooFewForStatistics(long retained, int numParams, int numStats);
my_string tooFewForStatisticsCause(long retained, int numParams, int numStats);

}  // namespace kestrune

#endif
