// kestrune's calibrating samplers (MCMC, PMC, SuffStatMCMC), run as a
// program: the built-in simulator on a linear-Gaussian model whose exact
// posterior is known, linear combinations, and shell scripts as outside
// programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ScratchDir;
using test_support::ProgramResult;
using test_support::splitLines;
using test_support::splitTable;
using test_support::Row;

// Joins with tabs from column 'from' on, and gives an empty text when there is none. Starting at 1
// leaves out the Sim number, so two steps can be compared by their values alone.
std::string joined(const Row& row, size_t from = 0) {
    std::string text;
    for (size_t i = from; i < row.size(); ++i) text += (i > from ? "\t" : "") + row[i];
    return text;
}

// strtod stops at the first character that is no part of the number, which lets logged() pass the
// whole rest of the log; text without a number gives 0.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The lines as they end up on a terminal: of a line rewritten in place only
// its last text remains.
std::vector<std::string> screen(const std::string& text) {
    std::vector<std::string> lines;
    // Without a '\r' rfind gives npos, and npos + 1 wraps to 0, so the line is kept whole. 'work
    // (0%)\rwork (1%)\rwork done' becomes 'work done'.
    for (const std::string& line : splitLines(text)) lines.push_back(line.substr(line.rfind('\r') + 1));
    return lines;
}

// The lines from the first that matches the first pattern on must match the
// patterns one by one.
void expectLines(const std::string& text, const std::vector<std::string>& patterns) {
    std::vector<std::string> lines = screen(text);
    std::regex first(patterns.front());
    // Only the first matching line serves as the start and there is no second try further down, so
    // the first pattern must not fit an earlier line of the log.
    auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, first); });
    ASSERT_NE(at, lines.end()) << patterns.front() << "\n" << text;
    for (const std::string& pattern : patterns) {
        ASSERT_NE(at, lines.end()) << pattern;
        EXPECT_TRUE(std::regex_match(*at, std::regex(pattern))) << *at << "\n  should match\n" << pattern;
        ++at;
    }
}

// The number that follows a text in the log.
double logged(const std::string& log, const std::string& before) {
    // Takes the first place where the text occurs: 'threshold is set to 1.25' followed by more
    // lines gives 1.25. A missing text has already failed the test, and NAN then makes later
    // less-than checks fail too.
    size_t at = log.find(before);
    EXPECT_NE(at, std::string::npos) << before;
    return at == std::string::npos ? NAN : number(log.substr(at + before.size()));
}

std::string lastMessage(const ProgramResult& r) {
    // The message is expected in the line before the last. It keeps its 'ERROR: ', so the expected
    // texts carry that too; output of fewer than two lines gives an empty message.
    std::vector<std::string> lines = splitLines(r.out);
    return lines.size() < 2 ? "" : lines[lines.size() - 2];
}

const char* const minutes = "[0-9]+\\.[0-9]{6}";
const char* const decimal = "-?[0-9]+\\.[0-9]{6}";

std::string withNumbers(std::string pattern) {
    // Each search starts again from the front until no tag is left, which ends because neither
    // value contains a tag. '<min>min' becomes '[0-9]+\.[0-9]{6}min', which fits '0.012345min'.
    for (const auto& [tag, value] : std::map<std::string, std::string>{{"<min>", minutes}, {"<f>", decimal}}) {
        for (size_t at = pattern.find(tag); at != std::string::npos; at = pattern.find(tag))
            pattern.replace(at, tag.size(), value);
    }
    return pattern;
}

std::vector<std::string> withNumbers(const std::vector<std::string>& patterns) {
    std::vector<std::string> result;
    for (const std::string& p : patterns) result.push_back(withNumbers(p));
    return result;
}

// The columns of a table by name.
struct Columns {
    std::map<std::string, size_t> at;
    explicit Columns(const Row& header) {
        for (size_t i = 0; i < header.size(); ++i) at[header[i]] = i;
    }
    // at() throws on a name that the header lacks, so a missing column ends the test instead of
    // being read as column 0.
    double operator()(const Row& row, const std::string& name) const { return number(row[at.at(name)]); }
};

// The observed statistics of lg.obs.
const double observed[3] = {1, -2, -1};

// The combinations of lc.txt.
std::vector<double> combinations(const double s[3]) {
    // Repeats in code what lc.txt defines, so the two must be changed together. For the observed
    // statistics 1, -2, -1 the results are 0.5 - 0.25 = 0.25 and 0.25 - 1.5 + 0.25 = -1.
    return {s[0] / 2 + s[2] / 4, s[0] * 0.5 / 2 + (s[1] - 1) / 2 - s[2] / 4};
}

// Sample variances of every column of a calibration file, and of the
// combinations of its statistics.
struct CalibrationSpread {
    std::vector<double> statistics;
    std::vector<double> combinations;
};

// Needs at least two rows: rows[0] sets the number of columns, and the squares are divided by the
// rows less one. The means must be complete before the second pass. Values 1 and 3 give mean 2 and
// variance (1 + 1) / 1 = 2.
std::vector<double> variances(const std::vector<std::vector<double>>& rows) {
    std::vector<double> mean(rows[0].size()), var(rows[0].size());
    for (const auto& r : rows)
        for (size_t k = 0; k < r.size(); ++k) mean[k] += r[k] / rows.size();
    for (const auto& r : rows)
        for (size_t k = 0; k < r.size(); ++k) var[k] += (r[k] - mean[k]) * (r[k] - mean[k]) / (rows.size() - 1);
    return var;
}

// Combines the statistics simulation by simulation and only then takes the variance, because the
// variances of the single statistics do not tell how they vary together.
CalibrationSpread spread(const std::string& calibrationFile) {
    std::vector<Row> rows = splitTable(calibrationFile);
    Columns col(rows[0]);
    std::vector<std::vector<double>> stats, lcs;
    for (size_t i = 1; i < rows.size(); ++i) {
        double s[3] = {col(rows[i], "Stat_1"), col(rows[i], "Stat_2"), col(rows[i], "Stat_3")};
        stats.push_back({s[0], s[1], s[2]});
        lcs.push_back(combinations(s));
    }
    return {variances(stats), variances(lcs)};
}

class CalibratedSampling : public ::testing::Test {
protected:
    // A new fixture object is made for each test, so what one test writes here is not there for
    // the next.
    ScratchDir dir;

    void SetUp() override {
        for (const char* file : {"lg.def", "lg.est", "lg.tpl", "lg.obs", "mcmc.input", "pmc.input", "suffstat.input",
                                 "lc.txt", "flat_lc.txt", "blocks.txt", "lc_a.txt", "lc_b.txt"})
            dir.copyFixture(std::string("calibrated/") + file);
    }
    // Puts the input file in front of the overrides and judges nothing; ok() and failure() add the
    // expected status.
    ProgramResult kestrune(const std::string& input, std::vector<std::string> overrides = {}) {
        overrides.insert(overrides.begin(), input);
        ProgramResult r = dir.run(KESTRUNE_BIN, overrides);
        return r;
    }
    ProgramResult ok(const std::string& input, std::vector<std::string> overrides = {}) {
        ProgramResult r = kestrune(input, overrides);
        EXPECT_EQ(r.status, 0) << r.out;
        return r;
    }
    std::string failure(const std::string& input, std::vector<std::string> overrides) {
        ProgramResult r = kestrune(input, overrides);
        EXPECT_EQ(r.status, 1) << r.out;
        return lastMessage(r);
    }
    std::vector<Row> rows(const std::string& file) { return splitTable(dir.read(file)); }
    void copyScriptFixtures() {
        for (const char* file : {"script.est", "run.par", "extra.par", "script.obs", "sim.sh", "stats.sh", "record.sh",
                                 "script.input"})
            dir.copyFixture(std::string("sampling/") + file);
    }
};

// Numbers the programs received, one entry per call: the program's first
// word and its last argument.
std::vector<std::string> calls(const std::string& log) {
    std::vector<std::string> result;
    for (const std::string& line : splitLines(log)) {
        // A line without a blank is used whole for both parts, since npos as a length reaches the
        // end and npos + 1 is 0. 'stats in.txt out.txt 4' becomes 'stats 4', so the paths between
        // do not matter to the comparison.
        std::string first = line.substr(0, line.find(' '));
        result.push_back(first + " " + line.substr(line.rfind(' ') + 1));
    }
    return result;
}

// One simulation of the script fixtures: the simulation program (which always
// gets -1), the after-script and the three statistics calls.
void simulation(std::vector<std::string>& expected, int after, int statistics) {
    // Adds five entries in the order in which the programs must run: simulation(expected, -1, 3)
    // appends sim -1, afterSim -1, beforeSS 3, stats 3, afterSS 3. The first element is built as
    // std::string so that the list has one type to deduce.
    for (const std::string& call : {std::string("sim -1"), "afterSim " + std::to_string(after),
                                    "beforeSS " + std::to_string(statistics), "stats " + std::to_string(statistics),
                                    "afterSS " + std::to_string(statistics)})
        expected.push_back(call);
}

// Kept apart from simulation() because the script before the simulation runs once per parameter
// vector, however many simulations are made from it.
void proposal(std::vector<std::string>& expected, int before) { expected.push_back("beforeSim " + std::to_string(before)); }

// Set-up simulation and calibration simulations, all numbered -1.
std::vector<std::string> setUpAndCalibration(int calibration) {
    std::vector<std::string> expected;
    // Counts to calibration inclusive, the extra turn being the set-up run: 6 calibration
    // simulations give 7 turns of 6 calls, 42 entries.
    for (int i = 0; i <= calibration; ++i) {
        proposal(expected, -1);
        simulation(expected, -1, -1);
    }
    return expected;
}

// ---------------------------------------------------------------- MCMC

TEST_F(CalibratedSampling, McmcCalibratesByItsOwnSimulations) {
    ProgramResult r = ok("mcmc.input", {"addDistanceToOutputfile=1"});
    std::string log = dir.read("run.log");
    // Of the 3000 simulations 50 go to the start-up, which leaves 2950 for the chain. That holds
    // for a start-up that succeeds at once, as the count of 1 attempt demands; further attempts
    // would shorten the chain.
    expectLines(log, withNumbers({
                         "- parameters for MCMC run:",
                         "  - performing a total of 3000 simulations",
                         "  - tolerance is set to 0\\.050000",
                         "  - range proportion is set to 1\\.000000",
                         "  - start up length is set to 50",
                         "  - max start up attempts is set to 20",
                         "  - 1 repeats per parameter vector",
                         "- Performing an MCMC chain:",
                         "  - calibration:",
                         "    - performing 200 calibration simulations \\.\\.\\. done in <min>min!",
                         "    - writing simulations to file 'calibration_file\\.txt' \\.\\.\\. done!",
                         "  - starting point is set randomly at simulation [0-9]",
                         "    - threshold is set to <f>",
                         "  - distance of initial Simulation is <f>",
                         "  - performing start up of 50 simulations \\.\\.\\. done in <min>min!",
                         "    - performing 2950 simulations \\.\\.\\. done in <min>min!",
                         "  - number of bunrin attemps needed: 1",
                         "  - number of performed jumps: 3000",
                         "  - number of simulations in chain: 2950",
                         "  - number of accepted simulations: [0-9]+",
                         "  - number of simulations where h>1: 0",
                         "  - number of simulations where distance larger than threshold: [0-9]+",
                         "Program terminated in <min> min!",
                     }));
    // Searches the raw output, since screen() keeps only the last text of a rewritten line. Each
    // percentage must be followed by '\r' and the line again, and the closing text must overwrite
    // the 100%.
    EXPECT_NE(r.out.find("  - performing 2950 simulations ... (0%)\r  - performing 2950 simulations ... (1%)\r"),
              std::string::npos);
    EXPECT_NE(r.out.find("(100%)\r    - performing 2950 simulations ... done in "), std::string::npos);
    int accepted = static_cast<int>(logged(log, "number of accepted simulations: "));
    // Flat priors: every proposal below the threshold is accepted.
    EXPECT_EQ(accepted + logged(log, "distance larger than threshold: "), 2950);

    std::vector<Row> calibration = rows("calibration_file.txt");
    ASSERT_EQ(calibration.size(), 201u);
    EXPECT_EQ(joined(calibration[0]), "a\tb\tStat_1\tStat_2\tStat_3");
    CalibrationSpread variance = spread(dir.read("calibration_file.txt"));

    std::vector<Row> chain = rows("lg_sampling1.txt"), thinned = rows("lg_sampling10.txt");
    ASSERT_EQ(chain.size(), 2951u);
    // 2950 steps thinned by ten give 295 rows, and the line of names makes 296.
    ASSERT_EQ(thinned.size(), 296u);
    EXPECT_EQ(joined(chain[0]), "Sim\ta\tb\tab\tStat_1\tStat_2\tStat_3\tDistance");
    Columns col(chain[0]);
    double threshold = logged(log, "threshold is set to ");
    int changes = 0;
    for (size_t s = 1; s < chain.size(); ++s) {
        const Row& row = chain[s];
        ASSERT_EQ(row[0], std::to_string(s));
        double distance = col(row, "Distance");
        // Rejected steps repeat the row before them, so the bound holds for each row and not just
        // for accepted ones. The 1e-6 makes up for the six decimals of the threshold in the log.
        EXPECT_LT(distance, threshold + 1e-6) << s;
        // Each squared difference is divided by the variance of its statistic, so one with a wide
        // spread does not outweigh the others; the distance is the root of the sum.
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
            double d = observed[k] - col(row, "Stat_" + std::to_string(k + 1));
            sum += d * d / variance.statistics[static_cast<size_t>(k)];
        }
        EXPECT_NEAR(distance, std::sqrt(sum), 1e-3 * distance) << "standardised by the calibration's variances";
        EXPECT_NEAR(col(row, "ab"), col(row, "a") + col(row, "b"), 1e-4);
        // Column 0 is left out, for the step number changes in each row. The first row has no
        // chain row before it to compare with.
        if (s > 1 && joined(row, 1) != joined(chain[s - 1], 1)) ++changes;
    }
    // A row differs from the one before exactly when its step was accepted.
    EXPECT_GE(accepted - changes, 0);
    // The two counts differ by one when the first chain step was accepted: its change is against
    // the last start-up state, which is not in the table.
    EXPECT_LE(accepted - changes, 1);
    for (size_t i = 1; i < thinned.size(); ++i) EXPECT_EQ(thinned[i], chain[10 * i]);

    // The texts are kept because each run writes the same files again. Equal arguments must give
    // the same bytes, and another seed a different chain.
    std::string first = dir.read("lg_sampling1.txt"), firstCalibration = dir.read("calibration_file.txt");
    ok("mcmc.input", {"addDistanceToOutputfile=1"});
    EXPECT_EQ(dir.read("lg_sampling1.txt"), first);
    EXPECT_EQ(dir.read("calibration_file.txt"), firstCalibration);
    ok("mcmc.input", {"addDistanceToOutputfile=1", "fixedSeed=12"});
    EXPECT_NE(dir.read("lg_sampling1.txt"), first);
}

TEST_F(CalibratedSampling, McmcCalibratesFromACalibrationFile) {
    // With nbSims=0 the run ends after the calibration, leaving a table of names alone, a
    // threshold in the log and a calibration file that the next run can read.
    ok("mcmc.input", {"nbSims=0"});
    EXPECT_EQ(dir.read("lg_sampling1.txt"), "Sim\ta\tb\tab\tStat_1\tStat_2\tStat_3\n");
    std::string log = dir.read("run.log");
    EXPECT_EQ(log.find("performing start up"), std::string::npos);
    double simulated = logged(log, "threshold is set to ");
    std::string calibration = dir.read("calibration_file.txt");

    ok("mcmc.input", {"calName=calibration_file.txt", "setStartingPoint=best"});
    log = dir.read("run.log");
    expectLines(log, withNumbers({
                         "  - calibration:",
                         "    - reading calibration file 'calibration_file\\.txt' \\.\\.\\. done!",
                         "    - a total of 200 simulations read",
                         "  - starting point is set from the best calibration simulation",
                         "    - threshold is set to <f>",
                     }));
    EXPECT_EQ(log.find("calibration simulations"), std::string::npos);
    // The calibration file is input to this run and must come out of it unchanged.
    EXPECT_EQ(dir.read("calibration_file.txt"), calibration);
    // The file holds six significant digits of the same simulations.
    EXPECT_NEAR(logged(log, "threshold is set to "), simulated, 1e-4);
    EXPECT_EQ(rows("lg_sampling1.txt").size(), 2951u);

    struct Case {
        // The cases run in order in one directory, so the first still finds the file of 200
        // simulations and asks for 201. A tolerance of 1 retains all 200 and leaves no next
        // distance for the threshold; 0.001 * 200 = 0.2 retains none.
        std::vector<std::string> overrides;
        std::string message;
    } cases[] = {
        {{"calName=calibration_file.txt", "numCaliSims=201"}, "File with simulations 'calibration_file.txt' is too short!"},
        {{"calName=absent.txt"}, "Calibration file 'absent.txt' could not be opened!"},
        {{"tolerance=1"},
         "The 'tolerance' retains 200 of 200 simulations: the threshold needs a simulation beyond those retained!"},
        {{"tolerance=0.001"},
         "Only 0 calibration simulations are retained: the proposal width of 'a' needs at least two (keys 'tolerance' "
         "and 'numCaliSims')!"},
        {{"numCaliSims=1"},
         "The variances of the statistics need at least two calibration simulations, but 'numCaliSims' gives 1!"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure("mcmc.input", c.overrides), "ERROR: " + c.message);
    // A directory under the file's name blocks writing even for a user whom file permissions do
    // not stop. The file has to go first, as a directory cannot be created over it.
    std::filesystem::remove(dir / "calibration_file.txt");
    std::filesystem::create_directory(dir / "calibration_file.txt");
    EXPECT_EQ(failure("mcmc.input", {}), "ERROR: The calibration file 'calibration_file.txt' could not be written!");
}

// The statistics a and b each add 1 to the precision of their own parameter, and their sum adds 1
// to all four entries. That gives 2 on the diagonal and 1 beside it, and the inverse of this
// matrix has 2/3 and -1/3.
TEST_F(CalibratedSampling, McmcChainFollowsTheExactPosteriorOfALinearGaussianModel) {
    // Statistics a + e1, b + e2, a + b + e3 with unit noise and flat priors:
    // the posterior is normal, mean (1, -2) at the observed (1, -2, -1),
    // variances 2/3 and covariance -1/3.
    ok("mcmc.input", {"nbSims=10000", "numCaliSims=1000", "tolerance=0.02", "startupLength=100",
                      "setStartingPoint=best", "mcmcsampling=1"});
    std::vector<Row> chain = rows("lg_sampling1.txt");
    ASSERT_EQ(chain.size(), 9901u);
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t s = 1; s < chain.size(); ++s) {
        double a = number(chain[s][1]), b = number(chain[s][2]);
        n += 1, sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    }
    double ma = sa / n, mb = sb / n;
    double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
    // The threshold widens the posterior a little; its centre stays.
    EXPECT_NEAR(ma, 1.0, 0.5);
    EXPECT_NEAR(mb, -2.0, 0.5);
    // The bounds for the spread are 0.6 and 2 times 0.816, so 0.49 to 1.63. They are wide because
    // neighbouring steps of a chain are correlated and rejected ones repeat.
    EXPECT_GT(std::sqrt(va), 0.6 * std::sqrt(2.0 / 3.0));
    EXPECT_LT(std::sqrt(va), 2.0 * std::sqrt(2.0 / 3.0));
    EXPECT_GT(std::sqrt(vb), 0.6 * std::sqrt(2.0 / 3.0));
    EXPECT_LT(std::sqrt(vb), 2.0 * std::sqrt(2.0 / 3.0));
    // Only the sign is tested: the third statistic holds a + b near its observed value, so a
    // larger a goes with a smaller b.
    EXPECT_LT(cov, 0.0);
}

TEST_F(CalibratedSampling, McmcDistancesOverLinearCombinations) {
    // One check serves both ways of measuring: without standardising, the variances are 1 and the
    // distance is the plain Euclidean one; with it, each squared difference is divided by its
    // combination's calibration variance.
    for (bool standardised : {false, true}) {
        std::vector<std::string> overrides = {"linearCombName=lc.txt", "addDistanceToOutputfile=1", "nbSims=600",
                                              "mcmcsampling=1"};
        if (standardised) overrides.push_back("stdLinearCombForDist=1");
        ok("mcmc.input", overrides);
        std::vector<double> var = standardised ? spread(dir.read("calibration_file.txt")).combinations
                                               : std::vector<double>{1, 1};
        std::vector<double> obs = combinations(observed);
        double threshold = logged(dir.read("run.log"), "threshold is set to ");
        std::vector<Row> chain = rows("lg_sampling1.txt");
        ASSERT_EQ(chain.size(), 551u);
        EXPECT_EQ(joined(chain[0]), "Sim\ta\tb\tab\tStat_1\tStat_2\tStat_3\tLinearCombination_0\tLinearCombination_1"
                                    "\tDistance");
        for (size_t s = 1; s < chain.size(); ++s) {
            // Columns 0 to 3 are Sim, a, b and ab, so the statistics begin at 4, the combinations
            // at 7, and Distance is 9.
            double stats[3] = {number(chain[s][4]), number(chain[s][5]), number(chain[s][6])};
            std::vector<double> lc = combinations(stats);
            EXPECT_NEAR(number(chain[s][7]), lc[0], 1e-4);
            EXPECT_NEAR(number(chain[s][8]), lc[1], 1e-4);
            double d = std::sqrt((lc[0] - obs[0]) * (lc[0] - obs[0]) / var[0] + (lc[1] - obs[1]) * (lc[1] - obs[1]) / var[1]);
            // The fixed part of 1e-5 is for distances near zero, where a share of d would be
            // smaller than the rounding of the table.
            EXPECT_NEAR(number(chain[s][9]), d, 1e-3 * d + 1e-5) << standardised << " " << s;
            EXPECT_LT(number(chain[s][9]), threshold + 1e-6);
        }
    }
}

TEST_F(CalibratedSampling, McmcStartUpThatNeverAccepts) {
    // A combination that never moves puts every distance at the threshold,
    // which no proposal passes.
    std::vector<std::string> overrides = {"linearCombName=flat_lc.txt", "startupLength=5", "startupAttempts=2",
                                          "nbSims=30", "mcmcsampling=1"};
    // The same settings run twice: with stopIfStartupFailed the failed start-up must end the run,
    // without it the chain must follow.
    std::vector<std::string> stopping = overrides;
    stopping.push_back("stopIfStartupFailed=1");
    EXPECT_EQ(failure("mcmc.input", stopping), "ERROR: Start up failed!");
    // startupAttempts=2 allows two further attempts, so 'failed!' appears three times. The next
    // starting point is announced on the same line as the 0% text, so one pattern has to hold
    // both.
    expectLines(dir.read("run.log"),
                withNumbers({
                    "    - threshold is set to 0\\.000000",
                    "  - distance of initial Simulation is 0\\.000000",
                    "  - performing start up of 5 simulations \\.\\.\\. failed! \\(<min>min\\)",
                    "  - performing start up of 5 simulations \\.\\.\\. \\(0%\\)  - starting point is set randomly at "
                    "simulation [0-9]",
                    "  - performing start up of 5 simulations \\.\\.\\. failed! \\(<min>min\\)",
                    "  - performing start up of 5 simulations \\.\\.\\. \\(0%\\)  - starting point is set randomly at "
                    "simulation [0-9]",
                    "  - performing start up of 5 simulations \\.\\.\\. failed! \\(<min>min\\)",
                    "",
                    "ERROR: Start up failed!",
                }));

    ok("mcmc.input", overrides);
    // Three start-ups of 5 steps use up 15 of the 30 simulations, and 15 are left for the chain.
    // All 30 jumps count as too far because a distance of 0 is not below a threshold of 0.
    expectLines(dir.read("run.log"), withNumbers({
                                         "    - continuing despite failed start-up",
                                         "    - performing 15 simulations \\.\\.\\. done in <min>min!",
                                         "  - number of bunrin attemps needed: 3",
                                         "  - number of performed jumps: 30",
                                         "  - number of simulations in chain: 15",
                                         "  - number of accepted simulations: 0",
                                         "  - number of simulations where h>1: 0",
                                         "  - number of simulations where distance larger than threshold: 30",
                                     }));
    std::vector<Row> chain = rows("lg_sampling1.txt");
    ASSERT_EQ(chain.size(), 16u);
    // With nothing accepted the chain stays at its start, so the rows differ in their step number
    // only.
    for (size_t s = 2; s < chain.size(); ++s) EXPECT_EQ(joined(chain[s], 1), joined(chain[1], 1));
}

TEST_F(CalibratedSampling, McmcRunsOutsideProgramsWithTheirNumbers) {
    copyScriptFixtures();
    for (int runs : {3, 1}) {
        // The log of calls outlasts a run in dir, so it is removed to hold the calls of one run
        // alone.
        std::filesystem::remove(dir / "calls.log");
        ok("script.input", {"samplerType=MCMC", "numCaliSims=6", "tolerance=0.5", "rangeProp=1", "startupLength=2",
                            "startupAttempts=1", "nbSims=5", "runsPerParameterVector=" + std::to_string(runs)});
        std::string log = dir.read("run.log");
        // How many steps the start-up takes depends on the draws, so both numbers come from the
        // log and the expected calls are built from them.
        int performed = static_cast<int>(logged(log, "number of performed jumps: "));
        int chainSteps = static_cast<int>(logged(log, "number of simulations in chain: "));
        std::vector<std::string> expected = setUpAndCalibration(6);
        proposal(expected, -1);  // the starting point, simulated once
        simulation(expected, -1, -1);
        for (int step = 1; step <= performed; ++step) {
            proposal(expected, -1);
            // Zero or less during the start-up, then counted from 1. With 5 jumps and 3 steps in
            // the chain, step 3 gives 3 - (5 - 3) = 1.
            int chainStep = step - (performed - chainSteps);
            // The statistics calls get the step's number only when there is one simulation per
            // vector and the chain has begun, and -1 otherwise. The proposal stands outside this
            // loop, for the repeats share one vector.
            for (int r = 0; r < runs; ++r) simulation(expected, -1, runs == 1 && chainStep > 0 ? chainStep : -1);
        }
        EXPECT_EQ(calls(dir.read("calls.log")), expected) << runs;
        EXPECT_EQ(rows("scripted_sampling1.txt").size(), static_cast<size_t>(chainSteps + 1));
    }
}

// ---------------------------------------------------------------- PMC

TEST_F(CalibratedSampling, PmcWritesOnePopulationPerIteration) {
    ProgramResult r = ok("pmc.input", {"addDistanceToOutputfile=1"});
    std::string log = dir.read("run.log");
    // A tolerance of 0.1 retains 10 of 100 particles for the next population. Iteration 0 starts
    // from the 200 calibration simulations, and the last iteration has its own size of 50.
    expectLines(log, withNumbers({
                         "- parameters for PMC run:",
                         "  - number of iterations is set to 3",
                         "  - sample size is set to 100",
                         "  - sample size of last iteration is set to 50",
                         "  - tolerance is set to 0\\.100000",
                         "  - 10simulations will be used to generate the next population",
                         "  - range proportion is set to 2\\.000000",
                         "  - 1 repeats per parameter vector",
                         "- Performing PMC iteration:",
                         "  - calibration:",
                         "    - performing 200 calibration simulations \\.\\.\\. done in <min>min!",
                         "    - writing simulations to file 'calibration_file\\.txt' \\.\\.\\. done!",
                         "  - iteration 0",
                         "    - threshold is <f>",
                         "    - calculating weights \\.\\.\\. done!",
                         "    - generating 100 particles \\.\\.\\. done in <min>min!",
                         "  - iteration 1",
                         "    - threshold is <f>",
                         "    - calculating weights \\.\\.\\. done!",
                         "    - generating 100 particles \\.\\.\\. done in <min>min!",
                         "  - iteration 2",
                         "    - threshold is <f>",
                         "    - calculating weights \\.\\.\\. done!",
                         "    - generating 50 particles \\.\\.\\. done in <min>min!",
                         "Program terminated in <min> min!",
                     }));
    EXPECT_NE(r.out.find("    - generating 100 particles ... (0%)\r    - generating 100 particles ... (1%)\r"),
              std::string::npos);

    std::vector<double> thresholds;
    // Collects the thresholds in the order of the iterations; 13 is the length of the searched
    // text, and each search goes on one character after the last find.
    for (size_t at = log.find("threshold is "); at != std::string::npos; at = log.find("threshold is ", at + 1))
        thresholds.push_back(number(log.substr(at + 13)));
    ASSERT_EQ(thresholds.size(), 3u);
    std::vector<std::string> tables;
    for (int t = 0; t < 3; ++t) {
        std::string name = "lg_iteration_" + std::to_string(t) + "_sampling1.txt";
        tables.push_back(dir.read(name));
        std::vector<Row> population = rows(name);
        ASSERT_EQ(population.size(), t == 2 ? 51u : 101u) << name;
        EXPECT_EQ(joined(population[0]), "Sim\ta\tb\tab\tStat_1\tStat_2\tStat_3\tDistance");
        std::vector<double> distances;
        for (size_t j = 1; j < population.size(); ++j) {
            // Particles are numbered from 0, unlike the steps of a chain, which start at 1.
            EXPECT_EQ(population[j][0], std::to_string(j - 1));
            double a = number(population[j][1]), b = number(population[j][2]);
            // Proposals spread around earlier particles and could leave the prior range of -10 to
            // 10; no particle of a population may.
            EXPECT_TRUE(a >= -10 && a <= 10 && b >= -10 && b <= 10) << joined(population[j]);
            EXPECT_NEAR(number(population[j][3]), a + b, 1e-4);
            distances.push_back(number(population[j][7]));
        }
        // The next iteration's threshold is the 11th smallest distance of this
        // population.
        if (t < 2) {
            // In ascending order distances[10], counted from zero, is the first beyond the 10
            // retained. The last population has no successor and is left out.
            std::sort(distances.begin(), distances.end());
            EXPECT_NEAR(thresholds[static_cast<size_t>(t) + 1], distances[10], 1e-5 * distances[10] + 1e-6);
        }
    }
    // The populations close in on the posterior (mean (1, -2)).
    std::vector<Row> last = rows("lg_iteration_2_sampling1.txt");
    double ma = 0, mb = 0;
    // The last population holds 50 particles, so each adds a fiftieth. So few leave the mean
    // uncertain, hence the wide tolerance of 1.
    for (size_t j = 1; j < last.size(); ++j) ma += number(last[j][1]) / 50, mb += number(last[j][2]) / 50;
    EXPECT_NEAR(ma, 1.0, 1.0);
    EXPECT_NEAR(mb, -2.0, 1.0);

    ok("pmc.input", {"addDistanceToOutputfile=1"});
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(dir.read("lg_iteration_" + std::to_string(t) + "_sampling1.txt"), tables[static_cast<size_t>(t)]);
    ok("pmc.input", {"addDistanceToOutputfile=1", "fixedSeed=99"});
    EXPECT_NE(dir.read("lg_iteration_2_sampling1.txt"), tables[2]);
}

TEST_F(CalibratedSampling, PmcRefusals) {
    // The limits of c are equal, so its range is zero and nothing can be divided by it. none.est
    // has an empty [PARAMETERS] section and defines a and b by equations, so there is no prior to
    // propose from.
    dir.write("fixed.est", "[PARAMETERS]\n0 a unif -10 10\n0 b unif -10 10\n0 c unif 1 1\n");
    dir.write("none.est", "[PARAMETERS]\n[COMPLEX PARAMETERS]\n0 a = 1\n0 b = 2\n");
    struct Case {
        // The number retained is the tolerance times the sample size: 0.0005 * 100 = 0.05 gives
        // none. With sampleSize=10 one particle is retained, which has no spread and so no
        // covariance to decompose. tolerance=1 can take 100 of the 200 calibration simulations and
        // fails only on the next population of 100.
        std::vector<std::string> overrides;
        std::string message;
    } cases[] = {
        {{"tolerance=0.0005"}, "Given the defined threshold, no simulations is retained!"},
        {{"tolerance=1.5"}, "Given the defined threshold, all simulations are retained!"},
        {{"numCaliSims=5"}, "Less calibration simulations than simulations to retain in the first iteration!"},
        {{"sampleSize=10", "numCaliSims=20"}, "Problems solving the Cholesky decomposition of Sigma!"},
        {{"tolerance=1"},
         "The 'tolerance' retains 100 of 100 simulations: the threshold needs a simulation beyond those retained!"},
        {{"estName=fixed.est"},
         "The parameter 'c' has the same value in every calibration simulation: the particles cannot be standardised "
         "to its range!"},
        {{"estName=none.est"}, "A PMC run needs at least one simple prior in the .est file!"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure("pmc.input", c.overrides), "ERROR: " + c.message);
}

TEST_F(CalibratedSampling, PmcDistancesOverLinearCombinations) {
    for (bool standardised : {false, true}) {
        std::vector<std::string> overrides = {"linearCombName=lc.txt", "addDistanceToOutputfile=1", "numInterations=2"};
        if (standardised) overrides.push_back("stdLinearCombForDist=1");
        ok("pmc.input", overrides);
        // The variances stay those of the calibration in the second population too, which is why
        // the table of iteration 1 is checked against calibration_file.txt.
        std::vector<double> var = standardised ? spread(dir.read("calibration_file.txt")).combinations
                                               : std::vector<double>{1, 1};
        std::vector<double> obs = combinations(observed);
        std::vector<Row> population = rows("lg_iteration_1_sampling1.txt");
        ASSERT_EQ(population.size(), 51u);
        EXPECT_EQ(joined(population[0]), "Sim\ta\tb\tab\tStat_1\tStat_2\tStat_3\tLinearCombination_0\t"
                                         "LinearCombination_1\tDistance");
        for (size_t j = 1; j < population.size(); ++j) {
            double stats[3] = {number(population[j][4]), number(population[j][5]), number(population[j][6])};
            std::vector<double> lc = combinations(stats);
            double d = std::sqrt((lc[0] - obs[0]) * (lc[0] - obs[0]) / var[0] + (lc[1] - obs[1]) * (lc[1] - obs[1]) / var[1]);
            EXPECT_NEAR(number(population[j][9]), d, 1e-3 * d + 1e-5) << standardised;
        }
    }
}

TEST_F(CalibratedSampling, PmcRunsOutsideProgramsWithTheParticleNumbers) {
    copyScriptFixtures();
    // A single iteration draws its particles from the calibration alone: 0.75 * 8 = 6 of the 8
    // simulations are retained.
    ok("script.input", {"samplerType=PMC", "numInterations=1", "sampleSize=8", "tolerance=0.75", "numCaliSims=8",
                        "runsPerParameterVector=2"});
    std::vector<std::string> expected = setUpAndCalibration(8);
    // Each particle is proposed once and simulated twice, as runsPerParameterVector asks. The
    // after-script and the statistics calls get the particle's number here, also in the repeat.
    for (int j = 0; j < 8; ++j) {
        proposal(expected, -1);
        simulation(expected, j, j);
        simulation(expected, j, j);
    }
    EXPECT_EQ(calls(dir.read("calls.log")), expected);
    std::vector<Row> population = rows("scripted_iteration_0_sampling1.txt");
    ASSERT_EQ(population.size(), 9u);
    for (size_t j = 1; j < population.size(); ++j) {
        EXPECT_EQ(population[j][0], std::to_string(j - 1));
        // The statistics are the parameters as the templates hold them.
        EXPECT_EQ(joined(Row(population[j].begin() + 1, population[j].begin() + 5)), joined(population[j], 5));
    }
}

// ---------------------------------------------------------------- SuffStatMCMC

TEST_F(CalibratedSampling, SufficientStatisticsChainMovesOneBlockAtATime) {
    // calName and mcmcsampling are not keys of this sampler, which knows calname and mcmcSampling.
    // So the run must calibrate by simulation, thin by 5 rather than by the 3 given here, and list
    // both keys as unused.
    ProgramResult r = ok("suffstat.input", {"linearCombName=lc.txt", "addDistanceToOutputfile=1", "calName=x.txt",
                                            "mcmcsampling=3"});
    std::string log = dir.read("run.log");
    expectLines(log, withNumbers({
                         "- parameters for 'sufficient statistics' run:",
                         "  - performing a total of 2000 simulations",
                         "  - tolerance is set to 0\\.050000",
                         "  - range proportion is set to 1\\.000000",
                         "  - start up length is set to 50",
                         "  - max start up attempts is set to 20",
                         "  - distances are computed using linear transformations defined in 'blocks\\.txt'",
                         "- Performing an 'sufficient statistics' chain:",
                         "  - calibration:",
                         "    - performing 200 calibration simulations \\.\\.\\. done in <min>min!",
                         "    - writing simulations to file 'calibration_file\\.txt' \\.\\.\\. done!",
                     }));
    // Checked apart from the lines above, since the number of start-up attempts between them
    // depends on the draws.
    expectLines(log, withNumbers({
                         "    - performing [0-9]+ simulations \\.\\.\\. done in <min>min!",
                         "  - number of start up attemps needed: [0-9]+",
                         "  - number of performed jumps: 2000",
                         "  - number of simulations in chain: [0-9]+",
                         "  - number of accepted simulations: [0-9]+",
                         "  - number of simulations where h>1: 0",
                         "  - number of simulations where distance larger than threshold: [0-9]+",
                         "The following parameters were not used: calName, mcmcsampling!",
                     }));
    int chainSteps = static_cast<int>(logged(log, "number of simulations in chain: "));
    int accepted = static_cast<int>(logged(log, "number of accepted simulations: "));
    // Start-up steps are not in these counts, so accepted and rejected steps add up to the chain
    // and not to the 2000 jumps.
    EXPECT_EQ(accepted + logged(log, "distance larger than threshold: "), chainSteps);
    EXPECT_GT(accepted, 0);

    std::vector<Row> chain = rows("lg_sampling1.txt"), thinned = rows("lg_sampling5.txt");
    ASSERT_EQ(chain.size(), static_cast<size_t>(chainSteps + 1));
    EXPECT_EQ(joined(chain[0]), "Sim\ta\tb\tab\tStat_1\tStat_2\tStat_3") << "no combinations, no distance";
    int movesOfA = 0, movesOfB = 0;
    // Row 1 is left out because the state before it belongs to the start-up. A step may change a
    // or b but not both, and a rejected step leaves them as they are.
    for (size_t s = 2; s < chain.size(); ++s) {
        bool a = chain[s][1] != chain[s - 1][1], b = chain[s][2] != chain[s - 1][2];
        EXPECT_FALSE(a && b) << "step " << s << " moved both blocks";
        movesOfA += a, movesOfB += b;
        EXPECT_NEAR(number(chain[s][3]), number(chain[s][1]) + number(chain[s][2]), 1e-4);
    }
    // Both blocks have to move at some time, or the check above would also pass for a chain that
    // stands still.
    EXPECT_GT(movesOfA, 0);
    EXPECT_GT(movesOfB, 0);
    // Whole-number division: steps after the last multiple of 5 have no row in the thinned table.
    // The 1 is for the names.
    ASSERT_EQ(thinned.size(), static_cast<size_t>(chainSteps / 5 + 1));
    for (size_t i = 1; i < thinned.size(); ++i) EXPECT_EQ(thinned[i], chain[5 * i]);

    std::string first = dir.read("lg_sampling1.txt");
    ok("suffstat.input", {"linearCombName=lc.txt", "addDistanceToOutputfile=1", "calName=x.txt", "mcmcsampling=3"});
    EXPECT_EQ(dir.read("lg_sampling1.txt"), first);

    // calname, with a lower-case n, names its calibration file.
    ok("suffstat.input", {"calname=calibration_file.txt", "stdLinearCombForDist=1"});
    expectLines(dir.read("run.log"), {"  - calibration:",
                                      "    - reading calibration file 'calibration_file\\.txt' \\.\\.\\. done!",
                                      "    - a total of 200 simulations read"});
    EXPECT_NE(dir.read("lg_sampling1.txt"), first);
}

TEST_F(CalibratedSampling, SufficientStatisticsRefusals) {
    std::string input = dir.read("suffstat.input");
    // Cuts the input off before mcmcSampling and puts the lower-case spelling in its place, which
    // must not count as the same key.
    dir.write("no_sampling.input", input.substr(0, input.find("mcmcSampling")) + "mcmcsampling 1\n");
    EXPECT_EQ(failure("no_sampling.input", {}), "ERROR: The parameter 'mcmcSampling' is not defined in the inputfile!");
    dir.write("empty_blocks.txt", "// nothing but comments\n\n   \n");
    // ab is computed from a and b and so is no prior, which a block must name.
    dir.write("unknown.txt", "a lc_a.txt\nab lc_b.txt\n");
    dir.write("twice.txt", "a lc_a.txt\nb lc_b.txt\na lc_b.txt\n");
    struct Case {
        std::vector<std::string> overrides;
        std::string message;
    } cases[] = {
        {{"separateOutputFiles=1"}, "Cannot perform a sufficient-statistics-run if several output files are written!!"},
        {{"suffStatBlocksFile=nope.txt"}, "The SuffStatFile 'nope.txt' can not be read!"},
        {{"suffStatBlocksFile=empty_blocks.txt"}, "The SuffStatFile 'empty_blocks.txt' does not define any block!"},
        {{"suffStatBlocksFile=unknown.txt"}, "The prior 'ab' requested in in a SuffStatBlock does not exist!!"},
        {{"suffStatBlocksFile=twice.txt"},
         "The prior name 'a' is listed for several linear combination files in 'twice.txt' !"},
        {{"calname=absent.txt"}, "Calibration file 'absent.txt' could not be opened!"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure("suffstat.input", c.overrides), "ERROR: " + c.message);
}

TEST_F(CalibratedSampling, SufficientStatisticsRunsOutsideProgramsWithTheStepNumbers) {
    copyScriptFixtures();
    dir.write("ab.txt", "s_a 0 1 1\ns_c 0 1 1\n");
    dir.write("n.txt", "s_n 0 1 1\n");
    // Two blocks may share one file of combinations; what twice.txt is refused for above is a
    // repeated parameter.
    dir.write("script_blocks.txt", "A ab.txt\nB ab.txt\nN n.txt\n");
    ok("script.input", {"samplerType=SuffStatMCMC", "numCaliSims=6", "tolerance=0.5", "rangeProp=1",
                        "startupLength=2", "startupAttempts=1", "nbSims=5", "suffStatBlocksFile=script_blocks.txt",
                        "mcmcSampling=1"});
    std::string log = dir.read("run.log");
    int performed = static_cast<int>(logged(log, "number of performed jumps: "));
    int chainSteps = static_cast<int>(logged(log, "number of simulations in chain: "));
    // Unlike in the MCMC test, no simulation of a starting point follows the calibration.
    std::vector<std::string> expected = setUpAndCalibration(6);
    for (int step = 1; step <= performed; ++step) {
        // With startupLength=2 two failed attempts are numbered 1, 2, 1, 2 by (step - 1) % 2 + 1,
        // and the first chain step after them, step 5, gives 5 - 4 = 1. The 2 must change with
        // startupLength.
        int startup = performed - chainSteps;
        // Start-up steps count within their attempt, chain steps from 1.
        proposal(expected, step <= startup ? (step - 1) % 2 + 1 : step - startup);
        // Only beforeSim gets the step's number here; the simulation, its after-script and the
        // statistics calls get -1.
        simulation(expected, -1, -1);
    }
    EXPECT_EQ(calls(dir.read("calls.log")), expected);
    EXPECT_EQ(rows("scripted_sampling1.txt").size(), static_cast<size_t>(chainSteps + 1));
}

}  // namespace
