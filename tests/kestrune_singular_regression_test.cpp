// Retained simulations that leave a matrix of the regression singular: a
// constant or collinear parameter, collinear statistics, fewer retained
// simulations than parameters and statistics, identical rows. The run ends
// with status 1 and first an error line naming the data set (or the
// validation simulation), the matrix, what makes it so and the setting that
// helps, where the matrix library's bare message stood before; what was
// written before it stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/linear_gaussian_model.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::LinearGaussianModel;
using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitLines;
using test_support::splitTable;

const char* const builds[] = {KESTRUNE_BIN, KESTRUNE_VARDO_BIN};

bool isOlderBuild(const std::string& program) { return program == KESTRUNE_VARDO_BIN; }

// Numbers of the fixtures are multiples of 1/32, written whole: every sum
// and product of the regression on them is exact, so that a dependence
// among the retained simulations leaves the matrix exactly singular.
std::string written(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string row(const std::vector<double>& values) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += '\t';
        line += written(values[i]);
    }
    line += '\n';
    return line;
}

// Twelve simulations near 0 that a regression takes well (the first two
// on the corners of the parameters' box, so that their scaling is exact),
// then twelve near 100 that leave it singular as `kind` says.
enum class Near100 { constantParameter, constantFirstParameter, collinearParameters, collinearStatistics, identical };

const double t1s[12] = {0, 16, 3, 9, 12, 5, 14, 1, 7, 10, 4, 13};
const double t2s[12] = {0, 16, 11, 2, 6, 13, 8, 15, 4, 1, 10, 7};
const double e1s[12] = {1, -2, 0, 3, -1, 2, -3, 1, 0, -2, 2, -1};
const double e2s[12] = {-1, 0, 2, -2, 3, 1, -1, 0, -3, 2, 1, -2};
const double e3s[12] = {2, 1, -1, 0, -2, -3, 1, 3, -1, 0, 2, -2};

std::string twoClusters(Near100 kind) {
    std::string table = "Sim\tt1\tt2\ts1\ts2\ts3\n";
    for (int i = 0; i < 24; ++i) {
        int k = i % 12;
        bool far = i >= 12;
        if (far && kind == Near100::identical) k = 2;
        double t1 = t1s[k] / 16, t2 = t2s[k] / 16;
        double s1 = t1 + e1s[k] / 32, s2 = t2 + e2s[k] / 32, s3 = t1 + t2 + e3s[k] / 32;
        if (far) {
            s1 += 100;
            s2 += 100;
            s3 += 100;
            if (kind == Near100::constantParameter) t2 = 0.5;
            if (kind == Near100::constantFirstParameter) t1 = 0.5;
            if (kind == Near100::collinearParameters) t2 = t1;
            if (kind == Near100::collinearStatistics) s2 = 2 * s1;
        }
        table += row({static_cast<double>(i), t1, t2, s1, s2, s3});
    }
    return table;
}

// Observed data sets near either cluster, as the file's lines.
const std::string observedNames = "s1\ts2\ts3\n";
const std::string nearZero = "0.5\t0.5\t1\n";
std::string near100(Near100 kind) { return kind == Near100::collinearStatistics ? "100.5\t201\t101\n" : "100.5\t100.5\t101\n"; }

// Twelve simulations whose first statistic runs from 0 to 1.375 and their
// mirror images about 5, the mirrors with t2 at 0.5: an observed data set at
// 5 retains five of each, well spread, but a mirror's own neighbours all
// hold t2 at 0.5.
std::string mirroredClusters() {
    std::string table = "Sim\tt1\tt2\ts1\ts2\ts3\n";
    for (int i = 0; i < 24; ++i) {
        int k = i % 12;
        bool mirror = i >= 12;
        double t1 = t1s[k] / 16, t2 = mirror ? 0.5 : t2s[k] / 16;
        double d = k / 8.0;
        table += row({static_cast<double>(i), t1, t2, mirror ? 10 - d : d, t1s[k] / 16 + e2s[k] / 32,
                      t2s[k] / 16 + e3s[k] / 32});
    }
    return table;
}

// Two parameters measured by twelve statistics: ten retained simulations
// leave seven degrees of freedom to their residuals, and the covariance of
// the twelve is singular, whatever the table holds.
std::string twelveStatistics() {
    LinearGaussianModel model;
    for (int i = 0; i < 12; ++i) model.A.push_back(i % 2 ? std::vector<double>{0, 10} : std::vector<double>{10, 0});
    model.lo = {0.0, 0.0};
    model.hi = {1.0, 1.0};
    model.scale = 0.1;
    return model.table(60, 4);
}

std::string twelveObserved(int sets) {
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        if (i > 1) text += '\t';
        text += 's';
        text += std::to_string(i);
    }
    text += '\n';
    for (int set = 0; set < sets; ++set) {
        for (int i = 1; i <= 12; ++i) {
            if (i > 1) text += '\t';
            text += written(0.3 + 0.4 * ((i + set) % 2));
        }
        text += '\n';
    }
    return text;
}

std::string input(const std::string& type, const std::string& params, const std::string& extra) {
    return "estimationType " + type + "\nobsName obs.obs\nsimName sims.txt\nparams " + params +
           "\nmaxReadSims 1000\nestName model.est\nfixedSeed 5\n" + extra;
}

const std::string xtx = "the matrix X'X of the parameters of its retained simulations is singular, since ";
const std::string sigmaS = "the covariance SigmaS of the residuals of its statistics is singular, since ";

struct DegenerateCase {
    const char* name;
    std::string sims, obs, input;
    // The error line, the second line that follows it in each build (empty
    // for none) and, for a validation, its file and the rows it keeps.
    std::string error;
    std::function<std::string(const std::string& program)> followedBy;
    std::string validationFile;
    size_t validationRows = 0;
};

std::string nothing(const std::string&) { return ""; }

std::vector<DegenerateCase> degenerateCases() {
    return {
        {"a parameter constant among the retained simulations of the second data set",
         twoClusters(Near100::constantParameter), observedNames + nearZero + near100(Near100::constantParameter),
         input("standard", "2-3", "numRetained 10\n"),
         "ERROR: The regression of observed data set 1 failed: " + xtx +
             "the parameter 't2' is constant among the 10 retained simulations; retain more simulations "
             "('numRetained') or leave it out of 'params'!",
         nothing, "", 0},
        {"the one parameter constant, retained by a tolerance",
         twoClusters(Near100::constantFirstParameter), observedNames + near100(Near100::constantFirstParameter),
         input("standard", "2", "tolerance 50\n"),
         "ERROR: The regression of observed data set 0 failed: " + xtx +
             "the parameter 't1' is constant among the 12 retained simulations; retain more simulations "
             "('tolerance')!",
         nothing, "", 0},
        {"collinear parameters, with joint posteriors",
         twoClusters(Near100::collinearParameters), observedNames + near100(Near100::collinearParameters),
         input("standard", "2-3", "numRetained 10\njointPosteriors 2,3\njointPosteriorDensityPoints 5\n"),
         "ERROR: The regression of observed data set 0 failed: " + xtx +
             "the parameters 't1' and 't2' are collinear among the 10 retained simulations; leave one of them out of "
             "'params'!",
         nothing, "", 0},
        {"collinear statistics in independent replicates",
         twoClusters(Near100::collinearStatistics),
         observedNames + near100(Near100::collinearStatistics) + near100(Near100::collinearStatistics),
         input("independantReplicates", "2-3", "numRetained 10\n"),
         "ERROR: The regression of the whole data set failed: " + sigmaS +
             "the statistics 's1' and 's2' are collinear among the 10 retained simulations; remove one of them from "
             "the observed-data file 'obs.obs'!",
         // The error each build has ended with.
         [](const std::string& program) {
             return isOlderBuild(program) ? "ERROR: " : "ERROR: Regression failed! Matrix seems singular!";
         },
         "", 0},
        {"collinear statistics of a replicate of the MCMC estimation",
         twoClusters(Near100::collinearStatistics),
         observedNames + nearZero + near100(Near100::collinearStatistics),
         input("independantMeasuresMCMC", "2-3", "numRetained 10\n"),
         "ERROR: The regression of observed data set 1 failed: " + sigmaS +
             "the statistics 's1' and 's2' are collinear among the 10 retained simulations; remove one of them from "
             "the observed-data file 'obs.obs'!",
         nothing, "", 0},
        {"a parameter constant among the retained simulations of a replicate of the MCMC estimation",
         twoClusters(Near100::constantParameter), observedNames + nearZero + near100(Near100::constantParameter),
         input("independantMeasuresMCMC", "2-3", "numRetained 10\n"),
         "ERROR: The regression of observed data set 1 failed: " + xtx +
             "the parameter 't2' is constant among the 10 retained simulations; retain more simulations "
             "('numRetained') or leave it out of 'params'!",
         nothing, "", 0},
        {"fewer retained simulations than parameters and statistics in the MCMC estimation",
         twelveStatistics(), twelveObserved(4), input("independantMeasuresMCMC", "2-3", "numRetained 10\n"),
         "ERROR: The posterior of observed data set [0-3] failed: the covariance T of its peaks under the regression "
         "is not positive definite, since the 10 retained simulations are too few for 2 parameters and 12 statistics "
         "\\(their residuals leave the covariance of the statistics singular unless 15 or more are retained\\); "
         "retain more simulations \\('numRetained'\\) or use fewer statistics!",
         nothing, "", 0},
        {"identical simulations in a random validation",
         twoClusters(Near100::identical), observedNames + nearZero,
         input("standard", "2-3", "numRetained 10\nrandomValidation 24\n"),
         "ERROR: The regression of the validation simulation numbered 13 in 'ABC_GLM_RandomValidation.txt' failed: " +
             xtx + "the parameters 't1' and 't2' are constant among the 10 retained simulations; retain more "
                   "simulations ('numRetained')!",
         nothing, "ABC_GLM_RandomValidation.txt", 12},
        {"a parameter constant around a retained simulation in a retained validation",
         mirroredClusters(), observedNames + "5\t0.5\t0.5\n",
         input("standard", "2-3", "numRetained 10\nretainedValidation 10\n"),
         "ERROR: The regression of the validation simulation numbered 20 in "
         "'ABC_GLM_RetainedValidation_Obs0.txt' failed: " +
             xtx + "the parameter 't2' is constant among the 10 retained simulations; retain more simulations "
                   "('numRetained') or leave it out of 'params'!",
         nothing, "ABC_GLM_RetainedValidation_Obs0.txt", 5},
    };
}

std::string quotedForRegex(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

TEST(SingularRegression, EndsTheRunWithAnErrorNamingTheDataSetTheMatrixTheCauseAndTheSetting) {
    for (const DegenerateCase& c : degenerateCases())
        for (const char* program : builds) {
            SCOPED_TRACE(std::string(c.name) + " / " + program);
            ScratchDir dir;
            dir.write("sims.txt", c.sims);
            dir.write("obs.obs", c.obs);
            dir.write("model.est", "[PARAMETERS]\n0 t1 unif 0 1\n0 t2 unif 0 1\n");
            dir.write("est.input", c.input);
            ProgramResult r = dir.run(program, {"est.input"});
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(r.err, "");
            // The MCMC case names whichever replicate fails first; the others
            // are matched whole.
            const bool pattern = c.error.find("\\(") != std::string::npos;
            const std::regex error(pattern ? c.error : quotedForRegex(c.error));
            std::vector<std::string> lines = splitLines(r.out);
            size_t at = 0;
            while (at < lines.size()) {
                // The older build writes its errors after the run log's open
                // line.
                const std::string& line = lines[at];
                size_t start = line.find("ERROR: ");
                if (start != std::string::npos && std::regex_match(line.substr(start), error)) break;
                ++at;
            }
            if (at + 1 >= lines.size()) {
                ADD_FAILURE() << "no error line " << c.error << "\n" << r.out;
                continue;
            }
            // Only the one error line, and the one the build has always
            // ended with, if any.
            const std::string second = c.followedBy(program);
            if (second.empty()) {
                EXPECT_EQ(lines[at + 1].rfind("Program terminated in ", 0), 0u) << r.out;
                EXPECT_EQ(r.out.find("An exception has been thrown"), std::string::npos) << r.out;
            } else {
                EXPECT_EQ(lines[at + 1], second) << r.out;
            }
            if (second == "ERROR: ") {
                EXPECT_NE(r.out.find("Runtime error:- detected by Newmat: matrix is singular"), std::string::npos);
            }

            if (!c.validationFile.empty()) {
                // The validation file keeps the rows before.
                test_support::Table rows = splitTable(dir.read(c.validationFile));
                ASSERT_EQ(rows.size(), c.validationRows + 1) << dir.read(c.validationFile);
                EXPECT_EQ(rows[0].at(0), "number");
            }
        }
}

// A failure at the second data set keeps everything the first wrote.
TEST(SingularRegression, KeepsTheFilesOfTheDataSetsBefore) {
    for (const char* program : builds) {
        SCOPED_TRACE(program);
        ScratchDir dir;
        dir.write("sims.txt", twoClusters(Near100::constantParameter));
        dir.write("obs.obs", observedNames + nearZero + near100(Near100::constantParameter));
        dir.write("est.input", input("standard", "2-3", "numRetained 10\n"));
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 1) << r.out;
        test_support::Table md = splitTable(dir.read("ABC_GLM_marginalDensity.txt"));
        ASSERT_EQ(md.size(), 1u);
        EXPECT_EQ(md[0].at(0), "0");
        EXPECT_EQ(splitLines(dir.read("ABC_GLM_PosteriorEstimates_Obs0.txt")).size(), 101u);
        EXPECT_EQ(splitLines(dir.read("ABC_GLM_L1DistancePriorPosterior.txt")).size(), 2u);
        EXPECT_FALSE(dir.exists("ABC_GLM_PosteriorEstimates_Obs1.txt"));
    }
}

}  // namespace
