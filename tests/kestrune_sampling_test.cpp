// kestrune's standard sampling, run as a program on fixture files: the
// built-in simulator, linear combinations, and shell scripts as outside
// simulation and summary-statistics programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// Builds the expected side of header comparisons: the fields "Sim" and "N" come back as "Sim\tN".
// An empty row gives an empty string.
std::string joined(const Row& row) {
    std::string text;
    for (const std::string& field : row) text += (text.empty() ? "" : "\t") + field;
    return text;
}

// Reports no failure: strtod reads the longest numeric prefix and gives 0 where there is none, so
// checks on a column's text have to look at the string itself.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The line before the run-time line, which ends every run.
std::string lastMessage(const ProgramResult& r) {
    std::vector<std::string> lines = splitLines(r.out);
    EXPECT_GE(lines.size(), 2u) << r.out;
    // The expectation above records a failure but does not stop, and ASSERT macros cannot be used
    // in a function that returns a value. This return keeps size() - 2 from wrapping round on a
    // shorter output.
    if (lines.size() < 2) return "";
    // regex_match needs the whole line to fit, so the minutes must carry exactly six decimals and
    // nothing may follow the exclamation mark.
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("Program terminated in [0-9]+\\.[0-9]{6} min!"))) << r.out;
    return lines[lines.size() - 2];
}

// GoogleTest builds a new fixture object for each TEST_F, so each test has its own dir. Runs
// within one test share it, and a later run replaces the tables of an earlier one; a table needed
// for comparison must be read before the next run.
class SamplingRun : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        for (const char* file : {"glm.est", "glm.def", "glm.tpl", "glm.obs", "glm.input", "lc.txt", "lc_boxcox.txt",
                                 "script.est", "run.par", "extra.par", "script.obs", "sim.sh", "stats.sh", "record.sh",
                                 "script.input"})
            dir.copyFixture(std::string("sampling/") + file);
    }
    // The input file has to be the first argument, with the name=value overrides after it. The
    // vector is taken by value, so inserting at the front leaves the caller's list alone.
    ProgramResult kestrune(const std::string& input, std::vector<std::string> overrides = {}) {
        overrides.insert(overrides.begin(), input);
        return dir.run(KESTRUNE_BIN, overrides);
    }
    // For runs that must end with exit status 1. The status check does not stop the test, so the
    // caller still gets the message to compare.
    std::string failure(const std::string& input, std::vector<std::string> overrides) {
        ProgramResult r = kestrune(input, overrides);
        EXPECT_EQ(r.status, 1) << r.out;
        return lastMessage(r);
    }
};

TEST_F(SamplingRun, BuiltInSimulatorTableIsReproducible) {
    // Names are case-sensitive: nbsims is not nbSims, so it is listed as unused and the table
    // below still has its 200 simulations.
    ProgramResult r = kestrune("glm.input", {"nbsims=5", "Zeta=1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lastMessage(r), "The following parameters were not used: Zeta, nbsims!");
    // Each progress step starts with a carriage return and so overwrites the one before. The last
    // step is 99%, after which the same line turns into the "done in" text with no 100% in
    // between.
    EXPECT_NE(r.out.find("\n- performing simulations ... (0%)\r- performing simulations ... (1%)"), std::string::npos);
    EXPECT_NE(r.out.find("\r- performing simulations ... (99%)\r- performing simulations ... done in "), std::string::npos);

    std::vector<Row> rows = splitTable(dir.read("glm_sampling1.txt"));
    ASSERT_EQ(rows.size(), 201u);
    EXPECT_EQ(joined(rows[0]), "Sim\tN\tgrowth\tlog_mu\ttheta\tStat_1\tStat_2\tStat_3\tStat_4\tStat_5");
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 10u);
        // Simulations count from 0 while row 0 is the header, so row 1 holds simulation 0.
        EXPECT_EQ(rows[i][0], std::to_string(i - 1));
        double n = number(rows[i][1]), growth = number(rows[i][2]), logMu = number(rows[i][3]);
        // N must be written in plain digits: 10000 passes, 1e+04 or 10000.0 would not.
        EXPECT_EQ(rows[i][1].find_first_not_of("0123456789"), std::string::npos) << rows[i][1];
        EXPECT_GE(n, 100);
        EXPECT_LE(n, 10000);
        EXPECT_GE(growth, 0);
        // The upper bound is excluded for the two continuous parameters, whereas the integer N may
        // reach both of its ends.
        EXPECT_LT(growth, 1);
        EXPECT_GE(logMu, -9);
        EXPECT_LT(logMu, -6);
        // theta is 4 * N * 10^log_mu: N = 1000 and log_mu = -7 give 0.0004. The tolerance is a
        // fraction of theta because theta runs from about 4e-7 to 4e-2, where one absolute
        // tolerance would be too loose at the low end.
        EXPECT_NEAR(number(rows[i][4]), 4 * n * std::pow(10.0, logMu), 1e-4 * number(rows[i][4]));
    }
    // Kept in memory because the next two runs write the same file name. The plain run must match
    // it byte for byte, which also shows that the two unused overrides changed nothing.
    std::string first = dir.read("glm_sampling1.txt");
    ASSERT_EQ(kestrune("glm.input").status, 0);
    EXPECT_EQ(dir.read("glm_sampling1.txt"), first);
    // Guards against a seed setting that is read but has no effect.
    ASSERT_EQ(kestrune("glm.input", {"fixedSeed=32"}).status, 0);
    EXPECT_NE(dir.read("glm_sampling1.txt"), first);
}

TEST_F(SamplingRun, StatisticsFileRoadMatchesTheVectorRoad) {
    ASSERT_EQ(kestrune("glm.input").status, 0);
    // Both runs draw the same parameters from the same seed, which is what makes a row by row
    // comparison possible.
    std::vector<Row> vectorRoad = splitTable(dir.read("glm_sampling1.txt"));
    // The simulator writes its statistics file; the observed names pick two
    // of its columns in another order, matched by name on the first reading.
    dir.write("two.obs", "Stat_4\tStat_2\n4.75\t3.2\n");
    ProgramResult r = kestrune("glm.input", {"simDataName=", "sumStatFile=glm_stats.txt", "obsName=two.obs"});
    ASSERT_EQ(r.status, 0) << r.out;
    // All five columns of the file are read, although only two are asked for.
    EXPECT_NE(r.out.find("- reading simulated datafile 'glm_stats.txt' ... done\n  - read 5 Data\n"), std::string::npos);
    std::vector<Row> fileRoad = splitTable(dir.read("glm_sampling1.txt"));
    ASSERT_EQ(fileRoad.size(), vectorRoad.size());
    EXPECT_EQ(joined(fileRoad[0]), "Sim\tN\tgrowth\tlog_mu\ttheta\tStat_4\tStat_2");
    for (size_t i = 1; i < fileRoad.size(); ++i) {
        // The first five columns are the simulation number, the three drawn parameters and theta.
        // They are compared as text, so the formatting must agree too.
        EXPECT_EQ(Row(fileRoad[i].begin(), fileRoad[i].begin() + 5), Row(vectorRoad[i].begin(), vectorRoad[i].begin() + 5));
        // Statistics start at column 5, so Stat_4 is column 8 and Stat_2 column 6 of the full
        // table. Picking by position instead of by name would deliver Stat_1 here.
        EXPECT_EQ(fileRoad[i][5], vectorRoad[i][8]);
        EXPECT_EQ(fileRoad[i][6], vectorRoad[i][6]);
    }
}

TEST_F(SamplingRun, LinearCombinationColumns) {
    ProgramResult r = kestrune("glm.input", {"linearCombName=lc.txt", "addDistanceToOutputfile=1"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Row> rows = splitTable(dir.read("glm_sampling1.txt"));
    EXPECT_EQ(joined(rows[0]), "Sim\tN\tgrowth\tlog_mu\ttheta\tStat_1\tStat_2\tStat_3\tStat_4\tStat_5\t"
                               "LinearCombination_0\tLinearCombination_1\tDistance");
    // Observed statistics 6.85, 2.4, 1.3 of Stat_1, Stat_3, Stat_5.
    auto combination = [](double s1, double s3, double s5, int c) {
        double coefficients[2][3] = {{0.5, -0.2, 0.3}, {0.1, 0.7, -0.4}};
        return (s1 - 8) * coefficients[c][0] / 2 + (s3 - 3) * coefficients[c][1] / 1.5 +
               (s5 - 2) * coefficients[c][2] / 0.5;
    };
    double obs0 = combination(6.85, 2.4, 1.3, 0), obs1 = combination(6.85, 2.4, 1.3, 1);
    for (size_t i = 1; i < rows.size(); ++i) {
        // Columns 5, 7 and 9 are Stat_1, Stat_3 and Stat_5. The combinations follow the five
        // statistics at 10 and 11, and the distance comes last at 12.
        double s1 = number(rows[i][5]), s3 = number(rows[i][7]), s5 = number(rows[i][9]);
        double lc0 = combination(s1, s3, s5, 0), lc1 = combination(s1, s3, s5, 1);
        EXPECT_NEAR(number(rows[i][10]), lc0, 1e-4);
        EXPECT_NEAR(number(rows[i][11]), lc1, 1e-4);
        // The distance is Euclidean and measured between the combinations, not between the raw
        // statistics.
        EXPECT_NEAR(number(rows[i][12]), std::hypot(lc0 - obs0, lc1 - obs1), 1e-4);
    }

    ASSERT_EQ(kestrune("glm.input", {"linearCombName=lc_boxcox.txt", "doBoxCox=1"}).status, 0);
    rows = splitTable(dir.read("glm_sampling1.txt"));
    EXPECT_EQ(joined(rows[0]), "Sim\tN\tgrowth\tlog_mu\ttheta\tStat_1\tStat_2\tStat_3\tStat_4\tStat_5\t"
                               "LinearCombination_0\tLinearCombination_1");
    // Maps min..max onto 1..2 before taking the power, so x = min always gives 0. Mind the
    // argument order, max before min. lambda must not be 0, since it is a divisor.
    auto boxCox = [](double x, double max, double min, double lambda, double gm) {
        double shifted = (x - min) / (max - min) + 1;
        return (std::pow(shifted, lambda) - 1) / (std::pow(gm, lambda - 1) * lambda);
    };
    for (size_t i = 1; i < rows.size(); ++i) {
        // The transformed value is standardised afterwards: Stat_1 = 0 transforms to 0 and becomes
        // (0 - 0.4) / 0.1 = -4.
        double t1 = (boxCox(number(rows[i][5]), 20, 0, 0.5, 1.2) - 0.4) / 0.1;
        double t2 = (boxCox(number(rows[i][6]), 10, -5, 2, 1.1) - 0.3) / 0.2;
        EXPECT_NEAR(number(rows[i][10]), t1 * 1 + t2 * -0.5, 1e-3);
        EXPECT_NEAR(number(rows[i][11]), t1 * 0.2 + t2 * 1, 1e-3);
    }

    EXPECT_EQ(failure("glm.input", {"linearCombName=lc.txt", "separateOutputFiles=1"}),
              "ERROR: Linear transformation can not be used if several output files are written!");
}

TEST_F(SamplingRun, ScriptsAndProgramsGetTheirArguments) {
    ProgramResult r = kestrune("script.input", {"childOutputName=child.txt"});
    ASSERT_EQ(r.status, 0) << r.out;
    // With childOutputName set, what the scripts print must go to that file and stay out of the
    // program's own output.
    EXPECT_EQ(r.out.find("sim says hi"), std::string::npos);
    EXPECT_NE(r.out.find("  - file 'run-temp.arp' is located in directory 'out/run-temp.arp'\n"), std::string::npos);
    std::string expected;
    // An initial simulation numbered -1 runs before simulations 0 to 2, so three simulations mean
    // four rounds of calls. The order within a round is fixed. The "-n -1" of sim is the same text
    // in each round, while the last argument of stats follows the simulation number.
    for (int s = -1; s < 3; ++s) {
        std::string n = std::to_string(s);
        expected += "beforeSim " + n + "\nsim -i run-temp.par -e extra-temp.par -n -1\nafterSim " + n + "\nbeforeSS " +
                    n + "\nstats out/run-temp.arp stats_out.txt " + n + "\nafterSS " + n + "\n";
    }
    EXPECT_EQ(dir.read("calls.log"), expected);
    std::string talk;
    for (int s = 0; s < 4; ++s) talk += "sim says hi\nsim warns\n";
    EXPECT_EQ(dir.read("child.txt"), talk);

    // Every row's statistics are the values of its own simulation.
    std::vector<Row> rows = splitTable(dir.read("scripted_sampling1.txt"));
    // Header plus three rows: the initial simulation leaves no row in the table.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(joined(rows[0]), "Sim\tA\tB\tN\tC\ts_a\ts_b\ts_n\ts_c");
    for (size_t i = 1; i < rows.size(); ++i) {
        // Columns 1 to 4 are the parameters and 5 to 8 the statistics, which must repeat them as
        // text. A statistics file left over from the previous simulation would show up here as a
        // mismatch.
        EXPECT_EQ(Row(rows[i].begin() + 1, rows[i].begin() + 5), Row(rows[i].begin() + 5, rows[i].end()));
    }
}

TEST_F(SamplingRun, RulesIntegersAndComplexParametersInEveryRow) {
    dir.write("rules.est", "[PARAMETERS]\n1 N unif 0 10\n0 growth unif 0 1\n0 log_mu unif 0 1\n"
                           "[RULES]\ngrowth < log_mu\n[COMPLEX PARAMETERS]\n0 theta = growth + log_mu * 2\n");
    ASSERT_EQ(kestrune("glm.input", {"estName=rules.est"}).status, 0);
    std::vector<Row> rows = splitTable(dir.read("glm_sampling1.txt"));
    // The rule costs no rows: the table is still full although many random pairs would break
    // growth < log_mu.
    ASSERT_EQ(rows.size(), 201u);
    for (size_t i = 1; i < rows.size(); ++i) {
        double n = number(rows[i][1]), a = number(rows[i][2]), b = number(rows[i][3]), c = number(rows[i][4]);
        EXPECT_LT(a, b);
        EXPECT_EQ(rows[i][1].find_first_not_of("0123456789"), std::string::npos) << rows[i][1];
        // The prior is written as 0 to 10, but the integer draws are expected from 1 to 10.
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 10);
        // With growth 0.2 and log_mu 0.5 this is 1.4, where the usual precedence would give 1.2.
        EXPECT_NEAR(c, (a + b) * 2, 1e-5);  // left to right, not a + 2b
    }
}

TEST_F(SamplingRun, RepeatsCarryTheirVectorsNumberAndValues) {
    ASSERT_EQ(kestrune("glm.input", {"nbSims=3", "runsPerParameterVector=2"}).status, 0);
    std::vector<Row> rows = splitTable(dir.read("glm_sampling1.txt"));
    // Three parameter vectors with two runs each, plus the header.
    ASSERT_EQ(rows.size(), 7u);
    for (int v = 0; v < 3; ++v) {
        // Vector v fills rows 1 + 2v and 2 + 2v, so vector 1 is in rows 3 and 4. The Sim column
        // carries the vector's number, not a count of the rows.
        const Row& one = rows[static_cast<size_t>(1 + 2 * v)];
        const Row& two = rows[static_cast<size_t>(2 + 2 * v)];
        EXPECT_EQ(one[0], std::to_string(v));
        EXPECT_EQ(Row(one.begin(), one.begin() + 5), Row(two.begin(), two.begin() + 5));
        // Repeats share parameters but are simulated anew, so their statistics must differ.
        EXPECT_NE(one[5], two[5]);
    }
}

TEST_F(SamplingRun, AProgramKilledByASignal) {
    // Every call is a new shell, so the call number is kept in the file count. Call 1 is the
    // initial simulation, which makes the killed third call simulation 1. The copy is made before
    // the kill, so there is a result file to compute statistics from; the other calls end with
    // status 1.
    dir.writeExecutable("crash.sh",
                        "#!/bin/sh\nmkdir -p out\ncp \"$2\" out/run-temp.arp\n"
                        "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count\n"
                        "[ $n -eq 3 ] && kill -KILL $$\nexit 1\n");
    ProgramResult r = kestrune("script.input", {"simulationProgram=./crash.sh"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("WARNING: Simulation program returned an error!\n"), std::string::npos);
    // Searches again from just after the first hit, so exactly one warning is allowed although the
    // script exits with 1 on its other calls.
    EXPECT_EQ(r.out.find("WARNING", r.out.find("WARNING") + 1), std::string::npos) << "exit status 1 is no error";
    std::vector<Row> rows = splitTable(dir.read("scripted_sampling1.txt"));
    ASSERT_EQ(rows.size(), 4u);
    std::string log = dir.read("run.log");
    // Row 2 of the table is simulation 1, the killed one, so the log must list the parameters of
    // that very simulation.
    std::string listing = "WARNING: Simulation program returned an error!\nThe following parameters were used:\n"
                          "Parameter names:\tA\tB\tN\tCValues:\n\t" +
                          joined(Row(rows[2].begin() + 1, rows[2].begin() + 5)) + "\n";
    EXPECT_NE(log.find(listing), std::string::npos) << log;
    // The run goes on after the kill: the script that follows the simulation is still called for
    // number 1.
    EXPECT_NE(dir.read("calls.log").find("afterSim 1\n"), std::string::npos);
}

TEST_F(SamplingRun, AProgramThatCannotBeStarted) {
    EXPECT_EQ(failure("script.input", {"simulationProgram=./missing.sh"}),
              "ERROR: Unable to start program './missing.sh': No such file or directory!");
    // Here the file exists but is written with plain write rather than writeExecutable, so the
    // start fails on permission instead of on a missing file.
    dir.write("plain.sh", "#!/bin/sh\n");
    EXPECT_EQ(failure("script.input", {"sumStatProgram=./plain.sh"}),
              "ERROR: Unable to start program './plain.sh': Permission denied!");
    EXPECT_EQ(failure("script.input", {"sumStatProgram=plain.sh"}),
              "ERROR: Unable to start program 'plain.sh': Permission denied!")
        << "a name without a slash is taken from the working directory";
}

TEST_F(SamplingRun, StatisticsThatCannotBeRead) {
    // Each call first writes three values under four names; calls 1 and 2 then overwrite that with
    // a complete line. Call 3, which is simulation 1, keeps the short one. The closing exit 0
    // stops the false test in call 3 from becoming the script's exit status.
    dir.writeExecutable("short.sh",
                        "#!/bin/sh\nn=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count\n"
                        "printf 's_a\\ts_b\\ts_n\\ts_c\\n1\\t2.5\\t-3\\n' > \"$2\"\n"
                        "[ $n -lt 3 ] && printf 's_a\\ts_b\\ts_n\\ts_c\\n1\\t2.5\\t-3\\t1e300\\n' > \"$2\"\nexit 0\n");
    ProgramResult r = kestrune("script.input", {"sumStatProgram=./short.sh"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastMessage(r), "ERROR: The file containing the computed summary statistics 'stats_out.txt' holds no "
                              "value for column 's_c' in simulation 1!");
    std::vector<Row> rows = splitTable(dir.read("scripted_sampling1.txt"));
    ASSERT_EQ(rows.size(), 2u) << "the lines written before the error stay";
    // The script wrote 1e300 and the table shows 1e+300: values are parsed and printed again, not
    // copied as text.
    EXPECT_EQ(joined(Row(rows[1].begin() + 5, rows[1].end())), "1\t2.5\t-3\t1e+300");
}

TEST_F(SamplingRun, AnUnwritableTableStopsTheRunBeforeTheSimulations) {
    EXPECT_EQ(failure("script.input", {"outName=no_dir/run"}),
              "ERROR: Unable to open 'no_dir/run_sampling1.txt' for writing!");
    // Looks for simulation 0 rather than an empty log, because the initial simulation, number -1,
    // may already have run.
    EXPECT_EQ(dir.read("calls.log").find("beforeSim 0"), std::string::npos);
}

TEST_F(SamplingRun, ModelAndDefinitionErrors) {
    // Each case writes content to file and points the setting key at it. The message is given
    // without its "ERROR: " prefix and compared in full. In the division case growth - growth is 0
    // for any draw, so the error does not depend on the seed.
    struct Case {
        const char* file;
        const char* content;
        const char* key;
        std::string message;
    } cases[] = {
        {"bad.est", "[RULES]\nA < B\n[PARAMETERS]\n0 A unif 0 1\n", "estName",
         "Section '[PARAMETERS]]' is missing in the .est file 'bad.est'!"},
        {"bad.est", "[PARAMETERS]\n0 N unif 1 2\n0 growth uniform 0 1\n", "estName",
         "Unknown prior type (Line: '0 growth uniform 0 1')!"},
        {"bad.est", "[PARAMETERS]\n0 N unif 1 2\n[RULES]\nX < N\n", "estName",
         "Problems reading rule: parameter 'X' does not exist!"},
        {"bad.est", "[PARAMETERS]\n0 N unif 1 2\n0 growth unif 0 1\n0 log_mu unif 0 1\n[COMPLEX PARAMETERS]\n"
                    "0 theta = N / (growth - growth)\n",
         "estName", "Problems solving equation 'N / (growth - growth)': devision by zero!"},
        {"bad.def", "C\n1 2 3\nc0\n1\nSigma\n1 2\n", "simParam",
         "The file with the definitions of the matrices 'bad.def' contains too many values for Sigma on line 0!"},
    };
    for (const Case& c : cases) {
        dir.write(c.file, c.content);
        // simParam takes a list separated by '#', with the definition file first and the parameter
        // names at the end, so the file name alone would not do for that key.
        std::string value = std::string(c.key) == "simParam" ? "bad.def#s.txt#N#growth#log_mu" : c.file;
        EXPECT_EQ(failure("glm.input", {std::string(c.key) + "=" + value}), "ERROR: " + c.message);
    }
    // Two parameter names are one fewer than the bad.def case above passes; the next check has the
    // right count but names that are no parameters.
    EXPECT_EQ(failure("glm.input", {"simParam=glm.def#s.txt#N#growth"}),
              "ERROR: Too few parameters passed to the INTERNALGLM program!");
    EXPECT_EQ(failure("glm.input", {"simParam=glm.def#s.txt#x#y#z"}),
              "ERROR: The INTERNALGLM program requires model parameter tag as arguments!");
}

}  // namespace

namespace {

TEST_F(SamplingRun, FrameSettings) {
    // Sets up a script run that lacks only outName among the settings tested here, so the missing
    // calls.log shows the check comes before even the initial simulation.
    dir.write("no_out.input", "samplerType standard\nestName script.est\nsimInputName run.par\n"
                              "simulationProgram ./sim.sh\nsimParam x#SIMINPUTNAME\nobsName script.obs\nnbSims 1\n");
    EXPECT_EQ(failure("no_out.input", {}), "ERROR: The parameter 'outName' is not defined in the inputfile!");
    EXPECT_FALSE(dir.exists("calls.log")) << "no simulation runs without outName";

    EXPECT_EQ(failure("script.input", {"childOutputName=no_dir/child.txt"}),
              "ERROR: Failed to open output file 'no_dir/child.txt'");
    dir.write("child.txt", "old contents\n");
    // The missing .obs file is noticed only after the initial simulation, so child.txt ends up
    // with the output of exactly one run.
    EXPECT_EQ(failure("script.input", {"childOutputName=child.txt", "obsName=absent.obs"}),
              "ERROR: The .obs file 'absent.obs' could not be opened!");
    EXPECT_EQ(dir.read("child.txt"), "sim says hi\nsim warns\n") << "truncated, then the initial simulation's output";

    // doBoxCox counts as unused when no linear combination file is given. With zero simulations
    // the progress line goes straight from 0% to done, and the table is just its header.
    ProgramResult r = kestrune("glm.input", {"doBoxCox=1", "nbSims=0"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lastMessage(r), "The following parameters were not used: doBoxCox!");
    EXPECT_NE(r.out.find("- performing simulations ... (0%)\r- performing simulations ... done in "), std::string::npos);
    EXPECT_EQ(dir.read("glm_sampling1.txt"), "Sim\tN\tgrowth\tlog_mu\ttheta\tStat_1\tStat_2\tStat_3\tStat_4\tStat_5\n");
    // With the value 1.0 no header is written, and zero simulations add no rows, so the file
    // exists but is empty.
    ASSERT_EQ(kestrune("glm.input", {"writeHeader=1.0", "nbSims=0"}).status, 0);
    EXPECT_EQ(dir.read("glm_sampling1.txt"), "");
}

}  // namespace
