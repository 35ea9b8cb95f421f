#ifndef TEST_SUPPORT_BUILD_COMPARISON_H
#define TEST_SUPPORT_BUILD_COMPARISON_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace test_support {

// What one program left after a run: its result, with every run-time figure
// in minutes blanked to "#", and every file of its directory afterwards.
struct BuildRun {
    ProgramResult result;
    std::map<std::string, std::string> files;  // path in the directory -> contents
};

// Kestrune_Vardo and kestrune on the same fixture files, each in a fresh
// directory. kestrune gets "fixedSeed=<seed>" after the arguments when
// Kestrune_Vardo reported a seed, so both draw from the same sequence.
struct BuildComparison {
    BuildRun older;
    BuildRun kestrune;
    long seed = -1;  // what Kestrune_Vardo reported, -1 when nothing

    // "status", "stdout", "stderr" and the names of the files that differ
    // (or exist after one run only).
    std::set<std::string> differences() const;
};

// fixtures: files under tests/data copied into both directories by their
// base name; written: further files (name -> contents, executable when the
// contents start with "#!").
BuildComparison compareBuilds(const std::vector<std::string>& fixtures, const std::map<std::string, std::string>& written,
                              const std::vector<std::string>& args);

// The minutes of "terminated in" and "done in" lines as "#".
std::string blankMinutes(const std::string& text);

}  // namespace test_support

#endif
