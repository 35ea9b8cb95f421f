/*
 * Runs real shell scripts through TExecuteProgram and checks what comes back: exit status, signal
 * result, received arguments, redirected output and start errors. The fixture writes each script
 * into a scratch directory; a script first records its arguments in a file beside it, which the
 * tests read after the run.
 */
#include "sampling/execute_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "support/thrown_message.h"

namespace kestrune {

using test_support::ScratchDir;
using test_support::thrownMessage;

namespace {

class ExecuteProgramTest : public ::testing::Test {
protected:
    ScratchDir dir;

    // A script that records its arguments, one per line, then runs the rest.
    my_string script(const std::string& name, const std::string& body = "") {
        // The brackets make an empty argument visible as "[]" and keep "a b" apart from two
        // arguments. The redirection truncates, so the file shows the latest run alone.
        dir.writeExecutable(name, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + (dir / (name + ".args")).string() +
                                      "'\n" + body);
        return my_string((dir / name).c_str());
    }
    std::string args(const std::string& name) { return dir.read(name + ".args"); }
};

TEST_F(ExecuteProgramTest, ExitStatusAndSignal) {
    EXPECT_EQ(TExecuteProgram(script("ok")).execute(), 0);
    EXPECT_EQ(TExecuteProgram(script("three", "exit 3\n")).execute(), 3);
    // $$ is the shell's own process id, so the script itself ends by the signal and leaves no exit
    // status.
    EXPECT_EQ(TExecuteProgram(script("crash", "kill -SEGV $$\n")).execute(), TExecuteProgram::signalledResult);
}

TEST_F(ExecuteProgramTest, ArgumentVectors) {
    my_string fixed[] = {"-i", "a b", "", "last"};
    TExecuteProgram none(script("none"), fixed, 0, -1);
    none.execute();
    // With n = 0 the path is the sole entry, so the loop in the script prints nothing.
    EXPECT_EQ(args("none"), "");

    TExecuteProgram some(script("some"), fixed, 4, -1);
    some.execute();
    EXPECT_EQ(args("some"), "[-i]\n[a b]\n[]\n[last]\n");
    some.execute(my_string("ignored"));  // no passed-parameter position
    EXPECT_EQ(args("some"), "[-i]\n[a b]\n[]\n[last]\n");

    // Index 1 of the fixed arguments is "a b", the entry that "new" replaces.
    TExecuteProgram passed(script("passed"), fixed, 2, 1);
    passed.execute(my_string("new"));
    EXPECT_EQ(args("passed"), "[-i]\n[new]\n");
    passed.execute(my_string(""));  // an empty text leaves the vector as it is
    EXPECT_EQ(args("passed"), "[-i]\n[new]\n");

    TExecuteProgram perRun(script("perRun"));
    my_string two[] = {"x", "y", "z"};
    perRun.execute(two, 2);
    EXPECT_EQ(args("perRun"), "[x]\n[y]\n");
    // Shell characters are plain text in an argument vector.
    my_string odd[] = {"$(touch hacked)", ";", "*"};
    perRun.execute(odd, 3);
    EXPECT_EQ(args("perRun"), "[$(touch hacked)]\n[;]\n[*]\n");
    EXPECT_FALSE(dir.exists("hacked"));
}

TEST_F(ExecuteProgramTest, ChildOutputFile) {
    int fd = open((dir / "child.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0660);
    ASSERT_GE(fd, 0);
    TExecuteProgram talker(script("talker", "echo to-out\necho to-err >&2\n"));
    talker.setOutputFile(fd);
    talker.execute();
    // O_TRUNC acted once, at open, and the children share the descriptor's file offset, so the
    // second run's lines follow the first's.
    talker.execute();
    close(fd);
    EXPECT_EQ(dir.read("child.out"), "to-out\nto-err\nto-out\nto-err\n");
}

TEST_F(ExecuteProgramTest, AProgramThatCannotBeStarted) {
    std::string missing = (dir / "missing").string();
    EXPECT_EQ(thrownMessage([&] { TExecuteProgram(my_string(missing.c_str())).execute(); }),
              "Unable to start program '" + missing + "': No such file or directory!");
    // This file exists but cannot be executed, so the reason differs from that of a missing one.
    dir.write("plain", "#!/bin/sh\n");
    std::string plain = (dir / "plain").string();
    EXPECT_EQ(thrownMessage([&] { TExecuteProgram(my_string(plain.c_str())).execute(); }),
              "Unable to start program '" + plain + "': Permission denied!");
}

}  // namespace

}  // namespace kestrune
