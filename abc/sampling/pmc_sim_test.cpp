/*
 * Checks the importance weights of the population Monte Carlo sampler in two ways: by calling the
 * static weight function with numbers small enough to work out by hand, and by whole runs on
 * fixture files. The runs name their files without a path, so each test copies them into a scratch
 * directory and works from there.
 */
#include "sampling/pmc_sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace kestrune {

using test_support::ScratchDir;

namespace {

TEST(PmcSim, ImportanceWeights) {
    // One dimension, kernel variance 1/4; previous particles 0 and 1 of
    // weight 1/2 each.
    NEWMAT::SymmetricMatrix inverse(1);
    inverse(1, 1) = 4.0;
    double x[] = {0.0, 0.5}, y[] = {0.0, 1.0};
    std::vector<double> w = TPmcSim::importanceWeights({&x[0], &x[1]}, {1.0, 2.0}, {&y[0], &y[1]}, {0.5, 0.5}, inverse);
    // The particle at 0 lies at distance 0 and 1 from the previous ones, so its terms are exp(0) =
    // 1 and exp(-1 * 4 / 2) = exp(-2).
    double first = 1.0 / (0.5 + 0.5 * std::exp(-2.0));
    // The particle at 0.5 is equally far from both, with exp(-0.25 * 4 / 2) = exp(-0.5) twice, so
    // the weights 1/2 + 1/2 drop out.
    double second = 2.0 / std::exp(-0.5);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_DOUBLE_EQ(w[0], first / (first + second));
    EXPECT_DOUBLE_EQ(w[1], second / (first + second));
}

// Runs a population Monte Carlo sampler inside a scratch directory.
class PmcRun : public ::testing::Test {
protected:
    ScratchDir dir;
    TLog log;
    TRandomGenerator generator{12, true};
    // Taken while the fixture is constructed, thus before SetUp changes the directory.
    std::filesystem::path old = std::filesystem::current_path();

    void SetUp() override {
        for (const char* file : {"lg.def", "lg.est", "lg.tpl", "lg.obs", "pmc.input"})
            dir.copyFixture(std::string("calibrated/") + file);
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(old); }

    std::vector<double> weightsAfter(int iterations) {
        std::vector<my_string> overrides = {my_string(("numInterations=" + std::to_string(iterations)).c_str())};
        TParameters parameters("pmc.input", 1, overrides.data());
        TPmcSim sampler(&parameters, &log, &generator);
        EXPECT_EQ(sampler.runSimulations(), 1);
        return sampler.lastWeights();
    }
};

TEST_F(PmcRun, WeightsOfEveryPopulationSumToOne) {
    std::vector<double> first = weightsAfter(1);
    EXPECT_EQ(first, std::vector<double>(10, 0.1)) << "the calibration table's particles weigh alike";
    std::vector<double> later = weightsAfter(3);
    ASSERT_EQ(later.size(), 10u);
    EXPECT_NEAR(std::accumulate(later.begin(), later.end(), 0.0), 1.0, 1e-12);
    for (double w : later) EXPECT_GT(w, 0.0);
    EXPECT_NE(later, first);
}

}  // namespace

}  // namespace kestrune
