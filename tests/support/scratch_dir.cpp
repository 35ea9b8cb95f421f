/*
 * Resolves names against one stored path, so files can be handled there without entering it; only
 * enter() changes the process-wide working directory, which the destructor puts back before
 * deleting.
 */
#include "support/scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/text_tables.h"

namespace test_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "toolset-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be writable and then holds the real
    // name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
    dir = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Empty unless enter() ran; the error_code overloads keep a failure from throwing out of the
    // destructor.
    if (!previous.empty()) fs::current_path(previous, ignored);
    if (std::getenv("KEEP_TEST_DIRS")) return;
    fs::remove_all(dir, ignored);
}

void ScratchDir::enter() {
    // A second call must not record the scratch directory itself as the place to return to.
    if (previous.empty()) previous = fs::current_path();
    fs::current_path(dir);
}

void ScratchDir::copyFixture(const std::string& fixture, const std::string& as) const {
    fs::path from = fs::path(TEST_DATA_DIR) / fixture;
    // With `as` empty, "landscape/run_2x2" becomes run_2x2; with ".", a folder's contents go
    // straight into the directory.
    fs::path to = dir / (as.empty() ? fs::path(fixture).filename() : fs::path(as));
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ScratchDir::write(const std::string& name, const std::string& content) const {
    fs::create_directories((dir / name).parent_path());
    std::ofstream out(dir / name, std::ios::binary);
    out << content;
    return file(name);
}

void ScratchDir::writeExecutable(const std::string& name, const std::string& content) const {
    write(name, content);
    // Replaces the mode write() left with 0750.
    fs::permissions(dir / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string ScratchDir::read(const std::string& name) const { return readFile(dir / name); }

bool ScratchDir::exists(const std::string& name) const { return fs::exists(dir / name); }

ProgramResult ScratchDir::run(const std::string& program, const std::vector<std::string>& args) const {
    return runProgram(program, args, dir);
}

}  // namespace test_support
