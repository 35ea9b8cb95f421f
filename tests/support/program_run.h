#ifndef TEST_SUPPORT_PROGRAM_RUN_H
#define TEST_SUPPORT_PROGRAM_RUN_H

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// What a finished program left behind.
struct ProgramResult {
    int status = -1;       // exit status, or 128 + signal number
    std::string out;       // standard output
    std::string err;       // standard error
};

// Runs a built program (given by its path, see KESTRUNE_BIN and the like)
// with the arguments, in the working directory, and waits for it. Its
// standard output and error pass through two files in that directory, which
// are removed again.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workingDir);

}  // namespace test_support

#endif
