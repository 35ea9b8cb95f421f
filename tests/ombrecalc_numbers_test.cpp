// ombrecalc reads every number it is given by one rule: the settings file,
// the keys and counts of a project file, distance matrices and the files a
// project names. A value is read with all its digits or refused with its
// key (or sample) and line; hexadecimal, inf, nan and values beyond the
// largest double are no numbers anywhere.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/ombrecalc_inputs.h"
#include "support/ombrecalc_settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using test_support::statisticsByName;

// Four gene copies: the first site differs by one transversion (C against
// three A), the fifth is missing in half of them and differs by another.
const char* const sequences =
    "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n[Data]\n"
    "[[Samples]]\nSampleName=\"a\"\nSampleData={\nh1 2 ACGT?\nh2 1 CCGTA\nh3 1 ACGTC\n}\n";

// GoogleTest builds a new fixture object, and with it a new working folder, for each test. Runs
// inside one test share that folder: run() rewrites its four files each time, while anything a
// test writes itself, such as one.txt or full.txt, stays for the runs that follow.
class Numbers : public ::testing::Test {
protected:
    ScratchDir dir;
    // Writes a complete set of inputs, then starts the program and hands back its exit status and
    // error text unchecked, so the caller decides whether success or refusal is expected. The
    // statistics argument becomes the one line of ssdefs.txt and so decides which columns line()
    // can find.
    ProgramResult run(const std::string& project, const std::map<std::string, std::string>& settings,
                      const std::string& statistics = "POP_LEVEL ALL_K ALL_H ALL_S ALL_PI") {
        std::map<std::string, std::string> all = {{"TaskNumber", "3"}};
        // Assignment, not emplace, so a caller's TaskNumber replaces the default 3. That lets the
        // tests pass malformed task numbers through the same path as other keys.
        for (const auto& [key, value] : settings) all[key] = value;
        dir.write("omr_run.oms", test_support::ombrecalcSettings(all));
        dir.write("ssdefs.txt", statistics + "\n");
        dir.write("p.omp", project);
        // The file is filled beforehand so that expect_refused can tell an emptied output from an
        // untouched one: a program that stopped without clearing it would leave this text behind,
        // to be mistaken for a result.
        dir.write("out.txt", "earlier statistics\n");
        return dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
    }
    // Parses the output afresh on each call, so it describes the latest run. Callers that compare
    // two runs must keep a copy of the first map before starting the second. They read columns
    // with at(), which throws when a column is missing and so fails the test instead of comparing
    // an empty string.
    std::map<std::string, std::string> line() { return statisticsByName(dir.read("out.txt")); }
    // A refusal has three parts: exit status 1, the message somewhere in the error text, and an
    // output file that exists but is empty. The message is searched as a substring, so callers may
    // pass just the part that matters. The checks are non-fatal, and a loop goes on to its next
    // case.
    void expect_refused(const ProgramResult& r, const std::string& message) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("out.txt"), "");
    }
};

// Twenty digits and more wrapped in the digit-by-digit reading: a weight of
// 0.50000000000000000000 became negative, 0.30000000000000000000 dropped
// every site, 1e400 was taken as infinity.
TEST_F(Numbers, RealSettingsReadEveryDigitOrAreRefused) {
    // Pi = weight x 3 differing pairs of 6 at the first site.
    for (const char* weight : {"0.5", "0.50000000000000000000", "0.5000000000000000000000000000001",
                               "5000000000000000000000e-22", "5D-1"}) {
        SCOPED_TRACE(weight);
        // Each spelling is one half: 5 followed by 21 zeros is 5e21, times 1e-22 gives 0.5, and D
        // is accepted as an exponent letter like E. The missing-data level 0.3 lies below the
        // fifth site's 2/4, which leaves the first site alone to contribute.
        const ProgramResult r = run(sequences, {{"TranversionWeight", weight}, {"AllowedLevelOfMissingData", "0.3"}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(line().at("S_1"), "1");
        // 0.5 x 3/6 = 0.25. A weight misread as 0 or as a negative number would change this value
        // while S_1 above stayed 1, so both are checked.
        EXPECT_EQ(line().at("Pi_1"), "0.25");
    }
    // The fifth site is missing in half the copies.
    struct Level {
        const char* value;
        const char* segregating;
    };
    // The fifth site is missing in 2 of 4 copies, a level of 0.5: limits below that leave 1
    // segregating site, limits above it admit the second. 1e-400 is too small for a double and
    // must act as a limit near 0. The exponent 18446744073709551616 is 2^64, which a 64-bit
    // counter would wrap to 0, turning the value into 1 and the count into 2.
    for (Level level : {Level{"0.30000000000000000000", "1"}, Level{"0.60000000000000000000", "2"},
                        Level{"100000000000000000000", "2"}, Level{"1e-400", "1"}, Level{"1e-18446744073709551616", "1"}}) {
        SCOPED_TRACE(level.value);
        const ProgramResult r = run(sequences, {{"AllowedLevelOfMissingData", level.value}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(line().at("S_1"), level.segregating);
    }
    // The third member is the wording the program must use for the kind of fault: text that is no
    // number, a number too large for a double, or a value unusable for an integer setting.
    struct Bad {
        const char* key;
        const char* value;
        const char* what;
    };
    // The same text can earn different wording depending on the key. 1e400 has the form of a
    // number and is refused for its size, whereas inf, nan and 0x1p-1 are refused for their form.
    // Integer settings have one wording for all faults: twenty zeros after a 1 is whole but too
    // large, 3.5 is not whole, and both are reported as not a whole number.
    for (Bad b : {Bad{"GammaAValue", "1e400", "a finite number"}, Bad{"TranversionWeight", "-1e400", "a finite number"},
                  Bad{"AllowedLevelOfMissingData", "1e18446744073709551616", "a finite number"},
                  Bad{"TranversionWeight", "0x1p-1", "a number"}, Bad{"TranversionWeight", "inf", "a number"},
                  Bad{"TranversionWeight", "nan", "a number"},
                  Bad{"NumPermutationsFST", "100000000000000000000", "a whole number"},
                  Bad{"TaskNumber", "0x3", "a whole number"}, Bad{"TaskNumber", "3.5", "a whole number"}}) {
        SCOPED_TRACE(std::string(b.key) + "=" + b.value);
        const ProgramResult r = run(sequences, {{b.key, b.value}});
        // The message is checked in two pieces because the path of the working folder stands
        // between them and differs from run to run. The second piece ends with the quoted value
        // and a newline, which proves that the value is echoed exactly as it was written.
        expect_refused(r, std::string("ombrecalc: the setting '") + b.key + "' in '");
        EXPECT_NE(r.err.find(std::string("/omr_run.oms' is not ") + b.what + ": '" + b.value + "'\n"), std::string::npos)
            << r.err;
    }
    // A whole number written as a real is that number.
    for (const char* task : {"3.0", "3e0", "+3", "30e-1"}) {
        // The check is on the value, not on the spelling: 30e-1 has a fraction-shifting exponent
        // but equals 3 exactly.
        SCOPED_TRACE(task);
        const ProgramResult r = run(sequences, {{"TaskNumber", task}});
        ASSERT_EQ(r.status, 0) << r.err;
        // 3 differing pairs of 6 give 0.5, twice the 0.25 found above with weight 0.5, since here
        // the weight is left as the settings helper writes it.
        EXPECT_EQ(line().at("Pi_1"), "0.5");
    }
}

// Diploid sequences of known phase: K and H of the phased data differ from
// those of the genotypes alone.
std::string phased(const std::string& phase) {
    // GameticPhase must stay the fifth line, because the refusals below quote that number. Each
    // individual takes two rows, one per chromosome, and the second has no name or count. The
    // phase is inserted as raw text, so a caller can also pass an empty or padded value.
    return "[Profile]\nNbSamples=1\nDataType=MICROSAT\nGenotypicData=1\nGameticPhase=" + phase +
           "\nLocusSeparator=WHITESPACE\n[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleSize=4\nSampleData={\n"
           "a1 1 10 20\n 12 22\na2 1 10 22\n 10 20\na3 1 12 20\n 14 22\na4 1 10 20\n 10 20\n}\n";
}

// The project's keys went through a truncating reader: GameticPhase= (or
// .5, 1e-400) read 0 and made phased data unphased, NbSamples=2.7 read 2.
TEST_F(Numbers, ProjectKeysAreWholeNumbersOrRefusedWithTheirLine) {
    ASSERT_EQ(run(phased("1"), {{"TaskNumber", "1"}}, "POP_LEVEL ALL_K ALL_H").status, 0);
    const auto known = line();
    // Read as haplotypes, the eight rows are 10-20 four times and 12-22, 10-22, 12-20 and 14-22
    // once each, which makes 5 kinds. This anchors the reference: without it, the comparisons
    // below would also pass if every run ignored the phase.
    EXPECT_EQ(known.at("K_1"), "5");
    // Blanks around the value belong to the accepted forms, while the empty value in the next list
    // does not count as 0.
    for (const char* same : {"1.0", "+1", "1e0", " 1 "}) {
        SCOPED_TRACE(same);
        ASSERT_EQ(run(phased(same), {{"TaskNumber", "1"}}, "POP_LEVEL ALL_K ALL_H").status, 0);
        EXPECT_EQ(line(), known);
    }
    for (const char* bad : {"", ".5", "1e-400", "0x1", "one", "1e400"}) {
        SCOPED_TRACE(bad);
        // Two lines are expected, a general one with the section and a detailed one with the
        // keyword and the raw value. An empty value appears as a pair of quotes with nothing
        // between them.
        expect_refused(run(phased(bad), {{"TaskNumber", "1"}}, "POP_LEVEL ALL_K ALL_H"),
                       std::string("ombrecalc: bad value assigned to keyword in project file (line 5, [Profile])\n"
                                   "ombrecalc:   Project file, Line #5 : Bad value after keyword 'GameticPhase' (not a "
                                   "whole number within its range: '") +
                           bad + "')\n");
    }
    // Each case replaces one piece of the valid phased project. Where the key is not already in
    // the profile, the piece replaced is [Data], which is put back after the new line so that the
    // key falls at the end of [Profile].
    struct Key {
        const char* from;
        const char* to;
        const char* message;
    };
    // Three kinds of key are covered, each with its own wording: counts, which run from 0 to
    // 2147483647, the largest signed 32-bit integer; whole numbers with a range of their own; and
    // reals. A fraction such as 2.7 or 0.5 must be refused for the first two and not cut to its
    // integer part.
    const Key keys[] = {
        {"NbSamples=1", "NbSamples=2.7",
         "ombrecalc: invalid value for \"NbSamples\" (line 2, [Profile])\nombrecalc:   Project file, Line #2 : Bad "
         "value after keyword 'NbSamples' (not a count from 0 to 2147483647: '2.7')\n"},
        {"NbSamples=1", "NbSamples=0x1", "(not a count from 0 to 2147483647: '0x1')\n"},
        {"GenotypicData=1", "GenotypicData=", "Bad value after keyword 'GenotypicData' (not a whole number within its "
                                              "range: '')\n"},
        {"SampleSize=4", "SampleSize=1e400", "Bad value after keyword 'SampleSize' (not a count from 0 to "
                                             "2147483647: '1e400')\n"},
        {"[Data]", "EpsilonValue=abc\n[Data]", "Bad value after keyword 'EpsilonValue' (not a number: 'abc')\n"},
        {"[Data]", "FrequencyThreshold=0x1\n[Data]",
         "Bad value after keyword 'FrequencyThreshold' (not a number: '0x1')\n"},
        {"[Data]", "RecessiveData=0.5\n[Data]", "Bad value after keyword 'RecessiveData' (not a whole number within "
                                                "its range: '0.5')\n"},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.to);
        std::string project = phased("1");
        // The first occurrence is replaced, so the searched text must be present and must not
        // appear earlier in another role. If it were absent, replace would throw
        // std::out_of_range, which fails the test instead of running the unchanged project.
        project.replace(project.find(k.from), std::string(k.from).size(), k.to);
        expect_refused(run(project, {{"TaskNumber", "1"}}, "POP_LEVEL ALL_K ALL_H"), k.message);
    }
}

std::string haploid(const std::string& frequency, const std::string& size, const std::string& countA,
                    const std::string& countB) {
    return "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\nFrequency=" + frequency +
           "\n[Data]\n[[Samples]]\nSampleName=\"one\"\nSampleSize=" + size + "\nSampleData={\nh1 " + countA +
           " ACGT\nh2 " + countB + " ACGA\n}\nSampleName=\"two\"\nSampleSize=4\nSampleData={\n" +
           (frequency == "REL" ? "h1 0.5\nh2 0.5\n" : "h1 2\nh2 2\n") + "}\n";
}

// Counts and frequencies of data lines by the same rule: 0x10 and 1e3 were
// counts, a negative SampleSize gave negative counts of relative
// frequencies.
TEST_F(Numbers, CountsAndFrequenciesOfDataLines) {
    const std::string stats = "POP_LEVEL ALL_K ALL_H PAIRWISE_FST";
    const std::map<std::string, std::string> pairwise = {
        {"TaskNumber", "1025"}, {"ComputePairwiseFST", "1"}, {"PrintFstVals", "1"}, {"NumPermutationsFST", "0"}};
    ASSERT_EQ(run(haploid("ABS", "4", "3", "1"), pairwise, stats).status, 0);
    const auto reference = line();
    EXPECT_EQ(reference.at("H_1"), "0.5");  // (4/3)(1 - 9/16 - 1/16)
    // The same counts in other forms, and the same frequencies.
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{{"3.00", "1"}, {"3e0", "+1"}, {"30e-1", "1.0"}}) {
        SCOPED_TRACE(a + " " + b);
        ASSERT_EQ(run(haploid("ABS", "4", a, b), pairwise, stats).status, 0);
        EXPECT_EQ(line(), reference);
    }
    // With SampleSize 4 the relative frequencies become 0.75 x 4 = 3 and 0.25 x 4 = 1 copies, the
    // counts of the reference run, so every column must agree with it.
    ASSERT_EQ(run(haploid("REL", "4", "0.75", "0.25"), pairwise, stats).status, 0);
    EXPECT_EQ(line(), reference);
    ASSERT_EQ(run(haploid("REL", "4", "7.500000000000000000000e-1", "0.25000000000000000000"), pairwise, stats).status, 0);
    EXPECT_EQ(line(), reference);

    struct Bad {
        std::string project;
        std::string message;
    };
    const Bad bad[] = {
        {haploid("ABS", "4", "0x3", "1"), "ombrecalc: sample 'one', line 12: the absolute frequency '0x3' is not a number\n"},
        {haploid("ABS", "4", "inf", "1"), "ombrecalc: sample 'one', line 12: the absolute frequency 'inf' is not a number\n"},
        {haploid("ABS", "4", "3", "-1"), "ombrecalc: sample 'one', line 13: the absolute frequency -1 is not a count from 0 "
                                         "to 2147483647\n"},
        {haploid("ABS", "4", "1e10", "1"), "ombrecalc: sample 'one', line 12: the absolute frequency 1e10 is not a count "
                                           "from 0 to 2147483647\n"},
        {haploid("ABS", "4", "3", "0.5"), "ombrecalc: sample 'one', line 13: the absolute frequency 0.5 is not a whole "
                                          "count (relative frequencies need Frequency=REL in the profile)\n"},
        {haploid("REL", "4", "0x0.Cp0", "0.25"), "ombrecalc: sample 'one', line 12: the relative frequency '0x0.Cp0' is "
                                                 "not a number from 0 on\n"},
        {haploid("REL", "4", "0.75", "-0.25"), "ombrecalc: sample 'one', line 13: the relative frequency '-0.25' is not a "
                                               "number from 0 on\n"},
        {haploid("REL", "-4", "0.75", "0.25"), "ombrecalc:   Project file, Line #10 : Bad value after keyword 'SampleSize' "
                                               "(not a count from 0 to 2147483647: '-4')\n"},
        {haploid("ABS", "4.5", "3", "1"), "ombrecalc:   Project file, Line #10 : Bad value after keyword 'SampleSize' (not "
                                          "a count from 0 to 2147483647: '4.5')\n"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        expect_refused(run(b.project, pairwise, stats), b.message);
    }
    // A count in an external file is named with its line there.
    dir.write("one.txt", "h1 3 ACGT\nh2 0x1 ACGA\n");
    std::string project = haploid("ABS", "4", "3", "1");
    // The search for the closing brace starts at the first SampleData, so the first sample's block
    // is cut out, brace and newline included, and the second sample stays inline. The bad count is
    // in the second line of one.txt, and the message must give that position instead of one in the
    // project file.
    const std::size_t from = project.find("SampleData={"), to = project.find("}\n", from);
    project.replace(from, to + 2 - from, "SampleData=EXTERN \"one.txt\"\n");
    expect_refused(run(project, pairwise, stats),
                   "ombrecalc: sample 'one', line 2 of its external file: the absolute frequency '0x1' is not a number\n");
}

// Distances are numbers as every other: hexadecimal and inf are refused
// with their row, all digits of a long one count.
TEST_F(Numbers, DistanceMatrixEntries) {
    auto matrix = [](const std::string& distance) {
        return "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n"
               "[[DistanceMatrix]]\nMatrixName=\"m\"\nMatrixSize=2\nLabelPosition=COLUMN\nMatrixData={\nh1 0\nh2 " +
               distance + " 0\n}\n[[Samples]]\nSampleName=\"one\"\nSampleData={\nh1 3 ACGT\nh2 1 ACGA\n}\n"
               "SampleName=\"two\"\nSampleData={\nh1 1\nh2 3\n}\n";
    };
    const std::map<std::string, std::string> amova = {{"TaskNumber", "1025"}, {"ComputePairwiseFST", "1"},
                                                      {"PrintFstVals", "1"}, {"NumPermutationsFST", "0"},
                                                      {"ComputeDistanceMatrixAMOVA", "0"}};
    ASSERT_EQ(run(matrix("1"), amova, "POP_LEVEL PAIRWISE_FST").status, 0);
    const auto reference = line();
    // Guards the comparison that follows: two lines that both lacked the FST column could be equal
    // without showing anything about the distance.
    ASSERT_EQ(reference.count("FST_2_1"), 1u);
    ASSERT_EQ(run(matrix("1.00000000000000000000"), amova, "POP_LEVEL PAIRWISE_FST").status, 0);
    EXPECT_EQ(line(), reference);
    for (const char* bad : {"0x1", "inf", "1e400"}) {
        SCOPED_TRACE(bad);
        expect_refused(run(matrix(bad), amova, "POP_LEVEL PAIRWISE_FST"),
                       std::string("Bad value (\"") + bad + "\") for distance #1 on line 13.");
    }
}

// A used distance matrix took -2 as a distance (FST_2_1 -41666.7, FCT 1.18)
// and read a row that lacks a distance as a row without its diagonal, its
// distances shifted onto other pairs; a row of surplus distances, and rows
// beyond MatrixSize, were passed over. Every row keeps one form: the lower
// triangle with or without its diagonal, or the full matrix.
TEST_F(Numbers, DistanceMatrixRowsKeepOneFormOfDistancesFromZeroOn) {
    auto project = [](const std::string& position, const std::string& data) {
        return "[Profile]\nNbSamples=3\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n"
               "[[DistanceMatrix]]\nMatrixName=\"m\"\nMatrixSize=3\nLabelPosition=" +
               position + "\nMatrixData=" + data +
               "[[Samples]]\nSampleName=\"a\"\nSampleData={\nh1 3 ACGT\nh2 1 ACGA\n}\n"
               "SampleName=\"b\"\nSampleData={\nh1 1\nh2 2\nh3 1 TCGA\n}\nSampleName=\"c\"\nSampleData={\nh3 3\nh2 1\n}\n"
               "[[Structure]]\nStructureName=\"s\"\nNbGroups=2\nGroup={\"a\" \"b\"}\nGroup={\"c\"}\n";
    };
    const std::map<std::string, std::string> structure = {
        {"TaskNumber", "1537"},     {"HaplAMOVA", "1"},    {"NumPermutationsAMOVA", "0"},
        {"ComputePairwiseFST", "1"}, {"PrintFstVals", "1"}, {"NumPermutationsFST", "0"},
        {"ComputeDistanceMatrixAMOVA", "0"}};
    const std::string statistics = "POP_LEVEL GLOBAL_FSTAT PAIRWISE_FST";
    ASSERT_EQ(run(project("COLUMN", "{\nh1 0\nh2 1 0\nh3 2 1 0\n}\n"), structure, statistics).status, 0);
    const auto reference = line();
    ASSERT_EQ(reference.count("FCT"), 1u);
    // Between samples a and c the matrix gives 30 over all pairs of the 8 copies, or 30/8 = 3.75,
    // and 3/4 + 3/4 = 1.5 within samples. The variance within is 1.5/6 = 0.25, the one among (2.25
    // - 0.25)/4 = 0.5, and 0.5/0.75 = 0.666667.
    EXPECT_EQ(reference.at("FST_3_1"), "0.666667");
    dir.write("full.txt", "h1 h2 h3\n0 1 2\n1 0 1\n2 1 0\n");
    // These are the same distances in the other permitted layouts: without the diagonal, as a full
    // matrix whose closing brace shares the last row, with the labels in a line, and from a file.
    // Each must give the reference line exactly.
    for (const auto& [position, data] : std::vector<std::pair<std::string, std::string>>{
             {"COLUMN", "{\nh1\nh2 1\nh3 2 1\n}\n"},
             {"COLUMN", "{\nh1 0 1 2\nh2 1 0 1\nh3 2 1 0 }\n"},
             {"LINE", "{\nh1 h2 h3\n0\n1 0\n2 1 0\n}\n"},
             {"LINE", "EXTERN \"full.txt\"\n"}}) {
        SCOPED_TRACE(data);
        const ProgramResult r = run(project(position, data), structure, statistics);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(line(), reference);
    }
    dir.write("long.txt", "h1 h2 h3\n0\n1 0\n2 1 0\n3 3 3\n");
    const std::string aborting = ". Aborting reading distance matrix.\n";
    // The first row settles the form: 1 distance means a triangle with its diagonal, 0 one
    // without, 3 a full matrix. Row k must then hold k, k - 1 or 3 distances. So h3 2 0 fails as
    // row 3 with 2 where 3 are due, and a first row of 2 fits no form at all, which is why its
    // message lists all three.
    for (const auto& [position, data, message] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"COLUMN", "{\nh1 0\nh2 1 0\nh3 2 0\n}\n",
              "Row 3 on line 14 holds 2 distances, where the form of the rows before it, a lower triangle with its "
              "diagonal, holds 3"},
             {"COLUMN", "{\nh1 0\nh2 1\nh3 2 1\n}\n",
              "Row 2 on line 13 holds 1 distance, where the form of the rows before it, a lower triangle with its "
              "diagonal, holds 2"},
             {"COLUMN", "{\nh1\nh2 1 0\nh3 2 1 0\n}\n",
              "Row 2 on line 13 holds 2 distances, where the form of the rows before it, one without its diagonal, "
              "holds 1"},
             {"COLUMN", "{\nh1 0 5\nh2 1 0\nh3 2 1 0\n}\n",
              "Row 1 on line 12 holds 2 distances, where a lower triangle with its diagonal holds 1, one without its "
              "diagonal 0 and a full matrix 3"},
             {"LINE", "{\nh1 h2 h3\n0\n1\n2 1 0\n}\n",
              "Row 2 on line 14 holds 1 distance, where the form of the rows before it, a lower triangle with its "
              "diagonal, holds 2"},
             {"LINE", "{\nh1 h2 h3\n0 1 2\n1 0 1\n2 1\n}\n",
              "Row 3 on line 15 holds 2 distances, where the form of the rows before it, a full matrix, holds 3"},
             {"LINE", "{\nh1 h2 h3\n0\n-2 0\n2 1 0\n}\n",
              "Bad value (\"-2\") for distance #1 on line 14: a distance is not negative"},
             {"COLUMN", "{\nh1 0\nh2 1 0\nh3 2 1 0\nh4 3 3 3 0\n}\n",
              "Line 15 holds a row beyond the 3 rows of MatrixSize"},
             {"LINE", "EXTERN \"long.txt\"\n", "Line 5 holds a row beyond the 3 rows of MatrixSize"},
         }) {
        SCOPED_TRACE(data);
        expect_refused(run(project(position, data), structure, statistics), "ombrecalc:   " + message + aborting);
    }
}

// NbGroups=1 with two Group lines ran the AMOVA of the first group alone.
TEST_F(Numbers, AStructureHoldsTheGroupsItAnnounces) {
    auto structured = [](const std::string& nbGroups, const std::string& groups) {
        return std::string(sequences).replace(std::string(sequences).find("NbSamples=1"), 11, "NbSamples=3") +
               "SampleName=\"b\"\nSampleData={\nh1 1\nh2 3\n}\nSampleName=\"c\"\nSampleData={\nh3 4\n}\n"
               "[[Structure]]\nStructureName=\"s\"\nNbGroups=" +
               nbGroups + "\n" + groups;
    };
    const std::map<std::string, std::string> amova = {
        {"TaskNumber", "513"}, {"HaplAMOVA", "1"}, {"NumPermutationsAMOVA", "0"}};
    ASSERT_EQ(run(structured("2", "Group={\"a\" \"b\"}\nGroup={\"c\"}\n"), amova, "POP_LEVEL GLOBAL_FSTAT").status, 0);
    EXPECT_EQ(line().count("FCT"), 1u);
    // With a group too many, the message points at the first surplus Group line, 28.
    expect_refused(run(structured("1", "Group={\"a\" \"b\"}\nGroup={\"c\"}\n"), amova, "POP_LEVEL GLOBAL_FSTAT"),
                   "ombrecalc:   Project file, Line #28 : NbGroups announces 1 group, the [[Structure]] section has a "
                   "further Group line\n");
    expect_refused(run(structured("3", "Group={\"a\" \"b\"}\nGroup={\"c\"}\n"), amova, "POP_LEVEL GLOBAL_FSTAT"),
                   "ombrecalc:   Project file, Line #26 : NbGroups announces 3 groups, the [[Structure]] section has 2 "
                   "Group lines\n");
    expect_refused(run(structured("1.5", "Group={\"a\" \"b\"}\n"), amova, "POP_LEVEL GLOBAL_FSTAT"),
                   "Bad value after keyword 'NbGroups' (not a count from 0 to 2147483647: '1.5')\n");
}

// The selection scan's parameter file holds numbers too: one that does not
// read (it read 0, or the digits before the first other character) leaves
// the scan undone, as a parameter outside the island model does.
TEST_F(Numbers, SelectionScanParametersThatAreNoNumbers) {
    dir.copyFixture("ombrecalc/islands.omp");
    dir.write("ssdefs.txt", "POP_LEVEL ALL_K\n");
    // This test writes its own inputs and calls the program directly, because run() would put an
    // inline project in p.omp while the scan needs the islands project copied above.
    dir.write("omr_run.oms", test_support::ombrecalcSettings({{"DetectSelectedLoci", "1"}, {"NumberOfSimsForFDist2", "10"}}));
    struct Case {
        const char* dataSets;
        const char* fsc;
        const char* message;
    };
    for (Case c : {Case{"x", "0.05", "line 3 of 'simParamFile.txt' holds 'x', not a whole number from 0."},
                   Case{"2.5", "0.05", "line 3 of 'simParamFile.txt' holds '2.5', not a whole number from 0."},
                   Case{"1", "0x1", "line 11 of 'simParamFile.txt' holds '0x1', not a finite number."},
                   Case{"1", "1e400", "line 11 of 'simParamFile.txt' holds '1e400', not a finite number."}}) {
        SCOPED_TRACE(c.message);
        dir.write("simParamFile.txt", std::string("simulated data sets\nfiles\n") + c.dataSets +
                                          "\nloci\n4\ngroups\n2\ndemes\n10\nFSC\n" + c.fsc + "\nFCT\n0.05\n");
        const ProgramResult r = dir.run(OMBRECALC_BIN, {"islands.omp", "out.txt", "0", "1", "run_silent"});
        // Unlike a bad key in the settings or the project, a bad scan parameter is not fatal: the
        // run ends with status 0 and reports on the error stream that the scan was not done.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("Detection of loci under selection not done: ") + c.message + "\n"),
                  std::string::npos)
            << r.err;
        // The absence of this file shows that no simulated project was written, so the parameters
        // were checked before the simulation produced anything. The K column then shows that the
        // ordinary statistics do not depend on the scan.
        EXPECT_FALSE(dir.exists("tempProj_sim1.omp"));
        EXPECT_EQ(statisticsByName(dir.read("out.txt")).count("K_1"), 1u);
    }
}

}  // namespace
