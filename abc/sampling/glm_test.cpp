/*
 * Checks the built-in simulator from its definition file to the distribution of its results. The
 * fixture's glm() writes a definition file and builds a model from it, while error() returns the
 * message thrown by the same steps. The tests cover argument counts, malformed definitions,
 * tolerated white space, the statistics file and, over many runs, the means and covariances of the
 * statistics.
 */
#include "sampling/glm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

class GlmTest : public ::testing::Test {
protected:
    ScratchDir dir;
    TRandomGenerator generator{11, true};
    // glm() leaves the arguments of its latest model here, so that a test can hand the same ones
    // to execute.
    std::vector<my_string> arguments;

    std::unique_ptr<TGLM> glm(const std::string& definitions, std::vector<std::string> values) {
        dir.write("glm.def", definitions);
        arguments = {my_string((dir / "glm.def").c_str()), my_string((dir / "stats.txt").c_str())};
        for (const std::string& v : values) arguments.emplace_back(v.c_str());
        return std::make_unique<TGLM>(arguments.data(), static_cast<int>(arguments.size()), &generator);
    }
    std::string error(const std::string& definitions, std::vector<std::string> values = {"1"}) {
        return thrownMessage([&] { glm(definitions, values); });
    }
    std::string prefix() const { return "The file with the definitions of the matrices '" + (dir / "glm.def").string() + "' "; }
};

// Two statistics and three parameters. The off-diagonal values of Sigma differ on purpose, 5 above
// and 0.5 below, to show which one is used.
const char* const twoByThree = "C\n1 2 3\n4 5 6\nc0\n10 20\nSigma\n1 5\n0.5 1\n";

TEST_F(GlmTest, ArgumentCounts) {
    EXPECT_NE(glm(twoByThree, {"1", "2", "3"}), nullptr);
    EXPECT_EQ(error(twoByThree, {"1", "2"}), "Too few parameters passed to the INTERNALGLM program!");
    EXPECT_EQ(error(twoByThree, {"1", "2", "3", "4"}), "Too many parameters passed to the INTERNALGLM program!");
    // The arguments are left over from the calls above, but only two are announced, which is
    // refused before the definition file is opened.
    EXPECT_EQ(thrownMessage([&] { TGLM(arguments.data(), 2, &generator); }),
              "The INTERNALGLM program requires at least three parameters!");
}

TEST_F(GlmTest, SigmaIsTakenFromTheLowerTriangle) {
    auto model = glm(twoByThree, {"1", "2", "3"});
    EXPECT_EQ(model->getNumStats(), 2);
    EXPECT_EQ(model->getNumParams(), 3);
    EXPECT_EQ(model->getSigma()(1, 1), 1.0);
    // Row 1 of the text has 5 in this place; 0.5 comes from row 2, since the matrix is symmetric
    // and stores one value for the pair.
    EXPECT_EQ(model->getSigma()(1, 2), 0.5);
    EXPECT_EQ(model->getSigma()(2, 1), 0.5);
    EXPECT_EQ(model->getMyExe(), "INTERNALGLM");
}

TEST_F(GlmTest, DefinitionErrors) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"\nC\n1\nc0\n1\nSigma\n1\n", "does not start with matrix C (tag missing?)!"},
        {"C x\n1\nc0\n1\nSigma\n1\n", "does not start with matrix C (tag missing?)!"},
        {"C\n1\n1 2\nc0\n1 1\nSigma\n1 0\n0 1\n",
         "contains unequal number of values on the different lines specifying the matrix C!"},
        {"C\n1\n1\n", "does not contain the vector c0 (tag missing?)!"},
        {"C\n1\nc0\n1 2\nSigma\n1\n", "contains too many values for c0!"},
        {"C\n1\n1\nc0\n1\nSigma\n1 0\n0 1\n", "contains too few values for c0!"},
        {"C\n1\nc0\n1\nsigma\n1\n", "does not contain the matrix Sigma (tag missing?)!"},
        {"C\n1\n1\nc0\n1 1\nSigma\n1 0\n", "contains too few rows for Sigma!"},
        {"C\n1\n1\nc0\n1 1\nSigma\n1 0\n\n0 1\n", "contains too few rows for Sigma!"},
        {"C\n1\n1\nc0\n1 1\nSigma\n1 0 0\n0 1\n", "contains too many values for Sigma on line 0!"},
        {"C\n1\n1\nc0\n1 1\nSigma\n1 0\n0\n", "contains too few values for Sigma on line 1!"},
        {"C\n1\n1\nc0\n1 1\nSigma\n1 0\n0 1\n0 0\n", "contains too few rows for Sigma!!"},
    };
    // Each text breaks one rule, and the expected message shows which check catches it. The two
    // messages for too few rows of Sigma differ by one exclamation mark: the double one means that
    // text follows the last expected row.
    for (const Case& c : cases) EXPECT_EQ(error(c.text), prefix() + c.message) << c.text;
    // A value that is no number would count as 0.
    struct Cell {
        std::string text, value, where;
    } cells[] = {
        {"C\n1 abc\nc0\n1\nSigma\n1\n", "abc", "column 2 on line 2"},
        {"C\n1\nc0\n1x\nSigma\n1\n", "1x", "column 1 on line 4"},
        {"C\n1\n\n2\nc0\n1 1\nSigma\n1 0\n0 .\n", ".", "column 2 on line 9"},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(error(c.text), "The value '" + c.value + "' in " + c.where +
                                     " of the file with the definitions of the matrices '" + (dir / "glm.def").string() +
                                     "' is not a number!")
            << c.text;
    EXPECT_EQ(thrownMessage([&] {
                  my_string args[] = {"absent.def", "out.txt", "x"};
                  // The "x" is not reached as a value, because the constructor opens the
                  // definition file first and does not read the parameter values.
                  TGLM(args, 3, &generator);
              }),
              "The file with the definitions of the matrices 'absent.def' could not be opend!");
    // Sigma is symmetric here, but its determinant is 1 - 4 = -3, so it is not positive definite
    // and has no Cholesky factor.
    EXPECT_EQ(error("C\n1\n1\nc0\n1 1\nSigma\n1 2\n2 1\n"),
              "INTERNALGLM program: problem solving the Cholesky decomposition of Sigma!");
}

TEST_F(GlmTest, BlanksTabsEmptyLinesAndCarriageReturns) {
    // The blank line between the rows of C is skipped, and the tag line of c0 may carry more text,
    // whereas the "C" and "Sigma" lines must match exactly once trimmed.
    auto model = glm(" C \r\n\t1   2\r\n\r\n3\t4 \r\nc0 (intercepts)\r\n0 0\r\nSigma\r\n1 0\r\n0 1\r\n\r\n", {"1", "1"});
    EXPECT_EQ(model->getNumStats(), 2);
    EXPECT_EQ(model->getNumParams(), 2);
}

TEST_F(GlmTest, StatisticsFile) {
    // C is zero and the noise has a standard deviation of 1e-150, so the statistics equal c0 for
    // practical purposes and the file can be compared as text. The stream's default of six
    // significant digits turns 1234567 into 1.23457e+06.
    auto model = glm("C\n0\n0\n0\nc0\n1234567 0.5 -2\nSigma\n1e-300 0 0\n0 1e-300 0\n0 0 1e-300\n", {"1"});
    EXPECT_EQ(model->execute(arguments.data(), 3), 1);
    EXPECT_EQ(dir.read("stats.txt"), "Stat_1\tStat_2\tStat_3\n1.23457e+06\t0.5\t-2\n");
    NEWMAT::ColumnVector* s = model->getPointerToData();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Nrows(), 3);
    // The file is removed so that its absence after the next run proves that asking for the
    // pointer has stopped the writing.
    std::filesystem::remove(dir / "stats.txt");
    model->execute(arguments.data(), 3);
    EXPECT_FALSE(dir.exists("stats.txt"));
    // The pointer was taken before this run and still shows its result.
    EXPECT_NEAR((*s)(1), 1234567, 1e-9);
}

TEST_F(GlmTest, UnwritableStatisticsFile) {
    dir.write("glm.def", "C\n1\nc0\n0\nSigma\n1\n");
    my_string args[] = {my_string((dir / "glm.def").c_str()), "no/such/dir/out.txt", "1"};
    // The constructor only stores the output name, so an unwritable path goes unnoticed until the
    // first run.
    TGLM model(args, 3, &generator);
    EXPECT_EQ(thrownMessage([&] { model.execute(args, 3); }),
              "INTERNALGLM program: the output file 'no/such/dir/out.txt' could not be opened!");
}

TEST_F(GlmTest, StatisticsFollowTheLinearModel) {
    // s = C P + c0 + e, e ~ N(0, Sigma): mean (1*1 + 2*2 + 10, 3*1 + 4*2 + 20) = (15, 31).
    auto model = glm("C\n1 2\n3 4\nc0\n10 20\nSigma\n4 0\n1.2 1\n", {"1", "2"});
    // Asking for the pointer before the loop also spares 40000 rewrites of the statistics file.
    NEWMAT::ColumnVector* s = model->getPointerToData();
    const int n = 40000;
    double m1 = 0, m2 = 0, v1 = 0, v2 = 0, c12 = 0;
    for (int i = 0; i < n; ++i) {
        model->execute(arguments.data(), 4);
        double a = (*s)(1), b = (*s)(2);
        m1 += a;
        m2 += b;
        v1 += a * a;
        v2 += b * b;
        c12 += a * b;
    }
    m1 /= n;
    m2 /= n;
    // The tolerance is four standard errors of the mean: with a standard deviation of 2 and
    // sqrt(40000) = 200 it is 0.04, and for the second statistic 0.02.
    EXPECT_NEAR(m1, 15, 4 * 2 / std::sqrt(n));
    EXPECT_NEAR(m2, 31, 4 * 1 / std::sqrt(n));
    // These tolerances are a little over five standard errors of the estimates; for a variance of
    // 4 one standard error is 4 * sqrt(2 / 40000), about 0.028.
    EXPECT_NEAR(v1 / n - m1 * m1, 4.0, 0.15);
    EXPECT_NEAR(v2 / n - m2 * m2, 1.0, 0.04);
    // The covariance of 1.2 comes from the lower row of Sigma; the upper row says 0.
    EXPECT_NEAR(c12 / n - m1 * m2, 1.2, 0.06);
}

}  // namespace

}  // namespace kestrune
