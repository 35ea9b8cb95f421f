/*
 * Exercises DistMat by reading matrix blocks from text in memory, then by assignment and reset.
 * `read` puts one block through a fresh DistMat while reports are captured, and hands back plain
 * values: the outcome, the lines counted, the matrix as text and the report codes. Two tables of
 * cases feed it, one of blocks that must read without a report and one of blocks that must fail
 * with a single report. Each case builds its own matrix, stream and capture, so no state passes
 * between cases.
 */
#include "project/dist_mat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using namespace ombrecalc;
using test_support::report_codes;
using test_support::ReportCapture;

// The labels and the lower triangle, row by row.
std::string matrix_of(const DistMat& m) {
    // A 2 by 2 matrix labelled a and b gives "a b | 0| 1 0": a space after each label, a bar
    // before each row. Without labels and with dimension 0 the text is empty, which is how the
    // Failures test sees that no storage is left.
    std::ostringstream out;
    for (const my_string& label : m.labels) out << label << " ";
    for (int i = 0; i < m.matrix.dim(); ++i) {
        out << "|";
        for (int j = 0; j <= i; ++j) out << " " << m.matrix(i, j);
    }
    return out.str();
}

// The outcome of one read, copied out so that it outlives the matrix, the stream and the capture.
struct Read {
    bool ok;
    int lines;
    std::string matrix;
    std::vector<int> reports;
    std::string messages;
};

Read read(int size, int position, const std::string& data, bool external) {
    // Must exist before the matrix is read, since the codes and messages are taken from it
    // afterwards.
    ReportCapture capture;
    DistMat m;
    m.labelPosition = position;
    // The label position and size are set on the object first, because ReadDistanceMatrix takes
    // neither as an argument.
    m.declare_size(size);
    std::istringstream in(data);
    int counter = 0;
    Read r;
    r.ok = m.ReadDistanceMatrix(in, external, counter);
    r.lines = counter;
    r.matrix = matrix_of(m);
    r.reports = report_codes(capture);
    r.messages = capture.text();
    return r;
}

TEST(DistanceMatrix, Layouts) {
    struct Case {
        int size, position;
        const char* data;
        bool external;
        const char* matrix;
        int lines;
    };
    // `lines` shows where reading stopped. In the first case the labels, three rows and the brace
    // make 5, and "next" is left unread; in the second the brace ends the last row, so the count
    // is 4.
    const Case cases[] = {
        {3, 0, "a b c\n0\n1 0\n2 3 0\n}\nnext\n", false, "a b c | 0| 1 0| 2 3 0", 5},
        {3, 0, "a b c\n0\n1 0\n2 3 0 }\nnext\n", false, "a b c | 0| 1 0| 2 3 0", 4},
        {2, 1, "a 0\nb 1.5 0\n", true, "a b | 0| 1.5 0", 2},
        {2, 1, "a 0\r\nb\t1.5 0\r\n", true, "a b | 0| 1.5 0", 2},
        // Every row without its diagonal (labels in front), or full.
        {2, 1, "a\nb 1\n}\n", false, "a b | 0| 1 0", 3},
        {3, 1, "a\nb 1 \nc 2 3\n}\n", false, "a b c | 0| 1 0| 2 3 0", 4},
        {2, 0, "a b\n0 1\n1 0 \n}\n", false, "a b | 0| 1 0", 4},
        {1, 1, "a\n", true, "a | 0", 1},
        // Empty lines up to the brace are passed over.
        {2, 0, "a b # labels\n0\n1e-3 0\n\n# end\n}\n", false, "a b | 0| 0.001 0", 6},
    };
    for (const Case& c : cases) {
        Read r = read(c.size, c.position, c.data, c.external);
        EXPECT_TRUE(r.ok) << c.data << r.messages;
        EXPECT_EQ(r.matrix, c.matrix) << c.data;
        EXPECT_EQ(r.lines, c.lines) << c.data;
        // A warning fails the case too, even when the matrix itself was read correctly.
        EXPECT_TRUE(r.reports.empty()) << c.data << r.messages;
    }
}

TEST(DistanceMatrix, SurplusLabelsAreAWarning) {
    // Label d is one more than the size of 3. The read still succeeds, and 15 must be the only
    // report.
    Read labels = read(3, 0, "a b c d\n0\n1 0\n2 3 0\n", true);
    EXPECT_TRUE(labels.ok);
    EXPECT_EQ(labels.reports, std::vector<int>({15}));
    EXPECT_NE(labels.messages.find("\tWarning: More labels than anticipated (3) are declared on line 1"),
              std::string::npos);
}

TEST(DistanceMatrix, Failures) {
    struct Case {
        int size, position;
        const char* data;
        bool external;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {3, 0, "a b\n", true, 12,
         "\tMissing labels on line 1. Only 2 labels were found while 3 were expected. Last correctly read label was "
         "\"b\". Aborting reading Distance Matrix"},
        {2, 0, "a } b\n", false, 12, "\tUnexpected closing brace found on line 1. Aborting reading distance matrix."},
        {2, 1, "a 0\n\n", true, 12, "\tUnable to read label #2 on line 2. Aborting reading Distance Matrix"},
        // A row of another length than the form of the rows before it.
        {3, 0, "a b c\n0\n1 0\n2\n", true, 13,
         "\tRow 3 on line 4 holds 1 distance, where the form of the rows before it, a lower triangle with its "
         "diagonal, holds 3. Aborting reading distance matrix."},
        {2, 1, "a 0\nb\n", true, 13,
         "\tRow 2 on line 2 holds 0 distances, where the form of the rows before it, a lower triangle with its "
         "diagonal, holds 2. Aborting reading distance matrix."},
        {3, 1, "a\nb 1\nc 2 3 0\n", true, 13,
         "\tRow 3 on line 3 holds 3 distances, where the form of the rows before it, one without its diagonal, "
         "holds 2. Aborting reading distance matrix."},
        {1, 0, "a\n0 5\n", true, 13,
         "\tRow 1 on line 2 holds 2 distances, where a lower triangle with its diagonal holds 1 and a full matrix 1. "
         "Aborting reading distance matrix."},
        {1, 0, "a\n\n", true, 13, "\tUnable to read distance #1 on line 2. Aborting reading distance matrix."},
        {2, 0, "a b\n0\n-1 0\n", true, 13,
         "\tBad value (\"-1\") for distance #1 on line 3: a distance is not negative. Aborting reading distance "
         "matrix."},
        // Rows beyond the size, inline and in a file.
        {2, 0, "a b\n0\n1 0\n7 7 7\n}\n", false, 13,
         "\tLine 4 holds a row beyond the 2 rows of MatrixSize. Aborting reading distance matrix."},
        {2, 0, "a b\n0\n1 0\n7 }\n", false, 13,
         "\tLine 4 holds a row beyond the 2 rows of MatrixSize. Aborting reading distance matrix."},
        {2, 0, "a b\n0\n1 0\n\n7 7 7\n", true, 13,
         "\tLine 5 holds a row beyond the 2 rows of MatrixSize. Aborting reading distance matrix."},
        {2, 0, "a b\n0\n0.5x 0\n", true, 13,
         "\tBad value (\"0.5x\") for distance #1 on line 3. Aborting reading distance matrix."},
        {2, 0, "a b\n0\n1e999 0\n", true, 13,
         "\tBad value (\"1e999\") for distance #1 on line 3. Aborting reading distance matrix."},
        {3, 0, "a b c\n0\n1 0\n", true, 13,
         "\tInvalid dimension for distance matrix: 3 rows were expected, but only 2 were found. Aborting reading "
         "project."},
        {2, 0, "a b\n0\n1 0\n[[Samples]]\n", false, 21,
         "\tNo closing brace in Matrix Data \"\"definition. Aborting reading project."},
        {2, 0, "a b\n0\n1 0\n", false, 21, "\tNo closing brace in Matrix Data"},
    };
    for (const Case& c : cases) {
        Read r = read(c.size, c.position, c.data, c.external);
        EXPECT_FALSE(r.ok) << c.data;
        // Comparing the whole vector also catches a second report following from the first
        // failure.
        EXPECT_EQ(r.reports, std::vector<int>({c.code})) << c.data << r.messages;
        // A search for part of the text, so an expected message may stop early, as in the last
        // case.
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
        EXPECT_EQ(r.matrix, "") << c.data;  // no storage for a matrix not read
    }
}

TEST(DistanceMatrix, CopyResetAndConstantMode) {
    DistMat source;
    // Makes the two empty labels that the next lines assign by index.
    source.initializeMatrixAndArrays(2);
    source.labels[0] = "a";
    source.labels[1] = "b";
    source.name = "m";
    source.labelPosition = 1;
    source.matrix(1, 0) = 4.0;
    DistMat copy;
    copy = source;
    EXPECT_EQ(matrix_of(copy), "a b | 0| 4 0");
    EXPECT_EQ(copy.name, "m");
    EXPECT_EQ(copy.labelPosition, 1);
    // A constant source gives stored constants; the copy is not constant.
    source.matrix.set_constant_mode(1);
    // The stored 4 does not show in constant mode: the copy receives 1 off the diagonal and 0 on
    // it. The copy's mode is checked separately, because its text alone would not tell stored ones
    // from constant ones.
    copy = source;
    EXPECT_EQ(matrix_of(copy), "a b | 0| 1 0");
    EXPECT_EQ(copy.matrix.constant_mode(), 0);
    // Assigning a matrix to itself must not empty it on the way.
    copy = copy;
    EXPECT_EQ(copy.size, 2);

    // After a reset `size` is 0 while matrix.dim() is still 2, so neither can stand in for the
    // other.
    copy.reset();
    EXPECT_EQ(copy.size, 0);
    EXPECT_TRUE(copy.labels.empty());
    EXPECT_EQ(copy.name, "");
    EXPECT_EQ(copy.matrix.dim(), 2);
    EXPECT_EQ(copy.matrix(1, 0), 0.0);
    EXPECT_EQ(copy.labelPosition, 1);
}

}  // namespace
