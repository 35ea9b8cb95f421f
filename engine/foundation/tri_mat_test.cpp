/*
 * Checks the triangular matrix through its public methods: mirrored elements, bad indices,
 * constant mode, and storage that is remade or refused. ReportCapture gathers the error reports,
 * and parse_report splits one into its level, place and text. The tests for refused storage depend
 * on the capture: with the log closed the same failure passes without an exception.
 */
#include "foundation/tri_mat.h"

#include <gtest/gtest.h>

#include "support/report_capture.h"

namespace ombrecalc {

using test_support::ReportCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

TEST(TriMat, OneStoredValueForBothTriangles) {
    TriMat m(3);
    EXPECT_EQ(m.dim(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), 0.0);
    m(2, 0) = 1.5;
    EXPECT_EQ(m(0, 2), 1.5);
    m(0, 1) = 2.5;
    EXPECT_EQ(m(1, 0), 2.5);
    m(1, 1) = 3.0;
    const TriMat& view = m;
    EXPECT_EQ(view(1, 1), 3.0);
    EXPECT_EQ(view(0, 2), 1.5);
}

TEST(TriMat, OutOfRangeIsAWarningAndReachesAScratchCell) {
    ReportCapture capture;
    TriMat m(3);
    // 0.5 differs from the stored zeros, so reading it shows that the scratch cell was reached.
    m.set_constants(0.5, 1.0);
    m(1, 0) = 4.0;
    for (auto [i, j] : {std::pair{3, 0}, {0, 3}, {-1, 1}}) {
        capture.clear();
        EXPECT_EQ(m(i, j), 0.5) << i << "," << j;  // reads as the diagonal constant
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        Report r;
        ASSERT_TRUE(parse_report(lines[0], r));
        EXPECT_EQ(r.level, "WARNING");
        EXPECT_EQ(r.where, "TriMat::operator()");
        EXPECT_EQ(r.text, "array out of bounds");
    }
    m(3, 0) = 77.0;
    EXPECT_EQ(m.diagonal_constant(), 0.5);
    EXPECT_EQ(m(1, 0), 4.0);
    // The 77 went into the scratch cell, which is filled again with 0.5 for this read.
    EXPECT_EQ(m(3, 3), 0.5);

    TriMat empty(0);
    capture.clear();
    // With dimension 0 even (0, 0) is out of range, and the diagonal constant is still its default
    // 0.
    EXPECT_EQ(empty(0, 0), 0.0);
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(TriMat, ConstantMode) {
    ReportCapture capture;
    TriMat m(2);
    m(1, 0) = 9.0;
    m.set_constant_mode(1);
    // Constant mode answers before the range check, so an index outside the 2 by 2 matrix gives no
    // warning.
    EXPECT_EQ(m(5, 5), 0.0);
    EXPECT_EQ(m(0, 7), 1.0);
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_TRUE(capture.lines().empty());
    m.set_constant_mode(0);
    // The stored 9 was hidden, not overwritten.
    EXPECT_EQ(m(0, 1), 9.0);
}

TEST(TriMat, CreateInitializeDestroy) {
    TriMat m(2);
    m(1, 1) = 5.0;
    m.set_constants(0.0, 2.0);
    m.set_constant_mode(1);
    m.create(4);
    EXPECT_EQ(m.dim(), 4);
    EXPECT_EQ(m.constant_mode(), 1);
    EXPECT_EQ(m.off_diagonal_constant(), 2.0);
    // Left on, constant mode would show 2 off the diagonal instead of the stored zeros.
    m.set_constant_mode(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m(i, j), 0.0);
    m(3, 2) = 8.0;
    m.initialize();
    EXPECT_EQ(m(2, 3), 0.0);
    EXPECT_EQ(m.dim(), 4);
    m.destroy();
    EXPECT_EQ(m.dim(), 0);
    // A second release finds no rows and does nothing, and create can still follow it.
    m.destroy();
    m.create(1);
    m.delete_matrix();
    EXPECT_EQ(m.dim(), 0);
    m.create(2);
    EXPECT_EQ(m.allocate_matrix(), 1);  // remade, not leaked
    EXPECT_EQ(m(1, 0), 0.0);
}

TEST(TriMat, StorageThatCannotBeHad) {
    TriMat quiet(-2);  // log closed: an empty matrix with the default constants
    EXPECT_EQ(quiet.dim(), 0);
    EXPECT_EQ(quiet.diagonal_constant(), 0.0);
    EXPECT_EQ(quiet.off_diagonal_constant(), 1.0);
    EXPECT_EQ(quiet.constant_mode(), 0);

    ReportCapture capture;
    EXPECT_THROW(TriMat(-1), ExceptionType);
    Report r;
    ASSERT_TRUE(parse_report(capture.lines().at(0), r));
    EXPECT_EQ(r.level, "MEMORY");
    EXPECT_EQ(r.where, "TriMat::TriMat(const int& dim");
    TriMat m(1);
    capture.clear();
    EXPECT_THROW(m.create(-3), ExceptionType);
    ASSERT_TRUE(parse_report(capture.lines().at(0), r));
    // create gets its storage through allocate_matrix, so the report names that method.
    EXPECT_EQ(r.where, "TriMat::allocate_matrix()");
    // The dimension was reset before the exception left, so the -3 does not remain.
    EXPECT_EQ(m.dim(), 0);
}

}  // namespace

}  // namespace ombrecalc
