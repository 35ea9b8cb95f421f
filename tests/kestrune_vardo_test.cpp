// Kestrune_Vardo against kestrune: both builds on the same fixture files,
// each in a fresh directory, kestrune with the seed that the older build
// reported. Every case names the differences it expects and checks them;
// any other difference fails it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/build_comparison.h"
#include "support/text_tables.h"

#include <cstdio>
#include <random>

namespace {

using test_support::BuildComparison;
using test_support::compareBuilds;
using test_support::splitLines;
using test_support::splitTable;
using test_support::Table;
using Names = std::set<std::string>;

// Every occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: with "\t" to "\t\t", "a\tb" becomes "a\t\tb" and the loop ends.
    // `from` must not be empty, since an empty string is found at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The older build's run-time line and its error lines without the empty line
// before them.
std::string olderEnding(std::string out) {
    // Only the newline directly before "ERROR: " goes; the one that ends the preceding line stays,
    // so "done!\n\nERROR: x" becomes "done!\nERROR: x".
    out = replaced(out, "\nERROR: ", "ERROR: ");
    return replaced(out, "Program terminated in # min!", "Program terminated in #min!");
}

// On standard output an empty line comes before this text, while a log file starts with it
// directly. The expected strings therefore add the leading "\n" themselves.
const std::string bannerLines = "Kestrune 1.1\n**************\n";

// The older output is checked twice: against the literal text, which fixes the wording, and
// against kestrune's output passed through olderEnding, which shows that nothing else differs.
TEST(OlderBuild, NoArgument) {
    BuildComparison c = compareBuilds({}, {}, {});
    EXPECT_EQ(c.differences(), Names{"stdout"});
    EXPECT_EQ(c.older.result.status, 1);
    EXPECT_EQ(c.kestrune.result.status, 1);
    EXPECT_EQ(c.older.result.out, "\n" + bannerLines +
                                      "\nERROR: Missing input file! Kestrune requires a valid input file name.\n"
                                      "Program terminated in #min!\n");
    EXPECT_EQ(c.older.result.out, olderEnding(c.kestrune.result.out));
}

// The capital letter makes the sampler unknown, as "standard" is the name the working fixtures
// use. The error comes after the seed line, so the log already has content when the program stops.
TEST(OlderBuild, AnUnknownSamplerWithALogFile) {
    std::map<std::string, std::string> files = {
        {"in.input", "samplerType Standard\naddToSeed 3\nlogFile run.log\n"}};
    BuildComparison c = compareBuilds({}, files, {"in.input"});
    EXPECT_EQ(c.differences(), (Names{"stdout", "run.log"}));
    EXPECT_EQ(c.older.result.status, 1);
    // The seed comes from the clock and differs between test runs, so the expected line is built
    // from the seed this comparison reports.
    std::string before = "- Initializing random generator ... done with seed " + std::to_string(c.seed) + "!\n";
    // The log file ends before the error: no error and no run-time line.
    EXPECT_EQ(c.older.files["run.log"], bannerLines + "- Used inputfile: in.input\n" + before);
    EXPECT_EQ(c.kestrune.files["run.log"], bannerLines + "- Used inputfile: in.input\n" + before +
                                               "\nERROR: Unknown samplerType 'Standard'!\n"
                                               "Program terminated in # min!\n");
    EXPECT_EQ(c.older.result.out, olderEnding(c.kestrune.result.out));
    // The seed line and the error are searched for as one string, which proves that no empty line
    // stands between them in the older output.
    EXPECT_NE(c.older.result.out.find(before + "ERROR: Unknown samplerType 'Standard'!\n"), std::string::npos);
}

// A sampling whose every simulation draws one uniform number: the parameter
// A, which the simulation program writes as the statistic s.
std::map<std::string, std::string> oneDrawSampling(const std::string& extraInput = "") {
    // The script prints its first argument, the value of A, as s, so columns A and s of the
    // resulting table are equal. Six simulations give a table of seven lines with the header.
    // `extraInput` follows a complete line, so it must hold whole input lines of its own.
    return {
        {"one.est", "[PARAMETERS]\n0 A unif 0 1\n"},
        {"one.tpl", "a A\n"},
        {"one.obs", "s\n0.5\n"},
        {"echo.sh", "#!/bin/sh\necho x > sim.txt\nprintf 's\\t\\n%s\\t\\n' \"$1\" > summary_stats_temp.txt\n"},
        {"one.input", "samplerType standard\nestName one.est\nsimInputName one.tpl\nsimulationProgram ./echo.sh\n"
                      "simParam A\nobsName one.obs\nsimDataName sim.txt\noutName one\nnbSims 6\nwriteHeader 1\n" +
                          extraInput},
    };
}

// The older build's standard-sampling log: its group lines have no closing
// quote, its closing lines no blank before "min!".
std::string olderSamplingLog(std::string out, const std::vector<std::string>& templates) {
    // Each template appears in the log under its own name and under its rewritten name: "one.tpl"
    // also gives "one-temp.tpl". A name must contain a dot, because substr throws when rfind finds
    // none.
    for (const std::string& name : templates) {
        out = replaced(out, "  - '" + name + "'\n", "  - '" + name + "\n");
        std::string rewritten = name.substr(0, name.rfind('.')) + "-temp" + name.substr(name.rfind('.'));
        out = replaced(out, "  - '" + rewritten + "'\n", "  - '" + rewritten + "\n");
    }
    // This covers only the closing lines of single steps. The final "Program terminated in" line
    // has other wording and is left to olderEnding.
    out = replaced(out, "done in # min!", "done in #min!");
    return olderEnding(out);
}

// The table without its "Sim" column.
std::vector<std::string> rowsWithoutNumber(const std::string& table) {
    // Each row keeps the tab before its second column, so "3\t0.5\t0.5" becomes "\t0.5\t0.5". A
    // line without a tab makes substr throw, so the table must have at least two columns.
    std::vector<std::string> rows;
    for (const std::string& line : splitLines(table)) rows.push_back(line.substr(line.find('\t')));
    return rows;
}

// One uniform number is drawn per simulation, so a single discarded number shifts the whole table
// by exactly one row. With more draws per simulation the rows would not line up and the shift
// could not be seen this way.
TEST(OlderBuild, TheSeedDiscardsTheFirstNumberAndAFixedSeedLineIsNotUsed) {
    BuildComparison c = compareBuilds({}, oneDrawSampling("fixedSeed 11\n"), {"one.input"});
    ASSERT_GE(c.seed, 0);
    // The rewritten template and the statistics file are overwritten by each simulation. They
    // differ because the last draw differs, not because their format does.
    EXPECT_EQ(c.differences(), (Names{"stdout", "one_sampling1.txt", "one-temp.tpl", "summary_stats_temp.txt"}));
    EXPECT_EQ(c.older.result.status, 0);
    EXPECT_EQ(c.kestrune.result.status, 0) << c.kestrune.result.out;
    // The older build reports the unused parameter just before its run-time line, so the expected
    // text inserts the report in front of that line.
    EXPECT_EQ(c.older.result.out,
              replaced(olderSamplingLog(c.kestrune.result.out, {"one.tpl"}), "Program terminated in",
                       "The following parameters were not used: fixedSeed!\nProgram terminated in"));
    // Row k of the older table is row k + 1 of kestrune's, its number apart.
    std::vector<std::string> older = rowsWithoutNumber(c.older.files["one_sampling1.txt"]);
    std::vector<std::string> shared = rowsWithoutNumber(c.kestrune.files["one_sampling1.txt"]);
    ASSERT_EQ(older.size(), 7u);
    ASSERT_EQ(shared.size(), 7u);
    EXPECT_EQ(older[0], shared[0]);
    // With seven lines, k runs from 1 to 5. The older table's sixth row is left out, because its
    // number would be kestrune's seventh draw, which six simulations do not record.
    for (size_t k = 1; k + 1 < older.size(); ++k) EXPECT_EQ(older[k], shared[k + 1]) << k;
    // The last template of each run holds the value of its last row.
    Table last = splitTable(c.older.files["one_sampling1.txt"]);
    // Column 1 is A. The comparison is made on text, so the template, the statistics file and the
    // table must all write the number with the same digits.
    EXPECT_EQ(c.older.files["one-temp.tpl"], "a " + last.back()[1] + "\n");
    EXPECT_EQ(c.older.files["summary_stats_temp.txt"], "s\t\n" + last.back()[1] + "\t\n");
}

// The older build's seed for second t after 2007-12-23 and the addition a.
long olderSeed(long t, long a) {
    // The product is formed in single precision on purpose: above 16777216 a float no longer holds
    // every integer, and integer arithmetic would give other seeds. For t = 20 and a = 1234 it is
    // 9 * 1254 = 11286.
    long raw = static_cast<long>(static_cast<float>(t % 11) * static_cast<float>(a + t));
    // This helps when a + t is zero: t = 5 and a = -5 give 5 * 0 = 0, then 5 * 5 = 25. When t is a
    // multiple of 11 the second product is zero too, and the seed stays 0.
    if (raw == 0) raw = static_cast<long>(static_cast<float>(t % 11) * static_cast<float>(t));
    if (raw < 0) raw = -raw;
    // The limit and the divisor differ by one, so 161803398 itself passes unchanged. For t =
    // 19999990 and a = 10 the product is 10 * 20000000 = 200000000, which becomes 38196603.
    if (raw > 161803398) raw %= 161803397;
    return raw;
}

TEST(OlderBuild, TheReportedSeedIsTheClocksForItsSecond) {
    // The builds read the clock themselves, so the test reads it before and after the whole
    // comparison. Equal readings mean that the older build started in that same second and its
    // seed can be computed; otherwise the attempt says nothing and is repeated.
    for (int attempt = 0; attempt < 3; ++attempt) {
        long before = static_cast<long>(std::time(nullptr)) - 1198368000;
        // The input file sets only the addition to the seed. Only the reported seed is checked
        // here, so it does not matter how the run ends afterwards.
        BuildComparison c = compareBuilds({}, {{"in.input", "addToSeed 1234\n"}}, {"in.input"});
        long after = static_cast<long>(std::time(nullptr)) - 1198368000;
        if (before != after) continue;  // the second changed during the run
        EXPECT_EQ(c.seed, olderSeed(before, 1234));
        return;
    }
    // Three attempts without a stable second prove neither a right nor a wrong seed, so the test
    // is skipped and not failed.
    GTEST_SKIP() << "the clock's second changed during every attempt";
}

TEST(OlderBuild, AnEstimationWritesNoLineOfItsOwnToStandardOutput) {
    std::map<std::string, std::string> files = {
        {"sims.txt", "Sim\ta\ts\n"}, {"obs.obs", "s\n0.5\n"},
        {"est.input", "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2\nmaxReadSims 10\n"
                      "addToSeed 2\n"}};
    // The reference points into the map, so the rows added below land in the fixture file itself.
    // Row i is "i, i, 2i", a statistic without noise; the numbers do not matter, as only the start
    // line is looked for.
    std::string& sims = files["sims.txt"];
    for (int i = 1; i <= 30; ++i) sims += std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(2 * i) + "\n";
    BuildComparison c = compareBuilds({}, files, {"est.input"});
    // Finding the line in kestrune's output first gives the next check its meaning: the estimation
    // was reached, and the older build is the one that stays silent.
    EXPECT_NE(c.kestrune.result.out.find("Start TStandardEstimation\n"), std::string::npos) << c.kestrune.result.out;
    EXPECT_EQ(c.older.result.out.find("Start TStandardEstimation"), std::string::npos) << c.older.result.out;
}

// Lines whose fields repeat their separators: kestrune takes one separator
// between two fields; the older build reads a run as one separator.
TEST(OlderBuild, SamplingReadersTakeARunOfSeparatorsAsOne) {
    // Each case doubles the separators of one file and leaves the others plain, so a failure
    // points to the reader of that file.
    struct Case {
        const char* file;
        const char* text;
        const char* kestruneError;  // null: kestrune reads the file the same way
    } cases[] = {
        {"one.est", "[PARAMETERS]\n0\tA  unif\t\t0  1\n", "Unknown prior type (Line: '0\tA  unif\t\t0  1')!"},
        {"one.obs", "s\t\tt\n0.5\t\t0.25\n",
         "The value '' in column 't' on line 2 of the .obs file 'one.obs' is not a number!"},
        {"echo.sh", "#!/bin/sh\necho x > sim.txt\nprintf 's\\t\\tt\\n%s\\t\\t0.25\\n' \"$1\" > summary_stats_temp.txt\n",
         nullptr},
    };
    for (const Case& k : cases) {
        std::map<std::string, std::string> files = oneDrawSampling();
        files["one.obs"] = "s\tt\n0.5\t0.25\n";
        files["echo.sh"] = "#!/bin/sh\necho x > sim.txt\nprintf 's\\tt\\n%s\\t0.25\\n' \"$1\" > summary_stats_temp.txt\n";
        // The case's file must be set after the two plain files above. In the other order they
        // would overwrite the doubled text of the second and third case.
        files[k.file] = k.text;
        BuildComparison c = compareBuilds({}, files, {"one.input"});
        EXPECT_EQ(c.older.result.status, 0) << k.file << c.older.result.out;
        Table older = splitTable(c.older.files["one_sampling1.txt"]);
        ASSERT_EQ(older.size(), 7u) << k.file;
        EXPECT_EQ(older[0], (std::vector<std::string>{"Sim", "A", "s", "t"})) << k.file;
        for (size_t row = 1; row < older.size(); ++row) {
            // The script returns A as s, so equal columns show that the values landed in the right
            // places. With an empty field counted, the statistics would have moved by one column.
            EXPECT_EQ(older[row][2], older[row][1]);
            EXPECT_EQ(older[row][3], "0.25");
        }
        if (k.kestruneError) {
            EXPECT_EQ(c.kestrune.result.status, 1) << k.file;
            EXPECT_NE(c.kestrune.result.out.find(std::string("\nERROR: ") + k.kestruneError), std::string::npos)
                << c.kestrune.result.out;
            continue;
        }
        EXPECT_EQ(c.kestrune.result.status, 0) << k.file << c.kestrune.result.out;
        Table shared = splitTable(c.kestrune.files["one_sampling1.txt"]);
        ASSERT_EQ(shared.size(), 7u) << k.file;
        EXPECT_EQ(shared[0], older[0]) << k.file;
        // Only the constant statistic is compared. A is drawn from 0 to 1 here, and the two builds
        // use different numbers of the random sequence for the same row.
        for (size_t row = 1; row < shared.size(); ++row) EXPECT_EQ(shared[row][3], "0.25");
    }
}

// A sampling that draws the same value every time (A is always 0.5), so
// that both builds record the same table. The simulation program writes
// what it is given as the statistic s, then does `tail`.
std::map<std::string, std::string> fixedSampling(const std::string& tail = "", const std::string& extraInput = "") {
    // Equal prior limits fix A at 0.5 whatever the seed, so the discarded number has no effect.
    // `tail` runs after the statistics file is written, so even a script that ends abnormally
    // leaves a readable result for its simulation.
    return {
        {"one.est", "[PARAMETERS]\n0 A unif 0.5 0.5\n"},
        {"one.tpl", "a A\n"},
        {"one.obs", "s\n0.25\n"},
        {"echo.sh", "#!/bin/sh\necho x > sim.txt\nprintf 's\\t\\n%s\\t\\n' \"$1\" > summary_stats_temp.txt\n" + tail},
        {"one.input", "samplerType standard\nestName one.est\nsimInputName one.tpl\nsimulationProgram ./echo.sh\n"
                      "simParam A\nobsName one.obs\nsimDataName sim.txt\noutName one\nnbSims 3\nwriteHeader 1\n"
                      "logFile run.log\naddDistanceToOutputfile 1\n" +
                          extraInput},
    };
}

// kestrune's run log as the older build writes it: the error and run-time
// lines only on standard output, the failure warning without "!" and its
// parameter block closed by an empty line.
std::string olderRunLog(std::string log, const std::vector<std::string>& templates) {
    // This must come first: it removes the empty line before the error and the blank before
    // "min!", and the pattern below matches only that older form.
    log = olderSamplingLog(log, templates);
    // The error line is optional in the pattern, so a successful run loses just its run-time line
    // and a failed one loses both. The match is tied to the end of the log.
    log = std::regex_replace(log, std::regex("(ERROR: [^\n]*\n)?Program terminated in #min!\n$"), "");
    log = replaced(log, "Simulation program returned an error!\n", "Simulation program returned an error\n");
    // The line after "Values:" is captured and written back with one more newline:
    // "Values:\n\t0.5\n" becomes "Values:\n\t0.5\n\n".
    return std::regex_replace(log, std::regex("(Values:\n[^\n]*\n)"), "$1\n");
}

// Unlike olderRunLog, this keeps the error and run-time lines, and it needs no rule for the
// parameter block, which does not appear on standard output.
std::string olderStdout(std::string out, const std::vector<std::string>& templates) {
    out = olderSamplingLog(out, templates);
    return replaced(out, "Simulation program returned an error!\n", "Simulation program returned an error\n");
}

TEST(OlderBuild, ChildProgramsEndedBySignalOrWithAStatus) {
    // `$$` is the shell's own process number, so the first script kills itself. Only that counts
    // as a failure: a script that exits with status 3 gives no warning, just like one that exits
    // with 0.
    struct Case {
        const char* tail;
        int warnings;  // one per run of the program
    } cases[] = {{"kill -9 $$\n", 4}, {"exit 3\n", 0}, {"exit 0\n", 0}};
    for (const Case& k : cases) {
        BuildComparison c = compareBuilds({}, fixedSampling(k.tail), {"one.input"});
        EXPECT_EQ(c.differences(), (Names{"stdout", "run.log"})) << k.tail;
        EXPECT_EQ(c.older.result.status, 0);
        EXPECT_EQ(c.older.result.out, olderStdout(c.kestrune.result.out, {"one.tpl"})) << k.tail;
        EXPECT_EQ(c.older.files["run.log"], olderRunLog(c.kestrune.files["run.log"], {"one.tpl"})) << k.tail;
        // The comparison with kestrune's log would also hold if both logs lacked the warning.
        // Counting the literal block proves that it is there, four times for three simulations,
        // because the program runs once more than nbSims.
        std::string block = "WARNING: Simulation program returned an error\nThe following parameters were used:\n"
                            "Parameter names:\tAValues:\n\t0.5\n\n";
        size_t found = 0;
        for (size_t at = c.older.files["run.log"].find(block); at != std::string::npos;
             at = c.older.files["run.log"].find(block, at + 1))
            ++found;
        EXPECT_EQ(found, static_cast<size_t>(k.warnings)) << k.tail;
        // The parameter block goes to the log file only.
        EXPECT_EQ(c.older.result.out.find("The following parameters were used:"), std::string::npos);
    }
}

TEST(OlderBuild, ChildrenWriteToTheProgramsOwnOutputAndChildOutputNameIsNotUsed) {
    BuildComparison c = compareBuilds(
        {}, fixedSampling("echo child says hi\necho child warns >&2\n", "childOutputName children.txt\n"), {"one.input"});
    EXPECT_EQ(c.differences(), (Names{"stdout", "stderr", "run.log", "children.txt"}));
    // count() is used because files[...] would create an empty entry for a file that does not
    // exist.
    EXPECT_EQ(c.older.files.count("children.txt"), 0u);
    // kestrune sends both streams of the child to one file, so the two lines alternate, once per
    // run. The older build leaves them on its own standard output and standard error.
    std::string fourRuns;
    for (int i = 0; i < 4; ++i) fourRuns += "child says hi\nchild warns\n";
    EXPECT_EQ(c.kestrune.files["children.txt"], fourRuns);
    EXPECT_EQ(c.older.result.err, "child warns\nchild warns\nchild warns\nchild warns\n");
    EXPECT_EQ(c.kestrune.result.err, "");
    std::string out = c.older.result.out;
    EXPECT_NE(out.find("The following parameters were not used: childOutputName!\n"), std::string::npos);
    // The children's lines are removed before the comparison, so their place among the program's
    // own lines is not checked. What remains must equal kestrune's output without its line about
    // the redirection.
    out = replaced(out, "child says hi\n", "");
    out = replaced(out, "The following parameters were not used: childOutputName!\n", "");
    std::string shared = replaced(c.kestrune.result.out, "  - output of child processes is written to 'children.txt'\n", "");
    EXPECT_EQ(out, olderStdout(shared, {"one.tpl"}));
}

TEST(OlderBuild, AMissingProgramIsAnError) {
    std::map<std::string, std::string> files = fixedSampling();
    // The input file still names ./echo.sh, so the run gets as far as starting the program and
    // fails there.
    files.erase("echo.sh");
    BuildComparison c = compareBuilds({}, files, {"one.input"});
    EXPECT_EQ(c.differences(), (Names{"stdout", "run.log"}));
    EXPECT_EQ(c.older.result.status, 1);
    EXPECT_NE(c.older.result.out.find("ERROR: Unable to start program './echo.sh': No such file or directory!\n"),
              std::string::npos);
    EXPECT_EQ(c.older.result.out, olderStdout(c.kestrune.result.out, {"one.tpl"}));
    EXPECT_EQ(c.older.files["run.log"], olderRunLog(c.kestrune.files["run.log"], {"one.tpl"}));
}

TEST(OlderBuild, TemplatesAreReadBeforeEverySimulation) {
    std::map<std::string, std::string> files =
        fixedSampling("", "launchBeforeSim ./before.sh\nlaunchBeforeSimParam SIMNUM\n");
    // The script replaces the template "a A" by "a A" and the simulation's number. Simulations
    // count from 0, so the last of three writes "a A 2". The simulation program does not read the
    // template, so the sampling tables stay equal.
    files["before.sh"] = "#!/bin/sh\nprintf 'a A %s\\n' \"$1\" > one.tpl\n";
    BuildComparison c = compareBuilds({}, files, {"one.input"});
    EXPECT_EQ(c.differences(), (Names{"stdout", "run.log", "one-temp.tpl"}));
    // The before-script wrote the template anew for the last simulation.
    EXPECT_EQ(c.older.files["one-temp.tpl"], "a 0.5 2\n");
    // kestrune fills in the template as it was before the first simulation, so the number written
    // by the script does not appear.
    EXPECT_EQ(c.kestrune.files["one-temp.tpl"], "a 0.5\n");
    EXPECT_EQ(c.older.result.out, olderStdout(c.kestrune.result.out, {"one.tpl"}));
}

TEST(OlderBuild, AMissingTemplateAndAListOfTwoWithBlanks) {
    // An argument after the input file's name overrides the setting of the same name in that file,
    // so the fixture need not be changed.
    BuildComparison c = compareBuilds({}, fixedSampling(), {"one.input", "simInputName=absent.tpl"});
    EXPECT_EQ(c.differences(), (Names{"stdout", "run.log"}));
    EXPECT_NE(c.older.result.out.find("ERROR: The simulation program input file 'absent.tpl' could not be read!\n"),
              std::string::npos);
    std::map<std::string, std::string> files = fixedSampling();
    files["two.par"] = "b  A\n";
    // The list is separated by "#", and the blanks and the tab around the names must be dropped,
    // or neither file would be found. The double blank in two.par comes out as a single one in the
    // rewritten template.
    c = compareBuilds({}, files, {"one.input", "simInputName= one.tpl \t# two.par "});
    EXPECT_EQ(c.differences(), (Names{"stdout", "run.log"}));
    EXPECT_EQ(c.older.result.out, olderStdout(c.kestrune.result.out, {"one.tpl", "two.par"}));
    EXPECT_EQ(c.older.files["two-temp.par"], "b 0.5\n");
    EXPECT_NE(c.older.result.out.find("  - 'one.tpl\n  - 'two.par\n"), std::string::npos);
    EXPECT_NE(c.older.result.out.find("  - 'one-temp.tpl\n  - 'two-temp.par\n"), std::string::npos);
}

TEST(OlderBuild, TheStandardTableHasNoLinearCombinationColumns) {
    std::map<std::string, std::string> files = fixedSampling("", "linearCombName lc.txt\nrunsPerParameterVector 3\n");
    // The line gives the statistic, the mean 0.25, the deviation 2 and one coefficient for each of
    // two combinations. With s = 0.5 these are 0.125 and -0.125, the two extra columns of
    // kestrune's table.
    files["lc.txt"] = "s 0.25 2 1 -1\n";
    for (const char* distance : {"addDistanceToOutputfile=1", "addDistanceToOutputfile=0"}) {
        BuildComparison c = compareBuilds({}, files, {"one.input", distance});
        EXPECT_EQ(c.differences(), (Names{"stdout", "run.log", "one_sampling1.txt"}));
        EXPECT_EQ(c.older.result.out, olderStdout(c.kestrune.result.out, {"one.tpl"}));
        EXPECT_NE(c.older.result.out.find("- performing simulations ... done in #min!\n"), std::string::npos);
        Table older = splitTable(c.older.files["one_sampling1.txt"]);
        Table shared = splitTable(c.kestrune.files["one_sampling1.txt"]);
        // Three parameter vectors with three runs each give nine rows and the header.
        ASSERT_EQ(older.size(), 10u);
        ASSERT_EQ(shared.size(), 10u);
        bool withDistance = std::string(distance).back() == '1';
        std::vector<std::string> header = {"Sim", "A", "s"};
        if (withDistance) header.push_back("Distance");
        EXPECT_EQ(older[0], header);
        for (size_t row = 1; row < older.size(); ++row) {
            // The number counts parameter vectors, not runs: rows 1 to 3 have 0, rows 4 to 6 have
            // 1 and rows 7 to 9 have 2.
            EXPECT_EQ(older[row][0], std::to_string((row - 1) / 3));
            // kestrune's table less its two combination columns.
            std::vector<std::string> expected = shared[row];
            // The range covers columns 3 and 4, directly after Sim, A and s. A Distance column
            // moves up to index 3 and must then be equal too, so the older build still measures
            // over the combinations it does not print.
            expected.erase(expected.begin() + 3, expected.begin() + 5);
            EXPECT_EQ(older[row], expected);
        }
    }
}

// A small table of three parameters and two statistics, two observed data
// sets and their true parameters.
std::map<std::string, std::string> estimationFiles(const std::string& extraInput) {
    // The generator starts from a fixed state, so the table does not change from run to run. Both
    // builds read the same text, written with six significant digits.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::string table = "Sim\ta\tb\tc\tx\ty\n";
    char line[200];
    for (int i = 0; i < 300; ++i) {
        double a = 10 * u(rng), b = 5 * u(rng), c = u(rng);
        std::snprintf(line, sizeof line, "%d\t%.6g\t%.6g\t%.6g\t%.6g\t%.6g\n", i + 1, a, b, c, a + b + noise(rng),
                      a - 2 * b + c + noise(rng));
        table += line;
    }
    // Columns count from 1 with Sim as the first, so "params 2-4" means a, b and c. The true
    // parameters name c before a and leave out b, so they have to be matched by name and not by
    // position.
    return {{"sims.txt", table},
            {"obs.obs", "x\ty\n6\t-2\n4\t1\n"},
            {"true.txt", "c\ta\n0.5\t3.2\n0.5\t2.8\n"},
            {"est.input", "estimationType standard\nobsName obs.obs\nsimName sims.txt\nparams 2-4\nmaxReadSims 100000\n"
                          "numRetained 100\nposteriorDensityPoints 50\noutputPrefix run_\nlogFile est.log\n" +
                              extraInput}};
}

// Columns 2 and 4 are a and c. The output names call them 1_3, their positions among the
// parameters. Five points per parameter give a grid of 25 rows, and ten samples a table of eleven
// lines.
const std::string jointRequest = "jointPosteriors 2,4\njointPosteriorDensityPoints 5\njointSamples 10\n";

// A joint-posterior file of the older build against kestrune's: the same
// grid, densities and HPD values equal up to single-precision rounding, HPD
// between 0 and 1 and 1 at the lowest density.
void expectSameJointPosterior(const std::string& older, const std::string& shared) {
    // A failed ASSERT leaves only this function and the calling test goes on. The size checks come
    // first because the loop indexes both tables by the same row.
    Table o = splitTable(older), k = splitTable(shared);
    ASSERT_EQ(o.size(), k.size());
    ASSERT_EQ(o.size(), 26u);
    EXPECT_EQ(o[0], (std::vector<std::string>{"number", "a", "c", "density", "HPD"}));
    EXPECT_EQ(o[0], k[0]);
    size_t lowest = 1;
    for (size_t row = 1; row < o.size(); ++row) {
        for (size_t col = 0; col < 3; ++col) EXPECT_EQ(o[row][col], k[row][col]);
        double d = std::stod(o[row][3]), hpd = std::stod(o[row][4]);
        // The density's tolerance is relative, because its scale depends on the data; HPD lies
        // between 0 and 1, so a fixed tolerance fits it.
        EXPECT_NEAR(d, std::stod(k[row][3]), 1e-5 * d);
        EXPECT_NEAR(hpd, std::stod(k[row][4]), 1e-5);
        EXPECT_GE(hpd, 0.0);
        EXPECT_LE(hpd, 1.0 + 1e-6);
        if (d < std::stod(o[lowest][3])) lowest = row;
    }
    // The region that reaches down to the lowest density contains the whole grid, so its share
    // must be 1. This checks the older build's values on their own, apart from kestrune's.
    EXPECT_NEAR(std::stod(o[lowest][4]), 1.0, 1e-6);
}

TEST(OlderBuild, EstimationWithJointPosteriorsTrueParametersAndRetainedValidation) {
    BuildComparison c = compareBuilds(
        {}, estimationFiles("trueParamName true.txt\n" + jointRequest + "retainedValidation 3\njointPosteriorDensityFromMCMC 1\n"),
        {"est.input"});
    Names differences = c.differences();
    // The joint-posterior files may agree to the last digit written.
    for (const char* rounded : {"run_jointPosterior_1_3_Obs0.txt", "run_jointPosterior_1_3_Obs1.txt"}) {
        // Erasing a name that is not in the set does nothing, so the test passes whether the files
        // are identical or differ by rounding. Their contents are checked in either case.
        differences.erase(rounded);
        expectSameJointPosterior(c.older.files[rounded], c.kestrune.files[rounded]);
    }
    EXPECT_EQ(differences, (Names{"stdout", "est.log", "run_jointPosteriorHDIOfTrueParameters.txt",
                                  "run_jointPosteriorSamples_1_3_Obs0.txt", "run_jointPosteriorSamples_1_3_Obs1.txt"}));
    EXPECT_EQ(c.older.result.status, 0) << c.older.result.out;
    EXPECT_EQ(c.older.files.count("run_jointPosteriorHDIOfTrueParameters.txt"), 0u);
    // Other draws from the same joint posterior.
    for (const char* samples : {"run_jointPosteriorSamples_1_3_Obs0.txt", "run_jointPosteriorSamples_1_3_Obs1.txt"}) {
        Table o = splitTable(c.older.files[samples]), k = splitTable(c.kestrune.files[samples]);
        ASSERT_EQ(o.size(), 11u);
        ASSERT_EQ(k.size(), 11u);
        EXPECT_EQ(o[0], k[0]);
        for (size_t row = 1; row < o.size(); ++row) {
            EXPECT_EQ(o[row][0], std::to_string(row - 1));
            // The sample numbers are the same in both tables, so a row can differ only in its
            // drawn values.
            EXPECT_NE(o[row], k[row]);
        }
    }
    std::string log = c.older.files["est.log"];
    EXPECT_NE(log.find("The following parameters were not used: jointPosteriorDensityFromMCMC!\n"), std::string::npos);
    for (int set = 0; set < 2; ++set) {
        // The later searches start from this position, because the same lines occur once per data
        // set and would otherwise be found in the first set's section again.
        size_t start = log.find("- performing estimations for observed data set " + std::to_string(set) + ":\n");
        ASSERT_NE(start, std::string::npos);
        size_t joint = log.find("   - calculating joint posterior densities for parameters 1,3:\n", start);
        size_t marginal = log.find("   - marginal density: ", start);
        // find returns the largest possible position when a line is absent, so a missing joint
        // line fails this check as well.
        EXPECT_LT(joint, marginal);
        EXPECT_TRUE(std::regex_search(log.substr(marginal), std::regex("^   - marginal density: [0-9]+\\.[0-9]{6}\n")));
        size_t files = log.find("   - write file(s) with joint posterior estimates ... done!\n", start);
        size_t samples = log.find("   - generating 10 random samples from the joint posterior for parameters 1,3 ... done!\n", start);
        EXPECT_LT(files, samples);
    }
    EXPECT_NE(log.find("   - calculating posterior densities for 3 parameters ... done!\n"), std::string::npos);
    EXPECT_EQ(log.find("performing local linear regression"), std::string::npos);
    EXPECT_EQ(log.find("Program terminated"), std::string::npos);
    // Standard output: the banner, the log's lines and the run-time line;
    // nothing of the estimation's own.
    EXPECT_EQ(c.older.result.out.find("Start TStandardEstimation"), std::string::npos);
    EXPECT_NE(c.kestrune.result.out.find("Start TStandardEstimation\n"), std::string::npos);
    // The log and standard output begin differently, so the shared part is taken from the seed
    // line on. The expected output puts its own opening lines before it and the run-time line,
    // absent from the log, after it.
    std::string logLines = log.substr(log.find("- Initializing random generator"));
    EXPECT_EQ(c.older.result.out, "\n" + bannerLines + "\n- Reading inputfile 'est.input' ... done!\n"
                                  "- Writing output to 'est.log\n" + logLines + "Program terminated in #min!\n");
}

TEST(OlderBuild, JointSamplesByMCMCWithAndWithoutBurnin) {
    for (const char* burnin : {"", "sampleMCMCBurnin 500\n"}) {
        BuildComparison c = compareBuilds({}, estimationFiles("sampleMCMC 1\n" + jointRequest + burnin), {"est.input"});
        ASSERT_EQ(c.older.result.status, 0) << c.older.result.out;
        const std::string& log = c.older.files["est.log"];
        // The empty string stands for an input file without the setting, for which 100 burn-in
        // steps are expected.
        std::string steps = *burnin ? "500" : "100";
        EXPECT_NE(log.find("      - starting burnin of " + steps + " ... done!\n"), std::string::npos) << log;
        EXPECT_NE(log.find("      - starting chain at radom location within the parameter range\n"), std::string::npos);
        // Ten samples taken at every 10th step need 9 * 10 + 1 = 91 steps, numbered 0 to 90, so
        // the last sample carries the number 90. The misspelt word in the line above is part of
        // the program's output and must stay.
        EXPECT_NE(log.find("      - starting chain of 91 and sampling every 10th step ... (10%)"), std::string::npos);
        // The carriage return starts the progress line anew, and the 44 blanks after the closing
        // text are part of what the log contains.
        EXPECT_NE(log.find("\r      - starting chain of 91 and sampling every 10th step ... done in #min!" +
                           std::string(44, ' ') + "\n"),
                  std::string::npos);
        EXPECT_EQ(log.find("acceptance"), std::string::npos);
        EXPECT_NE(c.kestrune.files["est.log"].find("acceptance rate was"), std::string::npos);
        Table samples = splitTable(c.older.files["run_jointPosteriorSamples_1_3_Obs0.txt"]);
        ASSERT_EQ(samples.size(), 11u);
        EXPECT_EQ(samples[10][0], "90");
    }
}

TEST(OlderBuild, ASingularRegressionEndsWithTheMatrixLibrarysMessage) {
    std::map<std::string, std::string> files = estimationFiles("");
    std::string& sims = files["sims.txt"];
    // The random table is discarded and only the other fixture files are kept. The parameters
    // repeat with periods 7, 5 and 3, so they are not multiples of one another and the singularity
    // comes from the statistics.
    sims = "Sim\ta\tb\tc\tx\ty\n";
    // y = 2 x: the statistics' residual covariance is singular.
    for (int i = 1; i <= 40; ++i)
        sims += std::to_string(i) + "\t" + std::to_string(i % 7) + "\t" + std::to_string(i % 5) + "\t" +
                std::to_string(i % 3) + "\t" + std::to_string(i) + "\t" + std::to_string(2 * i) + "\n";
    // The new table has only 40 rows, so fewer are retained. The name is part of the searched
    // text, which keeps "maxReadSims 100000" unchanged.
    files["est.input"] = replaced(files["est.input"], "numRetained 100", "numRetained 20");
    BuildComparison c = compareBuilds({}, files, {"est.input"});
    EXPECT_EQ(c.older.result.status, 1);
    EXPECT_NE(c.older.result.out.find("ERROR: \n\nAn exception has been thrown\nRuntime error:- detected by Newmat: "
                                      "matrix is singular\n"),
              std::string::npos)
        << c.older.result.out;
    EXPECT_NE(c.kestrune.result.out.find("\nERROR: Regression failed! Matrix seems singular!\n"), std::string::npos);
    EXPECT_EQ(c.older.files["est.log"].find("ERROR"), std::string::npos);
}

// A row of the built-in simulator's matrix C that mixes a tab and a blank:
// the older build takes the first number and the rest as one field, whose
// leading number counts, so the row is one value short.
TEST(OlderBuild, InternalGlmRowsSplitAtTheSeparatorThatComesFirst) {
    std::map<std::string, std::string> files = {
        {"glm.def", "C\n0.001 2 0.5\n1\t2 3\n0 3 1\nc0\n5 1 9\nSigma\n0.1 0 0\n0 0.1 0\n0 0 0.1\n"},
        {"glm3.obs", "Stat_1\tStat_2\tStat_3\n1\t2\t3\n"}};
    // The first list names shared fixture files by their path, while the program is given the bare
    // name, as they lie in its run directory. The matrix and the observed data are written by the
    // test.
    BuildComparison c = compareBuilds({"sampling/glm.est", "sampling/glm.tpl", "sampling/glm.input"}, files,
                                      {"glm.input", "nbSims=2", "obsName=glm3.obs"});
    EXPECT_NE(c.older.result.out.find("ERROR: The file with the definitions of the matrices 'glm.def' contains unequal "
                                      "number of values on the different lines specifying the matrix C!\n"),
              std::string::npos)
        << c.older.result.out;
    EXPECT_EQ(c.kestrune.result.status, 0) << c.kestrune.result.out;
    EXPECT_EQ(c.older.result.status, 1);
}

// The estimation's tables with every separator doubled: kestrune stops at
// the first empty field, the older build reads them as the plain ones.
TEST(OlderBuild, EstimationReadersTakeARunOfSeparatorsAsOne) {
    // The plain files serve as the reference: the older build must write the same results from the
    // doubled tables as from these. No joint samples are requested, so the outputs compared do not
    // depend on the two runs' seeds.
    std::map<std::string, std::string> plain = estimationFiles("trueParamName true.txt\nwriteRetained 1\n");
    std::map<std::string, std::string> doubled = plain;
    for (const char* file : {"sims.txt", "obs.obs", "true.txt"}) doubled[file] = replaced(plain[file], "\t", "\t\t");
    BuildComparison c = compareBuilds({}, doubled, {"est.input"});
    BuildComparison reference = compareBuilds({}, plain, {"est.input"});
    EXPECT_EQ(c.older.result.status, 0) << c.older.result.out;
    EXPECT_EQ(c.kestrune.result.status, 1);
    EXPECT_NE(c.kestrune.result.out.find("\nERROR: "), std::string::npos);
    for (const auto& [name, contents] : reference.older.files) {
        // The log holds the seed, which may differ between the two comparisons, and the input
        // tables differ by design. All other files must match exactly.
        if (name == "est.log" || plain.count(name)) continue;
        EXPECT_EQ(c.older.files[name], contents) << name;
    }
    // This keeps the loop from passing with nothing to compare. More than nine files, less the
    // four inputs and the log, leave at least five results.
    EXPECT_GT(reference.older.files.size(), plain.size() + 5);
}

// A linear-combination file with its separators doubled.
TEST(OlderBuild, LinearCombinationFilesTakeARunOfSeparatorsAsOne) {
    std::map<std::string, std::string> files = fixedSampling("", "linearCombName lc.txt\n");
    // The line has one coefficient, so there is one combination. Three simulations and the header
    // give the four lines expected below.
    files["lc.txt"] = "s\t\t0.25\t\t2\t\t1\n";
    BuildComparison c = compareBuilds({}, files, {"one.input"});
    EXPECT_EQ(c.older.result.status, 0) << c.older.result.out;
    EXPECT_EQ(c.kestrune.result.status, 1);
    Table older = splitTable(c.older.files["one_sampling1.txt"]);
    ASSERT_EQ(older.size(), 4u);
    // The distance over the one combination (0.5 - 0.25) / 2 against the
    // observed (0.25 - 0.25) / 2.
    EXPECT_EQ(older[1], (std::vector<std::string>{"0", "0.5", "0.5", "0.125"}));
}

}  // namespace
