// kestrune's estimations from independent replicates, run as a program on
// generated tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/table_files.h"

namespace {

// Statistics s = c (A theta + unit normal noise), theta uniform on a box.
struct ReplicateModel {
    double A[3][2] = {{1.0, 0.5}, {1.0, -1.0}, {0.0, 2.0}};
    double lo[2] = {0.0, -2.0}, hi[2] = {6.0, 2.0};
    double c = 1.0;

    void statistics(const double t[2], std::normal_distribution<double>& noise, std::mt19937_64& rng,
                    double s[3]) const {
        for (int k = 0; k < 3; ++k) s[k] = c * (A[k][0] * t[0] + A[k][1] * t[1] + noise(rng));
    }
    std::string table(int n, unsigned seed) const {
        std::mt19937_64 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::string out = "Sim\tt1\tt2\ts1\ts2\ts3\n";
        char line[200];
        for (int i = 0; i < n; ++i) {
            double t[2], s[3];
            for (int p = 0; p < 2; ++p) t[p] = lo[p] + (hi[p] - lo[p]) * u(rng);
            statistics(t, noise, rng, s);
            std::snprintf(line, sizeof line, "%d\t%.7g\t%.7g\t%.7g\t%.7g\t%.7g\n", i + 1, t[0], t[1], s[0], s[1], s[2]);
            out += line;
        }
        return out;
    }
    // R replicates of one parameter vector, rounded as they are written.
    std::vector<std::vector<double>> replicates(int R, const double t[2], unsigned seed) const {
        std::mt19937_64 rng(seed);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<std::vector<double>> out;
        char text[40];
        for (int z = 0; z < R; ++z) {
            double s[3];
            statistics(t, noise, rng, s);
            std::vector<double> row;
            for (double v : s) {
                std::snprintf(text, sizeof text, "%.7g", v);
                row.push_back(std::stod(text));
            }
            out.push_back(row);
        }
        return out;
    }
    static std::string obsFile(const std::vector<std::vector<double>>& reps) {
        std::string out = "s1\ts2\ts3\n";
        char text[40];
        for (const auto& row : reps) {
            for (size_t k = 0; k < row.size(); ++k) {
                std::snprintf(text, sizeof text, "%.7g", row[k]);
                out += (k ? "\t" : "") + std::string(text);
            }
            out += "\n";
        }
        return out;
    }
};

// Exact posterior given all replicates under a flat prior, far from the
// box's edges: normal with precision R A'A and mean (A'A)^-1 A' mean(s) / c.
// The logarithm of the replicates' joint density is that of the likelihood
// integrated over the box, divided by the box's volume.
struct ExactReplicatePosterior {
    double mean[2], sd[2], logMarginalDensity;

    ExactReplicatePosterior(const ReplicateModel& m, const std::vector<std::vector<double>>& reps) {
        const int R = static_cast<int>(reps.size());
        double P[2][2] = {{0, 0}, {0, 0}}, b[2] = {0, 0};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) P[i][j] += m.A[k][i] * m.A[k][j];
        for (const auto& s : reps)
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 2; ++i) b[i] += m.A[k][i] * s[k] / m.c / R;
        double det = P[0][0] * P[1][1] - P[0][1] * P[1][0];
        double cov[2][2] = {{P[1][1] / det, -P[0][1] / det}, {-P[1][0] / det, P[0][0] / det}};
        for (int i = 0; i < 2; ++i) {
            mean[i] = cov[i][0] * b[0] + cov[i][1] * b[1];
            sd[i] = std::sqrt(cov[i][i] / R);
        }
        double rss = 0.0;
        for (const auto& s : reps)
            for (int k = 0; k < 3; ++k) {
                double r = s[k] / m.c - m.A[k][0] * mean[0] - m.A[k][1] * mean[1];
                rss += r * r;
            }
        double volume = (m.hi[0] - m.lo[0]) * (m.hi[1] - m.lo[1]);
        logMarginalDensity = -0.5 * 3 * R * std::log(2 * M_PI * m.c * m.c) - 0.5 * rss + std::log(2 * M_PI) -
                             0.5 * std::log(det * R * R) - std::log(volume) + std::log(massInBox(m, P, R));
    }

    // The share of the posterior normal that lies within the box, by the
    // midpoint rule.
    double massInBox(const ReplicateModel& m, const double P[2][2], int R) const {
        const int cells = 400;
        double h[2] = {(m.hi[0] - m.lo[0]) / cells, (m.hi[1] - m.lo[1]) / cells};
        double det = R * R * (P[0][0] * P[1][1] - P[0][1] * P[1][0]);
        double mass = 0.0;
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                double d0 = m.lo[0] + (i + 0.5) * h[0] - mean[0], d1 = m.lo[1] + (j + 0.5) * h[1] - mean[1];
                double form = R * (P[0][0] * d0 * d0 + 2 * P[0][1] * d0 * d1 + P[1][1] * d1 * d1);
                mass += std::exp(-0.5 * form);
            }
        return mass * h[0] * h[1] * std::sqrt(det) / (2 * M_PI);
    }
};

const double trueTheta[2] = {3.0, 0.2};

std::string replicatesInput(const std::string& extra) {
    return "estimationType independantReplicates\nobsName obs.obs\nsimName sims.txt\nparams 2-3\n"
           "maxReadSims 1000000\n" +
           extra;
}

TEST(KestruneReplicates, JointPosteriorOfTheReplicatesMatchesTheExactOne) {
    ScratchDir dir;
    ReplicateModel model;
    dir.write("sims.txt", model.table(40000, 77));
    auto reps = model.replicates(4, trueTheta, 5);
    dir.write("obs.obs", ReplicateModel::obsFile(reps));
    dir.write("est.input", replicatesInput("posteriorDensityPoints 150\ndiracPeakWidth 0.0001\n"));
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    ExactReplicatePosterior exact(model, reps);

    Table est = readTable(dir, "ABC_GLM_PosteriorEstimates.txt");
    Table ch = readTable(dir, "ABC_GLM_PosteriorCharacteristics.txt");
    ASSERT_EQ(est.size(), 151u);
    for (int p = 0; p < 2; ++p) {
        // About 400 simulations fall within one standard deviation of the
        // mean: Monte-Carlo errors of some 5 % of a standard deviation.
        double sd = exact.sd[p];
        DensityMoments moments = densityMoments(est, p);
        EXPECT_NEAR(moments.area, 1.0, 1e-3) << p;
        EXPECT_NEAR(moments.mean, exact.mean[p], 0.15 * sd) << p;
        EXPECT_NEAR(moments.sd, sd, 0.1 * sd) << p;
        EXPECT_NEAR(characteristic(ch, "mean")[p], exact.mean[p], 0.15 * sd) << p;
        EXPECT_NEAR(characteristic(ch, "median")[p], exact.mean[p], 0.15 * sd) << p;
    }
    // Each replicate alone and all of them together.
    Table md = readTable(dir, "ABC_GLM_marginalDensity.txt");
    ASSERT_EQ(md.size(), 5u);
    for (int z = 0; z < 4; ++z) {
        EXPECT_EQ(md[z][0], std::to_string(z));
        ExactReplicatePosterior one(model, {reps[z]});
        EXPECT_NEAR(std::log(std::stod(md[z][1])), one.logMarginalDensity, 0.05) << z;
    }
    EXPECT_EQ(md[4][0], "wholeDataSet");
    EXPECT_NEAR(std::log(std::stod(md[4][1])), exact.logMarginalDensity, 0.1);
    EXPECT_FALSE(dir.exists("ABC_GLM_PosteriorEstimates_Obs0.txt"));
}

TEST(KestruneReplicates, WholeDataSetDensityStaysFiniteForManyReplicatesOfWideStatistics) {
    // Ten replicates of three statistics with a variance of 10^4 each: the
    // normalising constant is about 10^71, beyond single precision.
    ScratchDir dir;
    ReplicateModel model;
    model.c = 100.0;
    dir.write("sims.txt", model.table(20000, 78));
    auto reps = model.replicates(10, trueTheta, 6);
    dir.write("obs.obs", ReplicateModel::obsFile(reps));
    dir.write("est.input", replicatesInput("diracPeakWidth 0.00001\n"));
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    Table md = readTable(dir, "ABC_GLM_marginalDensity.txt");
    ASSERT_EQ(md.size(), 11u);
    ASSERT_EQ(md[10][0], "wholeDataSet");
    double whole = std::stod(md[10][1]);
    ASSERT_TRUE(std::isfinite(whole) && whole > 0.0) << md[10][1];
    // Some 80 simulations lie within a standard deviation of the mean.
    EXPECT_NEAR(std::log(whole), ExactReplicatePosterior(model, reps).logMarginalDensity, 0.15);
    for (int z = 0; z < 10; ++z)
        EXPECT_NEAR(std::log(std::stod(md[z][1])), ExactReplicatePosterior(model, {reps[z]}).logMarginalDensity, 0.05)
            << z;
}

TEST(KestruneReplicates, OneReplicateGivesTheStandardPosterior) {
    ScratchDir dir;
    ReplicateModel model;
    dir.write("sims.txt", model.table(3000, 79));
    dir.write("obs.obs", ReplicateModel::obsFile(model.replicates(1, trueTheta, 7)));
    const std::string settings = "numRetained 500\nstandardizeStats 1\noutputPrefix ";
    dir.write("std.input", replicatesInput(settings + "std_\nestimationType standard\n"));
    dir.write("rep.input", replicatesInput(settings + "rep_\n"));
    ASSERT_EQ(dir.run(KESTRUNE_BIN, {"std.input"}).status, 0);
    ProgramResult r = dir.run(KESTRUNE_BIN, {"rep.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("rep_PosteriorEstimates.txt"), dir.read("std_PosteriorEstimates_Obs0.txt"));
    EXPECT_EQ(dir.read("rep_PosteriorCharacteristics.txt"), dir.read("std_PosteriorCharacteristics_Obs0.txt"));
    Table md = readTable(dir, "std_marginalDensity.txt");
    ASSERT_EQ(md.size(), 1u);
    EXPECT_EQ(dir.read("rep_marginalDensity.txt"), "0\t" + md[0][1] + "\nwholeDataSet\t" + md[0][1] + "\n");
}

// Three replicates against a small table.
class KestruneReplicateFiles : public testing::Test {
protected:
    ScratchDir dir;
    ReplicateModel model;
    std::vector<std::vector<double>> reps;
    Table sims;

    void SetUp() override {
        dir.write("sims.txt", model.table(600, 80));
        sims = readTable(dir, "sims.txt");
        reps = model.replicates(3, trueTheta, 8);
        dir.write("obs.obs", ReplicateModel::obsFile(reps));
    }
    ProgramResult run(const std::string& extra) {
        dir.write("est.input", replicatesInput("outputPrefix run_\nposteriorDensityPoints 40\n" + extra));
        return dir.run(KESTRUNE_BIN, {"est.input"});
    }
    // The summed squared distance of simulation row i (from 1) to the
    // replicates, over the statistics of the given columns.
    double summedDistance(size_t i, const std::vector<int>& columns) const {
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
    for (size_t i = 1; i < sims.size(); ++i) distances.push_back(summedDistance(i, {3, 4, 5}));
    std::vector<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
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
    for (size_t i = 0; i < distances.size(); ++i)
        if (distances[i] <= tolerance * (1 - 1e-5)) expected.push_back(static_cast<int>(i) + 1);
    ASSERT_GE(best.size(), expected.size() + 1);
    ASSERT_LE(best.size(), expected.size() + 2);
    for (size_t j = 1; j < best.size(); ++j) {
        int sim = std::stoi(best[j][0]);
        if (j <= expected.size()) {
            EXPECT_EQ(sim, expected[j - 1]);
        }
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
        std::snprintf(text, sizeof text, "\t%f\t(p-value %f)\n", std::stod(md[z][1]), p);
        EXPECT_NE(r.out.find("        - Obs_" + std::to_string(z) + text), std::string::npos) << text << r.out;
    }
    ASSERT_EQ(md[3].size(), 2u);
    EXPECT_EQ(md[3][0], "wholeDataSet");
    std::snprintf(text, sizeof text, "        - whole data set\t%f\n", std::stod(md[3][1]));
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   - marginal density: \n        - Obs_0\t"), std::string::npos);

    for (const char* name : {"run_PosteriorEstimates.txt", "run_TruncatedPrior.txt"}) {
        EXPECT_EQ(header(dir, name), "number\tt1\tdensity\tt2\tdensity") << name;
        EXPECT_EQ(readTable(dir, name).size(), 41u) << name;
    }
    EXPECT_EQ(readTable(dir, "run_PosteriorCharacteristics.txt").size(), 20u);
    EXPECT_EQ(dir.read("run_L1DistancePriorPosterior.txt"), "\tt1\tt2\n");
    EXPECT_FALSE(dir.exists("run_PosteriorEstimates_Obs0.txt"));
    EXPECT_FALSE(dir.exists("run_BestSimsParamStats_Obs0.txt"));
}

TEST_F(KestruneReplicateFiles, DistancesFromASecondPairOfFilesAreSummedUnstandardized) {
    // The distance file holds s3 only; with standardizeStats it stays on its
    // own scale, so the retained simulations are the 50 nearest in summed
    // squared distance of s3.
    std::string dsims = "Sim\ts3\n";
    for (size_t i = 1; i < sims.size(); ++i) dsims += sims[i][0] + "\t" + sims[i][5] + "\n";
    dir.write("dsims.txt", dsims);
    std::string dobs = "s3\n";
    for (const auto& s : reps) dobs += std::to_string(s[2]) + "\n";
    dir.write("dobs.obs", dobs);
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
        EXPECT_LE(distances[sim - 1], sorted[49] * (1 + 1e-5)) << sim;
        EXPECT_NEAR(std::stod(best[j][1]), distances[sim - 1], 1e-4 * distances[sim - 1] + 1e-4);
    }
}

TEST_F(KestruneReplicateFiles, RunErrors) {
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
        EXPECT_NE(r.out.find("\n" + c.message + "\n"), std::string::npos) << c.extra << r.out;
    }
    // A statistic constant among the retained simulations ends the run
    // rather than skipping a data set.
    std::string constant = "Sim\tt1\tt2\ts1\ts2\ts3\n";
    for (size_t i = 1; i < sims.size(); ++i)
        constant += sims[i][0] + "\t" + sims[i][1] + "\t" + sims[i][2] + "\t" + sims[i][3] + "\t" + sims[i][4] +
                    "\t1\n";
    dir.write("sims.txt", constant);
    ProgramResult r = run("");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nERROR: The statistic 's3' is monomorphic among the retained simulations\n"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(dir.exists("run_PosteriorEstimates.txt"));
}

}  // namespace
