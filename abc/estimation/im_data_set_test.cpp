/*
 * Checks the per-replicate likelihood against a linear Gaussian model whose exact likelihood is
 * known. The fixture writes 20000 simulations and two replicates, and prepared takes one replicate
 * through rejection, regression and likelihood preparation in the order they require. The tests
 * compare retained simulations with a count made directly from the model, likelihood ratios with
 * exact ones, and rejection messages with their expected text.
 */
#include "estimation/im_data_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sampling/exception.h"
#include "support/linear_gaussian_model.h"
#include "support/scratch_dir.h"

namespace kestrune {

using test_support::LinearGaussianModel;
using test_support::ScratchDir;

namespace {

using NEWMAT::ColumnVector;

class IMDataSetTest : public testing::Test {
protected:
    ScratchDir dir;
    TLog log;
    LinearGaussianModel model = LinearGaussianModel::unitCube(2);
    // The same two replicates as in the observation file written by SetUp; the two have to be
    // changed together.
    std::vector<std::vector<float>> obs = {{2.5f, 3.0f, 2.0f}, {1.0f, 1.5f, 1.2f}};
    std::unique_ptr<TObsData> obsData;
    std::unique_ptr<TSimData> simData;

    void SetUp() override {
        dir.write("s.txt", model.table(20000, 3));
        dir.write("o.obs", "s1 s2 s3\n2.5 3 2\n1 1.5 1.2\n");
        obsData = std::make_unique<TObsData>(dir.file("o.obs").c_str(), &log);
        simData = std::make_unique<TSimData>(dir.file("s.txt").c_str(), "2-3", 100000, obsData.get(), &log);
        simData->standardizeParameters();
    }
    // Lambda is the inverse variance of the prior's peaks.
    std::unique_ptr<TIMDataSet> prepared(int set, bool toleranceGiven, float tolerance, double lambdaValue = 10000.0) {
        auto d = std::make_unique<TIMDataSet>(obsData.get(), simData.get(), set);
        // With neither a tolerance nor a number to retain given, every simulation is kept.
        d->fillRetainedMatrices(obsData.get(), simData.get(), toleranceGiven, false, tolerance, 0, false, "");
        d->performLinearRegression();
        NEWMAT::Matrix lambda(2, 2);
        lambda = 0.0;
        // The diagonal is one over the squared peak width: 10000 means a width of 0.01, and 100 a
        // width of 0.1.
        lambda(1, 1) = lambda(2, 2) = lambdaValue;
        d->prepareLikelihoodCalculation(lambda);
        return d;
    }
};

TEST_F(IMDataSetTest, EachReplicateKeepsItsOwnRetainedSimulations) {
    float tolerance = 6.0f;
    auto first = prepared(0, true, tolerance);
    auto second = prepared(1, true, tolerance);
    for (int set = 0; set < 2; ++set) {
        const TIMDataSet& d = set == 0 ? *first : *second;
        int count = 0, firstSim = -1;
        // Counts independently with the model's own distance. The first hit is remembered because
        // retained simulations keep table order, so it must be the entry at index 0.
        for (int s = 0; s < 20000; ++s)
            if (model.distance(s, obs[set]) <= tolerance) {
                if (firstSim < 0) firstSim = s;
                ++count;
            }
        EXPECT_EQ(d.numRetained(), count) << set;
        // Scaled values are compared directly with the model's, so standardising must leave the
        // unit cube unchanged to within 1e-6.
        for (int p = 0; p < 2; ++p) EXPECT_NEAR(d.retainedParam(0, p), model.params[firstSim][p], 1e-6) << set;
    }
    // Differing counts make sure that the second rejection on the shared table did not replace the
    // first replicate's copy.
    EXPECT_NE(first->numRetained(), second->numRetained());
}

TEST_F(IMDataSetTest, LikelihoodRatiosFollowTheModel) {
    // With every simulation kept, the approximate likelihood is the model's
    // likelihood times the simulated parameters smoothed by the peaks: flat
    // but for Monte-Carlo noise of some 3 % with peaks of width 0.1 (about
    // 0.13 at three standard deviations for a ratio of two points).
    auto d = prepared(0, false, 0.0f, 100.0);
    const double points[][2] = {{0.5, 0.5}, {0.3, 0.7}, {0.7, 0.3}, {0.3, 0.3}, {0.65, 0.6}};
    for (const auto& point : points) {
        ColumnVector theta(2);
        theta << point[0] << point[1];
        ColumnVector reference(2);
        reference << points[0][0] << points[0][1];
        // The approximation is known only up to an additive constant, which cancels in the
        // difference to the reference point.
        double approx = d->getLogLikelihood(theta) - d->getLogLikelihood(reference);
        double exact = model.logLikelihood(obs[0], point) - model.logLikelihood(obs[0], points[0]);
        EXPECT_NEAR(approx, exact, 0.13) << point[0] << " " << point[1];
        EXPECT_NEAR(std::log(d->getLikelihood(theta)), d->getLogLikelihood(theta), 1e-9);
    }
    // Far from every kernel the likelihood underflows; its logarithm does not.
    ColumnVector far(2);
    far << 40.0 << -40.0;
    // A double's exponential reaches zero below about -745, and the logarithm here is under -1000.
    EXPECT_EQ(d->getLikelihood(far), 0.0);
    double logFar = d->getLogLikelihood(far);
    EXPECT_TRUE(std::isfinite(logFar));
    EXPECT_LT(logFar, -1000.0);
}

TEST_F(IMDataSetTest, RejectionErrors) {
    TIMDataSet d(obsData.get(), simData.get(), 0);
    auto message = [&](float tolerance) {
        try {
            d.fillRetainedMatrices(obsData.get(), simData.get(), true, false, tolerance, 0, false, "");
        } catch (const TException& e) {
            return std::string(e.getMessage().c_str());
        }
        return std::string();
    };
    // No simulation lies at distance 0, so none is retained and the minimum of 10 is missed.
    EXPECT_EQ(message(0.0f),
              "Given the current specified tolerance / numRetained, less than 10 (only 0)simulation are retained!");
    // The same object is used again after the failure, and an empty message means that nothing was
    // thrown.
    EXPECT_EQ(message(1000.0f), "");
}

}  // namespace

}  // namespace kestrune
