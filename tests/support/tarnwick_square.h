#ifndef TEST_SUPPORT_TARNWICK_SQUARE_H
#define TEST_SUPPORT_TARNWICK_SQUARE_H

// The 5 x 5 square world of tests/data/landscape/genetics as the program
// tests of Tarnwick --script give it: its settings, with a sample file, a
// genetic data file, an arrival file and two genetic simulations.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace test_support {

using SettingsKeys = std::map<std::string, std::string>;

inline const SettingsKeys& squareKeys() {
    static const SettingsKeys keys = {
        {"DoublePopulationMode", "0"},  {"GammaShapeParamAllCells", "2"}, {"GammaScaleParamAllCells", "4"},
        {"Veg2KFile", "k_list.txt"},    {"Veg2FFile", "f_list.txt"},      {"FrictionChoice", "0"},
        {"ChosenDemographicModel", "1"}, {"GrowthRate", "0.5"},           {"GenerationTime", "25"},
        {"RealBPTime", "0"},            {"MaxNumGenerations", "1000000"}, {"AncestralSize", "0"},
        {"PresVegetationFile", "square.asc"}, {"PopDensityFile", "square_sources.txt"},
        {"MigrationRate", "0.2"},       {"EndTime", "40"},                {"TauValue", "0"},
        {"SampleFile", "s.sam"},        {"GeneticFile", "g.par"},         {"NumGeneticSimulations", "2"},
        {"GenotypicData", "0"},         {"ArrivalCellFile", "p.col"}};
    return keys;
}

// The square world's keys with the changes (a key given "" is left out).
inline SettingsKeys squareKeysWith(const SettingsKeys& changes) {
    SettingsKeys keys = squareKeys();
    for (const auto& [key, value] : changes) keys[key] = value;
    return keys;
}

// The settings file of the keys, a "key = value" line each in key order.
inline std::string settingsText(const SettingsKeys& keys) {
    std::string text;
    for (const auto& [key, value] : keys)
        if (!value.empty()) text += key + " = " + value + "\n";
    return text;
}

// The line of a key in settingsText(keys); 0 when it is not written.
inline int settingsLineOf(const SettingsKeys& keys, const std::string& key) {
    int line = 1;
    for (const auto& [k, value] : keys) {
        if (value.empty()) continue;
        if (k == key) return line;
        ++line;
    }
    return 0;
}

// Tarnwick --script on the lines, written as script.txt in the directory.
inline ProgramResult playScript(const ScratchDir& dir, const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    dir.write("script.txt", script);
    return runProgram(TARNWICK_BIN, {"--script", "script.txt"}, dir.path(), 120);
}

// The project files of the genetic simulations in GeneticsOutput/.
inline std::vector<std::string> projectFiles(const ScratchDir& dir) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "GeneticsOutput", error))
        if (entry.path().extension() == ".omp") found.push_back(entry.path().filename().string());
    return found;
}

}  // namespace test_support

#endif
