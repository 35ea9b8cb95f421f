/*
 * Checks the cleaning of project files at two levels. The first tests feed single lines through
 * the cleaner's line steps with no file involved. The fixture's tests then write whole projects
 * into a scratch folder, run execute() on them, and compare the copy in memory, its name, the
 * result folder and the files left on disk. One of them goes on to the project reader, to show
 * that a project taken without a copy still loads.
 */
#include "project/cleaner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "project/project.h"
#include "project/project_for_tests.h"

namespace {

using namespace ombrecalc;
using test_support::parse_report;
using test_support::readFile;
using test_support::Report;
using test_support::ReportCapture;
using test_support::ScratchDir;
namespace fs = std::filesystem;

// A null path makes execute() store the separator and return before it opens a file, so the line
// steps can run alone. They are called in the order clean_proj_file() uses: the separator rewrite
// looks at a line already stripped of its comment.
std::string cleaned(const std::string& line, char separator) {
    cleaner c;
    c.execute(separator, nullptr);
    c.current_line() = line.c_str();
    c.clean_curr_line();
    c.line_locus_sep();
    return c.current_line().c_str();
}

TEST(CleanedLines, BlanksCommentsAndLocusSeparators) {
    struct Case {
        const char* in;
        char separator;
        const char* out;
    };
    // The separator itself becomes a blank, so '/' splits A/G/T into three tokens, while '\0'
    // keeps it whole and also turns off the LocusSeparator rewrite. Leading blanks shrink to one,
    // but trailing ones go entirely. In the "\\0" case the value is a backslash and a zero as
    // text, not a null character.
    const Case cases[] = {
        {"Key\t=  value # remark\r", ' ', "Key = value"},
        {"   leading\tblanks", ' ', " leading blanks"},
        {" \t \r", ' ', ""},
        {"  # only a comment", ' ', ""},
        {"h1\t3\tA/G/T", '/', "h1 3 A G T"},
        {"h1\t3\tA/G/T\r", '\0', "h1 3 A/G/T"},
        {"LocusSeparator=TAB", ' ', "LocusSeparator=WHITESPACE"},
        {"\tlocusseparator = '/'  # slash", ' ', "LocusSeparator=WHITESPACE"},
        {"LocusSeparator=\\0", ' ', "LocusSeparator=WHITESPACE"},
        {"LocusSeparator=NONE", ' ', "LocusSeparator=NONE"},
        {"LocusSeparator=TAB", '\0', "LocusSeparator=TAB"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleaned(c.in, c.separator), c.out) << c.in;
}

TEST(CleanedLines, LongLinesAreCleanedToo) {
    std::string data(20000, 'A');
    EXPECT_EQ(cleaned("h1\t1\t" + data + "\t# remark", ' '), "h1 1 " + data);
}

class Cleaning : public ::testing::Test {
protected:
    // The tests read and look for "tempProj.omp" by its bare name, so the scratch folder has to be
    // the working folder before a test body starts.
    Cleaning() { work.enter(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::string path = work.file(name);
        // Binary mode keeps line ends as given. The temporary stream closes at the end of the
        // statement, so the text is on disk before the path is used.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    ScratchDir work;
};

// The copy stays in memory: a run in the same folder cannot overwrite it,
// nor find an earlier run's copy.
TEST_F(Cleaning, CopyHoldsTheCleanedLinesAndNoFileIsWritten) {
    fs::create_directory(work / "data");
    std::string project = write("data/run.omp", "a\tb  # c\n\n  x\n");
    write("tempProj.omp", "another run's copy\n");
    cleaner c;
    EXPECT_EQ(c.execute(' ', project.c_str()), 1);
    ASSERT_STREQ(c.get_clean_proj(), "tempProj.omp");
    // Four lines are read: "a b", an empty one, " x", and the empty one after the last line end.
    // Each gets a line end and the copy one more, hence three at the close.
    EXPECT_EQ(c.clean_copy(), "a b\n\n x\n\n\n");
    EXPECT_EQ(readFile("tempProj.omp"), "another run's copy\n");
    EXPECT_TRUE(fs::is_directory(work / "data/run.res"));
    c.rm_clean_files();
    EXPECT_EQ(c.get_clean_proj(), nullptr);
    EXPECT_EQ(c.clean_copy(), "");
    // Clearing the string would keep its buffer; equal capacity with a new string shows that the
    // buffer was given up.
    EXPECT_EQ(c.clean_copy().capacity(), std::string().capacity()) << "the text's memory is freed";
    EXPECT_EQ(readFile("tempProj.omp"), "another run's copy\n");
    EXPECT_TRUE(fs::is_directory(work / "data/run.res"));
    EXPECT_EQ(readFile(project), "a\tb  # c\n\n  x\n");
}

TEST_F(Cleaning, ExternalFilesAreNeitherCopiedNorDeleted) {
    fs::create_directory(work / "data");
    std::string victim = write("victim.txt", "h1 1 A\n");
    std::string project = write("data/run.omp", "SampleData=EXTERN \"../victim.txt\"\nMatrixData=EXTERN \"m.txt\"\n");
    cleaner c;
    c.execute(' ', project.c_str());
    // EXTERN lines pass through as plain text: m.txt does not even exist here, and the cleaning
    // still runs.
    EXPECT_TRUE(fs::is_empty(work / "data/run.res"));
    c.rm_clean_files();
    EXPECT_EQ(readFile(victim), "h1 1 A\n");
}

TEST_F(Cleaning, AProjectNamedLikeTheCopyIsReadAsItStands) {
    std::string original = readFile(std::string(TEST_DATA_DIR) + "/projects/dna_haploid.omp");
    write("tempProj.omp", original);
    cleaner c;
    EXPECT_EQ(c.execute(' ', "tempProj.omp"), 1);
    // A null name beside a return of 1 means that the project is to be read directly.
    EXPECT_EQ(c.get_clean_proj(), nullptr);
    EXPECT_EQ(readFile("tempProj.omp"), original);
    c.rm_clean_files();
    EXPECT_EQ(readFile("tempProj.omp"), original);

    // The reader takes the project itself, comments, tabs and all.
    Project project;
    ASSERT_EQ(for_tests::read_project(project, "tempProj.omp"), 1);
    EXPECT_STREQ(settings::input_file.c_str(), "tempProj.omp");
    EXPECT_EQ(project.samples->count(), 3);
    EXPECT_EQ(project.haploList.count(), 6);
    EXPECT_EQ(readFile("tempProj.omp"), original);
}

TEST_F(Cleaning, AProjectThatCannotBeOpenedGivesNoCopy) {
    cleaner c;
    EXPECT_EQ(c.execute(' ', (work / "absent.omp").c_str()), 1);
    EXPECT_EQ(c.get_clean_proj(), nullptr);
    // The open fails before the result folder is made, so no folder is left behind for a mistyped
    // name.
    EXPECT_FALSE(fs::exists(work / "absent.res"));
}

TEST_F(Cleaning, AnOverlongLineStopsTheCleaningInsteadOfEndingTheFile) {
    // The long line is a comment, yet it still stops the cleaning, because length is checked on
    // reading, before comments are cut. It is the second line, which the report counts from 1.
    std::string project = write("long.omp", std::string("[Profile]\n# ") + std::string(my_string::max_length, 'x') + "\nNbSamples=1\n");
    ReportCapture capture;
    cleaner c;
    EXPECT_EQ(c.execute(' ', project.c_str()), 0);
    EXPECT_EQ(c.get_clean_proj(), nullptr);
    EXPECT_FALSE(fs::exists("tempProj.omp"));
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u) << capture.text();
    Report r;
    ASSERT_TRUE(parse_report(lines[0], r));
    EXPECT_EQ(r.level, "ERROR");
    EXPECT_EQ(r.where, "cleaner::clean_proj_file()");
    EXPECT_EQ(r.text, E.message_text(101));
    EXPECT_EQ(lines[1], "\t" + project + ", Line #2 : line of 150000 characters or more");
}

TEST_F(Cleaning, ALineJustBelowTheLimitIsKept) {
    // The 5 taken off is the length of "h1 1 ", so the whole line has max_length - 1 characters,
    // the longest accepted.
    std::string data(my_string::max_length - 1 - 5, 'A');
    std::string project = write("edge.omp", "h1 1 " + data + "\n");
    cleaner c;
    EXPECT_EQ(c.execute(' ', project.c_str()), 1);
    EXPECT_EQ(c.clean_copy(), "h1 1 " + data + "\n\n\n");
}

}  // namespace
