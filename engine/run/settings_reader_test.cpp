/*
 * Writes short settings files, reads them into settings objects and checks the fields. The tests
 * cover the conversion of values, the refusal of bad numbers, keys that share or override a field,
 * and what an absent key does. Several tests read more than once into the same object on purpose,
 * since keys that keep their value show their effect only on a second read. The last two tests
 * cover the progress line, whose state is shared by the whole program, and the file names built
 * from the result name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "run/settings.h"
#include "support/console_capture.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using test_support::ScratchDir;

// The test framework builds a new fixture for each test, so the folder and the object start afresh
// there. Within one test, s carries its values from one read to the next.
class SettingsRead : public ::testing::Test {
protected:
    ScratchDir dir;
    settings s;
    // Each call puts the new text in the place of the old under the same name, then reads it into
    // s. The path lives until the end of the statement, long enough for the read.
    void read(const std::string& text) { s.read_settings(dir.write("omr_run.oms", text).c_str()); }
};

// Only one key is in the file, so each other field shows what its row does when the key is absent.
TEST_F(SettingsRead, OneKeyLeavesTheOthersAtZeroOrAtTheirStart) {
    read("TaskNumber=8\n");
    EXPECT_EQ(s.TaskNumber, 8);
    // keys that are always assigned
    EXPECT_EQ(s.XMLOutput, 0);
    EXPECT_EQ(s.DeletionWeight, 0.0);
    EXPECT_EQ(s.AllowedLevelOfMissingData, 0.0);
    EXPECT_EQ(s.MarkovChainStepsHW, 0);
    EXPECT_EQ(s.ComputeDistanceMatrixAMOVA, 0);
    EXPECT_EQ(s.PrintHistoPopDiff, 0);
    EXPECT_EQ(s.NumPermMantel, 0);
    EXPECT_EQ(s.DiffusionMode, 0);
    EXPECT_EQ(s.TargetHetHighBound, 0.0);
    EXPECT_FALSE(s.MismatchDemogExp);
    EXPECT_TRUE(s.SimFileNameForFDist2.is_null());
    EXPECT_EQ(s.KeepNullDistrib, 0);
    // keys taken only when found
    EXPECT_EQ(s.EMWinSize, 1);
    // These values come from the settings object itself; a row of the zero kind would have wiped
    // them out.
    EXPECT_EQ(s.GibbsBurnIn, 100000);
    EXPECT_EQ(s.GibbsSamplingInterval, 500);
    EXPECT_EQ(s.GibbsNumSamples, 2000);
    EXPECT_EQ(s.GibbsHetSiteInfluenceZone, 5);
    EXPECT_EQ(s.GibbsAlphaInitValue, 0.01);
    EXPECT_EQ(s.EMNumZipRandOrders, 0);
    // None of the three fields that make up the request is set, so the combined flag is 0 as well.
    EXPECT_EQ(s.emOrGibbsRequested, 0);
}

TEST_F(SettingsRead, ValuesAndConversions) {
    // The getter turns a field of whatever type into a double, so whole numbers, flags and reals
    // fit one table. A lambda without captures converts to this plain function pointer.
    struct Case {
        const char* text;
        double (*get)(const settings&);
        double expected;
    };
    // Some rows hold two keys of which one name contains the other, in both orders, since the
    // lookup must compare whole names. The row with 5000000000 needs a field wider than 32 bits.
    const Case cases[] = {
        {"TaskNumber = 8\n", [](const settings& s) { return double(s.TaskNumber); }, 8},
        {"TaskNumber=70000\r\n", [](const settings& s) { return double(s.TaskNumber); }, 70000},
        // a longer key's line is not the shorter key's, nor a comment's
        {"MismatchDistanceMethod=1\nDistanceMethod=0\n", [](const settings& s) { return double(s.DistanceMethod); }, 0},
        {"DistanceMethod=0\nMismatchDistanceMethod=1\n", [](const settings& s) { return double(s.DistanceMethod); }, 0},
        {"DistanceMethod=0\nMismatchDistanceMethod=1\n",
         [](const settings& s) { return double(s.MismatchDistanceMethod); }, 1},
        {"MismatchGammaAValue=0.5\nGammaAValue=0.25\n", [](const settings& s) { return s.GammaAValue; }, 0.25},
        {"GammaAValueAMOVA=2.5\nGammaAValue=0.25\n", [](const settings& s) { return s.GammaAValue; }, 0.25},
        {"GammaAValue=0.25\nGammaAValueAMOVA=2.5\n", [](const settings& s) { return s.GammaAValueAMOVA; }, 2.5},
        {"GibbsEpsilonValue=0.5\nEpsilonValue=1e-7\n", [](const settings& s) { return s.EpsilonValue; }, 1e-7},
        {"MismatchSpatialExpNumParams=4\nMismatchSpatialExp=0\n",
         [](const settings& s) { return double(s.MismatchSpatialExp); }, 0},
        {"MismatchSpatialExpNumParams=4\n", [](const settings& s) { return double(s.MismatchSpatialExp); }, 0},
        {"MismatchSpatialExpNumParams=4\n", [](const settings& s) { return double(s.MismatchSpatialExpNumParams); }, 4},
        {"# EMNumZipRandOrders is read by the zipper, EMLociRandOrder=1\nEMNumZipRandOrders=3\n",
         [](const settings& s) { return double(s.EMNumZipRandOrders); }, 3},
        {"# TaskNumber=0 is none\nTaskNumber=3\n", [](const settings& s) { return double(s.TaskNumber); }, 3},
        {"ComputeTheta=\nComputeTheta=15\n", [](const settings& s) { return double(s.ComputeTheta); }, 15},
        {"SignificanceLevelHW=2 \t\r\n", [](const settings& s) { return double(s.SignificanceLevelHW); }, 2},
        {"SignificanceLevelLD=0.05\n", [](const settings& s) { return s.SignificanceLevelLD; }, 0.05},
        {"EpsilonValue=1.000000e-07\n", [](const settings& s) { return s.EpsilonValue; }, 1e-7},
        {"PrecProbPopDiff=0.0\n", [](const settings& s) { return s.PrecProbPopDiff; }, 0},
        {"PrecProbPopDiff=7\n", [](const settings& s) { return s.PrecProbPopDiff; }, 7},
        {"TaskNumber=+12\n", [](const settings& s) { return double(s.TaskNumber); }, 12},
        {"DeletionWeight=+2.5E-1 \r\n", [](const settings& s) { return s.DeletionWeight; }, 0.25},
        {"DeletionWeight=.5\n", [](const settings& s) { return s.DeletionWeight; }, 0.5},
        {"DeletionWeight=3.\n", [](const settings& s) { return s.DeletionWeight; }, 3},
        {"DeletionWeight=2\n", [](const settings& s) { return s.DeletionWeight; }, 2},
        {"MismatchDemogExp=2\n", [](const settings& s) { return double(s.MismatchDemogExp); }, 1},
        {"MarkovChainStepsHW=5000000000\n", [](const settings& s) { return double(s.MarkovChainStepsHW); }, 5e9},
        {"GibbsPercentageOfRecSteps=0.125\n", [](const settings& s) { return s.GibbsPercentageOfRecSteps; }, 0.125},
    };
    for (const Case& c : cases) {
        // A new object for each row, so a kept key cannot bring a value along from the row before.
        // The tolerance below scales with the expected value, so a row that expects 0 must give
        // exactly 0.
        settings fresh;
        fresh.read_settings(dir.write("case.oms", c.text).c_str());
        // reals go through the engine's own conversion, exact to about 1e-15
        EXPECT_NEAR(c.get(fresh), c.expected, 1e-14 * c.expected) << c.text;
    }
}

// A number that does not read whole is refused, naming the key, the file and
// the value without its trailing blanks.
TEST_F(SettingsRead, NumbersThatDoNotReadWholeAreRefused) {
    // The columns are the text of the file, the key, what the value should have been, and the
    // value as the message quotes it. 2147483648 is one more than an int holds. The blank after
    // "GibbsGamma=" counts as a value, so the key is found and then refused once trimming leaves
    // nothing, whereas a line that ends at the '=' would count as absent.
    const char* const cases[][4] = {
        {"TaskNumber=1 # 2\n", "TaskNumber", "a whole number", "1 # 2"},
        {"TaskNumber=0.5\r\n", "TaskNumber", "a whole number", "0.5"},
        {"MismatchDemogExp=yes\n", "MismatchDemogExp", "a whole number", "yes"},
        {"ComputeTheta=2147483648\n", "ComputeTheta", "a whole number", "2147483648"},
        {"NumPermutationsAMOVA=99999999999999999999\n", "NumPermutationsAMOVA", "a whole number", "99999999999999999999"},
        {"PrecProbPopDiff=0.5\n", "PrecProbPopDiff", "a whole number", "0.5"},
        {"DeletionWeight=1,5\n", "DeletionWeight", "a number", "1,5"},
        {"DeletionWeight=1e\n", "DeletionWeight", "a number", "1e"},
        {"DeletionWeight=.\n", "DeletionWeight", "a number", "."},
        {"GibbsGamma= \n", "GibbsGamma", "a number", ""},
    };
    for (const auto& c : cases) {
        settings fresh;
        // Stays empty when nothing is thrown, and the comparison below then fails.
        std::string message, path = dir.write("case.oms", c[0]);
        try {
            fresh.read_settings(path.c_str());
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        // Compares the message as a whole, so a change in the wording of refuse has to be made
        // here too.
        EXPECT_EQ(message, std::string("the setting '") + c[1] + "' in '" + path + "' is not " + c[2] + ": '" + c[3] + "'")
            << c[0];
    }
}

TEST_F(SettingsRead, SecondKeysOverrideFirstOnes) {
    // Both keys write the same field, and the later row of the table wins, whatever the order of
    // the lines in the file.
    read("ComputeAllHaplotypesEM=1\nEMEstimHaplFreqs=0\n");
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 0);
    EXPECT_EQ(s.emOrGibbsRequested, 0);
    // Without EMEstimHaplFreqs the field keeps what ComputeAllHaplotypesEM has just given it in
    // this same read.
    read("ComputeAllHaplotypesEM=1\n");
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 1);
    EXPECT_EQ(s.emOrGibbsRequested, 1);

    // PrintPopDistMat is absent and becomes 0 itself, but an absent key is not copied to
    // PrintHaplDistMat, which keeps its 1.
    read("PrintHaplDistMat=1\n");
    EXPECT_EQ(s.PrintHaplDistMat, 1);
    EXPECT_EQ(s.PrintPopDistMat, 0);
    // Here the line is present, so even its 0 is copied over the 1 read before.
    read("PrintHaplDistMat=1\nPrintPopDistMat=0\n");
    EXPECT_EQ(s.PrintHaplDistMat, 0);
    EXPECT_EQ(s.PrintPopDistMat, 0);
    // The value is copied as it is, not as a flag: PrintHaplDistMat becomes 3 with no line of its
    // own.
    read("PrintPopDistMat=3\n");
    EXPECT_EQ(s.PrintHaplDistMat, 3);
}

// Each key is enough by itself. The result is 0 or 1, so a 2 in the file still gives 1.
TEST_F(SettingsRead, EstimationRequestsFromEitherKey) {
    read("GibbsInferGamPhase=1\n");
    EXPECT_EQ(s.emOrGibbsRequested, 1);
    read("ComputeAllAllelesEM=2\n");
    EXPECT_EQ(s.emOrGibbsRequested, 1);
}

TEST_F(SettingsRead, FileNameKeepsItsLineWhole) {
    read("SimFileNameForFDist2=sims.txt \r\n");
    // The trimmed text serves numbers only; a file name keeps the blank and the carriage return,
    // and loses just the line end.
    EXPECT_STREQ(s.SimFileNameForFDist2.c_str(), "sims.txt \r");
    // The key and the '=' take 21 positions, so the line ends at 321, within the 400 allowed for
    // text fields. The limit of 100 for numbers would have left 79 characters.
    read("SimFileNameForFDist2=" + std::string(300, 'f') + "\n");
    EXPECT_EQ(s.SimFileNameForFDist2.length(), 300);
}

TEST_F(SettingsRead, LaterKeysKeepTheirValuesWhenAbsent) {
    // Three keys that keep their value and one that does not, to be compared after the next read.
    read("EMWinSize=4\nGibbsNumSamples=7\nGibbsGamma=0.5\nTaskNumber=1\n");
    EXPECT_EQ(s.EMWinSize, 4);
    // TaskNumber is given anew, while the three others are absent and must still hold the values
    // of the first read.
    read("TaskNumber=2\n");
    EXPECT_EQ(s.TaskNumber, 2);
    EXPECT_EQ(s.EMWinSize, 4);
    EXPECT_EQ(s.GibbsNumSamples, 7);
    EXPECT_NEAR(s.GibbsGamma, 0.5, 1e-14);

    // A file that cannot be opened counts as one without any key: TaskNumber falls to 0, EMWinSize
    // stays at 4, and no exception comes.
    s.read_settings(dir.file("absent.oms").c_str());
    EXPECT_EQ(s.TaskNumber, 0);
    EXPECT_EQ(s.EMWinSize, 4);

    // Where the two kinds meet: the last key that reads as 0 when absent,
    // and the first ones that keep their value (EMEstimHaplFreqs sets the
    // field of ComputeAllHaplotypesEM, which reads as 0 when absent).
    read("KeepNullDistrib=1\nEMEstimateInbreedingCoeff=1\nGibbsOutputGamPhase=1\n");
    // Of the three keys just read, only KeepNullDistrib belongs to the rows that are reset when
    // absent.
    read("TaskNumber=1\n");
    EXPECT_EQ(s.KeepNullDistrib, 0);
    EXPECT_EQ(s.EMEstimateInbreedingCoeff, 1);
    EXPECT_EQ(s.GibbsOutputGamPhase, 1);
    read("ComputeAllHaplotypesEM=1\n");
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 1);
    // The row of ComputeAllHaplotypesEM first sets the field to 0, then the later row of
    // EMEstimHaplFreqs sets it to 1.
    read("EMEstimHaplFreqs=1\n");
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 1);
    // With both absent the first row writes 0 and the second leaves it, so the 1 of the read
    // before is gone.
    read("TaskNumber=1\n");
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 0);
}

TEST(ProgressLine, PercentageAndMessage) {
    // The last line written is static and outlives a test; left in place, it could make the first
    // call look like a repeat.
    settings::old_message.clear();
    test_support::ConsoleCapture out;
    settings::message = "Opening Project...";
    // A total of 0 leaves the percentage out, so the first line is the message alone.
    settings::global_work_to_do = 0;
    settings::print_message();
    settings::global_work_to_do = 200;
    settings::global_work_done = 50;
    settings::print_message();
    settings::print_message();  // unchanged: not written again
    // 250 of 200 would be 125% and is shown as 100%.
    settings::global_work_done = 250;
    settings::print_message();
    // 199.9 of 200 is 99.95%, which is cut to 99 and not rounded up.
    settings::global_work_done = 199.9;
    settings::print_message();
    EXPECT_EQ(out.text(), "Opening Project...\n25% : Opening Project...\n100% : Opening Project...\n"
                          "99% : Opening Project...\n");

    // A silent call must leave old_message at the last line really written, which is checked
    // below.
    silentOmbrelin = true;
    settings::message = "quiet";
    settings::print_message();
    silentOmbrelin = false;
    EXPECT_EQ(settings::old_message, "99% : Opening Project...");
    // The counters and the message are static too, so they are put back for whatever test runs
    // next.
    settings::global_work_to_do = 0;
    settings::global_work_done = 0;
    settings::message = "";
}

TEST(AmovaFileNames, FromTheResultName) {
    settings s;
    // Only the part from the last dot on is replaced; the folder stays in the name.
    s.resultFileName = "run/pop.htm";
    s.build_sigm_histo_f_name();
    EXPECT_STREQ(s.sigmHistoFileNames[0].c_str(), "run/pop.va");
    EXPECT_STREQ(s.sigmHistoFileNames[3].c_str(), "run/pop.vd");
    // The names are built anew from the current result name, so nothing of "run/pop" remains and
    // each one is just its suffix.
    s.resultFileName = "";
    s.build_sigm_histo_f_name();
    EXPECT_STREQ(s.sigmHistoFileNames[0].c_str(), ".va");
    EXPECT_STREQ(s.sigmHistoFileNames[1].c_str(), ".vb");
    EXPECT_STREQ(s.sigmHistoFileNames[2].c_str(), ".vc");
    EXPECT_STREQ(s.sigmHistoFileNames[3].c_str(), ".vd");
}

}  // namespace
