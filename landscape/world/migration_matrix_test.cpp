/*
 * Checks the matrix through its printed text and its entries: the constructor's fill, the exact
 * print format, the state without data, and the path from sums to means to standard deviations.
 * The inputs are chosen so that most results are exact in binary and can be compared with
 * EXPECT_EQ.
 */
#include "world/migration_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace tarnwick {
namespace {

std::string printed(const TMigrationMatrix& m) {
    std::ostringstream out;
    out << m;
    return out.str();
}

TEST(MigrationMatrix, TheIslandModelPrintsFourDecimalsInFieldsOfTen) {
    // 0.5 is exact as a float, so widening it to double leaves it equal to the literal below.
    const TMigrationMatrix m(3, 0.5f);
    EXPECT_EQ(m.size, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), i == j ? 0.0 : 0.5) << i << "," << j;
    EXPECT_EQ(printed(m),
              "    0.0000     0.5000     0.5000 \n"
              "    0.5000     0.0000     0.5000 \n"
              "    0.5000     0.5000     0.0000 \n"
              "\n");
    // The stream keeps its own format for what follows.
    std::ostringstream out;
    m.print(out);
    out << 0.25;
    // Had fixed and the precision of 4 stayed set, the text would end in 0.2500 and the last four
    // characters would be 2500.
    EXPECT_EQ(out.str().substr(out.str().size() - 4), "0.25");
}

TEST(MigrationMatrix, OneEntryAndNoData) {
    TMigrationMatrix one(1, 0.5f);
    one(0, 0) = 0.5;
    EXPECT_EQ(printed(one), "    0.5000 \n\n");
    // Rounded to four decimals this takes 8 characters with its sign, so two blanks pad it to 10.
    one(0, 0) = -12.34567;
    EXPECT_EQ(printed(one), "  -12.3457 \n\n");
    EXPECT_TRUE(one.free_matrix());
    EXPECT_EQ(one.rows, nullptr);
    EXPECT_EQ(one.size, 0);
    EXPECT_EQ(printed(one), "Matrix contains no data\n\n");
    const TMigrationMatrix negative(-2, 0.1f);
    EXPECT_EQ(negative.rows, nullptr);
    EXPECT_EQ(printed(negative), "Matrix contains no data\n\n");
}

TEST(MeanMatrix, MeansAndStandardDeviationsOfRunningSums) {
    // Three matrices summed: entry (0, 1) holds 1, 2 and 6 (sum 9, squares
    // 41), entry (1, 0) holds 2 each time (sum 6, squares 12).
    TMeanMat sum(2, 0.0f), squares(2, 0.0f);
    EXPECT_EQ(sum.count, 0);
    sum(0, 1) = 9;
    sum(1, 0) = 6;
    squares(0, 1) = 41;
    squares(1, 0) = 12;
    // Refused for n = 1 before anything is written, so sum may still hold plain sums here.
    EXPECT_FALSE(squares.computeStdDev(1, sum));
    EXPECT_EQ(squares(0, 1), 41.0);
    EXPECT_EQ(squares.count, 0);
    EXPECT_FALSE(sum.computeMean(0));
    EXPECT_EQ(sum(0, 1), 9.0);
    EXPECT_EQ(sum.count, 0);

    // From here sum holds means, which computeStdDev below relies on.
    EXPECT_TRUE(sum.computeMean(3));
    EXPECT_EQ(sum.count, 3);
    EXPECT_EQ(sum(0, 1), 3.0);
    EXPECT_EQ(sum(1, 0), 2.0);
    // (41 - 3 x 9) / 2 = 7; (12 - 3 x 4) / 2 = 0.
    EXPECT_TRUE(squares.computeStdDev(3, sum));
    EXPECT_EQ(squares.count, 3);
    EXPECT_DOUBLE_EQ(squares(0, 1), std::sqrt(7.0));
    EXPECT_EQ(squares(1, 0), 0.0);
    EXPECT_EQ(squares(0, 0), 0.0);
}

}  // namespace
}  // namespace tarnwick
