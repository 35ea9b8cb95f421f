// Numbers within keys and names that kestrune and Kestrune_Vardo read as a
// whole, through their one number reader, and never by a leading prefix:
// the columns of 'jointPosteriors', the statistic numbers of the built-in
// simulator's observed names, the template number after SIMINPUTNAME, the
// integer flag that opens a line of the model file and the built-in
// simulator's parameter values.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/kestrune_builds.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::splitTable;
using test_support::Table;

using Build = test_support::KestruneBuild;
// Every test loops over this list, so each case must hold for each build separately; results are
// not compared between builds.
constexpr auto& builds = test_support::kestruneBuilds;

// Gives the text of the first "ERROR: " line without that 7-character lead. If no newline follows,
// the count passed to substr is huge and substr stops at the end of the output. Without an error
// line the whole output comes back, so a failed comparison shows what the program printed.
std::string errorLine(const ProgramResult& r) {
    size_t at = r.out.find("ERROR: ");
    if (at == std::string::npos) return "<no ERROR line> " + r.out;
    at += 7;
    return r.out.substr(at, r.out.find('\n', at) - at);
}

// The log's "done with seed <n>!" line.
std::string seedLine(const ProgramResult& r) {
    // A log without the line gives an empty string, so two such logs compare as equal seeds.
    const size_t at = r.out.find("done with seed ");
    return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
}

// The sanitizer check doesn't stop the test, and the exit status is left to the caller, since many
// cases here expect status 1.
ProgramResult run(const Build& build, const ScratchDir& dir, const std::vector<std::string>& args) {
    ProgramResult r = dir.run(build.path, args);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << build.name << r.err;
    return r;
}

// Three parameters a, b, c (columns 2 to 4) and two statistics.
void writeEstimation(const ScratchDir& dir) {
    // The fixed seed makes each call write the same table, which lets outputs from different
    // scratch directories be compared as text.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::string table = "Sim\ta\tb\tc\tx\ty\n";
    char line[200];
    for (int i = 0; i < 300; ++i) {
        double a = 10 * u(rng), b = 5 * u(rng), c = u(rng);
        // x is a + b and y is a - 2b + c, each with unit noise. C++ leaves open which noise draw
        // comes first, so the values may differ between compilers but not between calls in one
        // test binary.
        std::snprintf(line, sizeof line, "%d\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\n", i + 1, a, b, c, a + b + noise(rng),
                      a - 2 * b + c + noise(rng));
        table += line;
    }
    dir.write("sims.txt", table);
    // This point lies inside the prior ranges: a = 3.17, b = 2.83, c = 0.5 give x = 6.00 and y =
    // -1.99 before noise.
    dir.write("obs.obs", "x\ty\n6\t-2\n");
    dir.write("est.input", "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2-4\n"
                           "maxReadSims 100000\nnumRetained 100\nposteriorDensityPoints 50\noutputPrefix run_\n"
                           "jointPosteriorDensityPoints 5\n");
}

TEST(NumberFields, JointPosteriorColumnsAreWholeIntegers) {
    for (const Build& build : builds) {
        // Each list has a field that begins like a number and goes wrong later: a prefix reader
        // would take 2 from "2.9" and 0 from "0x2". In the last one the bad field comes after two
        // valid ones.
        for (const char* list : {"2.9,3", "2x,3", "2-3x", "2-3.5", "0x2,3", "2,3;4e"}) {
            ScratchDir dir;
            writeEstimation(dir);
            ProgramResult r = run(build, dir, {"est.input", std::string("jointPosteriors=") + list});
            EXPECT_EQ(r.status, 1) << build.name << " " << list << r.out;
            EXPECT_EQ(errorLine(r), "Problem reading the joint posterior string!") << build.name << " " << list;
        }
        // An integer written as any integer may be: the same joint posterior
        // as of columns 2 and 3.
        std::string reference;
        for (const char* list : {"2,3", "2.0,3", "2e0, 3", "2-3", "2.0-3e0"}) {
            ScratchDir dir;
            writeEstimation(dir);
            ProgramResult r = run(build, dir, {"est.input", std::string("jointPosteriors=") + list});
            ASSERT_EQ(r.status, 0) << build.name << " " << list << r.out;
            // The file name counts parameters, not table columns: column 1 is Sim, so columns 2
            // and 3 become 1_2.
            std::string joint = dir.read("run_jointPosterior_1_2_Obs0.txt");
            // Five density points for each of two parameters make 5 x 5 = 25 rows, and the header
            // is the 26th.
            EXPECT_EQ(splitTable(joint).size(), 26u) << build.name << " " << list;
            // The first list of each build sets the reference; the other spellings must reproduce
            // it character for character.
            if (reference.empty()) reference = joint;
            EXPECT_EQ(joint, reference) << build.name << " " << list;
        }
    }
}

// The built-in simulator's example, its observed statistics named anew.
ProgramResult glmSampling(const Build& build, ScratchDir& dir, const std::string& obsNames,
                          const std::vector<std::string>& overrides = {}) {
    for (const char* file : {"glm.est", "glm.def", "glm.tpl", "glm.input"}) dir.copyFixture(std::string("sampling/") + file);
    // The value line has three fields, so obsNames must hold exactly three names separated by
    // tabs.
    dir.write("named.obs", obsNames + "\n1\t2\t3\n");
    std::vector<std::string> args = {"glm.input", "nbSims=3", "obsName=named.obs"};
    args.insert(args.end(), overrides.begin(), overrides.end());
    return run(build, dir, args);
}

TEST(NumberFields, TheBuiltInSimulatorsStatisticNumbersAndParameterValues) {
    for (const Build& build : builds) {
        for (const char* name : {"Stat_1x", "Stat_1.9", "Stat_+", "Stat_0x2"}) {
            ScratchDir dir;
            ProgramResult r = glmSampling(build, dir, std::string("Stat_1\t") + name + "\tStat_3");
            EXPECT_EQ(r.status, 1) << build.name << " " << name << r.out;
            // A name whose number is refused is reported as a missing column, with the name quoted
            // as it was written.
            EXPECT_EQ(errorLine(r), "Column name '" + std::string(name) +
                                        "' in the file containing the computed summary statistics "
                                        "'summary_stats_temp.txt' missing!")
                << build.name;
        }
        // Statistic 2 is statistic 2 however written. Kestrune_Vardo seeds
        // from the clock's seconds: the two runs are compared once they drew
        // from the same seed.
        Table a, b;
        // Each attempt uses fresh directories and overwrites both tables, so a and b hold the last
        // pair of runs.
        for (int attempt = 0; attempt < 5; ++attempt) {
            ScratchDir plain, written;
            const ProgramResult p = glmSampling(build, plain, "Stat_1\tStat_2\tStat_3");
            const ProgramResult w = glmSampling(build, written, "Stat_1\tStat_2.0\tStat_3");
            ASSERT_EQ(p.status, 0) << build.name;
            ASSERT_EQ(w.status, 0) << build.name;
            a = splitTable(plain.read("glm_sampling1.txt"));
            b = splitTable(written.read("glm_sampling1.txt"));
            if (seedLine(p) == seedLine(w)) break;
        }
        // Three simulations and the header make four rows. The comparison below starts at row 1
        // because the two runs were given different names for statistic 2.
        ASSERT_EQ(a.size(), 4u) << build.name;
        ASSERT_EQ(b.size(), 4u) << build.name;
        for (size_t row = 1; row < a.size(); ++row) EXPECT_EQ(a[row], b[row]) << build.name << " row " << row;

        // A literal among the parameter values must be a finite number.
        for (const char* value : {"nan", "1e400"}) {
            ScratchDir literal;
            // The tested value is the fourth field between # signs but parameter 2 in the message:
            // the two file names come first and N is parameter 1. "nan" parses but is not finite,
            // and 1e400 is beyond the range of a double (about 1.8e308).
            ProgramResult r = glmSampling(build, literal, "Stat_1\tStat_2\tStat_3",
                                          {"simParam=glm.def#glm_stats.txt#N#" + std::string(value) + "#log_mu"});
            EXPECT_EQ(r.status, 1) << build.name << r.out;
            EXPECT_EQ(errorLine(r), "The INTERNALGLM program received '" + std::string(value) +
                                        "' as the value of its parameter 2, which is not a finite number!")
                << build.name;
        }
    }
}

// A scripted sampling with two templates; the simulator records its
// arguments.
ProgramResult twoTemplates(const Build& build, ScratchDir& dir, const std::string& simParam,
                           const std::string& model = "[PARAMETERS]\n0 A unif 0.5 0.5\n") {
    dir.write("model.est", model);
    dir.write("one.tpl", "a A\n");
    dir.write("two.tpl", "b A\n");
    dir.write("obs.obs", "s\n1\n");
    // The script appends its arguments, joined by spaces, as one line per call, so calls.log shows
    // both the number of calls and the template names passed. Its statistic s is constantly 1.
    dir.writeExecutable("sim.sh", "#!/bin/sh\necho \"$*\" >> calls.log\nprintf 's\\n1\\n' > summary_stats_temp.txt\n");
    dir.write("run.input", "samplerType standard\nestName model.est\nsimInputName one.tpl#two.tpl\n"
                           "simulationProgram ./sim.sh\nsimParam " + simParam +
                               "\nobsName obs.obs\noutName run\nnbSims 1\nwriteHeader 1\n");
    return run(build, dir, {"run.input"});
}

TEST(NumberFields, TheTemplateNumberAfterSimInputName) {
    for (const Build& build : builds) {
        // The leading number of each selector, 0 or 1, would pick one of the two templates, so
        // only reading the whole text leads to the error.
        for (const char* selector : {"0x", "1.9", "1x", "-0x"}) {
            ScratchDir dir;
            ProgramResult r = twoTemplates(build, dir, std::string("-i#SIMINPUTNAME") + selector);
            EXPECT_EQ(r.status, 1) << build.name << " " << selector << r.out;
            EXPECT_EQ(errorLine(r), "Simulation program input file " + std::string(selector) +
                                        " specified, but requested as argument!")
                << build.name;
        }
        ScratchDir dir;
        // 0 picks the first template, 1.0 and 1e0 the second, and the bare keyword the first
        // again.
        ProgramResult r = twoTemplates(build, dir, "SIMINPUTNAME0#SIMINPUTNAME1.0#SIMINPUTNAME1e0#SIMINPUTNAME");
        ASSERT_EQ(r.status, 0) << build.name << r.out;
        // The initial run and simulation 0.
        const std::string call = "one-temp.tpl two-temp.tpl two-temp.tpl one-temp.tpl\n";
        EXPECT_EQ(dir.read("calls.log"), call + call) << build.name;
    }
}

TEST(NumberFields, TheIntegerFlagOfAModelLine) {
    for (const Build& build : builds) {
        // 1.0 and 1e0 are the integer 1, 0.0 is 0.
        ScratchDir dir;
        // Equal bounds fix each prior to one value, which makes the output exact. S = 0.5 + 3 =
        // 3.5 is written as 4 because its flag 1E0 marks it as an integer; A, flagged 0.0, keeps
        // its 0.5.
        ProgramResult r = twoTemplates(build, dir, "SIMINPUTNAME",
                                       "[PARAMETERS]\n1.0 N unif 3 3\n1e0 M unif 4 4\n0.0 A unif 0.5 0.5\n"
                                       "[COMPLEX PARAMETERS]\n1E0 S = A + N\n");
        ASSERT_EQ(r.status, 0) << build.name << r.out;
        Table table = splitTable(dir.read("run_sampling1.txt"));
        ASSERT_EQ(table.size(), 2u) << build.name;
        // The parameters appear as A, M, N although the model declares N, M, A; the complex
        // parameter S and then the statistic s follow.
        EXPECT_EQ(table[0], (std::vector<std::string>{"Sim", "A", "M", "N", "S", "s"})) << build.name;
        EXPECT_EQ(table[1], (std::vector<std::string>{"0", "0.5", "4", "3", "4", "1"})) << build.name;

        // "0.5" is a complete number but no integer, while the other three flags are not numbers
        // as a whole.
        for (const char* line : {"1x N unif 1 2", "0.5 N unif 1 2", "1,0 N unif 1 2", "x1 N unif 1 2"}) {
            ScratchDir bad;
            ProgramResult refused = twoTemplates(build, bad, "SIMINPUTNAME", "[PARAMETERS]\n" + std::string(line) + "\n");
            EXPECT_EQ(refused.status, 1) << build.name << " " << line << refused.out;
            EXPECT_EQ(errorLine(refused), "Problems reading prior (Line:' " + std::string(line) + "')!") << build.name;
        }
        // The [PARAMETERS] line is valid here, so the failure must come from the complex
        // parameter, which has its own message.
        ScratchDir complex;
        ProgramResult refused = twoTemplates(build, complex, "SIMINPUTNAME",
                                             "[PARAMETERS]\n0 A unif 0.5 0.5\n[COMPLEX PARAMETERS]\n1x S = A\n");
        EXPECT_EQ(refused.status, 1) << build.name << refused.out;
        EXPECT_EQ(errorLine(refused), "Problems reading complex parameter (Line: '1x S = A')!") << build.name;
    }
}

}  // namespace
