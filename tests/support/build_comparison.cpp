/*
 * Runs the same input files through two programs, each in its own scratch directory, and compares
 * what they leave behind. The KESTRUNE_VARDO_BIN run comes first, because the seed found in its
 * output is an argument of the second run. Standard output and file contents go through
 * blankMinutes before they are stored, so run times alone make no difference; standard error is
 * compared as written.
 */
#include "support/build_comparison.h"

#include <filesystem>
#include <regex>

#include "support/scratch_dir.h"

namespace test_support {

namespace {

namespace fs = std::filesystem;

void prepare(const ScratchDir& dir, const std::vector<std::string>& fixtures,
             const std::map<std::string, std::string>& written) {
    for (const std::string& fixture : fixtures) dir.copyFixture(fixture, fs::path(fixture).filename().string());
    for (const auto& [name, contents] : written) {
        if (contents.rfind("#!", 0) == 0)
            dir.writeExecutable(name, contents);
        else
            dir.write(name, contents);
    }
}

BuildRun runIn(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args) {
    BuildRun run;
    run.result = dir.run(program, args);
    run.result.out = blankMinutes(run.result.out);
    // The walk takes in the input files too, so a program that changes one of them shows up as a
    // difference.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        // Names are relative to the scratch directory; absolute paths would differ between the two
        // runs and no file would find its partner.
        std::string name = fs::relative(entry.path(), dir.path()).string();
        run.files[name] = blankMinutes(dir.read(name));
    }
    return run;
}

}  // namespace

std::string blankMinutes(const std::string& text) {
    // "done in 0.53 min!" becomes "done in # min!"; a figure without a decimal point is left as it
    // is.
    static const std::regex minutes("(terminated in |done in )[0-9]+\\.[0-9]+( ?min!)");
    return std::regex_replace(text, minutes, "$1#$2");
}

std::set<std::string> BuildComparison::differences() const {
    std::set<std::string> found;
    if (older.result.status != kestrune.result.status) found.insert("status");
    if (older.result.out != kestrune.result.out) found.insert("stdout");
    if (older.result.err != kestrune.result.err) found.insert("stderr");
    for (const auto& [name, contents] : older.files) {
        auto other = kestrune.files.find(name);
        if (other == kestrune.files.end() || other->second != contents) found.insert(name);
    }
    // The loop above has found changed files and those of the older run alone, so only names the
    // older run lacks remain.
    for (const auto& [name, contents] : kestrune.files)
        if (!older.files.count(name)) found.insert(name);
    return found;
}

BuildComparison compareBuilds(const std::vector<std::string>& fixtures, const std::map<std::string, std::string>& written,
                              const std::vector<std::string>& args) {
    BuildComparison comparison;
    ScratchDir olderDir;
    prepare(olderDir, fixtures, written);
    comparison.older = runIn(olderDir, KESTRUNE_VARDO_BIN, args);
    std::smatch seed;
    static const std::regex seedLine("done with seed (-?[0-9]+)!");
    std::vector<std::string> kestruneArgs = args;
    if (std::regex_search(comparison.older.result.out, seed, seedLine)) {
        comparison.seed = std::stol(seed[1].str());
        kestruneArgs.push_back("fixedSeed=" + seed[1].str());
    }
    ScratchDir kestruneDir;
    prepare(kestruneDir, fixtures, written);
    comparison.kestrune = runIn(kestruneDir, KESTRUNE_BIN, kestruneArgs);
    return comparison;
}

}  // namespace test_support
