// What both builds say of a posterior at its known weak spots: statistics
// that are linear functions of others up to the rounding of the table, too
// few retained simulations, a posterior of a few narrow peaks, one wider
// than the simulations it rests on, and one moved by mass beyond the range
// of a correlated parameter; and what they leave unsaid where the
// posterior is right. The models are small versions of those of the
// dirac-width benchmark (bench/kestrune_dirac_width_bench.cpp), which runs
// here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/estimation_tables.h"
#include "support/linear_gaussian_model.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::characteristic;
using test_support::LinearGaussianModel;
using test_support::ProgramResult;
using test_support::readTable;
using test_support::ScratchDir;
using test_support::splitLines;
using test_support::Table;

const char* const builds[] = {KESTRUNE_BIN, KESTRUNE_VARDO_BIN};

std::string estimationInput(const std::string& params, const std::string& extra) {
    return "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams " + params +
           "\nmaxReadSims 1000000\n" + extra;
}

// The WARNING lines of a log that speak of the posterior.
std::vector<std::string> posteriorWarnings(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(out))
        if (line.rfind("WARNING: The posterior", 0) == 0) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::string sixDigits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// A table of two parameters whose statistics are written with six digits,
// as ombrecalc writes them: numbers of alleles K_i (whole numbers) and gene
// diversities H_i of three samples, and optionally their means, which are
// linear functions of them up to the rounding of the means.
std::string countsTable(bool withMeans, int rows, unsigned seed, std::vector<std::string>* observed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::string header = "Sim\ttheta\tm\tK_1\tK_2\tK_3\tH_1\tH_2\tH_3";
    if (withMeans) header += "\tmean_K\tmean_H";
    std::string text = header + "\n";
    for (int i = 0; i <= rows; ++i) {
        double theta = 1.0 + 9.0 * u(rng), m = u(rng);
        std::vector<std::string> fields;
        double sumK = 0.0, sumH = 0.0;
        for (int k = 0; k < 3; ++k) {
            double K = std::max(1.0, std::round(2.0 + theta + 2.0 * m + 1.5 * noise(rng)));
            fields.push_back(sixDigits(K));
            sumK += K;
        }
        for (int k = 0; k < 3; ++k) {
            double H = std::stod(sixDigits(std::clamp(0.08 * theta + 0.2 * m + 0.05 * noise(rng), 0.0, 1.0)));
            fields.push_back(sixDigits(H));
            sumH += H;
        }
        if (withMeans) {
            fields.push_back(sixDigits(sumK / 3.0));
            fields.push_back(sixDigits(sumH / 3.0));
        }
        // The row after the table's is the observed data set.
        if (i == rows) {
            if (observed) *observed = fields;
            break;
        }
        text += std::to_string(i + 1) + "\t" + sixDigits(theta) + "\t" + sixDigits(m);
        for (const std::string& f : fields) text += "\t" + f;
        text += "\n";
    }
    return text;
}

// Fields joined by tabs, as a line.
std::string line(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
    return text + "\n";
}

std::string obsFile(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    return line(names) + line(values);
}

TEST(PosteriorWarnings, StatisticsThatAreLinearFunctionsOfOthersUpToTheTablesRoundingAreNamed) {
    const std::vector<std::string> counts = {"K_1", "K_2", "K_3", "H_1", "H_2", "H_3"};
    std::vector<std::string> means = counts;
    means.push_back("mean_K");
    means.push_back("mean_H");
    const std::string named =
        "WARNING: The posterior and the marginal density of observed data set 0 cannot be trusted: the covariance of "
        "the statistics is singular within the precision of the simulation file 'sims.txt' (6 significant digits), "
        "since the statistic 'mean_K' is a linear function of 'K_1', 'K_2' and 'K_3' and the statistic 'mean_H' is "
        "a linear function of 'H_1', 'H_2' and 'H_3' up to the rounding of the values among the 300 retained "
        "simulations; remove them from the observed-data file 'obs.obs'!\n";
    for (const char* program : builds)
        for (const char* standardize : {"", "standardizeStats 1\n"}) {
            ScratchDir dir;
            std::vector<std::string> observed;
            dir.write("sims.txt", countsTable(true, 3000, 12, &observed));
            dir.write("obs.obs", obsFile(means, observed));
            dir.write("est.input", estimationInput("2-3", std::string("numRetained 300\n") + standardize));
            ProgramResult r = dir.run(program, {"est.input"});
            ASSERT_EQ(r.status, 0) << program << r.out;
            EXPECT_NE(r.out.find(named), std::string::npos) << program << standardize << r.out;

            // The statistics alone, or with the means the observed data set
            // leaves out, are no dependence.
            observed.resize(counts.size());
            dir.write("obs.obs", obsFile(counts, observed));
            r = dir.run(program, {"est.input"});
            ASSERT_EQ(r.status, 0) << program << r.out;
            EXPECT_EQ(r.out.find("singular within the precision"), std::string::npos) << program << r.out;
        }
}

TEST(PosteriorWarnings, AStatisticThatIsTheMeanOfTwoOthersIsNamed) {
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    const std::string table = model.table(4000, 31);
    // A column mean12 = (s1 + s2) / 2 of the values as written, with six
    // digits.
    std::string withMean;
    for (const std::string& line : splitLines(table)) {
        std::vector<std::string> f = test_support::splitTable(line + "\n").at(0);
        withMean += line + "\t" + (f[0] == "Sim" ? "mean12" : sixDigits((std::stod(f[3]) + std::stod(f[4])) / 2.0)) + "\n";
    }
    std::vector<double> obs = model.replicates(1, {3.0, 0.2}, 4).at(0);
    std::vector<std::string> values;
    for (double v : obs) values.push_back(sixDigits(v));
    values.push_back(sixDigits((std::stod(values[0]) + std::stod(values[1])) / 2.0));
    for (const char* program : builds) {
        ScratchDir dir;
        dir.write("sims.txt", withMean);
        dir.write("obs.obs", obsFile({"s1", "s2", "s3", "mean12"}, values));
        dir.write("est.input", estimationInput("2-3", "numRetained 400\n"));
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        const std::string cause =
            "cannot be trusted: the covariance of the statistics is singular within the precision of the simulation "
            "file 'sims.txt' (7 significant digits), since the statistic 'mean12' is a linear function of 's1' and "
            "'s2' up to the rounding of the values among the 400 retained simulations; remove it from the "
            "observed-data file 'obs.obs'!\n";
        EXPECT_NE(r.out.find("WARNING: The posterior and the marginal density of observed data set 0 " + cause),
                  std::string::npos)
            << program << r.out;

        // The replicate estimations: all replicates together, and each on
        // its own.
        dir.write("obs.obs", obsFile({"s1", "s2", "s3", "mean12"}, values) + line(values));
        dir.write("model.est", "[PARAMETERS]\n0 t1 unif 0 6\n0 t2 unif -2 2\n");
        dir.write("rep.input", "estimationType independantReplicates\nobsName obs.obs\nsimName sims.txt\nparams 2-3\n"
                               "maxReadSims 100000\nnumRetained 400\n");
        r = dir.run(program, {"rep.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_NE(r.out.find("WARNING: The posterior and the marginal density of the whole data set " + cause),
                  std::string::npos)
            << program << r.out;
        dir.write("mcmc.input", "estimationType independantMeasuresMCMC\nobsName obs.obs\nsimName sims.txt\n"
                                "params 2-3\nmaxReadSims 100000\nnumRetained 400\nestName model.est\n");
        r = dir.run(program, {"mcmc.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_NE(r.out.find("Performing local linear regression in each data set... done!\nWARNING: The posterior "
                             "and the marginal density of observed data set 0 " + cause +
                             "WARNING: The posterior and the marginal density of observed data set 1 " + cause),
                  std::string::npos)
            << program << r.out;
    }
}

// Parameters uniform on [0, 1], statistics s = A theta + unit normal noise;
// the observed data set is A theta0 without noise.
struct BenchModel {
    ScratchDir dir;
    LinearGaussianModel model;
    BenchModel(std::vector<std::vector<double>> A, const std::vector<double>& theta0, int rows) {
        model.A = std::move(A);
        model.lo.assign(theta0.size(), 0.0);
        model.hi.assign(theta0.size(), 1.0);
        dir.write("sims.txt", model.table(rows, 20261227));
        std::vector<double> s;
        for (const auto& row : model.A) {
            double v = 0.0;
            for (size_t p = 0; p < theta0.size(); ++p) v += row[p] * theta0[p];
            s.push_back(v);
        }
        dir.write("obs.obs", model.obsFile({s}));
    }
    ProgramResult estimate(const char* program, int retained, const std::string& extra) const {
        dir.write("est.input", estimationInput("2-" + std::to_string(model.numParams() + 1),
                                               "numRetained " + std::to_string(retained) + "\n" + extra));
        return dir.run(program, {"est.input"});
    }
    Table characteristics() const { return readTable(dir, "ABC_GLM_PosteriorCharacteristics_Obs0.txt"); }
};

// Each parameter measured by one statistic: s_i = theta_i / sigma.
std::vector<std::vector<double>> diagonal(int q, double sigma) {
    std::vector<std::vector<double>> A(q, std::vector<double>(q, 0.0));
    for (int i = 0; i < q; ++i) A[i][i] = 1.0 / sigma;
    return A;
}

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The "few" model: two informative parameters, a few dozen retained.
TEST(PosteriorWarnings, TooFewRetainedAndPosteriorsWiderThanTheirSimulationsAreWarnedOf) {
    BenchModel few(diagonal(2, 0.05), {0.5, 0.5}, 20000);
    for (const char* program : builds) {
        // 20 retained: the regression on them is too uncertain; the
        // posterior, as wide as the peaks of width 1/20, holds far more than
        // half the exact mass in its 50 % interval.
        ProgramResult r = few.estimate(program, 20, "");
        ASSERT_EQ(r.status, 0) << program << r.out;
        std::string warnings = joined(posteriorWarnings(r.out));
        EXPECT_NE(warnings.find("WARNING: The posterior of observed data set 0 rests on only 20 retained simulations "
                                "(fewer than 40): its regression is too uncertain, and its median and intervals may "
                                "be far off; retain more simulations ('numRetained')!\n"),
                  std::string::npos)
            << program << r.out;
        Table c = few.characteristics();
        double lo = characteristic(c, "quantile_50_lower_bound")[0], hi = characteristic(c, "quantile_50_upper_bound")[0];
        EXPECT_GT(normalCdf((hi - 0.5) / 0.05) - normalCdf((lo - 0.5) / 0.05), 0.65) << program;

        // 200 retained: wider than the simulations it rests on.
        r = few.estimate(program, 200, "");
        ASSERT_EQ(r.status, 0) << program << r.out;
        warnings = joined(posteriorWarnings(r.out));
        EXPECT_NE(warnings.find("WARNING: The posterior of observed data set 0 is wider than the retained simulations "
                                "it rests on (the variance of 't"),
                  std::string::npos)
            << program << r.out;
        EXPECT_NE(warnings.find(" times theirs), and its intervals may be far too wide: its peaks ('diracPeakWidth', "
                                "here 0.005) are too wide for them or its regression too weak; narrower peaks, or more "
                                "retained simulations, help!\n"),
                  std::string::npos)
            << program << r.out;
        EXPECT_EQ(warnings.find("fewer than 40"), std::string::npos) << program << r.out;

        // 2000 retained: right, and nothing said.
        r = few.estimate(program, 2000, "");
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_EQ(joined(posteriorWarnings(r.out)), "") << program << r.out;
        c = few.characteristics();
        for (int p = 0; p < 2; ++p) {
            EXPECT_NEAR(characteristic(c, "median")[p], 0.5, 0.3 * 0.05) << program << p;
            lo = characteristic(c, "quantile_50_lower_bound")[p];
            hi = characteristic(c, "quantile_50_upper_bound")[p];
            EXPECT_NEAR(normalCdf((hi - 0.5) / 0.05) - normalCdf((lo - 0.5) / 0.05), 0.5, 0.1) << program << p;
        }
    }
}

// The "informative" model in six dimensions: with peaks of width 0.003 the
// posterior rests on fewer than 20 simulations, yet each peak has the
// statistics' shape and the posterior is right; at the default width
// (1/1000) the peaks are mostly their own width and it is off.
TEST(PosteriorWarnings, AFewPeaksAreWarnedOfOnlyWhenTheyAreTheirOwnWidth) {
    const double sigma = 0.03;
    BenchModel informative(diagonal(6, sigma), std::vector<double>(6, 0.5), 100000);
    const std::string fewPeaks = "WARNING: The posterior of observed data set 0 rests on ";
    auto restsOn = [](const std::string& out) {
        const std::string lead = "   - the posterior rests on ";
        size_t at = out.find(lead);
        return at == std::string::npos ? -1.0 : std::stod(out.substr(at + lead.size()));
    };
    for (const char* program : builds) {
        ProgramResult r = informative.estimate(program, 1000, "diracPeakWidth 0.003\n");
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_LT(restsOn(r.out), 20.0) << program << r.out;
        EXPECT_EQ(joined(posteriorWarnings(r.out)), "") << program << r.out;
        Table c = informative.characteristics();
        for (int p = 0; p < 6; ++p) {
            EXPECT_NEAR(characteristic(c, "median")[p], 0.5, 0.5 * sigma) << program << p;
            double lo = characteristic(c, "quantile_50_lower_bound")[p], hi = characteristic(c, "quantile_50_upper_bound")[p];
            EXPECT_NEAR(normalCdf((hi - 0.5) / sigma) - normalCdf((lo - 0.5) / sigma), 0.5, 0.1) << program << p;
        }

        r = informative.estimate(program, 1000, "");
        ASSERT_EQ(r.status, 0) << program << r.out;
        std::string warnings = joined(posteriorWarnings(r.out));
        EXPECT_NE(warnings.find(fewPeaks), std::string::npos) << program << r.out;
        EXPECT_NE(warnings.find(" retained simulations in effect (fewer than 20), and may be biased and far too narrow: "
                                "compare wider peaks ('diracPeakWidth', here 0.001) by 'randomValidation'!\n"),
                  std::string::npos)
            << program << r.out;
    }
}

// The "limit" model: s1 = (t1 + t2) / 0.05, s2 = (t1 - t2) / 0.2, the
// posterior against the lower limit of t1 and strongly correlated. Wide
// peaks reach over that limit and move the posterior of t2 with them; the
// default ones keep it where the exact one is.
TEST(PosteriorWarnings, MassBeyondTheRangeOfACorrelatedParameterIsWarnedOf) {
    BenchModel limit({{20.0, 20.0}, {5.0, -5.0}}, {0.05, 0.5}, 20000);
    // The exact marginal median and s.d. of t2, on a grid of the box.
    const int cells = 800;
    std::vector<double> mass(cells, 0.0);
    for (int a = 0; a < cells; ++a)
        for (int b = 0; b < cells; ++b) {
            double t1 = (a + 0.5) / cells, t2 = (b + 0.5) / cells;
            double r1 = 11.0 - 20.0 * (t1 + t2), r2 = -2.25 - 5.0 * (t1 - t2);
            mass[b] += std::exp(-0.5 * (r1 * r1 + r2 * r2));
        }
    double total = 0.0, first = 0.0, second = 0.0, cumulative = 0.0, median = 0.0;
    for (int b = 0; b < cells; ++b) {
        double t = (b + 0.5) / cells;
        total += mass[b];
        first += mass[b] * t;
        second += mass[b] * t * t;
    }
    for (int b = 0; b < cells && cumulative < total / 2; ++b) {
        cumulative += mass[b];
        median = (b + 0.5) / cells;
    }
    const double sd = std::sqrt(second / total - (first / total) * (first / total));
    for (const char* program : builds) {
        ProgramResult r = limit.estimate(program, 1000, "diracPeakWidth 0.1\n");
        ASSERT_EQ(r.status, 0) << program << r.out;
        std::string warnings = joined(posteriorWarnings(r.out));
        EXPECT_NE(warnings.find("WARNING: The posterior of observed data set 0 may be off for 't2' by about "),
                  std::string::npos)
            << program << r.out;
        EXPECT_NE(warnings.find(" % of the posterior of 't1', with which it is correlated, lies beyond the range of 't1' "
                                "in the table; narrower peaks ('diracPeakWidth', here 0.1) keep it within!\n"),
                  std::string::npos)
            << program << r.out;
        EXPECT_GT(characteristic(limit.characteristics(), "median")[1] - median, 0.2 * sd) << program;

        r = limit.estimate(program, 1000, "");
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_EQ(joined(posteriorWarnings(r.out)), "") << program << r.out;
        EXPECT_NEAR(characteristic(limit.characteristics(), "median")[1], median, 0.3 * sd) << program;
    }
}

#ifdef DIRAC_WIDTH_BENCH_BIN
// Its "few" model warned of on every data set with 20 retained, and of none
// with 500, where the posteriors are right.
TEST(PosteriorWarnings, TheDiracWidthBenchCountsTheDataSetsWarnedAndOff) {
    ScratchDir dir;
    ASSERT_EQ(setenv("KESTRUNE_BENCH_DIR", dir.path().c_str(), 1), 0);
    ProgramResult r = dir.run(DIRAC_WIDTH_BENCH_BIN, {"3000", "3", "report.md", "20,500", "default", "few"});
    unsetenv("KESTRUNE_BENCH_DIR");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rows = splitLines(dir.read("report.md"));
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[2].substr(rows[2].rfind("| data sets warned |")), "| data sets warned | off (warned) | right but warned |");
    EXPECT_EQ(rows[4].substr(0, 22), "| 1/kept = 0.05 | 20 |");
    EXPECT_EQ(rows[4].substr(rows[4].size() - 18), " | 3 | 3 (3) | 0 |");
    EXPECT_EQ(rows[5].substr(0, 24), "| 1/kept = 0.002 | 500 |");
    EXPECT_EQ(rows[5].substr(rows[5].size() - 18), " | 0 | 0 (0) | 0 |");
}

// Two runs of the benchmark side by side in one folder give the reports
// each gives alone, and leave nothing behind.
TEST(PosteriorWarnings, TheDiracWidthBenchRunsSideBySide) {
    struct Run {
        std::vector<std::string> args;
        std::string alone;
    } runs[] = {
        {{"20000", "3", "report.md", "500", "default", "diagonal"}, ""},
        {{"8000", "3", "report.md", "300", "default,0.1", "mixed"}, ""},
    };
    ScratchDir base, first, second;
    ASSERT_EQ(setenv("KESTRUNE_BENCH_DIR", base.path().c_str(), 1), 0);
    for (Run& run : runs) {
        ScratchDir alone;
        ProgramResult r = alone.run(DIRAC_WIDTH_BENCH_BIN, run.args);
        ASSERT_EQ(r.status, 0) << r.err;
        run.alone = alone.read("report.md");
    }
    ProgramResult a, b;
    std::thread one([&] { a = first.run(DIRAC_WIDTH_BENCH_BIN, runs[0].args); });
    std::thread two([&] { b = second.run(DIRAC_WIDTH_BENCH_BIN, runs[1].args); });
    one.join();
    two.join();
    unsetenv("KESTRUNE_BENCH_DIR");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(first.read("report.md"), runs[0].alone);
    EXPECT_EQ(second.read("report.md"), runs[1].alone);
    EXPECT_TRUE(std::filesystem::is_empty(base.path()));
}
#endif

}  // namespace
