/*
 * Checks which text reaches the console and which the log file. One helper calls each output
 * method, and the tests compare the complete result with and without an open file, then cover a
 * failed open and the intensity an exception carries.
 */
#include "sampling/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "sampling/exception.h"
#include "support/console_capture.h"

namespace kestrune {

namespace {

using test_support::ConsoleCapture;

// Binary mode keeps carriage returns and line ends as they were written.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The order matters, because the expected strings below spell out this exact sequence.
void writeEverything(TLog& log) {
    log.write("step");
    log.flush("- Working ...");
    log.write(" done!");
    log.warning(my_string("careful"));
    log.overFlush("10%");
    log.overFlush("20%");
    log.overWrite("100%");
    log.newLine();
    log.write(2.5);
    log.writeFileOnly("file only");
    log.flushFileOnly("file flush");
}

TEST(Log, ConsoleOnlyWithoutFile) {
    ConsoleCapture console;
    TLog log;
    writeEverything(log);
    // The two file-only texts are absent, since no file is open.
    EXPECT_EQ(console.text(), "step\n- Working ... done!\nWARNING: careful\n\r10%\r20%\r100%\n\n2.5\n");
}

TEST(Log, FileReceivesEverythingAndItsOwnLines) {
    auto path = std::filesystem::temp_directory_path() / "kestrune-log-test.log";
    {
        ConsoleCapture console;
        TLog log;
        log.openFile(my_string(path.c_str()));
        writeEverything(log);
        log.close();
        // After close the log still works but reaches the console alone, so this line is missing
        // from the file's text below.
        log.write("after close");
        EXPECT_EQ(console.text(), "step\n- Working ... done!\nWARNING: careful\n\r10%\r20%\r100%\n\n2.5\nafter close\n");
    }
    EXPECT_EQ(readAll(path), "step\n- Working ... done!\nWARNING: careful\n\r10%\r20%\r100%\n\n2.5\nfile only\nfile flush");
    std::filesystem::remove(path);
}

TEST(Log, UnopenableFile) {
    TLog log;
    try {
        // Opening a stream creates no directories, so the missing one makes this fail.
        log.openFile("/nonexistent/dir/x.log");
        FAIL();
    } catch (const TException& e) {
        EXPECT_STREQ(e.getMessage().c_str(), "Unable to open logfile '/nonexistent/dir/x.log'!");
        EXPECT_EQ(e.getIntensity(), _FATAL_ERROR);
    }
    EXPECT_FALSE(log.hasFile());
}

TEST(Exception, IntensityDefaultsToWarning) {
    TException plain(my_string("m"));
    EXPECT_EQ(plain.getIntensity(), _WARNING);
    // An intensity given explicitly must survive in the copy.
    TException copy = TException("n", _ERROR);
    EXPECT_STREQ(copy.getMessage().c_str(), "n");
    EXPECT_EQ(copy.getIntensity(), _ERROR);
}

}  // namespace

}  // namespace kestrune
