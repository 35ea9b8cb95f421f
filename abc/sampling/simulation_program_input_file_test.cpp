/*
 * Runs templates through reading and rewriting and compares the resulting text exactly, covering
 * tags, separators, line ends and hyperprior draws. The fixture's model supplies the parameters,
 * among them NPOP at 1000, mu at 0.25 and theta at 250. File naming and error messages are checked
 * apart from that.
 */
#include "sampling/simulation_program_input_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sampling/template_model_for_tests.h"
#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

class TemplateTest : public ::testing::Test, protected TemplateTestModel {
protected:
    void SetUp() override { readModel(std::make_unique<TRandomGenerator>(3, true)); }
};

TEST_F(TemplateTest, TagsAreWholeWords) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"N NPOP\n", "N 1000\n"},
        {"N=NPOP NPOP, (NPOP) npop\n", "N=NPOP NPOP, (NPOP) npop\n"},
        {"a\t\tNPOP\n", "a\t1000\n"},
        {"x NPOP\n", "x 1000\n"},
        {"NPOP   \n", "1000 \n"},
        {"NPOP mu theta\n", "1000 0.25 250\n"},
        {"\n   indented  words\there\n\n \t \nlast", "indented words\there\nlast\n"},
        {"x NPOP\r\ny mu\r\n", "x 1000\r\ny 0.25\r\n"},
        {"", ""},
    };
    // Tags match by whole word and by case, so "N=NPOP", "(NPOP)" and "npop" stay as they are. A
    // last line without a line end gains one.
    for (const Case& c : cases) EXPECT_EQ(rewrite(c.in), c.out) << c.in;
}

TEST_F(TemplateTest, HyperpriorTagsDrawAroundTheValue) {
    std::string out = rewrite("size $0.01$mu\n");
    // The value is drawn, so the test accepts a range around 0.25 and merely rules out the
    // unchanged value.
    ASSERT_EQ(out.substr(0, 5), "size ");
    double value = std::stod(out.substr(5));
    EXPECT_NE(out, "size 0.25\n");
    EXPECT_NEAR(value, 0.25, 0.1);
}

TEST_F(TemplateTest, LongLinesStayWhole) {
    std::string words;
    // This makes a line of nearly 26,000 characters, with the tag at its very end.
    for (int i = 0; i < 3000; ++i) words += "word" + std::to_string(i) + " ";
    EXPECT_EQ(rewrite(words + "NPOP\n"), words + "1000\n");
}

TEST_F(TemplateTest, RewrittenNames) {
    struct Case {
        const char* in;
        const char* rewritten;
        const char* bare;
    } cases[] = {
        {"sim.par", "sim-temp.par", "sim"},
        {"run.1.par", "run.1-temp.par", "run.1"},
        {"input", "input-temp", "input"},
        {"../cfg/input", "../cfg/input-temp", "../cfg/input"},
        {"cfg.d/sim.par", "cfg.d/sim-temp.par", "cfg.d/sim"},
    };
    for (const Case& c : cases) {
        // The last dot decides: "run.1.par" keeps "run.1" as its bare name.
        EXPECT_EQ(rewrittenTemplateName(c.in), c.rewritten);
        EXPECT_EQ(withoutFileExtension(c.in), c.bare);
    }
}

TEST_F(TemplateTest, Errors) {
    EXPECT_EQ(thrownMessage([&] { TSimulationProgramInputFile("absent.par", priors.get()); }),
              "The simulation program input file 'absent.par' could not be read!");
    dir.write("sub/sim.par", "NPOP\n");
    TSimulationProgramInputFile file(my_string((dir / "sub/sim.par").c_str()), priors.get());
    // The template is already in memory, so deleting its directory affects just the writing of the
    // copy, which belongs in that same directory.
    std::filesystem::remove_all(dir / "sub");
    EXPECT_EQ(thrownMessage([&] { file.createNewSimulationProgramInputFile(); }),
              "Unable to open '" + (dir / "sub/sim-temp.par").string() + "' for writing!");
}

}  // namespace

}  // namespace kestrune
