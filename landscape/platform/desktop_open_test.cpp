#include "platform/desktop_open.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/scratch_dir.h"

namespace tarnwick {
namespace {

// A stand-in "xdg-open" on the PATH records its name and each argument on a
// line of its own.
TEST(DesktopOpen, TheFileNameArrivesAsTheOneArgumentUnchanged) {
    test_support::ScratchDir dir;
    dir.writeExecutable("xdg-open", "#!/bin/sh\n{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                                        dir.file("args.txt") + "\"\n");
    const char* before = std::getenv("PATH");
    const std::string path = before ? before : "";
    setenv("PATH", (dir.path().string() + ":" + path).c_str(), 1);
    const std::string name = "my settings; $(touch " + dir.file("hit") + ") 'a' \"b\" `x` *.txt";
    const pid_t child = openWithDesktop(name);
    setenv("PATH", path.c_str(), 1);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(dir.read("args.txt"), "xdg-open\n" + name + "\n");
    EXPECT_FALSE(dir.exists("hit"));
}

TEST(DesktopOpen, AProgramNotOnThePathGivesNoChild) {
    const char* before = std::getenv("PATH");
    const std::string path = before ? before : "";
    test_support::ScratchDir empty;
    setenv("PATH", empty.path().c_str(), 1);
    const pid_t child = openWithDesktop("x.txt");
    setenv("PATH", path.c_str(), 1);
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        // posix_spawnp may report the failed exec as the child's exit.
        EXPECT_EQ(WEXITSTATUS(status), 127);
    }
}

}  // namespace
}  // namespace tarnwick
