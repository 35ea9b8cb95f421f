/*
 * Checks where the chain starts and how wide its proposals are, without running it. A probe class
 * opens the protected steps, and the test finds the expected starting simulations itself by
 * ranking the distances of a simulated linear Gaussian table.
 */
#include "estimation/independant_measures_mcmc_estimation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/linear_gaussian_model.h"
#include "support/scratch_dir.h"

namespace kestrune {

using test_support::LinearGaussianModel;
using test_support::ScratchDir;

namespace {

// Opens the start of the chain to the tests.
class TProbeChain : public TIndependantMeasuresMCMCEstimation {
public:
    using TIndependantMeasuresMCMCEstimation::TIndependantMeasuresMCMCEstimation;
    using TIndependantMeasuresMCMCEstimation::myPriors;
    using TIndependantMeasuresMCMCEstimation::oldTheta;
    using TIndependantMeasuresMCMCEstimation::prepareDataSets;
    using TIndependantMeasuresMCMCEstimation::startChain;
};

TEST(IndependantMeasuresMCMCStart, ParameterIFromReplicateIOrElseFromReplicateZero) {
    ScratchDir dir;
    TLog log;
    TRandomGenerator generator(3, true);
    LinearGaussianModel model = LinearGaussianModel::unitCube(3);
    dir.write("s.txt", model.table(3000, 4));
    std::vector<std::vector<float>> obs = {{3.0f, 4.0f, 5.0f}, {6.0f, 2.0f, 3.0f}};
    // Must hold the same two replicates as obs, from which the expected distances are computed.
    dir.write("o.obs", "s1 s2 s3\n3 4 5\n6 2 3\n");
    // An integer prior of the model that is not estimated takes part too.
    dir.write("m.est", "[PARAMETERS]\n0 t3 unif 0 1\n0 t1 unif 0 1\n1 n unif 1 9\n0 t2 unif 0 1\n");
    std::string input = "obsName " + dir.file("o.obs") + "\nsimName " + dir.file("s.txt") +
                        "\nparams 2-4\nmaxReadSims 10000\nnumRetained 30\nestName " + dir.file("m.est") +
                        "\noutputPrefix " + dir.file("out_") + "\n";
    TParameters parameters(dir.write("in.input", input).c_str(), 0, nullptr);
    TProbeChain chain(&parameters, &generator, &log);
    // The same order as performEstimations: scale the data, reject and regress per replicate, then
    // place the chain.
    chain.standardize();
    chain.prepareDataSets();
    chain.startChain();

    std::vector<int> firstRetained;
    for (const auto& o : obs) {
        std::vector<float> d;
        for (int s = 0; s < 3000; ++s) d.push_back(model.distance(s, o));
        std::vector<float> sorted = d;
        // Index 29 is the 30th smallest distance, matching numRetained 30 in the input; it serves
        // as the rejection threshold.
        std::nth_element(sorted.begin(), sorted.begin() + 29, sorted.end());
        // The first simulation in table order within the threshold, not the closest one, since the
        // chain starts from the first retained row.
        firstRetained.push_back(static_cast<int>(std::find_if(d.begin(), d.end(), [&](float x) {
                                                     return x <= sorted[29];
                                                 }) - d.begin()));
    }
    // Replicates 0 and 1 supply parameters t1 and t2; there is no replicate 2, so t3 falls back to
    // replicate 0.
    const int from[3] = {0, 1, 0};
    for (int p = 0; p < 3; ++p) {
        double expected = model.params[firstRetained[from[p]]][p];
        my_string name = "t" + my_string(p + 1);
        EXPECT_NEAR(chain.myPriors->getValue(name), expected, 1e-6) << p;
        // The unit-scale state can equal the prior's own value only because the table's parameters
        // span 0 to 1.
        EXPECT_NEAR(chain.oldTheta(p + 1), expected, 1e-6) << p;
    }
    // Every prior's proposal window is a tenth of its range.
    EXPECT_DOUBLE_EQ(chain.myPriors->getSimplePriorFromName("n")->mcmcStep, 0.8);
    // One tenth of the range 0 to 1; the line above has one tenth of 9 - 1.
    EXPECT_DOUBLE_EQ(chain.myPriors->getSimplePriorFromName("t1")->mcmcStep, 0.1);
}

}  // namespace

}  // namespace kestrune
