// ombrecalc inferring haplotypes from sequences with missing data, where
// "identical" (equal wherever neither has missing data) is not transitive:
// the classes and K as worked out by hand from the rule of comparing every
// pair in list order.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/ombrecalc_inputs.h"
#include "support/scratch_dir.h"

namespace {

using test_support::dnaProject;
using test_support::sampleBlock;
using test_support::ScratchDir;

TEST(IdenticalWithMissingData, ClassesFollowTheListOrder) {
    // a ~ b ~ c and c = d, but a and c differ; e matches a and b only.
    // Each takes the class of the last earlier one it matches: a, b, c, d
    // and e all in a's; then c and d, which differ from a, leave it, each
    // on its own (d although it equals c), and e stays. So p1 holds a + b
    // and c, p2 d and e. Counted over the project, a heads a, b, e and c
    // heads c, d: tot_K 2.
    const std::string project = dnaProject(sampleBlock("p1", 3, "a 1 ACGT\nb 1 AC?T\nc 1 ACCT\n") +
                                               sampleBlock("p2", 2, "d 1 ACCT\ne 1 ?CGT\n"),
                                           2);
    ScratchDir dir;
    dir.write("p.omp", project);
    dir.write("ssdefs.txt", "POP_LEVEL\nALL_K TOT_K ALL_H\n");
    struct Case {
        const char* infer;
        std::map<std::string, std::string> values;
    };
    for (const Case& c : {Case{"1", {{"K_1", "2"}, {"K_2", "2"}, {"tot_K", "2"}, {"H_1", "0.666667"}, {"H_2", "1"}}},
                          Case{"0", {{"K_1", "3"}, {"K_2", "2"}, {"tot_K", "0"}, {"H_1", "1"}, {"H_2", "1"}}}}) {
        dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"},
                                                                  {"AllowedLevelOfMissingData", "0.5"},
                                                                  {"InferHaplotypeDefinitionFromDistanceMatrix", c.infer}}));
        const test_support::ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> values = test_support::statisticsByName(dir.read("out.txt"));
        values.erase("");  // after the last tab
        EXPECT_EQ(values, c.values) << "infer " << c.infer;
    }
}

}  // namespace
