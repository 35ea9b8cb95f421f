// Values of the estimation files that are no finite number, on degenerate
// tables: written "nan" or "inf" (never "-nan"), each with a warning naming
// the data set, or the validation file and how many of its rows, and the
// cause; one warning per cause, not one per row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/estimation_tables.h"
#include "support/linear_gaussian_model.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::LinearGaussianModel;
using test_support::ProgramResult;
using test_support::readTable;
using test_support::ScratchDir;
using test_support::splitLines;
using test_support::Table;

const char* const builds[] = {KESTRUNE_BIN, KESTRUNE_VARDO_BIN};

std::string estimationInput(const std::string& params, const std::string& extra) {
    return "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams " + params +
           "\nmaxReadSims 100000\n" + extra;
}

// One parameter and ten statistics measuring it: ten retained simulations
// leave their residuals eight degrees of freedom, so the residual
// covariance of the ten statistics is singular, whatever the table holds.
std::string tooManyStatisticsTable(int rows, unsigned seed) {
    LinearGaussianModel model;
    model.A.assign(10, {10.0});
    model.lo = {0.0};
    model.hi = {1.0};
    model.scale = 0.1;
    return model.table(rows, seed);
}

// Appended piece by piece: a literal plus a string trips a false overlap
// warning of the optimiser.
std::string tenObservedStatistics(double value) {
    std::string names, values;
    for (int i = 1; i <= 10; ++i) {
        if (i > 1) {
            names += '\t';
            values += '\t';
        }
        names += 's';
        names += std::to_string(i);
        values += std::to_string(value);
    }
    names += '\n';
    names += values;
    names += '\n';
    return names;
}

bool finite(const std::string& cell) { return std::isfinite(test_support::number(cell)); }

// Every file of the directory that the estimation wrote, with a cell
// written "-nan" (or "-NaN"), if any.
std::vector<std::string> filesWithNegativeNan(const ScratchDir& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string text = dir.read(entry.path().filename().string());
        if (std::regex_search(text, std::regex("-nan", std::regex::icase))) found.push_back(entry.path().string());
    }
    return found;
}

// The warnings of a run that name the file, with the count of rows each
// gives: subject + "<count> of the <rows> validation simulations in '<file>'
// (numbers ...) " + predicate.
struct FileWarning {
    std::string subject, predicate;
    int count;
    std::vector<int> numbers;
};

std::vector<FileWarning> warningsOfFile(const std::string& out, const std::string& file) {
    std::vector<FileWarning> found;
    std::regex form("WARNING: (.*) ([0-9]+) of the [0-9]+ validation simulations in '" + file +
                    "' \\(numbers? ([0-9, .]+)\\) (.*)");
    for (const std::string& line : splitLines(out)) {
        std::smatch m;
        if (!std::regex_match(line, m, form)) continue;
        FileWarning w{m[1], m[4], std::stoi(m[2]), {}};
        std::string list = m[3];
        const std::regex number("[0-9]+");
        for (std::sregex_iterator it(list.begin(), list.end(), number), end; it != end; ++it)
            w.numbers.push_back(std::stoi(it->str()));
        found.push_back(w);
    }
    return found;
}

// The rows of a validation table (by their `number`) whose column holds no
// finite number.
std::set<int> rowsNotFinite(const Table& t, size_t column) {
    std::set<int> rows;
    for (size_t r = 1; r < t.size(); ++r)
        if (!finite(t[r].at(column))) rows.insert(std::stoi(t[r][0]));
    return rows;
}

// The rows the warnings of one subject and a predicate beginning so count,
// in all; every row they name must be among `rows`.
int countWarned(const std::vector<FileWarning>& warnings, const std::string& subject, const std::string& predicate,
                const std::set<int>& rows) {
    int total = 0;
    for (const FileWarning& w : warnings)
        if (w.subject == subject && w.predicate.rfind(predicate, 0) == 0) {
            total += w.count;
            for (int n : w.numbers) EXPECT_TRUE(rows.count(n)) << subject << " names row " << n;
        }
    return total;
}

TEST(NonFiniteResults, AValidationWritesNanWithOneWarningPerCauseNamingTheFileAndItsRows) {
    for (const char* program : builds) {
        ScratchDir dir;
        dir.write("sims.txt", tooManyStatisticsTable(30, 3));
        dir.write("obs.obs", tenObservedStatistics(0.5));
        dir.write("est.input", estimationInput("2", "numRetained 10\nretainedValidation 10\nrandomValidation 30\n"));
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_EQ(filesWithNegativeNan(dir), std::vector<std::string>()) << program;

        for (const std::string file : {"ABC_GLM_RandomValidation.txt", "ABC_GLM_RetainedValidation_Obs0.txt"}) {
            Table t = readTable(dir, file);
            std::vector<FileWarning> warnings = warningsOfFile(r.out, file);
            // Each cause is said once for the file.
            std::set<std::pair<std::string, std::string>> causes;
            for (const FileWarning& w : warnings)
                EXPECT_TRUE(causes.insert({w.subject, w.predicate}).second) << program << w.subject << w.predicate;

            std::set<int> noDensity = rowsNotFinite(t, 1);
            EXPECT_FALSE(noDensity.empty()) << program << file;
            EXPECT_EQ(countWarned(warnings, "The marginal density of", "is not a finite number: ", noDensity),
                      static_cast<int>(noDensity.size()))
                << program << file << r.out;

            // A posterior that could not be calculated gives neither a
            // quantile nor a level of the true value.
            std::set<int> noPosterior = rowsNotFinite(t, 3);
            EXPECT_FALSE(noPosterior.empty()) << program << file;
            EXPECT_EQ(rowsNotFinite(t, 4), noPosterior) << program << file;
            EXPECT_EQ(
                countWarned(warnings, "The posterior density of 't1' of", "could not be calculated: ", noPosterior),
                static_cast<int>(noPosterior.size()))
                << program << file << r.out;

            // Every row rests on a singular residual covariance.
            std::set<int> all;
            for (size_t i = 1; i < t.size(); ++i) all.insert(std::stoi(t[i][0]));
            EXPECT_EQ(countWarned(warnings, "The regression of",
                                  "cannot be trusted: the 10 retained simulations are too few for 1 parameter and 10 "
                                  "statistics (their residuals leave the covariance of the statistics singular unless "
                                  "12 or more are retained)!",
                                  all),
                      static_cast<int>(all.size()))
                << program << file << r.out;
        }
    }
}

// 12 simulations, one parameter and s2 = 3 s1: the covariance of the
// statistics under the model comes out with a determinant of exactly zero,
// and the marginal density infinite.
const std::string zeroDeterminantTable =
    "Sim\tt1\ts1\ts2\ts3\n"
    "0\t2\t4\t12\t3\n"
    "1\t4\t3\t9\t3\n"
    "2\t0.5\t1\t3\t3\n"
    "3\t3\t0.5\t1.5\t3\n"
    "4\t1\t4\t12\t3\n"
    "5\t0.5\t1\t3\t3\n"
    "6\t3\t3\t9\t2\n"
    "7\t0.25\t3\t9\t3\n"
    "8\t0\t3\t9\t3\n"
    "9\t0.25\t1\t3\t1\n"
    "10\t2\t0.5\t1.5\t1\n"
    "11\t3\t2\t6\t3\n";

std::vector<std::string> linesWith(const std::string& out, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : splitLines(out))
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

TEST(NonFiniteResults, AZeroDeterminantIsOneWarningPerDensity) {
    const std::string lead = "Problems calculating the marginal density: determinant is zero! ";
    auto warning = [&](const std::string& what) {
        return "WARNING: " + lead + "The marginal density of " + what +
               " is not a finite number: the covariance of the statistics under the model is singular (its "
               "determinant is zero); statistics constant or collinear among the retained simulations make it so!";
    };
    for (const char* program : builds) {
        ScratchDir dir;
        dir.write("sims.txt", zeroDeterminantTable);
        dir.write("obs.obs", "s1\ts2\ts3\n2\t6\t3\n");
        dir.write("rep.obs", "s1\ts2\ts3\n2\t6\t3\n2\t6\t3\n");
        dir.write("est.input", estimationInput("2", "numRetained 10\n"));
        dir.write("p.input", estimationInput("2", "numRetained 10\nobsPValue 5\noutputPrefix p_\n"));
        dir.write("rep.input", "estimationType independantReplicates\nobsName rep.obs\nsimName sims.txt\nparams 2\n"
                               "maxReadSims 100\nnumRetained 10\noutputPrefix rep_\n");
        for (const char* input : {"est.input", "p.input"}) {
            ProgramResult r = dir.run(program, {input});
            ASSERT_EQ(r.status, 0) << program << r.out;
            EXPECT_EQ(linesWith(r.out, "determinant is zero"), std::vector<std::string>{warning("observed data set 0")})
                << program << input << r.out;
        }
        EXPECT_EQ(dir.read("ABC_GLM_marginalDensity.txt"), "0\tinf\n") << program;
        EXPECT_EQ(dir.read("p_marginalDensity.txt"), "0\tinf\tnan\n") << program;

        ProgramResult r = dir.run(program, {"rep.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_EQ(linesWith(r.out, "determinant is zero"),
                  (std::vector<std::string>{warning("observed data set 0"), warning("observed data set 1"),
                                            warning("the whole data set")}))
            << program << r.out;
        EXPECT_EQ(dir.read("rep_marginalDensity.txt"), "0\tinf\n1\tinf\nwholeDataSet\tinf\n") << program;
    }
}

// Two parameters and ten statistics, five of each: ten retained simulations
// leave the posterior covariance of the peaks without meaning, and some
// marginal posteriors and the joint one cannot be calculated.
struct DegenerateTwoParameters {
    ScratchDir dir;
    DegenerateTwoParameters() {
        LinearGaussianModel model;
        for (int i = 0; i < 10; ++i) model.A.push_back(i % 2 ? std::vector<double>{0, 10} : std::vector<double>{10, 0});
        model.lo = {0.0, 0.0};
        model.hi = {1.0, 1.0};
        model.scale = 0.1;
        dir.write("sims.txt", model.table(40, 2));
        dir.write("obs.obs", tenObservedStatistics(0.5));
        dir.write("true.txt", "t1\tt2\n0.5\t0.5\n");
        dir.write("est.input", estimationInput("2-3", "numRetained 10\nwriteRetained 1\ntrueParamName true.txt\n"
                                                      "jointPosteriors 2,3\njointPosteriorDensityPoints 5\n"
                                                      "jointSamples 5\n"));
    }
};

// The column of the parameter in a table whose header names it.
size_t columnOf(const Table& t, const std::string& name) {
    for (size_t c = 0; c < t.at(0).size(); ++c)
        if (t[0][c] == name) return c;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

TEST(NonFiniteResults, APosteriorThatCannotBeCalculatedIsWrittenAsNanWithAWarningNamingTheDataSet) {
    const std::string cause = "the 10 retained simulations are too few for 2 parameters and 10 statistics (their "
                              "residuals leave the covariance of the statistics singular unless 13 or more are "
                              "retained)!";
    for (const char* program : builds) {
        DegenerateTwoParameters fixture;
        const ScratchDir& dir = fixture.dir;
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_EQ(filesWithNegativeNan(dir), std::vector<std::string>()) << program;
        EXPECT_NE(r.out.find("WARNING: The regression of observed data set 0 cannot be trusted: " + cause + "\n"),
                  std::string::npos)
            << program << r.out;

        std::vector<std::string> failed;
        for (const std::string name : {"t1", "t2"}) {
            const std::string lead = "WARNING: The posterior density of '" + name + "' of observed data set 0 ";
            std::vector<std::string> lines = linesWith(r.out, lead + "could not be calculated: ");
            if (lines.empty()) continue;
            failed.push_back(name);
            const std::string end = "; " + cause + " Its values are written as nan";
            EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), end.size())), end) << program;
        }
        ASSERT_FALSE(failed.empty()) << program << r.out;

        Table est = readTable(dir, "ABC_GLM_PosteriorEstimates_Obs0.txt");
        Table ch = readTable(dir, "ABC_GLM_PosteriorCharacteristics_Obs0.txt");
        Table l1 = readTable(dir, "ABC_GLM_L1DistancePriorPosterior.txt");
        Table prior = readTable(dir, "ABC_GLM_TruncatedPrior_Obs0.txt");
        for (int p = 0; p < 2; ++p) {
            const std::string name = p ? "t2" : "t1";
            bool none = std::find(failed.begin(), failed.end(), name) != failed.end();
            // Every value worked out from the posterior, and only those.
            for (size_t k = 1; k < est.size(); ++k) {
                EXPECT_TRUE(finite(est[k][1 + 2 * p])) << program << name;
                EXPECT_EQ(est[k][2 + 2 * p] == "nan", none) << program << name << " " << est[k][2 + 2 * p];
                EXPECT_TRUE(finite(prior[k][2 + 2 * p])) << program << name;
            }
            for (size_t row = 1; row < ch.size(); ++row)
                EXPECT_EQ(ch[row][1 + p] == "nan", none) << program << name << " " << ch[row][0];
            EXPECT_EQ(l1.at(1).at(1 + p) == "nan", none) << program << name;
            for (const char* file : {"ABC_GLM_quantilesOfTrueParameters.txt", "ABC_GLM_accuracyMeasuresRRMISE.txt",
                                     "ABC_GLM_accuracyMeasuresREMODE.txt", "ABC_GLM_accuracyMeasuresREMEAN.txt",
                                     "ABC_GLM_accuracyMeasuresREMEDIAN.txt"}) {
                Table accuracy = readTable(dir, file);
                EXPECT_EQ(accuracy.at(1).at(columnOf(accuracy, name)) == "nan", none) << program << file << name;
            }
        }

        // The joint posterior of both cannot be calculated either.
        EXPECT_NE(r.out.find("WARNING: The joint posterior density of 1,2 of observed data set 0 could not be "
                             "calculated: "),
                  std::string::npos)
            << program << r.out;
        EXPECT_NE(r.out.find(cause + " Its densities, highest-density levels and samples are written as nan\n"),
                  std::string::npos)
            << program << r.out;
        Table joint = readTable(dir, "ABC_GLM_jointPosterior_1_2_Obs0.txt");
        ASSERT_EQ(joint.size(), 26u) << program;
        for (size_t i = 1; i < joint.size(); ++i) {
            EXPECT_TRUE(finite(joint[i][1]) && finite(joint[i][2])) << program << i;
            EXPECT_EQ(joint[i][3], "nan") << program << i;
            EXPECT_EQ(joint[i][4], "nan") << program << i;
        }
        Table samples = readTable(dir, "ABC_GLM_jointPosteriorSamples_1_2_Obs0.txt");
        ASSERT_EQ(samples.size(), 6u) << program;
        for (size_t i = 1; i < samples.size(); ++i)
            EXPECT_EQ(samples[i], (test_support::Row{std::to_string(i - 1), "nan", "nan"})) << program;
        if (program == std::string(KESTRUNE_BIN)) {
            EXPECT_EQ(dir.read("ABC_GLM_jointPosteriorHDIOfTrueParameters.txt"), "observedSet\t1_2\n0\tnan\n");
        }
    }
}

// Statistics of the order of 1e24: their squared differences exceed single
// precision, and every distance is infinite; of the order of 1e15 they do
// not.
TEST(NonFiniteResults, InfiniteDistancesAreWarnedOf) {
    const std::string warning = "WARNING: The distances of the retained simulations to observed data set 0 exceed the "
                                "range of single precision: infinite distances do not rank the simulations, and those "
                                "retained among them are the first in the table; rescale the statistics!\n";
    for (const char* program : builds)
        for (double scale : {1e24, 1e15}) {
            LinearGaussianModel model;
            model.A = {{1.0, 0.0}, {0.0, 1.0}};
            model.lo = {0.0, 0.0};
            model.hi = {1.0, 1.0};
            model.scale = scale;
            ScratchDir dir;
            dir.write("sims.txt", model.table(30, 5));
            dir.write("obs.obs", "s1\ts2\n" + std::to_string(scale / 2) + "\t" + std::to_string(scale / 2) + "\n");
            dir.write("est.input", estimationInput("2-3", "numRetained 10\nwriteRetained 1\n"));
            ProgramResult r = dir.run(program, {"est.input"});
            ASSERT_EQ(r.status, 0) << program << r.out;
            const bool overflows = scale > 1e20;
            EXPECT_EQ(r.out.find(warning) != std::string::npos, overflows) << program << r.out;
            Table best = readTable(dir, "ABC_GLM_BestSimsParamStats_Obs0.txt");
            ASSERT_EQ(best.size(), 11u) << program;
            for (size_t i = 1; i < best.size(); ++i) EXPECT_EQ(best[i][1] == "inf", overflows) << program << best[i][1];
        }
}

}  // namespace
