// Tarnwick --script on worlds whose capacities come near what a count
// holds (2147483647): a count that a generation takes beyond it stops the
// run there, naming the cell, where it wrapped to a negative count set to 0
// with status 0; a coast or river factor that takes a capacity beyond a
// count, or below 0, is refused with its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/tarnwick_square.h"

namespace {

using test_support::ProgramResult;
using test_support::ScratchDir;
using Keys = test_support::SettingsKeys;

const std::string Header1x1 = "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
const std::string Header1x3 = "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";
const std::string Header5x5 = "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n";

const std::vector<std::string> UpToRun = {"dialog BrowseProjectDialog world.txt",
                                          "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
                                          "click FrictionForm.RunSimul"};

// The square world's keys for a world of its own map, sources and capacity
// table, with the changes.
Keys largeKeys(const Keys& changes) {
    Keys keys = test_support::squareKeysWith({{"Veg2KFile", "kl.txt"},
                                              {"PresVegetationFile", "map.asc"},
                                              {"PopDensityFile", "sources.txt"},
                                              {"EndTime", "5"},
                                              {"GenerateOutputMDensityASCII", "1"}});
    for (const auto& [key, value] : changes) keys[key] = value;
    return keys;
}

// A world of the keys (largeKeys), its map, its sources and a capacity
// table of one vegetation type (1) for both populations.
struct LargeWorld {
    ScratchDir dir;
    ProgramResult result;
    LargeWorld(const Keys& changes, const std::string& map, const std::string& sources, const std::string& capacity,
               const std::vector<std::string>& script = UpToRun) {
        dir.copyFixture("landscape/genetics/f_list.txt");
        dir.copyFixture("landscape/genetics/f.txt");
        dir.write("world.txt", test_support::settingsText(largeKeys(changes)));
        dir.write("map.asc", map);
        dir.write("sources.txt", sources);
        dir.write("kl.txt", "1\n0 k.txt\n");
        dir.write("k.txt", "1 " + capacity + "\n");
        dir.write("p.col", "1\nA 0 0.5 0.5 0\n");
        // Two samples of DNA, for a script that goes on to the genetic
        // simulation.
        dir.write("s.sam", "2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n");
        dir.write("g.par", "1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n");
        result = test_support::playScript(dir, script);
    }
    // The counts of a generation's density raster.
    std::vector<long long> densities(int generation) const {
        std::istringstream in(dir.read("ascii/density_g" + std::to_string(generation) + ".asc"));
        std::string line;
        for (int k = 0; k < 6; ++k) std::getline(in, line);
        std::vector<long long> counts;
        for (long long v; in >> v;) counts.push_back(v);
        return counts;
    }
};

const std::string Row = Header1x3 + "1 1 1\n";
std::string rowSources(const std::string& size) {
    return "3\nA " + size + " 0.5 0.5 0 0 0 0 0 0\nB " + size + " 0.5 1.5 0 0 0 0 0 0\nC " + size +
           " 0.5 2.5 0 0 0 0 0 0\n";
}

TEST(CountBounds, ACountBeyondAnIntStopsTheRunAtItsGeneration) {
    const std::string stopped = "ERROR line 4: Problem when simulating world: The demographic model ";
    struct Case {
        const char* what;
        Keys keys;
        std::string map, sources, capacity, message;
    };
    const Keys twoLayers = {{"DoublePopulationMode", "1"},  {"ChosenDemographicModel", "21"},
                            {"Veg2K_P2_File", "kl.txt"},    {"Veg2F_P2_File", "f_list.txt"}, {"GrowthRate_P2", "0.5"},
                            {"MigrationRate_P2", "0.2"},    {"MigrRate_P2_to_P1", "1"},
                            {"MigrRate_P1_to_P2", "0"}};
    const std::vector<Case> cases = {
        // The middle cell of three full ones keeps 1.6e9 and receives the
        // 4e8 emigrants of each end, which have no other neighbour.
        {"the migrants of two neighbours", {}, Row, rowSources("2000000000"), "2000000000",
         stopped + "1 cannot go on at generation 1: P1 in the cell at row 1, column 2 (capacity 2000000000) would "
                   "hold 2400000000 individuals after its growth and its migrants, more than a count holds "
                   "(2147483647)\n"},
        // A Poisson draw around 2147483646 exceeds it half the time.
        {"a Poisson growth at the largest capacity", {{"ChosenDemographicModel", "3"}, {"EndTime", "40"}},
         Header1x1 + "1\n", "1\nA 2147483646 0.5 0.5 0 0 0 0 0 0\n", "2147483646",
         stopped + "3 cannot go on at generation "},
        // Every P2 individual of the pair's half joins P1.
        {"the admixture of two populations", twoLayers, Header1x1 + "1\n",
         "2\nA 2000000000 0.5 0.5 0 0 0 0 0 0\nB 2000000000 0.5 0.5 0 0 0 0 1 0\n", "2000000000",
         stopped + "21 cannot go on at generation 1: P1 in the cell at row 1, column 1 (capacity 2000000000) would "
                   "hold 3000000000 individuals after the admixture of the two populations, more than a count holds "
                   "(2147483647)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LargeWorld world(c.keys, c.map, c.sources, c.capacity);
        EXPECT_EQ(world.result.status, 1) << world.result.out;
        EXPECT_EQ(world.result.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(world.dir.read("pelterra2_win.log").find("_N_POP<0"), std::string::npos);
    }
    const LargeWorld poisson(cases[1].keys, cases[1].map, cases[1].sources, cases[1].capacity);
    EXPECT_NE(poisson.result.err.find("individuals after the Poisson draw of its growth, more than a count holds"),
              std::string::npos)
        << poisson.result.err;

    // Within the bound the counts are what the migrants make, in single
    // precision: 1.5e9 less 3e8 plus twice 3e8 in the middle, 1.5e9 less 3e8
    // plus 1.5e8 at the ends; a generation later the middle, grown back
    // towards its capacity, takes in more again, up to 1.9e9.
    // The legends and the vegetation maps of such counts and capacities are
    // drawn too.
    const LargeWorld within({{"EndTime", "2"}}, Row, rowSources("1500000000"), "1500000000",
                            {UpToRun[0], UpToRun[1], UpToRun[2], "click FrictionForm.LoadVostokDataButton",
                             "set FrictionForm.GenerateBMPEdit1 1", UpToRun[3]});
    ASSERT_EQ(within.result.status, 0) << within.result.err;
    const std::vector<long long> first = within.densities(1), second = within.densities(2);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    for (int c : {0, 2}) EXPECT_NEAR(first[c], 1350000000, 256) << c;
    EXPECT_NEAR(first[1], 1800000000, 256);
    EXPECT_GT(second[1], 1900000000);
    EXPECT_LT(second[1], 2000000000);
}

// With AllowShortIntForNumberOfIndividuals = 1 the history keeps 16 bits a
// count: the first count beyond 32767 that a run would store stops it there,
// whether a capacity, a source or migrants bring it (a cell may take in more
// than its capacity). It wrapped before: the densities went negative and the
// genetic step moved lineages by them into a population the world lacks.
TEST(CountBounds, ASixteenBitHistoryStopsTheRunAtTheFirstCountItCannotKeep) {
    const std::string stopped = "ERROR line 4: Problem when simulating world: AllowShortIntForNumberOfIndividuals = 1 "
                                "keeps the history's counts in 16 bits, at most 32767, but at generation ";
    const std::string remedy = ": leave the option out (or give it 0) to keep counts of up to 2147483647\n";
    const std::string square = Header5x5 + "1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n1 1 1 1 1\n";
    const std::string pair = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n1 1\n";
    const std::string centre = "1\nC 100 2.5 2.5 0 0 0 0 0 0\n";
    const Keys shortCounts = {{"AllowShortIntForNumberOfIndividuals", "1"}, {"EndTime", "40"}};
    Keys wideCounts = shortCounts;
    wideCounts["AllowShortIntForNumberOfIndividuals"] = "0";
    Keys allAtOnce = shortCounts;
    allAtOnce["MigrationRate"] = "1";
    const std::vector<std::string> toGenetics = {UpToRun[0], UpToRun[1], UpToRun[2], UpToRun[3],
                                                 "click FrictionForm.ButtonSimulGenetdata"};
    const std::vector<std::string> rastersAndGenetics = {UpToRun[0], UpToRun[1], UpToRun[2],
                                                         "click FrictionForm.LoadVostokDataButton",
                                                         "set FrictionForm.GenerateBMPEdit1 1", UpToRun[3],
                                                         "click FrictionForm.ButtonSimulGenetdata"};
    // The stop the 32-bit run of a capacity gives: its first generation
    // with a count beyond 32767, the first such cell in row order.
    const auto firstBeyond = [&](const std::string& capacity) {
        const LargeWorld wide(wideCounts, square, centre, capacity, rastersAndGenetics);
        EXPECT_EQ(wide.result.status, 0) << wide.result.err;
        for (int g = 0; g <= 40; ++g) {
            const std::vector<long long> counts = wide.densities(g);
            for (std::size_t k = 0; k < counts.size(); ++k)
                if (counts[k] > 32767)
                    return stopped + std::to_string(g) + " P1 in the cell at row " + std::to_string(k / 5 + 1) +
                           ", column " + std::to_string(k % 5 + 1) + " (capacity " + capacity + ") would hold " +
                           std::to_string(counts[k]) + " individuals" + remedy;
        }
        return std::string("no count beyond 32767");
    };
    struct Case {
        const char* what;
        Keys keys;
        std::string map, sources, capacity, message;
    };
    const std::vector<Case> cases = {
        {"a capacity of 70000", shortCounts, square, centre, "70000", firstBeyond("70000")},
        // The migrants take a cell beyond a capacity the history keeps.
        {"a capacity of 32767", shortCounts, square, centre, "32767", firstBeyond("32767")},
        {"a source of 40000", shortCounts, square, "1\nC 40000 2.5 2.5 0 0 0 0 0 0\n", "70000",
         stopped + "0 P1 in the cell at row 3, column 3 (capacity 70000) would hold 40000 individuals" + remedy},
        // 30000 grow to 37058 (1.5 x 30000 / (1 + 0.5 x 30000 / 70000)),
        // which all leave for the one neighbour.
        {"the emigrants to one neighbour", allAtOnce, pair, "1\nA 30000 0.5 0.5 0 0 0 0 0 0\n", "70000",
         stopped + "1 P1 in the cell at row 1, column 1 (capacity 70000) would send 37058 emigrants to its east "
                   "neighbour" +
             remedy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LargeWorld world(c.keys, c.map, c.sources, c.capacity, toGenetics);
        EXPECT_EQ(world.result.status, 1) << world.result.out;
        EXPECT_EQ(world.result.err, c.message);
        EXPECT_FALSE(world.dir.exists("GeneticsOutput/world_s_1.omp"));
    }

    // Within 16 bits the run is the 32-bit one, and a world of one
    // population goes through the genetic simulation without PropFile.
    const LargeWorld narrow(shortCounts, square, centre, "20000", rastersAndGenetics);
    ASSERT_EQ(narrow.result.status, 0) << narrow.result.err;
    const LargeWorld wide(wideCounts, square, centre, "20000", rastersAndGenetics);
    ASSERT_EQ(wide.result.status, 0) << wide.result.err;
    for (int g = 0; g <= 40; ++g) {
        const std::string name = "ascii/density_g" + std::to_string(g) + ".asc";
        EXPECT_EQ(narrow.dir.read(name), wide.dir.read(name)) << name;
    }
    for (const LargeWorld* w : {&narrow, &wide})
        EXPECT_NE(w->dir.read("GeneticsOutput/world_s_1.omp").find("NbSamples=2"), std::string::npos);
}

TEST(CountBounds, ACoastOrRiverFactorBeyondACountIsRefused) {
    // A lake in the middle: its eight neighbours are coastal. The capacity
    // is 20.
    const std::string lake = Header5x5 + "1 1 1 1 1\n1 1 1 1 1\n1 1 -9999 1 1\n1 1 1 1 1\n1 1 1 1 1\n";
    const std::string source = "1\nC 20 0.5 0.5 0 0 0 0 0 0\n";
    const auto refused = [](const Keys& keys, const std::string& key, const std::string& rule) {
        return "ERROR line 3: Problem when loading project file: The parameter '" + key +
               "' of the settings file has the value '" + keys.at(key) + "', which is not " + rule + " (line " +
               std::to_string(test_support::settingsLineOf(largeKeys(keys), key)) + " of 'world.txt')\n";
    };
    struct Case {
        const char* what;
        Keys keys;
        std::string key, rule;
    };
    const std::vector<Case> cases = {
        {"a coast factor of 2e8", {{"CoastCarCapChangeFactor", "2e8"}}, "CoastCarCapChangeFactor",
         "a factor that keeps the carrying capacity of the coastal cells a count of at most 2147483646: P1 in the "
         "cell at row 2, column 2 (capacity 20) would get 4e+09"},
        {"a coast factor of 107374182.35", {{"CoastCarCapChangeFactor", "107374182.35"}}, "CoastCarCapChangeFactor",
         "a factor that keeps the carrying capacity of the coastal cells a count of at most 2147483646: P1 in the "
         "cell at row 2, column 2 (capacity 20) would get 2.14748e+09"},
        {"a coast factor of -1", {{"CoastCarCapChangeFactor", "-1"}}, "CoastCarCapChangeFactor",
         "0 or more: it multiplies the carrying capacity of coastal cells"},
        {"a river factor of -0.5", {{"RiverCarCapChangeFactor", "-0.5"}}, "RiverCarCapChangeFactor",
         "0 or more: it multiplies the carrying capacity of river cells off the coast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LargeWorld world(c.keys, lake, source, "20", {UpToRun[0], UpToRun[1], UpToRun[2]});
        EXPECT_EQ(world.result.status, 1) << world.result.out;
        EXPECT_EQ(world.result.err, refused(c.keys, c.key, c.rule));
    }
    // At the bound the coastal capacity is 2147483646 and the world is
    // built and run.
    const LargeWorld bound({{"CoastCarCapChangeFactor", "107374182.3"}}, lake, source, "20");
    EXPECT_EQ(bound.result.status, 0) << bound.result.err;
}

}  // namespace
