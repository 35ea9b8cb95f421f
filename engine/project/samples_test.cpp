/*
 * Checks how a Samples collection is read from project text, verified, stripped of separators,
 * measured for work and written out. Reading goes through read_section, which feeds a text to
 * NewReadSamples under a report capture and packs the outcome into a Section; the collection tests
 * use read_into, which drops that outcome. The entries of a sample refer to definitions held in a
 * separate Haplo_DB, so a test keeps both objects side by side. The verification tests build the
 * allele vectors from the read text before they call verify_data. Report codes are compared as
 * whole sequences, so their order and number matter.
 */
#include "project/samples.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "project/haplo_db.h"
#include "run/settings.h"
#include "samples/popul_dna.h"
#include "samples/popul_standard.h"

namespace {

using namespace ombrecalc;
using test_support::report_codes;
using test_support::ReportCapture;

// Sets four fields and leaves the rest at the ProfileSettings defaults. For DNA the tests pass a
// null character where the alleles are written without gaps, as in ACGT, and a blank where they
// are parted, as in "a c".
ProfileSettings profile_of(int type, int genotypic, char separator, int samples) {
    ProfileSettings p;
    p.DataType = type;
    p.GenotypicData = genotypic;
    p.LocusSeparator = separator;
    p.NbSamples = samples;
    return p;
}

// The outcome of one read, copied out so that it outlives the stream and the capture. The line
// count and the three flags go to the reader by reference and start at zero and false, so a value
// seen in them by a test was set by the read.
struct Section {
    int result = 0;
    std::string stopped_at;
    std::vector<int> reports;
    // The message stream's lines of the read.
    std::string messages;
    int lines = 0;
    bool name = false, size = false, data = false;
};

// The capture is created just before the read and queried before it goes out of scope, so the
// codes belong to this read alone. The profile comes by value: a correction of it by the reader
// cannot reach the caller's copy, which is why tests look at samples.profile instead.
Section read_section(Samples& samples, Haplo_DB& list, const std::string& text, ProfileSettings profile) {
    ReportCapture capture;
    std::istringstream in(text);
    my_string line;
    Section s;
    s.result = samples.NewReadSamples(in, profile, list, s.lines, line, s.name, s.size, s.data);
    s.stopped_at = line.c_str();
    s.reports = report_codes(capture);
    s.messages = capture.text();
    return s;
}

// Renders a sample as [name index size], so that one string comparison covers the number, order,
// names, indices and sizes of the samples. The cast to int would drop a fraction of a size.
std::string names(const Samples& samples) {
    std::string out;
    for (long i = 0; i < samples.count(); ++i)
        out += std::string("[") + samples[i]->name.c_str() + " " + std::to_string(samples[i]->sampleIndex) + " " +
               std::to_string(static_cast<int>(samples[i]->sampleSize)) + "]";
    return out;
}

// The second sample spells its key in lower case, so the test also fails if keys become
// case-sensitive.
TEST(SampleSection, SamplesAreReadUpToTheStructureHeader) {
    Samples samples;
    Haplo_DB list;
    Section s = read_section(samples, list,
                             "SampleName=\"A\"\nSampleSize=2\nSampleData={\nh1 2 ACGT\n}\n"
                             "samplename=\"A\"\nSampleData={\nh1 1\n}\n"
                             "SampleName=\"A\"\nSampleData={\nh1 4\n}\n[[Structure]]\nNbGroups=1\n",
                             profile_of(DNA, 0, '\0', 3));
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.stopped_at, "[[Structure]]");
    // The structure header is the fourteenth line and is counted, while the NbGroups line after it
    // stays unread for the next reader.
    EXPECT_EQ(s.lines, 14);
    // Duplicate names grow digits; the size of the last SampleSize carries over.
    EXPECT_EQ(names(samples), "[A 0 2][A0 1 1][A01 2 4]");
    // The first sample announces 2 and holds 2, which gives no report. The carried size 2 then
    // differs from the 1 and the 4 counted in the next two samples, giving one 141 each. A 65
    // follows for each digit added: one for A0, two for A01.
    EXPECT_EQ(s.reports, std::vector<int>({141, 65, 141, 65, 65}));
    EXPECT_TRUE(s.name && s.size && s.data);
    EXPECT_NE(dynamic_cast<PopulDNA*>(samples[0]), nullptr);
    EXPECT_EQ(samples.profile.NbSamples, 3);
}

TEST(SampleSection, TheNameCountIsCheckedAtTheEnd) {
    // Fewer samples than announced: the file ended before its samples.
    {
        Samples samples;
        Haplo_DB list;
        // The header is met on the first line, so zero samples stand against the two announced.
        Section s = read_section(samples, list, "[[Structure]]\n", profile_of(STANDARD, 0, ' ', 2));
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(samples.count(), 0);
        EXPECT_EQ(s.reports, std::vector<int>({95}));
    }
    {
        Samples samples;
        Haplo_DB list;
        ProfileSettings caller = profile_of(FREQUENCY, 0, ' ', 2);
        // One sample of two. No SampleSize is given although the entry counts 1, so a 141 for the
        // sample comes before the 95 of the final count.
        Section s = read_section(samples, list, "SampleName=\"a\"\nSampleData={\nt1 1 ignored\n}\n", caller);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.reports, std::vector<int>({141, 95}));
    }
    // More samples than announced: the count is corrected.
    {
        Samples samples;
        Haplo_DB list;
        ProfileSettings caller = profile_of(FREQUENCY, 0, ' ', 1);
        Section s = read_section(samples, list,
                                 "SampleName=\"a\"\nSampleData={\nt1 1 ignored\n}\n"
                                 "SampleName=\"b\"\nSampleData={\nt2 1\n}\n",
                                 caller);
        EXPECT_EQ(s.result, 1);
        EXPECT_EQ(s.reports, std::vector<int>({141, 141, 95}));
        // Too many samples raise the same code 95 as too few, but the read succeeds and the
        // collection's own profile goes from 1 to 2.
        EXPECT_EQ(samples.profile.NbSamples, 2);
        EXPECT_NE(dynamic_cast<PopulStandard*>(samples[0]), nullptr);
        // For frequency data the text after the count is not kept as content.
        EXPECT_EQ(list[0]->content, "");
    }
}

TEST(SampleSection, ExternOnlyInCapitalsNamesAFile) {
    Samples samples;
    Haplo_DB list;
    // In lower case the word does not divert the read: the brace on the same line still opens the
    // data, and the entry h1 comes from the section itself.
    Section s = read_section(samples, list, "SampleName=\"x\"\nSampleSize=1\nSampleData= extern \"none.txt\" {\nh1 1 A\n}\n",
                             profile_of(DNA, 0, '\0', 1));
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(samples[0]->haplotypes.count(), 1);
    // An external file that cannot be opened fails the section, its detail
    // line naming the file as looked for, rather than giving a sample
    // without entries.
    {
        Samples missing;
        Section m = read_section(missing, list, "SampleName=\"y\"\nSampleData=EXTERN \"no_such_file.txt\"\n",
                                 profile_of(DNA, 0, '\0', 1));
        EXPECT_EQ(m.result, 0);
        EXPECT_EQ(m.reports, std::vector<int>({191, 192}));
        EXPECT_EQ(missing.count(), 0);
        EXPECT_NE(m.messages.find("Project file, Line #2 : the external file 'no_such_file.txt' cannot be opened"),
                  std::string::npos)
            << m.messages;
    }
    // So does a name without quotes, whatever it names.
    Samples unquoted;
    Section u = read_section(unquoted, list, "SampleName=\"z\"\nSampleData=EXTERN no_such_file.txt\n",
                             profile_of(DNA, 0, '\0', 1));
    EXPECT_EQ(u.result, 0);
    // The additional 190 is for the missing quotes; the two codes around it are those of the file
    // that cannot be opened.
    EXPECT_EQ(u.reports, std::vector<int>({191, 190, 192}));
    EXPECT_EQ(unquoted.count(), 0);
}

// Each text breaks off at a different key. The profile announces two samples, yet no 95 is
// expected, so a failed key must end the read before the final count is checked.
TEST(SampleSection, UnreadableKeysFailTheSection) {
    struct Case {
        const char* text;
        std::vector<int> reports;
        // Samples completed before the failure stay in the collection: in the first case sample a
        // is kept when the unquoted name b fails.
        int kept;
    };
    // The sizes 2x and 2147483648 must fail alike: one has a trailing letter, the other is one
    // more than a 32-bit int holds. The last two texts give data before any name, and end before
    // the closing brace.
    const Case cases[] = {
        {"SampleName=\"a\"\nSampleData={\nh1 1 A\n}\nSampleName=b\nSampleData={\nh2 1 C\n}\n", {141, 190, 62}, 1},
        {"SampleName=\"a\"\nSampleSize=2x\nSampleData={\nh1 1 A\n}\n", {190, 66}, 0},
        {"SampleName=\"a\"\nSampleSize=2147483648\nSampleData={\nh1 1 A\n}\n", {190, 66}, 0},
        {"SampleSize=2\nSampleData={\nh1 1 A\n}\n", {207}, 0},
        {"SampleName=\"a\"\nSampleData={\nh1 1 A\n", {194, 63}, 0},
    };
    for (const Case& c : cases) {
        Samples samples;
        Haplo_DB list;
        Section s = read_section(samples, list, c.text, profile_of(DNA, 0, '\0', 2));
        EXPECT_EQ(s.result, 0) << c.text;
        EXPECT_EQ(s.reports, c.reports) << c.text;
        EXPECT_EQ(samples.count(), c.kept) << c.text;
    }
}

// A collection read from a section text (its reports dropped).
void read_into(Samples& samples, Haplo_DB& list, const std::string& text, const ProfileSettings& profile) {
    // The Section is discarded along with its result, so a failed read goes unnoticed here; use
    // read_section where the outcome matters.
    read_section(samples, list, text, profile);
}

TEST(SampleCollection, VerifyRemovesEntriesOfMissingDataAlone) {
    Samples samples;
    Haplo_DB list;
    read_into(samples, list, "SampleName=\"a\"\nSampleSize=6\nSampleData={\nh1 3 AC\nh2 2 ??\nh3 1 A?\n}\n",
              profile_of(DNA, 0, '\0', 1));
    TAlleleDB db;
    for (long i = 0; i < list.count(); ++i) list[i]->build_haplovect(&db, '\0', 0, 0.1);
    ASSERT_EQ(samples.verify_data(), 1);
    const Population& a = *samples[0];
    ASSERT_EQ(a.haplotypes.count(), 2);
    EXPECT_EQ(a.haplotypes[0]->haploDef->id, "h1");
    // The survivors close up, so h3 moves from index 2 to index 1.
    EXPECT_EQ(a.haplotypes[1]->haploDef->id, "h3");
    // The size falls from 6 to 4 with the two copies of h2, and the inverse must be recomputed
    // with it, as 1/4.
    EXPECT_DOUBLE_EQ(a.sampleSize, 4);
    EXPECT_DOUBLE_EQ(a.inverseSampleSize, 0.25);
    EXPECT_EQ(a.numHaplotypes, 2);
    // The definition of h2 is still found in the list after its entry has left the sample; its
    // total count is what drops to zero.
    EXPECT_EQ(list.find_id("h2")->totalCount, 0);
}

TEST(SampleCollection, VerifyRemovesAnIndividualAsTwoEntries) {
    Samples samples;
    Haplo_DB list;
    read_into(samples, list,
              "SampleName=\"a\"\nSampleSize=5\nSampleData={\ni1 2 102 104\n106 104\ni2 3 ? ?\n? ?\ni3 0 102 ?\n? ?\n}\n",
              profile_of(MICROSAT, 1, ' ', 1));
    TAlleleDB db;
    samples.init_all_pointers(&db);
    samples.build_all_vectors(' ');
    Population& a = *samples[0];
    // Three individuals make six haplotypes, and the size of 5 individuals counts as 10 gene
    // copies.
    ASSERT_EQ(a.numHaplotypes, 6);
    ASSERT_DOUBLE_EQ(a.sampleSize, 10);
    ASSERT_EQ(samples.verify_data(), 1);
    // Only i2 has four missing alleles. The one known allele of i3 keeps it, even with a count of
    // 0. Checked with ASSERT because the lines below index both phenotypes.
    ASSERT_EQ(a.phenotypes.count(), 2);
    EXPECT_EQ(a.phenotypes[0]->name, "i1");
    EXPECT_EQ(a.phenotypes[1]->name, "i3");
    EXPECT_EQ(a.numHaplotypes, 4);
    EXPECT_DOUBLE_EQ(a.sampleSize, 4);
    // Frequencies are rebased on what remains: i1 has 2 of the 2 individuals left, and the size is
    // 2 * 2 = 4.
    EXPECT_DOUBLE_EQ(a.phenotypes[0]->rel_freq, 1.0);
}

TEST(SampleCollection, VerifyFailures) {
    struct Case {
        const char* text;
        int genotypic;
        int code;
    };
    // Code 68 is expected for a sample that is empty from the start and for one emptied by the
    // removal of missing data, haplotypic or genotypic. Code 71 is for samples of unequal length,
    // here 3 loci against 4.
    const Case cases[] = {
        {"SampleName=\"a\"\nSampleData={\n}\n", 0, 68},
        {"SampleName=\"a\"\nSampleData={\nh1 1 ??\n}\n", 0, 68},
        {"SampleName=\"a\"\nSampleData={\ni1 1 ? ?\n? ?\n}\n", 1, 68},
        {"SampleName=\"a\"\nSampleData={\nh1 1 ACG\n}\nSampleName=\"b\"\nSampleData={\nh2 1 ACGT\n}\n", 0, 71},
    };
    for (const Case& c : cases) {
        Samples samples;
        Haplo_DB list;
        read_into(samples, list, c.text, profile_of(c.genotypic ? MICROSAT : DNA, c.genotypic, c.genotypic ? ' ' : '\0', 2));
        TAlleleDB db;
        samples.init_all_pointers(&db);
        samples.build_all_vectors(' ');
        for (long i = 0; i < list.count(); ++i) list[i]->build_haplovect(&db, '\0', 0, 0.1);
        // Created after the read and the building of vectors, so that it sees the reports of
        // verify_data alone. The first three texts hold one sample of the two announced, and what
        // the read says of that is no part of this check.
        ReportCapture capture;
        EXPECT_EQ(samples.verify_data(), 0) << c.text;
        EXPECT_EQ(report_codes(capture), std::vector<int>({c.code})) << c.text;
    }
}

TEST(SampleCollection, SeparatorsAndUpperCase) {
    Samples samples;
    Haplo_DB list;
    read_into(samples, list, "SampleName=\"a\"\nSampleData={\nh1 1 a c\nh2 1 A\tG\n}\n", profile_of(DNA, 0, ' ', 1));
    samples.convert_dna_upper();
    // The content keeps a separator in front of its first allele as well, and removal has to take
    // that one too.
    EXPECT_EQ(list[0]->content, " A C");
    samples.rm_separators();
    EXPECT_EQ(list[0]->content, "AC");
    // The tab between A and G goes although the profile names a blank as separator.
    EXPECT_EQ(list[1]->content, "AG");
    // The separator is recorded in each sample and in the collection, and both must be cleared
    // together with the text.
    EXPECT_EQ(samples[0]->profile.LocusSeparator, '\0');
    EXPECT_EQ(samples.profile.LocusSeparator, '\0');

    // A sample without entries stops the removal before any separator goes.
    Samples empty;
    read_into(empty, list, "SampleName=\"a\"\nSampleData={\nh1 1\n}\nSampleName=\"b\"\nSampleData={\n}\n",
              profile_of(DNA, 0, ' ', 2));
    ReportCapture capture;
    empty.rm_separators();
    EXPECT_EQ(report_codes(capture), std::vector<int>({68}));
    // Sample a does have an entry and comes first, yet it keeps its separator because sample b is
    // empty: the check runs over the samples before the removal starts.
    EXPECT_EQ(empty[0]->profile.LocusSeparator, ' ');
}

TEST(SampleCollection, WorkEstimate) {
    Samples samples;
    Haplo_DB list;
    read_into(samples, list,
              "SampleName=\"a\"\nSampleData={\nh1 1 ACGT\n}\nSampleName=\"b\"\nSampleData={\nh1 1\n}\n"
              "SampleName=\"c\"\nSampleData={\nh1 1\n}\n",
              profile_of(DNA, 0, '\0', 3));
    TAlleleDB db;
    // Samples b and c name h1 without repeating its text, so building the first list entry is
    // enough here.
    list[0]->build_haplovect(&db, '\0', 0, 0.1);
    samples.init_all_pointers(&db);
    settings run;
    run.TaskNumber = 512 | 1024 | 8192;
    run.HaplAMOVA = 1;
    run.LocByLocAMOVA = 1;
    run.IncludeIndividualLevel = 1;
    run.NumPermutationsAMOVA = 1000;
    run.NumPermutationsFST = 100;
    run.NumPermutPopDiff = 20000;
    // A nonzero start value shows that evaluate_work resets the progress counter.
    settings::global_work_done = 7;
    samples.evaluate_work(run);
    // Per sample 1 for the FST permutations; AMOVA 40 + 4 * 4 * 10; pairs 3;
    // the exact test (3 + 1) * 20000 / 1000.
    EXPECT_DOUBLE_EQ(settings::global_work_to_do, 3 * 1.0 + 40 + 160 + 3 + 80);
    EXPECT_EQ(settings::global_work_done, 0);

    // The second estimate replaces the first: the 286 units from above do not appear in the new
    // total.
    run.TaskNumber = 0;
    run.DetectSelectedLoci = 1;
    run.NumberOfSimsForFDist2 = 2147483647;
    samples.evaluate_work(run);
    // 64-bit products: no int overflow.
    EXPECT_DOUBLE_EQ(settings::global_work_to_do, 21474836470.0 + 3 * 4);
}

// The section header is written even without samples, whereas the structure writer puts out
// nothing when it has no groups.
TEST(SampleCollection, WriterOfAnEmptyCollection) {
    Samples samples;
    std::ostringstream out;
    out << samples;
    EXPECT_EQ(out.str(), "\n\t[[Samples]]\n\n\n\n");
}

}  // namespace
