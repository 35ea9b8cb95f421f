// ombrecalc's AMOVA run as a program on small DNA projects in a fresh
// working folder, with the AMOVA batch file on: the statistics line, the
// rows of "amovares.sum" and the null-distribution files, against the
// textbook nested AMOVA of each fixture computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/nested_amova.h"
#include "support/ombrecalc_settings.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace {

using test_support::GeneCopy;
using test_support::Hierarchy;
using test_support::NestedAmova;
using test_support::ProgramResult;
using test_support::ScratchDir;

// A sample: its gene copies' sequences; for diploid data the two copies of
// each individual one after the other.
struct Sample {
    std::string name;
    std::vector<std::string> copies;
};

// The fixtures fill this positionally as ploidy, phase, samples and groups, so reordering the
// members would change what their braced lists mean. The numbers in groups are indices into
// samples, and copies_of uses them to number the populations.
struct Fixture {
    bool diploid = false;
    bool phaseKnown = true;
    std::vector<Sample> samples;
    std::vector<std::vector<int>> groups;  // sample positions
};

// Turns a fixture into the text of a project file. Groups refer to samples by name, so the names
// within a fixture must be distinct, and they must hold no double quote because nothing is
// escaped.
std::string project_text(const Fixture& f) {
    std::string text = std::string("[Profile]\nTitle=\"amova\"\nNbSamples=").append(std::to_string(f.samples.size())) +
                       "\nDataType=DNA\nGenotypicData=" + (f.diploid ? "1" : "0") +
                       "\nGameticPhase=" + (f.phaseKnown ? "1" : "0") +
                       "\nLocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n";
    int id = 0;
    for (const Sample& s : f.samples) {
        // Diploid sizes count individuals, not gene copies: the six copies of sample "a" in
        // diploid() give SampleSize=3.
        const std::size_t size = f.diploid ? s.copies.size() / 2 : s.copies.size();
        text += "SampleName=\"" + s.name + std::string("\"\nSampleSize=").append(std::to_string(size)) + "\nSampleData={\n";
        // A diploid individual takes two lines: label, count 1 and first copy, then an indented
        // line with the second copy alone. The id runs on across samples, so no label occurs twice
        // in the file.
        if (f.diploid)
            for (std::size_t k = 0; k + 1 < s.copies.size(); k += 2)
                text += std::string("i").append(std::to_string(++id)) + " 1 " + s.copies[k] + "\n " + s.copies[k + 1] + "\n";
        else
            for (const std::string& c : s.copies) text += std::string("h").append(std::to_string(++id)) + " 1 " + c + "\n";
        text += "}\n";
    }
    text += std::string("[[Structure]]\nStructureName=\"s\"\nNbGroups=").append(std::to_string(f.groups.size())) + "\n";
    for (const std::vector<int>& g : f.groups) {
        text += "Group={";
        for (int s : g) text += " \"" + f.samples[static_cast<std::size_t>(s)].name + "\"";
        text += " }\n";
    }
    return text;
}

// The gene copies of the fixture, haplotypes numbered by sequence; the
// squared distance of two of them is their number of differences.
struct Copies {
    std::vector<GeneCopy> copies;
    std::vector<std::string> sequences;
    // Counts differing positions over the length of the first sequence, so both must be equally
    // long. ACGTACGTAC and ACGTACGTTC differ in one place and give 1.
    double distance(int a, int b) const {
        int n = 0;
        const std::string &x = sequences[static_cast<std::size_t>(a)], &y = sequences[static_cast<std::size_t>(b)];
        for (std::size_t i = 0; i < x.size(); ++i) n += x[i] != y[i];
        return n;
    }
};

// Flattens the fixture into the input of the textbook computation. A negative site keeps whole
// sequences, while 0 or more cuts each copy down to that one character for a single-locus
// analysis. With groupsAsPopulations each group becomes one population inside a single group 0,
// which is the design expected at GROUP_LEVEL.
Copies copies_of(const Fixture& f, int site = -1, bool groupsAsPopulations = false) {
    Copies c;
    std::map<std::string, int> ids;
    for (std::size_t g = 0; g < f.groups.size(); ++g)
        for (int s : f.groups[g]) {
            const Sample& sample = f.samples[static_cast<std::size_t>(s)];
            for (std::size_t k = 0; k < sample.copies.size(); ++k) {
                const std::string seq = site < 0 ? sample.copies[k] : sample.copies[k].substr(static_cast<std::size_t>(site), 1);
                // emplace leaves an existing entry alone, so a repeated sequence gets back its
                // first number and is not stored again. The copies of "north" (seq[0], seq[0],
                // seq[1], seq[2]) are numbered 0, 0, 1, 2, and each number is also the sequence's
                // index in c.sequences.
                auto at = ids.emplace(seq, static_cast<int>(c.sequences.size()));
                if (at.second) c.sequences.push_back(seq);
                const int population = groupsAsPopulations ? static_cast<int>(g) : s;
                // Copies 2j and 2j+1 of a sample share an individual number, and the offset of
                // 1000 per sample keeps those numbers apart: copies 4 and 5 of sample 2 both get
                // 2002. This holds up to 1000 individuals per sample. Haploid copies are paired as
                // well, but the haploid fixtures are analysed with designs that have no individual
                // level.
                c.copies.push_back({groupsAsPopulations ? 0 : static_cast<int>(g), population,
                                    static_cast<int>(k / 2) + 1000 * s, at.first->second});
            }
        }
    return c;
}

// Haplotype numbers mean something only together with the sequence list they index, so the
// distance callback reads the same Copies object that supplies the gene copies.
NestedAmova textbook(const Copies& c, Hierarchy h) {
    return test_support::nested_amova(c.copies, [&](int a, int b) { return c.distance(a, b); }, h);
}

// Default stream formatting gives six significant digits, so 2/3 becomes "0.666667". Expected
// values pass through it to be compared as strings with the program's output, without a tolerance.
std::string text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Unequal sample sizes; ten sites.
const std::vector<std::string> seq = {"ACGTACGTAC", "ACGTACGTTC", "ACCTACGTAC", "TCGTACGTAC",
                                      "TCGTACCTAC", "ACGAACGTTC", "TCGAACCTAG", "ACCTACGTAG"};
Fixture haploidOneGroup() {
    return {false, true,
            {{"north", {seq[0], seq[0], seq[1], seq[2]}}, {"east", {seq[1], seq[2], seq[2], seq[3], seq[5]}},
             {"south", {seq[3], seq[4], seq[4]}}},
            {{0, 1, 2}}};
}
// The samples hold 4, 5, 3 and 6 gene copies, 18 in all, and each of the two groups holds 9. The
// permutation test depends on the four names, their order and the two-by-two grouping.
Fixture haploidTwoGroups() {
    return {false, true,
            {{"north", {seq[0], seq[0], seq[1], seq[2]}}, {"east", {seq[1], seq[2], seq[2], seq[3], seq[5]}},
             {"south", {seq[3], seq[4], seq[4]}}, {"west", {seq[4], seq[6], seq[7], seq[3], seq[6], seq[4]}}},
            {{0, 1}, {2, 3}}};
}
// Samples of 3, 4, 2 and 3 individuals, written as consecutive pairs of copies. The two flags vary
// independently, so the same genotypes serve the phased and unphased designs with one group or
// two.
Fixture diploid(bool phaseKnown, bool twoGroups) {
    Fixture f{true, phaseKnown,
              {{"a", {seq[0], seq[1], seq[0], seq[0], seq[2], seq[1]}},
               {"b", {seq[2], seq[3], seq[3], seq[3], seq[5], seq[1], seq[2], seq[2]}},
               {"c", {seq[4], seq[6], seq[4], seq[4]}},
               {"d", {seq[6], seq[7], seq[7], seq[4], seq[6], seq[6]}}},
              {{0, 1, 2, 3}}};
    if (twoGroups) f.groups = {{0, 1}, {2, 3}};
    return f;
}

// The first line is the folder that SetUp creates and from which amova_rows reads "amovares.sum".
const char* const switches = "batch/\n_AMOVA_RES_\n";

// GoogleTest builds a new fixture object for each test, so no files pass from one test to another.
// Within a test the folder persists between runs, which is why tests that run the program
// repeatedly remove "amovares.sum" before counting rows.
class AmovaProgram : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        dir.write("glbstreams.txt", switches);
        std::filesystem::create_directory(dir / "batch");
    }
    // The fixture's settings file, which states every key, with these
    // changed.
    void settings(std::map<std::string, std::string> values) {
        // emplace does not replace a key that is already there, so these three are defaults that a
        // test overrides by passing its own value.
        values.emplace("TaskNumber", "512");
        values.emplace("HaplAMOVA", "1");
        values.emplace("NumPermutationsAMOVA", "0");
        dir.write("omr_run.oms", test_support::ombrecalcSettings(values));
    }
    // The columns of the statistics file by name.
    std::map<std::string, std::string> run(const Fixture& f, const std::string& definitions) {
        // Writes the inputs, runs the program and pairs the header names with the values beneath
        // them. A bad status is recorded without stopping the test, and a file of fewer than two
        // lines gives an empty map, so a later at() on a missing column throws and fails the test.
        dir.write("p.omp", project_text(f));
        dir.write("ssdefs.txt", definitions);
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.err;
        test_support::Table table = test_support::splitTable(dir.read("out.txt"));
        std::map<std::string, std::string> m;
        if (table.size() < 2) return m;
        for (std::size_t i = 0; i < table[0].size() && i < table[1].size(); ++i)
            if (!table[0][i].empty()) m[table[0][i]] = table[1][i];
        return m;
    }
    // The rows of "amovares.sum" after its banner.
    test_support::Table amova_rows() {
        test_support::Table rows;
        // A line that splits into a single field is taken as banner; a data row has at least the
        // file name and one more field.
        for (const test_support::Row& row : test_support::splitTable(dir.read("batch/amovares.sum")))
            if (row.size() > 1) rows.push_back(row);
        return rows;
    }
};

struct DesignCase {
    const char* name;
    Fixture fixture;
    std::map<std::string, std::string> settings;
    Hierarchy hierarchy;
    std::vector<std::string> columns;  // in the order of the line
};

// The observed fields of the design's batch row, as the record type
// orders them.
std::vector<double> row_fields(Hierarchy h, const NestedAmova& t) {
    // Twelve values in three blocks of four: degrees of freedom, variance components, indices,
    // with 0 in the places a design does not use. The order of the indices depends on the design:
    // FST comes first for populations alone but third for groups, after FCT and FSC. The default
    // branch serves groupsIndividuals, the one design here that fills all twelve.
    switch (h) {
        case Hierarchy::populations: return {double(t.df[0]), double(t.df[1]), 0, 0, t.var[0], t.var[1], 0, 0, t.fst, 0, 0, 0};
        case Hierarchy::populationsIndividuals:
            return {double(t.df[0]), double(t.df[1]), double(t.df[2]), 0, t.var[0], t.var[1], t.var[2], 0, t.fit, t.fst, t.fis, 0};
        case Hierarchy::individuals: return {double(t.df[0]), double(t.df[1]), 0, 0, t.var[0], t.var[1], 0, 0, t.fis, 0, 0, 0};
        case Hierarchy::groups:
            return {double(t.df[0]), double(t.df[1]), double(t.df[2]), 0, t.var[0], t.var[1], t.var[2], 0, t.fct, t.fsc, t.fst, 0};
        default:
            return {double(t.df[0]), double(t.df[1]), double(t.df[2]), double(t.df[3]), t.var[0], t.var[1], t.var[2],
                    t.var[3], t.fit, t.fct, t.fsc, t.fis};
    }
}

// Any name other than the first four yields FIT, so a case's columns must come from these five
// names. The "gr_" columns are checked directly in their own tests.
double column_value(const std::string& name, const NestedAmova& t) {
    if (name == "FIS") return t.fis;
    if (name == "FST") return t.fst;
    if (name == "FCT") return t.fct;
    if (name == "FSC") return t.fsc;
    return t.fit;
}

TEST_F(AmovaProgram, EveryDesignWritesItsTextbookIndicesAndRow) {
    Fixture onePopulation{true, true, {{"only", {seq[0], seq[1], seq[0], seq[0], seq[2], seq[1], seq[3], seq[3]}}}, {{0}}};
    // Ploidy, phase, number of groups and IncludeIndividualLevel together select the design.
    // Phased diploids without the individual level are expected to give the same design as haploid
    // data, with gametes as the units.
    const DesignCase cases[] = {
        {"AMOVA_1G_P_H", haploidOneGroup(), {}, Hierarchy::populations, {"FST"}},
        {"AMOVA_G_P_H", haploidTwoGroups(), {}, Hierarchy::groups, {"FST", "FCT", "FSC"}},
        {"AMOVA_1G_P_I", diploid(true, false), {{"IncludeIndividualLevel", "1"}}, Hierarchy::populationsIndividuals,
         {"FIS", "FST", "FIT"}},
        {"AMOVA_G_P_I", diploid(true, true), {{"IncludeIndividualLevel", "1"}}, Hierarchy::groupsIndividuals,
         {"FIS", "FCT", "FSC", "FIT"}},
        {"AMOVA_G_P_H on phased gametes", diploid(true, true), {}, Hierarchy::groups, {"FST", "FCT", "FSC"}},
        {"AMOVA_1G_P_IH", diploid(false, false), {}, Hierarchy::populations, {"FST"}},
        {"AMOVA_G_P_IH", diploid(false, true), {}, Hierarchy::groups, {"FST", "FCT", "FSC"}},
        {"AMOVA_1G_P_I, phase unknown", diploid(false, false), {{"IncludeIndividualLevel", "1"}},
         Hierarchy::populationsIndividuals, {"FIS", "FST", "FIT"}},
        {"AMOVA_1G_1P_I", onePopulation, {{"IncludeIndividualLevel", "1"}}, Hierarchy::individuals, {"FIS"}},
    };
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves just this case's row to be found, since the check below demands exactly one.
        std::filesystem::remove(dir / "batch/amovares.sum");
        settings(c.settings);
        const std::map<std::string, std::string> line = run(c.fixture, "POP_LEVEL\nGLOBAL_FSTAT\n");
        const NestedAmova t = textbook(copies_of(c.fixture), c.hierarchy);
        std::vector<std::string> names;
        // The map yields its names sorted, so the expected names are sorted too before comparing.
        // Comparing whole lists also catches a column that should not have been written, which
        // looking up the expected names alone would miss.
        for (const auto& [name, value] : line) names.push_back(name);
        std::vector<std::string> expectedNames = c.columns;
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(names, expectedNames);
        for (const std::string& name : c.columns) EXPECT_EQ(line.at(name), text(column_value(name, t))) << name;
        const test_support::Table rows = amova_rows();
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<double> fields = row_fields(c.hierarchy, t);
        // The file name plus the twelve values of row_fields. With no permutations requested the
        // row ends there; the permutation test finds five more fields.
        ASSERT_EQ(rows[0].size(), 13u);
        EXPECT_EQ(rows[0][0], "p.omp");
        for (std::size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(rows[0][k + 1], text(fields[k])) << "field " << k + 1;
    }
}

TEST_F(AmovaProgram, EachLevelWritesOnlyTheIndicesItComputed) {
    // Groups pooled: two samples of four gene copies; the populations of
    // one gene copy each cannot be analysed (ERROR 2).
    Fixture single{false, true,
                   {{"a", {seq[0]}}, {"b", {seq[1]}}, {"c", {seq[2]}}, {"d", {seq[4]}}, {"e", {seq[5]}}, {"f", {seq[6]}}},
                   {{0, 1, 2}, {3, 4, 5}}};
    settings({});
    const std::map<std::string, std::string> line = run(single, "GROUP_LEVEL\nPOP_LEVEL\nGLOBAL_FSTAT\n");
    // Pooling makes two populations of three copies each, which leaves variation within
    // populations to estimate, so this level has an FST although the population level has none.
    const NestedAmova t = textbook(copies_of(single, -1, true), Hierarchy::populations);
    EXPECT_EQ(line.size(), 1u);
    EXPECT_EQ(line.count("gr_FST"), 1u);
    EXPECT_EQ(line.count("FST"), 0u);
    EXPECT_EQ(line.at("gr_FST"), text(t.fst));
    // Both rows end, the second after the file name.
    const std::string rows = dir.read("batch/amovares.sum");
    // The failed level still ends its row, with nothing after the name and its tab, so the next
    // run's row would start on a line of its own.
    EXPECT_NE(rows.find("p.omp\t\n"), std::string::npos);
    EXPECT_EQ(rows.find("nan"), std::string::npos);
    EXPECT_EQ(rows.find("inf"), std::string::npos);
}

TEST_F(AmovaProgram, GroupLevelAndPopulationLevel) {
    settings({});
    const Fixture f = haploidTwoGroups();
    const std::map<std::string, std::string> line = run(f, "GROUP_LEVEL\nPOP_LEVEL\nGLOBAL_FSTAT\n");
    // The same gene copies are analysed in two ways: with the groups as populations of one group
    // for gr_FST, and as populations nested in groups for the other three. The prefix keeps the
    // two FST values apart in one statistics line.
    const NestedAmova groups = textbook(copies_of(f, -1, true), Hierarchy::populations);
    const NestedAmova populations = textbook(copies_of(f), Hierarchy::groups);
    EXPECT_EQ(line.at("gr_FST"), text(groups.fst));
    EXPECT_EQ(line.at("FST"), text(populations.fst));
    EXPECT_EQ(line.at("FCT"), text(populations.fct));
    EXPECT_EQ(line.at("FSC"), text(populations.fsc));
    EXPECT_EQ(amova_rows().size(), 2u);
}

TEST_F(AmovaProgram, PermutationTestsInTheRowAndTheNullDistributionFiles) {
    // KeepNullDistrib comes from the settings file at the population level
    // only: the run-control file holds it at 0 until the settings are read
    // again after the group level.
    settings({{"NumPermutationsAMOVA", "1000"}, {"KeepNullDistrib", "1"}});
    run(haploidTwoGroups(), "POP_LEVEL\nGLOBAL_FSTAT\n");
    for (const char* name : {".va", ".vb", ".vc", ".vd"}) EXPECT_FALSE(dir.exists(name)) << name;

    // The run above has already written a row, which would upset the count of two below, one for
    // each level.
    std::filesystem::remove(dir / "batch/amovares.sum");
    run(haploidTwoGroups(), "GROUP_LEVEL\nPOP_LEVEL\nGLOBAL_FSTAT\n");
    const test_support::Table rows = amova_rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const test_support::Row& row : rows) {
        ASSERT_EQ(row.size(), 18u);
        // Field 13 is the number of permutations carried out, not the 1000 requested: the count is
        // rounded up to whole blocks, here to 1023, and the headings of the files below must state
        // the same number.
        EXPECT_EQ(row[13], "1023");
        for (std::size_t k = 14; k < 17; ++k) {
            const double p = std::stod(row[k]);
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 1);
            // Each value is a share of the 1023 permutations, so multiplied back it must be nearly
            // whole. Rounding to six decimals shifts p by at most 5e-7, or about 0.0005 after
            // multiplying, which is within the tolerance of 0.002.
            EXPECT_NEAR(p * 1023, std::round(p * 1023), 2e-3) << row[k];
        }
        EXPECT_EQ(row[17], "0");
    }
    // The population level's grouped design: Vc, Vb, Va, each of 1023 values
    // in ascending order; the Va file with the arrangements of the
    // populations among the groups.
    for (const char* name : {".va", ".vb", ".vc"}) {
        const std::vector<std::string> lines = test_support::splitLines(dir.read(name));
        // Stops before the fixed line numbers below are used, for a short file would be indexed
        // past its end; this also covers the reads from ".va" after the loop.
        ASSERT_GT(lines.size(), 1023u) << name;
        EXPECT_EQ(lines[3], "Number of permutations : 1023");
        // name[2] is the component's letter, so ".vb" must announce "Results : Vb".
        EXPECT_EQ(lines[6], std::string("Results : V") + name[2]);
    }
    EXPECT_FALSE(dir.exists(".vd"));
    const std::vector<std::string> va = test_support::splitLines(dir.read(".va"));
    const std::vector<std::string> list = {"List of populations:", "", "   1 : north", "   2 : east", "   3 : south",
                                           "   4 : west", "", ""};
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(va[10 + i], list[i]);
    ASSERT_EQ(va.size(), 18u + 1023u);
    // Two brackets of two population numbers, then two tabs and a signed value with ten decimals,
    // as in "[1,3],[2,4]\t\t+0.0123456789". The pattern is tied to two groups of two samples and
    // must change with the fixture.
    const std::regex arrangement("\\[([1-4]),([1-4])\\],\\[([1-4]),([1-4])\\]\t\t[+-]\\d\\.\\d{10}");
    for (std::size_t i = 18; i < va.size(); ++i) ASSERT_TRUE(std::regex_match(va[i], arrangement)) << va[i];
    const std::vector<std::string> vc = test_support::splitLines(dir.read(".vc"));
    ASSERT_EQ(vc.size(), 9u + 1023u);
    // The nine heading lines end at index 8, so the first comparison is between the values at 9
    // and 10. Ties are allowed.
    for (std::size_t i = 10; i < vc.size(); ++i) EXPECT_LE(std::stod(vc[i - 1]), std::stod(vc[i]));
}

TEST_F(AmovaProgram, OneGroupNullDistributionFile) {
    settings({{"NumPermutationsAMOVA", "100"}, {"KeepNullDistrib", "1"}});
    // GROUP_LEVEL is listed so that the settings are read again before the population level;
    // KeepNullDistrib takes effect only then.
    run(haploidOneGroup(), "GROUP_LEVEL\nPOP_LEVEL\nGLOBAL_FSTAT\n");
    const std::vector<std::string> lines = test_support::splitLines(dir.read(".va"));
    // With three populations the list is one line shorter than in the grouped design, so 17 lines
    // precede the values. The 100 permutations requested become 110.
    ASSERT_EQ(lines.size(), 17u + 110u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("File creation time    \\d\\d/\\d\\d/\\d{4} at \\d\\d:\\d\\d:\\d\\d\\)")));
    EXPECT_EQ(lines[3], "Number of permutations : 110");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("Time for computation   : \\d+ ms")));
    EXPECT_EQ(lines[6], "Results : Va");
    EXPECT_EQ(lines[12], "   1 : north");
    EXPECT_EQ(lines[14], "   3 : south");
    // With a single group there is no arrangement of populations to record, so each line holds the
    // value alone.
    for (std::size_t i = 17; i < lines.size(); ++i)
        ASSERT_TRUE(std::regex_match(lines[i], std::regex("[+-]\\d\\.\\d{10}"))) << lines[i];
    for (const char* name : {".vb", ".vc", ".vd"}) EXPECT_FALSE(dir.exists(name));
}

TEST_F(AmovaProgram, LocusByLocusAveragesReplaceTheGlobalIndices) {
    // The global AMOVA on Jukes-Cantor distances; the loci on their
    // differences. Six polymorphic sites (and four monomorphic ones).
    settings({{"LocByLocAMOVA", "1"}, {"DistanceMethodAMOVA", "1"}});
    const Fixture f = haploidTwoGroups();
    const std::map<std::string, std::string> line = run(f, "POP_LEVEL\nGLOBAL_FSTAT\n");
    // The expected indices are ratios of components summed over the loci, not means of the indices
    // of each locus, so the sums are kept apart until the end.
    double va = 0, vb = 0, vc = 0, vt = 0;
    int polymorphic = 0;
    for (int site = 0; site < 10; ++site) {
        const Copies c = copies_of(f, site);
        // A site with one base has no variation: it would add nothing to the sums but would raise
        // the number of rows expected below.
        if (c.sequences.size() < 2) continue;
        ++polymorphic;
        const NestedAmova t = textbook(c, Hierarchy::groups);
        va += t.var[0], vb += t.var[1], vc += t.var[2], vt += t.varTotal;
    }
    ASSERT_GT(polymorphic, 5);
    EXPECT_EQ(line.at("FST"), text((va + vb) / vt));
    EXPECT_EQ(line.at("FCT"), text(va / vt));
    EXPECT_EQ(line.at("FSC"), text(vb / (vb + vc)));
    // The global analysis, then one row per polymorphic locus.
    EXPECT_EQ(amova_rows().size(), 1u + static_cast<std::size_t>(polymorphic));
    // The matrix of the global analysis was computed in full.
    const std::vector<std::string> missing = test_support::splitLines(dir.read("MissDataPerLocus.txt"));
    // A heading and ten loci: the monomorphic sites are listed here too, although they get no row
    // in "amovares.sum".
    ASSERT_EQ(missing.size(), 11u);
    EXPECT_EQ(missing[0], "Locus#\tFreq. missing data");
    EXPECT_EQ(missing[10], "10\t0");
}

TEST_F(AmovaProgram, PermutationsThatCannotBeHeldFailTheRun) {
    // 4e18 still fits a signed 64-bit integer, so the number itself can be read, and the failure
    // expected is that of memory for so many values.
    settings({{"NumPermutationsAMOVA", "4000000000000000000"}});
    dir.write("p.omp", project_text(haploidOneGroup()));
    dir.write("ssdefs.txt", "POP_LEVEL\nGLOBAL_FSTAT\n");
    // Old content is put there first so that an empty file afterwards shows that the program
    // cleared it. The program is started directly because run() expects status 0.
    dir.write("out.txt", "old lines\n");
    ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("out.txt"), "");
}

// The largest counts have no whole number of blocks: refused by name, not
// rounded past the range.
TEST_F(AmovaProgram, PermutationsThatCannotBeRoundedFailTheRun) {
    // The first count is 2^63 - 1 and the second is 807 less. The next multiple of the block size
    // 3037000448 for both is 3037000552 blocks, or 9223372037000247296, which is beyond 2^63 - 1.
    for (const char* count : {"9223372036854775807", "9223372036854775000"}) {
        SCOPED_TRACE(count);
        settings({{"NumPermutationsAMOVA", count}});
        dir.write("p.omp", project_text(haploidOneGroup()));
        dir.write("ssdefs.txt", "POP_LEVEL\nGLOBAL_FSTAT\n");
        dir.write("out.txt", "old lines\n");
        ProgramResult r = dir.run(OMBRECALC_BIN, {"p.omp", "out.txt", "0", "1", "run_silent"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("ombrecalc: NumPermutationsAMOVA = ") + count +
                             " cannot be rounded up to whole blocks of 3037000448 permutations\n"),
                  std::string::npos)
            << r.err;
        // "runtime error" is the wording of the undefined-behaviour sanitizer, so in a build that
        // uses it this also shows that the count was refused before any signed arithmetic
        // overflowed.
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("out.txt"), "");
    }
}

}  // namespace
