#ifndef TEST_SUPPORT_PROGRAM_RUN_H
#define TEST_SUPPORT_PROGRAM_RUN_H

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// What a finished program left behind.
struct ProgramResult {
    int status = -1;        // exit status, or 128 + signal number
    std::string out;        // standard output
    std::string err;        // standard error
    bool timedOut = false;  // stopped at the time limit
};

// Runs a built program (given by its path, see KESTRUNE_BIN and the like)
// with the arguments, in the working directory, and waits for it. Its
// standard output and error pass through two files in that directory, which
// are removed again. With a time limit (seconds above 0) the program and the
// children it started are killed when it runs longer.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workingDir, double timeLimit = 0.0);

// Starts the program (args[0] its path, the rest its arguments) in the
// current directory with its standard output and error thrown away, and
// waits for it, as kestrune runs its children: for benchmarks of whole
// processes. Its exit status, 128 for one ended by a signal.
int spawnQuietly(const std::vector<std::string>& args);

}  // namespace test_support

#endif
