// Starting and waiting for a child, apart from the runner's arguments so that
// a build may start its children in its own way.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "sampling/exception.h"
#include "sampling/execute_program.h"

extern char** environ;

namespace kestrune {

namespace {

// Frees the spawn actions on every way out.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

}  // namespace

int TExecuteProgram::execute() {
    try {
        return spawnAndWait();
    } catch (const TException&) {
        throw;
    } catch (...) {
        throw TException("Error when executing '" + myExe + "'!", _FATAL_ERROR);
    }
}

int TExecuteProgram::spawnAndWait() {
    std::vector<char*> argv;
    argv.reserve(myParameter.size() + 1);
    for (std::string& arg : myParameter) argv.push_back(arg.data());
    argv.push_back(nullptr);

    SpawnActions actions;
    if (outputfileOpen) {
        posix_spawn_file_actions_adddup2(actions.get(), outputFileDescriptor, 1);
        posix_spawn_file_actions_adddup2(actions.get(), outputFileDescriptor, 2);
    }
    // What kestrune wrote so far comes before what the child writes.
    std::cout.flush();

    pid_t child = 0;
    int failed = posix_spawn(&child, myExe.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (failed == EAGAIN)
        throw TException("Calling program '" + myExe + "': not able to create fork!", _FATAL_ERROR);
    if (failed != 0)
        throw TException("Unable to start program '" + myExe + "': " + std::strerror(failed) + "!", _FATAL_ERROR);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw TException("Error when executing '" + myExe + "'!", _FATAL_ERROR);
    }
    if (WIFSIGNALED(status)) return signalledResult;
    return WEXITSTATUS(status);
}

}  // namespace kestrune
