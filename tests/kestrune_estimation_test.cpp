// kestrune's standard estimation, run as a program on generated tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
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
using test_support::Table;
using test_support::readTable;
using test_support::header;
using test_support::characteristic;
using test_support::DensityMoments;
using test_support::densityMoments;

// Exact posterior under a flat prior, far from the box's edges: normal with
// precision A'A and mean (A'A)^-1 A's; the marginal density of s is the
// likelihood integrated over the box, divided by the box's volume.
struct ExactPosterior {
    // Both arrays are indexed by parameter, 0 and 1, in the order of the table's parameter
    // columns, so they can be compared directly with the values of the output files.
    double mean[2], sd[2], marginalDensity;

    // Solves the normal equations in closed form. It assumes independent noise of variance 1 on
    // the three statistics, since no noise variance appears in the precision, and it needs columns
    // of A that are not proportional: otherwise det is 0 and the inverse does not exist.
    ExactPosterior(const LinearGaussianModel& m, const double s[3]) {
        double P[2][2] = {{0, 0}, {0, 0}}, b[2] = {0, 0};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 2; ++i) {
                b[i] += m.A[k][i] * s[k];
                for (int j = 0; j < 2; ++j) P[i][j] += m.A[k][i] * m.A[k][j];
            }
        double det = P[0][0] * P[1][1] - P[0][1] * P[1][0];
        // The inverse of a 2 x 2 matrix: swap the diagonal, negate the off-diagonal, divide by the
        // determinant. The square roots of its diagonal are the marginal standard deviations,
        // which already allow for the correlation between the parameters.
        double cov[2][2] = {{P[1][1] / det, -P[0][1] / det}, {-P[1][0] / det, P[0][0] / det}};
        for (int i = 0; i < 2; ++i) {
            mean[i] = cov[i][0] * b[0] + cov[i][1] * b[1];
            sd[i] = std::sqrt(cov[i][i]);
        }
        // The sum of squares left at the posterior mean, which under a flat prior is also the
        // least-squares fit. It is the part of the exponent that does not depend on the
        // parameters, so it comes out of the integral below.
        double residual = 0.0;
        for (int k = 0; k < 3; ++k) {
            double r = s[k] - m.A[k][0] * mean[0] - m.A[k][1] * mean[1];
            residual += r * r;
        }
        double volume = (m.hi[0] - m.lo[0]) * (m.hi[1] - m.lo[1]);
        // The likelihood of three statistics carries (2 pi)^(-3/2), and integrating the Gaussian
        // over two parameters gives 2 pi / sqrt(det). Their product leaves (2 pi)^(-1/2) /
        // sqrt(det). The integral runs over the whole plane, which equals the box only while the
        // posterior's tails stay inside it.
        marginalDensity = std::exp(-0.5 * residual) / std::sqrt(2.0 * M_PI) / std::sqrt(det) / volume;
    }
};

TEST(KestruneEstimation, LinearGaussianPosteriorMatchesTheExactOne) {
    ScratchDir dir;
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    dir.write("sims.txt", model.table(40000, 20260101));
    // The same three numbers are written to obs.obs as text. Change both together, or the exact
    // posterior is computed for other data than the program sees.
    const double s[3] = {3.3, 2.6, 0.6};
    dir.write("obs.obs", "s1\ts2\ts3\n3.3\t2.6\t0.6\n");
    // Columns in params count from 1 and column 1 is the simulation number, so 2-3 are the two
    // parameters. Neither numRetained nor tolerance is given, and maxReadSims lies above 40000, so
    // rejection does not widen the posterior that is compared with the exact one.
    dir.write("est.input",
              "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2-3\nmaxReadSims 1000000\n"
              "posteriorDensityPoints 150\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    // A fatal check, because after a failed run the output files read below may not exist.
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_NE(r.out.find("   - using all 40000 simulations for the estimation (no rejection)."), std::string::npos);
    ExactPosterior exact(model, s);

    Table ch = readTable(dir, "ABC_GLM_PosteriorCharacteristics_Obs0.txt");
    Table est = readTable(dir, "ABC_GLM_PosteriorEstimates_Obs0.txt");
    // One header row and the 150 points of posteriorDensityPoints.
    ASSERT_EQ(est.size(), 151u);
    for (int p = 0; p < 2; ++p) {
        double sd = exact.sd[p];
        // Moments taken from the written density curve check the grid itself. The characteristics
        // file is checked separately below, so an error in only one of the two outputs still
        // shows.
        DensityMoments moments = densityMoments(est, p);
        EXPECT_NEAR(moments.area, 1.0, 1e-3) << p;
        double fileMean = moments.mean, fileSd = moments.sd;
        EXPECT_NEAR(fileMean, exact.mean[p], 0.1 * sd) << p;
        EXPECT_NEAR(fileSd, sd, 0.05 * sd) << p;
        EXPECT_NEAR(characteristic(ch, "mean")[p], exact.mean[p], 0.1 * sd) << p;
        EXPECT_NEAR(characteristic(ch, "median")[p], exact.mean[p], 0.1 * sd) << p;
        // The mode gets a wider margin because a normal density is flat at its top: 0.25 sd away
        // from the peak it is still exp(-0.03125), about 97 % of the maximum, so a small error in
        // the curve moves the mode a long way.
        EXPECT_NEAR(characteristic(ch, "mode")[p], exact.mean[p], 0.25 * sd) << p;
        // For a symmetric density with one peak the central 95 % interval and the shortest one
        // coincide, at 1.959964 sd on either side of the mean, so both kinds share one expected
        // value.
        for (const char* kind : {"quantile_95", "HPD_95"}) {
            EXPECT_NEAR(characteristic(ch, std::string(kind) + "_lower_bound")[p], exact.mean[p] - 1.959964 * sd,
                        0.15 * sd)
                << kind << p;
            EXPECT_NEAR(characteristic(ch, std::string(kind) + "_upper_bound")[p], exact.mean[p] + 1.959964 * sd,
                        0.15 * sd)
                << kind << p;
        }
    }
    Table md = readTable(dir, "ABC_GLM_marginalDensity.txt");
    ASSERT_EQ(md.size(), 1u);
    // This file has no header line. Its row holds the data set's number and the density; a third
    // column, the p-value, appears when obsPValue is set, as in the test of the output files.
    ASSERT_EQ(md[0].size(), 2u);
    EXPECT_EQ(md[0][0], "0");
    // Compared as a ratio, so that the 5 % margin is relative whatever the size of the density.
    EXPECT_NEAR(std::stod(md[0][1]) / exact.marginalDensity, 1.0, 0.05);
}

// A small table of three parameters and two statistics for the file layouts.
std::string smallTable(int n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    // Counted from 1, a, b and c are columns 2 to 4, x and y are 5 and 6, and Distance is 7. The
    // params settings and expected messages of the tests below depend on these positions.
    std::string out = "Sim\ta\tb\tc\tx\ty\tDistance\n";
    char line[200];
    for (int i = 0; i < n; ++i) {
        double a = 10 * u(rng), b = 5 * u(rng), c = u(rng);
        // With a = 4, b = 2 and c = 0.5, x scatters around 6 and y around 0.5. The last column is
        // 0 in each row: MonomorphicStatisticSkipsTheDataSet needs a column that does not vary.
        std::snprintf(line, sizeof line, "%d\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\t0\n", i + 1, a, b, c,
                      a + b + noise(rng), a - 2 * b + c + noise(rng));
        out += line;
    }
    return out;
}

// Settings shared by the fixture's tests: 100 of the 400 simulations are retained, and params 2-4
// selects a, b and c.
const std::string smallInput =
    "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2-4\nmaxReadSims 100000\n"
    "numRetained 100\nposteriorDensityPoints 50\noutputPrefix run_\n";

class KestruneEstimationFiles : public testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        dir.write("sims.txt", smallTable(400));
        // Two data sets, with y before x although the table has x first: statistics are matched by
        // name, and outputs follow this file's order. In true.txt the parameters are likewise
        // reordered and b is left out, so a mix-up of positions would show in the headers.
        dir.write("obs.obs", "y\tx\n-2\t6\n1\t4\n");
        dir.write("true.txt", "c\ta\n0.5\t3.2\n0.5\t2.8\n");
    }
    ProgramResult run(const std::string& extra) {
        // The extra lines come last because a later line replaces an earlier one with the same
        // key. That is how a test can ask for numRetained 20 although the shared settings say 100.
        dir.write("est.input", smallInput + extra);
        return dir.run(KESTRUNE_BIN, {"est.input"});
    }
};

TEST_F(KestruneEstimationFiles, EveryOutputFileWithItsNameHeaderAndColumns) {
    // jointPosteriors takes table columns, but the file names use parameter numbers: columns 2 and
    // 4 are parameters 1 and 3, hence the tag 1_3.
    ProgramResult r = run(
        "trueParamName true.txt\njointPosteriors 2,4\njointPosteriorDensityPoints 5\njointSamples 10\n"
        "writeRetained 1\nobsPValue 20\nretainedValidation 3\nrandomValidation 4\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // The program lists settings it did not use. Without that list, the options given here were
    // all recognised and took effect.
    EXPECT_EQ(r.out.find("The following parameters were not used"), std::string::npos) << r.out;
    const std::string pe = "number\ta\tdensity\tb\tdensity\tc\tdensity";
    for (const char* obs : {"_Obs0", "_Obs1"}) {
        std::string tag = obs;
        EXPECT_EQ(header(dir, "run_PosteriorEstimates" + tag + ".txt"), pe);
        EXPECT_EQ(readTable(dir, "run_PosteriorEstimates" + tag + ".txt").size(), 51u);
        EXPECT_EQ(header(dir, "run_TruncatedPrior" + tag + ".txt"), pe);
        Table ch = readTable(dir, "run_PosteriorCharacteristics" + tag + ".txt");
        // The header, then mode, mean and median, then a lower and an upper bound at four levels
        // for quantiles and for HPD: 1 + 3 + 8 + 8 = 20.
        ASSERT_EQ(ch.size(), 20u);
        std::vector<std::string> labels;
        for (const auto& row : ch) {
            labels.push_back(row[0]);
            EXPECT_EQ(row.size(), 4u);
        }
        EXPECT_EQ(labels, (std::vector<std::string>{
                              "what", "mode", "mean", "median", "quantile_50_lower_bound", "quantile_50_upper_bound",
                              "quantile_90_lower_bound", "quantile_90_upper_bound", "quantile_95_lower_bound",
                              "quantile_95_upper_bound", "quantile_99_lower_bound", "quantile_99_upper_bound",
                              "HPD_50_lower_bound", "HPD_50_upper_bound", "HPD_90_lower_bound", "HPD_90_upper_bound",
                              "HPD_95_lower_bound", "HPD_95_upper_bound", "HPD_99_lower_bound", "HPD_99_upper_bound"}));
        EXPECT_EQ(ch[0], (std::vector<std::string>{"what", "a", "b", "c"}));
        Table best = readTable(dir, "run_BestSimsParamStats" + tag + ".txt");
        EXPECT_EQ(best[0], (std::vector<std::string>{"Sim_num", "Dist", "a", "b", "c", "y", "x"}));
        EXPECT_EQ(best.size(), 101u);
        Table joint = readTable(dir, "run_jointPosterior_1_3" + tag + ".txt");
        EXPECT_EQ(joint[0], (std::vector<std::string>{"number", "a", "c", "density", "HPD"}));
        // A grid of 5 x 5 positions and the header. Positions are numbered from 0, so the last row
        // is number 24.
        EXPECT_EQ(joint.size(), 26u);
        EXPECT_EQ(joint[25][0], "24");
        Table samples = readTable(dir, "run_jointPosteriorSamples_1_3" + tag + ".txt");
        EXPECT_EQ(samples[0], (std::vector<std::string>{"number", "a", "c"}));
        EXPECT_EQ(samples.size(), 11u);
        EXPECT_EQ(samples[10][0], "9");
        Table val = readTable(dir, "run_RetainedValidation" + tag + ".txt");
        // Two leading columns and three for each of the three parameters make 11, the width that
        // the random validation file must have too.
        EXPECT_EQ(val[0], (std::vector<std::string>{"number", "marginalDensity", "a", "Quantile", "HPDI", "b",
                                                    "Quantile", "HPDI", "c", "Quantile", "HPDI"}));
        EXPECT_EQ(val.size(), 4u);
    }
    // Random validation does not depend on an observed data set, so there is one file without an
    // Obs tag: a header and 4 rows.
    Table rnd = readTable(dir, "run_RandomValidation.txt");
    EXPECT_EQ(rnd.size(), 5u);
    EXPECT_EQ(rnd[1].size(), 11u);
    Table md = readTable(dir, "run_marginalDensity.txt");
    ASSERT_EQ(md.size(), 2u);
    EXPECT_EQ(md[1][0], "1");
    EXPECT_EQ(md[1].size(), 3u);
    double p = std::stod(md[1][2]);
    EXPECT_GE(p, 0.0);
    EXPECT_LE(p, 1.0);
    Table l1 = readTable(dir, "run_L1DistancePriorPosterior.txt");
    ASSERT_EQ(l1.size(), 3u);
    EXPECT_EQ(l1[0], (std::vector<std::string>{"", "a", "b", "c"}));
    EXPECT_EQ(l1[2][0], "Obs1");
    // These tables have columns only for parameters with a known true value, in the order of
    // true.txt: c, then a.
    for (const char* f : {"run_quantilesOfTrueParameters.txt", "run_accuracyMeasuresRRMISE.txt",
                          "run_accuracyMeasuresREMODE.txt", "run_accuracyMeasuresREMEAN.txt",
                          "run_accuracyMeasuresREMEDIAN.txt"}) {
        Table t = readTable(dir, f);
        ASSERT_EQ(t.size(), 3u) << f;
        EXPECT_EQ(t[0], (std::vector<std::string>{"observedSet", "c", "a"})) << f;
        EXPECT_EQ(t[2][0], "1") << f;
    }
    Table hdi = readTable(dir, "run_jointPosteriorHDIOfTrueParameters.txt");
    EXPECT_EQ(hdi[0], (std::vector<std::string>{"observedSet", "1_3"}));
    EXPECT_EQ(hdi.size(), 3u);
}

TEST_F(KestruneEstimationFiles, ChainSamplesFillTheJointGridBeforeItIsRead) {
    ProgramResult r = run(
        "trueParamName true.txt\njointPosteriors 2,4\njointPosteriorDensityPoints 6\njointSamples 200\n"
        "sampleMCMC 1\nsampleMCMCSampling 3\nsampleMCMCBurnin 50\nsampleMCMCStart marginal\nsampleMCMCRangeProp 1\n"
        "jointPosteriorDensityFromMCMC 1\n");
    ASSERT_EQ(r.status, 0) << r.out;
    Table samples = readTable(dir, "run_jointPosteriorSamples_1_3_Obs0.txt");
    ASSERT_EQ(samples.size(), 201u);
    EXPECT_EQ(samples[1][0], "0");
    // Sample numbers are chain steps after the burn-in. With every third step kept they run 0, 3,
    // 6 up to 199 * 3 = 597, and the 50 burn-in steps do not shift them.
    EXPECT_EQ(samples[2][0], "3");
    EXPECT_EQ(samples[200][0], "597");
    Table joint = readTable(dir, "run_jointPosterior_1_3_Obs0.txt");
    double total = 0;
    for (size_t i = 1; i < joint.size(); ++i) total += std::stod(joint[i][3]);
    EXPECT_GT(total, 0.0);
    // The true point's level rests on the counted samples, not on an empty
    // grid (which gives every unit the level 0).
    Table hdi = readTable(dir, "run_jointPosteriorHDIOfTrueParameters.txt");
    double level = std::stod(hdi[1][1]);
    EXPECT_GT(level, 0.0);
    EXPECT_LT(level, 1.0);
    double highest = 0;
    for (size_t i = 1; i < joint.size(); ++i) highest = std::max(highest, std::stod(joint[i][4]));
    EXPECT_NEAR(highest, 1.0, 1e-6);
}

TEST_F(KestruneEstimationFiles, RunErrors) {
    // Each extra line overrides one shared setting. A tolerance of 0.0001 of 400 simulations is
    // 0.04, so none is retained; column 5 is x, which is also an observed statistic; and the
    // estimation type is case-sensitive.
    struct Case {
        std::string extra, message;
    } cases[] = {
        {"tolerance 0.0001\n", "ERROR: Given the current specified tolerance / numRetained, less than 10 (only 0)simulation are retained!"},
        {"params 2-x\n", "ERROR: Problem reading the parameter string!"},
        {"params 2-5\n", "ERROR: Column 'x' is requested as parameter and statistic!"},
        {"params 2,9\n", "ERROR: Column 9 is requested in 'params', but the simulation file 'sims.txt' has only 7 columns!"},
        {"obsName missing.obs\n", "ERROR: File with observed statistics 'missing.obs' could not be opened!"},
        {"outputPrefix nofolder/run_\n", "ERROR: The output file 'nofolder/run_marginalDensity.txt' could not be created!"},
        {"estimationType Standard\n", "ERROR: The estimation type 'Standard' does not exist!"},
    };
    for (const Case& c : cases) {
        ProgramResult r = run(c.extra);
        EXPECT_EQ(r.status, 1) << c.extra;
        // The newlines on both sides require the message to be a whole line, with nothing before
        // or after it.
        EXPECT_NE(r.out.find("\n" + c.message + "\n"), std::string::npos) << c.extra << r.out;
    }
    // Done after the loop because it replaces the observed file that the cases above share.
    dir.write("obs.obs", "y\tx\tz\n1\t2\t3\n");
    ProgramResult r = run("");
    EXPECT_NE(r.out.find("\nERROR: The statistic 'z' is missing in the simulation file 'sims.txt'!\n"), std::string::npos)
        << r.out;
}

TEST_F(KestruneEstimationFiles, MonomorphicStatisticSkipsTheDataSet) {
    dir.write("obs.obs", "x\tDistance\n6\t0\n4\t0\n");
    ProgramResult r = run("");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string skip =
        "WARNING:    - the statistic 'Distance' is monomorphic among the retained simulations -> Skipping this dataset!\n"
        "   - finished estimations for data set ";
    EXPECT_NE(r.out.find(skip + "0!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(skip + "1!\n"), std::string::npos) << r.out;
    // Skipping is not an error, and the files common to the data sets are still created: this one
    // stays empty as it has no header, while the L1 file holds its header alone.
    EXPECT_EQ(dir.read("run_marginalDensity.txt"), "");
    EXPECT_EQ(dir.read("run_L1DistancePriorPosterior.txt"), "\ta\tb\tc\n");
    EXPECT_FALSE(dir.exists("run_PosteriorEstimates_Obs0.txt"));
}

TEST_F(KestruneEstimationFiles, DistancesFromASecondPairOfFiles) {
    // The distances use only y: the retained simulations are those nearest
    // in y, whatever their x.
    dir.write("dobs.obs", "y\n-2\n1\n");
    ProgramResult r = run("distSimFile sims.txt\ndistObsFile dobs.obs\nwriteRetained 1\nnumRetained 20\n");
    ASSERT_EQ(r.status, 0) << r.out;
    Table best = readTable(dir, "run_BestSimsParamStats_Obs0.txt");
    ASSERT_EQ(best.size(), 21u);
    // Column 5 is y, after Sim_num, Dist and three parameters. Near y = -2 the table has roughly
    // 30 simulations per unit of y, so the nearest 20 lie within about 0.35, well inside the
    // margin of 1. Choosing by x as well would let in more distant ones.
    for (size_t i = 1; i < best.size(); ++i) EXPECT_NEAR(std::stod(best[i][5]), -2.0, 1.0);
}

TEST(KestruneEstimation, TooFewRetainedForTheNumberOfParameters) {
    ScratchDir dir;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string sims = "Sim";
    for (int p = 0; p < 12; ++p) sims.append("\tp").append(std::to_string(p));
    sims += "\ts\n";
    for (int i = 0; i < 50; ++i) {
        sims += std::to_string(i);
        // Thirteen values: the 12 parameters in columns 2 to 13 and the statistic s in column 14.
        for (int p = 0; p < 13; ++p) sims.append("\t").append(std::to_string(u(rng)));
        sims += "\n";
    }
    dir.write("sims.txt", sims);
    dir.write("obs.obs", "s\n0.5\n");
    // Eleven retained simulations pass the general minimum of 10 but fall short of the 13 that 12
    // parameters need, so it is this second check that stops the run.
    dir.write("est.input",
              "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2-13\nmaxReadSims 100\n"
              "numRetained 11\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nERROR: Only 11 simulations are retained to estimate 12 parameters: 'numRetained' or "
                         "'tolerance' has to retain at least the number of parameters plus one!\n"),
              std::string::npos)
        << r.out;
}

// Statistics that fix the parameters almost exactly: the posterior is far
// narrower than the grid's step and falls between its points, where every
// kernel underflows. It must still be placed at the points nearest the
// exact solution, with a warning, not written as zeros with a mean of 0 / 0.
TEST(KestruneEstimation, APosteriorNarrowerThanTheGridSitsAtItsNearestPoints) {
    ScratchDir dir;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> ua(0.0, 10.0), ub(0.0, 5.0);
    std::normal_distribution<double> noise(0.0, 1e-4);
    std::string sims = "Sim\ta\tb\tx\ty\tDistance\n";
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    char line[200];
    for (int i = 0; i < 20; ++i) {
        double v[2] = {ua(rng), ub(rng)};
        for (int p = 0; p < 2; ++p) {
            std::snprintf(line, sizeof line, "%.6g", v[p]);
            // The value is read back from its rounded text, so the statistics and the bounds lo
            // and hi are computed from exactly what the program will read.
            v[p] = std::stod(line);
            lo[p] = std::min(lo[p], v[p]);
            hi[p] = std::max(hi[p], v[p]);
        }
        // The statistics get eight digits: with six, a value such as 12.3456 would be rounded in
        // steps of 1e-4, as large as the noise itself.
        std::snprintf(line, sizeof line, "%d\t%.6g\t%.6g\t%.8g\t%.8g\t0\n", i + 1, v[0], v[1],
                      v[0] + v[1] + noise(rng), v[0] - 2 * v[1] + noise(rng));
        sims += line;
    }
    dir.write("sims.txt", sims);
    const double x = 6.3, y = 1.7;
    // Solves x = a + b and y = a - 2b: a = 14.3 / 3 = 4.767 and b = 4.6 / 3 = 1.533. The noise of
    // 1e-4 is about a thousandth of a grid step for a, which is near 0.1.
    const double exact[2] = {(2 * x + y) / 3, (x - y) / 3};
    dir.write("obs.obs", "x\ty\n6.3\t1.7\n");
    dir.write("est.input",
              "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2-3\nmaxReadSims 100\n"
              "numRetained 10\nposteriorDensityPoints 100\noutputPrefix run_\njointPosteriors 2-3\n"
              "jointPosteriorDensityPoints 30\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"est.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("WARNING: The joint posterior density of 1,2 is narrower than the cells of its grid"),
              std::string::npos)
        << r.out;
    for (const char* name : {"a", "b"})
        EXPECT_NE(r.out.find(std::string("WARNING: The posterior density of '") + name +
                             "' is narrower than the step of the grid: it is given at the nearest points"),
                  std::string::npos)
            << r.out;
    Table ch = readTable(dir, "run_PosteriorCharacteristics_Obs0.txt");
    Table est = readTable(dir, "run_PosteriorEstimates_Obs0.txt");
    for (int p = 0; p < 2; ++p) {
        // 100 points span 99 steps. The range is that of all 20 simulations, not just of the 10
        // retained.
        const double step = (hi[p] - lo[p]) / 99.0;
        EXPECT_NEAR(densityMoments(est, p).area, 1.0, 1e-3) << p;
        for (const char* what : {"mean", "median", "mode", "quantile_95_lower_bound", "quantile_95_upper_bound",
                                 "HPD_95_lower_bound", "HPD_95_upper_bound"})
            EXPECT_NEAR(characteristic(ch, what)[p], exact[p], step) << what << " " << p;
    }
    // The joint grid's densest position is the cell nearest the solution.
    Table joint = readTable(dir, "run_jointPosterior_1_2_Obs0.txt");
    ASSERT_EQ(joint.size(), 901u);
    size_t densest = 1;
    for (size_t i = 1; i < joint.size(); ++i) {
        // Checked before the comparison, since a comparison with NaN is false and a bad cell would
        // be passed over silently.
        ASSERT_TRUE(std::isfinite(std::stod(joint[i][3]))) << joint[i][3];
        if (std::stod(joint[i][3]) > std::stod(joint[densest][3])) densest = i;
    }
    // The joint grid has 30 points a side, so 29 steps, and column 0 is the position number, which
    // shifts the parameters by one.
    for (int p = 0; p < 2; ++p)
        EXPECT_NEAR(std::stod(joint[densest][1 + p]), exact[p], (hi[p] - lo[p]) / 29.0) << p;
    Table l1 = readTable(dir, "run_L1DistancePriorPosterior.txt");
    ASSERT_EQ(l1.size(), 2u);
    // The distance uses the same narrow density, so a division by a zero area would surface here
    // as a value that is not finite.
    for (int p = 0; p < 2; ++p) EXPECT_TRUE(std::isfinite(std::stod(l1[1][1 + p]))) << l1[1][1 + p];
}

}  // namespace
