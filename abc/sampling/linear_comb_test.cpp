/*
 * Checks the linear combinations and their Box-Cox variant against values worked out by hand, and
 * the exact wording of the refusals. The fixture turns a text into a definition file and builds an
 * object from it; a test then feeds in observed or simulated rows and compares obsPCA or simPCA.
 * Faults in the file are expected while the object is built, faults in the observed data only when
 * calcObsLinearComb runs.
 */
#include "sampling/linear_comb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "sampling/exception.h"
#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

class LinearCombTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // The position here is the index into every data row below: a is element 0, b element 1, c
    // element 2.
    std::vector<my_string> names{"a", "b", "c"};

    // Each call uses the same name lc.txt, so an object built earlier must not depend on reading
    // its file again.
    my_string file(const std::string& text) {
        dir.write("lc.txt", text);
        return my_string((dir / "lc.txt").c_str());
    }
    std::unique_ptr<TLinearComb> plain(const std::string& text) { return std::make_unique<TLinearComb>(file(text), names); }
    // Returned through the base pointer, so tests that call transform, which only the derived
    // class declares, have to cast first.
    std::unique_ptr<TLinearComb> boxCox(const std::string& text) {
        return std::make_unique<TLinearCombBoxCox>(file(text), names);
    }
    // Despite its name this is the tail shared by several messages, not their start.
    std::string prefix() const { return " in the Linear-Combination-File '" + (dir / "lc.txt").string() + "'!"; }
};

// Covers the arithmetic, the independence from line order, the text output and the saving of
// simulated values.
TEST_F(LinearCombTest, CombinationsOfTheNamedStatistics) {
    // a enters as (a - 0) / 2, c as (c - 1) / 1; b is named by no line.
    auto lc = plain("a 0 2 1 0.5\nc 1 1 2 -1\n");
    EXPECT_EQ(lc->numLinearComb, 2);
    // a gives (1 - 0) / 2 = 0.5 and c gives (3 - 1) / 1 = 2, so the combinations are 0.5 * 1 + 2 *
    // 2 = 4.5 and 0.5 * 0.5 - 2 = -1.75.
    lc->calcObsLinearComb({1, 5, 3});
    EXPECT_DOUBLE_EQ(lc->obsPCA[0], 0.5 + 4.0);
    EXPECT_DOUBLE_EQ(lc->obsPCA[1], 0.25 - 2.0);
    // The 100 belongs to b and must not show up in a result: a gives 1.5 and c gives -1.
    double sim[] = {3, 100, 0};
    lc->calcSimDataPCA(sim);
    EXPECT_DOUBLE_EQ(lc->simPCA[0], 1.5 - 2.0);
    EXPECT_DOUBLE_EQ(lc->simPCA[1], 0.75 + 1.0);
    double a = 3, b = -7, c = 0;
    lc->calcSimDataPCA(std::vector<double*>{&a, &b, &c});
    EXPECT_DOUBLE_EQ(lc->simPCA[0], 1.5 - 2.0);

    // Comments, an empty line and a swapped order of the lines must not change the result, because
    // rows follow the run's statistics and not the file.
    auto reordered = plain("// comment line\n\nc 1 1 2 -1 // trailing comment\na 0 2 1 0.5\n");
    reordered->calcObsLinearComb({1, 5, 3});
    EXPECT_EQ(reordered->obsPCA, lc->obsPCA);

    std::ostringstream out;
    plain("a 0 1 1 2 3\n")->writeHeader(out);
    // Each name is preceded by a tab, so the header can be appended to columns already written.
    EXPECT_EQ(out.str(), "\tLinearCombination_0\tLinearCombination_1\tLinearCombination_2");
    std::ostringstream values;
    lc->writeSimPCA(values);
    EXPECT_EQ(values.str(), "\t-0.5\t1.75");
    lc->saveOldValues();
    // All zeros would give 1 for the second combination; only the reset brings back 1.75.
    lc->calcSimDataPCA(std::vector<double>{0, 0, 0}.data());
    lc->resetOldValues();
    EXPECT_DOUBLE_EQ(lc->simPCA[1], 1.75);
    EXPECT_EQ(lc->linearCombVariances, (std::vector<double>{1, 1}));
}


// Each case is a complete file with one fault. A plain combination refuses a negative SD with the
// same message as a zero one.
TEST_F(LinearCombTest, FileErrors) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"a 0 1 1 2 3\nb 0 1 1 2\n", "Unequal number of columns among the lines" + prefix()},
        {"a 0 0 1\n", "SD of zero" + prefix()},
        {"a 0 -1 1\n", "SD of zero" + prefix()},
        {"a 0 1 1\nd 0 1 1\n", "The summary statistic 'd' s missing in the simulated File, but required by the "
                               "Linear-Combination-File '" +
                                   (dir / "lc.txt").string() + "'!"},
        {"a 0 1 1\na 0 1 2\n", "The summary statistic 'a' is listed more than once" + prefix()},
        {"a 0\n", "The line 'a 0' of the Linear-Combination-File '" + (dir / "lc.txt").string() +
                      "' holds too few fields!"},
        // Without a combination every distance would be 0.
        {"a 0 1\nb 0 1\n", "The Linear-Combination-File '" + (dir / "lc.txt").string() + "' defines no linear combination!"},
        {"// nothing\n\n", "The Linear-Combination-File '" + (dir / "lc.txt").string() + "' defines no linear combination!"},
        {"a 0 1 1\nb 0 1 x\n", "The value 'x' in column 4 on line 2 of the Linear-Combination-File '" +
                                   (dir / "lc.txt").string() + "' is not a number!"},
        {"a 0 1x 1\n", "The value '1x' in column 3 on line 1 of the Linear-Combination-File '" +
                            (dir / "lc.txt").string() + "' is not a number!"},
    };
    for (const Case& c : cases) EXPECT_EQ(thrownMessage([&] { plain(c.text); }), c.message) << c.text;
    try {
        TLinearComb(my_string((dir / "absent.txt").c_str()), names);
        // Reached only if nothing was thrown; FAIL returns from the test, so the handler below is
        // not involved.
        FAIL();
    } catch (const TException& e) {
        EXPECT_EQ(e.getMessage(), ("The Linear-Combination-File '" + (dir / "absent.txt").string() + "' can not be read!").c_str());
        EXPECT_EQ(e.getIntensity(), _WARNING);
    }
}

TEST_F(LinearCombTest, BoxCox) {
    // name max min lambda gm mean sd coefficient
    auto lc = boxCox("a 10 2 1 1 0 1 1\nc 4 0 0.5 2 0.1 -1 1\n");  // a negative SD is accepted
    auto* bc = dynamic_cast<TLinearCombBoxCox*>(lc.get());
    ASSERT_NE(bc, nullptr);
    // The value is shifted to (value - min) / (max - min) + 1 first, so the minimum becomes 1 and
    // the maximum 2.
    EXPECT_DOUBLE_EQ(bc->transform(2, 0), 0.0);   // min maps to 0
    EXPECT_DOUBLE_EQ(bc->transform(10, 0), 1.0);  // max with lambda 1 and gm 1 maps to 1
    double shifted = (3.0 - 0.0) / 4.0 + 1.0;
    // Row 1 is c, although c is the third statistic: b has no line and so takes no row.
    EXPECT_DOUBLE_EQ(bc->transform(3, 1), (std::sqrt(shifted) - 1.0) / (std::pow(2.0, -0.5) * 0.5));

    auto single = boxCox("a 10 2 1 1 0.25 2 3\n");
    // The shift gives (6 - 2) / 8 + 1 = 1.5 and the transformation 0.5, hence (0.5 - 0.25) * 3 / 2
    // = 0.375.
    single->calcObsLinearComb({6, 0, 0});
    EXPECT_DOUBLE_EQ(single->obsPCA[0], (0.5 - 0.25) * 3 / 2);
    double row[] = {10, 7, 7};
    single->calcSimDataPCA(row);
    double first = single->simPCA[0];
    // The second call on the same row would differ if the first had written transformed values
    // into it.
    single->calcSimDataPCA(row);
    EXPECT_EQ(single->simPCA[0], first);
    EXPECT_EQ(row[0], 10);  // the caller's values stay untransformed
    EXPECT_DOUBLE_EQ(first, (1.0 - 0.25) * 3 / 2);

    // A lambda of 0 is the limit of the transformation: gm times the
    // logarithm, near what a lambda of 1e-6 gives.
    auto logarithm = boxCox("a 4 0 0 2 0 1 1\n");
    auto* log = dynamic_cast<TLinearCombBoxCox*>(logarithm.get());
    EXPECT_DOUBLE_EQ(log->transform(2, 0), 2 * std::log(1.5));
    auto near = boxCox("a 4 0 1e-6 2 0 1 1\n");
    // The two differ by about 4e-7 here, so the tolerance of 1e-6 leaves little room for a larger
    // lambda.
    EXPECT_NEAR(dynamic_cast<TLinearCombBoxCox*>(near.get())->transform(2, 0), 2 * std::log(1.5), 1e-6);
    logarithm->calcObsLinearComb({2, 0, 0});
    EXPECT_DOUBLE_EQ(logarithm->obsPCA[0], 2 * std::log(1.5));
}

TEST_F(LinearCombTest, ValuesForWhichNoCombinationIsANumberAreRefused) {
    const std::string file = (dir / "lc.txt").string();
    const std::string of = " of the Linear-Combination-File '" + file + "'!";
    struct Case {
        bool boxCox;
        std::string text, message;
    } cases[] = {
        {false, "a nan 1 1\n", "The value 'nan' in column 2 on line 1 of the Linear-Combination-File '" + file +
                                    "' is not a finite number!"},
        {false, "a 0 inf 1\n", "The value 'inf' in column 3 on line 1 of the Linear-Combination-File '" + file +
                                    "' is not a finite number!"},
        {false, "a 0 1 1\n// x\nb 0 1 -1e400\n", "The value '-1e400' in column 4 on line 3 of the "
                                                  "Linear-Combination-File '" + file + "' is not a finite number!"},
        {true, "a 10 2 NaN 1 0 1 1\n", "The value 'NaN' in column 4 on line 1 of the Linear-Combination-File '" +
                                           file + "' is not a finite number!"},
        {true, "a 10 2 1 1 0 1 1\nb 2 2 1 1 0 1 1\n", "The maximum 2 is not above the minimum 2 on line 2" + of},
        {true, "a 2 10 1 1 0 1 1\n", "The maximum 2 is not above the minimum 10 on line 1" + of},
        {true, "a 10 2 1 0 0 1 1\n", "The geometric mean 0 is not above 0 on line 1" + of},
        {true, "a 10 2 1 -2 0 1 1\n", "The geometric mean -2 is not above 0 on line 1" + of},
        {true, "a 10 2 1 1 0 0 1\n", "SD of zero in the Linear-Combination-File '" + file + "'!"},
    };
    // The flag selects which of the two classes reads the text.
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { c.boxCox ? boxCox(c.text) : plain(c.text); }), c.message) << c.text;

    // An observed value outside the range where its transformation is
    // defined: shifted below 0 with a lambda of 0.5 or 0.
    for (const char* text : {"a 10 2 0.5 1 0 1 1\n", "a 10 2 0 1 0 1 1\n"}) {
        auto lc = boxCox(text);
        // The shift gives (-10 - 2) / 8 + 1 = -0.5, which has neither a real square root nor a
        // logarithm.
        EXPECT_EQ(thrownMessage([&] { lc->calcObsLinearComb({-10, 0, 0}); }),
                  "The observed value -10 of the statistic 'a' has no Box-Cox transformation with the parameters on "
                  "line 1" + of)
            << text;
    }
    // Every number in the file is finite, so it loads; the overflow to infinity appears only when
    // 1e300 is divided by 1e-300.
    auto huge = plain("a 0 1e-300 1e300\n");
    EXPECT_EQ(thrownMessage([&] { huge->calcObsLinearComb({1e300, 0, 0}); }),
              "The observed 'LinearCombination_0' is inf, not a finite number, with the coefficients" + of);
}

}  // namespace

}  // namespace kestrune
