/*
 * Tests the map readers against small ASCII grids, most of them written into a test directory and
 * read back through the settings that name them. One table-driven test runs a single reader on one
 * second map and compares its result, its log and its message boxes with the expected row. Two
 * tests build a world from a settings file and check which cell each value reaches, and the last
 * one feeds headers to TGridHeader from strings. The global NoDataValue is shared state that
 * header reads overwrite, so what it holds afterwards depends on which map was read last.
 */
#include "world/import_export_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/tarnwick_world.h"
#include "world/cell.h"
#include "world/exception.h"

namespace tarnwick {
namespace {

using Reader = bool (ImportExportUtils::*)(CellGrid&, TSettings&);

// The defaults give the header of first.asc, so a map built with them agrees with the first map,
// and a case overrides only the field it wants to differ. The arguments are strings rather than
// numbers so that a case can also pass text such as '3.5', '0x10' or '1e999'.
std::string header(const std::string& ncols = "3", const std::string& nrows = "2", const std::string& x = "0",
                   const std::string& y = "0", const std::string& size = "0.008333333333333",
                   const std::string& nodata = "-9999") {
    return "ncols " + ncols + "\nnrows " + nrows + "\nxllcorner " + x + "\nyllcorner " + y + "\ncellsize " + size +
           "\nnodata_value " + nodata + "\n";
}

const std::string Values = "1 2 3\n4 5 6\n";
// The box of a map reader, naming the map and its setting.
std::string headerBox(const std::string& setting) {
    // For a header that reads but disagrees with the first map's; the log line says which field
    // differs. A header line that cannot be read gets headerLineBox instead.
    return "The header of the map 'map.asc' of " + setting +
           " does not read, or its grid differs from the first map's (see the log pelterra2_win.log)";
}
std::string openBox(const std::string& setting) { return "The map 'map.asc' of " + setting + " cannot be opened"; }
// Values, rows and columns count from 1 in reading order: in a map three columns wide, value 6 is
// row 2, column 3. The 3 x 2 is fixed, so this text suits only maps with the default size.
std::string valueBox(const std::string& setting, int value, int row, int column) {
    return "The map 'map.asc' of " + setting + " ends before its value " + std::to_string(value) + " (row " +
           std::to_string(row) + ", column " + std::to_string(column) + ") of the 3 x 2 its header announces";
}
// The rule concerns the number, not its spelling: '3.0', '2e0' and '5e0' pass as integers in the
// cases below, while '5.5', '3.5' and '0x10' are refused.
const std::string IntegerRule = "a decimal integer within an int";
// The rule for altitude and roughness values. 1e39 breaks it, since the largest float is about
// 3.4e38, although a double could hold it.
const std::string FloatRule = "a finite decimal number within single precision";
// The rule for the corner coordinates, which are held to double range: 1e999 exceeds it, as the
// largest double is about 1.8e308.
const std::string RealRule = "a finite decimal number";
// A value of the map that does not read whole, on line 8 (the second row).
std::string unreadBox(const std::string& setting, int value, int column, const std::string& text,
                      const std::string& rule) {
    return "Line 8 of the map 'map.asc' of " + setting + ": its value " + std::to_string(value) + " (row 2, column " +
           std::to_string(column) + ") '" + text + "' is not " + rule;
}
// A header line that does not read whole.
std::string headerLineBox(const std::string& setting, int line, const std::string& refusal) {
    // The refusal text is passed in because the same words are expected in the log line built by
    // headerLog; only the text around them differs.
    return "Line " + std::to_string(line) + " of the map 'map.asc' of " + setting + ": " + refusal;
}
std::string headerLog(int line, const std::string& refusal) {
    return "      ERROR: line " + std::to_string(line) + " of a map header: " + refusal;
}

const std::string Known =
    "is none of ncols, nrows, xllcorner or xllcenter, yllcorner or yllcenter, cellsize and nodata_value";
// The keyword is one letter short of 'cellsize', so a near miss is refused rather than accepted as
// a prefix.
const std::string UnknownCellsize = "its keyword 'cellsiz' " + Known;
// Expected when a header has only five lines: the sixth line read is then the row '1 2 3', and its
// first word is taken for a keyword.
const std::string UnknownOne = "its keyword '1' " + Known;

// One row of the table: a reader, the setting that names its map, and what must come out. An empty
// logLine or box means that nothing at all may be logged or shown, not that the check is skipped.
// The content pointer does not own its text, so the string behind it must outlive the row.
struct BadMap {
    const char* name;
    Reader reader;
    const char* setting;
    const char* content;  // null: no such file
    std::string result;   // "true", "false" or the exception's text
    std::string logLine;  // the one line logged, or ""
    std::string box;      // the text of the one box shown, or ""
};

TEST(BadMaps, EachReaderReactsAsItsRowSays) {
    const std::string h = header();
    const std::string cases_content[] = {
        header("4") + Values,
        header("3", "3") + Values,
        header("3", "2", "0.5") + Values,
        header("3", "2", "0", "-1") + Values,
        header("3", "2", "0", "0", "0.008333333333334") + Values,
        "ncols\t3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 0.008333333333333\nnodata_value -9999\n" + Values,
        h + "1 2 3\n4 5\n",
        h + "1 2 3\n4 x 6\n",
        h + "1 2 3\n4 5.5 6\n",
        header("3", "2", "0", "0", "0.008333333333333", "-1") + "7 7 7 \n 7 7 7\n",
        header("3.5") + Values,
        header("3", "2", "0", "0", "0.008333333333333", "0x10") + Values,
        header("3", "2", "0", "1e999") + Values,
        h + "1 2 3\n4 0x5 6\n",
        h + "1 2 3\n4 1e39 6\n",
        header("3.0", "2e0", "0", "0", "8.333333333333e-3", "-9.999e3") + "1 2 3\n4 5e0 6.0\n",
        "NROWS 2\nyllcorner 0\nNcols 3\nnodata_value -1\nxllcorner 0\ncellsize 0.008333333333333\n" + Values,
        "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsiz 0.008333333333333\nnodata_value -9999\n" + Values,
        "ncols 3\nnrows 2\nxllcorner 0\nxllcenter 0\ncellsize 0.008333333333333\nnodata_value -9999\n" + Values,
        "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 0.008333333333333\n1 2 3\n" + Values,
        h + "1 2 3\n4 5 6 7\n",
        h + "1 2 3\n4 5 6\n\n0\n",
    };
    // A header that differs gives false and a box even for the altitude reader and the m-map
    // reader, which throw once the values themselves are at fault. Rows that expect an exception
    // text leave log and box empty, because the exception carries the whole message. The cell size
    // must match to the last decimal: 0.008333333333334 is refused against 0.008333333333333,
    // while 8.333333333333e-3 is the same number and passes. A nodata value of -1 against -9999 is
    // no difference.
    const BadMap cases[] = {
        {"columns differ", &ImportExportUtils::readPresentVegetation, "PresVegetationFile", cases_content[0].c_str(),
         "false", "      ERROR: the number of columns is not equal among all input maps}", headerBox("PresVegetationFile")},
        {"rows differ", &ImportExportUtils::readLGMVegetation, "LGMVegetationFile", cases_content[1].c_str(),
         "false", "      ERROR: the number of rows is not equal among all input maps}", headerBox("LGMVegetationFile")},
        {"lower left x differs", &ImportExportUtils::readAltitudeTopo, "AltitudeTopoFile",
         cases_content[2].c_str(), "false",
         "      ERROR: the lower left x coordinate is not equal among all input maps}", headerBox("AltitudeTopoFile")},
        {"lower left y differs", &ImportExportUtils::readHydro, "HydroFile", cases_content[3].c_str(), "false",
         "      ERROR: the lower left y coordinate is not equal among all input maps}", headerBox("HydroFile")},
        {"cell size off in the last decimal", &ImportExportUtils::readMMap, "mMapFile", cases_content[4].c_str(),
         "false", "      ERROR: the cell size is not equal among all input maps}", headerBox("mMapFile")},
        {"a tab after a keyword reads as a blank", &ImportExportUtils::readRoughnessTopo, "RoughnessTopoFile",
         cases_content[5].c_str(), "true", "", ""},
        {"keywords in another order and letter case", &ImportExportUtils::readLGMVegetation, "LGMVegetationFile",
         cases_content[16].c_str(), "true", "", ""},
        {"an unknown keyword", &ImportExportUtils::readHydro, "HydroFile", cases_content[17].c_str(), "false",
         headerLog(5, UnknownCellsize), headerLineBox("HydroFile", 5, UnknownCellsize)},
        {"a corner given twice", &ImportExportUtils::readPresentVegetation, "PresVegetationFile",
         cases_content[18].c_str(), "false", headerLog(4, "its keyword 'xllcenter' gives what line 3 gave already"),
         headerLineBox("PresVegetationFile", 4, "its keyword 'xllcenter' gives what line 3 gave already")},
        {"a header of five lines", &ImportExportUtils::readPresentVegetation, "PresVegetationFile",
         cases_content[19].c_str(), "false", headerLog(6, UnknownOne),
         headerLineBox("PresVegetationFile", 6, UnknownOne)},
        {"a value beyond the grid", &ImportExportUtils::readPresentVegetation, "PresVegetationFile",
         cases_content[20].c_str(), "false",
         " ERROR: {ImportExportUtils::readPresentVegetation(...)} [unable to read Present Vegetation file",
         "Line 8 of the map 'map.asc' of PresVegetationFile: its value '7' lies beyond the 3 x 2 values its header "
         "announces"},
        {"a value beyond the grid after a blank line", &ImportExportUtils::readAltitudeTopo, "AltitudeTopoFile",
         cases_content[21].c_str(),
         "Cannot read the altitude topo file: Line 10 of the map 'map.asc' of AltitudeTopoFile: its value '0' lies "
         "beyond the 3 x 2 values its header announces",
         "", ""},
        {"a column count with a fraction", &ImportExportUtils::readLGMVegetation, "LGMVegetationFile",
         cases_content[10].c_str(), "false", headerLog(1, "its ncols '3.5' is not " + IntegerRule),
         headerLineBox("LGMVegetationFile", 1, "its ncols '3.5' is not " + IntegerRule)},
        {"a hexadecimal nodata value", &ImportExportUtils::readHydro, "HydroFile", cases_content[11].c_str(),
         "false", headerLog(6, "its nodata_value '0x10' is not " + IntegerRule),
         headerLineBox("HydroFile", 6, "its nodata_value '0x10' is not " + IntegerRule)},
        {"a corner beyond a double", &ImportExportUtils::readPresentVegetation, "PresVegetationFile",
         cases_content[12].c_str(), "false", headerLog(4, "its yllcorner '1e999' is not " + RealRule),
         headerLineBox("PresVegetationFile", 4, "its yllcorner '1e999' is not " + RealRule)},
        {"a hexadecimal value", &ImportExportUtils::readPresentVegetation, "PresVegetationFile",
         cases_content[13].c_str(), "false",
         " ERROR: {ImportExportUtils::readPresentVegetation(...)} [unable to read Present Vegetation file",
         unreadBox("PresVegetationFile", 5, 2, "0x5", IntegerRule)},
        {"an altitude beyond single precision", &ImportExportUtils::readAltitudeTopo, "AltitudeTopoFile",
         cases_content[14].c_str(), "Cannot read the altitude topo file: " + unreadBox("AltitudeTopoFile", 5, 2, "1e39", FloatRule),
         "", ""},
        {"integral reals in the header and the cells", &ImportExportUtils::readLGMVegetation, "LGMVegetationFile",
         cases_content[15].c_str(), "true", "", ""},
        {"missing altitude map", &ImportExportUtils::readAltitudeTopo, "AltitudeTopoFile", nullptr,
         "Cannot read the altitude topo file 'map.asc'", "", ""},
        {"missing roughness map", &ImportExportUtils::readRoughnessTopo, "RoughnessTopoFile", nullptr,
         "Cannot read the RoughnessTopoFile 'map.asc'", "", ""},
        {"missing m-map", &ImportExportUtils::readMMap, "mMapFile", nullptr,
         "Cannot read the m_MapFile 'map.asc'", "", ""},
        {"missing present map", &ImportExportUtils::readPresentVegetation, "PresVegetationFile", nullptr, "false",
         "", openBox("PresVegetationFile")},
        {"missing LGM map", &ImportExportUtils::readLGMVegetation, "LGMVegetationFile", nullptr, "false",
         "ImportExportUtils::readLGMVegetation() : Cannot read the LGMveg file", openBox("LGMVegetationFile")},
        {"missing hydrology map", &ImportExportUtils::readHydro, "HydroFile", nullptr, "false",
         "ImportExportUtils::readHydro() : Cannot read the Hydro file", openBox("HydroFile")},
        {"short present map", &ImportExportUtils::readPresentVegetation, "PresVegetationFile",
         cases_content[6].c_str(), "false",
         " ERROR: {ImportExportUtils::readPresentVegetation(...)} [unable to read Present Vegetation file", valueBox("PresVegetationFile", 6, 2, 3)},
        {"unreadable LGM value", &ImportExportUtils::readLGMVegetation, "LGMVegetationFile",
         cases_content[7].c_str(), "false",
         " ERROR: {ImportExportUtils::readLGMVegetation(...)} [unable to read LGM vegetation file",
         unreadBox("LGMVegetationFile", 5, 2, "x", IntegerRule)},
        {"short hydrology map", &ImportExportUtils::readHydro, "HydroFile", cases_content[6].c_str(), "false",
         " ERROR: {ImportExportUtils::readHydro(...)} [unable to read Hydro file]", valueBox("HydroFile", 6, 2, 3)},
        {"short altitude map", &ImportExportUtils::readAltitudeTopo, "AltitudeTopoFile", cases_content[6].c_str(),
         "Cannot read the altitude topo file: " + valueBox("AltitudeTopoFile", 6, 2, 3), "", ""},
        {"unreadable roughness value", &ImportExportUtils::readRoughnessTopo, "RoughnessTopoFile",
         cases_content[7].c_str(), "Cannot read the RoughnessTopoFile: " + unreadBox("RoughnessTopoFile", 5, 2, "x", FloatRule),
         "", ""},
        {"a real in an integer map", &ImportExportUtils::readMMap, "mMapFile", cases_content[8].c_str(),
         "Cannot read the m_MapFile: " + unreadBox("mMapFile", 5, 2, "5.5", IntegerRule), "", ""},
        {"another nodata value is no difference", &ImportExportUtils::readLGMVegetation, "LGMVegetationFile",
         cases_content[9].c_str(), "true", "", ""},
    };
    // Each row gets its own directory, observer and world, so boxes, settings and cells of one row
    // cannot leak into the next.
    for (const BadMap& c : cases) {
        test_support::WorldDirectory dir;
        dir.write("first.asc", h + Values);
        // A null content writes no file, which is how the missing-map rows make the open fail.
        if (c.content) dir.write("map.asc", c.content);
        test_support::RecordingObserver window;
        World world(&window);
        world.Settings.mapParameter["RealBPTime"] = "0";
        world.Settings.mapParameter["PresVegetationFile"] = "first.asc";
        std::ifstream first("first.asc");
        // This header stands for the first map; the reader under test compares its own map's
        // header with it.
        ASSERT_TRUE(world.Settings.gridHeader.readGridHeader(first, true));
        world.NumRows = 2;
        world.NumCols = 3;
        ASSERT_TRUE(world.AllocateCells());
        // Set only after the grid exists, because for the present vegetation rows it replaces
        // first.asc, named above under the same setting.
        world.Settings.mapParameter[c.setting] = "map.asc";
        // Counts what the setup has logged, so that only lines added by the reader are compared
        // below.
        const std::size_t before = dir.logLines().size();

        std::string result;
        try {
            // The reader is a pointer to member, called on the world's own IOUtils. Its bool
            // becomes text so that one string can hold either a return value or an exception
            // message.
            result = (world.IOUtils.*c.reader)(world.WorldMatrix, world.Settings) ? "true" : "false";
        } catch (const TException& e) {
            result = e.getMessage().c_str();
        }
        EXPECT_EQ(result, c.result) << c.name;
        std::vector<std::string> lines = dir.logLines();
        lines.erase(lines.begin(), lines.begin() + before);
        // Compares whole lists, so an additional log line fails the row as much as a missing or
        // different one.
        EXPECT_EQ(lines, c.logLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logLine})
            << c.name;
        EXPECT_EQ(window.calls, c.box.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{"messageBox [ERROR: reading input maps] " + c.box})
            << c.name;
    }
}

TEST(MapReaders, ValuesGoIntoTheirFields) {
    test_support::WorldDirectory dir;
    dir.write("veg.asc", test_support::asciiGrid({"1 2", "3 4"}, -9999));
    dir.write("alt.asc", test_support::asciiGrid({"1.5 -2.25", "3e2 4"}, -9999));
    dir.write("rough.asc", test_support::asciiGrid({"0.5 0.25", "0.125 1"}, -9999));
    dir.write("lgm.asc", test_support::asciiGrid({"11 12", "13 14"}, -9999));
    // This map declares -1 as nodata, unlike the others with -9999, so only the 5 in the first
    // row, second column counts as a river cell.
    dir.write("hydro.asc", test_support::asciiGrid({"-1 5", "-1 -1"}, -1));
    dir.write("s.txt", test_support::worldSettings("veg.asc", 1,
                                              "AltitudeTopoFile=alt.asc\nRoughnessTopoFile=rough.asc\n"
                                              "LGMVegetationFile=lgm.asc\nHydroFile=hydro.asc\nmMapFile=mmap.asc\n"));
    // Values need not follow the rows.
    dir.write("mmap.asc", "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n21\n22 23\t24 "
                          "\n\n");
    World world;
    ASSERT_TRUE(test_support::buildUpToNeighbours(world, "s.txt"));
    // WorldMatrix takes row, then column, with row 0 as the first line of the map: a holds the
    // first value of each map and d the fourth.
    cell& a = *world.WorldMatrix(0, 0);
    cell& d = *world.WorldMatrix(1, 1);
    EXPECT_EQ(a.presentVegetation, 1);
    EXPECT_EQ(d.presentVegetation, 4);
    EXPECT_EQ(a.altitude, 1.5f);
    // The map writes this value as 3e2, so exponent notation must read as 300.
    EXPECT_EQ(world.WorldMatrix(1, 0)->altitude, 300.0f);
    EXPECT_EQ(world.WorldMatrix(0, 1)->roughness, 0.25f);
    EXPECT_EQ(d.lgmVegetation, 14);
    // In the m-map file 21 stands alone on its line and the other three share the next, so the
    // cells fill in reading order whatever the line breaks, and d still gets 24.
    EXPECT_EQ(a.mMapId, 21);
    EXPECT_EQ(d.mMapId, 24);
    EXPECT_EQ(world.WorldMatrix(0, 1)->hydro, 1);
    // hydro is 1 or 0, so a zero sum means that none of the three cells holding -1 was marked.
    EXPECT_EQ(a.hydro + d.hydro + world.WorldMatrix(1, 0)->hydro, 0);
    EXPECT_EQ(NoDataValue, -9999);  // the m-map is read last
    // The hydrology map's own nodata value survives here although the global has since moved on to
    // -9999. Testing a hydro value against the global after later maps are read would therefore
    // use the wrong number.
    EXPECT_EQ(world.IOUtils.noData.hydro, -1);
}

TEST(MapReaders, AHydrologyMapOfNodataOnlyMarksNoRiver) {
    test_support::WorldDirectory dir;
    dir.write("veg.asc", test_support::asciiGrid({"1 2", "3 4"}, -9999));
    // The nodata value is 0 here, so zeros must be recognised by the declared value and not by a
    // fixed -9999.
    dir.write("hydro.asc", test_support::asciiGrid({"0 0", "0 0"}, 0));
    dir.write("s.txt", test_support::worldSettings("veg.asc", 1, "HydroFile=hydro.asc\n"));
    World world;
    ASSERT_TRUE(test_support::buildUpToNeighbours(world, "s.txt"));
    for (cell* c : world.UsableCells) EXPECT_EQ(c->hydro, 0);
    // The hydrology header was read after the vegetation header with its -9999, and it leaves its
    // 0 in the global.
    EXPECT_EQ(NoDataValue, 0);
}

TEST(GridHeader, KeywordsAreKnownByTheirNamesAndACentreIsHalfACellIn) {
    // Covers capital letters, words after the value, a carriage return before the line end, and a
    // tab with a blank between keyword and value; none of these may change the numbers read.
    std::istringstream in(
        "NCOLS 7 trailing words\r\nnrows\t 5\nxllcorner 1.5\nyllcorner -2\ncellsize 0.5\nnodata_value -1\n");
    TGridHeader h;
    // Set beforehand so that the -1 expected below can only come from this header and not from an
    // earlier test.
    NoDataValue = -9999;
    ASSERT_TRUE(h.readGridHeader(in, true));
    EXPECT_EQ(h.ncols, 7);
    EXPECT_EQ(h.nrows, 5);
    EXPECT_EQ(h.xllcorner, 1.5);
    EXPECT_EQ(h.yllcorner, -2);
    EXPECT_EQ(h.cellsize, 0.5);
    // The upper bounds are derived from corner, count and cell size: 1.5 + 7 * 0.5 = 5.0 here, and
    // -2 + 5 * 0.5 = 0.5 for ymax.
    EXPECT_EQ(h.xmax, 5.0);
    EXPECT_EQ(h.ymax, 0.5);
    EXPECT_EQ(NoDataValue, -1);
    // The centre of the lower-left cell, the cell size after it.
    std::istringstream centred("yllcenter -1.75\nXLLCENTER 1.75\nnodata_value -9999\nnrows 5\nncols 7\ncellsize 0.5\n");
    TGridHeader c;
    ASSERT_TRUE(c.readGridHeader(centred, true));
    // A centre lies half a cell inside the corner: 1.75 - 0.25 = 1.5, and -1.75 - 0.25 = -2 below.
    // The cell size is the last line of this header, so the shift cannot be made while the centre
    // lines are being read.
    EXPECT_EQ(c.xllcorner, 1.5);
    EXPECT_EQ(c.yllcorner, -2);
    EXPECT_EQ(c.xmax, 5.0);
    EXPECT_EQ(c.ymax, 0.5);
    EXPECT_EQ(NoDataValue, -9999);
    std::istringstream failed("ncols 3\n");
    // Puts the stream in a failed state before the read, as after an unsuccessful open, so the
    // text in it is never reached.
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(h.readGridHeader(failed, false));
    // Both lines are valid, yet the header ends before the corners, cell size and nodata value,
    // and so must be refused.
    std::istringstream shortHeader("ncols 7\nnrows 5\n");
    EXPECT_FALSE(h.readGridHeader(shortHeader, true));
}

}  // namespace
}  // namespace tarnwick
