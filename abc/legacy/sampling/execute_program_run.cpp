// The older build's child runner: fork and execv, the child's output not
// redirected. A program that cannot be started is reported through a
// close-on-exec pipe rather than taken for a run that did nothing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "sampling/exception.h"
#include "sampling/execute_program.h"

namespace kestrune {

namespace {

// Both ends of a pipe that an exec closes, closed on every way out.
class ExecReport {
public:
    ExecReport() {
        if (pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
    }
    ~ExecReport() {
        closeEnd(0);
        closeEnd(1);
    }
    ExecReport(const ExecReport&) = delete;
    ExecReport& operator=(const ExecReport&) = delete;

    bool ok() const { return ends[0] >= 0; }
    // In the child after a failed exec: the reason, then the end.
    [[noreturn]] void reportAndExit(int error) {
        ssize_t written = write(ends[1], &error, sizeof error);
        (void)written;
        _exit(127);
    }
    // In the parent: the child's exec error, 0 when the exec succeeded.
    int readError() {
        closeEnd(1);
        int error = 0;
        ssize_t got;
        do {
            got = read(ends[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        return got == static_cast<ssize_t>(sizeof error) ? error : 0;
    }

private:
    int ends[2];
    void closeEnd(int i) {
        if (ends[i] >= 0) close(ends[i]);
        ends[i] = -1;
    }
};

}  // namespace

int TExecuteProgram::execute() {
    std::vector<char*> argv;
    argv.reserve(myParameter.size() + 1);
    for (std::string& arg : myParameter) argv.push_back(arg.data());
    argv.push_back(nullptr);

    ExecReport report;
    if (!report.ok()) throw TException("Calling program '" + myExe + "': not able to create fork!", _FATAL_ERROR);
    // Nothing buffered may be written twice, by the child as well.
    std::cout.flush();
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0) throw TException("Calling program '" + myExe + "': not able to create fork!", _FATAL_ERROR);
    if (child == 0) {
        execv(myExe.c_str(), argv.data());
        report.reportAndExit(errno);
    }
    int execError = report.readError();
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw TException("Error when executing '" + myExe + "'!", _FATAL_ERROR);
    }
    if (execError != 0)
        throw TException("Unable to start program '" + myExe + "': " + std::strerror(execError) + "!", _FATAL_ERROR);
    if (WIFSIGNALED(status)) return signalledResult;
    return WEXITSTATUS(status);
}

}  // namespace kestrune
