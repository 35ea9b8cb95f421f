/*
 * Checks element access, constant mode, copying, failed storage and the Mantel sums of RectMat on
 * matrices small enough to work out by hand. Errors that pass through E are read back with
 * ReportCapture, which opens the log; lines written straight to the message stream need only
 * MessageStreamCapture. Whether the log is open matters, since a failed allocation throws with it
 * open and returns with it closed. Tests that permute restart the random numbers from a set seed,
 * so their results repeat.
 */
#include "foundation/rect_mat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "foundation/random_numbers.h"
#include "support/report_capture.h"

namespace ombrecalc {

using test_support::ReportCapture;
using test_support::MessageStreamCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

// A symmetric matrix with the given elements below the diagonal, row by row.
RectMat symmetric(int n, const std::vector<double>& below) {
    RectMat m(n, n);
    std::size_t k = 0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
            // The values go to (1,0), (2,0), (2,1), (3,0) and so on, so n rows need n(n - 1)/2 of
            // them; the diagonal stays 0.
            m(i, j) = below[k];
            // Mirrored because a permuted index can lead to an element above the diagonal.
            m(j, i) = below[k];
            ++k;
        }
    return m;
}

// A negative seed restarts ran3. The restart itself draws the first number, so the code that
// follows sees the second one. The copy gives ran3 a variable to point at.
void reseed(long seed) {
    long s = seed;
    ran3(&s);
}

TEST(RectMat, StartsAtZeroAndChecksItsRange) {
    ReportCapture capture;
    RectMat m(2, 3);
    EXPECT_EQ(m.rows(), 2);
    EXPECT_EQ(m.cols(), 3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), 0.0);
    m(1, 2) = 4.5;
    EXPECT_EQ(m(1, 2), 4.5);
    EXPECT_TRUE(capture.lines().empty());

    // One index pair for each of the four bounds: row and column just past the end, and row and
    // column below 0.
    for (auto [i, j] : {std::pair{2, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        // Emptied on each round, so that exactly one report per access can be required.
        capture.clear();
        EXPECT_EQ(m(i, j), 0.0);  // the diagonal constant
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        Report r;
        ASSERT_TRUE(parse_report(lines[0], r));
        EXPECT_EQ(r.level, "ERROR");
        EXPECT_EQ(r.where, "RectMat::operator()");
        EXPECT_EQ(r.text, "array out of bounds");
    }
    // A write out of range lands in a scratch cell.
    m(2, 0) = 99.0;
    m(0, 3) = 98.0;
    // The scratch cell holds a copy of the diagonal constant, so writing to it must leave the
    // constant alone.
    EXPECT_EQ(m.diagonal_constant(), 0.0);
    EXPECT_EQ(m(1, 2), 4.5);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NE(m(i, j), 99.0);
    const RectMat& view = m;
    // The const operator takes the same path. It reads 0 although 98 was the last value written to
    // the scratch cell, because the cell is set again on each access.
    EXPECT_EQ(view(5, 5), 0.0);
}

TEST(RectMat, ConstantMode) {
    ReportCapture capture;
    RectMat m(2, 2);
    m(0, 1) = 7.0;
    m.set_constant_mode(1);
    // Both this index and (0,7) lie outside the 2 by 2 storage, and neither may cause a report.
    EXPECT_EQ(m(5, 5), 0.0);
    EXPECT_EQ(m(0, 7), 1.0);
    EXPECT_EQ(m(0, 1), 1.0);  // the storage is not read
    EXPECT_TRUE(capture.lines().empty());
    m(3, 3) = 0.25;  // a write changes the constant itself
    EXPECT_EQ(m.diagonal_constant(), 0.25);
    // Switching the mode off brings back the stored 7, which the constants had only hidden.
    m.set_constant_mode(0);
    EXPECT_EQ(m(0, 1), 7.0);
}

TEST(RectMat, CopiesOwnTheirStorageAndIndex) {
    RectMat a(3, 3);
    a(2, 1) = 5.0;
    a.name() = "distances";
    a.create_index();
    RectMat b(a);
    b(2, 1) = 6.0;
    EXPECT_EQ(a(2, 1), 5.0);
    EXPECT_TRUE(b.name() == "distances");
    ASSERT_NE(b.index(), nullptr);
    // Different addresses show that the index was copied and not shared; two owners would delete
    // it twice.
    EXPECT_NE(b.index(), a.index());

    // Starts smaller than the source, so the assignment has to replace the storage and not just
    // copy elements into it.
    RectMat c(1, 1);
    c = a;
    EXPECT_EQ(c.rows(), 3);
    EXPECT_EQ(c(2, 1), 5.0);
    c(2, 1) = 1.0;
    EXPECT_EQ(a(2, 1), 5.0);
    // Assigning a matrix to itself must not lose its elements.
    c = c;
    EXPECT_EQ(c(2, 1), 1.0);
}

TEST(RectMat, DeallocatedMatrixIsEmpty) {
    RectMat m(2, 2);
    EXPECT_EQ(m.de_allocate_matrix(), 1);
    EXPECT_EQ(m.rows(), 0);
    EXPECT_EQ(m.cols(), 0);
    // Succeeds with nothing to allocate: the sizes are 0 by now and the former 2 by 2 does not
    // come back, so the write below is out of range.
    EXPECT_EQ(m.allocate_matrix(), 1);
    ReportCapture capture;
    m(0, 0) = 1.0;
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(RectMat, StorageThatCannotBeHad) {
    RectMat quiet(-1, 3);  // log closed: the failure leaves an empty matrix
    EXPECT_EQ(quiet.rows(), 0);
    EXPECT_EQ(quiet.cols(), 0);

    ReportCapture capture;
    // Here the column count is the negative one. With the log open the error throws out of the
    // constructor, after its report has been written.
    EXPECT_THROW(RectMat(2, -4), ExceptionType);
    Report r;
    ASSERT_TRUE(parse_report(capture.lines().at(0), r));
    EXPECT_EQ(r.level, "MEMORY");
    EXPECT_EQ(r.where, "RectMat::allocate_matrix()");
    EXPECT_EQ(r.text, "not enough memory");
}

TEST(RectMat, MeanAndSSXOfTheElementsBelowTheDiagonal) {
    RectMat m(3, 3);
    m(1, 0) = 1;
    m(2, 0) = 2;
    m(2, 1) = 3;
    m(0, 0) = 50;
    m(0, 2) = -7;  // on and above the diagonal: ignored
    // The elements 1, 2 and 3 have mean 2 and deviations -1, 0 and 1, whose squares add up to 2.
    EXPECT_DOUBLE_EQ(m.compute_SSX(), 2.0);
    EXPECT_DOUBLE_EQ(m.mean(), 2.0);
    EXPECT_DOUBLE_EQ(m.SSX(), 2.0);

    RectMat one(1, 1);
    EXPECT_EQ(one.compute_SSX(), 0.0);
    EXPECT_TRUE(std::isnan(one.mean()));

    MessageStreamCapture capture;
    RectMat wide(2, 3);
    EXPECT_EQ(wide.compute_SSX(), 0.0);
    // A refused call leaves the mean at its initial 0, unlike the single row above, which gets
    // NaN.
    EXPECT_EQ(wide.mean(), 0.0);
    EXPECT_EQ(capture.text(), "RectMat::compute_SSX() : unable to proceed on non-square matrix\n");
}

TEST(RectMat, CrossProductsWithTheIdentityIndex) {
    RectMat a = symmetric(3, {1, 2, 3});
    RectMat m = symmetric(3, {4, 5, 6});
    a.create_index();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.index()[k], k);
    EXPECT_DOUBLE_EQ(a.computeZ(m), 1 * 4 + 2 * 5 + 3 * 6);
    EXPECT_DOUBLE_EQ(a.Z(), 32.0);

    // With itself and the identity, the centred sum of products is the SSX.
    RectMat b = symmetric(4, {0.5, 1.25, 3, 2, 7.5, 1});
    b.create_index();
    b.compute_SSX();
    // Needs a tolerance: one side subtracts the means' product from raw products, the other sums
    // squared deviations, and the two round differently.
    EXPECT_NEAR(b.sum_of_products(b), b.SSX(), 1e-12);

    // Centred: sum of (a - mean a)(m - mean m) over the pairs.
    a.compute_SSX();
    m.compute_SSX();
    // The means are 2 and 5, so the code computes 32 - 3 * 2 * 5 = 2, the same as 1 + 0 + 1 here.
    EXPECT_DOUBLE_EQ(a.sum_of_products(m), (1 - 2.0) * (4 - 5.0) + 0 * 0 + (3 - 2.0) * (6 - 5.0));
}

TEST(RectMat, PermutationsOfTheIndex) {
    RectMat single(1, 1);
    single.create_index();
    long one = 1;
    reseed(-5);
    // Passes over the second number, so that the next call yields the third for the comparison
    // below.
    ran3(&one);
    double third = ran3(&one);
    reseed(-5);
    single.permute_index();  // draws exactly one number, the second
    EXPECT_EQ(single.index()[0], 0);
    // Had the permutation drawn no number or two, the sequence would stand elsewhere and this
    // would differ.
    EXPECT_EQ(ran3(&one), third);

    // Compounded permutations of three rows visit the six orders evenly.
    RectMat three(3, 3);
    three.create_index();
    std::map<std::vector<int>, int> seen;
    reseed(-77);
    for (int k = 0; k < 60000; ++k) {
        // The index is not reset between rounds, so each permutation acts on the last one's
        // result.
        three.permute_index();
        std::vector<int> order(three.index(), three.index() + 3);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2}));
        ++seen[order];
    }
    EXPECT_EQ(seen.size(), 6u);
    // Each order is expected 60000 / 6 = 10000 times with a standard deviation of about 91, so 400
    // allows a little over four of them.
    for (auto& [order, count] : seen) EXPECT_NEAR(count, 10000, 400);

    RectMat none(2, 2);
    EXPECT_EQ(none.permute_index(), 0);
}

TEST(RectMat, PermutedCrossProducts) {
    RectMat a = symmetric(4, {1, 2, 3, 4, 5, 6});
    RectMat m = symmetric(4, {6, 5, 4, 3, 2, 1});
    a.create_index();
    reseed(-3);
    a.permute_index();
    const int* p = a.index();
    double expected = 0;
    // Writes the definition out through operator(), independently of the code that reads the
    // storage directly.
    for (int i = 1; i < 4; ++i)
        for (int j = 0; j < i; ++j) expected += a(p[i], p[j]) * m(i, j);
    EXPECT_DOUBLE_EQ(a.computeZ(m), expected);
}

TEST(RectMat, CrossProductsThatCannotBeFormed) {
    MessageStreamCapture capture;
    // Each shape fails a different check: wide is not square, small has too few rows, and narrow
    // has the rows but only one of the two columns needed.
    RectMat wide(2, 3), square(3, 3), small(2, 2), narrow(3, 1);
    EXPECT_EQ(wide.computeZ(square), 0.0);
    EXPECT_EQ(square.computeZ(square), 0.0);  // no index yet
    square.create_index();
    EXPECT_EQ(square.computeZ(small), 0.0);  // M does not reach row 2
    EXPECT_EQ(square.computeZ(narrow), 0.0);
    EXPECT_EQ(wide.sum_of_products(square), 0.0);
    EXPECT_EQ(square.sum_of_products(small), 0.0);
    RectMat unindexed(3, 3);
    // Passes both shape checks and fails on the index alone; the message names Z because the two
    // methods share its text.
    EXPECT_EQ(unindexed.sum_of_products(square), 0.0);
    EXPECT_EQ(square.Z(), 0.0);
    // One message for each of the seven refused calls, in the order of the calls.
    EXPECT_EQ(capture.text(),
              "RectMat::Z(const RectMat& M) : unable to proceed on non-square matrix\n"
              "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot be computed\n"
              "RectMat::Z(const RectMat& M) : unable to compute correlation between matrices of different size\n"
              "RectMat::Z(const RectMat& M) : unable to compute correlation between matrices of different size\n"
              "RectMat::sum_of_products(const RectMat& M) : unable to proceed on non-square matrix\n"
              "RectMat::sum_of_products(const RectMat& M) : unable to compute correlation between matrices of "
              "different size\n"
              "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot be computed\n");
}

}  // namespace

}  // namespace ombrecalc
