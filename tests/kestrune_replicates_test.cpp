// kestrune's estimations from independent replicates, run as a program on
// generated tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/estimation_tables.h"
#include "support/linear_gaussian_model.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ScratchDir;
using test_support::ProgramResult;
using test_support::LinearGaussianModel;
using test_support::splitLines;
using test_support::Table;
using test_support::readTable;
using test_support::header;
using test_support::characteristic;
using test_support::DensityMoments;
using test_support::densityMoments;

// Exact posterior given all replicates under a flat prior, far from the
// box's edges: normal with precision R A'A and mean (A'A)^-1 A' mean(s) / scale.
// The logarithm of the replicates' joint density is that of the likelihood
// integrated over the box, divided by the box's volume.
struct ExactReplicatePosterior {
    // Both arrays are indexed by parameter and hold values in the parameters' own units. The
    // density is kept as a natural logarithm, since for many replicates the plain value lies far
    // from 1.
    double mean[2], sd[2], logMarginalDensity;

    // Works for two parameters and three statistics only, and needs at least one replicate, since
    // it divides by R. A'A must be invertible. The steps build on each other: the mean needs the
    // inverse, the residuals need the mean, and massInBox reads the mean member, so it may be
    // called only once that is set.
    ExactReplicatePosterior(const LinearGaussianModel& m, const std::vector<std::vector<double>>& reps) {
        const int R = static_cast<int>(reps.size());
        double P[2][2] = {{0, 0}, {0, 0}}, b[2] = {0, 0};
        // P is A'A for a single replicate with unit noise. The factor R is left out here and put
        // in wherever the joint precision is needed, so the same P serves one replicate or many.
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) P[i][j] += m.A[k][i] * m.A[k][j];
        // Dividing by scale turns the statistics back into A theta plus unit noise. Dividing by R
        // as the sum grows makes b the projection of the mean replicate, so the mean below needs
        // no further factor of R.
        for (const auto& s : reps)
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 2; ++i) b[i] += m.A[k][i] * s[k] / m.scale / R;
        double det = P[0][0] * P[1][1] - P[0][1] * P[1][0];
        // The inverse of the symmetric 2 x 2 matrix P, written out. It is the covariance for one
        // replicate.
        double cov[2][2] = {{P[1][1] / det, -P[0][1] / det}, {-P[1][0] / det, P[0][0] / det}};
        for (int i = 0; i < 2; ++i) {
            mean[i] = cov[i][0] * b[0] + cov[i][1] * b[1];
            // The joint precision is R P, so the variance shrinks by R: four replicates give half
            // the standard deviation of one. Truncation by the box is ignored, which holds only
            // while the posterior stays clear of its edges.
            sd[i] = std::sqrt(cov[i][i] / R);
        }
        // The squared residuals at the posterior mean, over all 3 R values. The likelihood's
        // exponent splits into this constant and a quadratic form around the mean, so only the
        // form is left to integrate.
        double rss = 0.0;
        for (const auto& s : reps)
            for (int k = 0; k < 3; ++k) {
                double r = s[k] / m.scale - m.A[k][0] * mean[0] - m.A[k][1] * mean[1];
                rss += r * r;
            }
        double volume = (m.hi[0] - m.lo[0]) * (m.hi[1] - m.lo[1]);
        // In order: the normalising constant of 3 R normals of variance scale squared, the fit at
        // the mean, the integral of the quadratic form over the whole plane (2 pi over the root of
        // det(R P), which is R squared times det P for two parameters), the flat prior's 1 /
        // volume, and the share of that integral inside the box. For a posterior well inside the
        // box the last term is close to 0.
        logMarginalDensity = -0.5 * 3 * R * std::log(2 * M_PI * m.scale * m.scale) - 0.5 * rss + std::log(2 * M_PI) -
                             0.5 * std::log(det * R * R) - std::log(volume) + std::log(massInBox(m, P, R));
    }

    // The share of the posterior normal that lies within the box, by the
    // midpoint rule.
    double massInBox(const LinearGaussianModel& m, const double P[2][2], int R) const {
        // The cells must be small against the posterior's standard deviations for the midpoint
        // rule to hold. On a box of 6 by 4 they measure 0.015 by 0.01.
        const int cells = 400;
        double h[2] = {(m.hi[0] - m.lo[0]) / cells, (m.hi[1] - m.lo[1]) / cells};
        // The determinant of the joint precision R P. Both factors of R come from the matrix being
        // 2 x 2.
        double det = R * R * (P[0][0] * P[1][1] - P[0][1] * P[1][0]);
        double mass = 0.0;
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                double d0 = m.lo[0] + (i + 0.5) * h[0] - mean[0], d1 = m.lo[1] + (j + 0.5) * h[1] - mean[1];
                // P is symmetric, so the two cross terms are folded into one with a factor of 2.
                double form = R * (P[0][0] * d0 * d0 + 2 * P[0][1] * d0 * d1 + P[1][1] * d1 * d1);
                mass += std::exp(-0.5 * form);
            }
        // The cell area turns the sum into an integral, and the root of the determinant over 2 pi
        // normalises it, so a posterior wholly inside the box gives about 1.
        return mass * h[0] * h[1] * std::sqrt(det) / (2 * M_PI);
    }
};

// Well inside the ranges 0 to 6 and -2 to 2 that the model files here give t1 and t2, as the
// closed form above needs.
const std::vector<double> trueTheta = {3.0, 0.2};

// The extra lines come last on purpose: some tests repeat a key set here, such as estimationType
// or obsName, and rely on the later line winning.
std::string replicatesInput(const std::string& extra) {
    return "estimationType independantReplicates\nobsName obs.obs\nsimName sims.txt\nparams 2-3\n"
           "maxReadSims 1000000\n" +
           extra;
}

// Checks the run against the closed form in two ways: the moments of the written density curve and
// the summary figures of the characteristics file. The marginal densities are then compared for
// each replicate and for the set.
TEST(KestruneReplicates, JointPosteriorOfTheReplicatesMatchesTheExactOne) {
    ScratchDir dir;
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    dir.write("sims.txt", model.table(40000, 77));
    auto reps = model.replicates(4, trueTheta, 5);
    dir.write("obs.obs", model.obsFile(reps));
    // The peaks are made narrow so that they add little width of their own to the posterior, whose
    // standard deviation is held to within a tenth of the exact one below.
    dir.write("est.input", replicatesInput("posteriorDensityPoints 150\ndiracPeakWidth 0.0001\n"));
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    ExactReplicatePosterior exact(model, reps);

    Table est = readTable(dir, "ABC_GLM_PosteriorEstimates.txt");
    Table ch = readTable(dir, "ABC_GLM_PosteriorCharacteristics.txt");
    // The header row and the 150 density points asked for.
    ASSERT_EQ(est.size(), 151u);
    for (int p = 0; p < 2; ++p) {
        // About 400 simulations fall within one standard deviation of the
        // mean: Monte-Carlo errors of some 5 % of a standard deviation.
        double sd = exact.sd[p];
        // Computed from the written curve itself, so a curve that is badly normalised or shifted
        // fails even when the characteristics are right.
        DensityMoments moments = densityMoments(est, p);
        EXPECT_NEAR(moments.area, 1.0, 1e-3) << p;
        EXPECT_NEAR(moments.mean, exact.mean[p], 0.15 * sd) << p;
        EXPECT_NEAR(moments.sd, sd, 0.1 * sd) << p;
        EXPECT_NEAR(characteristic(ch, "mean")[p], exact.mean[p], 0.15 * sd) << p;
        EXPECT_NEAR(characteristic(ch, "median")[p], exact.mean[p], 0.15 * sd) << p;
    }
    // Each replicate alone and all of them together.
    Table md = readTable(dir, "ABC_GLM_marginalDensity.txt");
    // This file has no header: rows 0 to 3 are the replicates and row 4 is the whole data set.
    ASSERT_EQ(md.size(), 5u);
    for (int z = 0; z < 4; ++z) {
        EXPECT_EQ(md[z][0], std::to_string(z));
        // With a single replicate R is 1 and the same formulas give that replicate's own density.
        ExactReplicatePosterior one(model, {reps[z]});
        // Compared as logarithms, so the bound is a relative one: 0.05 allows a density about 5 %
        // off, whatever its magnitude.
        EXPECT_NEAR(std::log(std::stod(md[z][1])), one.logMarginalDensity, 0.05) << z;
    }
    EXPECT_EQ(md[4][0], "wholeDataSet");
    EXPECT_NEAR(std::log(std::stod(md[4][1])), exact.logMarginalDensity, 0.1);
    // The replicates share one posterior, so no file tagged with a data set's number may appear.
    EXPECT_FALSE(dir.exists("ABC_GLM_PosteriorEstimates_Obs0.txt"));
}

TEST(KestruneReplicates, WholeDataSetDensityStaysFiniteForManyReplicatesOfWideStatistics) {
    // Ten replicates of three statistics with a variance of 10^4 each: the
    // normalising constant is about 10^71, beyond single precision.
    ScratchDir dir;
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    // Signal and noise are both multiplied by 100. The normaliser of the 30 values is then (2 pi
    // 10^4)^15, some 9.4 x 10^71, while the largest float is about 3.4 x 10^38.
    model.scale = 100.0;
    dir.write("sims.txt", model.table(20000, 78));
    auto reps = model.replicates(10, trueTheta, 6);
    dir.write("obs.obs", model.obsFile(reps));
    dir.write("est.input", replicatesInput("diracPeakWidth 0.00001\n"));
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    Table md = readTable(dir, "ABC_GLM_marginalDensity.txt");
    // Ten replicates and the whole data set, again without a header.
    ASSERT_EQ(md.size(), 11u);
    ASSERT_EQ(md[10][0], "wholeDataSet");
    double whole = std::stod(md[10][1]);
    // Both conditions matter: an overflow would show as infinity or nan, while the reciprocal of
    // an overflowing constant would show as 0. The logarithm below needs a positive, finite value.
    ASSERT_TRUE(std::isfinite(whole) && whole > 0.0) << md[10][1];
    // Some 80 simulations lie within a standard deviation of the mean.
    EXPECT_NEAR(std::log(whole), ExactReplicatePosterior(model, reps).logMarginalDensity, 0.15);
    // The single replicates have a normaliser of only three values, so a failure here points to
    // the densities as such rather than to the range of the joint one.
    for (int z = 0; z < 10; ++z)
        EXPECT_NEAR(std::log(std::stod(md[z][1])), ExactReplicatePosterior(model, {reps[z]}).logMarginalDensity, 0.05)
            << z;
}

TEST(KestruneReplicates, CharacteristicsStayFiniteWhenNearlyEverySimulationIsRetained) {
    // Narrow likelihoods of three replicates and 2900 of 3000 simulations
    // kept: the kernel weights spread far beyond single precision.
    ScratchDir dir;
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    // Ten times the slopes make the likelihood a hundred times as precise, so each standard
    // deviation falls to a tenth while the parameters keep their ranges.
    for (auto& row : model.A)
        for (double& a : row) a *= 10.0;
    dir.write("sims.txt", model.table(3000, 80));
    dir.write("obs.obs", model.obsFile(model.replicates(3, trueTheta, 8)));
    dir.write("est.input", replicatesInput("numRetained 2900\n"));
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    Table est = readTable(dir, "ABC_GLM_PosteriorEstimates.txt");
    Table ch = readTable(dir, "ABC_GLM_PosteriorCharacteristics.txt");
    // A header row and 19 characteristics. The first column holds their names, so the check of the
    // numbers starts at row 1 and column 1.
    ASSERT_EQ(ch.size(), 20u);
    for (size_t i = 1; i < ch.size(); ++i)
        for (size_t p = 1; p < ch[i].size(); ++p)
            EXPECT_TRUE(std::isfinite(test_support::number(ch[i][p]))) << ch[i][0] << " " << ch[i][p];
    for (int p = 0; p < 2; ++p) {
        DensityMoments moments = densityMoments(est, p);
        // The reference is the density curve of the same run, not the exact posterior: this asks
        // that the two files agree with each other when the weights spread widely.
        EXPECT_NEAR(characteristic(ch, "mean")[p], moments.mean, 0.05 * moments.sd) << p;
        EXPECT_NEAR(characteristic(ch, "median")[p], moments.mean, 0.2 * moments.sd) << p;
        // Strict inequalities, so an interval that has collapsed onto a single point fails as well
        // as one that is not finite.
        EXPECT_LT(characteristic(ch, "quantile_95_lower_bound")[p], characteristic(ch, "median")[p]) << p;
        EXPECT_GT(characteristic(ch, "quantile_95_upper_bound")[p], characteristic(ch, "median")[p]) << p;
        // The HPD interval is held against the mode, the highest point of the curve, which such an
        // interval must contain; the quantile interval above is held against the median.
        EXPECT_LT(characteristic(ch, "HPD_95_lower_bound")[p], characteristic(ch, "mode")[p]) << p;
        EXPECT_GT(characteristic(ch, "HPD_95_upper_bound")[p], characteristic(ch, "mode")[p]) << p;
    }
}

// With one replicate the summed distance is that replicate's own distance, so both estimation
// types must keep the same simulations and write the same posterior, byte for byte.
TEST(KestruneReplicates, OneReplicateGivesTheStandardPosterior) {
    ScratchDir dir;
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    dir.write("sims.txt", model.table(3000, 79));
    dir.write("obs.obs", model.obsFile(model.replicates(1, trueTheta, 7)));
    // Ends in an open "outputPrefix " that each input below completes, so nothing may be added
    // after it here. The two prefixes keep the runs' files apart in one folder.
    const std::string settings = "numRetained 500\nstandardizeStats 1\noutputPrefix ";
    // The second estimationType line overrides the one that replicatesInput writes first.
    dir.write("std.input", replicatesInput(settings + "std_\nestimationType standard\n"));
    dir.write("rep.input", replicatesInput(settings + "rep_\n"));
    ASSERT_EQ(dir.run(KESTRUNE_BIN, {"std.input"}).status, 0);
    ProgramResult r = dir.run(KESTRUNE_BIN, {"rep.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("rep_PosteriorEstimates.txt"), dir.read("std_PosteriorEstimates_Obs0.txt"));
    EXPECT_EQ(dir.read("rep_PosteriorCharacteristics.txt"), dir.read("std_PosteriorCharacteristics_Obs0.txt"));
    Table md = readTable(dir, "std_marginalDensity.txt");
    ASSERT_EQ(md.size(), 1u);
    // The density is compared as text: the replicate's row and the whole data set's row must both
    // repeat the very digits of the standard run.
    EXPECT_EQ(dir.read("rep_marginalDensity.txt"), "0\t" + md[0][1] + "\nwholeDataSet\t" + md[0][1] + "\n");
}

// Three replicates against a small table.
class KestruneReplicateFiles : public testing::Test {
protected:
    ScratchDir dir;
    // Parameters are in columns 1 and 2 of its table and statistics in columns 3 to 5, after the
    // simulation number.
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    // Indexed by replicate, then by statistic from 0.
    std::vector<std::vector<double>> reps;
    // Row 0 is the header, so simulation i is row i.
    Table sims;

    // The table is read back from the file so that the tests compute distances from the values as
    // written, which are the ones the program sees.
    void SetUp() override {
        dir.write("sims.txt", model.table(600, 80));
        sims = readTable(dir, "sims.txt");
        reps = model.replicates(3, trueTheta, 8);
        dir.write("obs.obs", model.obsFile(reps));
    }
    // Each call replaces est.input, and outputs of an earlier run under the same prefix stay in
    // the folder until overwritten. The extra lines come last and can override the settings before
    // them.
    ProgramResult run(const std::string& extra) {
        dir.write("est.input", replicatesInput("outputPrefix run_\nposteriorDensityPoints 40\n" + extra));
        return dir.run(KESTRUNE_BIN, {"est.input"});
    }
    // The summed squared distance of simulation row i (from 1) to the
    // replicates, over the statistics of the given columns.
    double summedDistance(size_t i, const std::vector<int>& columns) const {
        // Column c of the table belongs to statistic c - 3 of a replicate: column 5, s3, is
        // compared with s[2]. With all three columns the sum has nine terms.
        double d = 0.0;
        for (const auto& s : reps)
            for (int c : columns) {
                double diff = std::stod(sims[i][c]) - s[c - 3];
                d += diff * diff;
            }
        return d;
    }
};

TEST_F(KestruneReplicateFiles, FilesWithoutDataSetTagAndRejectionOnTheSummedDistance) {
    // A tolerance that keeps about a third of the simulations.
    std::vector<double> distances;
    // Entry i of distances belongs to simulation i + 1, an offset that the lookups below undo with
    // sim - 1.
    for (size_t i = 1; i < sims.size(); ++i) distances.push_back(summedDistance(i, {3, 4, 5}));
    std::vector<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    // The 201st smallest of 600 distances, so the cut falls exactly on one simulation.
    double tolerance = sorted[200];
    char text[60];
    std::snprintf(text, sizeof text, "tolerance %.9g\n", tolerance);
    ProgramResult r = run(std::string(text) + "obsPValue 50\nwriteRetained 1\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("- Performing an estimation based on independent replicates.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Independant Realizations Estimation:\n------------------------------------\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Calculating distances for all data sets:\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nFinished estimations!\n"), std::string::npos);
    EXPECT_EQ(r.out.find("The following parameters were not used"), std::string::npos) << r.out;

    // Every simulation within the tolerance of the summed distance, in file
    // order, with that distance.
    Table best = readTable(dir, "run_BestSimsParamStats.txt");
    EXPECT_EQ(best[0], (std::vector<std::string>{"Sim_num", "Dist", "t1", "t2", "s1", "s2", "s3"}));
    std::vector<int> expected;
    // The simulation on the cut may fall on either side once the tolerance has been written as
    // text and read again, so those within a relative 1e-5 of it are not demanded.
    for (size_t i = 0; i < distances.size(); ++i)
        if (distances[i] <= tolerance * (1 - 1e-5)) expected.push_back(static_cast<int>(i) + 1);
    // The lower bound is the header plus the expected rows; the upper one leaves room for the
    // single simulation on the cut.
    ASSERT_GE(best.size(), expected.size() + 1);
    ASSERT_LE(best.size(), expected.size() + 2);
    for (size_t j = 1; j < best.size(); ++j) {
        int sim = std::stoi(best[j][0]);
        if (j <= expected.size()) {
            EXPECT_EQ(sim, expected[j - 1]);
        }
        // The relative part covers the digits lost in writing, and the small absolute part keeps
        // the bound above zero for a distance near 0.
        EXPECT_NEAR(std::stod(best[j][1]), distances[sim - 1], 1e-5 * distances[sim - 1] + 1e-6);
    }
    EXPECT_NE(r.out.find("        - Obs_2\t"), std::string::npos);

    // Rows 0 to 2 with p-values, then the whole data set; each per-replicate
    // density and p-value also in the log, as %f.
    Table md = readTable(dir, "run_marginalDensity.txt");
    ASSERT_EQ(md.size(), 4u);
    for (int z = 0; z < 3; ++z) {
        ASSERT_EQ(md[z].size(), 3u);
        EXPECT_EQ(md[z][0], std::to_string(z));
        double p = std::stod(md[z][2]);
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        // The expected log line is built from the values in the file, so log and file must agree
        // to the six decimals of %f.
        std::snprintf(text, sizeof text, "\t%f\t(p-value %f)\n", std::stod(md[z][1]), p);
        EXPECT_NE(r.out.find("        - Obs_" + std::to_string(z) + text), std::string::npos) << text << r.out;
    }
    // The whole data set has a density but no p-value, hence two fields where the replicates have
    // three.
    ASSERT_EQ(md[3].size(), 2u);
    EXPECT_EQ(md[3][0], "wholeDataSet");
    std::snprintf(text, sizeof text, "        - whole data set\t%f\n", std::stod(md[3][1]));
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   - marginal density: \n        - Obs_0\t"), std::string::npos);

    for (const char* name : {"run_PosteriorEstimates.txt", "run_TruncatedPrior.txt"}) {
        EXPECT_EQ(header(dir, name), "number\tt1\tdensity\tt2\tdensity") << name;
        // The header and the 40 points set by run().
        EXPECT_EQ(readTable(dir, name).size(), 41u) << name;
    }
    EXPECT_EQ(readTable(dir, "run_PosteriorCharacteristics.txt").size(), 20u);
    // Only the line of parameter names is expected, with no row of distances below it.
    EXPECT_EQ(dir.read("run_L1DistancePriorPosterior.txt"), "\tt1\tt2\n");
    EXPECT_FALSE(dir.exists("run_PosteriorEstimates_Obs0.txt"));
    EXPECT_FALSE(dir.exists("run_BestSimsParamStats_Obs0.txt"));
}

TEST_F(KestruneReplicateFiles, DistancesFromASecondPairOfFilesAreSummedUnstandardized) {
    // The distance file holds s3 only; with standardizeStats it stays on its
    // own scale, so the retained simulations are the 50 nearest in summed
    // squared distance of s3.
    std::string dsims = "Sim\ts3\n";
    // The simulation numbers and the digits of s3 are copied as text, so both files list the same
    // simulations in the same order and no value is rounded a second time.
    for (size_t i = 1; i < sims.size(); ++i) dsims += sims[i][0] + "\t" + sims[i][5] + "\n";
    dir.write("dsims.txt", dsims);
    std::string dobs = "s3\n";
    // std::to_string writes six decimals, so an observed value may move by up to 5e-7. The
    // absolute part of the distance check below absorbs this.
    for (const auto& s : reps) dobs += std::to_string(s[2]) + "\n";
    dir.write("dobs.obs", dobs);
    // standardizeStats is on to show that it does not reach the distances: had s3 been rescaled
    // for them, the written distances would no longer match sums on the original scale.
    ProgramResult r = run("distSimFile dsims.txt\ndistObsFile dobs.obs\nnumRetained 50\nwriteRetained 1\nstandardizeStats 1\n");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<double> distances;
    for (size_t i = 1; i < sims.size(); ++i) distances.push_back(summedDistance(i, {5}));
    std::vector<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    Table best = readTable(dir, "run_BestSimsParamStats.txt");
    ASSERT_EQ(best.size(), 51u);
    for (size_t j = 1; j < best.size(); ++j) {
        int sim = std::stoi(best[j][0]);
        // sorted[49] is the 50th smallest distance. Comparing distances instead of simulation
        // numbers lets near ties fall either way.
        EXPECT_LE(distances[sim - 1], sorted[49] * (1 + 1e-5)) << sim;
        EXPECT_NEAR(std::stod(best[j][1]), distances[sim - 1], 1e-4 * distances[sim - 1] + 1e-4);
    }
}

TEST_F(KestruneReplicateFiles, RunErrors) {
    // Tolerance 0.01 is far below what nine squared differences can add up to here, since one
    // simulation cannot match three differing replicates at once; hence the "only 0" of the
    // message.
    struct Case {
        std::string extra, message;
    } cases[] = {
        {"tolerance 0.01\n",
         "ERROR: Given the current specified tolerance / numRetained, less than 10 (only 0)simulation are retained!"},
        {"obsName missing.obs\n", "ERROR: File with observed statistics 'missing.obs' could not be opened!"},
    };
    for (const Case& c : cases) {
        ProgramResult r = run(c.extra);
        EXPECT_EQ(r.status, 1) << c.extra;
        // The newlines on both sides require the message to stand on a line of its own, complete
        // to its end.
        EXPECT_NE(r.out.find("\n" + c.message + "\n"), std::string::npos) << c.extra << r.out;
    }
    // A statistic constant among the retained simulations ends the run
    // rather than skipping a data set.
    std::string constant = "Sim\tt1\tt2\ts1\ts2\ts3\n";
    // Every column but the last is kept, so the constant s3 is the one reason for this run to
    // fail.
    for (size_t i = 1; i < sims.size(); ++i)
        constant += sims[i][0] + "\t" + sims[i][1] + "\t" + sims[i][2] + "\t" + sims[i][3] + "\t" + sims[i][4] +
                    "\t1\n";
    // Overwrites the table of the fixture, so it has to come after the cases above, which need the
    // intact one.
    dir.write("sims.txt", constant);
    ProgramResult r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nERROR: The statistic 's3' is monomorphic among the retained simulations\n"),
              std::string::npos)
        << r.out;
    // No run of this test gets as far as a posterior, so the file must be absent after all of
    // them.
    EXPECT_FALSE(dir.exists("run_PosteriorEstimates.txt"));
}

// Flat priors over the ranges of the table, for which the posterior is proportional to the
// likelihood alone.
const std::string uniformModel = "[PARAMETERS]\n0 t1 unif 0 6\n0 t2 unif -2 2\n";

// The fixed seed makes the bounds on the chain's averages repeatable. An extra fixedSeed line
// comes later and replaces it.
std::string chainInput(const std::string& extra) {
    return "estimationType independantMeasuresMCMC\nobsName obs.obs\nsimName sims.txt\nparams 2-3\n"
           "maxReadSims 1000000\nestName model.est\nfixedSeed 11\n" +
           extra;
}

// One row per line of mcmc.txt, on the unit scale the program writes. A step that the chain
// refused shows as a row equal to the one before, which is how the tests count moves.
std::vector<std::vector<double>> chainSamples(const ScratchDir& dir) {
    std::vector<std::vector<double>> rows;
    for (const std::string& line : splitLines(dir.read("mcmc.txt"))) {
        std::vector<double> row;
        std::stringstream s(line);
        // Extraction ends at the first failure, so the blank that closes each line adds no value.
        for (double v; s >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Mean and standard deviation of the posterior given the replicates under
// a prior density on the box, by the midpoint rule.
struct GridPosterior {
    double mean[2] = {0, 0}, sd[2] = {0, 0};

    // The prior need not be normalised, since its constant cancels in the division by the total
    // weight. Where it returns 0 the logarithm is minus infinity and the cell gets weight 0, but
    // it must be positive in at least one cell.
    GridPosterior(const LinearGaussianModel& m, const std::vector<std::vector<double>>& reps,
                  const std::function<double(double, double)>& prior) {
        const int cells = 400;
        double h[2] = {(m.hi[0] - m.lo[0]) / cells, (m.hi[1] - m.lo[1]) / cells};
        std::vector<double> logs;
        // Starts below any finite logarithm, so the first cell with a positive prior replaces it.
        double largest = -INFINITY;
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                double t[2] = {m.lo[0] + (i + 0.5) * h[0], m.lo[1] + (j + 0.5) * h[1]}, form = 0.0;
                for (const auto& s : reps)
                    for (int k = 0; k < 3; ++k) {
                        double r = s[k] / m.scale - m.A[k][0] * t[0] - m.A[k][1] * t[1];
                        form += r * r;
                    }
                // Logarithms are kept first because the exponential of a large sum of squares
                // could underflow to 0 in every cell.
                logs.push_back(-0.5 * form + std::log(prior(t[0], t[1])));
                largest = std::max(largest, logs.back());
            }
        double w = 0, m1[2] = {0, 0}, m2[2] = {0, 0};
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                // The index follows the order in which the first loop filled logs. Taking off the
                // largest gives the best cell weight 1, so the total is at least 1 and the
                // division is sound.
                double d = std::exp(logs[i * cells + j] - largest);
                double t[2] = {m.lo[0] + (i + 0.5) * h[0], m.lo[1] + (j + 0.5) * h[1]};
                w += d;
                for (int p = 0; p < 2; ++p) {
                    m1[p] += d * t[p];
                    m2[p] += d * t[p] * t[p];
                }
            }
        for (int p = 0; p < 2; ++p) {
            mean[p] = m1[p] / w;
            // The second moment less the square of the mean. The cell area and the prior's
            // constant have already cancelled in the division by w.
            sd[p] = std::sqrt(m2[p] / w - mean[p] * mean[p]);
        }
    }
};

TEST(KestruneReplicatesChain, SamplesThePosteriorOfTheReplicatesUnderThePriorsOfTheModelFile) {
    ScratchDir dir;
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    dir.write("sims.txt", model.table(4000, 81));
    auto reps = model.replicates(4, trueTheta, 9);
    dir.write("obs.obs", model.obsFile(reps));
    dir.write("est.input", chainInput("numRetained 400\n"));
    // Each case pairs a model file with the same prior as a function, up to a constant. The normal
    // of mean 2 and standard deviation 0.4, for example, divides by the variance 0.16.
    struct Case {
        std::string model;
        std::function<double(double, double)> prior;
    } cases[] = {
        {uniformModel, [](double, double) { return 1.0; }},
        // A prior that pulls the first parameter well away from the data.
        {"[PARAMETERS]\n0 t1 norm 0 6 2 0.4\n0 t2 unif -2 2\n",
         [](double t1, double) { return std::exp(-0.5 * (t1 - 2) * (t1 - 2) / 0.16); }},
        {"[PARAMETERS]\n0 t1 logunif 0.001 6\n0 t2 unif -2 2\n", [](double t1, double) { return 1.0 / t1; }},
    };
    // Table, observed data and seed stay the same; only model.est changes, so the cases differ by
    // the prior alone.
    for (const Case& c : cases) {
        dir.write("model.est", c.model);
        ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
        ASSERT_EQ(r.status, 0) << r.out;
        GridPosterior exact(model, reps, c.prior);

        // 1000 lines of two numbers, each with six decimals and a blank.
        std::string text = dir.read("mcmc.txt");
        std::vector<std::string> lines = splitLines(text);
        ASSERT_EQ(lines.size(), 1000u);
        ASSERT_EQ(text.back(), '\n');
        for (const std::string& line : lines) {
            char a[20], b[20];
            // The width of 19 leaves room for the closing zero in buffers of 20, and the set of
            // characters refuses nan, inf and exponents.
            ASSERT_EQ(std::sscanf(line.c_str(), "%19[0-9.-] %19[0-9.-] ", a, b), 2) << line;
            ASSERT_EQ(line, std::string(a) + " " + std::string(b) + " ");
            // Length less the position of the point counts the point and what follows: "0.123456"
            // gives 8 - 1 = 7.
            for (const char* field : {a, b}) ASSERT_EQ(std::strlen(field) - (std::strchr(field, '.') - field), 7u) << line;
        }
        // The samples are on the unit scale, and the chain moves. With some
        // 20 steps between independent samples the means are good to about
        // a tenth of a standard deviation.
        auto rows = chainSamples(dir);
        int moves = 0;
        // Guards against a chain that sits still, whose samples might otherwise lie close enough
        // to the mean by luck.
        for (size_t i = 1; i < rows.size(); ++i) moves += rows[i] != rows[i - 1];
        EXPECT_GT(moves, 100) << c.model;
        Table ch = readTable(dir, "ABC_GLM_PosteriorCharacteristics.txt");
        Table est = readTable(dir, "ABC_GLM_PosteriorEstimates.txt");
        for (int p = 0; p < 2; ++p) {
            double range = model.hi[p] - model.lo[p], sum = 0.0;
            for (const auto& row : rows) {
                ASSERT_GE(row[p], 0.0);
                ASSERT_LE(row[p], 1.0);
                // Takes the sample back to the parameter's scale: 0.5 on the range 0 to 6 is 3.
                sum += model.lo[p] + range * row[p];
            }
            EXPECT_NEAR(sum / rows.size(), exact.mean[p], 0.3 * exact.sd[p]) << p << c.model;
            // The written posterior is the samples smoothed with a kernel of
            // a tenth of the range.
            EXPECT_NEAR(characteristic(ch, "mean")[p], exact.mean[p], 0.3 * exact.sd[p]) << p << c.model;
            DensityMoments moments = densityMoments(est, p);
            EXPECT_NEAR(moments.area, 1.0, 1e-3);
            // Variances add when samples are smoothed with an independent kernel. Its standard
            // deviation is a tenth of the range, so it adds 0.01 range squared: 0.36 for a range
            // of 6.
            double smoothed = std::sqrt(exact.sd[p] * exact.sd[p] + 0.01 * range * range);
            EXPECT_NEAR(moments.sd, smoothed, 0.15 * smoothed) << p << c.model;
        }
    }
    // The chain yields no marginal density, so the file exists but is empty, unlike in the
    // summed-distance estimation.
    EXPECT_EQ(dir.read("ABC_GLM_marginalDensity.txt"), "");
    EXPECT_EQ(dir.read("ABC_GLM_L1DistancePriorPosterior.txt"), "\tt1\tt2\n");
}

// The chain started at the first retained simulation, however far outside
// a prior narrower than the table's range it lay, and never left it: it
// starts within the prior, and a prior that admits none of the retained
// simulations is refused.
TEST(KestruneReplicatesChain, StartsWithinAPriorNarrowerThanTheTableAndRefusesOneThatAdmitsNone) {
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    const char* const programs[] = {KESTRUNE_BIN, KESTRUNE_VARDO_BIN};
    for (const char* program : programs) {
        ScratchDir dir;
        dir.write("sims.txt", model.table(4000, 81));
        dir.write("obs.obs", model.obsFile(model.replicates(4, trueTheta, 9)));
        dir.write("est.input", chainInput("numRetained 400\nwriteRetained 1\n"));
        dir.write("model.est", uniformModel);
        // The first run has flat priors over the table's range. It supplies the retained
        // simulations and doubles as the check that such priors bring no warning.
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_EQ(r.out.find("outside the prior"), std::string::npos) << program << r.out;
        // Where the chain started before: the first retained simulation of
        // the first data set; and the range of the retained values.
        Table best = readTable(dir, "ABC_GLM_BestSimsParamStats_Obs0.txt");
        const double start = std::stod(best.at(1).at(1));
        double least = start, most = start;
        for (size_t i = 1; i < best.size(); ++i) {
            least = std::min(least, std::stod(best[i][1]));
            most = std::max(most, std::stod(best[i][1]));
        }
        Table sims = readTable(dir, "sims.txt");
        // The least and greatest t1 of the whole table, not just of the retained rows, because
        // these two span the unit scale of the chain's samples.
        double lowest = std::stod(sims.at(1).at(1)), highest = lowest;
        for (size_t i = 1; i < sims.size(); ++i) {
            lowest = std::min(lowest, std::stod(sims[i][1]));
            highest = std::max(highest, std::stod(sims[i][1]));
        }
        // Turns a value of t1 into the scale of mcmc.txt: the table's least value becomes 0 and
        // its greatest 1.
        auto unit = [&](double v) { return (v - lowest) / (highest - lowest); };

        // A prior a twentieth of the range of t1 wide, twice its width away
        // from that start and within the retained values.
        const double lo = start > 3.0 ? start - 0.9 : start + 0.6, hi = lo + 0.3;
        ASSERT_GE(lo, least);
        ASSERT_LE(hi, most);
        char prior[200];
        std::snprintf(prior, sizeof prior, "[PARAMETERS]\n0 t1 unif %.4f %.4f\n0 t2 unif -2 2\n", lo, hi);
        dir.write("model.est", prior);
        r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        auto rows = chainSamples(dir);
        ASSERT_EQ(rows.size(), 1000u);
        int moves = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            // The samples have six decimals, so one on the prior's limit may be written slightly
            // beyond it; the margin of 1e-6 allows for that.
            ASSERT_GE(rows[i][0], unit(lo) - 1e-6) << program << " sample " << i;
            ASSERT_LE(rows[i][0], unit(hi) + 1e-6) << program << " sample " << i;
            moves += i > 0 && rows[i] != rows[i - 1];
        }
        EXPECT_GT(moves, 100) << program;
        // Taken from the smoothed posterior, which can reach past the prior, so it gets a margin
        // of 0.1 that the raw samples above do not.
        double median = characteristic(readTable(dir, "ABC_GLM_PosteriorCharacteristics.txt"), "median")[0];
        EXPECT_GE(median, lo - 0.1) << program;
        EXPECT_LE(median, hi + 0.1) << program;
        // Smoothed with a tenth of the table's range, the posterior reaches
        // beyond the prior: said.
        EXPECT_NE(r.out.find("WARNING: The posterior of 't1', smoothed from the chain's samples, puts "),
                  std::string::npos)
            << program << r.out;
        EXPECT_NE(r.out.find(" % of its mass outside the prior of 't1' (from "), std::string::npos) << program << r.out;
        EXPECT_NE(r.out.find("), where the prior's density is 0: its characteristics reach beyond the prior (the "
                             "smoothing's bandwidth is a tenth of the table's range of 't1', from "),
                  std::string::npos)
            << program << r.out;

        // A prior of one value within the retained ones holds the chain
        // there.
        const double only = std::round((least + most) / 2.0 * 100.0) / 100.0;
        // The value was rounded to two decimals first, so %.2f writes the same number that unit()
        // is given below. Without the rounding the prior and the expected sample would differ.
        std::snprintf(prior, sizeof prior, "[PARAMETERS]\n0 t1 unif %.2f %.2f\n0 t2 unif -2 2\n", only, only);
        dir.write("model.est", prior);
        r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        for (const auto& row : chainSamples(dir)) ASSERT_NEAR(row[0], unit(only), 2e-6) << program;

        // A prior beyond every retained value leaves the chain nowhere to
        // start.
        dir.write("model.est", "[PARAMETERS]\n0 t1 unif 10 12\n0 t2 unif -2 2\n");
        // Emptied first because the earlier runs left their samples here. That it is still empty
        // afterwards shows that the refusal came before any sample was written.
        dir.write("mcmc.txt", "");
        r = dir.run(program, {"est.input"});
        EXPECT_EQ(r.status, 1) << program << r.out;
        EXPECT_NE(r.out.find("ERROR: The prior of 't1' in the model file 'model.est' admits none of the retained "
                             "simulations of any observed data set (from 10 to 12, while its retained values lie "
                             "from "),
                  std::string::npos)
            << program << r.out;
        EXPECT_NE(r.out.find("): the chain has nowhere to start!\n"), std::string::npos) << program << r.out;
        EXPECT_EQ(dir.read("mcmc.txt"), "") << program;
    }
}

// A prior whose limits are the table's least and greatest values holds the
// whole grid of the posterior files: the table holds them in single
// precision (0.3 as 0.30000001, 0.01 as 0.0099999998), which once put the
// grid's ends outside such a prior and warned of mass there.
TEST(KestruneReplicatesChain, APriorThatIsTheTablesRangeIsNotTakenForANarrowerOne) {
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    // Limits that a float cannot hold exactly, which is what sets the table's values slightly
    // apart from those of the model file.
    model.lo = {0.01, -2.0};
    model.hi = {0.3, 2.0};
    // Informative against the range of t1.
    for (auto& row : model.A) row[0] *= 20.0;
    // The table has to reach both limits of t1 for the prior to equal its range; the checks of the
    // first and last grid points below would fail if it did not.
    model.pinCorners = true;
    const char* const programs[] = {KESTRUNE_BIN, KESTRUNE_VARDO_BIN};
    for (const char* program : programs) {
        ScratchDir dir;
        dir.write("sims.txt", model.table(4000, 81));
        // Against the upper limit of t1, where the smoothing piles mass on
        // the grid's last point.
        dir.write("obs.obs", model.obsFile(model.replicates(4, {0.29, 0.2}, 9)));
        dir.write("est.input", chainInput("numRetained 400\n"));
        dir.write("model.est", "[PARAMETERS]\n0 t1 unif 0.01 0.3\n0 t2 unif -2 2\n");
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        Table est = readTable(dir, "ABC_GLM_PosteriorEstimates.txt");
        // Row 0 is the header, so row 1 and the last row are the ends of the grid. If they were
        // not the prior's limits as written, the missing warning below would prove nothing.
        ASSERT_EQ(est.at(1).at(1), "0.01") << program;
        ASSERT_EQ(est.back().at(1), "0.3") << program;
        EXPECT_EQ(r.out.find("outside the prior"), std::string::npos) << program << r.out;

        // A prior a grid step narrower at the top is still warned of.
        dir.write("model.est", "[PARAMETERS]\n0 t1 unif 0.01 0.297\n0 t2 unif -2 2\n");
        // The same table with a prior that ends at 0.297, so the last grid point at 0.3 lies truly
        // outside. This shows that the allowance for rounding has not silenced the warning
        // altogether.
        r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_NE(r.out.find(" % of its mass outside the prior of 't1' (from 0.01 to 0.297)"), std::string::npos)
            << program << r.out;
    }
}

// Three replicates against a small table, for the chain's files and
// messages.
class KestruneReplicatesChainFiles : public KestruneReplicateFiles {
protected:
    // The base goes first, as it writes the table and the observed data. The model file lists t2
    // before t1 with an unrelated n between them, so the priors must be matched to the table's
    // parameters by name and not by position.
    void SetUp() override {
        KestruneReplicateFiles::SetUp();
        dir.write("model.est", "[PARAMETERS]\n0 t2 unif -2 2\n1 n unif 1 50\n0 t1 unif 0 6\n");
    }
    // Writes the same est.input as run() of the base, so the two can alternate in one test and the
    // latest call decides which estimation runs.
    ProgramResult runChain(const std::string& extra) {
        dir.write("est.input", chainInput("outputPrefix run_\nnumRetained 100\n" + extra));
        return dir.run(KESTRUNE_BIN, {"est.input"});
    }
};

TEST_F(KestruneReplicatesChainFiles, LogFilesAndPrefix) {
    ProgramResult r = runChain("writeRetained 1\n");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* line :
         {"- Performing an MCMC estimation based on independent replicates.\n",
          "Independant Realizations MCMC Estimation:\n-----------------------------------------\n",
          "Make Rejection in each data set....", "Performing local linear regression in each data set... done!\n",
          "Prepare the data sets for the MCMC run... done!\n", "- Performing an MCMC with 10000 steps ... (0%)",
          "\r- Performing an MCMC with 10000 steps ... (99%)\r- Performing an MCMC with 10000 steps ... done in ",
          "min!    \n   - calculating posterior densities for 2 parameters ... done!\n", "\nFinished estimations!\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    // The progress stops at 99 % and is then overwritten by the "done" text, as the strings with
    // carriage returns above show.
    EXPECT_EQ(r.out.find("(100%)"), std::string::npos);
    EXPECT_EQ(r.out.find("The following parameters were not used"), std::string::npos) << r.out;
    // The prefix names the posterior and retained files, not the chain's.
    EXPECT_TRUE(dir.exists("mcmc.txt"));
    EXPECT_FALSE(dir.exists("run_mcmc.txt"));
    // The columns follow the order of the simulation table, t1 before t2, although the model file
    // names t2 first.
    EXPECT_EQ(header(dir, "run_PosteriorEstimates.txt"), "number\tt1\tdensity\tt2\tdensity");
    EXPECT_EQ(readTable(dir, "run_PosteriorCharacteristics.txt").size(), 20u);
    for (int z = 0; z < 3; ++z) {
        Table best = readTable(dir, "run_BestSimsParamStats_Obs" + std::to_string(z) + ".txt");
        // The header and the 100 retained simulations. The chain rejects for each data set on its
        // own, so each has its file, where the summed-distance estimation writes a single one.
        EXPECT_EQ(best.size(), 101u) << z;
    }
    EXPECT_FALSE(dir.exists("run_PosteriorEstimates_Obs0.txt"));
}

TEST_F(KestruneReplicatesChainFiles, AFixedSeedReproducesEveryFile) {
    const std::vector<std::string> files = {"mcmc.txt",
                                            "run_PosteriorEstimates.txt",
                                            "run_PosteriorCharacteristics.txt",
                                            "run_marginalDensity.txt",
                                            "run_L1DistancePriorPosterior.txt",
                                            "run_BestSimsParamStats_Obs0.txt",
                                            "run_BestSimsParamStats_Obs2.txt"};
    // Runs the chain and reads the files at once, because the next call overwrites them under the
    // same names. The contents come back in the order of files.
    auto outputs = [&](const std::string& seed) {
        ProgramResult r = runChain("writeRetained 1\nfixedSeed " + seed + "\n");
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> contents;
        for (const std::string& f : files) contents.push_back(dir.read(f));
        return contents;
    };
    std::vector<std::string> first = outputs("4"), second = outputs("4"), other = outputs("5");
    for (size_t i = 0; i < files.size(); ++i) {
        // Two empty files would compare as equal, so each must hold something. The marginal
        // densities are exempt, since the chain leaves that file empty.
        EXPECT_FALSE(first[i].empty() && files[i] != "run_marginalDensity.txt") << files[i];
        EXPECT_EQ(first[i], second[i]) << files[i];
    }
    // Shows that the seed does reach the chain; without this, a program that ignored the seed
    // would pass the comparisons above.
    EXPECT_NE(first[0], other[0]);

    // The summed-distance estimation draws no random numbers at all.
    ProgramResult a = run("writeRetained 1\nnumRetained 100\nfixedSeed 4\n");
    ASSERT_EQ(a.status, 0) << a.out;
    std::vector<std::string> names = {"run_PosteriorEstimates.txt", "run_PosteriorCharacteristics.txt",
                                      "run_marginalDensity.txt", "run_TruncatedPrior.txt",
                                      "run_BestSimsParamStats.txt"};
    std::vector<std::string> once;
    // Kept in memory because the second run writes to the same names.
    for (const std::string& f : names) once.push_back(dir.read(f));
    ProgramResult b = run("writeRetained 1\nnumRetained 100\nfixedSeed 5\n");
    ASSERT_EQ(b.status, 0) << b.out;
    // The seeds differ here, 4 and 5, yet the files must be identical, which is the reverse of
    // what is asked of the chain.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(dir.read(names[i]), once[i]) << names[i];
}

TEST_F(KestruneReplicatesChainFiles, RunErrors) {
    struct Case {
        std::string model, extra, message;
    } cases[] = {
        {"[PARAMETERS]\n0 t1 unif 0 6\n", "", "No prior distribution defined for parameter 't2')!"},
        // A complex parameter has no prior of its own for the chain to move.
        {"[PARAMETERS]\n0 t1 unif 0 6\n0 u unif 0 1\n[COMPLEX PARAMETERS]\n0 t2 = u * 4\n", "",
         "No prior distribution defined for parameter 't2')!"},
        {"[PARAMETERS]\n0 t1 unif 0 6\n0 t2 unif -2 2\n", "estName missing.est\n",
         "The .est file 'missing.est' could not be opened!"},
        {"[PARAMETERS]\n0 t1 unif 0 6\n0 t2 unif -2 2\n", "tolerance 0.01\n",
         "Given the current specified tolerance / numRetained, less than 10 (only 0)simulation are retained!"},
    };
    for (const Case& c : cases) {
        // Replaces the model file of the fixture for each case, so no case depends on the one
        // before it.
        dir.write("model.est", c.model);
        ProgramResult r = runChain(c.extra);
        EXPECT_EQ(r.status, 1) << c.extra;
        EXPECT_NE(r.out.find("\nERROR: " + c.message + "\n"), std::string::npos) << c.extra << r.out;
    }
    // Written out by hand because chainInput always sets estName, the very key that has to be
    // absent here.
    dir.write("est.input", "estimationType independantMeasuresMCMC\nobsName obs.obs\nsimName sims.txt\nparams 2-3\n"
                           "maxReadSims 1000\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    EXPECT_NE(r.out.find("\nERROR: The parameter 'estName' is not defined in the inputfile!\n"), std::string::npos)
        << r.out;
    // Every run of this test stops before the chain begins, so none of them may have created the
    // file.
    EXPECT_FALSE(dir.exists("mcmc.txt"));
}

}  // namespace
