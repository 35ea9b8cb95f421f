// Tarnwick --script on the 5 x 5 square world, one number form a row, in
// every file the program reads numbers from: the settings, the vegetation
// maps (header and cells, present and glacial), the conversion-table lists
// and tables, the sources, the climate series, the arrival places, the
// samples and the genetic data. A form that reads gives the very outputs of
// the same number written plainly (the density raster of the last
// generation, the arrival times and the project file's header); any other
// is refused with the file, the line, the field and the text.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_square.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;

using Files = std::map<std::string, std::string>;

// Both keys are repeated in settingsWith, because squareKeysWith starts again from the square
// world's own keys. If the two lists drifted apart, a form that reads would no longer match the
// plain run, and settingsLine could name the wrong line.
const test_support::SettingsKeys Keys =
    test_support::squareKeysWith({{"NumGeneticSimulations", "1"}, {"GenerateOutputMDensityASCII", "1"}});
// Built from Keys, so it has to stand after it: constants of one file are initialised in the order
// they are written.
const std::string Settings = test_support::settingsText(Keys);
// A glacial map of another vegetation, with the climate series that move
// the capacities between the two.
const std::string Climate = "LGMVegetationFile = lgm.asc\nVostokFile = v.txt\nSeaLevelFile = sl.txt\n";

// Each row gets its own newline here, but the header is taken as it stands and must already end
// with one, or the first row of cells would run on from the last header line.
std::string grid(const std::string& header, const std::vector<std::string>& rows) {
    std::string text = header;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}
// The forms cut this text by position, so its exact spelling matters. Character 7 is the newline
// after "ncols 5" and character 15 the one after "nrows 5", while the first 40 characters run
// through the newline after "yllcorner 0". A changed value or an extra space here would shift
// every substr that builds a header in the table.
const std::string Header = "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
// Vegetation 5 everywhere but the north-east corner, so the row for ID 5 in the conversion tables
// is the one that decides capacity and friction in the plain world.
const std::vector<std::string> Present = {"5 5 5 5 -9999", "5 5 5 5 5", "5 5 5 5 5", "5 5 5 5 5", "5 5 5 5 5"};
// The no-data corner is the same as in Present; only the vegetation differs, 3 instead of 5, which
// gives the climate something to change.
const std::vector<std::string> Glacial = {"3 3 3 3 -9999", "3 3 3 3 3", "3 3 3 3 3", "3 3 3 3 3", "3 3 3 3 3"};
// The present map with its second row (line 8) in place of the plain one.
std::string presentWithRow(const std::string& row) {
    std::vector<std::string> rows = Present;
    rows[1] = row;
    return grid(Header, rows);
}

// The settings with one key's value replaced, and the line of a key.
std::string settingsWith(const std::string& key, const std::string& value) {
    // The result carries no climate keys; play adds them when a form asks for both a changed
    // world.txt and the climate.
    return test_support::settingsText(test_support::squareKeysWith({{"NumGeneticSimulations", "1"},
                                                                    {"GenerateOutputMDensityASCII", "1"},
                                                                    {key, value}}));
}
// Looks the key up in the plain Keys, not in the changed settings, so it holds only while a
// replaced value leaves its key on the same line.
int settingsLine(const std::string& key) { return test_support::settingsLineOf(Keys, key); }

// One row of the table: the files to change and what the program must then do. With step 0 the
// refusal is left empty and the outputs are compared with the plain run; with any other step only
// the status and the message are checked.
struct Form {
    const char* what;
    // Whole contents by file name, not edits: a form that changes one number still supplies the
    // complete file.
    Files files;          // written over the plain files
    bool climate;         // the world with a glacial map and climate series
    int step;             // the script line that refuses it; 0: it reads
    std::string refusal;  // what standard error then says after "ERROR line <step>: "
};

// Form::step counts these lines from 1, so inserting or moving one shifts the expected numbers.
// Bad settings are refused at 2, maps, climate series and conversion tables at 3, sources and
// arrival places at 5, samples and genetic data at 6.
const std::vector<std::string> Script = {
    "dialog BrowseProjectDialog world.txt",         "click FrictionForm.OpenSettingsBitBtn",
    "click FrictionForm.LoadData",                  "set FrictionForm.GenerateBMPEdit1 10",
    "click FrictionForm.RunSimul",                  "click FrictionForm.ButtonSimulGenetdata"};

// The outputs stay empty when the run fails, so they mean something only after the status has been
// found to be 0.
struct Outcome {
    ProgramResult result;
    std::string outputs;  // raster, arrival times and project header, or ""
};

// Runs the script once in a scratch directory of its own, so the outputs read back cannot come
// from an earlier form. An empty set of changes gives the plain run that the others are measured
// against.
Outcome play(const Files& changes, bool climate) {
    ScratchDir dir;
    // The copies come before the writes below, so that a form supplying k.txt, f.txt or another of
    // these names replaces the fixture and not the reverse.
    for (const char* file : {"square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
        dir.copyFixture(std::string("landscape/genetics/") + file);
    // The glacial map and the two series are written in either case; the climate flag decides
    // whether the settings gain the lines of Climate that name them.
    Files files = {{"world.txt", Settings + (climate ? Climate : "")},
                   {"square.asc", grid(Header, Present)},
                   {"lgm.asc", grid(Header, Glacial)},
                   {"v.txt", "-70000 -8\n-66600 -4\n-2000 -2\n0 0\n"},
                   {"sl.txt", "-70000 -100\n0 -100\n"},
                   {"s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n"},
                   {"g.par", "1\n#chromosome\n1\nDNA 30 0.001 0.01 0.6\n"},
                   {"p.col", "1\nA 0 2.5 2.5 0\n"}};
    for (const auto& [name, content] : changes) files[name] = content;
    // A changed world.txt has just replaced the text that carried the climate keys, so they are
    // appended again.
    if (climate && changes.count("world.txt")) files["world.txt"] += Climate;
    for (const auto& [name, content] : files) dir.write(name, content);
    Outcome o{test_support::playScript(dir, Script), ""};
    // A refused run may have left no raster, arrival times or project file, so nothing is read
    // back.
    if (o.result.status != 0) return o;
    std::istringstream project(dir.read("GeneticsOutput/world_s_1.omp"));
    std::string header;
    // Stops at the first line that is neither empty nor begins with #, and leaves that line out.
    // The test for an empty line comes first because line[0] is looked at only when there is a
    // character to see.
    for (std::string line; std::getline(project, line) && (line.empty() || line[0] == '#');) header += line + "\n";
    // Joined into one text, so a difference in any of the three parts makes the comparison fail.
    o.outputs = dir.read("ascii/density_g40.asc") + dir.read("p_output.txt") + header;
    return o;
}

TEST(NumberForms, EveryReaderReadsADecimalWholeOrRefusesItNamingTheFileTheLineAndTheField) {
    // The rule is about the value as well as the spelling: 4e1 and 40.0 read as 40, while 40.5 has
    // a fraction, 1e30 exceeds an int and 0x28 is refused although it equals 40.
    const std::string integer = "is not a decimal integer within an int";
    const std::string real = "is not a finite decimal number";
    // Expected for frictions, source latitudes, sample coordinates and mutation rates, whereas
    // recombination rates and arrival places are held to the rule above. A message with the wrong
    // one of the two fails, since this text is the longer.
    const std::string single = "is not a finite decimal number within single precision";
    // Builds the whole message for a bad setting, with the line number worked out from the key, so
    // the settings rows need no numbers of their own.
    const auto setting = [](const std::string& key, const std::string& value, const std::string& rule) {
        return "Problem when loading project file: The parameter '" + key + "' of the settings file has the value '" +
               value + "', which " + rule +
               " (line " + std::to_string(settingsLine(key)) + " of 'world.txt')";
    };
    const std::string sources = "1\nC 20 2.5 2.5 0 0 0 0 0 0\n";
    const std::string sourceLine = "Line 2 of the population source file 'square_sources.txt' (source C): ";
    const std::string sampleLine =
        "line 2 of the sample file 's.sam' does not hold a name, a size, a layer, y and x: ";
    const std::string blockLine =
        "Line 4 of the genetic data file 'g.par' is no block line of chromosome 1 (a type, a number of loci of 1 or "
        "more, then rates of recombination and mutation within [0, 1] and the type's values): ";
    const std::string kTable = "1 100\n2 50\n3 128\n4 10\n6 300\n";
    // Map refusals count cells along the rows: with 5 columns, row 2, column 1 is value 6 and row
    // 3, column 3 is value 13. Several hexadecimal forms equal an acceptable number, such as 0x14
    // for 20 or 0x1p-7 for 0.0078125, so it is the notation that is refused and not the size.
    const std::vector<Form> forms = {
        // The settings file.
        {"EndTime 4e1", {{"world.txt", settingsWith("EndTime", "4e1")}}, false, 0, ""},
        {"EndTime 40.0", {{"world.txt", settingsWith("EndTime", "40.0")}}, false, 0, ""},
        {"EndTime +40", {{"world.txt", settingsWith("EndTime", "+40")}}, false, 0, ""},
        {"EndTime 0x28", {{"world.txt", settingsWith("EndTime", "0x28")}}, false, 2,
         setting("EndTime", "0x28", integer)},
        {"EndTime 40.5", {{"world.txt", settingsWith("EndTime", "40.5")}}, false, 2,
         setting("EndTime", "40.5", integer)},
        {"MigrationRate 2e-1", {{"world.txt", settingsWith("MigrationRate", "2e-1")}}, false, 0, ""},
        {"MigrationRate 0x1.999999999999ap-3", {{"world.txt", settingsWith("MigrationRate", "0x1.999999999999ap-3")}},
         false, 2, setting("MigrationRate", "0x1.999999999999ap-3", real)},
        {"GrowthRate .5", {{"world.txt", settingsWith("GrowthRate", ".5")}}, false, 0, ""},
        {"GrowthRate 0.5x", {{"world.txt", settingsWith("GrowthRate", "0.5x")}}, false, 2,
         setting("GrowthRate", "0.5x", real)},
        {"GenerationTime nan", {{"world.txt", settingsWith("GenerationTime", "nan")}}, false, 2,
         setting("GenerationTime", "nan", integer)},
        // The header and the cells of the present map.
        {"ncols 5.0, nrows 5e0", {{"square.asc", grid("ncols 5.0\nnrows 5e0" + Header.substr(15), Present)}}, false,
         0, ""},
        {"xllcorner 0e0, cellsize 1e0", {{"square.asc", grid("ncols 5\nnrows 5\nxllcorner 0e0\nyllcorner 0.0\ncellsize "
                                                            "1e0\nnodata_value -9.999e3\n",
                                                            Present)}},
         false, 0, ""},
        {"ncols 4.5", {{"square.asc", grid("ncols 4.5" + Header.substr(7), Present)}}, false, 3,
         "Line 1 of the vegetation map 'square.asc': its ncols '4.5' " + integer},
        {"nrows 0x5", {{"square.asc", grid("ncols 5\nnrows 0x5" + Header.substr(15), Present)}}, false, 3,
         "Line 2 of the vegetation map 'square.asc': its nrows '0x5' " + integer},
        {"cellsize 1,0", {{"square.asc", grid(Header.substr(0, 40) + "cellsize 1,0\nnodata_value -9999\n", Present)}},
         false, 3, "Line 5 of the vegetation map 'square.asc': its cellsize '1,0' " + real},
        {"cells 5e0 and 5.0", {{"square.asc", presentWithRow("5e0 5.0 +5 5. 50e-1")}}, false, 0, ""},
        {"a cell 5.5", {{"square.asc", presentWithRow("5.5 5 5 5 5")}}, false, 3,
         "Line 8 of the map 'square.asc' of PresVegetationFile: its value 6 (row 2, column 1) '5.5' " + integer},
        {"a cell 0x5", {{"square.asc", presentWithRow("5 5 0x5 5 5")}}, false, 3,
         "Line 8 of the map 'square.asc' of PresVegetationFile: its value 8 (row 2, column 3) '0x5' " + integer},
        // The glacial map and the climate series.
        {"the plain climate", {}, true, 0, ""},
        {"glacial cells 3e0", {{"lgm.asc", grid(Header, {"3e0 3 3 3 -9999", "3 3 3 3 3", "3 3 3 3 3", "3 3 3 3 3",
                                                          "3 3 3 3 3.0"})}},
         true, 0, ""},
        {"a glacial cell 3.5", {{"lgm.asc", grid(Header, {"3 3 3 3 -9999", "3 3 3 3 3", "3 3 3.5 3 3", "3 3 3 3 3",
                                                           "3 3 3 3 3"})}},
         true, 3, "Line 9 of the map 'lgm.asc' of LGMVegetationFile: its value 13 (row 3, column 3) '3.5' " + integer},
        {"Vostok pairs in exponent form", {{"v.txt", "-7e4 -8.0\n-6.66e4 -4e0\n-2000 -2\n0 -0\n"}}, true, 0, ""},
        {"a Vostok value -0x2", {{"v.txt", "-70000 -8\n-66600 -4\n-2000 -0x2\n0 0\n"}}, true, 3,
         "Line 3 of the Vostok file 'v.txt': its value '-0x2' " + real},
        {"a Vostok time -2000.5.5", {{"v.txt", "-70000 -8\n-66600 -4\n-2000.5.5 -2\n0 0\n"}}, true, 3,
         "Line 3 of the Vostok file 'v.txt': its time '-2000.5.5' " + real},
        {"sea levels -1e2", {{"sl.txt", "-7e4 -1e2\n0 -100.0\n"}}, true, 0, ""},
        {"a sea level -100m", {{"sl.txt", "-70000 -100m\n0 -100\n"}}, true, 3,
         "Line 1 of the sea-level file 'sl.txt': its level '-100m' " + real},
        // The conversion-table lists and tables.
        {"a list count 1.0 and generation -0", {{"k_list.txt", "1.0\n-0 k.txt\n"}}, false, 0, ""},
        {"a list generation 0x0", {{"k_list.txt", "1\n0x0 k.txt\n"}}, false, 3,
         "Problem when loading project file: Problems with adding K values in vector: Line 2 of the conversion-table list 'k_list.txt' of Veg2KFile: "
         "its generation '0x0' " + integer},
        {"a friction list count 1.5", {{"f_list.txt", "1.5\n0 f.txt\n"}}, false, 3,
         "Problem when loading project file: Problems with adding F values in vector: Line 1 of the conversion-table list 'f_list.txt' of Veg2FFile: "
         "its number of entries '1.5' " + integer},
        {"a capacity 2e1", {{"k.txt", kTable + "5 2e1\n"}}, false, 0, ""},
        {"a capacity 20.0 of ID 5.0", {{"k.txt", kTable + "5.0 20.0 steppe\n"}}, false, 0, ""},
        {"a capacity 20.5", {{"k.txt", kTable + "5 20.5\n"}}, false, 3,
         "Line 6 of the conversion table 'k.txt': its carrying capacity '20.5' " + integer},
        {"a capacity 0x14", {{"k.txt", kTable + "5 0x14\n"}}, false, 3,
         "Line 6 of the conversion table 'k.txt': its carrying capacity '0x14' " + integer},
        {"an ID 5.5", {{"k.txt", kTable + "5.5 20\n"}}, false, 3,
         "Line 6 of the conversion table 'k.txt': its vegetation ID '5.5' " + integer},
        {"a friction 5e-1", {{"f.txt", "1 0.5 open\n2 0.5 open\n3 0.5 open\n4 0.5 open\n5 5e-1 open\n"}}, false, 0,
         ""},
        {"a friction 0.5x", {{"f.txt", "1 0.5 open\n2 0.5 open\n3 0.5 open\n4 0.5 open\n5 0.5x open\n"}}, false, 3,
         "Line 5 of the conversion table 'f.txt': its friction '0.5x' " + single},
        // The sources.
        {"a source in integral reals", {{"square_sources.txt", "1e0\nC 2e1 25e-1 2.50 0.0 0 -0 0 0e0 0\n"}}, false, 0,
         ""},
        {"a source size 0x14", {{"square_sources.txt", "1\nC 0x14 2.5 2.5 0 0 0 0 0 0\n"}}, false, 5,
         sourceLine + "its initial size '0x14' " + integer},
        {"a source latitude 2.5.0", {{"square_sources.txt", "1\nC 20 2.5.0 2.5 0 0 0 0 0 0\n"}}, false, 5,
         sourceLine + "its latitude '2.5.0' " + single},
        {"a source count 1.5", {{"square_sources.txt", "1.5\nC 20 2.5 2.5 0 0 0 0 0 0\n"}}, false, 5,
         "The population source file 'square_sources.txt' does not begin with a number of sources of 1 or more: its "
         "number of sources '1.5' " + integer},
        // The arrival places.
        {"a place in integral reals", {{"p.col", "1.0\nA 0e0 25e-1 2.5 0.0\n"}}, false, 0, ""},
        {"a place layer 0x0", {{"p.col", "1\nA 0x0 2.5 2.5 0\n"}}, false, 5,
         "Line 2 of the arrival-cell file 'p.col': its layer '0x0' " + integer},
        {"a place easting 2.5x", {{"p.col", "1\nA 0 2.5 2.5x 0\n"}}, false, 5,
         "Line 2 of the arrival-cell file 'p.col': its easting '2.5x' " + real},
        // The samples.
        {"samples in integral reals", {{"s.sam", "2.0\nA 8.0 0e0 2.5e0 25e-1\nB 6e0 -0 0.5 1.5\n"}}, false, 0, ""},
        {"a sample size 8.5", {{"s.sam", "2\nA 8.5 0 2.5 2.5\nB 6 0 0.5 1.5\n"}}, false, 6,
         sampleLine + "its size '8.5' " + integer},
        {"a sample layer 0x0", {{"s.sam", "2\nA 8 0x0 2.5 2.5\nB 6 0 0.5 1.5\n"}}, false, 6,
         sampleLine + "its layer '0x0' " + integer},
        {"a sample x 2.5e", {{"s.sam", "2\nA 8 0 2.5 2.5e\nB 6 0 0.5 1.5\n"}}, false, 6,
         sampleLine + "its x '2.5e' " + single},
        // The genetic data file.
        {"a block in exponent form", {{"g.par", "1.0\n#chromosome\n1e0\nDNA 3e1 1e-3 1.0e-2 6e-1\n"}}, false, 0, ""},
        {"30.0 loci", {{"g.par", "1\n#chromosome\n1\nDNA 30.0 0.001 0.01 0.6\n"}}, false, 0, ""},
        {"30.5 loci", {{"g.par", "1\n#chromosome\n1\nDNA 30.5 0.001 0.01 0.6\n"}}, false, 6,
         blockLine + "its number of loci '30.5' " + integer},
        {"1e30 loci", {{"g.par", "1\n#chromosome\n1\nDNA 1e30 0.001 0.01 0.6\n"}}, false, 6,
         blockLine + "its number of loci '1e30' " + integer},
        {"0.0078125 loci", {{"g.par", "1\n#chromosome\n1\nDNA 0.0078125 0.001 0.01 0.6\n"}}, false, 6,
         blockLine + "its number of loci '0.0078125' " + integer},
        {"a mutation rate 0x1p-7", {{"g.par", "1\n#chromosome\n1\nDNA 30 0.001 0x1p-7 0.6\n"}}, false, 6,
         blockLine + "its mutation rate '0x1p-7' " + single},
        {"a recombination rate 1e-3x", {{"g.par", "1\n#chromosome\n1\nDNA 30 1e-3x 0.01 0.6\n"}}, false, 6,
         blockLine + "its recombination rate '1e-3x' " + real},
        {"1.5 blocks", {{"g.par", "1\n#chromosome\n1.5\nDNA 30 0.001 0.01 0.6\n"}}, false, 6,
         "Line 3 of the genetic data file 'g.par' does not give the number of linkage blocks of chromosome 1: its "
         "number of linkage blocks '1.5' " + integer},
    };
    // Each plain world is run once and serves as the reference for all the forms that read.
    const Outcome plain = play({}, false), plainClimate = play({}, true);
    // Fatal, because a failed reference run has empty outputs and every comparison below would be
    // worthless.
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    ASSERT_EQ(plainClimate.result.status, 0) << plainClimate.result.err;
    // The climate moves the capacities: its series are read.
    ASSERT_NE(plain.outputs, plainClimate.outputs);
    // Each form is checked with EXPECT and named by SCOPED_TRACE, so one failure does not hide
    // those after it.
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const Outcome o = play(f.files, f.climate);
        EXPECT_FALSE(o.result.timedOut);
        if (f.step == 0) {
            EXPECT_EQ(o.result.status, 0) << o.result.err;
            // A form that reads must do so silently: even a warning on standard error fails it.
            EXPECT_EQ(o.result.err, "");
            EXPECT_EQ(o.outputs, (f.climate ? plainClimate : plain).outputs);
        } else {
            EXPECT_EQ(o.result.status, 1) << o.result.out;
            // Searched for as a part of standard error, so other text may surround it, but the
            // step number is included: the right message at the wrong script line still fails.
            EXPECT_NE(o.result.err.find("ERROR line " + std::to_string(f.step) + ": " + f.refusal), std::string::npos)
                << o.result.err;
        }
    }
}

}  // namespace
