// What the estimation of both builds writes when a table or a data set
// would make a result that is no number, and what it says of a posterior
// that rests on a handful of simulations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/estimation_tables.h"
#include "support/linear_gaussian_model.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::LinearGaussianModel;
using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitLines;

// The two programs under test, whose paths come in as macros. Tests that loop over this array give
// each program the same input and expect the same messages and exit status from both. The test of
// replicates runs KESTRUNE_BIN alone.
const char* const builds[] = {KESTRUNE_BIN, KESTRUNE_VARDO_BIN};

// Replaces every occurrence of `from`, which must not be empty: an empty one is found again at
// each position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, not at it. When "\n" becomes "\r\n" the new text
    // itself holds a "\n", which would otherwise be found again for ever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Builds the settings file, one setting to a line. `params` counts the table's columns from 1, so
// with the heading Sim, theta, s1 the value "2" means theta. `extra` goes last, and each setting
// in it must bring its own line end.
std::string estimationInput(const std::string& sims, const std::string& obs, const std::string& params,
                            const std::string& extra) {
    // The limit of 100000 lies far above the largest table written here, 4000 rows, so it cuts
    // none short.
    return "estimationType standard\nobsName " + obs + "\nsimName " + sims + "\nparams " + params +
           "\nmaxReadSims 100000\n" + extra;
}

// Nine of the twelve simulations have every statistic at 3.0; the ten
// retained leave a residual covariance of rank one, and the covariance of
// the statistics under the model is not positive definite: the density
// comes out as no number, or, with the other table, as a meaningless 0.
const std::string degenerateTable =
    "Sim\ttheta\ts1\ts2\ts3\n"
    "0\t0.894\t4.85\t4\t0.16\n"
    "1\t0.658\t3\t3\t3\n"
    "2\t0.48\t3\t3\t3\n"
    "3\t0.362\t3\t3\t3\n"
    "4\t0.01\t3\t3\t3\n"
    "5\t0.259\t3\t3\t3\n"
    "6\t0.417\t3\t3\t3\n"
    "7\t0.31\t4.74\t5.74\t1.52\n"
    "8\t0.447\t3\t3\t3\n"
    "9\t0.41\t3\t3\t3\n"
    "10\t0.302\t2.01\t0.85\t4.46\n"
    "11\t0.635\t3\t3\t3\n";
// Nine of the twelve rows again have every statistic at 3, so any ten retained hold at most three
// rows that differ from the rest.
const std::string degenerateWithZeroDensity =
    "Sim\ttheta\ts1\ts2\ts3\n"
    "0\t0.789\t3\t3\t3\n"
    "1\t0.764\t3\t3\t3\n"
    "2\t0.945\t5.41\t0.18\t0.15\n"
    "3\t0.847\t3\t3\t3\n"
    "4\t0.495\t3\t3\t3\n"
    "5\t0.002\t2.67\t4.33\t1.37\n"
    "6\t0.449\t3\t3\t3\n"
    "7\t0.028\t5.01\t2.6\t4.57\n"
    "8\t0.255\t3\t3\t3\n"
    "9\t0.652\t3\t3\t3\n"
    "10\t0.134\t3\t3\t3\n"
    "11\t0.094\t3\t3\t3\n";

// Makes three runs in one directory for each program: the plain estimate, the same one with a
// p-value, and the plain one again on the second table. The status must be 0 each time, as such a
// density is a cause for warning and not for failure.
TEST(EstimationResults, AMarginalDensityThatIsNoNumberIsWrittenAsNanWithAWarningNamingTheDataSetAndTheCause) {
    // Holds the whole message up to its line end, so a changed cause or a missing data set number
    // fails the search.
    const std::string warning =
        "WARNING: The marginal density of observed data set 0 is not a finite number: the covariance of the "
        "statistics under the model is not positive definite; statistics constant or collinear among the retained "
        "simulations make it so!\n";
    for (const char* program : builds) {
        ScratchDir dir;
        dir.write("sims.txt", degenerateTable);
        dir.write("obs.obs", "s1\ts2\ts3\n3.5\t3.5\t3.0\n");
        dir.write("est.input", estimationInput("sims.txt", "obs.obs", "2", "numRetained 10\n"));
        // The prefix p_ takes the place of ABC_GLM_ in the names of the output files, which keeps
        // this run's results apart from those of est.input.
        dir.write("p.input", estimationInput("sims.txt", "obs.obs", "2", "numRetained 10\nobsPValue 5\noutputPrefix p_\n"));
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_NE(r.out.find(warning), std::string::npos) << program << r.out;
        EXPECT_NE(r.out.find("   - marginal density: nan\n"), std::string::npos) << program << r.out;
        // The file is compared as a whole, so a further line or column fails too: one data set,
        // numbered from 0, and its density.
        EXPECT_EQ(dir.read("ABC_GLM_marginalDensity.txt"), "0\tnan\n") << program;

        // No p-value ranks a density that is no number.
        r = dir.run(program, {"p.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_NE(r.out.find(warning), std::string::npos) << program << r.out;
        EXPECT_NE(r.out.find(" (p-value nan)\n"), std::string::npos) << program << r.out;
        // With obsPValue the line gains a third column, the p-value, which is nan like the density
        // it would rank.
        EXPECT_EQ(dir.read("p_marginalDensity.txt"), "0\tnan\tnan\n") << program;

        // A finite density on such a covariance is written, but not without a word.
        dir.write("sims.txt", degenerateWithZeroDensity);
        // est.input is used again unchanged; only sims.txt was replaced. The first run left
        // "0\tnan\n" in ABC_GLM_marginalDensity.txt, so the "0\t0\n" expected below also shows
        // that the file was written anew.
        r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        EXPECT_NE(r.out.find("WARNING: The marginal density of observed data set 0 cannot be trusted: the covariance of "
                             "the statistics under the model is not positive definite; statistics constant or "
                             "collinear among the retained simulations make it so!\n"),
                  std::string::npos)
            << program << r.out;
        EXPECT_EQ(dir.read("ABC_GLM_marginalDensity.txt"), "0\t0\n") << program;
    }
}

// Two data sets, each with a density that is no number, leave none for the whole either. The log
// must therefore hold three warnings, one for each data set and one for the whole.
TEST(EstimationResults, ReplicatesWithADensityThatIsNoNumberAreWarnedOfOneByOneAndTogether) {
    ScratchDir dir;
    dir.write("sims.txt", degenerateTable);
    // Two equal rows below the heading are two data sets, numbered 0 and 1 in the messages and in
    // the output file.
    dir.write("rep.obs", "s1\ts2\ts3\n3.5\t3.5\t3.0\n3.5\t3.5\t3.0\n");
    dir.write("rep.input", "estimationType independantReplicates\nobsName rep.obs\nsimName sims.txt\nparams 2\n"
                           "maxReadSims 100\nnumRetained 10\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"rep.input"});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* what : {"observed data set 0", "observed data set 1", "the whole data set"})
        EXPECT_NE(r.out.find(std::string("WARNING: The marginal density of ") + what + " is not a finite number: "),
                  std::string::npos)
            << what << r.out;
    EXPECT_EQ(dir.read("ABC_GLM_marginalDensity.txt"), "0\tnan\n1\tnan\nwholeDataSet\tnan\n");
}

// Thirty simulations of two parameters and two statistics.
std::string plainTable(const std::string& lineEnd = "\n") {
    // The columns come out as Sim, t1, t2, s1, s2, and the file has 31 lines, the heading and
    // thirty rows. Tests that call this twice and compare results rely on equal arguments giving
    // an equal table.
    LinearGaussianModel model;
    model.A = {{1.0, 0.2}, {0.3, 1.0}};
    model.lo = {0.0, 0.0};
    model.hi = {1.0, 1.0};
    model.scale = 0.1;
    // Line ends are changed only after the table is made, so the numbers are the same whichever
    // line end is asked for.
    return replaced(model.table(30, 17), "\n", lineEnd);
}

// Replaces field `column` (from 0) of file line `line` (from 1).
std::string withCell(const std::string& table, int line, int column, const std::string& value) {
    // Works on the split text, so blank lines must survive the splitting for `line` to be the line
    // of the file. A line or column out of range throws through at() and does not pass unnoticed.
    std::vector<std::string> lines = splitLines(table);
    std::vector<std::string> fields = test_support::splitFields(lines.at(line - 1), '\t');
    // The value is put in as it stands: one that holds a tab, such as "1\t2", turns one field into
    // two, which is how a row with too many columns is made.
    fields.at(column) = value;
    std::string joined = fields[0];
    for (size_t i = 1; i < fields.size(); ++i) joined += "\t" + fields[i];
    lines[line - 1] = joined;
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Each case spoils one cell of an otherwise good pair of files. The program must then stop with
// status 1, quote the value as it was written, and leave no posterior file behind.
TEST(EstimationResults, ACellOrAnObservedValueThatIsNotAFiniteNumberIsRefusedNamingItsColumnAndLine) {
    const std::string table = plainTable(), obs = "s1\ts2\n0.1\t0.1\n0.1\t0.1\n";
    struct Case {
        bool inTable;  // else in the observed data
        int line, field;
        const char *column, *value;
    } cases[] = {
        {true, 22, 2, "t2", "nan"}, {true, 5, 1, "t1", "1e400"}, {true, 31, 1, "t1", "-inf"},
        {true, 2, 4, "s2", "NaN"},  {true, 2, 3, "s1", "1e39"},  {false, 3, 0, "s1", "1e400"},
        {false, 2, 1, "s2", "nan"},
    };
    for (const char* program : builds)
        for (const Case& c : cases) {
            ScratchDir dir;
            // Only one of the two files is spoilt in each case, so the message can have no other
            // source.
            dir.write("sims.txt", c.inTable ? withCell(table, c.line, c.field, c.value) : table);
            dir.write("obs.obs", c.inTable ? obs : withCell(obs, c.line, c.field, c.value));
            dir.write("est.input", estimationInput("sims.txt", "obs.obs", "2-3", "numRetained 10\n"));
            std::string message = std::string("ERROR: The value '") + c.value + "' in column '" + c.column +
                                  "' on line " + std::to_string(c.line) + " of the " +
                                  (c.inTable ? "simulation file 'sims.txt'" : "file 'obs.obs'") +
                                  " is not a finite number within single precision!\n";
            ProgramResult r = dir.run(program, {"est.input"});
            EXPECT_EQ(r.status, 1) << program << message;
            EXPECT_NE(r.out.find(message), std::string::npos) << program << message << r.out;
            EXPECT_FALSE(dir.exists("ABC_GLM_PosteriorEstimates_Obs0.txt")) << program << message;
        }
}

// Only the simulation file gets "\r\n". A carriage return left on a line would cling to its last
// field, so the heading would end in "s2\r" and no longer match the s2 of the observed data.
TEST(EstimationResults, ATableWithCarriageReturnsIsReadAsThePlainOne) {
    for (const char* program : builds) {
        // Two directories, because both runs write files of the same names, which are compared
        // whole afterwards.
        ScratchDir plain, crlf;
        plain.write("sims.txt", plainTable());
        crlf.write("sims.txt", plainTable("\r\n"));
        for (const ScratchDir* dir : {&plain, &crlf}) {
            dir->write("obs.obs", "s1\ts2\n0.08\t0.1\n");
            dir->write("est.input", estimationInput("sims.txt", "obs.obs", "2-3", "numRetained 12\nwriteRetained 1\n"));
            ProgramResult r = dir->run(program, {"est.input"});
            ASSERT_EQ(r.status, 0) << program << r.out;
        }
        for (const char* file : {"ABC_GLM_PosteriorEstimates_Obs0.txt", "ABC_GLM_PosteriorCharacteristics_Obs0.txt",
                                 "ABC_GLM_BestSimsParamStats_Obs0.txt", "ABC_GLM_marginalDensity.txt"})
            EXPECT_EQ(crlf.read(file), plain.read(file)) << program << file;
    }
}

// Line numbers in the messages must count the blank lines that the reading skips, or a user would
// look for the fault in the wrong row.
TEST(EstimationResults, MessagesOfATableNameTheFilesOwnLine) {
    // Line 1 the header, lines 2 and 3 blank, so the fifth row is line 8.
    std::string table = plainTable();
    // One inserted line is empty and the other holds only a blank and a tab, so both kinds of
    // blank line are counted.
    table.insert(table.find('\n') + 1, "\n \t\n");
    std::vector<std::string> lines = splitLines(table);
    lines.at(11) = lines.at(11).substr(0, lines.at(11).rfind('\t'));
    std::string shortRow;
    for (const std::string& l : lines) shortRow += l + "\n";
    struct Case {
        std::string sims, message;
    } cases[] = {
        {withCell(table, 8, 2, "x"), "Column 't2' holds no number on line 8 of the simulation file 'sims.txt'!"},
        {withCell(table, 9, 4, "1\t2"), "Too many columns on line 9 of the simulation file 'sims.txt'!"},
        {shortRow, "Too few columns on line 12 of the simulation file 'sims.txt'!"},
    };
    for (const char* program : builds)
        for (const Case& c : cases) {
            ScratchDir dir;
            dir.write("sims.txt", c.sims);
            dir.write("obs.obs", "s1\ts2\n0.1\t0.1\n");
            dir.write("est.input", estimationInput("sims.txt", "obs.obs", "2-3", "numRetained 10\n"));
            ProgramResult r = dir.run(program, {"est.input"});
            EXPECT_EQ(r.status, 1) << program << c.message;
            EXPECT_NE(r.out.find("ERROR: " + c.message + "\n"), std::string::npos) << program << r.out;
        }
}

// Four parameters uniform on [0, 1] and a statistic measuring each,
// s_i = theta_i / sigma + unit normal noise; data set 0 is centred.
struct DiagonalModel {
    // Holds the two data files, written once by the constructor, so every run of either program
    // sees the same simulations. Each call of estimate() overwrites est.input and the outputs in
    // this directory; what a caller keeps is the returned log.
    ScratchDir dir;
    explicit DiagonalModel(double sigma) {
        LinearGaussianModel model;
        const int q = 4;
        for (int i = 0; i < q; ++i) {
            model.A.emplace_back(q, 0.0);
            // The slope sets how much a statistic tells of its parameter. With sigma 0.05 it is
            // 20, so the range [0, 1] spans 20 noise units and the posterior is narrow; with 0.28
            // it is about 3.6 and the posterior is wide.
            model.A[i][i] = 1.0 / sigma;
        }
        model.lo.assign(q, 0.0);
        model.hi.assign(q, 1.0);
        dir.write("sims.txt", model.table(4000, 45));
        // The middle of the range, 0.5, divided by sigma: 10 for sigma 0.05.
        dir.write("obs.obs", model.obsFile({std::vector<double>(q, 0.5 / sigma)}));
    }
    ProgramResult estimate(const char* program, const std::string& extra, int retained = 2000) const {
        // By default half of the 4000 simulations are retained. Parameters t1 to t4 are columns 2
        // to 5, after Sim.
        dir.write("est.input", estimationInput("sims.txt", "obs.obs", "2-5",
                                               "numRetained " + std::to_string(retained) + "\n" + extra));
        return dir.run(program, {"est.input"});
    }
};

// The number of simulations the log says the posterior rests on.
double effectiveNumber(const std::string& out) {
    // Returns -1 when the log has no such line. That fails the lower limits the test sets but
    // would pass an upper limit alone, so callers check the lower one as well.
    const std::string lead = "   - the posterior rests on ";
    size_t at = out.find(lead);
    if (at == std::string::npos) return -1.0;
    return std::stod(out.substr(at + lead.size()));
}

// With the default width 1/numRetained the informative model's posterior
// rests on a handful of the 2000 retained simulations; wider peaks spread it
// over hundreds; a wide posterior rests on most of them at the default.
TEST(EstimationResults, ThePosteriorSaysHowManySimulationsItRestsOnAndWarnsWhenTheyAreAHandful) {
    DiagonalModel informative(0.05), wide(0.28);
    // Both kinds of warning begin with these words, so finding none of them in a log rules out
    // both.
    const std::string warned = "WARNING: The posterior of observed data set 0 rests on ";
    for (const char* program : builds) {
        ProgramResult narrow = informative.estimate(program, "");
        ASSERT_EQ(narrow.status, 0) << program << narrow.out;
        double n = effectiveNumber(narrow.out);
        EXPECT_GT(n, 1.0) << program << narrow.out;
        EXPECT_LT(n, 20.0) << program << narrow.out;
        size_t at = narrow.out.find(warned);
        ASSERT_NE(at, std::string::npos) << program << narrow.out;
        // Cuts out the one line, so that the words looked for next must belong to this warning and
        // not to another message further on.
        std::string line = narrow.out.substr(at, narrow.out.find('\n', at) - at);
        // The search starts after the number, which is only held to lie between 1 and 20 above.
        // The width 0.0005 is the default 1/2000.
        EXPECT_NE(line.find(" of the 2000 retained simulations in effect (fewer than 20), and may be biased and far "
                            "too narrow: compare wider peaks ('diracPeakWidth', here 0.0005) by 'randomValidation'!"),
                  std::string::npos)
            << line;

        // 0.03 is sixty times the default width of 0.0005, so each peak overlaps many more of its
        // neighbours.
        ProgramResult wider = informative.estimate(program, "diracPeakWidth 0.03\n");
        ASSERT_EQ(wider.status, 0) << program << wider.out;
        EXPECT_GT(effectiveNumber(wider.out), 200.0) << program << wider.out;
        EXPECT_EQ(wider.out.find(warned), std::string::npos) << program << wider.out;

        ProgramResult flat = wide.estimate(program, "");
        ASSERT_EQ(flat.status, 0) << program << flat.out;
        EXPECT_GT(effectiveNumber(flat.out), 1000.0) << program << flat.out;
        // The effective number cannot exceed the number retained: it would reach 2000 only with
        // equal weights.
        EXPECT_LE(effectiveNumber(flat.out), 2000.0) << program << flat.out;
        EXPECT_EQ(flat.out.find(warned), std::string::npos) << program << flat.out;

        // Twenty retained, the weights spread over most of them: not a
        // handful of peaks, but too few simulations for the regression.
        ProgramResult few = wide.estimate(program, "", 20);
        ASSERT_EQ(few.status, 0) << program << few.out;
        EXPECT_GT(effectiveNumber(few.out), 10.0) << program << few.out;
        EXPECT_LT(effectiveNumber(few.out), 20.0) << program << few.out;
        // The effective number is below 20 here as well, so that limit alone would give the first
        // warning. With only 20 retained it could hardly be otherwise, so the log must blame the
        // number retained instead.
        EXPECT_EQ(few.out.find("in effect (fewer than 20)"), std::string::npos) << program << few.out;
        EXPECT_NE(few.out.find(warned + "only 20 retained simulations (fewer than 40)"), std::string::npos)
            << program << few.out;
    }
}

}  // namespace

namespace {

// The lower and upper bounds of every characteristic of parameter p.
std::vector<double> boundsOf(const test_support::Table& t, int p) {
    // Rows are picked by "_bound" in their label, which takes in quantile and highest density
    // bounds alike. Field 0 is the label, so parameter p stands in field 1 + p.
    std::vector<double> values;
    for (const auto& row : t)
        if (row[0].find("_bound") != std::string::npos) values.push_back(test_support::number(row[1 + p]));
    return values;
}

// The posterior of t1 piles against the lower limit of its range, [100,
// 5000]: the cells of the grid's first point reach half a step below it.
TEST(EstimationResults, QuantilesAndHighestDensityBoundsStayWithinTheParametersRange) {
    LinearGaussianModel model;
    // t1 over [100, 5000] gives s1 from 0.2 to 10, and t2 over [0.1, 1] gives s2 from 1 to 10,
    // before noise.
    model.A = {{1.0 / 500.0, 0.0}, {0.0, 10.0}};
    model.lo = {100.0, 0.1};
    model.hi = {5000.0, 1.0};
    model.pinCorners = true;
    for (const char* program : builds) {
        ScratchDir dir;
        dir.write("sims.txt", model.table(4000, 17));
        // The observed values are those of both lower limits: 100 / 500 = 0.2 and 0.1 * 10 = 1.
        // This pushes both posteriors against the edge of their range.
        dir.write("obs.obs", model.obsFile({{0.2, 1.0}}));
        dir.write("est.input", estimationInput("sims.txt", "obs.obs", "2-3", "numRetained 500\n"));
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        test_support::Table c = test_support::readTable(dir, "ABC_GLM_PosteriorCharacteristics_Obs0.txt");
        for (int p = 0; p < 2; ++p) {
            std::vector<double> bounds = boundsOf(c, p);
            // Without the count, a table whose labels no longer match would give an empty list,
            // and the loop below would pass without checking anything.
            ASSERT_EQ(bounds.size(), 16u);
            for (double b : bounds) {
                EXPECT_GE(b, model.lo[p]) << program << " parameter " << p;
                EXPECT_LE(b, model.hi[p]) << program << " parameter " << p;
            }
        }
        // The 99 % bounds of t1 reach its minimum.
        EXPECT_EQ(test_support::characteristic(c, "HPD_99_lower_bound")[0], 100.0) << program;
        // Index 1 is t2, whose lower limit is 0.1. The comparison is exact: the bound must be the
        // limit itself, not a grid point close to it.
        EXPECT_EQ(test_support::characteristic(c, "quantile_99_lower_bound")[1], 0.1) << program;
    }
}

// A parameter of order 3e38, near the largest float.
TEST(EstimationResults, AParameterNearTheLargestFloatHasFiniteCharacteristicsAndMeasures) {
    LinearGaussianModel model;
    // The slope makes s1 rise by 3 over the width of the range, 3.3e38 - 1e38 = 2.3e38, so the
    // statistics stay of ordinary size and only the parameter is huge. The sum of two such values
    // already exceeds the largest float, about 3.4e38.
    model.A = {{3.0 / 2.3e38, 0.0}, {0.0, 2.0}};
    model.lo = {1e38, 0.0};
    model.hi = {3.3e38, 1.0};
    for (const char* program : builds) {
        ScratchDir dir;
        dir.write("sims.txt", model.table(2000, 1));
        // An s1 of 1.5 corresponds to t1 = 1.5 * 2.3e38 / 3 = 1.15e38, inside the range and near
        // its lower end.
        dir.write("obs.obs", model.obsFile({{1.5, 1.0}}));
        dir.write("true.txt", "t1\tt2\n2.1e38\t0.5\n");
        dir.write("est.input",
                  estimationInput("sims.txt", "obs.obs", "2-3", "numRetained 500\ntrueParamName true.txt\n"));
        ProgramResult r = dir.run(program, {"est.input"});
        ASSERT_EQ(r.status, 0) << program << r.out;
        test_support::Table c = test_support::readTable(dir, "ABC_GLM_PosteriorCharacteristics_Obs0.txt");
        for (const auto& row : c)
            for (size_t f = 1; f < row.size(); ++f) EXPECT_TRUE(std::isfinite(test_support::number(row[f]))) << program << row[0];
        double mean = test_support::characteristic(c, "mean")[0];
        // Being finite is not enough: a mean spoilt by a lost or clipped term could still be
        // finite, but would hardly fall within the range.
        EXPECT_GT(mean, 1e38) << program;
        EXPECT_LT(mean, 3.3e38) << program;
        for (const char* file : {"ABC_GLM_quantilesOfTrueParameters.txt", "ABC_GLM_accuracyMeasuresRRMISE.txt",
                                 "ABC_GLM_accuracyMeasuresREMEAN.txt"}) {
            test_support::Table t = test_support::readTable(dir, file);
            ASSERT_EQ(t.size(), 2u) << file;
            EXPECT_TRUE(std::isfinite(test_support::number(t[1][1]))) << program << file << t[1][1];
        }
        double quantile = test_support::number(test_support::readTable(dir, "ABC_GLM_quantilesOfTrueParameters.txt")[1][1]);
        // A quantile is a share of the posterior, so it must lie between 0 and 1 whatever the size
        // of the parameter.
        EXPECT_GE(quantile, 0.0) << program;
        EXPECT_LE(quantile, 1.0) << program;
    }
}

// Standardised statistics do not depend on the statistics' scale: those of
// order 1e30 and 1e-30 give the posterior of those of order 1.
TEST(EstimationResults, StatisticsOfOrder1e30And1eMinus30StandardizeAsThoseOfOrder1) {
    LinearGaussianModel model = LinearGaussianModel::twoParameters();
    const std::string table = model.table(3000, 23);
    std::vector<double> obs = model.replicates(1, {3.0, 0.2}, 4).at(0);
    // Writes the table with its statistics multiplied by `factor`. Fields 0 to 2 are Sim, t1 and
    // t2 and stay as they are, as does the heading, known by its first field.
    auto scaled = [&](double factor) {
        std::string text;
        for (const std::string& line : splitLines(table)) {
            std::vector<std::string> f = test_support::splitTable(line + "\n").at(0);
            for (size_t i = 3; i < f.size() && f[0] != "Sim"; ++i) {
                char v[32];
                // Seven significant digits are about what a float holds. The table with factor 1
                // goes through the same rounding, so the three tables differ in scale and at most
                // in the last digit.
                std::snprintf(v, sizeof v, "%.7g", std::stod(f[i]) * factor);
                f[i] = v;
            }
            for (size_t i = 0; i < f.size(); ++i) text += (i ? "\t" : "") + f[i];
            text += "\n";
        }
        return text;
    };
    for (const char* program : builds) {
        std::vector<std::string> estimates;
        // Squares of these sizes, 1e60 and 1e-60, overflow a float or vanish to 0 in it, so a
        // variance formed carelessly would be infinite or zero. Factor 1 must come first, as its
        // result is the reference below.
        for (double factor : {1.0, 1e30, 1e-30}) {
            ScratchDir dir;
            dir.write("sims.txt", scaled(factor));
            std::vector<double> o;
            // The observed values take the same factor as the table; otherwise they would lie far
            // outside the simulated statistics.
            for (double v : obs) o.push_back(v * factor);
            dir.write("obs.obs", model.obsFile({o}));
            dir.write("est.input", estimationInput("sims.txt", "obs.obs", "2-3", "numRetained 300\nstandardizeStats 1\n"));
            ProgramResult r = dir.run(program, {"est.input"});
            ASSERT_EQ(r.status, 0) << program << factor << r.out;
            estimates.push_back(dir.read("ABC_GLM_PosteriorCharacteristics_Obs0.txt"));
        }
        test_support::Table one = test_support::splitTable(estimates[0]);
        for (size_t e = 1; e < estimates.size(); ++e) {
            test_support::Table other = test_support::splitTable(estimates[e]);
            ASSERT_EQ(other.size(), one.size());
            // Row 0 and field 0 hold headings and labels, so the comparison of numbers starts at 1
            // in both directions.
            for (size_t i = 1; i < one.size(); ++i)
                for (size_t f = 1; f < one[i].size(); ++f) {
                    double a = test_support::number(one[i][f]), b = test_support::number(other[i][f]);
                    // The tolerance is relative for large values and absolute near zero: 0.004 for
                    // a value of 3, and 0.001 for 0. It leaves room for the rounding of the scaled
                    // tables.
                    EXPECT_NEAR(b, a, 1e-3 * (std::fabs(a) + 1.0)) << program << " " << e << " " << one[i][0];
                }
        }
    }
}

}  // namespace
