/*
 * Checks the table against values obtained in other ways: small rows as fractions, rows up to 20
 * from an integer recurrence, and larger sizes by comparing a cut table with a full one. The last
 * tests ask for sizes that are refused, where the outcome depends on whether the error log is
 * open.
 */
#include "foundation/bnum_mat.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/report_capture.h"

namespace ombrecalc {

using test_support::ReportCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

// Unsigned Stirling numbers of the first kind, |s(n,k)|, from
// |s(n+1,k)| = n |s(n,k)| + |s(n,k-1)|, exact up to n = 20.
std::vector<std::vector<unsigned long long>> stirling_first_kind(int n_max) {
    // Row n sums to n!, and 20! = 2432902008176640000 still fits in 64 bits.
    std::vector<std::vector<unsigned long long>> s(n_max + 1, std::vector<unsigned long long>(n_max + 1, 0));
    s[0][0] = 1;
    // For example |s(4,2)| = 3 * 3 + 2 = 11, which the table holds scaled as 11 * 2! / 4! = 11/12.
    for (int n = 0; n < n_max; ++n)
        for (int k = 1; k <= n + 1; ++k) s[n + 1][k] = n * s[n][k] + s[n][k - 1];
    return s;
}

double factorial(int n) {
    double f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

TEST(BnumMat, SmallTableHoldsTheScaledStirlingNumbers) {
    BnumMat b;
    EXPECT_EQ(b.rows(), 0);
    EXPECT_EQ(b.data(), nullptr);
    ASSERT_EQ(b.re_allocate_matrix(4, 4), 1);
    const std::vector<std::vector<double>> expected = {
        {1.0}, {0.5, 1.0}, {1.0 / 3, 1.0, 1.0}, {0.25, 11.0 / 12, 1.5, 1.0}};
    for (int i = 1; i <= 4; ++i)
        for (int k = 1; k <= i; ++k) EXPECT_NEAR(b.data()[i - 1][k - 1], expected[i - 1][k - 1], 1e-15) << i << k;
}

TEST(BnumMat, AgreesWithTheStirlingNumbersOfTheFirstKind) {
    BnumMat b;
    ASSERT_EQ(b.re_allocate_matrix(20, 20), 1);
    auto s = stirling_first_kind(20);
    // Row 10 as tabulated: 362880, 1026576, 1172700, 723680, 269325, 63273, 9450, 870, 45, 1.
    EXPECT_EQ(s[10][3], 1172700u);
    EXPECT_NEAR(b.data()[9][2], 1172700.0 * 6 / 3628800, 1e-13);
    for (int i = 1; i <= 20; ++i)
        for (int k = 1; k <= i; ++k) {
            double exact = static_cast<double>(s[i][k]) * factorial(k) / factorial(i);
            // The tolerance is relative, as the entries differ in size.
            EXPECT_NEAR(b.data()[i - 1][k - 1], exact, 1e-12 * exact) << i << "," << k;
        }
}

TEST(BnumMat, RowsAreCutAtTheColumnCount) {
    BnumMat b;
    ASSERT_EQ(b.re_allocate_matrix(200, 80), 1);
    EXPECT_EQ(b.rows(), 200);
    EXPECT_EQ(b.cols(), 80);
    EXPECT_DOUBLE_EQ(b.data()[199][0], 1.0 / 200);
    EXPECT_DOUBLE_EQ(b.data()[79][79], 1.0);  // row 80 is full
    // The kept entries of a cut row are those of the full table.
    BnumMat full;
    ASSERT_EQ(full.re_allocate_matrix(200, 200), 1);
    // Equality is exact because an entry is computed from columns k - 1 and k of the row above, so
    // dropping the columns beyond 80 changes no operand.
    for (int i : {81, 150, 200})
        for (int k : {2, 40, 80}) EXPECT_EQ(b.data()[i - 1][k - 1], full.data()[i - 1][k - 1]) << i << "," << k;
    ASSERT_EQ(b.re_allocate_matrix(5, 5), 1);  // shrinking rebuilds from scratch
    EXPECT_DOUBLE_EQ(b.data()[4][0], 0.2);
}

TEST(BnumMat, LimitsAndEmptyRequests) {
    BnumMat b;
    EXPECT_EQ(b.re_allocate_matrix(5000, 1000), 1);
    EXPECT_DOUBLE_EQ(b.data()[4999][0], 1.0 / 5000);
    EXPECT_EQ(b.re_allocate_matrix(5001, 10), 0);
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.rows(), 5000);  // the counts of the last accepted request
    EXPECT_EQ(b.re_allocate_matrix(10, 1001), 0);
    EXPECT_EQ(b.data(), nullptr);
    // Zero rows is a valid request: no array is allocated, so data() is null although the result
    // is 1.
    EXPECT_EQ(b.re_allocate_matrix(0, 10), 1);
    EXPECT_EQ(b.rows(), 0);
    EXPECT_EQ(b.data(), nullptr);
}

TEST(BnumMat, NegativeSizeIsAFailureToGetStorage) {
    ReportCapture capture;
    BnumMat b;
    EXPECT_THROW(b.re_allocate_matrix(-1, 5), ExceptionType);  // a MEMORY report, log open
    EXPECT_EQ(b.data(), nullptr);
    Report r;
    ASSERT_TRUE(parse_report(capture.lines().at(0), r));
    EXPECT_EQ(r.level, "MEMORY");
    EXPECT_EQ(r.where, "BnumMat::allocate_matrix()");
}

TEST(BnumMat, NegativeSizeWithTheLogClosedReturnsZero) {
    BnumMat b;
    // One negative count is enough to fail. With no log open E.error returns, and the caller gets
    // 0 instead of an exception.
    EXPECT_EQ(b.re_allocate_matrix(3, -2), 0);
    EXPECT_EQ(b.data(), nullptr);
}

}  // namespace

}  // namespace ombrecalc
