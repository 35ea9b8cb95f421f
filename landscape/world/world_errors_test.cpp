// What a build and a run on a faulty world give, and what they say: one
// case per fault, on the 2 x 2 world of the worked runs.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/settings.h"
#include "world/world.h"

namespace tarnwick {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One row of the fault table. The test edits a fresh copy of the fixture in the order files,
// appended settings, dropped line, then compares three things: the outcome, a log line and the
// observer's last call.
struct FaultCase {
    const char* name;
    Files files;           // written over the fixture's
    // An appended line wins over the fixture's own line for the same key: the row that appends
    // PopDensityFile expects the message to name the new file.
    std::string settings;  // lines appended to settings.txt
    const char* without;   // a key whose line is dropped, or null
    std::string result;    // "build false", "run true", "run raises: <text>", ...
    // Empty means that the log is not checked for this row, not that it must stay silent.
    std::string logLine;   // a whole line the log holds, or ""
    // Empty means that the observer's calls are not checked.
    std::string window;    // the observer's last call, or ""
};

// Folds the ways a build and a run can end into one string, so that a row states its expectation
// as plain text. False and an exception stay distinct, since some faults are reported by the one
// and some by the other.
std::string outcome(World& world) {
    // Names the phase under way for the catch below. Reading the settings counts as part of the
    // build.
    std::string stage = "build";
    try {
        world.Settings.readInputFile("settings.txt", 1);
        if (!world.BuildWorld()) return "build false";
        // Set only once the build has succeeded, so that an exception from SimulateWorld reads
        // "run raises: ..." and not "build raises: ...".
        stage = "run";
        // SimulateWorld needs somewhere to put its duration; the value varies from run to run and
        // is not compared.
        float seconds = 0;
        return world.SimulateWorld(seconds) ? "run true" : "run false";
    } catch (const TException& e) {
        // Only a TException becomes a result; an exception of another type leaves this function
        // and fails the test.
        return stage + " raises: " + e.getMessage().c_str();
    }
}

// A source file of one source named S1. The fields after the name include the initial size
// (first), the longitude (third), the first and second resize (fourth and sixth), the layer
// (eighth) and the expansion time (ninth), so a row spoils one of them and leaves the rest valid.
std::string source(const std::string& fields) { return "1\nS1 " + fields + "\n"; }

// The recorded form of a message box is its caption in brackets, then its text, so a row checks
// both at once.
const std::string MapsCaption = "messageBox [ERROR: reading input maps] ";
// The header of a 2 x 2 map. Its first line, "ncols 2" with the line end, is 8 characters long:
// the row with the unreadable header relies on that when it puts "ncols two" before
// Header.substr(8).
const std::string Header = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
// Turns on the second population and gives it the same list files as the first. The row without a
// source at time 0 needs it, because its only source lies in layer 1: in layer 0 an expansion time
// of 1 would be refused.
const std::string TwoLayers = "DoublePopulationMode = 1\nVeg2K_P2_File = k_list.txt\nVeg2F_P2_File = f_list.txt\n";

// Runs each row on a world of its own. Several rows expect "run true": those faults are logged and
// the run goes on.
TEST(Faults, EachFaultGivesItsResultAndSaysSo) {
    // 201 entries are one more than a list may hold. The generations run from 0 to 200 in
    // increasing order, so the count is the only fault.
    std::string longList = "201\n";
    for (int g = 0; g < 201; ++g) longList += std::to_string(g) + " k.txt\n";
    // Some rows differ in one detail on purpose. The list 0, 100, 50 has a blank line, which shows
    // that blank lines count in the reported line number (5, not 4). ID 10001 fails the build in a
    // capacity table but only gives a warning in a friction or migration table. Model 17 passes
    // the checks before the loop and is refused by IterateCells, while model 21 is refused before
    // generation 1. A missing GrowthRate is skipped by the check of the rates and raises where the
    // growth reads it.
    const FaultCase cases[] = {
        {"no present map", {}, "PresVegetationFile = nowhere.asc\n", nullptr, "build false", "",
         MapsCaption + "Cannot read the input vegetation map 'nowhere.asc' of PresVegetationFile"},
        {"a present map whose header does not read", {{"present.asc", "ncols two\n" + Header.substr(8) + "1 2\n3 1\n"}},
         "", nullptr, "build false", "      ERROR: line 1 of a map header: its ncols 'two' is not a decimal integer within an int",
         MapsCaption + "Line 1 of the vegetation map 'present.asc': its ncols 'two' is not a decimal integer within an int"},
        {"list generations 0, 100, 100", {{"k_list.txt", "3\n0 k.txt\n100 k.txt\n100 k.txt\n"}}, "", nullptr,
         "build raises: Error: the generations in the corresponding table for K are not in an increasing order! Line "
         "4 of the conversion-table list 'k_list.txt' of Veg2KFile: its generation 100 is not above the 100 of line 3",
         "", ""},
        {"list generations 0, 100, 50", {{"k_list.txt", "3\n0 k.txt\n\n100 k.txt\n50 k.txt\n"}}, "", nullptr,
         "build raises: Error: the generations in the corresponding table for K are not in an increasing order! Line "
         "5 of the conversion-table list 'k_list.txt' of Veg2KFile: its generation 50 is not above the 100 of line 4",
         "", ""},
        {"an empty list", {{"f_list.txt", "0\n"}}, "", nullptr, "build false",
         "ImportExportUtils::readConversionTable_for_F() : Cannot read one of the conversion Tables", ""},
        {"a list of 201 entries", {{"k_list.txt", longList}}, "", nullptr,
         "build raises: Problems with adding K values in vector: Line 1 of the conversion-table list 'k_list.txt' of "
         "Veg2KFile: its number of entries '201' is not between 0 and 200",
         "", ""},
        {"a list shorter than its count", {{"f_list.txt", "2\n0 f.txt\n"}}, "", nullptr,
         "build raises: Problems with adding F values in vector: The conversion-table list 'f_list.txt' of Veg2FFile "
         "announces 2 entries and holds 1",
         "", ""},
        {"no list file", {}, "Veg2KFile = nowhere.txt\n", nullptr,
         "build raises: Unable to open the dynamic conversion table Veg2K file 'nowhere.txt'. Check its name in the "
         "settings file and retry.",
         "", ""},
        {"ID 10001 in a capacity table", {{"k.txt", "1 40\n10001 20\n3 30\n"}}, "", nullptr, "build false",
         "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector", ""},
        {"a negative ID in a capacity table", {{"k.txt", "1 40\n-2 20\n3 30\n"}}, "", nullptr, "build false",
         "ImportExportUtils::readConversionTable_for_K() : ERROR: one of the vegetation ID is less than 0", ""},
        {"ID 10001 in a friction table", {{"f.txt", "1 0.5 a\n10001 0.25 b\n2 0.25 b\n3 0.4 c\n"}}, "", nullptr,
         "run true",
         "ImportExportUtils::readConversionTable_for_F() : WARNING: one of the vegetation ID is greater than 10000",
         ""},
        {"a negative ID in a friction table", {{"f.txt", "1 0.5 a\n-1 0.25 b\n2 0.25 b\n3 0.4 c\n"}}, "", nullptr,
         "run true", "ImportExportUtils::readConversionTable_for_F() : WARNING: one of the vegetation ID is less than 0",
         ""},
        {"ID 10001 in a migration table",
         {{"m_list.txt", "1\n0 m.txt\n"}, {"m.txt", "10001 0.1 0.1 0.1 0.1 x\n1 0.1 0.1 0.1 0.1 x\n"}},
         "Veg2mFile = m_list.txt\n", nullptr, "run true",
         "ImportExportUtils::readConversionTable_for_m() : WARNING: one of the vegetation ID is greater than 10000",
         ""},
        {"an LGM map without a Vostok file", {{"lgm.asc", Header + "1 2\n3 1\n"}}, "LGMVegetationFile = lgm.asc\n",
         nullptr, "build false", "ERROR: {World::load_VostokTimeData()} [cannot open Vostok File]",
         "messageBox [ERROR: reading climate series] A dynamic environment (LGMVegetationFile) needs a Vostok file: "
         "VostokFile is not given"},
        {"no source file", {}, "PopDensityFile = nowhere.txt\n", nullptr, "run false",
         "ERROR{PopulationVector::readPopVector}: cannot open the population source file 'nowhere.txt'", ""},
        {"a count of 0", {{"sources.txt", "0\n"}}, "", nullptr, "run false", "The number of population source is 0",
         ""},
        {"a negative count", {{"sources.txt", "-2\nS1 12 1.5 0.5 0 0 0 0 0 0\n"}}, "", nullptr, "run false",
         "The number of population source is -2", ""},
        {"an initial size of 0", {{"sources.txt", source("0 1.5 0.5 0 0 0 0 0 0")}}, "", nullptr, "run false",
         "****ERROR: Population S1 has an initial size of 0 individuals or less!", ""},
        {"a negative first resize", {{"sources.txt", source("12 1.5 0.5 -1 0 0 0 0 0")}}, "", nullptr, "run false",
         "****ERROR: Population S1 has a first resize of less than 0 individuals!", ""},
        {"a negative second resize", {{"sources.txt", source("12 1.5 0.5 0 0 -1 0 0 0")}}, "", nullptr, "run false",
         "****ERROR: Population S1 has a second resize of less than 0 individuals!", ""},
        {"a second layer in a one-layer world", {{"sources.txt", source("12 1.5 0.5 0 0 0 0 1 0")}}, "", nullptr,
         "run false", "****ERROR: Population S1 has a wrong deme number!", ""},
        {"an expansion time of EndTime", {{"sources.txt", source("12 1.5 0.5 0 0 0 0 0 3")}}, "", nullptr,
         "run false",
         "****ERROR: Population S1 has an expansion time outside the range of the number of generations simulated!",
         ""},
        {"a negative expansion time", {{"sources.txt", source("12 1.5 0.5 0 0 0 0 0 -1")}}, "", nullptr, "run false",
         "****ERROR: Population S1 has an expansion time outside the range of the number of generations simulated!",
         ""},
        {"a first-layer source after generation 0", {{"sources.txt", source("12 1.5 0.5 0 0 0 0 0 1")}}, "", nullptr,
         "run false", "****ERROR: Expansion time of population in layer 0 (S1) must be equal to 0!", ""},
        {"a field that does not read", {{"sources.txt", "2\nS1 12 1.5 x 0 0 0 0 0 0\nS2 12 1.5 0.5 0 0 0 0 0 0\n"}},
         "", nullptr, "run false",
         "ERROR{PopulationVector::readPopVector}: Line 2 of the population source file 'sources.txt' (source S1): its "
         "longitude 'x' is not a finite decimal number within single precision",
         "messageBox [ERROR: population sources] Line 2 of the population source file 'sources.txt' (source S1): its "
         "longitude 'x' is not a finite decimal number within single precision"},
        {"a bottleneck longer than tau",
         {{"sources.txt", "2\nS1 12 1.5 0.5 0 0 0 0 0 0\nS2 12 0.5 1.5 0 10 30 0 0 0\n"}}, "TauValue = 9\n", nullptr,
         "run false", "****ERROR: Duration of the bottleneck is too long compared to the tau value for source S2", ""},
        {"a source outside the world", {{"sources.txt", source("12 2.5 0.5 0 0 0 0 0 0")}}, "", nullptr, "run true",
         " ERROR: {ImportExportUtils::readGeoPopDensity(...)} [the population 'S1' is out of World coordinates!]",
         "GenerateDensityBitmapButton enabled"},
        {"a source on water", {{"present.asc", Header + "-9999 2\n3 1\n"}}, "", nullptr, "run true",
         "ERROR: {ImportExportUtils::readGeoPopDensity(...)} [the population 'S1' is on water!]", ""},
        {"no source at time 0", {{"sources.txt", source("12 1.5 0.5 0 0 0 0 1 1")}}, TwoLayers, nullptr, "run true",
         "ERROR{World::CheckSource}: No population source at time 0!", ""},
        {"model 17", {}, "ChosenDemographicModel = 17\n", nullptr, "run false",
         " Problems with the choice of the demographic model in World::IterateCells() --> model 17 unknown!",
         "messageBox [ERROR: demographic model ID ] The ID of the demographic model is not known!"},
        {"a model of two populations in a one-layer world", {}, "ChosenDemographicModel = 21\n", nullptr,
         "run false",
         "ERROR{World::SimulateWorld}: the demographic model 21 needs two populations (DoublePopulationMode=1 in the "
         "settings file)",
         "messageBox [ERROR: demographic model ID ] The demographic model 21 needs two populations: set "
         "DoublePopulationMode=1 in the settings file."},
        {"no growth rate", {}, "", "GrowthRate", "run raises: The parameter 'GrowthRate' is not defined in the inputfile!",
         "", ""},
        {"no source file setting", {}, "", "PopDensityFile",
         "run raises: The parameter 'PopDensityFile' is not defined in the inputfile!", "", ""},
    };
    // Nothing but the global NumLayers is carried from row to row; the directory, the observer and
    // the world are built anew.
    for (const FaultCase& c : cases) {
        test_support::WorldDirectory dir;
        dir.fixtureFiles("run_2x2");
        for (const auto& [name, content] : c.files) dir.write(name, content);
        // Appending comes before the drop below, which rewrites the whole settings file and so
        // sees the appended lines too.
        dir.append("settings.txt", c.settings);
        if (c.without) {
            std::string kept;
            // Keeps the lines that do not start with the key. This is a prefix match: "GrowthRate"
            // would also drop a line for GrowthRate_P2.
            for (const std::string& line : test_support::splitLines(dir.read("settings.txt")))
                if (line.rfind(c.without, 0) != 0) kept += line + "\n";
            dir.write("settings.txt", kept);
        }
        // Declared before the world, which holds a pointer to it, so that it is destroyed after
        // the world.
        test_support::RecordingObserver window;
        World world(&window);
        // The row's name is added to each failure, as the line number is the same for every row.
        EXPECT_EQ(outcome(world), c.result) << c.name;
        // The log is read after the run has ended; leading spaces in the expected line count.
        if (!c.logLine.empty()) {
            EXPECT_TRUE(test_support::hasLine(dir.logLines(), c.logLine)) << c.name;
        }
        // Only the last call is compared. A run that completes ends by enabling the density bitmap
        // button, which is why the row with a source outside the world expects that call and no
        // message box.
        if (!c.window.empty()) {
            // An assertion rather than an expectation, because back() on an empty vector is
            // undefined; a failure here ends the whole test, not just the row.
            ASSERT_FALSE(window.calls.empty()) << c.name;
            EXPECT_EQ(window.calls.back(), c.window) << c.name;
        }
        // NumLayers is a global that outlives the world. Without the reset, the two-layer row
        // would leave its layer count to the rows after it, and model 21 is refused only while
        // there is one layer.
        NumLayers = 1;
    }
}

}  // namespace
}  // namespace tarnwick
