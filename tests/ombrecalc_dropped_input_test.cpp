// ombrecalc inputs that once went through with exit status 0 and a smaller
// data set or no column at all: a selection whose statistics have no column
// for the data, a closing brace in an external file, a project distance
// matrix without some haplotypes; and what a refused or a batch run tells:
// the line of an overlong line, the section of a truncated file, the
// project named in the batch rows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/large_pages.h"
#include "support/ombrecalc_inputs.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ScratchDir;

const fs::path examplesRoot = fs::path(TEST_DATA_DIR) / ".." / ".." / "examples" / "ombrecalc";

// An example folder's files copied into the scratch folder.
void copyExample(const ScratchDir& dir, const std::string& folder) {
    for (const auto& e : fs::directory_iterator(examplesRoot / folder))
        fs::copy_file(e.path(), dir / e.path().filename().string(), fs::copy_options::overwrite_existing);
}

ProgramResult runOn(const ScratchDir& dir, const std::string& project, const char* append = "0") {
    return dir.run(OMBRECALC_BIN, {project, "out.txt", append, "1", "run_silent"});
}

// Column name to value of a statistics file.
std::map<std::string, std::string> valuesOf(const std::string& statistics) {
    std::map<std::string, std::string> values = test_support::statisticsByName(statistics);
    values.erase("");  // after the last tab
    return values;
}

// The first line of a text, with its line end.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

std::string withText(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no '" + from + "' in the project");
    return text.replace(at, from.size(), to);
}

const std::string mantelSection =
    "[[Mantel]]\nYMatrix=\"fst\"\nMatrixSize=3\nMatrixNumber=2\nYMatrixLabels={\"north\" \"east\" \"south\"}\n"
    "DistMatMantel={\n0\n1 0\n2 3 0\n}\nUsedYMatrixLabels={\"north\" \"east\" \"south\"}\n";

const std::string rflpProject =
    "[Profile]\nNbSamples=1\nDataType=RFLP\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
    "SampleName=\"r\"\nSampleSize=3\nSampleData={\nr1 2 0101\nr2 1 0111\n}\n";

// ---- selections without a column -------------------------------------------

TEST(DroppedInput, ASelectionWithoutAColumnForTheDataIsRefusedNamingItsStatistics) {
    const std::string islands = test_support::readFile(fs::path(TEST_DATA_DIR) / "ombrecalc" / "islands.omp");
    const std::string mantelFirst = withText(islands, "\t[[Structure]]", mantelSection + "\t[[Structure]]");
    const std::string amova = test_support::ombrecalcSettings({{"TaskNumber", "513"}, {"HaplAMOVA", "1"}});
    const std::string byData = "ombrecalc: no statistic that 'ssdefs.txt' selects has a column for the project file ";
    struct Case {
        const char* name;
        const char* example;  // an example folder, or null for the project text below
        std::string project;  // file name, then its text when no example
        std::string text;
        std::string settings;  // omr_run.oms when not empty
        const char* definitions;
        std::string message;
    } cases[] = {
        {"microsatellite statistics of DNA", "dna", "lakes.omp", "", "", "POP_LEVEL ALL_GW ALL_RANGE\n",
         byData + "'lakes.omp' (DNA data): ALL_GW (MICROSAT data only), ALL_RANGE (MICROSAT data only)\n"},
        {"segregating sites of microsatellites", "microsat", "regions.omp", "", "", "POP_LEVEL ALL_S\n",
         byData + "'regions.omp' (MICROSAT data): ALL_S (DNA and RFLP data only)\n"},
        {"Pi of RFLP data", nullptr, "r.omp", rflpProject, test_support::ombrecalcSettings({{"TaskNumber", "3"}}),
         "POP_LEVEL ALL_PI\n", byData + "'r.omp' (RFLP data): ALL_PI (DNA data only)\n"},
        {"an s.d. over loci of microsatellites only", "dna", "lakes.omp", "", "", "POP_LEVEL\nALLSD_GW TOT_FUFS\n",
         byData + "'lakes.omp' (DNA data): TOT_FUFS (accepted, but writes no column), ALLSD_GW (MICROSAT data only)\n"},
        {"K of an analysis that did not run", "dna", "lakes.omp", "", test_support::ombrecalcSettings({{"TaskNumber", "0"}}),
         "POP_LEVEL ALL_K\n", byData + "'lakes.omp' (DNA data): ALL_K (no value computed: its analysis did not run)\n"},
        // The structure after the Mantel section, which ends the file, is
        // refused while the file is read.
        {"fixation indices with [[Mantel]] before [[Structure]]", nullptr, "m.omp", mantelFirst, amova,
         "POP_LEVEL GLOBAL_FSTAT\n",
         "ombrecalc: cannot read the project file 'm.omp'\n"
         "ombrecalc: unable to read value in \"Mantel\" section (line 39, [[Structure]])\n"
         "ombrecalc:   Project file, Line #39 : [[Structure]] after the [[Mantel]] section; the sections come in "
         "the order [Profile], [Data], [[HaplotypeDefinition]], [[DistanceMatrix]], [[Samples]], [[Structure]], "
         "[[Mantel]]\n"},
        {"only keywords that never write a column", "dna", "lakes.omp", "", "",
         "POP_LEVEL TOT_TAJIMAD TOT_FUFS\nTOT_PI GLOBALSD_FSTAT\n",
         "ombrecalc: no statistic that 'ssdefs.txt' selects has a column: TOT_TAJIMAD (accepted, but writes no "
         "column), TOT_FUFS (accepted, but writes no column), TOT_PI (accepted, but writes no column), "
         "GLOBALSD_FSTAT (accepted, but writes no column)\n"},
    };
    for (const Case& c : cases) {
        for (const char* append : {"0", "1"}) {
            SCOPED_TRACE(std::string(c.name) + ", append " + append);
            ScratchDir dir;
            if (c.example) copyExample(dir, c.example);
            if (!c.text.empty()) dir.write(c.project, c.text);
            if (!c.settings.empty()) dir.write("omr_run.oms", c.settings);
            dir.write("ssdefs.txt", c.definitions);
            dir.write("out.txt", "earlier statistics\n");
            const ProgramResult r = runOn(dir, c.project, append);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.message);
            EXPECT_EQ(dir.read("out.txt"), std::string(append) == "0" ? "" : "earlier statistics\n");
        }
    }
    // The same structure before the Mantel section gives its indices.
    ScratchDir dir;
    dir.write("m.omp", islands + mantelSection);
    dir.write("omr_run.oms", amova);
    dir.write("ssdefs.txt", "POP_LEVEL GLOBAL_FSTAT\n");
    const ProgramResult r = runOn(dir, "m.omp");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test_support::splitLines(dir.read("out.txt")).at(0), "FST\tFCT\tFSC\t");
}

// The manual's text between a heading and the next one.
std::string manualSection(const std::string& heading) {
    const std::string manual = test_support::readFile(examplesRoot / ".." / ".." / "docs" / "ombrecalc.md");
    const std::size_t at = manual.find(heading + "\n");
    if (at == std::string::npos) return "";
    const std::size_t end = manual.find("\n#", at + heading.size());
    return manual.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The words between backquotes of a text.
std::vector<std::string> backquoted(const std::string& text) {
    std::vector<std::string> words;
    for (std::size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at)) {
        const std::size_t end = text.find('`', at + 1);
        if (end == std::string::npos) break;
        words.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return words;
}

// The cells of a table row of the manual ("| a | b |" gives a, b).
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> found;
    std::size_t at = row.find('|');
    while (at != std::string::npos) {
        const std::size_t next = row.find('|', at + 1);
        if (next == std::string::npos) break;
        found.push_back(row.substr(at + 1, next - at - 1));
        at = next;
    }
    return found;
}

// The keywords the manual says write no column add none beside MEAN_K;
// the per-sample s.d. keywords it lists with the s.d. over samples write
// exactly those.
TEST(DroppedInput, KeywordsTheManualGivesNoColumnAddNone) {
    std::vector<std::string> none;
    std::vector<std::pair<std::string, std::vector<std::string>>> sdOnly;
    for (const std::string& row : test_support::splitLines(manualSection("## ssdefs.txt: which statistics"))) {
        const std::vector<std::string> c = cells(row);
        const bool noColumn = c.size() >= 3 && c[1].find("none") != std::string::npos;
        if (c.size() < 3 || (!noColumn && c[0].find("ALLSD_S") == std::string::npos)) continue;
        for (const std::string& keyword : backquoted(c[0]))
            if (noColumn)
                none.push_back(keyword);
            else
                sdOnly.push_back({keyword, backquoted(c[1])});
    }
    EXPECT_EQ(none, (std::vector<std::string>{"TOT_TAJIMAD", "TOT_FUFS", "TOT_PI", "GLOBALSD_FSTAT"}));
    ASSERT_EQ(sdOnly.size(), 3u);
    auto header = [](const std::string& keyword) {
        ScratchDir dir;
        copyExample(dir, "dna");
        dir.write("ssdefs.txt", "POP_LEVEL MEAN_K " + keyword + "\n");
        const ProgramResult r = runOn(dir, "lakes.omp");
        EXPECT_EQ(r.status, 0) << r.err;
        const test_support::Table table = test_support::splitTable(dir.read("out.txt"));
        return table.empty() ? std::vector<std::string>{} : table[0];
    };
    for (const std::string& keyword : none) EXPECT_EQ(header(keyword), (std::vector<std::string>{"mean_K", ""})) << keyword;
    for (std::size_t i = 0; i < sdOnly.size(); ++i)
        EXPECT_EQ(header(sdOnly[i].first), (std::vector<std::string>{"mean_K", sdOnly[i].second.at(i), ""}))
            << sdOnly[i].first;
}

// Every key the settings reader looks up is named in the manual's list of
// keys, and the list names no key the reader does not know.
TEST(DroppedInput, TheManualNamesEveryKeyOfTheSettingsFile) {
    const std::string reader =
        test_support::readFile(examplesRoot / ".." / ".." / "engine" / "run" / "settings_reader.cpp");
    std::set<std::string> keys;
    for (std::size_t at = reader.find("{\""); at != std::string::npos; at = reader.find("{\"", at + 1)) {
        const std::size_t end = reader.find('"', at + 2);
        if (reader.compare(end, 14, "\", &settings::") == 0) keys.insert(reader.substr(at + 2, end - at - 2));
    }
    ASSERT_EQ(keys.size(), 122u);
    const std::string section = manualSection("### Every key, by the analysis that reads it");
    std::set<std::string> listed;
    bool readByNothing = false;  // the paragraph of keys without a table
    for (const std::string& row : test_support::splitLines(section)) {
        const std::vector<std::string> c = cells(row);
        if (!c.empty() && c[0].find("---") == std::string::npos)
            for (const std::string& key : backquoted(c[0])) listed.insert(key);
        readByNothing = row.rfind("**Read by nothing**", 0) == 0 || (readByNothing && !row.empty());
        if (readByNothing)
            for (const std::string& word : backquoted(row))
                if (keys.count(word) != 0) listed.insert(word);
    }
    EXPECT_EQ(listed, keys);
}

// What the manual says of Fu's Fs mark, of tot_K and of the group level's
// haplotypes, on the DNA example (identifiers of one sequence are one
// haplotype there, with InferHaplotypeDefinitionFromDistanceMatrix=1).
TEST(DroppedInput, FsMarkTotalKAndPooledHaplotypesAsTheManualSays) {
    const std::string lakes = test_support::readFile(examplesRoot / "dna" / "lakes.omp");
    const std::string oneSequenceSouth = withText(lakes, "s2 1 TCGTACGTAC", "s2 1 ACGTACGTAC");
    const struct {
        const char* name;
        std::string project;
        const char* infer;
        const char* definitions;
        const char* column;
        const char* value;
    } cases[] = {
        {"one haplotype: Fs 0", oneSequenceSouth, "1", "POP_LEVEL ALL_FUFS ALL_PI", "FS_2", "0"},
        {"two identifiers of one sequence: Pi 0, the mark", oneSequenceSouth, "0", "POP_LEVEL ALL_FUFS ALL_PI", "FS_2",
         "3.40282e+38"},
        {"a haplotype of count 0 counts in tot_K", withText(lakes, "n3 1 ACCTACGTTC", "n3 1 ACCTACGTTC\nn4 0 TTTTTTTTTT"),
         "1", "POP_LEVEL TOT_K", "tot_K", "5"},
        {"the example's four sequences", lakes, "1", "POP_LEVEL TOT_K", "tot_K", "4"},
        // five identifiers, n1 and s1 of one sequence
        {"the group level pools by content", lakes, "0", "GROUP_LEVEL ALL_K", "gr_K_1", "4"},
    };
    const std::string settings = test_support::readFile(examplesRoot / "dna" / "omr_run.oms");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        copyExample(dir, "dna");
        dir.write("lakes.omp", c.project);
        dir.write("omr_run.oms", withText(settings, "InferHaplotypeDefinitionFromDistanceMatrix=1",
                                          std::string("InferHaplotypeDefinitionFromDistanceMatrix=") + c.infer));
        dir.write("ssdefs.txt", std::string(c.definitions) + "\n");
        const ProgramResult r = runOn(dir, "lakes.omp");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto values = valuesOf(dir.read("out.txt"));
        ASSERT_EQ(values.count(c.column), 1u);
        EXPECT_EQ(values.at(c.column), c.value);
    }
}

// ---- closing braces in external files -------------------------------------

const std::string haploid = "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n";

// A project of each kind of block an EXTERN value can name, and a text of
// its external file with a closing brace on line 2.
struct ExternalCase {
    const char* name;
    std::string project;
    const char* file;
    const char* text;
};

std::vector<ExternalCase> externalCases() {
    const std::string islands = test_support::readFile(fs::path(TEST_DATA_DIR) / "ombrecalc" / "islands.omp");
    return {
        {"haploid sample data", haploid + "[[Samples]]\nSampleName=\"north\"\nSampleSize=2\nSampleData=EXTERN \"north.txt\"\n",
         "north.txt", "n1 1 ACGT\n}\nn2 1 ACGA\n"},
        {"a brace after the data of a line",
         haploid + "[[Samples]]\nSampleName=\"north\"\nSampleSize=2\nSampleData=EXTERN \"north.txt\"\n", "north.txt",
         "n1 1 ACGT\nn2 1 ACGA }\n"},
        {"diploid sample data",
         "[Profile]\nNbSamples=1\nDataType=MICROSAT\nGenotypicData=1\nGameticPhase=1\nLocusSeparator=WHITESPACE\n"
         "[Data]\n[[Samples]]\nSampleName=\"north\"\nSampleSize=2\nSampleData=EXTERN \"north.txt\"\n",
         "north.txt", "a1 1 10 20\n12 20 }\na2 1 10 20\n12 22\n"},
        {"haplotype list",
         haploid + "[[HaplotypeDefinition]]\nHaplListName=\"list\"\nHaplList=EXTERN \"list.txt\"\n[[Samples]]\n"
                   "SampleName=\"north\"\nSampleData={\nh1 1\nh2 1\n}\n",
         "list.txt", "h1 ACGT\n}\nh2 ACGA\n"},
        {"distance matrix",
         withText(islands, "\t[[Samples]]",
                  "[[DistanceMatrix]]\nMatrixName=\"d\"\nMatrixSize=5\nLabelPosition=COLUMN\nMatrixData=EXTERN "
                  "\"matrix.txt\"\n\t[[Samples]]"),
         "matrix.txt", "n1 0\nn2 1 0 }\ne1 0 1 0\ne2 1 2 1 0\ns1 1 2 1 2 0\n"},
        {"Mantel matrices",
         islands + withText(mantelSection, "DistMatMantel={\n0\n1 0\n2 3 0\n}\n", "DistMatMantel=EXTERN \"y.txt\"\n"),
         "y.txt", "0\n1 0 }\n2 3 0\n"},
    };
}

// Each case's project run with its external file as `place` puts it there
// (data/<file>): refused, the message's first line naming the file and
// ending with `cause`, and nothing written.
void expectExternalFilesRefused(const std::function<void(const ScratchDir&, const ExternalCase&, const std::string&)>& place,
                                const std::string& cause) {
    for (const ExternalCase& c : externalCases()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.copyFixture("ombrecalc/omr_run.oms");
        dir.write("ssdefs.txt", "POP_LEVEL ALL_K ALL_H\n");
        dir.write("data/p.omp", c.project);
        place(dir, c, std::string("data/") + c.file);
        const ProgramResult r = runOn(dir, "data/p.omp");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(firstLine(r.err), "ombrecalc: data/" + std::string(c.file) + cause);
        EXPECT_NE(r.err.find("ombrecalc: cannot read the project file 'data/p.omp'\n"), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("out.txt"), "");
    }
}

TEST(DroppedInput, AClosingBraceInAnExternalFileIsRefusedNamingTheFileAndLine) {
    expectExternalFilesRefused(
        [](const ScratchDir& dir, const ExternalCase& c, const std::string& file) { dir.write(file, c.text); },
        ", line 2: a closing brace in an external file, which holds its block's lines without braces (the data would "
        "end there, the rest unread)\n");
    // A brace in a comment is no brace: both gene copies count.
    ScratchDir dir;
    dir.copyFixture("ombrecalc/omr_run.oms");
    dir.write("ssdefs.txt", "POP_LEVEL ALL_K ALL_H\n");
    dir.write("p.omp", haploid + "[[Samples]]\nSampleName=\"north\"\nSampleSize=2\nSampleData=EXTERN \"north.txt\"\n");
    dir.write("north.txt", "n1 1 ACGT # }\nn2 1 ACGA\n");
    const ProgramResult r = runOn(dir, "p.omp");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valuesOf(dir.read("out.txt")),
              (std::map<std::string, std::string>{{"K_1", "2"}, {"H_1", "1"}}));
}

// A folder in place of an external file opens, and gives no line: the
// block was read as empty, and the run failed later without naming it.
TEST(DroppedInput, AFolderInPlaceOfAnExternalFileIsRefusedNamingIt) {
    expectExternalFilesRefused(
        [](const ScratchDir& dir, const ExternalCase&, const std::string& file) { fs::create_directory(dir / file); },
        ": cannot be read (a folder, or a file whose reading fails)\n");
}

// ---- a project matrix without some haplotypes ------------------------------

TEST(DroppedInput, AProjectMatrixWithoutSomeHaplotypesIsRefusedNamingThem) {
    const std::string islands = test_support::readFile(fs::path(TEST_DATA_DIR) / "ombrecalc" / "islands.omp");
    auto withMatrix = [&](const std::string& rows, int size) {
        return withText(islands, "\t[[Samples]]",
                        "[[DistanceMatrix]]\nMatrixName=\"d\"\nMatrixSize=" + std::to_string(size) +
                            "\nLabelPosition=COLUMN\nMatrixData={\n" + rows + "}\n\t[[Samples]]");
    };
    const std::string settings = test_support::ombrecalcSettings({{"TaskNumber", "1537"},
                                                                  {"HaplAMOVA", "1"},
                                                                  {"ComputeDistanceMatrixAMOVA", "0"},
                                                                  {"ComputePairwiseFST", "1"},
                                                                  {"PrintFstVals", "1"}});
    for (const char* levels : {"POP_LEVEL", "GROUP_LEVEL POP_LEVEL"}) {
        SCOPED_TRACE(levels);
        ScratchDir dir;
        dir.write("omr_run.oms", settings);
        dir.write("ssdefs.txt", std::string(levels) + " ALL_K GLOBAL_FSTAT PAIRWISE_FST\n");
        dir.write("p.omp", withMatrix("n1 0\nn2 1 0\ne1 2 1 0\n", 3));
        const ProgramResult r = runOn(dir, "p.omp");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "ombrecalc: the [[DistanceMatrix]] of the project file 'p.omp' has no row for the haplotypes e2, s1: "
                  "with ComputeDistanceMatrixAMOVA=0 the analyses take every distance between haplotypes from it\n");
        EXPECT_EQ(dir.read("out.txt"), "");
    }
    // Frequency data count their classes of haplotypes on the matrix.
    {
        ScratchDir dir;
        dir.write("omr_run.oms", test_support::ombrecalcSettings({{"TaskNumber", "1"},
                                                                  {"EliminateRedondHaplodefs", "1"},
                                                                  {"ComputeDistanceMatrixAMOVA", "0"}}));
        dir.write("ssdefs.txt", "POP_LEVEL ALL_K TOT_K\n");
        dir.write("f.omp", "[Profile]\nNbSamples=1\nDataType=FREQUENCY\nGenotypicData=0\n[Data]\n[[DistanceMatrix]]\n"
                           "MatrixName=\"d\"\nMatrixSize=2\nLabelPosition=COLUMN\nMatrixData={\nt1 0\nt2 1 0\n}\n"
                           "[[Samples]]\nSampleName=\"a\"\nSampleSize=4\nSampleData={\nt1 2\nt2 1\nt3 1\n}\n");
        const ProgramResult r = runOn(dir, "f.omp");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(firstLine(r.err), "ombrecalc: the [[DistanceMatrix]] of the project file 'f.omp' has no row for the "
                                    "haplotypes t3: with ComputeDistanceMatrixAMOVA=0 the analyses take every distance "
                                    "between haplotypes from it\n");
    }
    // With every row the matrix's own distances, squared ones here, give the
    // pairwise FST: north {n1 n1 n2 n2} against east {e1 e2 e2}, ... by hand.
    ScratchDir dir;
    dir.write("omr_run.oms", settings);
    dir.write("ssdefs.txt", "POP_LEVEL PAIRWISE_FST\n");
    dir.write("p.omp", withMatrix("n1 0\nn2 1 0\ne1 0 1 0\ne2 1 4 1 0\ns1 1 4 1 4 0\n", 5));
    const ProgramResult r = runOn(dir, "p.omp");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto values = valuesOf(dir.read("out.txt"));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(std::stod(values.at("FST_2_1")), 7.0 / 11, 1e-6);
    EXPECT_NEAR(std::stod(values.at("FST_3_1")), 16.0 / 19, 1e-6);
    EXPECT_NEAR(std::stod(values.at("FST_3_2")), 8.0 / 9, 1e-6);
}

// ---- what a refusal and a batch run tell -----------------------------------

TEST(DroppedInput, AnOverlongLineIsNamedWithItsFileLineAndCause) {
    const std::string lakes = test_support::readFile(examplesRoot / "dna" / "lakes.omp");
    const std::string longSequence(160000, 'A');
    const std::string cause = ": the line holds 150000 characters or more; a line may hold at most 149999\n";
    struct Case {
        const char* name;
        std::string project;
        const char* external;  // written as data/s.txt when not null
        std::string message;
    } cases[] = {
        {"project line", withText(lakes, "n1 2 ACGTACGTAC", "n1 2 " + longSequence), nullptr,
         "ombrecalc: data/p.omp, line 15" + cause},
        {"external line",
         withText(lakes, "SampleData={\n\t\t\ts1 3 ACGTACGTAC\n\t\t\ts2 1 TCGTACGTAC\n\t\t}", "SampleData=EXTERN \"s.txt\""),
         "s1 3 ACGTACGTAC\ns2 1 TCGTACGTAC\n", "ombrecalc: data/s.txt, line 3" + cause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        copyExample(dir, "dna");
        dir.write("data/p.omp", c.project);
        if (c.external) dir.write("data/s.txt", c.external + ("s3 1 " + longSequence + "\n"));
        const ProgramResult r = runOn(dir, "data/p.omp");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(firstLine(r.err), c.message);
    }
}

TEST(DroppedInput, ATruncatedFileIsPlacedInItsSamplesSection) {
    const std::string lakes = test_support::readFile(examplesRoot / "dna" / "lakes.omp");
    ScratchDir dir;
    copyExample(dir, "dna");
    dir.write("lakes.omp", withText(lakes, "NbSamples=2", "NbSamples=3"));
    // The last line of the samples section, just before [[Structure]].
    const std::vector<std::string> lines = test_support::splitLines(lakes);
    std::size_t structure = 0;
    while (lines.at(structure).find("[[Structure]]") == std::string::npos) ++structure;
    const ProgramResult r = runOn(dir, "lakes.omp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "ombrecalc: the project file holds 2 samples where NbSamples announces 3 (a truncated file?)\n"
              "ombrecalc: cannot read the project file 'lakes.omp'\n"
              "ombrecalc: invalid value for \"NbSamples\" (line " +
                  std::to_string(structure) + ", [[Samples]], sample \"south\")\n");
}

TEST(DroppedInput, BatchRowsNameTheProjectUnderAPlainBanner) {
    ScratchDir dir;
    copyExample(dir, "dna");
    fs::create_directory(dir / "data");
    fs::rename(dir / "lakes.omp", dir / "data" / "lakes.omp");
    dir.write("glbstreams.txt", "\n_TAJIMA_\n");
    const ProgramResult r = runOn(dir, "data/lakes.omp");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = test_support::splitLines(dir.read("tajima.sum"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], std::string(67, '-'));
    EXPECT_EQ(lines[3], "Ombrelin batch run summary file");
    EXPECT_EQ(lines[6].substr(0, 26), "\"data/lakes.omp\"\t\"north\"\t4");
    EXPECT_EQ(lines[7].substr(0, 26), "\"data/lakes.omp\"\t\"south\"\t4");
}


// ---- the large-page switch --------------------------------------------------

// Minor page faults of one run of ombrecalc in the folder, with
// OMBRECALC_LARGE_PAGES as given (null: not set), and its statistics.
std::pair<long, std::string> faultsOfARun(const ScratchDir& dir, const char* largePages) {
    if (largePages)
        setenv("OMBRECALC_LARGE_PAGES", largePages, 1);
    else
        unsetenv("OMBRECALC_LARGE_PAGES");
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const ProgramResult r = runOn(dir, "big.omp");
    getrusage(RUSAGE_CHILDREN, &after);
    unsetenv("OMBRECALC_LARGE_PAGES");
    EXPECT_EQ(r.status, 0) << r.err;
    return {after.ru_minflt - before.ru_minflt, dir.read("out.txt")};
}

// A run holding some ten megabytes puts most of them on large pages, one
// fault for 2 MB; with OMBRECALC_LARGE_PAGES=0 each 4 KB page is a fault of
// its own. The statistics are the same.
TEST(DroppedInput, TheLargePagesOfARunCanBeSwitchedOff) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator leaves the heap alone";
#endif
    if (test_support::large_pages_mode() != "madvise") GTEST_SKIP() << "large pages not given on request here";
    // Two samples of 400 sequences of 5000 sites around a sequence of their
    // own.
    std::uint32_t state = 1;
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    std::string project = "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n"
                          "[[Samples]]\n";
    for (int s = 0; s < 2; ++s) {
        std::string base(5000, 'A');
        for (char& c : base) c = "ACGT"[next() % 4];
        project += "SampleName=\"s" + std::to_string(s) + "\"\nSampleSize=400\nSampleData={\n";
        for (int i = 0; i < 400; ++i) {
            std::string sequence = base;
            for (int m = 0; m < 20; ++m) sequence[next() % sequence.size()] = "ACGT"[next() % 4];
            project.append("h").append(std::to_string(s)).append("_").append(std::to_string(i)).append(" 1 ");
            project.append(sequence).append("\n");
        }
        project += "}\n";
    }
    ScratchDir dir;
    dir.write("big.omp", project);
    dir.copyFixture("ombrecalc/omr_run.oms");
    dir.write("ssdefs.txt", "POP_LEVEL ALL_K MEAN_H\n");
    const auto on = faultsOfARun(dir, nullptr), off = faultsOfARun(dir, "0"), other = faultsOfARun(dir, "1");
    EXPECT_EQ(on.second, off.second);
    EXPECT_EQ(on.second, other.second);
    if (off.first - on.first < 1000 && !test_support::kernel_gives_a_large_page())
        GTEST_SKIP() << "the kernel gave small pages where large ones were asked for";
    EXPECT_GT(off.first - on.first, 1000) << on.first << " faults with large pages, " << off.first << " without";
    EXPECT_GT(off.first - other.first, 1000) << other.first << " faults with the variable 1";
}

}  // namespace
