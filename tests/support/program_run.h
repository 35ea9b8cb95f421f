#ifndef TESTS_PROGRAM_RUN_H
#define TESTS_PROGRAM_RUN_H

#include <filesystem>
#include <string>
#include <vector>

// What a finished program left behind.
struct ProgramResult {
    int status = -1;       // exit status, or 128 + signal number
    std::string out;       // standard output
    std::string err;       // standard error
};

// A fresh temporary working directory, removed again unless the environment
// variable KEEP_TEST_DIRS is set.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
    // The full path of a file in the directory, as text.
    std::string file(const std::string& name) const { return (dir / name).string(); }

    // Copies tests/data/<fixture> (a file or a folder) into the directory.
    void copyFixture(const std::string& fixture, const std::string& as = "") const;
    // Writes the file and returns its full path.
    std::string write(const std::string& name, const std::string& content) const;
    void writeExecutable(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Runs a program with the directory as its working directory.
    ProgramResult run(const std::string& program, const std::vector<std::string>& args) const;

private:
    std::filesystem::path dir;
};

std::string readFile(const std::filesystem::path& file);
std::vector<std::string> splitLines(const std::string& text);
// The tab-separated fields of every line; a tab at a line's end adds no field.
std::vector<std::vector<std::string>> splitTable(const std::string& text);

#endif
