/*
 * Tests the simulation groups end to end: real template files, real child processes and a real
 * prior file in a scratch directory. Each test gives its settings as keys; groups() writes them to
 * an input file and builds the TInputFileVector from it. createNewInputFiles fills the templates
 * and runs the before-scripts, and performSimulations runs the programs and the after-scripts. The
 * scripts log themselves to calls.txt, so one string compared through calls() checks which
 * programs ran, in what order and with which arguments.
 */
#include "sampling/input_file_vector.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

// Groups built from keys; programs are shell scripts that append their name
// and arguments to calls.txt.
class GroupsTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the directory outlives the log, which may hold a
    // file open in it.
    ScratchDir dir;
    TLog log;
    TRandomGenerator generator{5, true};
    // Kept in the fixture because the groups are built from a raw pointer to it; each call of
    // groups() replaces it.
    std::unique_ptr<TParameters> parameters;

    void SetUp() override {
        // Equal lower and upper limits pin the draws to 1000 and 0.1, so the tests can compare
        // exact text.
        dir.write("model.est", "[PARAMETERS]\n1 NPOP unif 1000 1000\n0 mu unif 0.1 0.1\n");
        dir.write("sim.par", "size NPOP\n");
        dir.write("b.par", "rate mu\n");
        recorder("sim");
        recorder("before");
        recorder("after");
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The shell text in extra runs after the script has logged itself. A script called without
    // arguments still logs the space after its name, hence expected lines such as "after ".
    void recorder(const std::string& name, const std::string& extra = "") {
        dir.writeExecutable(name, "#!/bin/sh\necho \"" + name + " $*\" >> '" + path("calls.txt") + "'\n" + extra);
    }
    std::unique_ptr<TInputFileVector> groups(std::map<std::string, std::string> keys) {
        // emplace leaves an existing key alone, so these two are defaults that a test overrides by
        // giving the key itself.
        keys.emplace("estName", path("model.est"));
        keys.emplace("simulationProgram", path("sim"));
        std::string text;
        for (const auto& [key, value] : keys) text += key + " " + value + "\n";
        dir.write("in.input", text);
        parameters = std::make_unique<TParameters>(my_string(path("in.input").c_str()), 0, nullptr);
        return std::make_unique<TInputFileVector>(parameters.get(), &log, &generator);
    }
    std::string error(std::map<std::string, std::string> keys) {
        return thrownMessage([&] { groups(keys); });
    }
    // Returns the log and deletes it, so that the next call sees only the scripts run in between.
    std::string calls() {
        std::string text = dir.read("calls.txt");
        std::filesystem::remove(dir / "calls.txt");
        // Shorten the scratch paths for comparison.
        for (size_t at; (at = text.find(path(""))) != std::string::npos;) text.erase(at, path("").size());
        // path("") ends in a slash, so erasing it turns a full path into the bare file name, such
        // as "b-temp.par".
        return text;
    }
};

// A semicolon separates groups and '#' separates the templates within a group. The number after
// SIMINPUTNAME counts from 0: SIMINPUTNAME1 in the first group yields b-temp.par, its second
// template. The list of names holds the first template of each group and is there before the files
// are written.
TEST_F(GroupsTest, GroupsAndTemplatesFromTheLists) {
    dir.write("c.par", "c\n");
    auto g = groups({{"simInputName", path("sim.par") + "#" + path("b.par") + ";" + path("c.par")},
                     {"simParam", "SIMINPUTNAME1;SIMINPUTNAME"}});
    ASSERT_EQ(g->numGroups(), 2);
    EXPECT_EQ(g->group(0).numTemplates(), 2);
    EXPECT_EQ(g->group(1).numTemplates(), 1);
    auto names = g->getVectorOfInputFileNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], path("sim-temp.par").c_str());
    EXPECT_EQ(names[1], path("c-temp.par").c_str());
    g->createNewInputFiles(0);
    EXPECT_EQ(dir.read("sim-temp.par"), "size 1000\n");
    EXPECT_EQ(dir.read("b-temp.par"), "rate 0.1\n");
    g->performSimulations(0);
    EXPECT_EQ(calls(), "sim b-temp.par\nsim c-temp.par\n");
}

// The before-script gets the simulation number 7 while the simulation program gets -1 for the same
// tag. Values passed as arguments have six decimals, unlike the 1000 written into a template. mu2
// stays as text because a tag must match a parameter name in full, and the trailing "##" leaves
// one empty argument, seen as the space before the line end.
TEST_F(GroupsTest, SimnumRoutingAndArguments) {
    auto g = groups({{"simInputName", path("sim.par")},
                     {"simParam", "-i#SIMINPUTNAME#-n#SIMNUM#NPOP#mu#mu2##"},
                     {"launchBeforeSim", path("before")},
                     {"launchBeforeSimParam", "SIMNUM#mu"},
                     {"launchAfterSim", path("after")}});
    g->createNewInputFiles(7);
    g->performSimulations(7);
    EXPECT_EQ(calls(), "before 7 0.100000\nsim -i sim-temp.par -n -1 1000.000000 0.100000 mu2 \nafter \n");
}

// A single program and a single argument list serve all three groups, while the after-script has
// one list for each group. Each after-script runs straight after its own group's program, not once
// all the programs are done.
TEST_F(GroupsTest, OneProgramForSeveralGroups) {
    auto g = groups({{"simInputName", path("sim.par") + ";" + path("sim.par") + ";" + path("b.par")},
                     {"simParam", "x"},
                     {"launchAfterSim", path("after")},
                     {"launchAfterSimParam", "1;2;SIMNUM"}});
    g->performSimulations(3);
    EXPECT_EQ(calls(), "sim x\nafter 1\nsim x\nafter 2\nsim x\nafter 3\n");
}

// With as many programs as groups, the first program goes with the first group and its argument
// list, the second with the second.
TEST_F(GroupsTest, SeveralPrograms) {
    recorder("sim2");
    auto g = groups({{"simInputName", path("sim.par") + ";" + path("b.par")},
                     {"simulationProgram", path("sim") + ";" + path("sim2")},
                     {"simParam", "a;b"}});
    g->performSimulations(0);
    EXPECT_EQ(calls(), "sim a\nsim2 b\n");
}

// Each case breaks one rule and must give exactly its message. Programs such as "p" and "s" need
// not exist, since the constructor throws before anything is run.
TEST_F(GroupsTest, ConfigurationErrors) {
    std::string three = path("sim.par") + ";" + path("sim.par") + ";" + path("b.par");
    struct Case {
        std::map<std::string, std::string> keys;
        std::string message;
    } cases[] = {
        {{{"simInputName", three}, {"simParam", "a;b"}},
         "Unequal number of input files and argument lists for the simulation program!"},
        {{{"simInputName", three}, {"simParam", "a;b;c"}, {"simulationProgram", "p;q"}},
         "The number of simulation programs and the number of argument lists for the simulation program do not match!"},
        {{{"simInputName", three}, {"simParam", "a"}, {"launchBeforeSim", "s"}, {"launchBeforeSimParam", "1;2"}},
         "Unequal number of input files and parameter specifications for the script/program to launch before the "
         "simulations!"},
        {{{"simInputName", three}, {"simParam", "a"}, {"launchAfterSim", "s"}, {"launchAfterSimParam", "1;2"}},
         "Unequal number of input files and parameter specifications for the script to launch after the simulations!"},
        {{{"simInputName", path("sim.par")}, {"simParam", "SIMINPUTNAME2"}},
         "Simulation program input file 2 specified, but requested as argument!"},
        {{{"simInputName", path("sim.par")}, {"simParam", "SIMINPUTNAMEx"}},
         "Simulation program input file x specified, but requested as argument!"},
        {{{"simInputName", "#"}, {"simParam", "SIMINPUTNAME"}},
         "No simulation program input file specified, but requested as argument!"},
        {{{"simInputName", path("sim.par")}, {"simParam", "a#b"}, {"simulationProgram", "INTERNALGLM"}},
         "The INTERNALGLM program requires model parameter tag as arguments!"},
        // A word after the parameter tags would be read as 0.
        {{{"simInputName", path("sim.par")}, {"simParam", "d#s#NPOP#mU#0.5"}, {"simulationProgram", "INTERNALGLM"}},
         "The INTERNALGLM argument 'mU' is neither a model parameter nor a number!"},
        {{{"simInputName", path("absent.par")}, {"simParam", "a"}},
         "The simulation program input file '" + path("absent.par") + "' could not be read!"},
        {{{"simParam", "a"}}, "The parameter 'simInputName' is not defined in the inputfile!"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.keys), c.message) << c.message;
    // A lone "#" makes a group without templates. That is accepted as long as no argument asks for
    // a template name; asking for the names later throws.
    auto g = groups({{"simInputName", "#"}, {"simParam", "a"}});
    EXPECT_EQ(thrownMessage([&] { g->getVectorOfInputFileNames(); }), "No simulation program input file specified!");
}

// The wide prior range makes two draws differ, and the before-script copies the current
// sim-temp.par into the log. On the first run there is no such file yet, so only its name is
// logged; on the second it still finds the first draw, which shows that the script runs before the
// templates are rewritten.
TEST_F(GroupsTest, TheBeforeScriptSeesThePreviousValues) {
    dir.write("model.est", "[PARAMETERS]\n1 NPOP unif 1 1000000\n");
    recorder("before", "cat '" + path("sim-temp.par") + "' >> '" + path("calls.txt") + "' 2>/dev/null\n");
    auto g = groups({{"simInputName", path("sim.par")}, {"simParam", "NPOP"}, {"launchBeforeSim", path("before")}});
    g->createNewInputFiles(0);
    std::string first = dir.read("sim-temp.par");
    g->createNewInputFiles(1);
    EXPECT_EQ(calls(), "before \nbefore \n" + first);
    EXPECT_NE(dir.read("sim-temp.par"), first);
}

// An exit status of 1 gives no warning, while a program killed by a signal makes the run return a
// negative value, which performSimulations reports.
TEST_F(GroupsTest, OnlyAProgramEndedByASignalIsReported) {
    dir.writeExecutable("fails", "#!/bin/sh\nexit 1\n");
    dir.writeExecutable("crashes", "#!/bin/sh\nkill -KILL $$\n");
    // The parameter values are reported only when the log has a file, so it is opened before the
    // runs.
    log.openFile(my_string(path("run.log").c_str()));
    auto g = groups({{"simInputName", path("sim.par")}, {"simParam", "a"}, {"simulationProgram", path("fails")}});
    g->createNewInputFiles(0);
    g->performSimulations(0);
    EXPECT_EQ(dir.read("run.log").find("WARNING"), std::string::npos);

    auto c = groups({{"simInputName", path("sim.par")},
                     {"simParam", "a"},
                     {"simulationProgram", path("crashes")},
                     {"launchAfterSim", path("after")}});
    c->createNewInputFiles(0);
    c->performSimulations(4);
    // Closing the log gets all buffered text into the file before it is read.
    log.close();
    std::string text = dir.read("run.log");
    EXPECT_NE(text.find("WARNING: Simulation program returned an error!\n"
                        "The following parameters were used:\n"
                        "Parameter names:\tNPOP\tmuValues:\n"
                        "\t1000\t0.1\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(calls(), "after \n") << "the run goes on with the after-script";
}

}  // namespace

}  // namespace kestrune
