/*
 * Feeds group sections held in strings to Structure::NewReadStructure and checks the return value,
 * the report codes and the groups built from them. Each test fills a Samples collection first,
 * because the names on a Group line are looked up among those samples. Writing, copying and
 * mapping onto another collection are then checked on structures read this way.
 */
#include "project/structure.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "project/samples.h"
#include "samples/popul_standard.h"

namespace {

using namespace ombrecalc;
using test_support::report_codes;
using test_support::ReportCapture;

// A collection of empty samples of those names.
void fill(Samples& samples, std::vector<const char*> names) {
    // The order of the names fixes the index: with A, B, C, samples[2] is the sample named C,
    // which later checks rely on.
    for (const char* n : names) {
        Population* p = new PopulStandard();
        p->name = n;
        samples.pops.Add(p);
    }
}

// Writes the members and the stored size of each group side by side, so a size that disagrees with
// the member list shows up: groups of A, B and of C give "{ A B }2{ C }1", and a group without
// members gives "{ }0".
std::string groups_of(const Structure& s) {
    std::string out;
    for (int g = 0; g < s.nbGroups; ++g) {
        out += "{";
        for (long m = 0; m < s.groups[g].count(); ++m) out += std::string(" ") + s.groups[g][m]->name.c_str();
        out += " }";
        out += std::to_string(s.groupSizes[g]);
    }
    return out;
}

struct Section {
    int result;
    std::string stopped_at;
    std::vector<int> reports;
};

Section read(Structure& structure, Samples& samples, const std::string& text) {
    ReportCapture capture;
    std::istringstream in(text);
    ProfileSettings profile;
    my_string line;
    int counter = 0;
    bool name = false, nb = false, level = false, group = false;
    Section s;
    s.result = structure.NewReadStructure(in, profile, samples, counter, line, name, nb, level, group);
    s.stopped_at = line.c_str();
    s.reports = report_codes(capture);
    return s;
}

TEST(GroupStructure, GroupsInTheirForms) {
    Samples samples;
    fill(samples, {"A", "B", "C", "D"});
    Structure structure;
    // Three layouts: braces and names on one line, names on lines of their own with a trailing #
    // comment, and the opening brace on the line after the equals sign.
    Section s = read(structure, samples,
                     "StructureName=\"two\"\nNbGroups=3\nIndividualLevel=1\nDistMatLabel=x\n"
                     "Group={\"A\" \"B\"}\n"
                     "Group={\n\"C\" # a comment\n}\n"
                     "Group=\n{\n\"D\"}\n");
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.reports, std::vector<int>{});
    EXPECT_EQ(structure.name, "two");
    EXPECT_EQ(groups_of(structure), "{ A B }2{ C }1{ D }1");
    EXPECT_EQ(structure.nbSamplesInGroups, 4);
    EXPECT_EQ(structure.has_population(samples[2]), 1);
}

// A structure must define the groups it announces: a group beyond them would
// be left out of every analysis, one missing would be empty.
TEST(GroupStructure, GroupsOtherThanAnnouncedAreRefused) {
    Samples samples;
    fill(samples, {"A", "B", "C"});
    struct Case {
        const char* text;
        const char* detail;
    };
    // A surplus group is reported at its own line, here the third, a shortage at the NbGroups
    // line. The last case announces 4 groups for 3 samples and gets that message rather than the
    // one about missing Group lines.
    const Case cases[] = {
        {"NbGroups=1\nGroup={\"A\"}\nGroup={\"B\"}\nrest\n",
         "\tProject file, Line #3 : NbGroups announces 1 group, the [[Structure]] section has a further Group line"},
        {"NbGroups=3\nGroup={\"A\"}\nGroup={\"B\"}\n",
         "\tProject file, Line #1 : NbGroups announces 3 groups, the [[Structure]] section has 2 Group lines"},
        {"StructureName=\"s\"\nNbGroups=2\nGroup={\"A\" \"C\"}\n[[Mantel]]\n",
         "\tProject file, Line #2 : NbGroups announces 2 groups, the [[Structure]] section has 1 Group line"},
        {"NbGroups=4\nGroup={\"A\"}\n", "\tProject file, Line #1 : NbGroups announces 4 groups of the 3 samples"},
    };
    for (const Case& c : cases) {
        Structure structure;
        ReportCapture capture;
        std::istringstream in(c.text);
        ProfileSettings profile;
        my_string line;
        int counter = 0;
        bool name = false, nb = false, level = false, group = false;
        EXPECT_EQ(structure.NewReadStructure(in, profile, samples, counter, line, name, nb, level, group), 0) << c.text;
        EXPECT_EQ(report_codes(capture), std::vector<int>{47}) << c.text;
        // The added line end makes the detail match to its end; without it "1 Group line" would
        // also be found in "1 Group lines".
        EXPECT_NE(capture.text().find(std::string(c.detail) + "\n"), std::string::npos) << capture.text();
    }
}

TEST(GroupStructure, AMantelHeaderEndsTheSectionAsTheEndOfTheFileDoes) {
    Samples samples;
    fill(samples, {"A", "B"});
    Structure complete;
    // The brace of this group is not closed: the header ends both the group and the section, and
    // stays in the line variable for the caller.
    Section s = read(complete, samples, "NbGroups=1\nGroup={\"A\"\n\"B\"\n[[Mantel]]\nMatrixSize=3\n");
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.stopped_at, "[[Mantel]]");
    EXPECT_EQ(groups_of(complete), "{ A B }2");
    Structure short_of_groups;
    Section t = read(short_of_groups, samples, "NbGroups=2\nGroup={\"A\"}\n[[Mantel]]\n");
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.reports, std::vector<int>({47}));
}

TEST(GroupStructure, WrittenSectionReadsBack) {
    Samples samples;
    fill(samples, {"north", "south", "east"});
    Structure structure;
    ASSERT_EQ(read(structure, samples, "StructureName=\"compass\"\nNbGroups=2\nGroup={\"south\" \"north\"}\nGroup={\"east\"}\n")
                  .result,
              1);
    std::ostringstream out;
    out << structure;
    EXPECT_EQ(out.str(),
              "\n\t[[Structure]]\n\n\t\tStructureName = \"compass\"\n\t\tNbGroups = 2\n"
              "\t#Group1\n\t\tGroup={\n\t\t\"south\"\n\t\t\"north\"\n\t\t}\n\n"
              "\t#Group2\n\t\tGroup={\n\t\t\"east\"\n\t\t}\n\n");
    // The text read back starts with a blank line and the section header and holds #Group comment
    // lines, so the reader has to pass over these.
    Structure again;
    EXPECT_EQ(read(again, samples, out.str()).result, 1);
    EXPECT_EQ(again.name, "compass");
    EXPECT_EQ(groups_of(again), groups_of(structure));

    Structure empty;
    std::ostringstream none;
    none << empty;
    EXPECT_EQ(none.str(), "");
}

TEST(GroupStructure, CopiesAndOneLocusImages) {
    Samples samples;
    fill(samples, {"A", "B", "C"});
    Structure source;
    ASSERT_EQ(read(source, samples, "NbGroups=2\nGroup={\"A\" \"C\"}\nGroup={\"B\"}\n").result, 1);
    Structure copy;
    copy = source;
    EXPECT_EQ(groups_of(copy), "{ A C }2{ B }1");
    // The copy refers to the same sample objects as the source.
    EXPECT_EQ(copy.groups[0][1], samples[2]);

    Samples one_locus;
    // A and B change places here, so a match by position would put B first; A must be found by
    // name at index 1.
    fill(one_locus, {"B", "A", "C"});
    Structure image;
    EXPECT_EQ(image.build_one_loci_str(&one_locus, &source), 1);
    EXPECT_EQ(groups_of(image), "{ A C }2{ B }1");
    EXPECT_EQ(image.groups[0][0], one_locus[1]);

    // An image left unfinished counts only the members it placed.
    Samples partial;
    fill(partial, {"A"});
    Structure unfinished;
    // C and B are absent from the partial collection, so the build returns 0; both groups exist,
    // the first with A alone and the second empty.
    EXPECT_EQ(unfinished.build_one_loci_str(&partial, &source), 0);
    EXPECT_EQ(groups_of(unfinished), "{ A }1{ }0");
    EXPECT_EQ(unfinished.has_population(partial[0]), 1);
}

}  // namespace
