// Sampling runs that must end with an error naming their cause, in kestrune
// and in Kestrune_Vardo, which share this code: models whose parameters are
// no finite numbers, statistics that are none, stale statistics files and
// child programs that fail. Each run is a small scripted simulator in a
// fresh directory.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/kestrune_builds.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitLines;

using Build = test_support::KestruneBuild;
// Every test loops over this table, so each expectation has to hold for each build in it. The
// messages carry build.name because the same assertion is reached once per build.
constexpr auto& builds = test_support::kestruneBuilds;

// The simulator takes one line of runs.txt per run (the initial one first):
// the statistics' values, or "exit <n>" or "kill" instead of writing them.
const char* const simulator =
    "#!/bin/sh\n"
    "echo \"sim $*\" >> calls.log\n"
    "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count\n"
    "line=$(sed -n \"${n}p\" runs.txt)\n"
    "case \"$line\" in\n"
    "  \"exit \"*) exit ${line#exit } ;;\n"
    "  kill) kill -9 $$ ;;\n"
    "esac\n"
    "printf 's_a\\ts_b\\tunused\\n%s\\n' \"$line\" > \"$1\"\n";

// The summary-statistics program copies the simulated data, unless they say
// "nostats".
const char* const statistics =
    "#!/bin/sh\n"
    "grep -q nostats \"$1\" 2>/dev/null && exit 5\n"
    "cp \"$1\" \"$2\" 2>/dev/null || exit 4\n";

// A uniform prior with equal ends is a constant, so N is 7, A is 0.5 and theta is 7 * 0.5 = 3.5 in
// each simulation. The expected messages below rely on these exact values.
const char* const defaultModel =
    "[PARAMETERS]\n1 N unif 7 7\n0 A unif 0.5 0.5\n[COMPLEX PARAMETERS]\n0 theta = N * A\n";

// The simulator writes the statistics file itself.
const std::vector<std::string> direct = {};
// The simulator writes sim.txt, the summary-statistics program the
// statistics file.
const std::vector<std::string> throughStatistics = {"simParam=sim.txt", "simDataName=sim.txt",
                                                    "sumStatProgram=./stats.sh", "sumStatParam=SIMDATANAME#SSFILENAME"};

// Keeps the scratch directory together with the program's result, since recordedRows() and
// simulatorCalls() read files in it after the program has ended. The unique_ptr lets sample() hand
// the directory over to the test with the returned value.
struct Sampling {
    std::unique_ptr<ScratchDir> dir = std::make_unique<ScratchDir>();
    ProgramResult result;

    // The text of the ERROR line (the older build may write it after an
    // unfinished log line).
    std::string error() const {
        // The search covers the whole output and not only line starts, so an ERROR behind an
        // unfinished log line is found too. The text starts 7 characters on, past "ERROR: ", and
        // runs to the line end; without a newline, substr() stops at the end of the output. A run
        // without an ERROR line gives back its full output, so that a failed comparison shows what
        // happened instead.
        size_t at = result.out.find("ERROR: ");
        if (at == std::string::npos) return "<no ERROR line> " + result.out;
        at += 7;
        return result.out.substr(at, result.out.find('\n', at) - at);
    }
    // The rows of the sampling table after its header; -1 without a table.
    int recordedRows() const {
        // -1 and 0 mean different things: -1 says that the table was never created, 0 that it
        // holds its header and no simulation. The tests use this to tell a failure before the
        // first simulation from one in simulation 0.
        if (!dir->exists("run_sampling1.txt")) return -1;
        return static_cast<int>(splitLines(dir->read("run_sampling1.txt")).size()) - 1;
    }
    // The default simulator appends its line to calls.log before it does anything else, so runs
    // that exit early or are killed count as well. A test that replaces sim.sh has no such log and
    // counts otherwise.
    int simulatorCalls() const { return static_cast<int>(splitLines(dir->read("calls.log")).size()); }
};

// One sampling by the build: the model, the simulator's runs (one line
// each), overrides and further files (executable when they start with
// "#!").
Sampling sample(const Build& build, const std::string& model, const std::string& runs,
                const std::vector<std::string>& overrides = {}, const std::map<std::string, std::string>& files = {}) {
    // The defaults are written first, then the test's own files, then the program runs with its
    // settings file and the overrides as further arguments. A test therefore names only what
    // differs from a sampling that works.
    Sampling run;
    ScratchDir& dir = *run.dir;
    dir.write("model.est", model);
    // The program fills in this template for each simulation and leaves the result in
    // sim-temp.tpl, where "n N" has become "n 7". Tests of the tags put their own sim.tpl in its
    // place.
    dir.write("sim.tpl", "n N\n");
    // Only s_a and s_b are observed. The simulator's third column, unused, has no counterpart
    // here, which lets a test put a bad value where no statistic is read.
    dir.write("obs.obs", "s_a s_b\n1 2\n");
    dir.write("runs.txt", runs);
    dir.writeExecutable("sim.sh", simulator);
    dir.writeExecutable("stats.sh", statistics);
    // simParam is the simulator's first argument, so by default it writes the statistics file
    // directly; throughStatistics redirects it to sim.txt. With nbSims 2 the simulator runs three
    // times, once for the initial run and twice for the recorded simulations. writeHeader 1 gives
    // the table the header line that recordedRows() subtracts.
    dir.write("run.input",
              "samplerType standard\nestName model.est\nsimInputName sim.tpl\nsimulationProgram ./sim.sh\n"
              "simParam summary_stats_temp.txt\nobsName obs.obs\noutName run\nnbSims 2\nwriteHeader 1\n");
    // This loop has to come after the default files, because an entry such as sim.tpl, sim.sh or
    // stats.sh replaces the default of that name. rfind() with position 0 matches "#!" only at the
    // very start of the contents.
    for (const auto& [name, contents] : files) {
        if (contents.rfind("#!", 0) == 0)
            dir.writeExecutable(name, contents);
        else
            dir.write(name, contents);
    }
    std::vector<std::string> args = {"run.input"};
    args.insert(args.end(), overrides.begin(), overrides.end());
    run.result = dir.run(build.path, args);
    // Checked here for all runs, including those expected to fail: a sanitizer's abort may end
    // with the same status 1 as a proper refusal, so the status alone would not tell them apart.
    // EXPECT lets the test go on and compare the error as well.
    EXPECT_EQ(run.result.err.find("Sanitizer"), std::string::npos) << build.name << run.result.err;
    return run;
}

// One line for the initial run and one for each of the two default simulations. Where a test
// expects an error from the model, the template or another file, these lines keep the statistics
// from being the cause.
const std::string fine = "1\t2\t3\n1\t2\t3\n1\t2\t3\n";

// Each message has to name the parameter or equation and, where a calculation failed, the step
// with its operands and the parameters' values. For log(0 - N) with N = 7 that is log(-7),
// followed by "(N = 7)". The run has to stop before a sampling table exists.
TEST(SamplingRefusals, ParametersThatAreNoFiniteNumbersAndNamesDefinedTwice) {
    // The text ends inside the [PARAMETERS] section, so a case can append another prior straight
    // away or open a new section. The prior from -1e308 to 1e308 has finite ends, but its width of
    // 2e308 exceeds the largest double, about 1.8e308.
    const std::string simple = "[PARAMETERS]\n1 N unif 7 7\n0 A unif 0.5 0.5\n";
    struct Case {
        std::string model;
        std::string error;
    } cases[] = {
        {simple + "[COMPLEX PARAMETERS]\n0 theta = log(0 - N)\n",
         "Problems solving equation 'log(0 - N)' of the complex parameter 'theta': log(-7) is not a finite number "
         "(N = 7)!"},
        {simple + "[COMPLEX PARAMETERS]\n0 theta = exp(N * 1000)\n",
         "Problems solving equation 'exp(N * 1000)' of the complex parameter 'theta': exp(7000) is not a finite number "
         "(N = 7)!"},
        // A complex parameter that uses another sees its value.
        {simple + "[COMPLEX PARAMETERS]\n0 big = pow10(300)\n0 theta = (big * big) + A\n",
         "Problems solving equation '(big * big) + A' of the complex parameter 'theta': 1e+300 * 1e+300 is not a "
         "finite "
         "number (big = 1e+300, A = 0.5)!"},
        {simple + "[COMPLEX PARAMETERS]\n0 theta = N * 1e400\n",
         "Problems reading equation 'N * 1e400' of the .est file 'model.est': '1e400' is not a finite number!"},
        {simple + "[COMPLEX PARAMETERS]\n0 theta = nan\n",
         "Problems reading equation 'nan' of the .est file 'model.est': 'nan' is not a finite number!"},
        {simple + "[RULES]\nA < 1e400\n",
         "Problems reading equation '1e400' of the .est file 'model.est': '1e400' is not a finite number!"},
        {simple + "0 R unif -1e308 1e308\n", "Prior 'R' initialized with max - min beyond the largest double!"},
        {simple + "0 L lognorm 0 10 0 1\n", "Log normal prior 'L' initialized with mean <= 0!"},
        {simple + "[COMPLEX PARAMETERS]\n0 N = A * 2\n",
         "The parameter 'N' is defined twice in the .est file 'model.est' (Line: '0 N = A * 2')!"},
        {simple + "0 A unif 5 6\n",
         "The parameter 'A' is defined twice in the .est file 'model.est' (Line: '0 A unif 5 6')!"},
        {simple + "[COMPLEX PARAMETERS]\n0 theta = N\n0 theta = A\n",
         "The parameter 'theta' is defined twice in the .est file 'model.est' (Line: '0 theta = A')!"},
    };
    // The simulator's lines are good in all cases, so only the model can end the run. Whole
    // messages are compared, including the quoted .est line, which pins which of two definitions
    // is reported: the second one.
    for (const Build& build : builds)
        for (const Case& c : cases) {
            Sampling run = sample(build, c.model, fine);
            EXPECT_EQ(run.result.status, 1) << build.name << "\n" << c.model << run.result.out;
            EXPECT_EQ(run.error(), c.error) << build.name << "\n" << c.model;
            EXPECT_EQ(run.recordedRows(), -1) << build.name << "\n" << c.model;
        }
}

// A hyperprior tag is a mark, a value, the same mark again and the name of the parameter to draw
// around. The value has to be a parameter's name or a finite number as a whole: '2x' is refused
// although it starts with a number, and so are an empty value and the hexadecimal '0x1'.
TEST(SamplingRefusals, HyperpriorTagsWhoseValueIsNoNumberOrParameter) {
    // strtod read each of these values as 0 or as a prefix.
    struct Case {
        const char* tag;
        // Only the middle of the message. The test puts the tag, the line number and the file name
        // before it and the exclamation mark after it.
        const char* fault;
    } cases[] = {
        {"$abc$N", "holds 'abc' between its marks, which is neither a parameter nor a finite number"},
        {"$$N", "holds '' between its marks, which is neither a parameter nor a finite number"},
        {"!0x1!N", "holds '0x1' between its marks, which is neither a parameter nor a finite number"},
        {"#1e400#N", "holds '1e400' between its marks, which is neither a parameter nor a finite number"},
        {"%nan%N", "holds 'nan' between its marks, which is neither a parameter nor a finite number"},
        {"@2x@N", "holds '2x' between its marks, which is neither a parameter nor a finite number"},
    };
    for (const Build& build : builds) {
        for (const Case& c : cases) {
            // An empty line counts; a CRLF line end is no part of the tag.
            Sampling run = sample(build, defaultModel, fine, {}, {{"sim.tpl", "n N\n\nsize " + std::string(c.tag) + "\r\n"}});
            EXPECT_EQ(run.result.status, 1) << build.name << " " << c.tag << run.result.out;
            EXPECT_EQ(run.error(), "The hyperprior tag '" + std::string(c.tag) +
                                       "' on line 3 of the simulation program input file 'sim.tpl' " + c.fault + "!")
                << build.name;
            // No table may exist: a bad tag is refused before any simulation is recorded.
            EXPECT_EQ(run.recordedRows(), -1) << build.name << " " << c.tag;
        }
        // A parameter or a number between the marks draws around N; "$N"
        // without a second mark is text, as in a shell script.
        Sampling drawn = sample(build, defaultModel, fine, {}, {{"sim.tpl", "n N\nsize $A$N !1e-3!N &A echo $N\n"}});
        EXPECT_EQ(drawn.result.status, 0) << build.name << drawn.result.out;
        EXPECT_EQ(drawn.recordedRows(), 2) << build.name;
        // The filled-in template of the last simulation stays in the directory, so the drawn line
        // can be read after the run.
        const std::vector<std::string> words = splitLines(drawn.dir->read("sim-temp.tpl"));
        // ASSERT and not EXPECT, because the next lines index both elements.
        ASSERT_EQ(words.size(), 2u) << build.name;
        EXPECT_EQ(words[0], "n 7") << build.name;
        // The draws are random, so only the frame is fixed: "size " in front and " echo $N"
        // unchanged at the end, 13 characters together. More than 20 leaves at least 8 for the
        // three replaced words and the two spaces between them. The length has to be tested before
        // substr(), since size() - 8 would wrap around on a shorter line.
        EXPECT_TRUE(words[1].rfind("size ", 0) == 0 && words[1].size() > 20 &&
                    words[1].substr(words[1].size() - 8) == " echo $N")
            << build.name << " " << words[1];
    }
}

// These tags are well formed, so they pass the check on their value and fail only when a number is
// drawn. The message has to name the tag, its place in the template, and the parameter with its
// current value.
TEST(SamplingRefusals, HyperpriorDrawsThatAreNoFiniteNumbersEndTheRun) {
    // A second [PARAMETERS] section adds constants to the default model: M = -5, Z = 0 and B =
    // 400, next to A = 0.5 and theta = 3.5. A value between the marks may itself be a parameter,
    // so %M%A asks for a gamma shape of -5.
    const std::string model = std::string(defaultModel) + "[PARAMETERS]\n0 M unif -5 -5\n0 Z unif 0 0\n0 B unif 400 400\n";
    const std::string tpl = "The hyperprior tag '";
    const std::string where = "' on line 2 of the simulation program input file 'sim.tpl' ";
    struct Case {
        const char* tag;
        std::string error;
    } cases[] = {
        // A log-normal of mean -5, or 0, has no value.
        {"#0.5#M", "cannot draw a log-normal value around the value -5 of 'M', which is not above 0"},
        {"#0.5#Z", "cannot draw a log-normal value around the value 0 of 'Z', which is not above 0"},
        // Nor has a gamma of mean -5, or of a shape not above 0 or beyond an
        // int: these ended with "Negative value received in getGammaRand()!"
        // or "Shape beyond 2147483647 ...", naming nothing.
        {"%2%M", "cannot draw a gamma value around the value -5 of 'M', which is below 0"},
        {"%0%A", "cannot draw a gamma value of shape 0 around the value 0.5 of 'A', the shape not above 0"},
        {"%M%A", "cannot draw a gamma value of shape -5 around the value 0.5 of 'A', the shape not above 0"},
        {"%3e9%A", "cannot draw a gamma value of shape 3e+09 around the value 0.5 of 'A', the shape beyond 2147483647"},
        // 10 to the 400th, and a positive normal draw beyond single precision.
        {"@0.1@B", "drew inf around the value 400 of 'B', which is not a finite number"},
        {"!1e308!theta", "drew inf around the value 3.5 of 'theta', which is not a finite number"},
        {"!1e308!A", "drew inf around the value 0.5 of 'A', which is not a finite number"},
    };
    for (const Build& build : builds)
        for (const Case& c : cases) {
            Sampling run = sample(build, model, fine, {}, {{"sim.tpl", "n N\nsize " + std::string(c.tag) + " 1\n"}});
            EXPECT_EQ(run.result.status, 1) << build.name << " " << c.tag << run.result.out;
            EXPECT_EQ(run.error(), tpl + c.tag + where + c.error + "!") << build.name;
            EXPECT_EQ(run.recordedRows(), -1) << build.name << " " << c.tag;
        }
    // Around a positive value the same tags draw numbers.
    for (const Build& build : builds) {
        // One tag of each of the four kinds refused above, now around A = 0.5 and theta = 3.5.
        // They show that the refusals depend on the values and not on the kind of tag.
        Sampling run = sample(build, model, fine, {}, {{"sim.tpl", "n N\nsize #0.5#A @0.1@A !1!theta %2%A\n"}});
        EXPECT_EQ(run.result.status, 0) << build.name << run.result.out;
        EXPECT_EQ(run.recordedRows(), 2) << build.name;
        const std::vector<std::string> lines = splitLines(run.dir->read("sim-temp.tpl"));
        ASSERT_EQ(lines.size(), 2u) << build.name;
        // The first word is the literal "size"; the four after it have to be the draws. A tag left
        // in the text would not read as a double and would stop the test at the ASSERT, before
        // value is used.
        std::istringstream words(lines[1]);
        std::string size;
        double value;
        words >> size;
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(words >> value) << build.name << " " << lines[1];
            EXPECT_TRUE(std::isfinite(value) && value > 0) << build.name << " " << lines[1];
        }
    }
}

// The check applies to the columns that an observed statistic reads, in the initial run as well as
// in the simulations. The message quotes the value as the file spells it, so "NaN" and "-1E999"
// come back unchanged.
TEST(SamplingRefusals, StatisticsThatAreNoFiniteNumbersEndTheRun) {
    const std::string file =
        "The file containing the computed summary statistics 'summary_stats_temp.txt' holds the value '";
    for (const Build& build : builds) {
        // The list mixes values spelled as not finite with numbers that overflow a double, such as
        // 1e400; both kinds have to be refused.
        for (const char* value : {"nan", "-inf", "inf", "1e400", "-1E999", "NaN"}) {
            // In simulation 1: simulation 0 stays recorded.
            Sampling later = sample(build, defaultModel, "1\t2\t3\n1\t2\t3\n1\t" + std::string(value) + "\t3\n");
            EXPECT_EQ(later.result.status, 1) << build.name << " " << value;
            EXPECT_EQ(later.error(), file + value + "', which is not a finite number, in column 's_b' in simulation 1!")
                << build.name;
            EXPECT_EQ(later.recordedRows(), 1) << build.name << " " << value;
            // In the run that locates the columns, before any simulation.
            Sampling initial = sample(build, defaultModel, std::string(value) + "\t2\t3\n" + fine);
            EXPECT_EQ(initial.error(), file + value +
                                           "', which is not a finite number, in column 's_a' in the initial "
                                           "simulation!")
                << build.name;
            // The bad value comes first and the good lines after it are never reached. A failure
            // in the initial run leaves no table, hence -1 and not 0.
            EXPECT_EQ(initial.recordedRows(), -1) << build.name << " " << value;
        }
        // A column that no observed statistic reads may hold anything.
        Sampling unused = sample(build, defaultModel, "1\t2\tnan\n1\t2\tinf\n1\t2\t1e400\n");
        EXPECT_EQ(unused.result.status, 0) << build.name << unused.result.out;
        EXPECT_EQ(unused.recordedRows(), 2) << build.name;
    }
}

TEST(SamplingRefusals, ACalibratedSamplerNamesTheSimulationByItsPart) {
    // Runs: the initial one, four calibration simulations, the chain's
    // starting point, then the start-up.
    std::string runs;
    for (int i = 1; i <= 20; ++i) runs += std::to_string(i % 3) + "\t" + std::to_string(i % 2) + "\t3\n";
    const std::vector<std::string> mcmc = {"samplerType=MCMC", "numCaliSims=4", "tolerance=0.5", "rangeProp=1",
                                           "startupLength=2",  "nbSims=5",      "mcmcsampling=1"};
    // Unlike in the default model, A has a real range here. The width of an MCMC proposal is
    // rangeProp times the parameter's standard deviation in the calibration, which would be zero
    // for a constant.
    const std::string model = "[PARAMETERS]\n1 N unif 7 7\n0 A unif 0 1\n";
    struct Case {
        int line;
        const char* simulation;
    } cases[] = {{3, "calibration simulation 1"},
                 {6, "the simulation of the chain's starting point"},
                 {7, "start-up simulation 1"}};
    for (const Build& build : builds)
        for (const Case& c : cases) {
            std::vector<std::string> lines = splitLines(runs);
            // The case counts lines from 1, the vector from 0. One line is replaced and the rest
            // stay good, so the part named in the error can come only from when that line is read.
            lines[static_cast<size_t>(c.line - 1)] = "1\tnan\t3";
            std::string bad;
            for (const std::string& line : lines) bad += line + "\n";
            Sampling run = sample(build, model, bad, mcmc);
            EXPECT_EQ(run.error(),
                      "The file containing the computed summary statistics 'summary_stats_temp.txt' holds "
                      "the value 'nan', which is not a finite number, in column 's_b' in " +
                          std::string(c.simulation) + "!")
                << build.name << " " << c.line;
        }
}

// rangeProp is a finite double in both cases, but the sampler's single precision ends near 3.4e38,
// so 1e39 is already infinite. The infinite width makes the proposal not a number, and the error
// has to point to the setting that caused it.
TEST(SamplingRefusals, AnMcmcProposalThatIsNoFiniteNumberNamesRangeProp) {
    std::string runs;
    for (int i = 1; i <= 20; ++i) runs += std::to_string(i % 3) + "\t" + std::to_string(i % 2) + "\t3\n";
    const std::string model = "[PARAMETERS]\n0 A unif 0 1\n1 N unif 7 7\n";
    // In single precision, as the sampler keeps it, 1e50 is infinite.
    for (const char* rangeProp : {"1e50", "1e39"})
        for (const Build& build : builds) {
            Sampling run = sample(build, model, runs,
                                  {"samplerType=MCMC", "numCaliSims=4", "tolerance=0.5",
                                   std::string("rangeProp=") + rangeProp, "startupLength=2", "nbSims=5",
                                   "mcmcsampling=1"});
            EXPECT_EQ(run.result.status, 1) << build.name << run.result.out;
            const std::string error = run.error();
            // A regular expression, because A is drawn at random and the sign printed for a nan
            // differs between platforms. regex_match() has to cover the whole message, so nothing
            // may come before or after it.
            EXPECT_TRUE(std::regex_match(
                error, std::regex("The MCMC proposal for the parameter 'A' around [0-9.e-]+ is -?nan, not a finite "
                                  "number: its proposal width inf \\('rangeProp' times the standard deviation of "
                                  "its retained calibration simulations\\) is too large!")))
                << build.name << " " << error;
            // No chain row holds a proposal.
            EXPECT_LE(run.recordedRows(), 0) << build.name;
        }
}

// Without Box-Cox the numbers follow the statistic's name, which counts as column 1. With
// doBoxCox=1, column 2 is the maximum, 3 the minimum, 4 lambda, 5 the geometric mean and 7 the
// standard deviation. The maximum has to exceed the minimum, and neither the geometric mean nor
// the standard deviation may be zero.
TEST(SamplingRefusals, LinearCombinationFilesWhoseCombinationsAreNoNumbers) {
    // Ends with the exclamation mark because some messages stop here. Those that go on with "is
    // not a finite number!" cut it off with substr().
    const std::string of = " of the Linear-Combination-File 'lc.txt'!";
    const std::vector<std::string> boxCox = {"linearCombName=lc.txt", "doBoxCox=1"};
    struct Case {
        std::vector<std::string> setup;
        std::string file, error;
    } cases[] = {
        {{"linearCombName=lc.txt"}, "s_a 0 1 1\ns_b 0 1 nan\n",
         "The value 'nan' in column 4 on line 2" + of.substr(0, of.size() - 1) + " is not a finite number!"},
        {{"linearCombName=lc.txt"}, "s_a -inf 1 1\n",
         "The value '-inf' in column 2 on line 1" + of.substr(0, of.size() - 1) + " is not a finite number!"},
        {boxCox, "s_a 1e400 0 1 1 0 1 1\n",
         "The value '1e400' in column 2 on line 1" + of.substr(0, of.size() - 1) + " is not a finite number!"},
        {boxCox, "s_a 5 5 1 1 0 1 1\n", "The maximum 5 is not above the minimum 5 on line 1" + of},
        {boxCox, "s_a 5 0 1 0 0 1 1\n", "The geometric mean 0 is not above 0 on line 1" + of},
        {boxCox, "s_a 5 0 1 1 0 0 1\n", "SD of zero in the Linear-Combination-File 'lc.txt'!"},
    };
    const std::vector<std::string> mcmc = {"samplerType=MCMC", "numCaliSims=4", "tolerance=0.5", "rangeProp=1",
                                           "startupLength=2", "nbSims=5"};
    for (const Build& build : builds)
        for (const Case& c : cases) {
            Sampling standard = sample(build, defaultModel, fine, c.setup, {{"lc.txt", c.file}});
            EXPECT_EQ(standard.result.status, 1) << build.name << "\n" << c.file << standard.result.out;
            EXPECT_EQ(standard.error(), c.error) << build.name << "\n" << c.file;
            // A calibrating sampler names the file, not a cause further on.
            std::vector<std::string> setup = c.setup;
            setup.insert(setup.end(), mcmc.begin(), mcmc.end());
            // The nine simulator lines are identical, so the calibration's statistics do not vary
            // at all, which could be an error of its own. Expecting the same text as from the
            // standard sampler pins that the file is judged first.
            Sampling calibrated = sample(build, defaultModel, fine + fine + fine, setup, {{"lc.txt", c.file}});
            EXPECT_EQ(calibrated.error(), c.error) << build.name << "\n" << c.file;
        }
    // Lambda 0 is the logarithm: finite distances (and, in kestrune's table,
    // combinations), log(1.5) for s_a = 1 between 0 and 2.
    for (const Build& build : builds) {
        // The transformed value is log(1 + (1 - 0) / (2 - 0)) = log(1.5) = 0.405465; the geometric
        // mean of 1 and the standard deviation of 1 do not change it. The observed s_a is also 1,
        // so the distance is exactly 0.
        Sampling run = sample(build, defaultModel, "1\t2\t3\n1\t2\t3\n1\t2\t3\n",
                              {"linearCombName=lc.txt", "doBoxCox=1", "addDistanceToOutputfile=1"},
                              {{"lc.txt", "s_a 2 0 0 1 0 1 1\n"}});
        EXPECT_EQ(run.result.status, 0) << build.name << run.result.out;
        std::vector<test_support::Row> rows = test_support::splitTable(run.dir->read("run_sampling1.txt"));
        ASSERT_EQ(rows.size(), 3u) << build.name;
        for (size_t column = 0; column < rows[0].size(); ++column) {
            // Columns are found by their header, since the tables of the builds do not hold the
            // same ones. Row 0 is that header, so the values start at row 1.
            if (rows[0][column] != "Distance" && rows[0][column] != "LinearCombination_0") continue;
            for (size_t r = 1; r < rows.size(); ++r)
                EXPECT_EQ(rows[r][column], rows[0][column] == "Distance" ? "0" : "0.405465")
                    << build.name << " " << rows[0][column];
        }
    }
}

// Samplers that take their calibration from a file skip the simulations that would have caught
// such values, so the table's own cells have to be checked. The expectation is the same for all
// three samplers.
TEST(SamplingRefusals, CalibrationTablesWithCellsThatAreNoFiniteNumbers) {
    const std::vector<std::string> chain = {"numCaliSims=4", "tolerance=0.5", "rangeProp=1", "startupLength=2",
                                            "nbSims=5"};
    struct Sampler {
        std::vector<std::string> setup;
    } samplers[] = {
        {{"samplerType=MCMC", "calName=cal.txt"}},
        {{"samplerType=PMC", "calName=cal.txt", "numInterations=1", "sampleSize=4"}},
        {{"samplerType=SuffStatMCMC", "calname=cal.txt", "suffStatBlocksFile=blocks.txt", "mcmcSampling=1"}},
    };
    // The block for A combines s_a only, yet the bad cell below is in s_b: the table is refused
    // even where the block's combination does not read that column. The files are present for all
    // samplers, but only the last one names them.
    const std::map<std::string, std::string> blocks = {{"blocks.txt", "A lc.txt\n"}, {"lc.txt", "s_a 0 1 1\n"}};
    for (const char* value : {"nan", "-inf", "1e400"})
        for (const Sampler& sampler : samplers)
            for (const Build& build : builds) {
                std::map<std::string, std::string> files = blocks;
                files["cal.txt"] = "N\tA\ts_a\ts_b\n7\t0.5\t1\t2\n7\t0.5\t1\t" + std::string(value) +
                                   "\n7\t0.5\t1\t3\n7\t0.5\t2\t2\n";
                std::vector<std::string> setup = sampler.setup;
                setup.insert(setup.end(), chain.begin(), chain.end());
                Sampling run = sample(build, defaultModel, fine + fine, setup, files);
                EXPECT_EQ(run.result.status, 1) << build.name << " " << sampler.setup[0] << run.result.out;
                EXPECT_EQ(run.error(), "The value '" + std::string(value) +
                                           "' in column 's_b' on line 3 of the calibration file 'cal.txt' is not a "
                                           "finite number!")
                    << build.name << " " << sampler.setup[0];
                EXPECT_LE(run.recordedRows(), 0) << build.name << " " << sampler.setup[0];
            }
}

// The leftover file is complete and well formed, so reading it would let the run succeed with the
// values of another run. nbSims=0 leaves the initial run as the only one that could read it.
TEST(SamplingRefusals, AStaleStatisticsFileIsNotReadForTheInitialSimulation) {
    for (const Build& build : builds) {
        // The simulator writes nothing; the file is what an earlier run left.
        Sampling run = sample(build, defaultModel, "exit 0\n", {"nbSims=0"},
                              {{"summary_stats_temp.txt", "s_a\ts_b\tunused\n1\t2\t3\n"}});
        EXPECT_EQ(run.result.status, 1) << build.name << run.result.out;
        EXPECT_EQ(run.error(),
                  "The file containing the computed summary statistics 'summary_stats_temp.txt' could not "
                  "be opened in the initial simulation!")
            << build.name;
        // The simulator wrote nothing, so the file's absence shows that the program removed it
        // before starting the simulator.
        EXPECT_FALSE(run.dir->exists("summary_stats_temp.txt")) << build.name;
    }
}

// With an exit status of 0 there is no failed child to blame, so the message names the missing
// file and the simulation. Where simulation 1 fails, simulation 0 had written the statistics file
// before; that it cannot be opened shows that a simulation's results are not reused for the next.
TEST(SamplingRefusals, AChildThatEndsWellButWritesNothingIsNamedBySimulation) {
    // The summary-statistics program writes nothing for simulated data that
    // say "nostats", and still exits with 0.
    const std::map<std::string, std::string> silent = {
        {"stats.sh", "#!/bin/sh\ngrep -q nostats \"$1\" && exit 0\ncp \"$1\" \"$2\"\n"}};
    struct Case {
        std::vector<std::string> setup;
        std::map<std::string, std::string> files;
        std::string runs;
        const char* simulation;
        // The rows recorded before the failure: one if simulation 1 fails, none if simulation 0
        // does, and -1 if the initial run fails, before the table exists.
        int rows;
    } cases[] = {
        {direct, {}, "1\t2\t3\n1\t2\t3\nexit 0\n", "simulation 1", 1},
        {direct, {}, "1\t2\t3\nexit 0\n", "simulation 0", 0},
        {throughStatistics, silent, "1\t2\t3\n1\t2\t3\nnostats\n", "simulation 1", 1},
        {throughStatistics, silent, "nostats\n", "the initial simulation", -1},
    };
    for (const Build& build : builds)
        for (const Case& c : cases) {
            Sampling run = sample(build, defaultModel, c.runs, c.setup, c.files);
            EXPECT_EQ(run.result.status, 1) << build.name << "\n" << c.runs << run.result.out;
            EXPECT_EQ(run.error(), "The file containing the computed summary statistics 'summary_stats_temp.txt' could "
                                   "not be opened in " +
                                       std::string(c.simulation) + "!")
                << build.name << "\n" << c.runs;
            EXPECT_EQ(run.recordedRows(), c.rows) << build.name << "\n" << c.runs;
        }
}

// The positions of the statistics are located once, in the initial run. If a later header differed
// unnoticed, values would be read under the wrong names: with s_b and s_a swapped, the columns
// still hold numbers and nothing else would look wrong.
TEST(SamplingRefusals, StatisticsUnderOtherColumnsThanTheInitialOnesEndTheSampling) {
    // The simulator writes the header of headers.txt's line for each run (the
    // initial one first), as a program whose output depends on its data: a
    // sample that falls away renumbers the others.
    const std::string simulatorWithHeaders =
        "#!/bin/sh\n"
        "n=$(cat count 2>/dev/null || echo 0); n=$((n + 1)); echo $n > count\n"
        "header=$(sed -n \"${n}p\" headers.txt)\n"
        "printf '%s\\n1\\t2\\t3\\n' \"$header\" > \"$1\"\n";
    const std::string usual = "s_a\ts_b\tunused";
    struct Case {
        // The header of simulation 1, as one of three kinds of difference: a renamed column, a
        // missing one and an additional one. The additional and the missing column count although
        // neither is an observed statistic.
        std::string later;
        std::string fault;
    } cases[] = {
        {"s_b\ts_a\tunused", "names column 1 's_b' in simulation 1 where the initial simulation named it 's_a'"},
        {"s_a\ts_b", "has no column 3 in simulation 1 where the initial simulation named it 'unused'"},
        {usual + "\textra", "has a column 4 'extra' in simulation 1 that the initial simulation did not have"},
    };
    for (const Build& build : builds)
        for (const Case& c : cases) {
            Sampling run = sample(build, defaultModel, fine, {"nbSims=3"},
                                  {{"sim.sh", simulatorWithHeaders},
                                   {"headers.txt", usual + "\n" + usual + "\n" + c.later + "\n" + usual + "\n"}});
            EXPECT_EQ(run.result.status, 1) << build.name << "\n" << c.later << run.result.out;
            EXPECT_EQ(run.error(),
                      "The file containing the computed summary statistics 'summary_stats_temp.txt' " + c.fault + "!")
                << build.name << "\n" << c.later;
            // Simulation 0 stays recorded; nothing after the one that differs runs.
            EXPECT_EQ(run.recordedRows(), 1) << build.name << "\n" << c.later;
            // Three starts are the initial run and simulations 0 and 1. A count of 4 would mean
            // that the sampling went on after the mismatch.
            EXPECT_EQ(run.dir->read("count"), "3\n") << build.name;
        }
    // The same names however separated are the same columns.
    for (const Build& build : builds) {
        // Simulation 0 separates the names by spaces, two of them in a row, and simulation 1 ends
        // its header with a tab. Neither may count as an empty or additional column.
        Sampling run = sample(build, defaultModel, fine, {},
                              {{"sim.sh", simulatorWithHeaders},
                               {"headers.txt", usual + "\ns_a  s_b unused\n" + usual + "\t\n"}});
        EXPECT_EQ(run.result.status, 0) << build.name << run.result.out;
        EXPECT_EQ(run.recordedRows(), 2) << build.name;
    }
}

// When the results cannot be read and a child failed, the error has to give the child's end as the
// cause and the missing file as its consequence. If both programs fail, the simulation program is
// named, because it ran first.
TEST(SamplingRefusals, AFailedChildProgramIsNamedWithHowItEnded) {
    // The end shared by the messages in which the statistics file is missing. One case differs: in
    // the initial run with a summary-statistics program, the missing input sim.txt is reported.
    const std::string unopened =
        ", and its results could not be read: the file containing the computed summary statistics "
        "'summary_stats_temp.txt' could not be opened!";
    struct Case {
        std::vector<std::string> setup;
        // "exit 3" and "kill" make sim.sh end before it writes. "nostats" lets it succeed and
        // makes stats.sh exit with 5, so there the second program is the one to be named.
        std::string runs;
        std::string error;
        int rows;
    } cases[] = {
        {direct, "1\t2\t3\n1\t2\t3\nexit 3\n",
         "The simulation program './sim.sh' exited with status 3 in simulation 1" + unopened, 1},
        {direct, "exit 3\n",
         "The simulation program './sim.sh' exited with status 3 in the initial simulation" + unopened, -1},
        {direct, "1\t2\t3\nkill\n",
         "The simulation program './sim.sh' was ended by a signal in simulation 0" + unopened, 0},
        // The summary-statistics program then fails too; the simulation
        // program failed first.
        {throughStatistics, "1\t2\t3\n1\t2\t3\nexit 2\n",
         "The simulation program './sim.sh' exited with status 2 in simulation 1" + unopened, 1},
        {throughStatistics, "exit 2\n",
         "The simulation program './sim.sh' exited with status 2 in the initial simulation, and its results could not "
         "be read: the file containing the simulated data 'sim.txt' has not been found!",
         -1},
        {throughStatistics, "1\t2\t3\nnostats\n",
         "The summary-statistics program './stats.sh' exited with status 5 in simulation 0" + unopened, 0},
    };
    for (const Build& build : builds)
        for (const Case& c : cases) {
            Sampling run = sample(build, defaultModel, c.runs, c.setup);
            EXPECT_EQ(run.result.status, 1) << build.name << "\n" << c.runs << run.result.out;
            EXPECT_EQ(run.error(), c.error) << build.name << "\n" << c.runs;
            EXPECT_EQ(run.recordedRows(), c.rows) << build.name << "\n" << c.runs;
        }
    // A status that does not keep the statistics from being read is not looked
    // at: the simulator's own business.
    for (const Build& build : builds) {
        // The added exit comes after the statistics are written, so all three runs deliver good
        // results and still end with status 3. The sampling has to complete with both rows.
        Sampling run = sample(build, defaultModel, fine, {}, {{"sim.sh", std::string(simulator) + "exit 3\n"}});
        EXPECT_EQ(run.result.status, 0) << build.name << run.result.out;
        EXPECT_EQ(run.recordedRows(), 2) << build.name;
    }
}

// Counts the simulator's starts against the recorded rows, once for a complete sampling and once
// for one that breaks off.
TEST(SamplingRefusals, TheManualsAccountOfASampling) {
    for (const Build& build : builds) {
        // The simulation programs run once more than nbSims: the initial run
        // locates the statistics and is not recorded.
        Sampling run = sample(build, defaultModel, fine + "1\t2\t3\n1\t2\t3\n", {"nbSims=4"});
        EXPECT_EQ(run.result.status, 0) << build.name << run.result.out;
        // Five starts for nbSims=4, with four rows: the additional start is the initial run.
        EXPECT_EQ(run.simulatorCalls(), 5) << build.name;
        EXPECT_EQ(run.recordedRows(), 4) << build.name;
        // A simulation that leaves a column without a value ends the whole
        // sampling; the rows before it stay.
        Sampling lost = sample(build, defaultModel, "1\t2\t3\n1\t2\t3\n1\t2\t3\n1\n1\t2\t3\n", {"nbSims=4"});
        EXPECT_EQ(lost.result.status, 1) << build.name;
        EXPECT_EQ(lost.error(),
                  "The file containing the computed summary statistics 'summary_stats_temp.txt' holds no "
                  "value for column 's_b' in simulation 2!")
            << build.name;
        EXPECT_EQ(lost.recordedRows(), 2) << build.name;
        // The fifth line would have been good but is never asked for: the incomplete simulation is
        // neither skipped nor repeated.
        EXPECT_EQ(lost.simulatorCalls(), 4) << build.name;
    }
}

}  // namespace
