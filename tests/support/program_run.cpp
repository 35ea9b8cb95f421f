/*
 * Runs child processes to their end and reduces each ending to one integer. runProgram forks,
 * sends the child's output to two files, waits through waitFor and reads the files back once the
 * child is gone; spawnQuietly discards the output and has no time limit. Failing to fork, spawn or
 * wait throws, whereas a failure inside the forked child shows only as status 126 or 127.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "support/text_tables.h"

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Waits for the child; past the time limit its process group is killed.
int waitFor(pid_t pid, double timeLimit, bool& timedOut) {
    int wstatus = 0;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Without a limit this blocks; with one it returns 0 while the child runs, so that the
        // loop can check the clock.
        pid_t done = waitpid(pid, &wstatus, timeLimit > 0.0 ? WNOHANG : 0);
        if (done == pid) return wstatus;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (done == 0) {
            std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            if (!timedOut && spent.count() > timeLimit) {
                timedOut = true;
                // A negative pid addresses the whole group. The loop goes on, as the killed child
                // must still be reaped.
                kill(-pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const fs::path& workingDir, double timeLimit) {
    fs::path outFile = workingDir / ".stdout", errFile = workingDir / ".stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before chdir, so that a relative path still starts from the caller's directory.
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A group of its own, so that a time limit reaches its children too.
        setpgid(0, 0);
        if (out < 0 || err < 0 || chdir(workingDir.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails; _exit avoids flushing stdio buffers copied from the parent.
        _exit(127);
    }
    setpgid(pid, pid);  // also here: the child may not have come to it yet
    ProgramResult result;
    int wstatus = waitFor(pid, timeLimit, result.timedOut);
    // Children of a killed program may outlive it.
    if (result.timedOut) kill(-pid, SIGKILL);
    // A program ended by SIGKILL (9) gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return result;
}

int spawnQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // Returns an error number instead of setting errno, and takes argv[0] as a path without
    // searching PATH.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + args.at(0));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace test_support
