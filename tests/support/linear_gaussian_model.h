#ifndef TEST_SUPPORT_LINEAR_GAUSSIAN_MODEL_H
#define TEST_SUPPORT_LINEAR_GAUSSIAN_MODEL_H

#include <string>
#include <vector>

namespace test_support {

// The model behind the exact-posterior tests of the estimations: statistics
// s = scale (A theta + unit normal noise), the parameters theta uniform on a
// box. Parameters are named t1, t2, ..., statistics s1, s2, ...; numbers are
// written with seven significant digits.
class LinearGaussianModel {
public:
    std::vector<std::vector<double>> A;  // a row per statistic, a column per parameter
    std::vector<double> lo, hi;          // the box
    double scale = 1.0;
    // The first two simulations of a table lie on the lower and the upper
    // corner of the box, so that the parameters of every table span it.
    bool pinCorners = false;

    // Three statistics of two parameters on [0, 6] x [-2, 2].
    static LinearGaussianModel twoParameters();
    // Three statistics of q parameters on the unit cube, corners pinned: the
    // parameters are on the unit scale already.
    static LinearGaussianModel unitCube(int q);

    int numParams() const { return static_cast<int>(lo.size()); }
    int numStats() const { return static_cast<int>(A.size()); }

    // A simulations table of n rows: "Sim", the parameters, the statistics.
    // The values as written stay in params and stats.
    std::string table(int n, unsigned seed);
    std::vector<std::vector<double>> params, stats;

    // The statistics of count independent data sets of the one parameter
    // vector, rounded as they are written.
    std::vector<std::vector<double>> replicates(int count, const std::vector<double>& theta, unsigned seed) const;
    // An observed-data file of such data sets.
    std::string obsFile(const std::vector<std::vector<double>>& sets) const;

    // The squared distance of simulation sim of the last table to the
    // observed statistics, in the single precision the estimations use.
    float distance(int sim, const std::vector<float>& obs) const;
    // The log-likelihood of theta given one data set, up to a constant.
    double logLikelihood(const std::vector<float>& obs, const double* theta) const;
};

}  // namespace test_support

#endif
