#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "comparisons/mantel.h"
#include "run/settings.h"
#include "support/mantel_sections.h"
#include "support/report_capture.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;
using test_support::ReportCapture;
using test_support::report_codes;
using test_support::ScratchDir;

// One read of a section's text (the lines after its header) into a fresh
// object, as the project reader hands it over: line 7 was the header.
struct SectionRead {
    settings run;
    ProfileSettings profile;
    Mantel mantel;
    bool met[6] = {};
    int lineCounter = 7;
    ScratchDir folder;

    SectionRead() {
        profile.run_settings = &run;
        profile.Title = "project";
        run.projectDirectory = (folder.path().string() + "/").c_str();
        run.ComputeDistanceMatrixAMOVA = 0;
    }
    int read(const std::string& text) {
        std::istringstream in(text);
        my_string line("[Mantel]");
        return mantel.NewOpenMantel(in, profile, lineCounter, line, met[0], met[1], met[2], met[3], met[4], met[5]);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> v;
        for (const my_string& l : mantel.labels) v.emplace_back(l.c_str());
        return v;
    }
    std::vector<std::string> used() const {
        std::vector<std::string> v;
        for (long i = 0; i < mantel.used_labels.count(); ++i) v.emplace_back(mantel.used_labels[i].c_str());
        return v;
    }
};

// The lower triangle of a matrix, row by row, diagonal included.
std::vector<double> triangle(const TriMat& m) {
    std::vector<double> v;
    for (int i = 0; i < m.dim(); ++i)
        for (int j = 0; j <= i; ++j) v.push_back(m(i, j));
    return v;
}

TEST(MantelSection, AnInlineMatrixAgainstYFromFstWithQuotedAndUnquotedLabels) {
    SectionRead r;
    const std::string text =
        "YMatrix=\"FST\"\nMatrixSize=4\nMatrixNumber=2\nYMatrixLabels={\"pop one\" pop2 'c' d4}\n"
        "DistMatMantel={\n0\n1.5 0\n2 3 0\n4 5 6e-1 0\n}\nUsedYMatrixLabels={\"pop one\" pop2 'c'}\n";
    ASSERT_EQ(r.read(text), 1);
    EXPECT_EQ(r.mantel.y_type, "fst");
    EXPECT_EQ(r.mantel.matrix_size, 4);
    EXPECT_EQ(r.mantel.matrix_number, 2);
    EXPECT_EQ(r.mantel.matrices_read, 2);
    EXPECT_EQ(r.labels(), (std::vector<std::string>{"pop one", "pop2", "c", "d4"}));
    EXPECT_EQ(r.used(), (std::vector<std::string>{"pop one", "pop2", "c"}));
    EXPECT_EQ(triangle(r.mantel.X1), (std::vector<double>{0, 1.5, 0, 2, 3, 0, 4, 5, 0.6, 0}));
    EXPECT_EQ(triangle(r.mantel.X2), std::vector<double>(10, 0.0));
    // A derived Y needs the distances between haplotypes computed.
    EXPECT_EQ(r.run.ComputeDistanceMatrixAMOVA, 1);
    for (bool m : r.met) EXPECT_TRUE(m);
    EXPECT_EQ(r.mantel.own_profile.Title, "project");
    EXPECT_EQ(r.mantel.own_profile.run_settings, &r.run);
    // Lines counted: the section's 11 after the header line 7, and the read
    // at the end of the input.
    EXPECT_EQ(r.lineCounter, 7 + 11 + 1);
}

TEST(MantelSection, ACustomYWithTwoMatricesFromExternalFilesAndListsOverSeveralLines) {
    SectionRead r;
    r.folder.write("y.txt", "0\n0.1 0\n0.2 0.3 0\n");
    r.folder.write("x2.txt", "0\r\n7 0\r\n8 9 0\r\n");
    const std::string text =
        "ymatrix='custom'\nmatrixsize=3\nMATRIXNUMBER=3\nYMatrixLabels={\n# a comment line\n a\nb\n c }\n"
        "DistMatMantel = EXTERN \"y.txt\"\n"
        "distmatmantel={\n0\n1 0 # the first row ends here\n2 3 0 }\n"
        "DistMatMantel=EXTERN '" +
        r.folder.file("x2.txt") + "'\nUsedYMatrixLabels={c\na b}\n";
    ASSERT_EQ(r.read(text), 1);
    EXPECT_EQ(r.mantel.y_type, "custom");
    EXPECT_EQ(r.mantel.matrices_read, 3);
    EXPECT_EQ(r.mantel.matrix_number, 3);
    EXPECT_EQ(r.labels(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.used(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(triangle(r.mantel.Y), (std::vector<double>{0, 0.1, 0, 0.2, 0.3, 0}));
    EXPECT_EQ(triangle(r.mantel.X1), (std::vector<double>{0, 1, 0, 2, 3, 0}));
    EXPECT_EQ(triangle(r.mantel.X2), (std::vector<double>{0, 7, 0, 8, 9, 0}));
    // A custom Y leaves the distances between haplotypes as they were.
    EXPECT_EQ(r.run.ComputeDistanceMatrixAMOVA, 0);
}

TEST(MantelSection, RowsFewerValuesExtraValuesAndSizesAsTheLinesGiveThem) {
    {
        // A row that ends early keeps zeros; extra values are dropped with a
        // warning; whole numbers may be written as reals; no YMatrix line:
        // the matrices count from Y. A label list whose keyword line has no
        // brace begins with the keyword's word.
        SectionRead r;
        ReportCapture capture;
        const std::string text = "MatrixSize=3.0\nMatrixNumber=2e0\nYMatrixLabels=\n{x z}\n"
                                 "DistMatMantel={\n0\n4\n5 6 0 7 8\n}\nDistMatMantel={\n0\n1 0\n2 3 0\n}\n"
                                 "UsedYMatrixLabels={x z}\n";
        ASSERT_EQ(r.read(text), 1);
        EXPECT_EQ(r.mantel.y_type, "fst");
        EXPECT_EQ(r.mantel.matrix_size, 3);
        EXPECT_EQ(r.mantel.matrix_number, 2);
        EXPECT_EQ(r.labels(), (std::vector<std::string>{"YMatrixLabels=", "x", "z"}));
        EXPECT_EQ(triangle(r.mantel.Y), (std::vector<double>{0, 4, 0, 5, 6, 0}));
        EXPECT_EQ(triangle(r.mantel.X1), (std::vector<double>{0, 1, 0, 2, 3, 0}));
        EXPECT_EQ(r.run.ComputeDistanceMatrixAMOVA, 0);
        EXPECT_EQ(report_codes(capture), std::vector<int>({15}));
        EXPECT_NE(capture.text().find("Too many distances are defined on line 15(4 instead of 3)"), std::string::npos)
            << capture.text();
    }
    {
        // A later MatrixSize empties the matrices; the label table keeps its
        // own length, and a label search never reads past it.
        SectionRead r;
        const std::string text = "YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2\nYMatrixLabels={x y z}\n"
                                 "DistMatMantel={\n0\n1 0\n2 3 0\n}\nMatrixSize=6\n"
                                 "UsedYMatrixLabels={x\ny z}\n";
        ASSERT_EQ(r.read(text), 1);
        EXPECT_EQ(r.mantel.labels.size(), 3u);
        EXPECT_EQ(r.mantel.X1.dim(), 6);
        EXPECT_EQ(triangle(r.mantel.X1), std::vector<double>(21, 0.0));
        EXPECT_EQ(r.used(), (std::vector<std::string>{"x", "y", "z"}));
        SectionRead unknown;
        EXPECT_EQ(unknown.read("YMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2\nYMatrixLabels={x y z}\n"
                               "DistMatMantel={\n0\n1 0\n2 3 0\n}\nMatrixSize=6\nUsedYMatrixLabels={x\nw z}\n"),
                  0);
    }
    {
        // A keyword after a number sign is a comment.
        SectionRead r;
        EXPECT_EQ(r.read(test_support::acceptedMantelSection() + "# DistMatMantel={\n"), 1);
        EXPECT_EQ(r.mantel.matrices_read, 2);
    }
}

TEST(MantelSection, EveryRefusalStopsTheReadWithItsReport) {
    for (const test_support::RefusedMantelSection& c : test_support::refusedMantelSections()) {
        SectionRead r;
        if (c.externalName != nullptr) r.folder.write(c.externalName, c.externalText);
        ReportCapture capture;
        const int result = r.read(c.text);
        if (c.code == -1) {
            // Read to the end: the project reader refuses the missing key.
            EXPECT_EQ(result, 1) << c.rule;
            EXPECT_FALSE(r.met[2] && r.met[5]) << c.rule;
            continue;
        }
        EXPECT_EQ(result, 0) << c.rule;
        const std::vector<int> codes = report_codes(capture);
        if (c.code == -2) {
            EXPECT_TRUE(codes.empty() || codes.back() == 190) << c.rule;
            continue;
        }
        ASSERT_FALSE(codes.empty()) << c.rule;
        EXPECT_EQ(codes.back(), c.code) << c.rule << "\n" << capture.text();
    }
}

// A size or number that does not read is named as the line writes it,
// without the blanks around it.
TEST(MantelSection, ARefusedSizeOrNumberIsNamedAsWritten) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (Case c : {Case{"MatrixSize= 1e12 \r\n", "Bad value (\"1e12\") assigned to MatrixSize on line 9."},
                   Case{"MatrixSize=0x3\n", "Bad value (\"0x3\") assigned to MatrixSize on line 9."},
                   Case{"MatrixSize=3\nMatrixNumber=\ttwo\n",
                        "Bad value (\"two\") assigned to MatrixNumber on line 10."}}) {
        SectionRead r;
        ReportCapture capture;
        EXPECT_EQ(r.read(std::string("YMatrix=\"fst\"\n") + c.text), 0) << c.text;
        EXPECT_NE(capture.text().find(std::string(c.message) + " Aborting reading project.\n"), std::string::npos)
            << capture.text();
    }
}

}  // namespace
