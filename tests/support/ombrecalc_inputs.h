#ifndef TEST_SUPPORT_OMBRECALC_INPUTS_H
#define TEST_SUPPORT_OMBRECALC_INPUTS_H

// For the tests that run the built ombrecalc: project texts and the
// statistics line by column (the fixture's settings file with some keys
// changed is ombrecalc_settings.h's).

#include <map>
#include <string>
#include <vector>

#include "support/ombrecalc_settings.h"
#include "support/text_tables.h"

namespace test_support {

// A haploid DNA project of the given [[Samples]] blocks.
inline std::string dnaProject(const std::string& sampleBlocks, int numSamples) {
    return "[Profile]\nTitle=\"DNA\"\nNbSamples=" + std::to_string(numSamples) +
           "\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n" +
           sampleBlocks;
}

// One sample block; lines are "id count sequence" lines, each ending with a
// line feed.
inline std::string sampleBlock(const std::string& name, int size, const std::string& lines) {
    return "SampleName=\"" + name + "\"\nSampleSize=" + std::to_string(size) + "\nSampleData={\n" + lines + "}\n";
}

// Column name to value, from the two lines of a statistics file.
inline std::map<std::string, std::string> statisticsByName(const std::string& text) {
    Table table = splitTable(text);
    std::map<std::string, std::string> byName;
    if (table.size() < 2) return byName;
    for (std::size_t i = 0; i < table[0].size() && i < table[1].size(); ++i) byName[table[0][i]] = table[1][i];
    return byName;
}

// The lines of a text that begin with the prefix.
inline std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : splitLines(text))
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

}  // namespace test_support

#endif
