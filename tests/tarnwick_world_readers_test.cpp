// Tarnwick --script on small worlds whose files read but mean another world
// than the one written: migration tables of percentages, map headers out of
// their order or with a wrong size, samples and places off the map, keys
// without values or given twice, files holding more than they announce,
// tables that lack the map's vegetation, frictions that wall a population
// in, and a second population without its own tables. Each is refused with
// its reason (or asks, for samples), status 1 and no project file; the
// sane forms around them run as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_square.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

using Keys = test_support::SettingsKeys;
using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

const Keys SquareKeys = test_support::squareKeysWith({{"GenerateOutputMDensityASCII", "1"}});

const std::string Header = "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
const std::string Present = "5 5 5 5 -9999\n5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n";
const std::string Ones = "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n";

const Lines Built = {"dialog BrowseProjectDialog world.txt", "click FrictionForm.OpenSettingsBitBtn",
                     "click FrictionForm.LoadData"};
const Lines Demography = {"dialog BrowseProjectDialog world.txt", "click FrictionForm.OpenSettingsBitBtn",
                          "click FrictionForm.LoadData", "set FrictionForm.GenerateBMPEdit1 10",
                          "click FrictionForm.RunSimul"};

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Lines WholeRun = Demography + Lines{"click FrictionForm.ButtonSimulGenetdata"};

// Keys or files with some changed (both map a name to a text).
Keys with(Keys keys, const Keys& more) {
    for (const auto& [key, value] : more) keys[key] = value;
    return keys;
}

// The square world of the genetic tests (5 x 5 of capacity 20 without its
// north-east corner, one source of 20 in the middle), with the keys changed
// (a key given "" is left out) and the files written over its own.
struct WorldRun {
    ScratchDir dir;
    ProgramResult result;

    WorldRun(const Keys& changes, const Files& files, const Lines& script = WholeRun) {
        for (const char* file : {"square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        Files all = {{"world.txt", test_support::settingsText(with(SquareKeys, changes))},
                     {"square.asc", Header + Present},
                     {"s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n"},
                     {"g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n"},
                     {"p.col", "1\nA 0 2.5 2.5 0\n"}};
        for (const auto& [name, content] : files) all[name] = content;
        for (const auto& [name, content] : all) dir.write(name, content);
        result = test_support::playScript(dir, script);
    }
    std::vector<std::string> projects() const { return test_support::projectFiles(dir); }
    // The rows of a density raster of generation g, header left out.
    std::vector<std::string> rows(int generation) const {
        std::istringstream in(dir.read("ascii/density_g" + std::to_string(generation) + ".asc"));
        std::vector<std::string> rows;
        std::string line;
        for (int k = 0; std::getline(in, line); ++k)
            if (k >= 6) rows.push_back(line);
        return rows;
    }
};

struct Refused {
    const char* what;
    Keys keys;
    Files files;
    int step;             // the script line that refuses it
    std::string message;  // standard error holds "ERROR line <step>: <message>"
    Lines script = WholeRun;
};

void expectRefused(const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        const WorldRun run(c.keys, c.files, c.script);
        EXPECT_FALSE(run.result.timedOut);
        EXPECT_EQ(run.result.status, 1) << run.result.out;
        EXPECT_NE(run.result.err.find("ERROR line " + std::to_string(c.step) + ": " + c.message), std::string::npos)
            << run.result.err;
        EXPECT_EQ(run.projects(), std::vector<std::string>{});
    }
}

int lineOf(const Keys& changes, const std::string& key) {
    return test_support::settingsLineOf(with(SquareKeys, changes), key);
}

// The m-map models read their rates from the tables of the m-map's values.
const Keys MMap = {{"mMapFile", "mmap.asc"}, {"Veg2mFile", "m_list.txt"}, {"LDDProportion", "0.1"}};
const Files MMapFiles = {
    {"mmap.asc", Header + Ones}, {"m_list.txt", "1\n0 m.txt\n"}, {"m.txt", "1 0.1 0.1 0.1 0.1 plain\n"}};
const Keys TwoLayers = {{"DoublePopulationMode", "1"},   {"GrowthRate_P2", "0.5"},   {"MigrationRate_P2", "0.1"},
                        {"MigrRate_P1_to_P2", "0"},      {"MigrRate_P2_to_P1", "0"}, {"Veg2K_P2_File", "k_list.txt"},
                        {"Veg2F_P2_File", "f_list.txt"}, {"PropFile", "0"}};
const std::string TwoSources = "2\nC 20 2.5 2.5 0 0 0 0 0 0\nD 5 0.5 4.5 0 0 0 0 1 0\n";

std::string rateRefused(int line, const std::string& direction, const std::string& text) {
    return "Line " + std::to_string(line) + " of the conversion table 'm.txt': its migration rate towards the " +
           direction + " '" + text + "' is not within [0, 1]";
}

// A percentage written where a rate is meant filled cells of 20 with up to
// 265 individuals; a rate of 1e6 drew millions of emigrants from a cell of
// 20 until the memory ran out.
TEST(WorldReaders, AMigrationTableValueOutsideZeroAndOneIsRefusedNamingItsLineAndField) {
    const Keys model15 = with(MMap, {{"ChosenDemographicModel", "15"}});
    const Keys model34 =
        with(with(MMap, TwoLayers), {{"ChosenDemographicModel", "34"}, {"Veg2m_P2_File", "m2_list.txt"}});
    Files twoTables = with(
        MMapFiles,
        {{"m2_list.txt", "1\n0 m2.txt\n"}, {"m2.txt", "1 10 10 10 10 plain\n"}, {"square_sources.txt", TwoSources}});
    expectRefused({
        {"model 15 at 10, a percentage", model15, with(MMapFiles, {{"m.txt", "1 10 10 10 10 plain\n"}}), 3,
         rateRefused(1, "north", "10")},
        {"model 14 at 1e6 towards the east", with(model15, {{"ChosenDemographicModel", "14"}}),
         with(MMapFiles, {{"m.txt", "2 0.1 0.1 0.1 0.1 plain\n1 0.1 1e6 0.1 0.1 plain\n"}}), 3,
         rateRefused(2, "east", "1e6")},
        {"model 13 at 1e29 towards the south", with(model15, {{"ChosenDemographicModel", "13"}}),
         with(MMapFiles, {{"m.txt", "1 0 0 1e29 0 plain\n"}}), 3, rateRefused(1, "south", "1e29")},
        {"model 11 below 0 towards the west", with(model15, {{"ChosenDemographicModel", "11"}}),
         with(MMapFiles, {{"m.txt", "1 0.1 0.1 0.1 -0.1 plain\n"}}), 3, rateRefused(1, "west", "-0.1")},
        {"model 34 at 10 in the table of P2", model34, twoTables, 3,
         "Line 1 of the conversion table 'm2.txt': its migration rate towards the north '10' is not within [0, 1]"},
        {"a table of the list that brings 10 later", model15,
         with(MMapFiles, {{"m_list.txt", "2\n0 m.txt\n10 m10.txt\n"}, {"m10.txt", "1 10 10 10 10 plain\n"}}), 5,
         "Line 1 of the conversion table 'm10.txt': its migration rate towards the north '10' is not within [0, 1]"},
    });
    // The bounds are rates: a cell sends all its individuals, or none.
    for (const char* table : {"1 0 1 0 1 plain\n", "1 1 1 1 1 plain\n", "1 0.1 0.1 0.1 0.1 plain\n"}) {
        SCOPED_TRACE(table);
        const WorldRun run(model15, with(MMapFiles, {{"m.txt", table}}), Demography);
        EXPECT_EQ(run.result.status, 0) << run.result.err;
    }
}

// The cells of a 6 x 4 map of vegetation 5 and the density rasters of
// generation 0 give where the source lands.
const std::string SixByFour = "5 5 5 5 5 5\n5 5 5 5 5 5\n5 5 5 5 5 5\n5 5 5 5 5 5\n";
const std::string SixByFourHeader = "ncols 6\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";

TEST(WorldReaders, MapHeaderLinesAreKnownByTheirKeywords) {
    const Files sixByFour = {{"s.sam", "2\nA 8 0 3.5 5.5\nB 6 0 0.5 0.5\n"},
                             {"square_sources.txt", "1\nC 20 1.5 1.2 0 0 0 0 0 0\n"},
                             {"p.col", "1\nA 0 3.5 5.5 0\n"}};
    const std::string zeroRow = "0 0 0 0 0 0 ";
    const std::vector<std::string> sourceAt21 = {zeroRow, zeroRow, "0 20 0 0 0 0 ", zeroRow};
    struct Case {
        const char* what;
        std::string map;
    };
    const std::vector<Case> cases = {
        {"the format's order", SixByFourHeader},
        // Read by their order, the rows became 6 and the columns 4: the
        // sample in the east lay off the map and was dropped.
        {"nrows before ncols", "nrows 4\nncols 6\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n"},
        {"any order and letter case", "CELLSIZE 1\nNODATA_value -9999\nyllcorner 0\nNROWS 4\nxllcorner 0\nNcols 6\n"},
        // A tab ended no keyword: "its ncols is missing".
        {"a tab between keyword and value",
         "ncols\t6\nnrows\t4\nxllcorner\t0\nyllcorner\t0\ncellsize\t1\n"
         "nodata_value\t-9999\n"},
        // Read as the corner, the centre put x 1.2 in column 0.
        {"the centre of the lower-left cell",
         "ncols 6\nnrows 4\nxllcenter 0.5\nyllcenter 0.5\ncellsize 1\n"
         "nodata_value -9999\n"},
    };
    std::string firstRaster;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorldRun run({}, with(sixByFour, {{"square.asc", c.map + SixByFour}}), WholeRun);
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        if (run.result.status != 0) continue;
        EXPECT_EQ(run.rows(0), sourceAt21);
        const std::string raster = run.dir.read("ascii/density_g40.asc");
        // Every form gives the world of the format's order, its corner
        // written in the rasters.
        if (firstRaster.empty()) firstRaster = raster;
        EXPECT_EQ(raster, firstRaster);
        EXPECT_EQ(raster.substr(0, SixByFourHeader.size()), SixByFourHeader);
        EXPECT_NE(run.dir.read("GeneticsOutput/world_s_1.omp").find("NbSamples=2"), std::string::npos);
    }
    const std::string ofMap =
        "Line 10 of the map 'square.asc' of PresVegetationFile: its value '5' lies beyond the 5 x "
        "4 values its header announces";
    const std::string known =
        " is none of ncols, nrows, xllcorner or xllcenter, yllcorner or yllcenter, cellsize and nodata_value";
    expectRefused({
        // Read whole, its 24 values made a 5 x 4 world of shifted rows.
        {"ncols 5 for six columns",
         {},
         {{"square.asc", "ncols 5\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n" + SixByFour}},
         3,
         ofMap},
        {"nrows 5 for four rows",
         {},
         {{"square.asc", "ncols 6\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n" + SixByFour}},
         3,
         "The map 'square.asc' of PresVegetationFile ends before its value 25 (row 5, column 1) of the 6 x 5 its "
         "header announces"},
        {"a value after the last row of an m-map", with(MMap, {{"ChosenDemographicModel", "10"}}),
         with(MMapFiles, {{"mmap.asc", Header + Ones + "1\n"}}), 3,
         "Problem when loading project file: Cannot read the m_MapFile: Line 12 of the map 'mmap.asc' of mMapFile: "
         "its value '1' lies beyond the 5 x 5 values its header announces"},
        {"an unknown keyword",
         {},
         {{"square.asc",
           "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsiz 1\n"
           "nodata_value -9999\n" +
               Present}},
         3,
         "Line 5 of the vegetation map 'square.asc': its keyword 'cellsiz'" + known},
        {"a header of five lines",
         {},
         {{"square.asc", "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 1\n" + Present}},
         3,
         "Line 6 of the vegetation map 'square.asc': its keyword '5'" + known},
        {"a keyword given twice",
         {},
         {{"square.asc",
           "ncols 5\nnrows 5\nxllcorner 0\nyllcenter 0.5\nyllcorner 0\n"
           "nodata_value -9999\n" +
               Present}},
         3,
         "Line 5 of the vegetation map 'square.asc': its keyword 'yllcorner' gives what line 4 gave already"},
        {"a later map's keyword",
         {{"AltitudeTopoFile", "alt.asc"}},
         {{"alt.asc", "ncols 5\nnrows 5\nxll 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n" + Ones}},
         3,
         "Line 3 of the map 'alt.asc' of AltitudeTopoFile: its keyword 'xll'" + known},
    });
}

std::string question(const std::string& unusable) {
    return "One or more samples can not be used (" + unusable +
           "), see pelterra2_win.log for more details. Do you want to continue?";
}

// A sample off the map (x and y swapped, a common slip) was dropped with
// status 0 and nothing said: it is as unusable as a sample in the sea.
TEST(WorldReaders, ASampleOffTheMapAsksAsASampleInTheSeaDoes) {
    const Files swapped = {{"s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 1.5 7.5\n"}};
    const WorldRun unanswered({}, swapped);
    EXPECT_EQ(unanswered.result.status, 1);
    EXPECT_EQ(unanswered.result.err,
              "SCRIPT ERROR line 6: no answer for the box '" + question("B outside the world") + "'\n");
    EXPECT_EQ(unanswered.projects(), std::vector<std::string>{});

    const WorldRun cancelled({}, swapped,
                             Demography + Lines{"answer Cancel", "click FrictionForm.ButtonSimulGenetdata"});
    EXPECT_EQ(cancelled.result.status, 1);
    EXPECT_NE(cancelled.result.err.find("ERROR line 7: The genetic simulation was stopped: samples of 's.sam' cannot "
                                        "be used (B outside the world)"),
              std::string::npos)
        << cancelled.result.err;
    EXPECT_EQ(cancelled.projects(), std::vector<std::string>{});

    // OK goes on without it, as without a sample in the sea. The box's
    // caption said "Cell(s) not colonised" of samples off the map or in
    // the sea too: it fits every reason now.
    const WorldRun answered({}, with(swapped, {{"s.sam", "3\nA 8 0 2.5 2.5\nB 6 0 1.5 7.5\nS 6 0 4.5 4.5\n"}}),
                            Demography + Lines{"answer OK", "click FrictionForm.ButtonSimulGenetdata"});
    ASSERT_EQ(answered.result.status, 0) << answered.result.err;
    EXPECT_NE(answered.result.out.find("MESSAGEBOX [WARNING: Sample(s) cannot be used] " +
                                       question("B outside the world; S in the sea") + " -> OK"),
              std::string::npos)
        << answered.result.out;
    EXPECT_NE(answered.dir.read("GeneticsOutput/world_s_1.omp").find("NbSamples=1"), std::string::npos);
}

// A place off the map was dropped with a log line only.
TEST(WorldReaders, AnArrivalPlaceOffTheMapIsReportedAtRun) {
    const std::string notWritten =
        "ERROR line 5: The arrival times of the places of 'p.col' (ArrivalCellFile) were not "
        "all written: ";
    const std::string seeLog = " (see the log pelterra2_win.log)\n";
    struct Case {
        const char* what;
        std::string places, message, written;
    };
    const std::vector<Case> cases = {
        {"x and y swapped", "2\nA 0 2.5 2.5 0\nB 0 1.5 7.5 0\n",
         notWritten +
             "the place B on line 3 of 'p.col' lies outside the world (easting 7.5, northing 1.5; the map covers "
             "eastings 0 to 5 and northings 0 to 5)" +
             seeLog,
         "TIMES OF ARRIVAL\nA : 0\n"},
        {"a place beyond the count", "1\nA 0 2.5 2.5 0\nB 0 0.5 1.5 0\n",
         notWritten + "line 3 of 'p.col' holds a place beyond the 1 that the file announces on its first line" + seeLog,
         "TIMES OF ARRIVAL\nA : 0\n"},
        {"a place in the sea", "1\nA 0 4.5 4.5 0\n",
         notWritten + "the place A on line 2 of 'p.col' lies on no cell of the world (row 1, column 5)" + seeLog,
         "TIMES OF ARRIVAL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorldRun run({}, {{"p.col", c.places}}, Demography);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(run.result.err, c.message);
        EXPECT_EQ(run.dir.read("p_output.txt"), c.written);
    }
}

// A source off the map (x and y swapped) or on no cell was left out with a
// log line only: the run went on, status 0, over a world the population
// never entered. The user is asked before the run, as for samples.
TEST(WorldReaders, ASourceThatCannotBePlacedAsksBeforeTheRun) {
    const std::string outside =
        "X on line 3 lies outside the world (easting 7.5, northing 2.5; the map covers eastings 0 to 5 and "
        "northings 0 to 5)";
    const std::string noCell = "S on line 4 lies on no cell of the world (row 1, column 5)";
    const std::string question = "One or more population sources of 'square_sources.txt' (PopDensityFile) can not "
                                 "be placed (" +
                                 outside + "; " + noCell +
                                 "), see pelterra2_win.log for more details. Do you want to continue without them?";
    const Files sources = {
        {"square_sources.txt",
         "3\nC 20 2.5 2.5 0 0 0 0 0 0\nX 20 2.5 7.5 0 0 0 0 0 0\nS 20 4.5 4.5 0 0 0 0 0 0\n"}};
    const Files swapped = {{"square_sources.txt", "1\nX 20 2.5 7.5 0 0 0 0 0 0\n"}};
    const std::string onlyOutside =
        "One or more population sources of 'square_sources.txt' (PopDensityFile) can not be placed (X on line 2 "
        "lies outside the world (easting 7.5, northing 2.5; the map covers eastings 0 to 5 and northings 0 to 5)), "
        "see pelterra2_win.log for more details. Do you want to continue without them?";
    const WorldRun unanswered({}, swapped, Demography);
    EXPECT_EQ(unanswered.result.status, 1);
    EXPECT_EQ(unanswered.result.err, "SCRIPT ERROR line 5: no answer for the box '" + onlyOutside + "'\n");
    EXPECT_FALSE(unanswered.dir.exists("ascii/density_g0.asc"));

    const WorldRun cancelled({}, sources, Built + Lines{"answer Cancel", "click FrictionForm.RunSimul"});
    EXPECT_EQ(cancelled.result.status, 1);
    EXPECT_EQ(cancelled.result.err, "ERROR line 5: The run was stopped: population sources of 'square_sources.txt' "
                                    "cannot be placed (" +
                                        outside + "; " + noCell + ")\n");
    EXPECT_FALSE(cancelled.dir.exists("ascii/density_g0.asc"));

    // OK goes on without them, from the source that could be placed.
    const WorldRun answered({}, sources, Lines{"answer OK"} + WholeRun);
    ASSERT_EQ(answered.result.status, 0) << answered.result.err;
    EXPECT_NE(answered.result.out.find(question + " -> OK"), std::string::npos) << answered.result.out;
    EXPECT_EQ(answered.rows(0)[2], "0 0 20 0 0 ");
    EXPECT_FALSE(answered.projects().empty());
}

// Each was run as written, status 0: diploid data for 2, an earlier
// EndTime for an empty one, the last of two capacities, the announced
// entries only.
TEST(WorldReaders, ValuesTheRunWouldTakeOtherwiseThanWrittenAreRefused) {
    const Keys diploid2 = {{"GenotypicData", "2"}}, diploidMinus1 = {{"GenotypicData", "-1"}};
    const auto genotypic = [&](const Keys& keys) {
        return "Problem when loading project file: The parameter 'GenotypicData' of the settings file has the value '" +
               keys.at("GenotypicData") + "', which is not 0 (haploid data) or 1 (diploid data) (line " +
               std::to_string(lineOf(keys, "GenotypicData")) + " of 'world.txt')";
    };
    // A later empty EndTime, in a key order that puts it after the first.
    const std::string laterEmpty = test_support::settingsText(SquareKeys) + "EndTime =\n";
    const int emptyLine = static_cast<int>(std::count(laterEmpty.begin(), laterEmpty.end(), '\n'));
    expectRefused({
        {"GenotypicData = 2", diploid2, {}, 3, genotypic(diploid2)},
        {"GenotypicData = -1", diploidMinus1, {}, 3, genotypic(diploidMinus1)},
        {"a later empty EndTime",
         {},
         {{"world.txt", laterEmpty}},
         2,
         "Problem when loading project file: The parameter 'EndTime' of the settings file has no value (line " +
             std::to_string(emptyLine) + " of 'world.txt'): give it one, or leave the line out"},
        {"an empty optional key",
         {},
         {{"world.txt", "HydroFile = # none\n" + test_support::settingsText(SquareKeys)}},
         2,
         "Problem when loading project file: The parameter 'HydroFile' of the settings file has no value (line 1 of "
         "'world.txt'): give it one, or leave the line out"},
        {"a vegetation given twice in a capacity table",
         {},
         {{"k.txt", "1 100\n5 20\n3 128\n\n5 2000\n"}},
         3,
         "Line 5 of the conversion table 'k.txt': its vegetation ID 5 is given on line 2 already"},
        {"... in a friction table",
         {},
         {{"f.txt", "5 0.5 open\n5 0.9 forest\n"}},
         3,
         "Line 2 of the conversion table 'f.txt': its vegetation ID 5 is given on line 1 already"},
        {"a list of more entries than it announces",
         {},
         {{"k_list.txt", "1\n0 k.txt\n10 k2.txt\n"}},
         3,
         "Problem when loading project file: Problems with adding K values in vector: Line 3 of the conversion-table "
         "list 'k_list.txt' of Veg2KFile: it holds an entry beyond the 1 that the list announces on its first line"},
        {"a sample file of more samples than it announces",
         {},
         {{"s.sam", "1\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n"}},
         6,
         "line 3 of the sample file 's.sam' holds a sample beyond the 1 that the file announces on its first line"},
        {"a source file of more sources than it announces",
         {},
         {{"square_sources.txt", "1\nC 20 2.5 2.5 0 0 0 0 0 0\nD 20 0.5 0.5 0 0 0 0 0 0\n"}},
         5,
         "Line 3 of the population source file 'square_sources.txt' holds 'D' beyond the ten fields of the 1 sources "
         "that the file announces"},
    });
    // Blank lines after the entries, and a comment on a source file's
    // count line (refused naming its initial size 'one'), are no entries.
    const WorldRun blanks({}, {{"k_list.txt", "1\n0 k.txt\n\n \n"},
                               {"s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n\n"},
                               {"square_sources.txt", "1 # one source\nC 20 2.5 2.5 0 0 0 0 0 0  # the centre\n\n"}});
    ASSERT_EQ(blanks.result.status, 0) << blanks.result.err;
    EXPECT_EQ(blanks.projects(), (std::vector<std::string>{"world_s_1.omp", "world_s_2.omp"}));
    EXPECT_EQ(blanks.rows(0),
              (std::vector<std::string>{"0 0 0 0 -9999 ", "0 0 0 0 0 ", "0 0 20 0 0 ", "0 0 0 0 0 ", "0 0 0 0 0 "}));
}

// The population was walled in without a word: "B in a cell never
// colonised", naming no table.
TEST(WorldReaders, TablesThatLeaveAPopulationWalledInAreRefusedNamingWhatTheyLack) {
    const std::string withSix = "5 5 5 5 -9999\n5 5 6 6 5\n5 5 5 5 5\n7 5 5 5 5\n5 5 5 5 5\n";
    const std::string wallOf1 =
        "The demographic model 1 cannot work on this world: a cell whose friction is not "
        "strictly between 0 and 1 receives no migrant, and the friction is ";
    const std::string innerSea = "5 5 5 5 -9999\n5 -9999 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n";
    expectRefused({
        {"a capacity table without the map's vegetation",
         {},
         {{"square.asc", Header + withSix}, {"k.txt", "5 20\n"}},
         3,
         "The conversion table 'k.txt' of Veg2KFile gives no carrying capacity to the vegetation 6, 7 of the world's "
         "cells: list every vegetation of the map (a capacity of 0 where nobody lives)"},
        {"a friction table without the map's vegetation",
         {},
         {{"f.txt", "1 0.5 open\n"}},
         3,
         "The conversion table 'f.txt' of Veg2FFile gives no friction to the vegetation 5 of the world's cells, whose "
         "carrying capacity is above 0 (FrictionChoice 0 takes the friction from it): a cell without one receives no "
         "migrant"},
        {"a friction of 1",
         {},
         {{"f.txt", "5 1 forest\n"}},
         5,
         wallOf1 + "1 in cells of the vegetation 5 (the first at row 1, column 1), from the friction table 'f.txt' of "
                   "Veg2FFile"},
        {"a friction of 0 beside 0.5",
         {},
         {{"square.asc", Header + withSix}, {"k.txt", "5 20\n6 20\n7 20\n"}, {"f.txt", "5 0.5 open\n6 0 x\n7 0.5 y\n"}},
         5,
         wallOf1 + "0 in cells of the vegetation 6 (the first at row 2, column 3), from the friction table"},
        {"a coast factor that takes 0.5 to 1.5",
         {{"CoastFrictionChangeFactor", "3"}},
         {{"square.asc", Header + innerSea}},
         5,
         wallOf1 + "1.5 in cells of the vegetation 5 (the first at row 1, column 1), from the friction table 'f.txt' "
                   "of Veg2FFile, times CoastFrictionChangeFactor where it applies"},
        {"a friction of 2 for an m-map model", with(MMap, {{"ChosenDemographicModel", "12"}}),
         with(MMapFiles, {{"f.txt", "5 2 steep\n"}}), 5,
         "The demographic model 12 cannot work on this world: a cell whose friction is not strictly between 0 and 1 "
         "receives no migrant, and the friction is 2"},
        {"a table of the list that brings a friction of 1 later",
         {},
         {{"f_list.txt", "2\n0 f.txt\n10 f1.txt\n"}, {"f1.txt", "5 1 forest\n"}},
         5,
         "The demographic model 1 cannot go on at generation 11: a cell whose friction is not strictly between 0 and "
         "1 receives no migrant, and the friction is 1 in cells of the vegetation 5"},
        {"an m-map model without its table", with(MMap, {{"ChosenDemographicModel", "10"}, {"Veg2mFile", ""}}),
         MMapFiles, 5,
         "The demographic model 10 cannot work on this world: it takes the migration rates of a cell from the table "
         "of its m-map value, but Veg2mFile is not given"},
        {"an m-map model without its map", with(MMap, {{"ChosenDemographicModel", "10"}, {"mMapFile", ""}}), MMapFiles,
         5,
         "The demographic model 10 cannot work on this world: it takes the migration rates of a cell from the table "
         "of its m-map value, but mMapFile is not given"},
        {"an m-map table without the map's values", with(MMap, {{"ChosenDemographicModel", "11"}}),
         with(MMapFiles, {{"mmap.asc", Header + "1 1 1 1 1\n1 1 2 1 1\n1 1 1 1 1\n1 1 1 3 1\n1 1 1 1 1\n"}}), 5,
         "The demographic model 11 cannot work on this world: it takes the migration rates of a cell from the table "
         "of its m-map value, and the migration table 'm.txt' of Veg2mFile gives no rates to the m-map values 2, 3 of "
         "cells with a capacity (the first at row 2, column 3)"},
    });
}

// The second population never moved: "Mean number of migrants, layer 1 :
// 0", status 0.
TEST(WorldReaders, ASecondPopulationNeedsItsOwnTables) {
    const Files sources = {{"square_sources.txt", TwoSources}};
    const Keys model21 = with(TwoLayers, {{"ChosenDemographicModel", "21"}});
    const Keys model33 = with(with(MMap, TwoLayers), {{"ChosenDemographicModel", "33"}});
    expectRefused({
        {"no Veg2F_P2_File with FrictionChoice 0", with(model21, {{"Veg2F_P2_File", ""}}), sources, 3,
         "Problem when loading project file: FrictionChoice=0 has been defined in the settings file so that "
         "Veg2F_P2_File needs to be defined for the second population, but the latter is not"},
        // Absent, FrictionChoice is no 0: a friction table without it is
        // refused as such.
        {"no FrictionChoice but a Veg2FFile", with(model21, {{"Veg2F_P2_File", ""}, {"FrictionChoice", ""}}), sources,
         3,
         "Problem when loading project file: FrictionChoice has not been defined in the settings file, but at least "
         "one of the friction files (RoughnessTopoFile and/or Veg2FFile) has been defined"},
        {"no Veg2m_P2_File with model 33", model33, with(MMapFiles, sources), 5,
         "The demographic model 33 cannot work on this world: it takes the migration rates of P2 in a cell from the "
         "table of its m-map value, but Veg2m_P2_File is not given"},
    });
    // With its table, or without FrictionChoice and any friction file
    // (every friction 0.5), the second population spreads.
    const Keys noFriction = with(model21, {{"Veg2F_P2_File", ""}, {"FrictionChoice", ""}, {"Veg2FFile", ""}});
    for (const Keys& keys : {model21, noFriction}) {
        const WorldRun run(keys, sources, Demography);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const std::string log = run.dir.read("pelterra2_win.log");
        const std::size_t at = log.find("Mean number of migrants, layer 1 : ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(log.substr(at, 37), "Mean number of migrants, layer 1 : 0\n");
    }
}

// Model 33 drew the far emigrants of a cell grown to 950 million, 1.6 GB
// and 6-16 s, before the growth of a later cell stopped the run; model 32
// stops at once.
TEST(WorldReaders, AGrowthBeyondACountStopsModel33BeforeItsFarEmigrantsAreDrawn) {
    const Files files = with(MMapFiles, {{"square_sources.txt",
                                          "3\nC 1 2.5 2.5 0 0 0 0 0 0\nE 5 0.5 0.5 0 0 0 0 0 0\n"
                                          "D 1 0.5 4.5 0 0 0 0 1 0\n"}});
    for (const char* model : {"32", "33"}) {
        SCOPED_TRACE(model);
        const Keys keys =
            with(with(MMap, TwoLayers),
                 {{"ChosenDemographicModel", model}, {"GrowthRate", "1e9"}, {"Veg2m_P2_File", "m_list.txt"}});
        const WorldRun run(keys, files, Demography);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(run.result.err,
                  "ERROR line 5: Problem when simulating world: The demographic model " + std::string(model) +
                      " cannot go on at generation 1: at the growth rate GrowthRate = 1e9 the logistic growth takes P1 "
                      "in the cell at row 5, column 1 (capacity 20) to 3.75e+09 individuals, more than a count holds "
                      "(2147483647): the growth reaches up to K (1 + r)^2 / (4 r)\n");
    }
}

// The manual says blanks around a typed number are dropped; a trailing
// one was refused ("holds '0.4 ', which is not a finite decimal number").
TEST(WorldReaders, ANumberTypedWithBlanksAroundItReadsAsTheNumber) {
    const WorldRun typed(
        {}, {},
        Built + Lines{"set FrictionForm.GrowthREditOnePop 0.4 ", "set FrictionForm.MigrMaxEditOnePop \t0.25\t",
                      "set FrictionForm.GenerationDuration 20 ", "set FrictionForm.GenerateBMPEdit1 10",
                      "click FrictionForm.RunSimul"});
    ASSERT_EQ(typed.result.status, 0) << typed.result.err;
    const WorldRun plain(
        {}, {},
        Built + Lines{"set FrictionForm.GrowthREditOnePop 0.4", "set FrictionForm.MigrMaxEditOnePop 0.25",
                      "set FrictionForm.GenerationDuration 20", "set FrictionForm.GenerateBMPEdit1 10",
                      "click FrictionForm.RunSimul"});
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    EXPECT_EQ(typed.dir.read("ascii/density_g40.asc"), plain.dir.read("ascii/density_g40.asc"));
}

// A friction or migration line without its description (a capacity line
// holding only its ID) ends its table: the lines after it were skipped
// unseen, and a later table of a list that ends on its first line changed
// nothing, status 0.
TEST(WorldReaders, ATableEndsOnlyAtItsLastLineAndStoresAValue) {
    const Keys model15 = with(MMap, {{"ChosenDemographicModel", "15"}});
    const std::string needsF = " (a friction line needs a description after its numbers)";
    const std::string needsM = " (a migration line needs a description after its numbers)";
    const Files laterF = {{"f_list.txt", "2\n0 f.txt\n10 f2.txt\n"}};
    const Files laterM = with(MMapFiles, {{"m_list.txt", "2\n0 m.txt\n10 m10.txt\n"}});
    expectRefused({
        {"a friction line without description before others",
         {},
         {{"f.txt", "5 0.5 open\n1 0.5\n\n6 0.5 open\n"}},
         3,
         "Line 2 of the conversion table 'f.txt': it ends after its numbers, which ends the table, yet line 4 follows "
         "it" + needsF},
        {"a later friction table that ends on its first line",
         {},
         with(laterF, {{"f2.txt", "5 0.999\n"}}),
         5,
         "Line 1 of the conversion table 'f2.txt': it ends after its numbers, which ends the table before it stores "
         "any value" + needsF},
        {"a later friction table that is empty", {}, with(laterF, {{"f2.txt", "\n"}}), 5,
         "The conversion table 'f2.txt' is empty: it gives no value to any ID"},
        {"a later friction table of IDs outside only", {}, with(laterF, {{"f2.txt", "10001 0.5 far\n"}}), 5,
         "The conversion table 'f2.txt' stores no value: every ID it lists lies outside 0 to 10000"},
        {"a migration line without description before others", model15,
         with(MMapFiles, {{"m.txt", "1 0.1 0.1 0.1 0.1 plain\n2 0.1 0.1 0.1 0.1\n3 0.2 0.2 0.2 0.2 hills\n"}}), 3,
         "Line 2 of the conversion table 'm.txt': it ends after its numbers, which ends the table, yet line 3 follows "
         "it" + needsM},
        {"a later migration table that ends on its first line", model15,
         with(laterM, {{"m10.txt", "1 0.5 0.5 0.5 0.5\n"}}), 5,
         "Line 1 of the conversion table 'm10.txt': it ends after its numbers, which ends the table before it stores "
         "any value" + needsM},
        {"a capacity line holding only its ID before others",
         {},
         {{"k.txt", "1 100\n5 20\n3\n6 300\n"}},
         3,
         "Line 3 of the conversion table 'k.txt': it holds only its ID, which ends the table, yet line 4 follows it"},
    });
    // An ending line last, blank lines and comments after it, still ends
    // the table: the world is the one of the table without it.
    const WorldRun plain({}, {}, Demography);
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    const WorldRun ended({}, {{"f.txt", "5 0.5 open\n0 0.5\n\n# the end\n"}, {"k.txt", "5 20\n7\n"}},
                         Demography);
    ASSERT_EQ(ended.result.status, 0) << ended.result.err;
    EXPECT_EQ(ended.dir.read("ascii/density_g40.asc"), plain.dir.read("ascii/density_g40.asc"));
}

// The generations of a list out of order were refused naming no file.
TEST(WorldReaders, AListOfGenerationsOutOfOrderIsRefusedNamingItsFileAndLine) {
    expectRefused({
        {"a generation given twice",
         {},
         {{"k_list.txt", "2\n0 k.txt\n0 k.txt\n"}},
         3,
         "Problem when loading project file: Error: the generations in the corresponding table for K are not in an "
         "increasing order! Line 3 of the "
         "conversion-table list 'k_list.txt' of Veg2KFile: its generation 0 is not above the 0 of line 2"},
        {"a generation below the one before",
         {},
         {{"f_list.txt", "3\n0 f.txt\n\n20 f.txt\n10 f.txt\n"}},
         3,
         "Problem when loading project file: Error: the generations in the corresponding table for F are not in an "
         "increasing order! Line 5 of the "
         "conversion-table list 'f_list.txt' of Veg2FFile: its generation 10 is not above the 20 of line 4"},
    });
}

// A map whose first line began with a UTF-8 byte-order mark was refused
// with the invisible mark inside its quoted keyword; every text file the
// world and its genetic run read now reads past it.
TEST(WorldReaders, AByteOrderMarkAtTheStartOfAFileReadsAsABlank) {
    const std::string mark = "\xEF\xBB\xBF";
    const Files plainFiles = {{"square.asc", Header + Present},
                              {"s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n"},
                              {"g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n"},
                              {"p.col", "1\nA 0 2.5 2.5 0\n"},
                              {"square_sources.txt", "1\nC 20 2.5 2.5 0 0 0 0 0 0\n"},
                              {"k_list.txt", "1\n0 k.txt\n"},
                              {"f_list.txt", "1\n0 f.txt\n"},
                              {"k.txt", "1 100\n5 20\n"},
                              {"f.txt", "5 0.5 open\n"},
                              {"world.txt", test_support::settingsText(SquareKeys)}};
    Files marked;
    for (const auto& [name, content] : plainFiles) marked[name] = mark + content;
    const WorldRun plain({}, plainFiles);
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    const WorldRun run({}, marked);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.dir.read("ascii/density_g40.asc"), plain.dir.read("ascii/density_g40.asc"));
    EXPECT_EQ(run.dir.read("p_output.txt"), plain.dir.read("p_output.txt"));
    EXPECT_EQ(run.projects(), plain.projects());
    // The seeds come from the clock: the projects agree up to their data.
    const auto profile = [](const std::string& project) { return project.substr(0, project.find("[Data]")); };
    for (const std::string& project : plain.projects())
        EXPECT_EQ(profile(run.dir.read("GeneticsOutput/" + project)),
                  profile(plain.dir.read("GeneticsOutput/" + project)));
    // A mark later in a file is no blank.
    expectRefused({{"a mark inside the map", {}, {{"square.asc", Header + mark + Present}}, 3,
                    "Line 7 of the map 'square.asc' of PresVegetationFile: its value 1 (row 1, column 1) '" + mark +
                        "5' is not"}});
}

}  // namespace
