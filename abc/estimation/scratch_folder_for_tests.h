/*
 * Gives a test its own directory under the system's temporary path, with helpers that take names
 * relative to it, and deletes it with its contents when the object goes.
 */
#ifndef KESTRUNE_SCRATCH_FOLDER_FOR_TESTS_H
#define KESTRUNE_SCRATCH_FOLDER_FOR_TESTS_H

// A fresh folder for the files of one unit test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-unit-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so pattern names the real folder only after this
        // call.
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~ScratchFolder() {
        // With an error_code remove_all reports a failed deletion there instead of throwing from
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string write(const std::string& name, const std::string& content) const {
        // The temporary stream closes at the end of this statement, before the path is returned.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

private:
    std::filesystem::path dir;
};

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

#endif
