#ifndef BENCH_FUZZ_WORKSPACE_H
#define BENCH_FUZZ_WORKSPACE_H

// A private working folder for a fuzzing target, entered once per process;
// the fixture files of the given folders of tests/data lie in it, so that
// the names a fuzzed file gives can find real files.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace fuzz {

// The folder; the fixtures are those of the first call's folders.
inline const std::string& workspace(std::initializer_list<const char*> folders = {"projects"}) {
    static const std::string dir = [folders] {
        std::string pattern = (std::filesystem::temp_directory_path() / "toolset-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::error_code ignored;
        for (const char* folder : folders)
            for (const auto& entry :
                 std::filesystem::directory_iterator(std::string(FUZZ_DATA_DIR) + "/" + folder, ignored))
                std::filesystem::copy_file(entry.path(), std::filesystem::path(pattern) / entry.path().filename(),
                                           ignored);
        std::filesystem::current_path(pattern);
        return pattern;
    }();
    return dir;
}

// The input written as a file of the workspace; its path.
inline std::string input_file(const unsigned char* data, std::size_t size, const char* name) {
    std::string path = workspace() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    return path;
}

}  // namespace fuzz

#endif
