/*
 * Exercises TDataVector on real files in a scratch directory, from reading observed data through
 * launching shell scripts to computing distances. The fixture writes the common input files, and
 * its data() helper turns a map of keys into an input file and builds the parameters, the
 * simulation groups and the data vector from it, in that order. Tests that depend on relative
 * names also switch the working directory while they run. The statistics scripts log their
 * arguments to calls.txt, so a test can check what ran, in which order and with which arguments.
 */
#include "sampling/data_vector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

// Runs a test step inside the scratch directory, for names relative to it.
class InDirectory {
public:
    // The old directory is stored by the initialiser, before the body changes it; the other way
    // round the destructor would have nothing to go back to.
    explicit InDirectory(const std::filesystem::path& dir) : old(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    // Runs also when an assertion or exception leaves the test early, so the next test does not
    // start in this one's directory.
    ~InDirectory() { std::filesystem::current_path(old); }

private:
    std::filesystem::path old;
};

class DataVectorTest : public ::testing::Test {
protected:
    ScratchDir dir;
    TLog log;
    TRandomGenerator generator{9, true};
    // data() passes raw pointers to these two into the TDataVector it returns, and a second call
    // replaces both. Finish with an earlier vector before calling data() again.
    std::unique_ptr<TParameters> parameters;
    std::unique_ptr<TInputFileVector> groups;

    void SetUp() override {
        dir.write("model.est", "[PARAMETERS]\n0 p unif 1 1\n");
        dir.write("t.par", "p\n");
        dir.write("one.obs", "a b\n1 2\n");
        dir.write("two.obs", "a c\n5 7\n");
        dir.write("glm.def", "C\n1\n2\nc0\n0 0\nSigma\n1 0\n0 1\n");
        // Does nothing and succeeds: a run of this program leaves no statistics file behind.
        dir.writeExecutable("sim", "#!/bin/sh\n");
        // Appends one line with its arguments per call. The path of calls.txt is absolute, so the
        // log lands in the same place whatever the working directory is.
        dir.writeExecutable("stats", "#!/bin/sh\necho \"$*\" >> '" + path("calls.txt") + "'\n");
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Writes in.input from the given keys plus defaults for the ones a test leaves out; overrides
    // go to TParameters separately, as a count and a pointer to "key=value" texts.
    std::unique_ptr<TDataVector> data(std::map<std::string, std::string> keys, std::vector<my_string> overrides = {}) {
        // emplace leaves a key that is already present alone, so what the test passed wins over
        // these defaults.
        keys.emplace("estName", path("model.est"));
        keys.emplace("simInputName", path("t.par"));
        keys.emplace("simulationProgram", path("sim"));
        keys.emplace("simParam", "x");
        std::string text;
        for (const auto& [key, value] : keys) text += key + " " + value + "\n";
        dir.write("in.input", text);
        parameters = std::make_unique<TParameters>(my_string(path("in.input").c_str()),
                                                   static_cast<int>(overrides.size()), overrides.data());
        // Must follow the new parameters, since the groups are built from them, and precede the
        // data vector, which takes both.
        groups = std::make_unique<TInputFileVector>(parameters.get(), &log, &generator);
        return std::make_unique<TDataVector>(parameters.get(), groups.get(), &log);
    }
    std::string error(std::map<std::string, std::string> keys) {
        return thrownMessage([&] { data(keys); });
    }
    static std::string header(const TDataVector& d) {
        std::ostringstream out;
        d.writeHeader(out);
        return out.str();
    }
};

// With one observed file the column names stay bare; with two they get the prefix Obs0_ or Obs1_,
// which keeps the two columns called a apart.
TEST_F(DataVectorTest, CombinedNames) {
    auto one = data({{"obsName", path("one.obs")}});
    EXPECT_EQ(header(*one), "\ta\tb");
    auto two = data({{"obsName", path("one.obs") + ";" + path("two.obs")}});
    EXPECT_EQ(two->numObsData, 4);
    EXPECT_EQ(two->numDataObjects, 2);
    EXPECT_EQ(header(*two), "\tObs0_a\tObs0_b\tObs1_a\tObs1_c");
    EXPECT_EQ(two->getObsDataVector(), (std::vector<double>{1, 2, 5, 7}));
    std::ostringstream second;
    // A header for a single data object drops the prefix again, as no other object can clash with
    // it.
    two->writeHeaderOnlyOneDataObject(1, second);
    EXPECT_EQ(second.str(), "\ta\tc");

    // positions is indexed by observed column and holds the place in this list: Obs0_a is at 2 and
    // again at 5, and the first one counts; Obs1_c, the fourth observed column, is at 1.
    std::vector<my_string> columns{"x", "Obs1_c", "Obs0_a", "Obs0_b", "Obs1_a", "Obs0_a"};
    int positions[4];
    EXPECT_TRUE(two->matchColumns(columns, 6, positions));
    EXPECT_EQ(positions[0], 2);
    EXPECT_EQ(positions[3], 1);
    // Only the first two names, x and Obs1_c, are offered here, so the first observed column is
    // already missing.
    EXPECT_EQ(thrownMessage([&] { two->matchColumns(columns, 2, positions); }),
              "The data column 'Obs0_a' is missing in the calibration File!!!");
}

TEST_F(DataVectorTest, StatisticsFileAndDistances) {
    // The columns stand in the other order than in one.obs. Matched by name, a is 5 against 1 and
    // b is 4 against 2, giving 16 + 4; matching by position would give 9 + 9.
    dir.write("summary_stats_temp.txt", "b a\n4 5\n");
    InDirectory inside(dir.path());
    auto d = data({{"obsName", path("one.obs")}}, {"sumStatFile="});
    d->initializeDataObjects();
    // Unit variances until a calibration sets them: the plain Euclidean distance.
    EXPECT_DOUBLE_EQ(d->calculateDistance(), std::sqrt(16.0 + 4.0));
    *d->pointersToVariances[0] = 4.0;
    // The squared difference of a is divided by its variance, 16 / 4 = 4, while b still adds 4.
    EXPECT_DOUBLE_EQ(d->calculateDistance(), std::sqrt(4.0 + 4.0));
    // Values passed in take the place of the simulated ones, in observed order: a equals its
    // observed 1, and b is 0 against 2.
    double values[] = {1, 0};
    EXPECT_DOUBLE_EQ(d->calculateDistance(values), std::sqrt(0.0 + 4.0));
}

TEST_F(DataVectorTest, SummaryStatisticsProgramsAndScripts) {
    // Takes the file to write from its first argument, so SSFILENAME has to come first in
    // sumStatParam. The three columns a, b and c serve both data objects, which need a b and a c.
    dir.writeExecutable("writeStats", "#!/bin/sh\necho \"$*\" >> '" + path("calls.txt") + "'\nprintf 'a b c\\n1 2 3\\n' > \"$1\"\n");
    // In the parameter keys '#' separates the arguments of one call and ';' the argument lists of
    // the data objects. A single program or list is shared by both objects, so b1 goes to the
    // first and b2 to the second.
    auto d = data({{"obsName", path("one.obs") + ";" + path("two.obs")},
                   {"sumStatFile", path("s.txt")},
                   {"sumStatProgram", path("writeStats")},
                   {"sumStatParam", "SSFILENAME#SIMNUM"},
                   {"launchBeforeSS", path("stats")},
                   {"launchBeforeSSParam", "b1;b2"},
                   {"launchAfterSS", path("stats")},
                   {"launchAfterSSParam", "after#SIMNUM"}});
    d->initializeDataObjects();
    d->calculateSumStats(4);
    std::string s = path("s.txt");
    // Each object goes through before, statistics and after completely before the next one starts.
    // The set-up in initializeDataObjects already runs this chain once, with -1 as SIMNUM.
    EXPECT_EQ(dir.read("calls.txt"), "b1\n" + s + " -1\nafter -1\nb2\n" + s + " -1\nafter -1\n"
                                     "b1\n" + s + " 4\nafter 4\nb2\n" + s + " 4\nafter 4\n");
}

TEST_F(DataVectorTest, ConfigurationErrors) {
    std::string two = path("one.obs") + ";" + path("two.obs");
    std::string three = two + ";" + path("one.obs");
    // The counts are what most cases turn on: one template for two observed files, or two argument
    // lists for three. One sumStatProgram with two lists is refused for two objects, although
    // launchBeforeSS accepts that combination.
    struct Case {
        std::map<std::string, std::string> keys;
        std::string message;
    } cases[] = {
        {{}, "The parameter 'obsName' is not defined in the inputfile!"},
        {{{"obsName", two}, {"simDataName", "x.arp"}}, "The number of .obs files and files with simulated data are unequal!"},
        {{{"obsName", two}, {"simDataName", "SIMINPUTNAME.arp"}},
         "The number of .obs files and files with simulated data are unequal!"},
        {{{"obsName", two}, {"sumStatProgram", "p"}}, "The parameter 'sumStatParam' is not defined in the inputfile!"},
        {{{"obsName", two}, {"sumStatProgram", "p"}, {"sumStatParam", "a;b"}},
         "Wrong number of programs to calculate summary statistics or defined argument lists for these programs!"},
        {{{"obsName", three}, {"launchBeforeSS", "s"}, {"launchBeforeSSParam", "1;2"}},
         "Unequal number of files with simulated data sets and parameter specifications for the script/program to "
         "launch before the calculation of summary statistics!"},
        {{{"obsName", three}, {"launchAfterSS", "s"}, {"launchAfterSSParam", "1;2"}},
         "Unequal number of files with simulated data sets and parameter specifications for the script/program to "
         "launch after the calculation of summary statistics!"},
        {{{"obsName", path("one.obs")}, {"simDataName", "nowhere.arp"}},
         "The file containing the simulated data 'nowhere.arp' has not been found!"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.keys), c.message) << c.message;
    // Here the key comes from an override instead of the input file, and the message differs from
    // that of the key missing altogether in the first case.
    EXPECT_EQ(thrownMessage([&] { data({}, {"obsName="}); }), "No observed data file is given in 'obsName'!");
}

TEST_F(DataVectorTest, StatisticsFromTheBuiltInSimulator) {
    // The observed columns are in reverse order to the simulator's, so the checks below also prove
    // that statistics are matched by name.
    dir.write("glm.obs", "Stat_2 Stat_1\n3 4\n");
    auto d = data({{"obsName", path("glm.obs")},
                   {"simDataName", "GETFROMINTERNALGLM"},
                   {"simulationProgram", "INTERNALGLM"},
                   {"simParam", path("glm.def") + "#" + path("glm.txt") + "#p"}});
    // The simulator must have run once before initializeDataObjects, which connects the observed
    // columns to its results.
    groups->createNewInputFiles(-1);
    groups->performSimulations(-1);
    d->initializeDataObjects();
    NEWMAT::ColumnVector* s = groups->group(0).getSimulationProgram()->getPointerToData();
    // NEWMAT vectors count from 1, so (*s)(2) is Stat_2, the first observed column.
    EXPECT_EQ(*d->pointersToSimData[0], (*s)(2));
    EXPECT_EQ(*d->pointersToSimData[1], (*s)(1));
    // With the file gone, the next statistics can only come from the simulator's memory; the last
    // check shows that the run did not write the file again either.
    std::filesystem::remove(dir / "glm.txt");
    groups->performSimulations(0);
    d->calculateSumStats(0);
    EXPECT_EQ(*d->pointersToSimData[0], (*s)(2));
    EXPECT_FALSE(dir.exists("glm.txt"));
}

TEST_F(DataVectorTest, FilesOfTheSimulationAreRemovedBeforeEachRunButTheBuiltInSimulatorsOwn) {
    InDirectory inside(dir.path());
    // The set-up run of an outside program left its statistics file, which
    // is then removed before every run of the simulation programs.
    dir.write("summary_stats_temp.txt", "a b\n4 6\n");
    {
        // The inner block ends this vector's life before data() is called again for the built-in
        // simulator and replaces the objects it was built from.
        auto outside = data({{"obsName", path("one.obs")}});
        outside->initializeDataObjects();
        groups->performSimulations(0);
        EXPECT_FALSE(dir.exists("summary_stats_temp.txt"));
        EXPECT_EQ(thrownMessage([&] { outside->calculateSumStats(0); }),
                  "The file containing the computed summary statistics 'summary_stats_temp.txt' could not be opened in "
                  "simulation 0!");
    }

    // The built-in simulator rewrites its statistics file in place.
    dir.write("glm.obs", "Stat_2 Stat_1\n3 4\n");
    // Read by initializeDataObjects before any run. Its zeros make the last check meaningful: a
    // value other than 0 must come from the rewritten file.
    dir.write("glm.txt", "Stat_1\tStat_2\n0\t0\n");
    auto glm = data({{"obsName", path("glm.obs")},
                     {"simulationProgram", "INTERNALGLM"},
                     {"simParam", path("glm.def") + "#glm.txt#p"},
                     {"sumStatFile", "glm.txt"}});
    glm->initializeDataObjects();
    // A second name of the file sees the rewrite only if the file stays.
    std::filesystem::create_hard_link(dir / "glm.txt", dir / "glm_link.txt");
    groups->createNewInputFiles(0);
    groups->performSimulations(0);
    // Removing and recreating glm.txt would give a new file with a link count of 1 and leave the
    // old zeros under glm_link.txt.
    EXPECT_EQ(std::filesystem::hard_link_count(dir / "glm.txt"), 2u);
    EXPECT_EQ(dir.read("glm_link.txt"), dir.read("glm.txt"));
    glm->calculateSumStats(0);
    EXPECT_NE(*glm->pointersToSimData[0], 0.0);
}

TEST_F(DataVectorTest, LinearCombinationDistances) {
    dir.write("summary_stats_temp.txt", "a b\n4 6\n");
    // The last two numbers of each row are the coefficients of the two combinations: 1 and 0 for
    // a, 0 and 2 for b.
    dir.write("lc.txt", "a 0 1 1 0\nb 0 1 0 2\n");
    InDirectory inside(dir.path());
    auto plainDistance = data({{"obsName", path("one.obs")}});
    plainDistance->initializeDataObjects();
    TLinearComb lc(my_string(path("lc.txt").c_str()), plainDistance->getNamesVector());
    lc.calcObsLinearComb(plainDistance->getObsDataVector());
    // combinations a and 2b: observed (1, 4), simulated (4, 12)
    EXPECT_DOUBLE_EQ(plainDistance->calculateDistance(&lc), std::sqrt(9.0 + 64.0));
    // The variances of the combinations have no effect unless stdLinearCombForDist is set, so the
    // distance stays the same.
    lc.linearCombVariances = {9.0, 4.0};
    EXPECT_DOUBLE_EQ(plainDistance->calculateDistance(&lc), std::sqrt(9.0 + 64.0));

    auto standardized = data({{"obsName", path("one.obs")}, {"stdLinearCombForDist", "1"}});
    standardized->initializeDataObjects();
    // Now each squared difference is divided by its variance: 9 / 9 = 1 and 64 / 4 = 16.
    EXPECT_DOUBLE_EQ(standardized->calculateDistance(&lc), std::sqrt(1.0 + 16.0));
    // These equal the observed a and b, so both combinations agree and nothing is left to divide.
    double values[] = {1, 2};
    EXPECT_DOUBLE_EQ(standardized->calculateDistance(values, &lc), 0.0);
}

TEST_F(DataVectorTest, SimulatedDataNamedAfterEachGroupsFirstTemplate) {
    dir.writeExecutable("writeStats",
                        "#!/bin/sh\necho \"$*\" >> calls.txt\nprintf 'a b c\\n1 2 3\\n' > summary_stats_temp.txt\n");
    dir.write("u.par", "p\n");
    // The expected name is the template's without its extension, followed by -temp. The files lie
    // at different depths and are reported relative to the working directory.
    dir.write("data/t-temp.arp", "");
    dir.write("data/deeper/u-temp.arp", "");
    InDirectory inside(dir.path());
    auto d = data({{"obsName", "one.obs;two.obs"},
                   {"simInputName", "t.par;u.par"},
                   {"simDataName", "SIMINPUTNAME.arp"},
                   {"sumStatProgram", path("writeStats")},
                   {"sumStatParam", "SIMDATANAME"}});
    d->initializeDataObjects();
    // One line per data object: the first is given the file of t.par, the second that of u.par.
    EXPECT_EQ(dir.read("calls.txt"), "data/t-temp.arp\ndata/deeper/u-temp.arp\n");
}

TEST_F(DataVectorTest, LocatingTheSimulatedData) {
    dir.write("tree/one/two/target.arp", "");
    dir.write("tree/dotted.d/other.arp", "");
    dir.write("tree/top.arp", "");
    dir.write("tree/folder.arp/inside", "");
    my_string root(path("tree").c_str());
    // A zero time lies before the times of all files made here, so it switches the age test off.
    const timespec any{};
    using Found = std::vector<my_string>;
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("top.arp", root, any), Found{"top.arp"});
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("target.arp", root, any), Found{"one/two/target.arp"});
    // The file exists, but in a folder with a dot in its name, and the search does not report it.
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("other.arp", root, any), Found{});
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("absent.arp", root, any), Found{});
    // The name matches a folder, and only files count.
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("folder.arp", root, any), Found{});
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("x", my_string(path("missing").c_str()), any), Found{});

    // Every match counts, and only those written since the time given; the
    // others are told apart.
    dir.write("tree/one/top.arp", "");
    // A full hour back leaves no doubt about the order, however coarse the file system's time
    // stamps are.
    for (const char* file : {"tree/top.arp", "tree/one/top.arp"})
        std::filesystem::last_write_time(dir / file,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const timespec start = [&] {
        InDirectory inside(dir.path());
        return TDataVector::fileSystemTime();
    }();
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("top.arp", root, any).size(), 2u);
    // Collects matches that are older than the given time, which are left out of the result
    // itself.
    Found older;
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("top.arp", root, start, &older), Found{});
    EXPECT_EQ(older.size(), 2u);
    dir.write("tree/one/top.arp", "now");
    // Emptied so that the next check sees only what the coming call puts in.
    older.clear();
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("top.arp", root, start, &older), Found{"one/top.arp"});
    EXPECT_EQ(older, Found{"top.arp"});

    // Links back to parent folders do not make the search loop.
    std::filesystem::create_directory_symlink("..", dir / "tree/one/up");
    // Both links lead back to tree: up through a relative "..", which is resolved from the folder
    // holding it, tree/one, and root through a full path.
    std::filesystem::create_directory_symlink(dir / "tree", dir / "tree/one/two/root");
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("absent.arp", root, any), Found{});
    EXPECT_EQ(TDataVector::locateFilesWrittenSince("target.arp", root, any), Found{"one/two/target.arp"});
    // Now target.arp can be reached by two paths but is still one file, so it must be reported
    // once. Which path is found first is left open.
    std::filesystem::create_directory_symlink(dir / "tree/one/two", dir / "tree/link");
    Found found = TDataVector::locateFilesWrittenSince("target.arp", root, any);
    // ASSERT, not EXPECT: the next line reads found[0], which must not happen on an empty result.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0] == "one/two/target.arp" || found[0] == "link/target.arp") << found[0];
}

}  // namespace

}  // namespace kestrune
