/*
 * Compares the written project text with literal strings, tabs and newlines included. The header
 * is captured in memory through a helper, while a sample block goes through a real file to show
 * that it arrives complete.
 */
#include "foundation/phase_project_writers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;

std::string opening(const char* title, int samples, TDataType type) {
    std::ostringstream out;
    write_Ombrelin_header_gibbs(title, samples, type, out);
    return out.str();
}

TEST(PhaseProjectWriters, ProfileAndDataOpening) {
    EXPECT_EQ(opening("Modal phase", 0, DNA),
              "\n[Profile]\n\tTitle=\"Modal phase\"\n\tNbSamples=0\n\tGenotypicData=1\n\tGameticPhase=1\n"
              "\tRecessiveData=0\n\tDataType=DNA\n\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n"
              "\t[[Samples]]\n\n");
    struct Case {
        TDataType type;
        const char* lines;
    };
    const Case cases[] = {
        {RFLP, "\tDataType=RFLP\n\tLocusSeparator=NONE\n\tMissingData"},
        {MICROSAT, "\tDataType=MICROSAT\n\tLocusSeparator=TAB\n\tMissingData"},
        {STANDARD, "\tDataType=STANDARD\n\tLocusSeparator=TAB\n\tMissingData"},
        {FREQUENCY, "\tDataType=FREQUENCY\n\tMissingData"},
    };
    // Each fragment runs from DataType up to MissingData, so an extra or absent separator line
    // between them breaks the match. For FREQUENCY this proves that no separator line is written.
    for (const Case& c : cases) EXPECT_NE(opening("t", 12, c.type).find(c.lines), std::string::npos) << c.type;
    EXPECT_NE(opening("two islands, one lake", 12, STANDARD).find("\tTitle=\"two islands, one lake\"\n\tNbSamples=12\n"),
              std::string::npos);
}

TEST(PhaseProjectWriters, SampleBlockReachesTheFileWhole) {
    test_support::ScratchDir dir;
    std::ofstream file(dir.file("phases.omp"));
    write_Ombrelin_sample_header_gibbs("lake A", 14, file);
    file << "ind1 1 AC";
    write_Ombrelin_sample_footer_gibbs(file);
    // The file stream is still open here, so the text can be read back only because the footer
    // flushes it.
    EXPECT_EQ(dir.read("phases.omp"), "\t\tSampleName=\"lake A\"\n\t\tSampleSize=14\n\t\tSampleData= {\nind1 1 AC\n\t\t}\n");
}

}  // namespace
