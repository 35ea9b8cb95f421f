#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace ombrecalc {

using test_support::ScratchDir;
using test_support::readFile;
using test_support::ReportCapture;
using test_support::parse_report;
using test_support::Report;

namespace {

const char* const expected_texts[] = {
    "not enough memory",
    "array out of bounds",
    "ill-defined genetic structure",
    "too many elements to permute distance matrix",
    "missing file (Var A null distribution)",
    "missing file (Var B null distribution)",
    "missing file (Var C null distribution)",
    "missing file (Var D null distribution)",
    "missing file (BNumMat)",
    "invalid stream",
    "invalid BNumMat file",
    "missing haplotype label(s)",
    "error while reading haplotype labels",
    "error while reading distance matrix",
    "no value assigned to \"MatrixSize\"",
    "invalid value assigned to \"MatrixSize\"",
    "invalid value assigned to \"LabelPosition\"",
    "reading distance matrix in external file",
    "error while reading distance matrix in external file",
    "unexpected keyword after \"MatrixData\"",
    "missing file name for external distance matrix",
    "error while reading distance matrix data",
    "\"MatrixData\" section not found",
    "unexpected keyword in [DistanceMatrix] section",
    "error while reading distance matrix",
    "invalid RFLP data",
    "invalid DNA data",
    "invalid MICROSAT data",
    "haplotype defined in distance matrix is not found in samples",
    "warning, no labels defined for distance matrix",
    "invalid distance matrix size",
    "haplotype already defined",
    "missing haplotype data",
    "unable to read haplotype data",
    "bad value assigned to \"HaplListName\"",
    "reading haplotype list in external file",
    "unable to open external haplotype file",
    "error while reading external haplotype file",
    "invalid keyword assigned to \"HaplList\"",
    "missing braces after HaplList",
    "error while reading haplotype list",
    "invalid keyword in section [HaplotypeDefinition]",
    "unable to open matrix file",
    "error while reading matrix",
    "attempt to operate on two matrices of different size",
    "unable to open external structure file",
    "invalid value assigned to \"StructureName\"",
    "invalid value assigned to \"NbGroups\"",
    "invalid value assigned to \"DistMatLabel\"",
    "unknown number of groups",
    "missing opening brace for group definition",
    "unknown sample name",
    "missing closing brace for group definition",
    "too many groups defined in [Structure]",
    "invalid keyword in section [Structure]",
    "invalid value assigned to keyword",
    "invalid value assigned to \"StructureName\"",
    "invalid value assigned to \"DistMatLabel\"",
    "unable to build haplotype table",
    "invalid data or output",
    "invalid index in contingency table",
    "section [Samples] must begin with \"SampleName\"",
    "invalid value assigned to \"SampleName\"",
    "unable to read sample data",
    "missing closing brace in sample definition",
    "two samples have the same name: renaming second sample",
    "invalid value assigned to \"SampleSize\"",
    "invalid keyword in section [Samples]",
    "a population has no defined data",
    "phenotypes have different number of loci",
    "haplotypes have different number of loci",
    "samples do not have the same number of loci",
    "no degrees of freedom left",
    "missing value for \"GenotypicData\": setting to default",
    "invalid value assigned to \"GenotypicData: setting to default\"",
    "invalid value assigned to \"DataType\": setting to default",
    "missing loci labels",
    "missing value for \"UsedHaplList\": setting to default",
    "missing value for \"MissingData\": setting to default",
    "missing value for \"LocusListing\": setting to default",
    "invalid value for \"LocusListing\": setting to default",
    "invalid value for \"NbLoci\": setting to default",
    "invalid value for \"LocusSeparator\": setting to default",
    "missing value for \"IndividualLevel\"",
    "invalid value for \"IndividualLevel\": setting to default",
    "missing value for \"Interleave\": setting to default",
    "invalid value for \"Interleave\": setting to default",
    "invalid value for \"Frequency\": setting to default",
    "missing value for \"GameticPhase\": setting to default",
    "invalid value for \"GameticPhase\": setting to default",
    "invalid recessive allele, switching off recessive data",
    "invalid frequency threshold value, restoring default (1e-5)",
    "invalid epsilon value, restoring default (1e-7)",
    "unable to read project \"Title\"",
    "missing value for \"NbSamples\"",
    "invalid value for \"NbSamples\"",
    "missing value for \"NbGroups\"",
    "invalid value for \"NbGroups\"",
    "invalid keyword in section [Profile]",
    "unable to open Ombrelin ini file",
    "invalid character in input file",
    "unable to read a character in input file",
    "unable to find section in profile",
    "unable to open Ombrelin input file",
    "unable to read subsection id",
    "numerical error",
    "haplotype frequencies are not absolute frequencies",
    "allele index exceeds vector size",
    "haplotype list is empty",
    "number of haplotype is zero",
    "sum of haplotype frequencies do not Add up to specified number",
    "number of haplotypes does not correspond to initial value",
    "invalid character while reading phenotype",
    "invalid data type",
    "too many heterozygous loci",
    "attempt to do computation on non-selected alleles",
    "unable to find specified allele",
    "a phenotype has zero probability",
    "invalid number of selected loci",
    "number of alleles changed after permutation",
    "number of phenotypes changed after DB expansion",
    "microsatellite allele not coded as an integer value",
    "distance matrix does not exist",
    "no samples have been defined",
    "no group(s) have been defined",
    "invalid structure: only one population per group",
    "unable to open project file",
    "unable to read Profile Settings",
    "no subsections found",
    "distance matrix in project file is ignored",
    "specified haplotype list was found empty",
    "too many sub-sections found (max=4)",
    "unable to write distance matrix output file",
    "unable to write project back-up file",
    "project contains invalid data after check",
    "haplotype list incompatible with distance matrix",
    "distance matrix could not be computed",
    "haplotype distance matrix cannot be computed on genotypic data",
    "incompatibility between known gametic phase and recessive data",
    "RFLP haplotypes have different length",
    "sample size is zero",
    "sum of haplotype frequencies do not match specified sample size : adjusting sample size",
    "unable to read haplotype id",
    "haplotype cannot be inserted into database",
    "unable to read haplotype frequency",
    "missing haplotype definition",
    "data already defined",
    "error while reading haplotypic data",
    "sum of genotype frequencies do not match specified sample size : adjusting sample size",
    "unable to read genotype frequency",
    "unable to read genotype data",
    "error while reading genotypic data",
    "phenotype data base is empty",
    "recessive allele inserted at unspecified position in DB",
    "invalid number of batches",
    "unable to build contingency table",
    "haplotype DB is not empty: flushing DB",
    "suspicious haplotype DB transfer",
    "sum of allele frequencies is zero",
    "missing haplotype definition",
    "allele not found in DB",
    "DNA sequences have different lengths",
    "sequences too divergent for Jukes and Cantor correction",
    "sequences too divergent for Kimura-2P correction",
    "a nucleotide is not found, impossible to apply Tajima-Nei correction ",
    "sequences too divergent for Tajima-Nei correction",
    "mismatch vector not available",
    "linkage disequilibrium cannot be computed on a single locus",
    "invalid number of pairwise linkage disequilibrium values",
    "sum of haplotype frequencies do not match specified sample size",
    "sum of haplotype frequencies is zero",
    "nucleotide composition too unbalanced for Tamura correction",
    "unable to read \"Structure\" section, no samples are defined",
    "unable to associate Haplotype with a valid matrix LABEL",
    "Sum of elements should be equal to 1",
    "attempting to compute log(0)",
    "nucleotide composition too unbalanced for Tamura-Nei correction",
    "hits vector has a bad size ",
    "negative S value, Fs cannot be computed ",
    "too many alleles, or too large sample ",
    "attempt to compute negative sqrt ",
    "given seed is too large, initializing ran3 with random seed ",
    "singular Jacobian",
    "r singular in broydn",
    "equation solving did not converge, too many iterations",
    "Roundoff problem in lnsrch.",
    "Unable to read specified number of Mantel Matrices",
    "No molecular diversity within a sample while performing Fu's test",
    "missing '=' sign in keyword definition in project file",
    "missing keyword in project file",
    "bad value assigned to keyword in project file",
    "reading sample data in external file",
    "unable to open external sample data file",
    "error while reading external sample data file",
    "missing closing brace in Sampledata definition",
    "External definition of the \"Genetic Structure\" is not supported anymore in ver 3",
    "unable to read \"Mantel\" section, no samples are defined",
    "unable to read value in \"Mantel\" section",
    "no value assigned to \"MatrixNumber\"",
    "invalid value assigned to \"MatrixNumber\"",
    "unable to read external distance matrix file",
    "problem in reading labels in UsedYmatrixLabels section",
    "unable to compute Genetic Structure with current settings",
    "missing required keywords definition in project file",
    "unable to make connections in minimum spanning tree",
    "group does not contain any population sample",
    "sample included twice in a group",
    "\"SampleName\" keyword not found",
    "A population does not contain any data for a given locus",
};

Report last_report(const ReportCapture& capture) {
    Report r;
    auto lines = capture.lines();
    if (!lines.empty()) parse_report(lines.back(), r);
    return r;
}

// Runs in a fresh process, so the process-wide counters start at 1 there.
// Returns what differs from the expected lines, or nothing.
std::string first_reports_of_a_process() {
    std::ostringstream problems;
    E.error(WARNING, "before()", 5);  // log never opened: nothing at all
    try {
        E.error(MEMORY, "before()", 0);
    } catch (...) {
        problems << "a MEMORY report threw while the log was closed\n";
    }
    ScratchDir folder;
    E.init_log_file(my_string((folder / "log.txt").c_str()), false);
    E.error(WARNING, "Samples::read()", 65);
    E.error(ERROR, "Project::newOpen()", 203);
    for (int i = 3; i <= 10000; ++i) E.error(INFO, "x()", 9);
    E.CloseLog_file();
    auto lines = test_support::splitLines(readFile(folder / "log.txt"));
    const std::string expected[] = {
        "   1 #[WARNING # 1] from function \"Samples::read()\" : two samples have the same name: renaming second sample",
        "   2 #[ERROR # 1] from function \"Project::newOpen()\" : missing required keywords definition in project file",
        "   3 #[INFO # 1] from function \"x()\" : invalid stream",
        "10000 #[INFO # 9998] from function \"x()\" : invalid stream",
    };
    if (lines.size() != 10000) {
        problems << "lines: " << lines.size() << "\n";
        return problems.str();
    }
    const std::string got[] = {lines[0], lines[1], lines[2], lines[9999]};
    for (int i = 0; i < 4; ++i)
        if (got[i] != expected[i]) problems << "got      '" << got[i] << "'\nexpected '" << expected[i] << "'\n";
    if (lines[9998].rfind("9999 #[INFO # 9997]", 0) != 0) problems << "got '" << lines[9998] << "'\n";
    return problems.str();
}

TEST(ReporterDeath, CountersOfAFreshProcessStartAtOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes: fresh statics
    EXPECT_EXIT(
        {
            std::string problems = first_reports_of_a_process();
            std::fputs(problems.c_str(), stderr);
            std::exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Reporter, LineFormatOfEveryLevel) {
    ReportCapture capture;
    E.error(WARNING, "w()", 1);
    Report first = last_report(capture);
    ASSERT_GT(first.number, 0);
    EXPECT_EQ(first.level, "WARNING");
    EXPECT_EQ(first.where, "w()");
    EXPECT_EQ(first.text, "array out of bounds");

    E.error(ERROR, "e()", 2);
    E.error(WARNING, "w()", 3);
    E.error(INFO, "i()", 4);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    Report r;
    ASSERT_TRUE(parse_report(lines[1], r));
    EXPECT_EQ(r.number, first.number + 1);
    EXPECT_EQ(r.level, "ERROR");
    ASSERT_TRUE(parse_report(lines[2], r));
    EXPECT_EQ(r.number, first.number + 2);
    EXPECT_EQ(r.level_number, first.level_number + 1);  // the second WARNING
    ASSERT_TRUE(parse_report(lines[3], r));
    EXPECT_EQ(r.level, "INFO");
    EXPECT_EQ(r.text, "missing file (Var A null distribution)");

    // The running number is right-aligned in four columns.
    std::ostringstream prefix;
    prefix.width(4);
    prefix << r.number;
    EXPECT_EQ(lines[3].substr(0, prefix.str().size()), prefix.str());
    EXPECT_EQ(lines[3].substr(prefix.str().size()),
              " #[INFO # " + std::to_string(r.level_number) +
                  "] from function \"i()\" : missing file (Var A null distribution)");
}

TEST(Reporter, ReportsGoToTheLogFileByDefault) {
    ScratchDir folder;
    std::string log = folder / "engine.log";
    E.init_log_file(my_string(log.c_str()), false);
    EXPECT_TRUE(E.log_is_open());
    EXPECT_TRUE(E.log_file_name() == log.c_str());
    E.error(ERROR, "Project::newOpen()", 126);
    E.CloseLog_file();
    EXPECT_TRUE(E.log_is_open());  // closing the file leaves the flag
    std::string content = readFile(log);
    Report r;
    ASSERT_TRUE(parse_report(content.substr(0, content.size() - 1), r));
    EXPECT_EQ(r.text, "unable to open project file");
    EXPECT_EQ(content.back(), '\n');
    E.init_log_file(my_string(""), false);
    _AOS_ = &discarding_stream();
}

TEST(Reporter, LogIsTruncatedOrAppended) {
    ScratchDir folder;
    std::string log = folder / "engine.log";
    std::ofstream(log) << "earlier\n";
    E.init_log_file(my_string(log.c_str()), true);
    E.error(INFO, "a()", 0);
    E.CloseLog_file();
    auto kept = test_support::splitLines(readFile(log));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], "earlier");

    E.init_log_file(my_string(log.c_str()), false);
    E.CloseLog_file();
    EXPECT_EQ(readFile(log), "");
    E.init_log_file(my_string(""), false);
    _AOS_ = &discarding_stream();
}

TEST(Reporter, SilentWhileNoLogIsOpen) {
    Report before;
    {
        ReportCapture capture;
        E.error(INFO, "a()", 0);
        before = last_report(capture);
    }
    // A failed open (an empty name) keeps the log closed.
    E.init_log_file(my_string(""), false);
    EXPECT_FALSE(E.log_is_open());
    std::ostringstream sink;
    _AOS_ = &sink;
    for (ErrorType level : {WARNING, ERROR, MEMORY, INFO, DEBUG}) EXPECT_NO_THROW(E.error(level, "quiet()", 0));
    EXPECT_EQ(sink.str(), "");
    _AOS_ = &discarding_stream();

    ReportCapture capture;
    E.error(INFO, "a()", 0);
    Report after = last_report(capture);
    EXPECT_EQ(after.number, before.number + 1);  // no counter moved meanwhile
    EXPECT_EQ(after.level_number, before.level_number + 1);
}

TEST(Reporter, MessageStreamDiscardsUntilALogIsOpened) {
    ASSERT_NE(_AOS_, nullptr);
    *_AOS_ << "progress text " << 42 << std::endl;
    EXPECT_TRUE(_AOS_->good());
}

TEST(Reporter, MemoryReportThrowsAfterItsLines) {
    ReportCapture capture;
    EXPECT_THROW(E.error(MEMORY, "RectMat::allocate_matrix()", 0), ExceptionType);
    Report r = last_report(capture);
    EXPECT_EQ(r.level, "MEMORY");
    EXPECT_EQ(r.text, "not enough memory");

    ScratchDir folder;
    std::fstream result(folder / "result.txt", std::ios::in | std::ios::out | std::ios::trunc);
    E.set_result_stream(&result);
    try {
        E.error(MEMORY, "m()", 0);
        ADD_FAILURE() << "no exception";
    } catch (ExceptionType e) {
        EXPECT_EQ(e, 0);
    }
    E.error(WARNING, "w()", 65);
    E.set_result_stream(nullptr);
    result.flush();
    auto echo = test_support::splitLines(readFile(folder / "result.txt"));
    ASSERT_EQ(echo.size(), 2u);
    EXPECT_EQ(echo[0], " #[MEMORY # " + std::to_string(r.level_number + 1) + "] : not enough memory");
    Report w = last_report(capture);
    EXPECT_EQ(echo[1], " #[WARNING # " + std::to_string(w.level_number) +
                           "] : two samples have the same name: renaming second sample");
}

TEST(Reporter, CodesOutsideTheTableAndDebugWriteNothingHarmful) {
    ReportCapture capture;
    E.error(ERROR, "x()", 209);
    E.error(ERROR, "x()", -1);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    Report r;
    ASSERT_TRUE(parse_report(lines[0], r));
    EXPECT_EQ(r.text, "");
    E.error(DEBUG, "x()", 1);
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(Reporter, MessageTable) {
    ASSERT_EQ(sizeof expected_texts / sizeof expected_texts[0], 209u);
    ReportCapture capture;
    for (int code = 0; code < Errors::message_count; ++code) E.error(INFO, "table()", code);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 209u);
    for (int code = 0; code < Errors::message_count; ++code) {
        Report r;
        ASSERT_TRUE(parse_report(lines[code], r)) << lines[code];
        EXPECT_EQ(r.text, expected_texts[code]) << "code " << code;
    }
    // Texts kept exactly, trailing blanks and repeats included.
    for (int code : {164, 177, 178, 179, 180, 181}) EXPECT_EQ(std::string(expected_texts[code]).back(), ' ');
    for (auto [a, b] : {std::pair{13, 24}, {46, 56}, {48, 57}, {145, 159}})
        EXPECT_STREQ(expected_texts[a], expected_texts[b]);
}

}  // namespace

}  // namespace ombrecalc
