// ombrecalc on a DNA project of two samples in a fresh working folder: the
// neutrality statistics in the statistics line, the rows of the neutrality
// and mismatch batch files, and the glob_res.xl header of the spatial fit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ombrecalc_inputs.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::linesStartingWith;
using test_support::ProgramResult;
using test_support::ScratchDir;

const std::string twoSamples =
    test_support::dnaProject(test_support::sampleBlock("popA", 4, "h1 3 ACGTACGTAC\nh2 1 ACGTGCGTAC\n") +
                                 test_support::sampleBlock("popB", 5, "h1 2\nh3 3 ACATACGTTC\n"),
                             2);

const std::string popA = "\"p.omp\"\t\"popA\"\t", popB = "\"p.omp\"\t\"popB\"\t";

class Neutrality : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.write("glbstreams.txt", "batch/\n_MISMATCH_\n_TAJIMA_\n_FU_FS_\n_EWENS_WATTERSON_\n_CHAKRABORTY_\n");
        std::filesystem::create_directory(dir / "batch");
        dir.write("ssdefs.txt", "POP_LEVEL ALL_TAJIMAD MEAN_TAJIMAD SD_TAJIMAD ALL_FUFS MEAN_FUFS SD_FUFS\n");
        dir.write("p.omp", twoSamples);
    }
    // One run with the fixture's settings changed as given; the statistics
    // by column.
    std::map<std::string, std::string> run(std::map<std::string, std::string> keys) {
        keys.emplace("TaskNumber", "16711");
        dir.write("omr_run.oms", test_support::ombrecalcSettings(keys));
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.err;
        return test_support::statisticsByName(dir.read("out.txt"));
    }
    std::vector<std::string> rows(const std::string& file, const std::string& prefix) {
        return linesStartingWith(dir.read("batch/" + file), prefix);
    }
};

TEST_F(Neutrality, StatisticsAndRowsWithoutSimulations) {
    auto m = run({{"NumSimulFuTest", "0"}});
    const std::map<std::string, std::string> expected = {
        {"D_1", "-0.612372"}, {"D_2", "1.45884"},  {"mean_D", "0.423232"},  {"sd_D", "1.46457"},
        {"FS_1", "0.17185"},  {"FS_2", "1.68758"}, {"mean_FS", "0.929717"}, {"sd_FS", "1.07179"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(m[name], value) << name;

    EXPECT_EQ(rows("tajima.sum", popA),
              std::vector<std::string>{popA + "4\t1\t0.545455\t0.500000\t-0.612372\t-1.000000"});
    EXPECT_EQ(rows("tajima.sum", popB),
              std::vector<std::string>{popB + "5\t2\t0.960000\t1.200000\t1.458837\t-1.000000"});
    EXPECT_EQ(rows("fu_fs.sum", popA), std::vector<std::string>{popA + "4\t2\t0.500000\t0.171850"});
    EXPECT_EQ(rows("fu_fs.sum", popB), std::vector<std::string>{popB + "5\t2\t1.200000\t1.687583"});
    // theta(Hom) 0.746568 solves g(theta) = 1.
    EXPECT_EQ(rows("chakra.sum", popA), std::vector<std::string>{popA + "4\t2\t0.50000\t1.89853\t0.45693\t0.66616"});
    for (const char* file : {"mismatch.sum", "mismatch_sp3.sum"}) {
        EXPECT_EQ(rows(file, popA), std::vector<std::string>{popA + "#Diff\t inf\t3\t3\t"}) << file;
        EXPECT_EQ(rows(file, popB), std::vector<std::string>{popB + "#Diff\t inf\t4\t0\t6\t"}) << file;
    }
    EXPECT_EQ(rows("only_mismatch_sp.txt", popA), std::vector<std::string>{popA + "3\t3\t"});
    EXPECT_EQ(rows("mismatch_sp4.sum", popB), std::vector<std::string>{popB + "#Diff\t inf\t"});
    EXPECT_FALSE(dir.exists("glob_res.xl"));
}

// Pi_i is the molecular diversity of DistanceMethod with every weight,
// whatever the neutrality tests compute for themselves: D counts no
// deletion (13/15 differences per pair here), Fs takes the number of
// differences. With the deletion counted the 15 pairs of the 6 copies
// differ 18 times: Pi 1.2.
TEST_F(Neutrality, PiKeepsItsMeaningWhateverTheTestsRun) {
    dir.write("p.omp", test_support::dnaProject(
                           test_support::sampleBlock("s", 6, "a 2 ACGTACGTAC\nb 1 AC-TACGTAC\nc 1 ACGTTCGTAC\nd 2 ACGTACGAAC\n"),
                           1));
    dir.write("ssdefs.txt", "POP_LEVEL ALL_PI ALL_TAJIMAD ALL_FUFS\n");
    for (const char* method : {"0", "1"}) {
        std::map<std::string, std::string> alone;
        for (const char* task : {"3", "67", "16387", "16451"}) {
            auto m = run({{"TaskNumber", task}, {"DistanceMethod", method}, {"NumSimulFuTest", "0"}});
            ASSERT_EQ(m.count("Pi_1"), 1u) << task;
            if (alone.empty()) alone = m;
            EXPECT_EQ(m["Pi_1"], alone["Pi_1"]) << "TaskNumber " << task << ", DistanceMethod " << method;
            if (m.count("D_1")) {
                EXPECT_EQ(m["D_1"], "-0.0500174") << task;
            }
            if (m.count("FS_1")) {
                EXPECT_EQ(m["FS_1"], "-1.45444") << task;
            }
        }
        if (method == std::string("0")) {
            EXPECT_EQ(alone["Pi_1"], "1.2");
        } else {
            EXPECT_NE(alone["Pi_1"], "1.2") << "Jukes-Cantor";
        }
    }
}

TEST_F(Neutrality, NullDistributionsAddTheirColumns) {
    auto m = run({{"NumSimulFuTest", "100"}});
    EXPECT_EQ(m["D_1"], "-0.612372");
    EXPECT_EQ(m["D_2"], "1.45884");
    EXPECT_EQ(m["FS_1"], "0.17185");
    EXPECT_EQ(m["FS_2"], "1.68758");
    for (const char* file : {"tajima.sum", "fu_fs.sum"})
        for (const std::string& prefix : {popA, popB}) {
            std::vector<std::string> found = rows(file, prefix);
            ASSERT_EQ(found.size(), 1u) << file;
            std::vector<std::string> c = test_support::splitTable(found[0])[0];
            const std::size_t plain = std::string(file) == "tajima.sum" ? 8 : 6;
            ASSERT_EQ(c.size(), plain + 3) << found[0];
            EXPECT_EQ(c.back(), "100");
            for (std::size_t p = plain; p < plain + 2; ++p) {
                const double v = std::stod(c[p]);
                EXPECT_GE(v, 0.0);
                EXPECT_LE(v, 1.0);
                EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << found[0];
            }
        }
}

TEST_F(Neutrality, GlobResHeaderOfTheSpatialFit) {
    const std::string header =
        "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value\tSignif. 5%\tTau (R-H)"
        "\tTheta1 (R-H)\tTheta0 (R-H)\n";
    const std::map<std::string, std::string> spatial = {{"NumSimulFuTest", "0"},
                                                        {"MismatchSpatialExp", "1"},
                                                        {"MismatchSpatialExpNumParams", "3"},
                                                        {"NumBootExpDem", "0"}};
    run(spatial);
    EXPECT_EQ(dir.read("glob_res.xl"), header);
    run(spatial);
    EXPECT_EQ(dir.read("glob_res.xl"), header);
    // The fits' columns: theta, tau, theta, M after mean and variance.
    std::vector<std::string> c = test_support::splitTable(rows("mismatch_sp3.sum", popB).back())[0];
    ASSERT_EQ(c.size(), 2u + 2 + 2 + 4 + 3 + 1);
    EXPECT_EQ(c[4], "1.2");
    EXPECT_EQ(c[6], c[8]);
    EXPECT_GT(std::stod(c[7]), 0.0);
}

// A settings key is read from the line that begins with its whole name: a
// longer key's line, or a comment naming it, never stands for it, and a
// file lacking it leaves it 0 (no spatial fit, no glob_res.xl) whatever
// MismatchSpatialExpNumParams says.
TEST_F(Neutrality, SpatialFitOnlyFromItsOwnKeyLine) {
    std::string fixture = test_support::ombrecalcSettings(
        {{"TaskNumber", "16711"}, {"NumSimulFuTest", "0"}, {"MismatchSpatialExpNumParams", "3"}, {"NumBootExpDem", "0"}});
    const std::string own = "MismatchSpatialExp=0\n";
    ASSERT_NE(fixture.find("\n" + own), std::string::npos);
    fixture.erase(fixture.find("\n" + own) + 1, own.size());
    struct Case {
        const char* what;
        std::string text;
        bool fit;
    };
    const Case cases[] = {
        {"missing", fixture, false},
        {"after the longer key", fixture + "MismatchSpatialExp=1\n", true},
        {"the longer key first, 0", fixture + own, false},
        {"a comment first", "# MismatchSpatialExp=1 fits a spatial expansion\n" + fixture + own, false},
        {"indented", fixture + " \tMismatchSpatialExp = 1\n", true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "glob_res.xl");
        dir.write("omr_run.oms", c.text);
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.exists("glob_res.xl"), c.fit) << c.what;
    }
}

TEST_F(Neutrality, SpatialFitsByTheirNumberOfParameters) {
    auto sp3Columns = [&](const std::string& numParams) {
        run({{"NumSimulFuTest", "0"},
             {"MismatchSpatialExp", "1"},
             {"MismatchSpatialExpNumParams", numParams},
             {"NumBootExpDem", "0"}});
        std::vector<std::string> c = test_support::splitTable(rows("mismatch_sp3.sum", popB).back())[0];
        return std::vector<std::string>(c.begin() + 6, c.begin() + 10);
    };
    const std::vector<std::string> three = sp3Columns("3");
    EXPECT_NE(three[1], "0");
    EXPECT_EQ(sp3Columns("5"), (std::vector<std::string>{"0", "0", "0", "0"}));
    const std::vector<std::string> both = sp3Columns("2");
    EXPECT_EQ(both[0], both[2]);  // the 3-parameter fit: theta0 = theta1
}

TEST_F(Neutrality, NoGlobResWithoutASpatialFitToRun) {
    // Every copy identical: no variance, no fit object.
    dir.write("p.omp", test_support::dnaProject(test_support::sampleBlock("same", 3, "h1 3 ACGTACGTAC\n"), 1));
    run({{"NumSimulFuTest", "0"}, {"MismatchSpatialExp", "1"}, {"MismatchSpatialExpNumParams", "3"}});
    EXPECT_FALSE(dir.exists("glob_res.xl"));
    EXPECT_EQ(rows("mismatch_sp3.sum", "\"p.omp\"\t\"same\"\t"),
              std::vector<std::string>{"\"p.omp\"\t\"same\"\t#Diff\t inf\t0\t0\t3"});
}

// A sample without a computable Fs (no diversity: theta 0) keeps the mark
// in its own column; the mean and s.d. over samples are those of the
// others, and the mark only when no sample is left.
TEST_F(Neutrality, MarkedFsStaysOutOfTheMeans) {
    dir.copyFixture("projects/dna_haploid.omp", "p.omp");
    auto m = run({{"NumSimulFuTest", "0"}});
    EXPECT_EQ(m["FS_3"], "3.40282e+38");
    const double a = std::stod(m["FS_1"]), b = std::stod(m["FS_2"]);
    ASSERT_LT(std::fabs(a) + std::fabs(b), 100.0);
    // The columns are rounded to six digits.
    EXPECT_NEAR(std::stod(m["mean_FS"]), (a + b) / 2, 1e-5);
    EXPECT_NEAR(std::stod(m["sd_FS"]), std::fabs(a - b) / std::sqrt(2.0), 1e-5);

    // Only missing data where the sequences differ.
    dir.write("p.omp", test_support::dnaProject(
                           test_support::sampleBlock("gaps", 3, "h1 1 ACGTACGT\nh5 1 AC??ACGT\nh6 1 ????????\n"), 1));
    m = run({{"NumSimulFuTest", "0"}});
    EXPECT_EQ(m["FS_1"], "3.40282e+38");
    EXPECT_EQ(m["mean_FS"], "3.40282e+38");
    EXPECT_EQ(m["sd_FS"], "3.40282e+38");
}

}  // namespace
