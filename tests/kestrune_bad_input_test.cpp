// kestrune under bad input, run as a program on its fixtures: every run ends
// with status 1 and one ERROR line that names the key, file, line or column
// at fault, never with a crash, a silent default or a table built on
// nothing. The test command runs this suite on the optimised build too,
// where some of these faults showed only.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

// The text of the run's ERROR line, or a note that there is none.
std::string errorLine(const ProgramResult& r) {
    // The searched text starts with a line break, so ERROR counts only at the start of a line. It
    // is 8 characters long, which is the step to the message. If no line break follows, find gives
    // npos and substr stops at the end of the text.
    size_t at = r.out.find("\nERROR: ");
    if (at == std::string::npos) return "<no ERROR line> " + r.out;
    at += 8;
    return r.out.substr(at, r.out.find('\n', at) - at);
}

// A fixture folder copied into a fresh directory, run with overrides.
class KestruneBadInput : public ::testing::Test {
protected:
    ScratchDir dir;

    // One run that must fail: the input file comes first on the command line, the overrides after
    // it, and error is the exact text behind "ERROR: ".
    struct Case {
        const char* folder;
        const char* input;
        std::vector<std::string> overrides;
        std::string error;
    };

    // Copies the fixtures before each run, so files that a test wrote into dir under other names
    // lie beside them. The overrides come by value because the input's name is put in front, which
    // must not change the caller's list.
    ProgramResult run(const std::string& folder, const std::string& input, std::vector<std::string> overrides) {
        dir.copyFixture(folder, ".");
        overrides.insert(overrides.begin(), input);
        return dir.run(KESTRUNE_BIN, overrides);
    }
    // The ERROR line of a run that must fail.
    std::string failure(const std::string& folder, const std::string& input, const std::vector<std::string>& overrides) {
        ProgramResult r = run(folder, input, overrides);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // AddressSanitizer by default ends a program with status 1, the same as a refusal, so the
        // status cannot tell the two apart. The name in its report on the error stream does.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        return errorLine(r);
    }
    void expectFailures(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            std::string args;
            for (const std::string& o : c.overrides) args += " " + o;
            EXPECT_EQ(failure(c.folder, c.input, c.overrides), c.error) << c.input << args;
        }
    }
};

TEST_F(KestruneBadInput, RunsThatCrashedOrOverflowed) {
    // The lower bound is one above the least 64-bit integer, so the range is the same on both
    // sides of zero. 1e20 is whole but lies beyond about 9.22e18.
    const std::string int64 = "is not an integer from -9223372036854775807 to 9223372036854775807!";
    // In the input file a value ends at its first blank: "," alone.
    dir.write("params.input", test_support::readFile(std::string(TEST_DATA_DIR) + "/estimation/est.input") +
                                  "params ,  2-4\n");
    // 2147483648 is the first number past the 32-bit limit of 2147483647, so that case tests the
    // bound itself. Each key has its own range in the message: numCaliSims starts at 0,
    // lastSampleSize at -2147483648.
    std::vector<Case> cases = {
        // No parameter column: nothing to decompose.
        {"estimation", "est.input", {"params="}, "The list 'params' selects no parameter column of the simulation file 'sims.txt'!"},
        {"estimation", "est.input", {"params=,"}, "The list 'params' selects no parameter column of the simulation file 'sims.txt'!"},
        {"estimation", "params.input", {}, "The list 'params' selects no parameter column of the simulation file 'sims.txt'!"},
        // Seeds beyond the integers.
        {"estimation", "est.input", {"fixedSeed=nan"}, "The value 'nan' of the parameter 'fixedSeed' " + int64},
        {"estimation", "est.input", {"fixedSeed=inf"}, "The value 'inf' of the parameter 'fixedSeed' " + int64},
        {"estimation", "est.input", {"fixedSeed=1e20"}, "The value '1e20' of the parameter 'fixedSeed' " + int64},
        // Tables too large to allocate.
        {"calibrated", "mcmc.input", {"numCaliSims=inf"},
         "The value 'inf' of the parameter 'numCaliSims' is not an integer from 0 to 2147483647!"},
        {"calibrated", "pmc.input", {"lastSampleSize=2147483648"},
         "The value '2147483648' of the parameter 'lastSampleSize' is not an integer from -2147483648 to 2147483647!"},
    };
    expectFailures(cases);
    // Within the integers but beyond this machine's memory.
    struct Large {
        const char* folder;
        const char* input;
        std::vector<std::string> overrides;
        // Goes unescaped into a regular expression, so it may hold only characters that stand for
        // themselves there. For a sampleSize of 2000000000 it expects 4000000000 simulations, a
        // count past 2147483647 that must be reported without wrapping to a negative number.
        std::string what;
    } large[] = {
        {"calibrated", "mcmc.input", {"numCaliSims=2147483647"}, "'numCaliSims' asks for 2147483647 simulations"},
        {"calibrated", "pmc.input", {"numCaliSims=2147483647"}, "'numCaliSims' asks for 2147483647 simulations"},
        {"calibrated", "pmc.input", {"sampleSize=2000000000", "tolerance=1e-9"},
         "'sampleSize' asks for 4000000000 simulations"},
        {"estimation", "est.input", {"posteriorDensityPoints=2147483647"},
         "'posteriorDensityPoints' asks for a grid of 2147483647 points"},
        {"estimation", "est.input", {"jointPosteriors=2,3", "jointPosteriorDensityPoints=1000000"},
         "'jointPosteriorDensityPoints' asks for a joint posterior grid of 1000000 points per parameter"},
    };
    // The megabytes are left open as digits, because the second figure depends on the machine that
    // runs the test. regex_match compares the whole message, so extra text before or after it
    // fails too.
    for (const Large& l : large) {
        std::string message = failure(l.folder, l.input, l.overrides);
        EXPECT_TRUE(std::regex_match(message, std::regex(l.what + ": [0-9]+ MB, more than the [0-9]+ MB of this machine!")))
            << message;
    }
}

// Seven settings meet two kinds of file, 14 runs in all. An empty file and one with only its line
// of names must be refused alike, for neither has a row of values to compare simulations with.
TEST_F(KestruneBadInput, ObservedDataWithoutADataSetIsRefusedByEverySamplerAndEstimation) {
    struct Run {
        const char* folder;
        const char* input;
        const char* obsKey;
        std::vector<std::string> overrides;
        std::string message;
    } runs[] = {
        {"estimation", "est.input", "obsName", {}, "The .obs-file 'x.obs' holds no observed data set!"},
        {"estimation", "est.input", "obsName", {"estimationType=independantReplicates"},
         "The .obs-file 'x.obs' holds no observed data set!"},
        {"estimation", "est.input", "obsName", {"estimationType=independantMeasuresMCMC", "estName=model.est"},
         "The .obs-file 'x.obs' holds no observed data set!"},
        {"sampling", "glm.input", "obsName", {}, "The .obs file 'x.obs' holds no observed data set!"},
        {"calibrated", "mcmc.input", "obsName", {}, "The .obs file 'x.obs' holds no observed data set!"},
        {"calibrated", "pmc.input", "obsName", {}, "The .obs file 'x.obs' holds no observed data set!"},
        {"calibrated", "suffstat.input", "obsName", {}, "The .obs file 'x.obs' holds no observed data set!"},
    };
    for (const Run& run : runs)
        for (const char* content : {"", "Stat_1\tStat_2\tStat_3\tStat_4\tStat_5\n"}) {
            // Written before failure() copies the fixture folder, so that folder must not bring a
            // file of this name.
            dir.write("x.obs", content);
            std::vector<std::string> overrides = run.overrides;
            overrides.push_back(std::string(run.obsKey) + "=x.obs");
            EXPECT_EQ(failure(run.folder, run.input, overrides), run.message) << run.input << " " << content;
        }
}

TEST_F(KestruneBadInput, NumbersOfTheInputFileMustBeWhole) {
    // Reading only the digits at the front would turn '10k' into 10, '1,000' into 1 and '5.5' into
    // 5; the text must be a number from its first character to its last. 1e40 fits a double but
    // exceeds the largest float, about 3.4e38.
    std::vector<Case> cases = {
        {"sampling", "glm.input", {"nbSims=abc"}, "The value 'abc' of the parameter 'nbSims' is not an integer from 0 to 2147483647!"},
        {"sampling", "glm.input", {"nbSims="}, "The value '' of the parameter 'nbSims' is not an integer from 0 to 2147483647!"},
        {"sampling", "glm.input", {"nbSims=-5"}, "The value '-5' of the parameter 'nbSims' is not an integer from 0 to 2147483647!"},
        {"sampling", "glm.input", {"nbSims=nan"}, "The value 'nan' of the parameter 'nbSims' is not an integer from 0 to 2147483647!"},
        {"sampling", "glm.input", {"nbSims=10k"}, "The value '10k' of the parameter 'nbSims' is not an integer from 0 to 2147483647!"},
        {"sampling", "glm.input", {"nbSims=1,000"}, "The value '1,000' of the parameter 'nbSims' is not an integer from 0 to 2147483647!"},
        {"sampling", "glm.input", {"nbSims=5.5"}, "The value '5.5' of the parameter 'nbSims' is not an integer from 0 to 2147483647!"},
        {"sampling", "glm.input", {"nbSims"}, "The argument 'nbSims' is not of the form name=value!"},
        {"estimation", "est.input", {"numRetained=3000000000"},
         "The value '3000000000' of the parameter 'numRetained' is not an integer from -2147483648 to 2147483647!"},
        {"estimation", "est.input", {"maxReadSims=all"},
         "The value 'all' of the parameter 'maxReadSims' is not an integer from 1 to 9223372036854775807!"},
        {"estimation", "est.input", {"maxReadSims=-1"},
         "The value '-1' of the parameter 'maxReadSims' is not an integer from 1 to 9223372036854775807!"},
        {"estimation", "est.input", {"diracPeakWidth=nan"},
         "The value 'nan' of the parameter 'diracPeakWidth' is not a positive number within single precision!"},
        {"estimation", "est.input", {"diracPeakWidth=-0.1"},
         "The value '-0.1' of the parameter 'diracPeakWidth' is not a positive number within single precision!"},
        {"estimation", "est.input", {"diracPeakWidth=1e40"},
         "The value '1e40' of the parameter 'diracPeakWidth' is not a positive number within single precision!"},
    };
    expectFailures(cases);
}

TEST_F(KestruneBadInput, SamplerSettingsThatWouldMakeAnEmptyRunOrANonsenseName) {
    // A start-up of 100 out of 100 steps leaves 0 for the chain. nan and inf can be read as
    // floating-point numbers, so rangeProp has to be tested for being finite as well.
    std::vector<Case> cases = {
        {"calibrated", "mcmc.input", {"nbSims=100", "startupLength=100"},
         "The 'startupLength' of 100 steps leaves no step of the 'nbSims' of 100 for the chain!"},
        {"calibrated", "mcmc.input", {"rangeProp=nan"}, "The value 'nan' of the parameter 'rangeProp' is not a finite number!"},
        {"calibrated", "pmc.input", {"rangeProp=inf"}, "The value 'inf' of the parameter 'rangeProp' is not a finite number!"},
        {"calibrated", "mcmc.input", {"mcmcsampling=-1"}, "The sampling interval '-1' in 'mcmcsampling' is not an integer of 1 or more!"},
        {"calibrated", "mcmc.input", {"mcmcsampling=abc"}, "The sampling interval 'abc' in 'mcmcsampling' is not an integer of 1 or more!"},
        {"calibrated", "suffstat.input", {"mcmcSampling="}, "The list 'mcmcSampling' holds no sampling interval!"},
        {"calibrated", "pmc.input", {"numInterations=0"},
         "The value '0' of the parameter 'numInterations' is not an integer from 1 to 2147483647!"},
    };
    expectFailures(cases);
    // The interval is part of a table's name, as in lg_sampling10.txt, so an accepted -1 would
    // have left this file. The cases share dir, so one look at the end covers them all.
    EXPECT_FALSE(dir.exists("lg_sampling-1.txt"));
}

TEST_F(KestruneBadInput, LongValuesAreRefusedNotCut) {
    // One character over the limit of 10000, so the refusal has to come at the bound. A value cut
    // to fit would name a different file without a word.
    std::string name(10001, 'r');
    EXPECT_EQ(failure("sampling", "glm.input", {"outName=" + name}),
              "The value of the parameter 'outName' on the command line is longer than 10000 characters!");
    dir.write("long.input", "samplerType standard\nsimParam " + std::string(10001, '#') + "\n");
    EXPECT_EQ(failure("sampling", "long.input", {}),
              "The value of the parameter 'simParam' in the input file 'long.input' is longer than 10000 characters!");
    // Short enough to be kept, too long for the table's name made from it.
    EXPECT_EQ(failure("sampling", "glm.input", {"outName=" + std::string(9995, 'r')}),
              "The value of the parameter 'outName' is longer than a path can be (4095 characters)!");
    EXPECT_EQ(failure("estimation", "est.input", {"outputPrefix=" + std::string(4096, 'p')}),
              "The value of the parameter 'outputPrefix' is longer than a path can be (4095 characters)!");
    // Both are the ends of table names, such as glm_sampling1.txt and
    // PosteriorCharacteristics_Obs0.txt. They would appear if the overlong front were lost and a
    // table written under the rest.
    EXPECT_FALSE(dir.exists("1.txt"));
    EXPECT_FALSE(dir.exists("_Obs0.txt"));
}

TEST_F(KestruneBadInput, DirectoriesAndByteOrderMarks) {
    dir.write("folder/x", "");
    // Linux opens a directory for reading and fails only at the first read, so testing the open
    // alone would miss it. This call also copies the sampling fixtures that the following steps
    // read.
    EXPECT_EQ(failure("sampling", "folder", {}), "'folder' is a directory, not a file!");
    EXPECT_EQ(failure("sampling", "glm.input", {"estName=folder"}), "'folder' is a directory, not a file!");
    // A byte-order mark before the first key is no part of it.
    std::string input = dir.read("glm.input");
    // These three bytes are the mark in UTF-8. They come directly before the first key, so unless
    // they are skipped that key has another name and its setting is not found.
    dir.write("bom.input", "\xEF\xBB\xBF" + input);
    ProgramResult r = dir.run(KESTRUNE_BIN, {"bom.input", "nbSims=3"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test_support::splitLines(dir.read("glm_sampling1.txt")).size(), 4u);
    // Nor before the first statistic's name of the observed data: the
    // columns are matched by name, and the distances stay those of the
    // file without the mark.
    r = dir.run(KESTRUNE_BIN, {"glm.input", "nbSims=3", "outName=plain"});
    ASSERT_EQ(r.status, 0) << r.out;
    dir.write("bom.obs", "\xEF\xBB\xBF" + dir.read("glm.obs"));
    r = dir.run(KESTRUNE_BIN, {"glm.input", "nbSims=3", "obsName=bom.obs", "outName=marked"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Whole files are compared, which also needs both runs to draw the same random numbers;
    // outName keeps the two tables side by side.
    EXPECT_EQ(dir.read("marked_sampling1.txt"), dir.read("plain_sampling1.txt"));
    // The estimation reads it alike.
    dir.copyFixture("estimation", ".");
    r = dir.run(KESTRUNE_BIN, {"est.input", "outputPrefix=plain_"});
    ASSERT_EQ(r.status, 0) << r.out;
    dir.write("bom.obs", "\xEF\xBB\xBF" + dir.read("one.obs"));
    r = dir.run(KESTRUNE_BIN, {"est.input", "obsName=bom.obs", "outputPrefix=marked_"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string characteristics = "PosteriorCharacteristics_Obs0.txt";
    EXPECT_EQ(dir.read("marked_" + characteristics), dir.read("plain_" + characteristics));
}

TEST_F(KestruneBadInput, ModelFilesAreCheckedWhenRead) {
    dir.copyFixture("sampling", ".");
    struct Model {
        // Goes last into the [COMPLEX PARAMETERS] section. 'NN' is tried beside a parameter N, as
        // names must match as a whole. In the second entry c needs d and d needs c, so no order of
        // evaluation exists.
        std::string lines;
        std::string error;
    } models[] = {
        {"0 theta = 4 * NN", "Problems reading equation '4 * NN' of the .est file 'bad.est': 'NN' is neither a parameter nor a number!"},
        {"0 c = d + 1\n0 d = c + 1", "The complex parameters of the .est file 'bad.est' depend on each other in a cycle: 'c' -> 'd' -> 'c'!"},
    };
    for (const Model& m : models) {
        dir.write("bad.est", "[PARAMETERS]\n1 N unif 100 10000\n0 growth unif 0 1\n0 log_mu unif -9 -6\n[COMPLEX PARAMETERS]\n" +
                                 m.lines + "\n");
        EXPECT_EQ(failure("sampling", "glm.input", {"estName=bad.est"}), m.error);
    }
    // A misspelt header leaves no parameter section: refused when read,
    // before the table of an earlier run is rewritten.
    for (const char* header : {"[PARAMS]", "PARAMETERS"}) {
        SCOPED_TRACE(header);
        // Plays the result of an earlier run and is written anew for each header. failure() copies
        // the fixtures after this, so they must not hold a table of this name.
        dir.write("glm_sampling1.txt", "earlier table\n");
        dir.write("bad.est", std::string(header) + "\n1 N unif 100 10000\n0 growth unif 0 1\n");
        EXPECT_EQ(failure("sampling", "glm.input", {"estName=bad.est"}),
                  "Section '[PARAMETERS]]' is missing in the .est file 'bad.est'!");
        EXPECT_EQ(dir.read("glm_sampling1.txt"), "earlier table\n");
    }
    // Forward references and exponents: theta uses mu, defined after it.
    dir.write("good.est", "[PARAMETERS]\n1 N unif 100 10000\n0 growth unif 0 1e-1\n0 log_mu unif -9 -6\n"
                          "[COMPLEX PARAMETERS]\n0 theta = 4 * N * mu\n0 mu = pow10(log_mu) * 1e+0\n");
    // The signs in '1e-1' and '1e+0' belong to the numbers and are no subtraction or addition. The
    // bound on growth and the check of theta below would show a wrong reading.
    ProgramResult r = dir.run(KESTRUNE_BIN, {"glm.input", "estName=good.est", "nbSims=20"});
    ASSERT_EQ(r.status, 0) << r.out;
    test_support::Table table = test_support::splitTable(dir.read("glm_sampling1.txt"));
    // The columns follow the order in which the parameters can be computed, not that of the file:
    // theta comes after mu although it is defined before it. The loop reads both by position,
    // hence ASSERT.
    ASSERT_EQ(table[0][4], "mu");
    ASSERT_EQ(table[0][5], "theta");
    for (size_t i = 1; i < table.size(); ++i) {
        double n = std::stod(table[i][1]), growth = std::stod(table[i][2]), mu = std::stod(table[i][4]);
        EXPECT_LT(growth, 0.1);
        // The tolerance is a share of the value, for theta runs from 4 * 100 * 1e-9 = 4e-7 to 4 *
        // 10000 * 1e-6 = 0.04. A fixed one that suits the upper end would pass anything at the
        // lower.
        EXPECT_NEAR(std::stod(table[i][5]), 4 * n * mu, 1e-5 * 4 * n * mu) << i;
    }
}

// A child that writes nothing must not leave the statistics of the
// simulation before it to be recorded again.
TEST_F(KestruneBadInput, AChildThatWritesNothingEndsTheRunInsteadOfRepeatingTheLastStatistics) {
    dir.copyFixture("sampling", ".");
    // Each script works at its first two calls (the set-up run and simulation
    // 0) and writes nothing from its third call on.
    const std::string third = "n=$(cat count.$1 2>/dev/null || echo 0); echo $((n + 1)) > count.$1; [ $n -lt 2 ] || exit 1\n";
    // The count file carries the number of earlier calls from process to process: n is 0 and 1 in
    // the calls that work and 2 in the third, which exits before the copy. 'set -- sim' makes $1
    // the name of the count.
    dir.writeExecutable("sim_fails.sh", "#!/bin/sh\nset -- sim\n" + third + "mkdir -p out\ncp run-temp.par out/run-temp.arp\n");
    // Putting 'stats' in front moves the program's own arguments on by one, so $2 is the file to
    // read and $3 the one to write. awk turns lines of name and value into one row of names and
    // one of values. The third call ends before awk starts and so creates no $3.
    dir.writeExecutable("stats_fails.sh", "#!/bin/sh\nset -- stats \"$@\"\n" + third +
                                              "awk '{ h = h \"s_\" $1 \"\\t\"; v = v $2 \"\\t\" } END { print h; print v }' \"$2\" > \"$3\"\n");
    struct Run {
        std::vector<std::string> overrides;
        // In the second entry the statistics file 'could not be opened', which requires that the
        // one from simulation 0 is gone by then.
        std::string error;
    } runs[] = {
        // The summary-statistics script still creates its (empty) file.
        {{"simulationProgram=./sim_fails.sh", "simParam=x", "simInputName=run.par"},
         "The simulation program './sim_fails.sh' exited with status 1 in simulation 1, and its results could not be "
         "read: the file containing the computed summary statistics 'stats_out.txt' holds no value for column "
         "'s_a'!"},
        {{"sumStatProgram=./stats_fails.sh", "simInputName=run.par", "simParam=-i#SIMINPUTNAME0#-n#SIMNUM"},
         "The summary-statistics program './stats_fails.sh' exited with status 1 in simulation 1, and its results "
         "could "
         "not be read: the file containing the computed summary statistics 'stats_out.txt' could not be opened!"},
    };
    for (const Run& run : runs) {
        std::vector<std::string> overrides = run.overrides;
        // nbSims=3 asks for simulations 0 to 2, so the failure in simulation 1 falls in the
        // middle, and a run that went on would leave more lines.
        overrides.insert(overrides.end(), {"launchBeforeSim=", "launchAfterSim=", "launchBeforeSS=", "launchAfterSS=",
                                           "nbSims=3", "logFile="});
        // Starts both counts at zero, so the third call fails whatever ran in dir before; remove()
        // accepts a file that is not there.
        for (const char* count : {"count.sim", "count.stats"}) std::filesystem::remove(dir / count);
        EXPECT_EQ(failure("sampling", "script.input", overrides), run.error);
        // Simulation 0 was recorded; simulation 1 was not.
        EXPECT_EQ(test_support::splitLines(dir.read("scripted_sampling1.txt")).size(), 2u) << dir.read("scripted_sampling1.txt");
    }
}

}  // namespace
