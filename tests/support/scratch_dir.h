#ifndef TEST_SUPPORT_SCRATCH_DIR_H
#define TEST_SUPPORT_SCRATCH_DIR_H

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace test_support {

// A fresh temporary directory, removed again at the end unless the
// environment variable KEEP_TEST_DIRS is set.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Makes the directory the working directory until the end, when the
    // working directory of before comes back.
    void enter();

    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
    // The full path of a file in the directory, as text.
    std::string file(const std::string& name) const { return (dir / name).string(); }

    // Copies tests/data/<fixture> (a file or a folder) into the directory.
    void copyFixture(const std::string& fixture, const std::string& as = "") const;
    // Writes the file, creating the folders on its way, and returns its full
    // path.
    std::string write(const std::string& name, const std::string& content) const;
    void writeExecutable(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs a program with the directory as its working directory.
    ProgramResult run(const std::string& program, const std::vector<std::string>& args) const;

private:
    std::filesystem::path dir;
    std::filesystem::path previous;
};

}  // namespace test_support

#endif
