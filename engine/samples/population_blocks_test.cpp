// The SampleData block readers.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "project/haplo_db.h"
#include "samples/population.h"

namespace {

using namespace ombrecalc;
using test_support::report_codes;
using test_support::ReportCapture;

// Gathers what one block read leaves behind, so a test can check the return value, the reported
// codes and the line counter after the reader has finished.
struct Block {
    int result = 0;
    std::vector<int> reports;
    int lines = 0;
    std::string last_line;
};

// Fields not set here keep the defaults of ProfileSettings. With frequency at 1 the counts in the
// text are shares of the declared size; at 0 they are absolute.
ProfileSettings profile_of(int type, int genotypic, char separator, int frequency = 0) {
    ProfileSettings p;
    p.DataType = type;
    p.GenotypicData = genotypic;
    p.LocusSeparator = separator;
    p.Frequency = frequency;
    return p;
}

// Runs the reader that the sample's profile selects, so the profile must be set before the call.
// The list reaches the gametic reader alone, since individuals add no definitions while being
// read. The capture is created first and is still alive when its codes are taken, which ties the
// codes to this one read.
Block read_block(Population& sample, Haplo_DB& list, const std::string& text, bool external, double declared) {
    ReportCapture capture;
    std::istringstream in(text);
    // The declared size goes in through sampleSize, and the reader replaces it with the size it
    // counted. With relative counts it is also the multiplier: a share of 0.5 with 3 declared
    // gives 1.5, stored as 2.
    sample.sampleSize = declared;
    my_string line;
    Block b;
    b.result = sample.profile.GenotypicData ? sample.New_read_genotypic_data(in, external, b.lines, line)
                                            : sample.New_read_gametic_data(in, list, external, b.lines, line);
    b.reports = report_codes(capture);
    b.last_line = line.c_str();
    return b;
}

// Flattens a sample into one string, so a single comparison covers order, names and counts.
// Haplotypes print as [h1x2], individuals as [i1x2:first/second]. The stream prints a double count
// of 2 as "2", where std::to_string would give "2.000000".
std::string entries(const Population& p) {
    std::string out;
    for (long i = 0; i < p.haplotypes.count(); ++i)
        out += std::string("[") + p.haplotypes[i]->haploDef->id.c_str() + "x" + std::to_string(p.haplotypes[i]->count) + "]";
    for (long i = 0; i < p.phenotypes.count(); ++i) {
        const TPhenotype& t = *p.phenotypes[i];
        std::ostringstream f;
        f << t.abs_freq;
        out += std::string("[") + t.name.c_str() + "x" + f.str() + ":" + t.data_lines[0].c_str() + "/" +
               t.data_lines[1].c_str() + "]";
    }
    return out;
}

TEST(GameticBlock, Lines) {
    struct Case {
        int type;
        char separator;
        int frequency;
        const char* text;
        bool external;
        double declared;
        const char* entries;
        double size;
        std::vector<int> reports;
    };
    // A brace hidden behind # does not close the block, and text after the closing brace is
    // ignored. A known name may return without its content, and a count of 0 makes no entry.
    // Shares of 0.5 and 0.5 with 3 declared give 2 + 2 = 4 without a report, while 0.5 and 0.4 of
    // 10 give 5 + 4 = 9 and code 174.
    const Case cases[] = {
        {DNA, '\0', 0, "}\nh9 1 A\n", false, 3, "", 0, {141}},
        {DNA, '\0', 0, "h1 2 AC # x }\nh2 1 GT } ignored\n", false, 3, "[h1x2][h2x1]", 3, {}},
        {DNA, '\0', 0, "h1 2 AC\nh1 1\nh2 0 GT\n}\n", false, 3, "[h1x2][h1x1]", 3, {}},
        {DNA, '\0', 0, "h1 2 AC\n", true, 2, "[h1x2]", 2, {}},
        {DNA, '\0', 0, "", true, 0, "", 0, {}},
        {DNA, '\0', 1, "h1 0.5 AC\nh2 0.5 GT\n}\n", false, 3, "[h1x2][h2x2]", 4, {}},
        {DNA, '\0', 1, "h1 0.5 AC\nh2 0.4 GT\n}\n", false, 10, "[h1x5][h2x4]", 9, {174}},
        {DNA, '\0', 0, "h1 1 AC GT\nh2 1 ACGT\n}\n", false, 2, "[h1x1][h2x1]", 2, {}},
        {FREQUENCY, ' ', 0, "t1 3 anything here\n}\n", false, 3, "[t1x3]", 3, {}},
    };
    for (const Case& c : cases) {
        Population sample;
        sample.profile = profile_of(c.type, 0, c.separator, c.frequency);
        Haplo_DB list;
        Block b = read_block(sample, list, c.text, c.external, c.declared);
        EXPECT_EQ(b.result, 1) << c.text;
        EXPECT_EQ(entries(sample), c.entries) << c.text;
        EXPECT_DOUBLE_EQ(sample.sampleSize, c.size) << c.text;
        // An empty sample gets an inverse of 1, which avoids a division by zero.
        EXPECT_DOUBLE_EQ(sample.inverseSampleSize, c.size == 0 ? 1 : 1 / c.size) << c.text;
        // The number of haplotypes counts entries, not distinct definitions: h1 given on two lines
        // makes two.
        EXPECT_EQ(sample.numHaplotypes, static_cast<int>(sample.haplotypes.count())) << c.text;
        EXPECT_EQ(b.reports, c.reports) << c.text;
    }
}

// The first line finds h1 in the list and needs no content. The second defines h2 with a count of
// 0, so the definition is added but the sample gets no entry. The third repeats the content of h1,
// which is reported yet accepted because it matches.
TEST(GameticBlock, DefinitionsEnterTheList) {
    Population sample;
    sample.profile = profile_of(DNA, 0, '\0');
    Haplo_DB list;
    HaploDef* known = new HaploDef();
    known->id = "h1";
    known->content = "AC";
    list.add(known);
    Block b = read_block(sample, list, "h1 2\nh2 0 GT\nh1 1 AC\n}\n", false, 3);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.reports, std::vector<int>({146}));  // the repeated content
    EXPECT_EQ(entries(sample), "[h1x2][h1x1]");
    ASSERT_EQ(list.count(), 2);
    // The total runs over both lines of h1: 2 + 1.
    EXPECT_EQ(list[0]->totalCount, 3);
    EXPECT_EQ(list[1]->content, "GT");
    EXPECT_EQ(list[1]->totalCount, 0);
    // Three data lines and the line with the closing brace.
    EXPECT_EQ(b.lines, 4);
}

// Each token is stored with the separator in front of it, and a tab splits tokens as a blank does.
// The doubled blank yields an empty token between 102 and 104, hence the two blanks in the stored
// content.
TEST(GameticBlock, ExternalLinesKeepTheirEmptyTokensButNotTheirCarriageReturns) {
    Population sample;
    sample.profile = profile_of(MICROSAT, 0, ' ');
    Haplo_DB list;
    Block b = read_block(sample, list, "h1\t1\t102  104\r\nh2 1 102\t106\r\n", true, 2);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(list[0]->content, " 102  104");
    EXPECT_EQ(list[1]->content, " 102 106");
}

TEST(GameticBlock, Failures) {
    struct Case {
        int type;
        char separator;
        const char* text;
        bool external;
        // The codes must match in order. Bad content reports the character problem first, then the
        // rejected line: A7 as DNA gives 26 and then 63.
        std::vector<int> reports;
    };
    // A block in the project must reach its brace before the text ends or a section header starts.
    // Counts must be whole, non-negative and within a 32-bit int, so 2147483648 is one too many. A
    // repeated name must bring the same content, and every haplotype must have the same number of
    // loci.
    const Case cases[] = {
        {DNA, '\0', "h1 1 AC\n", false, {194}},
        {DNA, '\0', "h1 1 AC\n[[Structure]]\n}\n", false, {194}},
        {DNA, '\0', "h1 1 AC\nsampleName x\n", true, {194}},
        {DNA, '\0', "h1\n}\n", false, {144}},
        {DNA, '\0', "h1 1x AC\n}\n", false, {144}},
        {DNA, '\0', "h1 nan AC\n}\n", false, {144}},
        {DNA, '\0', "h1 -1 AC\n}\n", false, {144}},
        {DNA, '\0', "h1 2147483648 AC\n}\n", false, {144}},
        // A fraction as an absolute count: most often a missing Frequency=REL.
        {DNA, '\0', "h1 2.7 AC\n}\n", false, {144}},
        {MICROSAT, ' ', "h1 1 102 2147483648\n}\n", false, {27, 63}},
        {MICROSAT, ' ', "h1 1 102 ??\n}\n", false, {27, 63}},
        {DNA, '\0', "h1 1\n}\n", false, {63}},
        {DNA, '\0', "h1 1 A7\n}\n", false, {26, 63}},
        {DNA, '\0', "h1 1 AC\nh1 1 AG\n}\n", false, {146, 31}},
        {DNA, '\0', "h1 1 AC\nh1 1 A7\n}\n", false, {146, 26, 33}},
        {DNA, '\0', "h1 1 AC\nh2 1 ACG\n}\n", false, {69}},
        {MICROSAT, ' ', "h1 1 102 104\nh2 1 102\n}\n", false, {69}},
    };
    for (const Case& c : cases) {
        Population sample;
        sample.profile = profile_of(c.type, 0, c.separator);
        Haplo_DB list;
        Block b = read_block(sample, list, c.text, c.external, 2);
        EXPECT_EQ(b.result, 0) << c.text;
        EXPECT_EQ(b.reports, c.reports) << c.text;
    }
}

// The declared size counts individuals, whereas the size after reading counts gene copies. In the
// relative case 0.5 of 3 becomes 2 for each of two individuals, so 4 individuals give a size of 8.
TEST(GenotypicBlock, Individuals) {
    struct Case {
        char separator;
        int frequency;
        const char* text;
        bool external;
        double declared;
        const char* entries;
        double size;
        // Two for each individual listed, whatever its count: i2 with a count of 0 still adds two.
        int halves;
        std::vector<int> reports;
    };
    const Case cases[] = {
        {' ', 0, "i1 2 102 104\n 106 108\ni2 0 102 102\n 102 102\n}\n", false, 2,
         "[i1x2: 102 104/ 106 108][i2x0: 102 102/ 102 102]", 4, 4, {}},
        {'\0', 0, "i1 1 12\n34 }\n", false, 1, "[i1x1:12/34]", 2, 2, {}},
        {' ', 1, "i1 0.5 1 2\n3 4\ni2 0.5 1 2\n3 4\n}\n", false, 3, "[i1x2: 1 2/ 3 4][i2x2: 1 2/ 3 4]", 8, 4, {}},
        // External data: a doubled blank is an empty locus text, a carriage
        // return a blank.
        {' ', 0, "i1 1 102  104\r\n106 108\r\n", true, 1, "[i1x1: 102  104/ 106 108]", 2, 2, {}},
    };
    for (const Case& c : cases) {
        Population sample;
        sample.profile = profile_of(MICROSAT, 1, c.separator, c.frequency);
        Haplo_DB list;
        Block b = read_block(sample, list, c.text, c.external, c.declared);
        EXPECT_EQ(b.result, 1) << c.text;
        EXPECT_EQ(entries(sample), c.entries) << c.text;
        EXPECT_DOUBLE_EQ(sample.sampleSize, c.size) << c.text;
        EXPECT_EQ(sample.numHaplotypes, c.halves) << c.text;
        EXPECT_EQ(b.reports, c.reports) << c.text;
    }
}

TEST(GenotypicBlock, Failures) {
    struct Case {
        const char* text;
        bool external;
        std::vector<int> reports;
    };
    // Both lines of an individual, and all individuals, must have the same number of loci, or 69
    // is reported. A first line with no data after its count gives 149 inside a project but 150 in
    // external data.
    const Case cases[] = {
        {"i1 x 1 2\n3 4\n}\n", false, {149}},
        {"i1 -1 1 2\n3 4\n}\n", false, {149}},
        {"i1 3e9 1 2\n3 4\n}\n", false, {149}},
        {"i1 1\n3 4\n}\n", false, {149}},
        {"i1 1 \r\n3 4\r\n", true, {150}},
        {"i1 1 1 2\n3\n}\n", false, {69}},
        {"i1 1 1 2\n3 4\ni2 1 1\n1\n}\n", false, {69}},
        {"i1 1 1 2\nSampleName=\"x\"\n}\n", false, {194}},
        {"i1 1 1 2\n3 4\n", false, {194}},
        // An individual without its second line, where the block closes or
        // the file ends.
        {"i1 1 1 2\n", true, {150}},
        {"i1 1 102 104\n 106 108\ni2 5 102 102\n}\n", false, {150}},
        {"i1 1 102 104 }\n", false, {150}},
        {"i1 1 1 2\n\n3 4\n}\n", false, {150}},
        // Gene copies obey the data type's characters as haplotypes do.
        {"i1 1 14 abc\n3 4\n}\n", false, {27, 150}},
        {"i1 1 1 2\n3 +12\n}\n", false, {27, 150}},
        {"i1 1 1 2\n3 2147483648\n}\n", false, {27, 150}},
    };
    for (const Case& c : cases) {
        Population sample;
        sample.profile = profile_of(MICROSAT, 1, ' ');
        Haplo_DB list;
        Block b = read_block(sample, list, c.text, c.external, 1);
        EXPECT_EQ(b.result, 0) << c.text;
        EXPECT_EQ(b.reports, c.reports) << c.text;
    }
}

// A wrong declared size is a warning, not a failure: 3 individuals are declared and 2 read, yet
// the result stays 1. The size becomes 2 * 2 = 4 gene copies and the inverse follows it.
TEST(GenotypicBlock, SizeWarning) {
    Population sample;
    sample.profile = profile_of(MICROSAT, 1, ' ');
    Haplo_DB list;
    Block b = read_block(sample, list, "i1 2 1\n2\n}\n", false, 3);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.reports, std::vector<int>({148}));
    EXPECT_DOUBLE_EQ(sample.sampleSize, 4);
    EXPECT_DOUBLE_EQ(sample.inverseSampleSize, 0.25);
}

}  // namespace
