/*
 * Checks how the lines of a settings file become a table of text, how the getters turn that text
 * into a string, an int or a real, and what a read does to the layer counts, the lattice switch
 * and the two kernels. Most tests write a small file through a WorldDirectory, read it by its bare
 * name and compare a value or the exact text of the exception. NumLayers, PreviousNumLayers and
 * UseEfficientLattice are globals that outlive a test, so a test that compares them first sets
 * them or makes a read that does. The last test covers the distribution codes that the kernels
 * rely on.
 */
#include "world/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/tarnwick_world.h"
#include "world/exception.h"

namespace tarnwick {
namespace {

using test_support::thrownTarnwickMessage;

const std::string Base = "DoublePopulationMode=0\nGammaShapeParamAllCells=2\nGammaScaleParamAllCells=4\n";

enum class Ask { Text, Int, Real };

// One row of the table below: `lines` goes after Base, then `key` is asked for through the getter
// that `ask` selects. `required` matters when the key is missing: true expects the exception,
// false expects the empty answer of that type.
struct LineCase {
    const char* name;
    std::string lines;
    const char* key;
    Ask ask;
    bool required;
    std::string answer;  // the value, or the exception's text
};

// Folds a value and a refusal into one string, so that a row needs a single expected text.
// thrownTarnwickMessage gives "<no error>" when nothing was raised, and then the value counts.
// std::to_string writes a real with six decimals, which is why 1e-3 is expected as "0.001000".
std::string answerOf(const TSettings& s, const LineCase& c) {
    std::string answer;
    std::string error = thrownTarnwickMessage([&] {
        switch (c.ask) {
            case Ask::Text: answer = s.getParameter(c.key, c.required).c_str(); break;
            case Ask::Int: answer = std::to_string(s.getintParameter(c.key, c.required)); break;
            case Ask::Real: answer = std::to_string(s.getdoubleParameter(c.key, c.required)); break;
        }
    });
    return error == "<no error>" ? answer : error;
}

TEST(Settings, LinesKeysAndValues) {
    const std::string missingEndTime = "The parameter 'EndTime' is not defined in the inputfile!";
    const LineCase cases[] = {
        {"comment after a value", "EndTime = 5000   # generations\n", "EndTime", Ask::Text, true, "5000"},
        {"a value holding '='", "Title=a=b\n", "Title", Ask::Text, true, "a=b"},
        {"the later line wins", "EndTime=1\nEndTime=2\n", "EndTime", Ask::Int, true, "2"},
        {"a line without '='", "EndTime 5000\n", "EndTime", Ask::Int, true, missingEndTime},
        {"... is its own key", "EndTime 5000\n", "EndTime 5000", Ask::Text, true, "EndTime 5000"},
        {"keys are case-sensitive", "endtime=5000\n", "EndTime", Ask::Int, true, missingEndTime},
        {"a non-numeric int", "N=abc\n", "N", Ask::Int, true,
         "The parameter 'N' of the settings file has the value 'abc', which is not a decimal integer within an int "
         "(line 4 of 's.txt')"},
        {"int zero", "N=0\n", "N", Ask::Int, true, "0"},
        {"an int does not stop at letters", "N=12abc\n", "N", Ask::Int, true,
         "The parameter 'N' of the settings file has the value '12abc', which is not a decimal integer within "
         "an int (line 4 of 's.txt')"},
        {"an int in exponent form", "N=4e1\n", "N", Ask::Int, true, "40"},
        {"an int with a fraction", "N=4.5\n", "N", Ask::Int, true,
         "The parameter 'N' of the settings file has the value '4.5', which is not a decimal integer within an int "
         "(line 4 of 's.txt')"},
        {"an int beyond int", "N=2147483648\n", "N", Ask::Int, true,
         "The parameter 'N' of the settings file has the value '2147483648', which is not a decimal integer within "
         "an int (line 4 of 's.txt')"},
        {"an int as a real", "N=40.0\n", "N", Ask::Int, true, "40"},
        {"an int with a sign", "N=+5\n", "N", Ask::Int, true, "5"},
        {"a hexadecimal int", "N=0x28\n", "N", Ask::Int, true,
         "The parameter 'N' of the settings file has the value '0x28', which is not a decimal integer within an int "
         "(line 4 of 's.txt')"},
        {"a real in exponent form", "R=1e-3\n", "R", Ask::Real, true, "0.001000"},
        {"a real without its integer part", "R=.25\n", "R", Ask::Real, true, "0.250000"},
        {"a hexadecimal real", "R=0x1p-2\n", "R", Ask::Real, true,
         "The parameter 'R' of the settings file has the value '0x1p-2', which is not a finite decimal number "
         "(line 4 of 's.txt')"},
        {"nan", "R=nan\n", "R", Ask::Real, true,
         "The parameter 'R' of the settings file has the value 'nan', which is not a finite decimal number "
         "(line 4 of 's.txt')"},
        {"the line of the value read", "R=1\n# again\nR=x\n", "R", Ask::Real, true,
         "The parameter 'R' of the settings file has the value 'x', which is not a finite decimal number "
         "(line 6 of 's.txt')"},
        {"a real beyond double", "R=1e999\n", "R", Ask::Real, true,
         "The parameter 'R' of the settings file has the value '1e999', which is not a finite decimal number "
         "(line 4 of 's.txt')"},
        {"a real that is no number", "R=inf\n", "R", Ask::Real, true,
         "The parameter 'R' of the settings file has the value 'inf', which is not a finite decimal number "
         "(line 4 of 's.txt')"},
        {"a real with letters after it", "R=0.5x\n", "R", Ask::Real, true,
         "The parameter 'R' of the settings file has the value '0.5x', which is not a finite decimal number "
         "(line 4 of 's.txt')"},
        {"missing optional text", "", "Absent", Ask::Text, false, ""},
        {"missing optional int", "", "Absent", Ask::Int, false, "0"},
        {"missing optional real", "", "Absent", Ask::Real, false, "0.000000"},
        {"missing required real", "", "Absent", Ask::Real, true,
         "The parameter 'Absent' is not defined in the inputfile!"},
        {"'#' cuts a value", "Name=ab#cd\n", "Name", Ask::Text, true, "ab"},
        {"blanks and tabs trimmed", "\t Key \t=\t value with blanks \t\n", "Key", Ask::Text, true,
         "value with blanks"},
        {"a last line without line end", "EndTime=7", "EndTime", Ask::Int, true, "7"},
    };
    // A new TSettings for each row is needed because a table keeps its keys from read to read: the
    // key N of one row would otherwise still be there for the next.
    for (const LineCase& c : cases) {
        test_support::WorldDirectory dir;
        dir.write("s.txt", Base + c.lines);
        TSettings s;
        s.readInputFile("s.txt", 0);
        EXPECT_EQ(answerOf(s, c), c.answer) << c.name;
    }
}

// A line with an empty key, a blank line and a comment line add nothing and raise nothing. In the
// last one the '#' cuts the line before its '=' is looked for, so no key "#" appears. The size
// stays at the three keys of Base.
TEST(Settings, LinesThatStoreNothing) {
    for (const char* line : {"=5000\n", "   \t \n", "# only a comment\n", "  # = x\n"}) {
        test_support::WorldDirectory dir;
        dir.write("s.txt", Base + line);
        TSettings s;
        s.readInputFile("s.txt", 0);
        EXPECT_EQ(s.mapParameter.size(), 3u) << line;
    }
}

// A key without its value would leave the value before it in force: the
// file is refused, naming the key and the line, before anything is stored.
TEST(Settings, AKeyWithoutItsValueIsRefused) {
    const std::pair<const char*, int> cases[] = {
        {"EndTime=\n", 4}, {"EndTime = 40\nEndTime =   # none\n", 5}, {"EndTime =\t\r\n", 4}};
    for (const auto& [lines, line] : cases) {
        test_support::WorldDirectory dir;
        dir.write("s.txt", Base + lines);
        TSettings s;
        // With one key in the table beforehand, a size of 1 after the refusal shows that not even
        // the sound lines of Base, which stand before the faulty one, were stored.
        s.mapParameter["Kept"] = "1";
        EXPECT_EQ(thrownTarnwickMessage([&] { s.readInputFile("s.txt", 0); }),
                  "The parameter 'EndTime' of the settings file has no value (line " + std::to_string(line) +
                      " of 's.txt'): give it one, or leave the line out")
            << lines;
        EXPECT_EQ(s.mapParameter.size(), 1u) << lines;
    }
}

// Covers both the globals a read sets and the parameters it insists on. A coast shape and scale
// are asked for once LDDProportionCoast is in the table, so the last case fails on the missing
// scale although the kernel for all cells is complete.
TEST(Settings, WhatAReadSetsAndRefuses) {
    struct Case {
        const char* name;
        std::string text;
        int layers;
        bool lattice;
        std::string error;
    };
    // Base.substr(Base.find('\n') + 1) is Base without its first line, DoublePopulationMode. The
    // cases with another mode put their own line in its place, so the file holds the key once and
    // the result does not lean on the rule that the later line wins.
    const Case cases[] = {
        {"one layer", Base, 1, false, "<no error>"},
        {"two layers", "DoublePopulationMode=1\n" + Base.substr(Base.find('\n') + 1), 2, false, "<no error>"},
        {"only 1 gives two layers", "DoublePopulationMode=2\n" + Base.substr(Base.find('\n') + 1), 1, false,
         "<no error>"},
        {"lattice off", Base + "AllowZelvaneEfficientLattice=0\n", 1, false, "<no error>"},
        {"lattice on", Base + "AllowZelvaneEfficientLattice=1\n", 1, true, "<no error>"},
        {"no layer count", Base.substr(Base.find('\n') + 1), 1, false,
         "The parameter 'DoublePopulationMode' is not defined in the inputfile!"},
        {"no kernel shape", "DoublePopulationMode=0\nGammaScaleParamAllCells=4\n", 1, false,
         "The parameter 'GammaShapeParamAllCells' is not defined in the inputfile!"},
        {"coast kernel asked for", Base + "LDDProportionCoast=0.2\nGammaShapeParamCoast=1\n", 1, false,
         "The parameter 'GammaScaleParamCoast' is not defined in the inputfile!"},
    };
    for (const Case& c : cases) {
        test_support::WorldDirectory dir;
        dir.write("s.txt", c.text);
        // Set back before each case because a refused read may stop before it reaches them.
        // Without this, the 2 of "two layers" or the true of "lattice on" could show up in a later
        // case that expects 1 and false.
        NumLayers = 1;
        UseEfficientLattice = false;
        TSettings s;
        EXPECT_EQ(thrownTarnwickMessage([&] { s.readInputFile("s.txt", 0); }), c.error) << c.name;
        EXPECT_EQ(NumLayers, c.layers) << c.name;
        EXPECT_EQ(UseEfficientLattice, c.lattice) << c.name;
    }
    // A file that cannot be opened must leave the table as it was, here empty. The key asked for
    // next is therefore missing as well.
    TSettings s;
    EXPECT_EQ(thrownTarnwickMessage([&] { s.readInputFile("no such file.txt", 0); }),
              "Inputfile 'no such file.txt' could not be opened!");
    // Caught by hand because the intensity of the exception is compared here, not its text.
    try {
        s.getParameter("EndTime", true);
        // ADD_FAILURE records the failure and lets the test go on, so the check of the empty table
        // below still runs.
        ADD_FAILURE() << "no exception";
    } catch (const TException& e) {
        EXPECT_EQ(e.getIntensity(), _FATAL_ERROR);
    }
    EXPECT_TRUE(s.mapParameter.empty());
}

// The second file names neither Veg2FFile nor LGMVegetationFile, yet both stay in the table.
// hasLGMVegetation follows the table and not the file just read, so it is still 1, while EndTime
// takes the later value.
TEST(Settings, ALaterReadKeepsTheEarlierKeys) {
    test_support::WorldDirectory dir;
    dir.write("a.txt", Base + "Veg2FFile=a_F.txt\nLGMVegetationFile=lgm.asc\nEndTime=10\n");
    dir.write("b.txt", Base + "EndTime=20\n");
    TSettings s;
    s.readInputFile("a.txt", 0);
    s.readInputFile("b.txt", 0);
    EXPECT_EQ(std::string(s.getParameter("Veg2FFile", true).c_str()), "a_F.txt");
    EXPECT_EQ(s.getintParameter("EndTime", true), 20);
    EXPECT_EQ(s.hasLGMVegetation, 1);
}

// Follows PreviousNumLayers through four reads. The first has rebuild 0 and leaves it alone. From
// the second rebuild read on, it holds the NumLayers of the rebuild read before: the files of one,
// two and one layers give 1 at the second and 2 at the third.
TEST(Settings, TheLayerCountOfTheTablesFollowsTheReadsForARebuild) {
    test_support::WorldDirectory dir;
    dir.write("one.txt", Base);
    dir.write("two.txt", "DoublePopulationMode=1\n" + Base.substr(Base.find('\n') + 1));
    // 0 is no layer count that a read produces, so finding it unchanged proves that the plain read
    // did not write it.
    PreviousNumLayers = 0;
    TSettings s;
    s.readInputFile("two.txt", 0);
    EXPECT_EQ(PreviousNumLayers, 0);  // opening a file builds nothing
    s.readInputFile("one.txt", 1);
    EXPECT_EQ(PreviousNumLayers, 1);
    s.readInputFile("two.txt", 1);
    EXPECT_EQ(PreviousNumLayers, 1);
    EXPECT_EQ(NumLayers, 2);
    s.readInputFile("one.txt", 1);
    EXPECT_EQ(PreviousNumLayers, 2);
    EXPECT_EQ(NumLayers, 1);
}

// The two fixtures must give the same table whether their lines end in a line feed or in a
// carriage return and a line feed. A carriage return left on a value would make the tables differ
// and would spoil a file name such as veg.asc.
TEST(Settings, CarriageReturnsBelongToTheLineEnd) {
    test_support::WorldDirectory dir;
    dir.fixture("settings_lf.txt");
    dir.fixture("settings_crlf.txt");
    TSettings lf, crlf;
    lf.readInputFile("settings_lf.txt", 0);
    crlf.readInputFile("settings_crlf.txt", 0);
    // Checked first, and fatally, because two empty tables would also compare equal.
    ASSERT_EQ(lf.mapParameter.size(), 10u);
    EXPECT_TRUE(lf.mapParameter == crlf.mapParameter);
    EXPECT_EQ(std::string(crlf.getParameter("PresVegetationFile", true).c_str()), "veg.asc");
    EXPECT_EQ(std::string(crlf.getParameter("Title", true).c_str()), "run = one");
    EXPECT_EQ(crlf.getintParameter("EndTime", true), 1600);
    // The globals are those of the last read, the file with carriage returns, so these two lines
    // test that its switch and mode were understood too.
    EXPECT_TRUE(UseEfficientLattice);
    EXPECT_EQ(NumLayers, 2);
}

// A second read sets the kernels up again in the same objects. Comparing the whole vector catches
// parameters that were added to the old ones instead of replacing them: the first kernel would
// then hold 2.5, 4, 2.5, 4. The code 13 is the one that "GAMMA_2P" gives in the last test.
TEST(Settings, BothKernelsHoldTwoParametersAfterASecondRead) {
    test_support::WorldDirectory dir;
    dir.fixture("settings_lf.txt");
    TSettings s;
    s.readInputFile("settings_lf.txt", 0);
    s.readInputFile("settings_lf.txt", 0);
    EXPECT_EQ(s.LDDKernel.distributionType, 13);
    EXPECT_EQ(s.LDDKernel.numParameters, 2);
    EXPECT_EQ(s.LDDKernel.parameters, (std::vector<double>{2.5, 4}));
    EXPECT_EQ(s.LDDKernelCoast.distributionType, 13);
    EXPECT_EQ(s.LDDKernelCoast.parameters, (std::vector<double>{3, 0.5}));
}

// Entries written through mapParameter need no file and no read before the getters can use them.
// An int assigned to an entry comes back from getintParameter as the same number, with its sign.
TEST(Settings, TheProgramWritesValuesIntoTheTable) {
    TSettings s;
    s.mapParameter["RealBPTime"] = -40000;
    s.mapParameter["Veg2KFile"] = "k2.txt";
    EXPECT_EQ(s.getintParameter("RealBPTime", true), -40000);
    EXPECT_EQ(std::string(s.getParameter("Veg2KFile", true).c_str()), "k2.txt");
}

// A refused value names the line it was read from only while the table
// still holds it: a value the program wrote since stood on no line.
TEST(Settings, ARefusalNamesTheLineOfTheValueRead) {
    test_support::WorldDirectory dir;
    dir.write("s.txt", Base + "N = 1.5\n");
    TSettings s;
    s.readInputFile("s.txt", 0);
    const std::string read = "The parameter 'N' of the settings file has the value '1.5', which is not a decimal "
                             "integer within an int";
    EXPECT_EQ(thrownTarnwickMessage([&] { s.getintParameter("N", true); }), read + " (line 4 of 's.txt')");
    s.mapParameter["N"] = "2.5";
    EXPECT_EQ(thrownTarnwickMessage([&] { s.getintParameter("N", true); }),
              "The parameter 'N' of the settings file has the value '2.5', which is not a decimal integer within an "
              "int");
}

// An unknown name gives 0, and setDistributionType refuses 0. It also refuses 14 but keeps it as
// distributionType, so a caller has to look at the result and not at the field. For the types it
// accepts, numParameters follows the type: 3 for 9 and 100 for 10.
TEST(Distributions, TypeCodes) {
    EXPECT_EQ(distributionTypeFromName("GAMMA_2P"), 13);
    EXPECT_EQ(distributionTypeFromName("BINOMIAL"), 5);
    EXPECT_EQ(distributionTypeFromName("UNIFORM"), 1);
    EXPECT_EQ(distributionTypeFromName("DISCRETE_VALUES"), 10);
    EXPECT_EQ(distributionTypeFromName("gamma"), 0);
    TDistributionSettings d;
    EXPECT_FALSE(d.setDistributionType(14));
    EXPECT_EQ(d.distributionType, 14);
    EXPECT_FALSE(d.setDistributionType(0));
    EXPECT_TRUE(d.setDistributionType(9));
    EXPECT_EQ(d.numParameters, 3);
    EXPECT_TRUE(d.setDistributionType(10));
    EXPECT_EQ(d.numParameters, 100);
    TSampler sampler;
    d.setDistributionType(1);
    // Having a code is not enough to be drawn from: type 1, the code of "UNIFORM", is known by
    // name, but the sampler raises an exception for it.
    EXPECT_EQ(thrownTarnwickMessage([&] { sampler.drawRandomValue(d, &idum); }),
              "No value can be drawn from a distribution of type 1!");
}

}  // namespace
}  // namespace tarnwick
