#include "sampling/execute_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "sampling/exception.h"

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

TExecuteProgram::TExecuteProgram() : myPassedParamIdentifier(0), outputFileDescriptor(-1), outputfileOpen(false) {}

TExecuteProgram::TExecuteProgram(const my_string& exe) : TExecuteProgram() {
    myExe = exe;
    myPassedParamIdentifier = -1;
    setArguments(nullptr, 0);
}

TExecuteProgram::TExecuteProgram(const my_string& exe, const my_string* params, int n, int passedParamIdentifier)
    : TExecuteProgram() {
    myExe = exe;
    myPassedParamIdentifier = passedParamIdentifier + 1;
    setArguments(params, n);
}

void TExecuteProgram::setArguments(const my_string* params, int n) {
    myParameter.clear();
    myParameter.emplace_back(myExe.c_str());
    for (int i = 0; i < n; ++i) myParameter.emplace_back(params[i].c_str(), static_cast<size_t>(params[i].length()));
}

void TExecuteProgram::setOutputFile(int descriptor) {
    outputFileDescriptor = descriptor;
    outputfileOpen = true;
}

NEWMAT::ColumnVector* TExecuteProgram::getPointerToData() { return nullptr; }

int TExecuteProgram::execute(const my_string& passedParam) {
    if (myPassedParamIdentifier > 0 && !passedParam.empty() &&
        myPassedParamIdentifier < static_cast<int>(myParameter.size()))
        myParameter[static_cast<size_t>(myPassedParamIdentifier)] = passedParam.c_str();
    return execute();
}

int TExecuteProgram::execute(const my_string* params, int n) {
    setArguments(params, n);
    return execute();
}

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
