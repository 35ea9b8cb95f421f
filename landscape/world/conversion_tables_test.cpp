/*
 * Feeds small hand-written vegetation tables and table lists to ImportExportUtils and World, then
 * checks the return values, stored entries, log lines and exception texts. The single-table tests
 * call a reader directly on a vector indexed by vegetation ID, where -1 marks an entry that was
 * not stored. The list tests put file names into a World's settings and call
 * LoadDynamicConversionTables, which fills the list members and rewrites those settings. A
 * WorldDirectory comes first in each test, because the files are written through it and then read
 * by bare name. Tests of the second layer change the global NumLayers and put it back to 1.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/tarnwick_world.h"
#include "world/world.h"

namespace tarnwick {
namespace {

// One row of a table-driven test. IDs missing from `stored` are not checked, so a row lists those
// whose presence or absence matters.
struct TableCase {
    const char* name;
    std::string content;
    // The reader's return value. False does not mean an untouched table: lines read before the
    // refused one stay stored, as with ID 11 in "a fraction is refused".
    bool result;
    std::vector<std::pair<int, float>> stored;  // ID and value; -1 = no entry
    // An empty text means that the log is not examined, not that it has to be empty.
    std::string logLine;
};

// Each case's content read into a fresh table of "no entry" values.
template <class Value, std::size_t N>
void expectTableCases(const TableCase (&cases)[N],
                      bool (ImportExportUtils::*read)(const my_string&, std::vector<Value>&)) {
    // Each case gets its own directory and table, so neither a log line nor an entry of an earlier
    // case can satisfy a later one.
    for (const TableCase& c : cases) {
        test_support::WorldDirectory dir;
        dir.write("table.txt", c.content);
        ImportExportUtils io;
        // The ID is the index, hence one element more than the largest ID: the case with ID 10000
        // needs table[10000].
        std::vector<Value> table(World::MaxVegetationId + 1, Value(-1));
        EXPECT_EQ((io.*read)("table.txt", table), c.result) << c.name;
        // Both sides have the reader's own type, so the comparison is exact: int for capacities,
        // float for frictions.
        for (auto [id, value] : c.stored) EXPECT_EQ(table[id], Value(value)) << c.name << " " << id;
        if (!c.logLine.empty()) {
            EXPECT_TRUE(test_support::hasLine(dir.logLines(), c.logLine)) << c.name;
        }
    }
}

// Capacities have to be whole, non-negative decimal numbers within an int, though they may be
// written as reals: 2e1 stores 20, while 150.9 is refused. The first refused line stops the
// reading: "11 3", "12 150.9 Forest", "13 4" leaves 3 at ID 11 and nothing at 12 or 13. An ID
// without a value closes the table, and after it only blank or # lines may follow. An ID outside 0
// to 10000 makes the whole read fail.
TEST(ConversionTables, CarryingCapacityLines) {
    // Bad values, bad IDs, empty tables and lines after the end share this one message, so the
    // stored entries have to show where the reading stopped.
    const std::string refusedK =
        "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector";
    const TableCase cases[] = {
        {"a value and a description", "12 150 Forest\n", true, {{12, 150}}, ""},
        {"a value alone", "12 150\n", true, {{12, 150}}, ""},
        {"an integral real is that integer", "12 2e1 Forest\n13 1e3\n14 40.0\n", true, {{12, 20}, {13, 1000}, {14, 40}},
         ""},
        {"a fraction is refused", "11 3\n12 150.9 Forest\n13 4\n", false, {{11, 3}, {12, -1}, {13, -1}}, "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"},
        {"hexadecimal is refused", "12 0x14\n", false, {{12, -1}}, "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"},
        {"a tab after the value", "12 150\tForest\n", true, {{12, 150}}, ""},
        {"blanks and tabs before the value", "12 \t 150 Forest\r\n13 7\r\n", true, {{12, 150}, {13, 7}}, ""},
        {"a negative capacity is refused", "12 -7 x\n", false, {{12, -1}},
         "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"},
        {"a capacity beyond a count is refused", "12 4294967296 x\n", false, {{12, -1}},
         "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"},
        {"no digits", "12 Forest\n", false, {{12, -1}}, "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"},
        {"the ID alone ends the table", "11 4\n12\n\n# end\n", true, {{11, 4}, {12, -1}}, ""},
        {"a line after the ending one is refused", "11 4\n12\n13 5\n", false, {{11, 4}, {12, -1}, {13, -1}},
         refusedK},
        {"a table that ends before a value is refused", "12\n", false, {{12, -1}}, refusedK},
        {"an empty table is refused", "\n\n", false, {}, refusedK},
        {"a line that is no ID is refused", "12 1\nx 2\n13 3\n", false, {{12, 1}, {13, -1}}, "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"},
        {"an ID that is no integer is refused", "12.5 1\n", false, {{12, -1}}, "ImportExportUtils::readConversionTable_for_K() : Problems with adding K values in vector"},
        {"blank lines between", "12 1\n\n\n13 3\n", true, {{12, 1}, {13, 3}}, ""},
        {"the largest ID", "10000 9\n", true, {{10000, 9}}, ""},
        {"an ID above it",
         "12 1\n10001 9\n13 3\n",
         false,
         {{12, 1}, {13, -1}},
         "ImportExportUtils::readConversionTable_for_K() : ERROR: one of the vegetation ID is greater than 10000"},
        {"a negative ID",
         "-1 9\n",
         false,
         {},
         "ImportExportUtils::readConversionTable_for_K() : ERROR: one of the vegetation ID is less than 0"},
    };
    // The member pointer fixes Value as int, so the "no entry" mark is the integer -1.
    expectTableCases(cases, &ImportExportUtils::readConversionTable_for_K);
}

TEST(ConversionTables, FrictionLines) {
    const std::string refusedF =
        "ImportExportUtils::readConversionTable_for_F() : Problems with adding F values in vector";
    // The value has to be consumed whole and fit a float: 0.5x leaves an x over, and 1e39 lies
    // above the largest float, about 3.4e38.
    const TableCase cases[] = {
        {"a value and a description", "12 0.5 steppe\n", true, {{12, 0.5f}}, ""},
        {"no description ends the table unstored", "11 0.1 x\n12 0.5\n\n", true, {{11, 0.1f}, {12, -1}}, ""},
        {"a line after the ending one is refused", "11 0.1 x\n12 0.5\n13 0.7 y\n", false,
         {{11, 0.1f}, {12, -1}, {13, -1}}, refusedF},
        {"blanks after the value are no description", "11 0.1 x\n12 0.5  \n", true, {{11, 0.1f}, {12, -1}}, ""},
        {"a table that ends before a value is refused", "12 0.5\n", false, {{12, -1}}, refusedF},
        {"a table of IDs outside only is refused", "10001 0.5 a\n", false, {}, refusedF},
        {"a value that does not read is refused", "11 0.2 z\n12 x y\n13 0.7 y\n", false,
         {{11, 0.2f}, {12, -1}, {13, -1}}, "ImportExportUtils::readConversionTable_for_F() : Problems with adding F values in vector"},
        {"a value read only in part is refused", "12 0.5x y\n", false, {{12, -1}}, "ImportExportUtils::readConversionTable_for_F() : Problems with adding F values in vector"},
        {"a value beyond single precision is refused", "12 1e39 y\n", false, {{12, -1}}, "ImportExportUtils::readConversionTable_for_F() : Problems with adding F values in vector"},
        {"a value in exponent form", "12 5e-1 y\n", true, {{12, 0.5f}}, ""},
        {"an ID above 10000 is skipped",
         "10001 0.5 a\n12 0.5 b\n",
         true,
         {{12, 0.5f}},
         "ImportExportUtils::readConversionTable_for_F() : WARNING: one of the vegetation ID is greater than 10000"},
        {"a negative ID is skipped",
         "-3 0.5 a\n12 0.5 b\n",
         true,
         {{12, 0.5f}},
         "ImportExportUtils::readConversionTable_for_F() : WARNING: one of the vegetation ID is less than 0"},
    };
    // Here Value is float, and the expected 0.5 has an exact binary form.
    expectTableCases(cases, &ImportExportUtils::readConversionTable_for_F);
}

// A line holds an ID and four rates. The line of ID 3 has just three, which closes the table
// without storing them, yet the read succeeds because earlier lines were stored.
TEST(ConversionTables, MigrationLinesAndAReadOverAnother) {
    test_support::WorldDirectory dir;
    // The ID beyond the range stands between two good lines, so its warning has to come without
    // failing the read.
    dir.write("m.txt", "1 0.1 0.2 0.3 0.4 plain\n10001 1 1 1 1 far\n2 0.5 0.6 0.7 0.8 hills\n3 0.1 0.1 0.1\n");
    dir.write("m2.txt", "2 0.9 0.9 0.9 0.9 new\n");
    ImportExportUtils io;
    std::vector<std::array<float, 4>> table(World::MaxVegetationId + 1, {-1, -1, -1, -1});
    EXPECT_TRUE(io.readConversionTable_for_m("m.txt", table));
    // Compared without tolerance: the text 0.1 has to become the same float as the literal 0.1f.
    EXPECT_EQ(table[1], (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(table[3], (std::array<float, 4>{-1, -1, -1, -1}));  // three values end the table
    EXPECT_TRUE(test_support::hasLine(
        dir.logLines(),
        "ImportExportUtils::readConversionTable_for_m() : WARNING: one of the vegetation ID is greater than 10000"));
    // The second read goes into the same vector. It replaces the rates of ID 2 and leaves those of
    // ID 1, so a reader must not clear the table first.
    EXPECT_TRUE(io.readConversionTable_for_m("m2.txt", table));
    EXPECT_EQ(table[2], (std::array<float, 4>{0.9f, 0.9f, 0.9f, 0.9f}));
    EXPECT_EQ(table[1], (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));  // kept
}

// A missing file gives false and a log line rather than an exception. One-element tables are
// enough, since there is no ID to store.
TEST(ConversionTables, FilesThatCannotBeOpened) {
    test_support::WorldDirectory dir;
    ImportExportUtils io;
    std::vector<int> k(1);
    std::vector<float> f(1);
    std::vector<std::array<float, 4>> m(1);
    EXPECT_FALSE(io.readConversionTable_for_K("none.txt", k));
    EXPECT_FALSE(io.readConversionTable_for_F("none.txt", f));
    EXPECT_FALSE(io.readConversionTable_for_m("none.txt", m));
    // The whole log is compared, so the three messages must come in call order with nothing else
    // between them.
    EXPECT_EQ(dir.logLines(),
              (std::vector<std::string>{
                  "ImportExportUtils::readConversionTable_for_K() : Cannot read the conversion Table for K",
                  "ImportExportUtils::readConversionTable_for_F() : Cannot read one of the conversion Tables",
                  "ImportExportUtils::readConversionTable_for_m() : Cannot read one of the conversion Tables"}));
}

// A list starts with its number of entries, followed by lines of a generation and a table's file
// name.
TEST(ConversionLists, EntriesAndTheirFileNames) {
    test_support::WorldDirectory dir;
    // The name ends at a blank or carriage return, not at a tab; the rest
    // of the line is ignored; a line that ends after its generation names
    // nothing.
    dir.write("k_list.txt", "3\n0 first.txt is the present\r\n10\tmy\tsecond.txt\n25\n");
    dir.write("f_list.txt", "1\n7 f.txt\n");
    World world;
    // Settings are filled in directly, without a settings file. Veg2mFile is left out on purpose:
    // an absent list is accepted and counts 0 entries.
    world.Settings.mapParameter["Veg2KFile"] = "k_list.txt";
    world.Settings.mapParameter["Veg2FFile"] = "f_list.txt";
    EXPECT_TRUE(world.LoadDynamicConversionTables());
    EXPECT_EQ(world.NumVeg2KEntries, 3);
    EXPECT_EQ(world.Veg2KGenerations[0], 0);
    EXPECT_EQ(world.Veg2KGenerations[1], 10);
    EXPECT_EQ(world.Veg2KGenerations[2], 25);
    EXPECT_EQ(world.Veg2KFiles[0], "first.txt");
    EXPECT_EQ(world.Veg2KFiles[1], "my\tsecond.txt");
    // The line "25" still counts as the third entry, with its generation kept and its name empty.
    EXPECT_EQ(world.Veg2KFiles[2], "");
    EXPECT_EQ(world.NumVeg2FEntries, 1);
    EXPECT_EQ(world.NumVeg2mEntries, 0);
    // Each setting names its list's first table now.
    EXPECT_EQ(world.Settings.getParameter("Veg2KFile", true), "first.txt");
    EXPECT_EQ(world.Settings.getParameter("Veg2FFile", true), "f.txt");
    EXPECT_FALSE(world.Settings.parameterExists("Veg2mFile"));
}

// NumLayers is global and decides whether the _P2 lists are read. It has to be back at 1 before
// the last load, which relies on a single layer.
TEST(ConversionLists, TheSecondLayerHasListsOfItsOwn) {
    test_support::WorldDirectory dir;
    dir.write("k_list.txt", "1\n0 k.txt\n");
    dir.write("k2_list.txt", "2\n0 k2.txt\n4 k3.txt\n");
    World world;
    world.Settings.mapParameter["Veg2KFile"] = "k_list.txt";
    world.Settings.mapParameter["Veg2K_P2_File"] = "k2_list.txt";
    NumLayers = 2;
    // The helper catches what loading throws, so the reset of NumLayers below is reached even when
    // the load fails.
    std::string thrown = test_support::thrownTarnwickMessage([&] { world.LoadDynamicConversionTables(); });
    NumLayers = 1;
    EXPECT_EQ(thrown, "<no error>");
    EXPECT_EQ(world.NumVeg2KEntries_P2, 2);
    EXPECT_EQ(world.Veg2KFiles_P2[1], "k3.txt");
    EXPECT_EQ(world.Settings.getParameter("Veg2K_P2_File", true), "k2.txt");
    // Without the second layer its lists are not read.
    world.Settings.mapParameter["Veg2KFile"] = "k_list.txt";
    // No such file exists, so a successful load proves that the list was left alone. The first
    // layer's setting had to be restored as well, because the earlier load replaced it with k.txt.
    world.Settings.mapParameter["Veg2K_P2_File"] = "none.txt";
    EXPECT_TRUE(world.LoadDynamicConversionTables());
}

// Lists that cannot be used end in an exception whose text names the kind of table, the layer and,
// for bad content, the file, setting and mostly the line.
TEST(ConversionLists, ListsThatDoNotRead) {
    struct Case {
        // The setting that is pointed at the broken list; it may replace one of the two valid K
        // lists.
        const char* setting;
        std::string content;  // "" for no file
        std::string thrown;
        // The list's path: a folder reads as empty, a device never ends.
        std::string path = "list.txt";
    };
    // The list announces 201 entries and really holds 201 with rising generations 0 to 200, so the
    // limit of 200 is the one rule it breaks.
    std::string tooLong = "201\n";
    for (int g = 0; g < 201; ++g) tooLong += std::to_string(g) + " t.txt\n";
    // Counts may be written as integral reals, so 2.0 passes as 2 and fails later, when just one
    // entry follows. Generations have to rise strictly: a second 0 is refused like a step from 3
    // down to 1.
    const Case cases[] = {
        {"Veg2mFile", "",
         "Unable to open the dynamic conversion table Veg2m file 'list.txt'. Check its name in the settings "
         "file and retry."},
        {"Veg2F_P2_File", "",
         "Unable to open the dynamic conversion table Veg2F file 'list.txt' for P2. Check its name in the "
         "settings file and retry."},
        {"Veg2K_P2_File", "x\n",
         "Problems with adding K values in vector P2: Line 1 of the conversion-table list 'list.txt' of Veg2K_P2_File: "
         "its number of entries 'x' is not a decimal integer within an int"},
        {"Veg2m_P2_File", "-1\n",
         "Problems with adding m values in vector for P2: Line 1 of the conversion-table list 'list.txt' of "
         "Veg2m_P2_File: its number of entries '-1' is not between 0 and 200"},
        {"Veg2FFile", tooLong,
         "Problems with adding F values in vector: Line 1 of the conversion-table list 'list.txt' of Veg2FFile: its "
         "number of entries '201' is not between 0 and 200"},
        {"Veg2KFile", "2\n0 a.txt\n0x10 b.txt\n",
         "Problems with adding K values in vector: Line 3 of the conversion-table list 'list.txt' of Veg2KFile: its "
         "generation '0x10' is not a decimal integer within an int"},
        {"Veg2FFile", "2.0\n\n0 a.txt\n",
         "Problems with adding F values in vector: The conversion-table list 'list.txt' of Veg2FFile announces 2 "
         "entries and holds 1"},
        {"Veg2KFile", "", "Unable to open the dynamic conversion table Veg2K file '/dev/zero'. Check its name in the "
         "settings file and retry.", "/dev/zero"},
        {"Veg2FFile", "", "Unable to open the dynamic conversion table Veg2F file '.'. Check its name in the "
         "settings file and retry.", "."},
        {"Veg2mFile", "2\n0 a.txt\n0 b.txt\n",
         "Error: the generations in the corresponding table for m are not in an increasing order! Line 3 of the "
         "conversion-table list 'list.txt' of Veg2mFile: its generation 0 is not above the 0 of line 2"},
        {"Veg2F_P2_File", "2\n3 a.txt\n1 b.txt\n",
         "Error: the generations in the corresponding table for F of P2 are not in an increasing order! Line 3 of "
         "the conversion-table list 'list.txt' of Veg2F_P2_File: its generation 1 is not above the 3 of line 2"},
    };
    for (const Case& c : cases) {
        test_support::WorldDirectory dir;
        // Both layers start with a valid K list, so the list under test is the one that can make
        // the load fail.
        dir.write("k_list.txt", "1\n0 k.txt\n");
        if (!c.content.empty()) dir.write("list.txt", c.content);
        World world;
        world.Settings.mapParameter["Veg2KFile"] = "k_list.txt";
        world.Settings.mapParameter["Veg2K_P2_File"] = "k_list.txt";
        world.Settings.mapParameter[c.setting] = c.path.c_str();
        // With two layers the _P2 settings are read too, which lets one loop cover both layers.
        NumLayers = 2;
        // A non-fatal check on purpose: a fatal one would leave the test before NumLayers is reset
        // and disturb later tests.
        EXPECT_EQ(test_support::thrownTarnwickMessage([&] { world.LoadDynamicConversionTables(); }), c.thrown)
            << c.setting;
        NumLayers = 1;
    }
}

}  // namespace
}  // namespace tarnwick
