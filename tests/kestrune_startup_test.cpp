// kestrune's start-up, run as a program: banner, input file, overrides, log
// file, seed line, error lines and exit status.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/scratch_dir.h"

namespace {

using test_support::ScratchDir;
using test_support::ProgramResult;

// The console output opens with an empty line and closes its heading with another. The log file's
// heading has neither, which is why the log test spells its own heading out.
const std::string banner = "\nKestrune 1.1\n**************\n\n";
// The elapsed minutes differ from run to run, so only their form is checked: digits, a point and
// exactly six decimals, as the last line of the text.
const std::regex runTime("Program terminated in [0-9]+\\.[0-9]{6} min!\n$");

// The output with its run-time line checked and cut off.
std::string withoutRunTime(const std::string& out) {
    // A missing run-time line fails here without stopping the test. The replacement then leaves
    // the text unchanged, so the caller's comparison still shows the whole output.
    EXPECT_TRUE(std::regex_search(out, runTime)) << out;
    return std::regex_replace(out, runTime, "");
}

TEST(KestruneStartup, NoArgument) {
    ScratchDir dir;
    ProgramResult r = dir.run(KESTRUNE_BIN, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutRunTime(r.out),
              banner + "\nERROR: Missing input file! Kestrune requires a valid input file name.\n");
}

// The reading line has no "done!" here, because the error ends it before the file is read.
TEST(KestruneStartup, UnopenableInputFile) {
    ScratchDir dir;
    ProgramResult r = dir.run(KESTRUNE_BIN, {"missing.input"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutRunTime(r.out),
              banner + "- Reading inputfile 'missing.input' ...\nERROR: Input file 'missing.input' could not be opened!\n");
}

// The folder missing_dir does not exist in the fresh scratch folder. No seed line is expected,
// which pins the log file being opened before the random generator is set up.
TEST(KestruneStartup, UnopenableLogFile) {
    ScratchDir dir;
    dir.copyFixture("startup/bad_log.input", "in.input");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"in.input"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutRunTime(r.out), banner +
                                         "- Reading inputfile 'in.input' ... done!\n"
                                         "- Writing output to 'missing_dir/run.log\n"
                                         "\nERROR: Unable to open logfile 'missing_dir/run.log'!\n");
}

TEST(KestruneStartup, NeitherEstimationNorSampler) {
    ScratchDir dir;
    dir.copyFixture("startup/no_type.input", "in.input");
    // The sign of the seed is dropped: -42 is reported as 42. The seed line also comes before the
    // check for a missing type.
    ProgramResult r = dir.run(KESTRUNE_BIN, {"in.input", "fixedSeed=-42"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutRunTime(r.out), banner +
                                         "- Reading inputfile 'in.input' ... done!\n"
                                         "- Initializing random generator ... done with seed 42!\n"
                                         "\nERROR: Either 'estimationType' or 'samplerType' has to be defined!\n");
}

TEST(KestruneStartup, CommentsLineEndsDuplicatesAndTheLogFile) {
    ScratchDir dir;
    dir.copyFixture("startup/crlf.input", "in.input");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"in.input"});
    EXPECT_EQ(r.status, 1);
    // Console and log must agree from the seed line on, so both comparisons share this text.
    // Values are quoted exactly: the capital S makes the type unknown, and a carriage return left
    // on the value would show before the closing quote.
    const std::string run =
        "- Initializing random generator ... done with seed 42!\n"
        "\nERROR: Unknown samplerType 'Standard'!\n";
    EXPECT_EQ(withoutRunTime(r.out),
              banner + "- Reading inputfile 'in.input' ... done!\n- Writing output to 'run.log\n" + run);
    EXPECT_EQ(withoutRunTime(dir.read("run.log")),
              "Kestrune 1.1\n**************\n- Used inputfile: in.input\n" + run);
}

TEST(KestruneStartup, OverridesReplaceAddAndEmptyKeys) {
    ScratchDir dir;
    dir.copyFixture("startup/crlf.input", "in.input");
    // These replace values of the fixture that the test above runs unchanged. The seed line does
    // not simply echo its argument: 200000000 is reported as 38196603.
    ProgramResult r = dir.run(KESTRUNE_BIN, {"in.input", "samplerType=MCMC", "logFile=", "fixedSeed=200000000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutRunTime(r.out), banner +
                                         "- Reading inputfile 'in.input' ... done!\n"
                                         "- Initializing random generator ... done with seed 38196603!\n"
                                         "Performing an MCMC Simulation\n"
                                         "- output files:\n"
                                         "\nERROR: The parameter 'outName' is not defined in the inputfile!\n");
    // The same fixture writes run.log when not overridden, so an empty value must switch the log
    // off.
    EXPECT_FALSE(dir.exists("run.log"));
}

TEST(KestruneStartup, EstimationWinsOverSamplingWithAWarning) {
    ScratchDir dir;
    dir.copyFixture("startup/crlf.input", "in.input");
    // The fixture's samplerType 'Standard' would be an error by itself. Only the estimation type
    // is complained about, so the sampler's value is not examined once an estimation is asked for.
    ProgramResult r = dir.run(KESTRUNE_BIN, {"in.input", "logFile=", "estimationType=nonsense"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withoutRunTime(r.out), banner +
                                         "- Reading inputfile 'in.input' ... done!\n"
                                         "- Initializing random generator ... done with seed 42!\n"
                                         "WARNING: Ignoring request to perform an ABC sampling!\n"
                                         "\nERROR: The estimation type 'nonsense' does not exist!\n");
}

TEST(KestruneStartup, SuccessfulEstimationCountsSamplerTypeAsAskedFor) {
    ScratchDir dir;
    std::string sims = "Sim\tp\ts\n";
    // The statistic is the square of i modulo 7, for example 25 % 7 = 4 for i = 5. It takes only
    // the values 0, 1, 2 and 4, so the observed 3 lies within their range but equals none, and
    // neither column is constant.
    for (int i = 0; i < 20; ++i) sims += std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(i * i % 7) + "\n";
    dir.write("sims.txt", sims);
    dir.write("obs.obs", "s\n3\n");
    // Columns count from 1, so params 2 selects p, the one after Sim.
    dir.write("in.input",
              "samplerType standard\nestimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2\n"
              "maxReadSims 100\nnotAKey 1\n");
    ProgramResult r = dir.run(KESTRUNE_BIN, {"in.input", "fixedSeed=1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("WARNING: Ignoring request to perform an ABC sampling!\n- Performing a standard estimation.\n"),
              std::string::npos)
        << r.out;
    // The exclamation mark right after notAKey shows that it is the only key listed: samplerType
    // counts as used even though its request was ignored.
    EXPECT_NE(r.out.find("\nThe following parameters were not used: notAKey!\n"), std::string::npos) << r.out;
}

}  // namespace
