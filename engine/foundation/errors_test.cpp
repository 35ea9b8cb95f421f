/*
 * Exercises the numbered-message reporter through the process-wide E and _AOS_, reading its lines
 * back through ReportCapture, a log in a scratch folder or an attached result stream. The counters
 * last as long as the process, so tests that share one compare numbers with those of an earlier
 * report, and absolute numbers are checked in a process of their own. Tests in the shared process
 * that open a log or move the message stream themselves put _AOS_ back on the discarding stream
 * before they finish, so that the next test does not inherit their target.
 */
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

// With no captured line this returns a default Report. The parser's result is not passed on, so
// callers notice a malformed line through their checks of the fields.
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
    // The two reports made above must not have used up any number: the first line of this log is
    // expected to be 1 in both the running count and the WARNING count.
    E.init_log_file(my_string((folder / "log.txt").c_str()), false);
    E.error(WARNING, "Samples::read()", 65);
    E.error(ERROR, "Project::newOpen()", 203);
    // Two reports came before, so these 9998 take the running numbers 3 to 10000. The last one
    // needs five digits, one more than the column width, and must be printed in full.
    for (int i = 3; i <= 10000; ++i) E.error(INFO, "x()", 9);
    E.CloseLog_file();
    auto lines = test_support::splitLines(readFile(folder / "log.txt"));
    const std::string expected[] = {
        "   1 #[WARNING # 1] from function \"Samples::read()\" : two samples have the same name: renaming second sample",
        "   2 #[ERROR # 1] from function \"Project::newOpen()\" : missing required keywords definition in project file",
        "   3 #[INFO # 1] from function \"x()\" : invalid stream",
        "10000 #[INFO # 9998] from function \"x()\" : invalid stream",
    };
    // Leaves before the fixed indexes below, up to 9999, could run past the end of a shorter log.
    if (lines.size() != 10000) {
        problems << "lines: " << lines.size() << "\n";
        return problems.str();
    }
    const std::string got[] = {lines[0], lines[1], lines[2], lines[9999]};
    for (int i = 0; i < 4; ++i)
        if (got[i] != expected[i]) problems << "got      '" << got[i] << "'\nexpected '" << expected[i] << "'\n";
    // A search pinned to position 0 is a prefix test. 9999 fills the four columns without padding,
    // and as the WARNING and the ERROR are not INFO reports its own level count is 9997.
    if (lines[9998].rfind("9999 #[INFO # 9997]", 0) != 0) problems << "got '" << lines[9998] << "'\n";
    return problems.str();
}

TEST(ReporterDeath, CountersOfAFreshProcessStartAtOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes: fresh statics
    // The child hands its verdict over as the exit code, and the differences it prints on standard
    // error appear in the failure message.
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
    // Earlier tests in this process may have moved the counters, so the first number is merely
    // required to be positive and the later ones are compared with it.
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
    // The width applies to the next output alone, and the default padding is blanks on the left:
    // 12 becomes two blanks and 12.
    prefix.width(4);
    prefix << r.number;
    // Cutting at the length of the prefix instead of at 4 keeps both comparisons right once the
    // running number has five digits.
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
    // Read after the log file is closed, because lines may sit in the stream's buffer until then.
    std::string content = readFile(log);
    Report r;
    // The parser gets the line without its final newline, which is checked separately below.
    ASSERT_TRUE(parse_report(content.substr(0, content.size() - 1), r));
    EXPECT_EQ(r.text, "unable to open project file");
    EXPECT_EQ(content.back(), '\n');
    E.init_log_file(my_string(""), false);
    // Must follow init_log_file, which itself points the message stream at the new log stream and
    // would undo this.
    _AOS_ = &discarding_stream();
}

TEST(Reporter, LogIsTruncatedOrAppended) {
    ScratchDir folder;
    std::string log = folder / "engine.log";
    // The temporary stream is destroyed at the end of this statement, so its text is in the file
    // before the log opens it.
    std::ofstream(log) << "earlier\n";
    E.init_log_file(my_string(log.c_str()), true);
    E.error(INFO, "a()", 0);
    E.CloseLog_file();
    auto kept = test_support::splitLines(readFile(log));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], "earlier");

    // Opened without appending and closed without a report, the log must lose both earlier lines.
    E.init_log_file(my_string(log.c_str()), false);
    E.CloseLog_file();
    EXPECT_EQ(readFile(log), "");
    E.init_log_file(my_string(""), false);
    _AOS_ = &discarding_stream();
}

TEST(Reporter, SilentWhileNoLogIsOpen) {
    // Declared outside the block so that the numbers outlive the first capture and can be compared
    // with those met after the silent stretch.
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
    // Set after init_log_file, which redirects the message stream. Anything written in spite of
    // the closed log would then show up in this sink.
    _AOS_ = &sink;
    // MEMORY belongs in the list because it throws while a log is open; here it has to be dropped
    // like the others.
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
    // A stream without a buffer would swallow text too, but it would be in a failed state. The
    // check rules out that way of discarding.
    EXPECT_TRUE(_AOS_->good());
}

TEST(Reporter, MemoryReportThrowsAfterItsLines) {
    ReportCapture capture;
    // The throw comes after the line is written, which is why the capture can still be read below.
    EXPECT_THROW(E.error(MEMORY, "RectMat::allocate_matrix()", 0), ExceptionType);
    Report r = last_report(capture);
    EXPECT_EQ(r.level, "MEMORY");
    EXPECT_EQ(r.text, "not enough memory");

    ScratchDir folder;
    // Opening for both reading and writing does not create a missing file unless truncation is
    // asked for as well.
    std::fstream result(folder / "result.txt", std::ios::in | std::ios::out | std::ios::trunc);
    E.set_result_stream(&result);
    // Caught by hand instead of with EXPECT_THROW so that the thrown value can be compared with
    // NOT_ENOUGH_MEMORY, which is 0.
    try {
        E.error(MEMORY, "m()", 0);
        ADD_FAILURE() << "no exception";
    } catch (ExceptionType e) {
        EXPECT_EQ(e, 0);
    }
    E.error(WARNING, "w()", 65);
    // The reporter holds a bare pointer to this local stream, so it is detached before the stream
    // goes out of scope.
    E.set_result_stream(nullptr);
    result.flush();
    auto echo = test_support::splitLines(readFile(folder / "result.txt"));
    ASSERT_EQ(echo.size(), 2u);
    // The echo leaves out the running number and the reporting operation but shares the level
    // count with the log, hence one more than the MEMORY report captured above.
    EXPECT_EQ(echo[0], " #[MEMORY # " + std::to_string(r.level_number + 1) + "] : not enough memory");
    Report w = last_report(capture);
    EXPECT_EQ(echo[1], " #[WARNING # " + std::to_string(w.level_number) +
                           "] : two samples have the same name: renaming second sample");
}

TEST(Reporter, CodesOutsideTheTableAndDebugWriteNothingHarmful) {
    ReportCapture capture;
    // Valid codes run from 0 to 208, so 209 and -1 lie just outside either end. Both still produce
    // a line, with an empty text.
    E.error(ERROR, "x()", 209);
    E.error(ERROR, "x()", -1);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    Report r;
    ASSERT_TRUE(parse_report(lines[0], r));
    EXPECT_EQ(r.text, "");
    // A DEBUG report adds no line even while the log is open, so the count stays at the two ERROR
    // lines.
    E.error(DEBUG, "x()", 1);
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(Reporter, MessagesByNumber) {
    struct Case {
        int code;
        const char* text;
    };
    // The first and last of the table, texts with quotes, a trailing blank
    // kept as written, and one text that two numbers share.
    const Case cases[] = {
        {0, "not enough memory"},
        {14, "no value assigned to \"MatrixSize\""},
        {24, "error while reading distance matrix"},
        {13, "error while reading distance matrix"},
        {114, "too many heterozygous loci"},
        {126, "unable to open project file"},
        {164, "a nucleotide is not found, impossible to apply Tajima-Nei correction "},
        {208, "A population does not contain any data for a given locus"},
    };
    ReportCapture capture;
    for (const Case& c : cases) {
        // Each text is checked twice, in the reported line and through message_text, so the
        // trailing blank of code 164 must survive formatting and parsing as well as the lookup.
        E.error(ERROR, "Caller::f()", c.code);
        Report r = last_report(capture);
        EXPECT_EQ(r.text, c.text) << "code " << c.code;
        EXPECT_EQ(r.where, "Caller::f()");
        EXPECT_EQ(std::string(E.message_text(c.code)), c.text) << "code " << c.code;
    }
}

}  // namespace

}  // namespace ombrecalc
