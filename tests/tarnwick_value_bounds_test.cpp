// Tarnwick --script on small worlds with values that read but that a model
// or a data type cannot use: blocks without loci, transition shares and
// microsatellite ranges outside their meaning, growth rates beyond a
// model's bound, frictions the diffusion scheme cannot take (now, from a
// later table of a list, or from the climate), and the required genetic
// settings left out. Each is refused with its reason and status 1, and
// leaves no project file.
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

// The rasters are switched on for all the runs here, because SquareRun::densities reads its counts
// from them.
const Keys SquareKeys = test_support::squareKeysWith({{"GenerateOutputMDensityASCII", "1"}});

// Six lines, the same number that SquareRun::densities skips before it reads the cells. With a
// cell size of 1 the point 2.5 2.5 is the centre of the middle cell.
const std::string Header = "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
// Vegetation 5 everywhere except the last cell of the first row, which has no data: 24 of the 25
// cells belong to the world.
const std::string Present = "5 5 5 5 -9999\n5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n5 5 5 5 5\n";

// The positions matter, since Refused::step counts them from 1: 2 opens the settings, 3 loads the
// data, 5 runs the demography and 6 the genetics. A line inserted here shifts the expected steps
// of the cases.
const std::vector<std::string> WholeRun = {
    "dialog BrowseProjectDialog world.txt", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
    "set FrictionForm.GenerateBMPEdit1 10", "click FrictionForm.RunSimul", "click FrictionForm.ButtonSimulGenetdata"};

// The line of a key in the settings file SquareRun writes for these changes.
int lineIn(const Keys& changes, const std::string& key) {
    // The changes are merged in the same way as in the constructor of SquareRun. If the two
    // differed, the computed line could drift from the one in the world.txt that the program
    // reads.
    Keys keys = SquareKeys;
    for (const auto& [k, value] : changes) keys[k] = value;
    return test_support::settingsLineOf(keys, key);
}

// The constructor prepares the world and plays the script to its end, so a finished object holds
// the result and the files that were left. Each object has its own directory, and runs do not
// affect each other.
struct SquareRun {
    ScratchDir dir;
    ProgramResult result;

    // The square world with the keys changed (a key given "" is left out)
    // and the files written over its own.
    SquareRun(const Keys& changes, const Files& files, const std::vector<std::string>& script = WholeRun) {
        // No square.asc is copied: it is written further down from Header and Present, so that a
        // case can replace it like the other small files.
        for (const char* file : {"square_sources.txt", "k_list.txt", "f_list.txt", "k.txt", "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        Keys keys = SquareKeys;
        for (const auto& [key, value] : changes) keys[key] = value;
        Files all = {{"world.txt", test_support::settingsText(keys)},
                     {"square.asc", Header + Present},
                     {"s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n"},
                     {"g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n"},
                     {"p.col", "1\nA 0 2.5 2.5 0\n"}};
        // The case's content wins over the default of the same name. Names that are only fixtures,
        // such as f.txt or square_sources.txt, are added here and written over their copies, so
        // this has to come after the copying.
        for (const auto& [name, content] : files) all[name] = content;
        for (const auto& [name, content] : all) dir.write(name, content);
        result = test_support::playScript(dir, script);
    }
    std::vector<std::string> projects() const { return test_support::projectFiles(dir); }
    // The counts of the density raster of a generation (of a layer, from
    // 1, in a world of two).
    std::vector<int> densities(int generation, int layer = 0) const {
        // Layer 0 stands for a world of one population: densities(40) reads density_g40.asc, and
        // densities(10, 1) reads density_P1_g10.asc.
        const std::string name = layer == 0 ? "density_g" : "density_P" + std::to_string(layer) + "_g";
        std::istringstream in(dir.read("ascii/" + name + std::to_string(generation) + ".asc"));
        std::string line;
        for (int k = 0; k < 6; ++k) std::getline(in, line);
        std::vector<int> counts;
        // Cells without data are dropped, so the square world gives 24 counts and a position in
        // the result is not a cell number. Reading stops at the first token that is not an
        // integer.
        for (int v; in >> v;)
            if (v != -9999) counts.push_back(v);
        return counts;
    }
};

const std::vector<std::string> DemographyOnly(WholeRun.begin(), WholeRun.end() - 1);

// One refused world: its changes to the settings and files, and where and why the program stops.
// Both maps may be empty, which leaves the square world as it is.
struct Refused {
    // Only the pointer is kept, so the text has to outlive the case; the cases here pass string
    // literals.
    const char* what;
    Keys keys;
    Files files;
    int step;             // the script line that refuses it
    std::string message;  // standard error holds "ERROR line <step>: <message>"
};

// Plays each case in a new world and expects a stop with status 1 at the given line. The message
// is searched for within standard error, not compared whole, so a case may give only the beginning
// of a long message. The script has to be the one that the steps of the cases were counted in.
void expectRefused(const std::vector<Refused>& cases, const std::vector<std::string>& script = WholeRun) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        const SquareRun run(c.keys, c.files, script);
        EXPECT_FALSE(run.result.timedOut);
        EXPECT_EQ(run.result.status, 1) << run.result.out;
        EXPECT_NE(run.result.err.find("ERROR line " + std::to_string(c.step) + ": " + c.message), std::string::npos)
            << run.result.err;
        EXPECT_EQ(run.projects(), std::vector<std::string>{});
    }
}

// The line is 4 because these g.par files have three lines before their block: the number of
// chromosomes, the heading and the number of blocks. The reason for the refusal is appended by
// each case.
const std::string BlockLine =
    "Line 4 of the genetic data file 'g.par' is no block line of chromosome 1 (a type, a number of loci of 1 or more, "
    "then rates of recombination and mutation within [0, 1] and the type's values): ";

// The genetic data are refused only at step 6, after a demographic run that succeeds. The faulty
// value sits in the first block, in the second, or in the number of blocks itself, which moves the
// reported line from 4 to 5 or to 3.
TEST(ValueBounds, BlocksWithoutLociAndTypeValuesOutsideTheirMeaningAreRefused) {
    const std::string dna = "1\n#chromosome\n1\n";
    // Replaces the two default samples, so that a block without loci is also tried with a single
    // sample.
    const std::string oneSample = "1\nA 8 0 2.5 2.5\n";
    expectRefused({
        {"DNA 0 with one sample", {}, {{"g.par", dna + "DNA 0 0 0.01 0.6\n"}, {"s.sam", oneSample}}, 6,
         BlockLine + "its number of loci '0' is not 1 or more"},
        {"DNA -0 with two samples", {}, {{"g.par", dna + "DNA -0 0 0.01 0.6\n"}}, 6,
         BlockLine + "its number of loci '-0' is not 1 or more"},
        {"a second block of 0 loci", {}, {{"g.par", "1\n#chromosome\n2\nDNA 5 0 0.01 0.6\nRFLP 0 0 0.01\n"}}, 6,
         "Line 5 of the genetic data file 'g.par' is no block line of chromosome 1 (a type, a number of loci of 1 or "
         "more, then rates of recombination and mutation within [0, 1] and the type's values): its number of loci '0' "
         "is not 1 or more"},
        {"a chromosome of no block", {}, {{"g.par", "1\n#chromosome\n0\n"}}, 6,
         "Line 3 of the genetic data file 'g.par' does not give the number of linkage blocks of chromosome 1: its "
         "number of linkage blocks '0' is not 1 or more"},
        {"a transition share of -0.6", {}, {{"g.par", dna + "DNA 30 0 0.01 -0.6\n"}}, 6,
         BlockLine + "its fraction of transitions '-0.6' is not within [0, 1]"},
        {"a transition share of 1.5", {}, {{"g.par", dna + "DNA 30 0 0.01 1.5\n"}}, 6,
         BlockLine + "its fraction of transitions '1.5' is not within [0, 1]"},
        {"a microsatellite range of -5", {}, {{"g.par", dna + "MICROSAT 10 0 0.001 0 -5\n"}}, 6,
         BlockLine + "its range constraint '-5' is not 0 or more"},
        {"a geometric parameter of 1.5", {}, {{"g.par", dna + "MICROSAT 10 0 0.001 1.5 5\n"}}, 6,
         BlockLine + "its geometric parameter '1.5' is not within [0, 1]"},
        {"a minimum frequency of 2", {}, {{"g.par", dna + "SNP 10 0 2\n"}}, 6,
         BlockLine + "its minimum frequency '2' is not within [0, 1]"},
    });
    // The bounds themselves are values the types use.
    const SquareRun bounds({}, {{"g.par", "1\n#chromosome\n3\nDNA 1 0 0.01 1\nMICROSAT 2 0 0.001 1 0\nSNP 1 0 1\n"}});
    // Three blocks hold the limits that the cases above step over: a single locus for DNA and SNP,
    // a transition share of 1, a geometric parameter of 1, a range of 0 and a minimum frequency of
    // 1.
    EXPECT_EQ(bounds.result.status, 0) << bounds.result.err;
    EXPECT_EQ(bounds.projects(), (std::vector<std::string>{"world_s_1.omp", "world_s_2.omp"}));
}

// Model 10 takes its migration rates from the m-map's tables.
const Keys MMapModel = {{"ChosenDemographicModel", "10"}, {"mMapFile", "mmap.asc"}, {"Veg2mFile", "m_list.txt"}};
// All the cells of the m-map hold the value 1, and the list brings in one table, from generation
// 0, which gives that value four rates of 0.05. Cases with MMapModel need these files beside the
// settings.
const Files MMapFiles = {{"mmap.asc", Header + "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n"},
                         {"m_list.txt", "1\n0 m.txt\n"},
                         {"m.txt", "1 0.05 0.05 0.05 0.05 plain\n"}};

// Entries in `more` replace those of the same name, and the argument itself is not changed. As in
// SquareRun, an empty value leaves the key out of the settings file.
Keys with(Keys keys, const Keys& more) {
    for (const auto& [key, value] : more) keys[key] = value;
    return keys;
}

// The growth rate is refused when the run starts, step 5, and the allowed range depends on the
// model: -0.5 is an error for models 1 and 21 but a valid decline for model 10.
TEST(ValueBounds, AGrowthRateBeyondItsModelsBoundIsRefused) {
    // Builds the expected message from the changes themselves. The key has to be among them, or
    // `at` throws; its value is quoted as written, so -1e9 is not reformatted.
    const auto refused = [](const Keys& keys, const std::string& key, const std::string& rule) {
        return "Problem when simulating world: The parameter '" + key + "' of the settings file has the value '" +
               keys.at(key) + "', which is not " + rule + " (line " + std::to_string(lineIn(keys, key)) +
               " of 'world.txt')";
    };
    // With r = -0.5, K = 20 and x = 30, the growth (r + 1) x / (r x / K + 1) gives 15 / 0.25 = 60:
    // a cell already above its capacity doubles instead of falling back.
    const std::string uncapped = "0 or more: the demographic model 1 grows a cell towards its carrying capacity "
                                 "without a cap, and below 0 a cell above its capacity grows away from it";
    // The cap cannot help at -1 or below. With r = -1 and x = K the formula is 0 / 0; with r = -2,
    // K = 20 and x = 5 it is -5 / 0.5 = -10.
    const std::string capped = "above -1: the demographic model 10 grows a cell towards its carrying capacity, capped "
                               "at it, and at -1 or below the count becomes undefined or negative";
    // For r = -0.5, K = 20 and x = 30, with no other population in the cell, the factor is 1 + 0.5
    // x 10 / 20 = 1.25, which takes 30 to 37.5, further from the capacity.
    const std::string logistic = "0 or more: the demographic model 21 grows each population logistically towards its "
                                 "carrying capacity, and below 0 a cell above its capacity grows away from it";
    const Keys minus2 = {{"GrowthRate", "-2"}}, minus1e9 = {{"GrowthRate", "-1e9"}}, half = {{"GrowthRate", "-0.5"}};
    const Keys cappedMinus1 = with(MMapModel, {{"GrowthRate", "-1"}});
    const Keys cappedMinus1000 = with(MMapModel, {{"GrowthRate", "-1000"}});
    const Keys twoLayers = {{"DoublePopulationMode", "1"}, {"ChosenDemographicModel", "21"}, {"GrowthRate_P2", "-0.5"},
                            {"MigrationRate_P2", "0.1"},   {"MigrRate_P1_to_P2", "0"},       {"MigrRate_P2_to_P1", "0"},
                            {"Veg2K_P2_File", "k_list.txt"}, {"Veg2F_P2_File", "f_list.txt"}};
    // The same m-map world with a source of 30, above the capacity of 20, so that the cap has
    // something to cut.
    Files mmapDense = MMapFiles;
    mmapDense["square_sources.txt"] = "1\nC 30 2.5 2.5 0 0 0 0 0 0\n";
    // Above, the growth leaves single precision: (r + 1) x beyond 3.4e38
    // gave not a number and a count of 0 for every cell.
    const std::string beyond = " in single precision, which a larger rate takes beyond its range (about 3.4e38) for "
                               "counts of up to 2147483647";
    // The bound leaves room for the largest count: 1e29 x 2147483647 is about 2.1e38, still below
    // 3.4e38, while 2e29 would give about 4.3e38.
    const std::string uncappedHigh =
        "at most 1e29: the demographic model 1 computes its growth (r + 1) x / (r x / K + 1)" + beyond;
    const std::string cappedHigh =
        "at most 1e29: the demographic model 10 computes its growth (r + 1) x / (r x / K + 1)" + beyond;
    // The count enters this growth squared, hence the lower bound. With K = 1 and x near
    // 2147483647, r (K - x) x is about 4.6e37 in size at r = 1e19, but 4.6e38 at 1e20.
    const std::string logisticHigh =
        "at most 1e19: the demographic model 21 computes its logistic growth (1 + r (K - x - a x') / K) x" + beyond;
    const Keys huge = {{"GrowthRate", "1e38"}}, above = {{"GrowthRate", "2e29"}};
    const Keys cappedHuge = with(MMapModel, {{"GrowthRate", "1e30"}});
    const Keys twoHuge = with(twoLayers, {{"GrowthRate_P2", "1e20"}});
    // GrowthRate_P2 is set back to 0.5, because the -0.5 in twoLayers is refused on its own and
    // the message could then name P2 instead of P1.
    const Keys oneHuge = with(twoLayers, {{"GrowthRate", "3e19"}, {"GrowthRate_P2", "0.5"}});
    expectRefused({
        {"-2 with model 1", minus2, {}, 5, refused(minus2, "GrowthRate", uncapped)},
        {"-1e9 with model 1", minus1e9, {}, 5, refused(minus1e9, "GrowthRate", uncapped)},
        {"-0.5 with model 1 and a source above its capacity", half,
         {{"square_sources.txt", "1\nC 30 2.5 2.5 0 0 0 0 0 0\n"}}, 5, refused(half, "GrowthRate", uncapped)},
        {"-1 with model 10", cappedMinus1, MMapFiles, 5, refused(cappedMinus1, "GrowthRate", capped)},
        {"-1000 with model 10", cappedMinus1000, MMapFiles, 5, refused(cappedMinus1000, "GrowthRate", capped)},
        {"-0.5 for P2 with model 21", twoLayers, {}, 5, refused(twoLayers, "GrowthRate_P2", logistic)},
        {"1e38 with model 1", huge, {}, 5, refused(huge, "GrowthRate", uncappedHigh)},
        {"2e29 with model 1", above, {}, 5, refused(above, "GrowthRate", uncappedHigh)},
        {"1e30 with model 10", cappedHuge, MMapFiles, 5, refused(cappedHuge, "GrowthRate", cappedHigh)},
        {"1e20 for P2 with model 21", twoHuge, {}, 5, refused(twoHuge, "GrowthRate_P2", logisticHigh)},
        {"3e19 for P1 with model 21", oneHuge, {}, 5, refused(oneHuge, "GrowthRate", logisticHigh)},
    });
    // Capped at the capacity, a rate between -1 and 0 is a decline that
    // keeps every count within 0 and the capacity (20), even from a source
    // above it.
    const SquareRun declining(with(MMapModel, {{"GrowthRate", "-0.5"}}), mmapDense, DemographyOnly);
    // The formula gives 60 for the source of 30, which the cap cuts to 20; from 10 it gives 5 /
    // 0.75, about 6.7. The status is asserted first, since a failed run may leave no rasters to
    // read.
    ASSERT_EQ(declining.result.status, 0) << declining.result.err;
    for (int g : {10, 20, 30, 40})
        for (int count : declining.densities(g)) {
            EXPECT_GE(count, 0) << g;
            EXPECT_LE(count, 20) << g;
        }
    // At the upper bound the growth fills a cell at once: the world is
    // colonised, no count above what immigrants bring beyond the capacity.
    for (const auto& [keys, files] : std::vector<std::pair<Keys, Files>>{
             {{{"GrowthRate", "1e29"}}, {}}, {with(MMapModel, {{"GrowthRate", "1e29"}}), MMapFiles}}) {
        // One individual at r = 1e29 and K = 20 grows to about 1e29 / (1e29 / 20) = 20 in a single
        // generation. Both models are tried, because the bound holds for each of them.
        const SquareRun fast(keys, files, DemographyOnly);
        ASSERT_EQ(fast.result.status, 0) << fast.result.err;
        const std::vector<int> counts = fast.densities(40);
        // All 24 cells with data have to be there; otherwise the loop below could pass on a short
        // or empty raster.
        ASSERT_EQ(counts.size(), 24u);
        for (int count : counts) {
            EXPECT_GE(count, 1);
            EXPECT_LE(count, 2 * 20);
        }
    }
}

// These rates lie below the bound of 1e19, so the check at the start lets them through and the run
// stops only when a count overflows. The error still belongs to step 5, but it names the
// generation, the population and the cell.
TEST(ValueBounds, ALogisticGrowthBeyondWhatACountHoldsStopsTheRun) {
    // Both rates of exchange between the populations are 0, so the growth of one can be worked out
    // without migrants from the other.
    const Keys twoLayers = {{"DoublePopulationMode", "1"}, {"ChosenDemographicModel", "21"}, {"GrowthRate_P2", "0.5"},
                            {"MigrationRate_P2", "0.1"},   {"MigrRate_P1_to_P2", "0"},       {"MigrRate_P2_to_P1", "0"},
                            {"Veg2K_P2_File", "k_list.txt"}, {"Veg2F_P2_File", "f_list.txt"}};
    // The source (20, the capacity) sends 4 emigrants, one to each
    // neighbour, whose single individual then grows to 1 + r 19 / 20; the
    // north neighbour comes first.
    expectRefused({{"1e10 with model 21", with(twoLayers, {{"GrowthRate", "1e10"}}), {}, 5,
                    "Problem when simulating world: The demographic model 21 cannot go on at generation 2: at the "
                    "growth rate GrowthRate = 1e10 the logistic growth takes P1 in the cell at row 2, column 3 "
                    "(capacity 20) to 9.5e+09 individuals, more than a count holds (2147483647): the growth reaches "
                    "up to K (1 + r)^2 / (4 r)"},
                   {"1e10 for P2 with model 22", with(twoLayers, {{"ChosenDemographicModel", "22"},
                                                                  {"GrowthRate_P2", "1e10"},
                                                                  {"MigrationRate_P2", "0.2"},
                                                                  {"Veg2F_P2_File", "f_list.txt"}}),
                    {{"square_sources.txt", "1\nD 20 2.5 2.5 0 0 0 0 1 0\n"}}, 5,
                    "Problem when simulating world: The demographic model 22 cannot go on at generation 2: at the "
                    "growth rate GrowthRate_P2 = 1e10 the logistic growth takes P2 in the cell at row 2, column 3 "
                    "(capacity 20) to 9.5e+09 individuals"}},
                  DemographyOnly);
    // The model's own overshoot stays: at r = 10 the counts rise above the
    // capacity, up to K (1 + r)^2 / (4 r) = 60.5, and the run goes on.
    const SquareRun overshoot(with(twoLayers, {{"GrowthRate", "10"}}), {}, DemographyOnly);
    // The peak comes from a count of K (1 + r) / (2 r) = 11: (1 + 10 x 9 / 20) x 11 = 60.5. Counts
    // are whole, so 60 is the highest one allowed below.
    ASSERT_EQ(overshoot.result.status, 0) << overshoot.result.err;
    int largest = 0;
    for (int g : {10, 20, 30, 40})
        for (int count : overshoot.densities(g, 1)) {
            EXPECT_GE(count, 0) << g;
            EXPECT_LE(count, 60) << g;
            largest = std::max(largest, count);
        }
    // At least one count has to pass the capacity. Without this check a model that capped its
    // growth at 20 would satisfy the two limits above.
    EXPECT_GT(largest, 20);
}

// The square world with cells of 100 km, on which the diffusion scheme
// can run with frictions up to 3.
const std::string WideHeader = "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 100000\nnodata_value -9999\n";
// At this cell size the diffusion coefficient is a tenth of the friction, as the messages below
// show: 4 gives 0.4 and 30 gives 3. A friction of 3 gives D = 0.3, and 0.3 x 10/3 is exactly the
// limit of 1.
const Keys Diffusion = {{"ChosenDemographicModel", "78"}, {"GrowthRate", "0.5"}};
// The source and the point in p.col move with the cell size: 250000 is 2.5 cells of 100000, again
// the middle cell. The samples keep their small coordinates, as the runs with these files end
// before the genetic step.
const Files WideFiles = {{"square.asc", WideHeader + Present},
                         {"square_sources.txt", "1\nC 20 250000 250000 0 0 0 0 0 0\n"},
                         {"p.col", "1\nA 0 250000 250000 0\n"}};

// Adds files to the wide world, with the caller's content winning. A square.asc given here has to
// bring WideHeader itself.
Files wide(const Files& more) {
    Files files = WideFiles;
    for (const auto& [name, content] : more) files[name] = content;
    return files;
}

// Frictions can be wrong at the start, through a later table in the list or through the climate,
// and each way has its own message. A run with an acceptable climate follows, to show that the
// climate files are not refused as such.
TEST(ValueBounds, FrictionsTheDiffusionSchemeCannotUseAreRefused) {
    const std::string needs = ", and the diffusion needs a finite friction of 0 or more (a vegetation type that the "
                              "friction table does not list has -1)";
    // All the cells share vegetation 5, so a bad friction for it is reported at the first cell,
    // row 1 and column 1.
    const std::string start = "The diffusion model 78 cannot work on this world: the cell at row 1, column 1 (vegetation 5) ";
    const Keys climate = with(Diffusion, {{"LGMVegetationFile", "lgm.asc"}, {"VostokFile", "v.txt"},
                                          {"SeaLevelFile", "sl.txt"}});
    // The glacial vegetation is 3 where the present one is 5, and f.txt gives both a friction, 0.6
    // and 0.5. The sea level stays at -100 throughout, which leaves the vegetation as the part
    // that the climate changes.
    const Files glacial = {{"lgm.asc", WideHeader + "3 3 3 3 -9999\n3 3 3 3 3\n3 3 3 3 3\n3 3 3 3 3\n3 3 3 3 3\n"},
                           {"f.txt", "3 0.6 cold\n5 0.5 open\n"},
                           {"sl.txt", "-70000 -100\n0 -100\n"}};
    Files climbing = wide(glacial);
    // r = 1 from the start at -1000 years; 100 from -600, generation 16.
    climbing["v.txt"] = "-70000 -8\n-66600 -4\n-600 -400\n0 0\n";
    // A vegetation missing from the table is already refused while loading, step 3; the others
    // wait for the run, step 5. For the climate, 0.5 + 100 x (0.6 - 0.5) = 10.5, so D = 1.05 and
    // the limit is passed at generation 16. Its expected text stops before the sixth decimal,
    // which leaves the last printed digit open.
    expectRefused(
        {
            {"a negative friction", Diffusion, wide({{"f.txt", "5 -0.5 open\n"}}), 5, start + "has the friction -0.5" + needs},
            {"a vegetation type without a friction", Diffusion, wide({{"f.txt", "1 0.5 open\n2 0.5 open\n"}}), 3,
             "The conversion table 'f.txt' of Veg2FFile gives no friction to the vegetation 5 of the world's cells, "
             "whose carrying capacity is above 0 (FrictionChoice 0 takes the friction from it): a cell without one "
             "receives no migrant"},
            {"a friction beyond the bound", Diffusion, wide({{"f.txt", "5 4 open\n"}}), 5,
             "The diffusion model 78 cannot work on this world: with a cell size of 100000.000000 and a friction up to "
             "4.000000 its diffusion coefficient is 0.400000, and D x 10/3 must not exceed 1"},
            {"a list that raises the friction later", Diffusion,
             wide({{"f_list.txt", "2\n0 f.txt\n10 f2.txt\n"}, {"f2.txt", "5 30 steep\n"}}), 5,
             "The diffusion model 78 cannot work with the friction table 'f2.txt' that the list of Veg2FFile brings in "
             "after generation 10: with a cell size of 100000.000000 and a friction up to 30.000000 its diffusion "
             "coefficient is 3.000000, and D x 10/3 must not exceed 1"},
            {"a list that brings a negative friction later", Diffusion,
             wide({{"f_list.txt", "2\n0 f.txt\n10 f2.txt\n"}, {"f2.txt", "5 -2 steep\n"}}), 5,
             "The diffusion model 78 cannot work with the friction table 'f2.txt' that the list of Veg2FFile brings in "
             "after generation 10: the cell at row 1, column 1 (vegetation 5) has the friction -2" + needs},
            {"a climate that raises the friction later", climate, climbing, 5,
             "The diffusion model 78 cannot go on at generation 16: with a cell size of 100000.000000 and a friction "
             "up to 10.50000"},
        },
        DemographyOnly);
    // Frictions within the bound, from the climate too, run; every count
    // stays a count.
    Files steady = wide(glacial);
    // Only the value at -600 differs from the refused climate, -2 instead of -400. A friction of
    // 0.6, the higher of the two in the table, gives D = 0.06, and 0.06 x 10/3 = 0.2 is well
    // within the limit.
    steady["v.txt"] = "-70000 -8\n-66600 -4\n-600 -2\n0 0\n";
    const SquareRun run(climate, steady, DemographyOnly);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    for (int count : run.densities(40)) EXPECT_GE(count, 0);
}

// A key that is left out is noticed only at the genetic step, 6, so the project loads and the
// demography runs without it. A key present without a value is refused as soon as the settings are
// opened, step 2.
TEST(ValueBounds, TheRequiredGeneticSettingsAreRefusedWhenLeftOut) {
    std::vector<Refused> cases;
    // The empty value leaves the key's line out of world.txt, so the expected message has no line
    // number to give.
    for (const char* key : {"NumGeneticSimulations", "MaxNumGenerations", "TauValue", "AncestralSize"}) {
        cases.push_back({key, {{key, ""}}, {}, 6,
                         "The parameter '" + std::string(key) + "' is not defined in the inputfile!"});
    }
    // A single blank, unlike "", keeps the line in the file with nothing after the key. That is
    // why this message can give a line, which lineIn computes from the same changes.
    cases.push_back({"an empty NumGeneticSimulations", {{"NumGeneticSimulations", " "}}, {}, 2,
                     "Problem when loading project file: The parameter 'NumGeneticSimulations' of the settings file "
                     "has no value (line " +
                         std::to_string(lineIn({{"NumGeneticSimulations", " "}}, "NumGeneticSimulations")) +
                         " of 'world.txt'): give it one, or leave the line out"});
    expectRefused(cases);
    // A value typed into the window does not stand for the missing key.
    std::vector<std::string> typed = WholeRun;
    typed.insert(typed.end() - 1, "set FrictionForm.EditNumSimulations 3");
    expectRefused({{"typed into the window", {{"NumGeneticSimulations", ""}}, {}, 7,
                    "The parameter 'NumGeneticSimulations' is not defined in the inputfile!"}},
                  typed);
}

}  // namespace
