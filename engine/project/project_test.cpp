/*
 * Checks that project files load into the expected model, that damaged ones are refused with the
 * right report, and that written sections read back unchanged. The model is turned into text by
 * describe and describe_alleles, so a test compares one string instead of probing many fields. The
 * ProjectFiles fixture copies the data files into a scratch folder, variant writes a damaged copy
 * there, and reports_of and reported search what a ReportCapture collected. A typical test passes
 * a path to read_project, which gives 1 for success and 0 for refusal, then compares the text or
 * the reports.
 */
#include "project/project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scratch_dir.h"
#include "support/text_tables.h"
#include "project/cleaner.h"
#include "project/project_for_tests.h"

namespace {

using namespace ombrecalc;
using for_tests::prepare_project;
using for_tests::read_project;
using test_support::parse_report;
using test_support::Report;
using test_support::ReportCapture;
using test_support::ScratchDir;

// The trailing slash belongs to the value: file names are appended to it directly.
const std::string data_dir = std::string(TEST_DATA_DIR) + "/projects/";

// The fixture's text.
std::string fixture_text(const std::string& name) { return test_support::readFile(data_dir + name); }

// Gives the invisible separators a readable name in the expected texts; another character stands
// for itself, so '/' prints as "/".
std::string separator_name(char c) {
    return c == '\0' ? "none" : c == ' ' ? "blank" : c == '\t' ? "tab" : std::string(1, c);
}

// The model of a project as text: profile, haplotype list, distance matrix,
// samples with their entries, structure.
std::string describe(Project& p) {
    // Numbers go through the stream's default format, so a whole-numbered double prints without
    // decimals: a size of 5 reads "5", a distance of 1.5 reads "1.5". A change to the layout here
    // has to be carried into the expected strings of EveryDataTypeReadsIntoTheModel and the
    // searches of the prepared-data test.
    std::ostringstream out;
    const ProfileSettings& f = p.profile;
    out << "profile " << data_type_name(f.DataType) << " genotypic=" << f.GenotypicData << " phase=" << f.GameticPhase
        << " separator=" << separator_name(f.LocusSeparator) << " missing=" << f.MissingData << " freq=" << f.Frequency
        << " recessive=" << f.RecessiveData << ":" << f.RecessiveAllele << " samples=" << f.NbSamples << " title=\""
        << f.Title << "\"\n";
    out << "list \"" << p.haploList.name << "\":";
    for (long i = 0; i < p.haploList.count(); ++i) {
        const HaploDef& d = *p.haploList[i];
        out << " " << d.id << "=" << d.content << ":" << d.totalCount;
    }
    out << "\n";
    // A project without a matrix gets no matrix line at all. WrittenSectionsReadBackToTheSameModel
    // relies on this when it sets the size to 0.
    if (p.distMat.size > 0) {
        out << "matrix \"" << p.distMat.name << "\" " << p.distMat.size << ":";
        for (const my_string& label : p.distMat.labels) out << " " << label;
        for (int i = 0; i < p.distMat.matrix.dim(); ++i) {
            out << " |";
            // Row i prints i + 1 values, the lower triangle with its diagonal, so three labels
            // give "| 0 | 1 0 | 3 2 0".
            for (int j = 0; j <= i; ++j) out << " " << p.distMat.matrix(i, j);
        }
        out << "\n";
    }
    for (long s = 0; s < p.samples->count(); ++s) {
        const Population& pop = *(*p.samples)[s];
        out << "sample \"" << pop.name << "\" #" << pop.sampleIndex << " size " << pop.sampleSize << " n "
            << pop.numHaplotypes << ":";
        // Gametic entries print as id and count, "h1x3". The loop after this one prints the
        // individuals of genotypic data with both their data lines, "ind1x3[AG/AG]". A list
        // without entries prints nothing, so neither loop needs to ask for the kind of data.
        for (long i = 0; i < pop.haplotypes.count(); ++i)
            out << " " << pop.haplotypes[i]->haploDef->id << "x" << pop.haplotypes[i]->count;
        for (long i = 0; i < pop.phenotypes.count(); ++i) {
            const TPhenotype& ph = *pop.phenotypes[i];
            out << " " << ph.name << "x" << ph.abs_freq << "[" << ph.data_lines[0] << "/" << ph.data_lines[1] << "]";
        }
        out << "\n";
    }
    const Structure& st = *p.structure;
    // Without groups the line is left out, as the expected text of rflp_haploid.omp shows.
    // Otherwise the group's size follows its closing brace: "{ north north0 }2" is a group of two
    // samples.
    if (st.nbGroups > 0) {
        out << "structure \"" << st.name << "\" " << st.nbSamplesInGroups << ":";
        for (int g = 0; g < st.nbGroups; ++g) {
            out << " {";
            for (long m = 0; m < st.groups[g].count(); ++m) out << " " << st.groups[g][m]->name;
            out << " }" << st.groupSizes[g];
        }
        out << "\n";
    }
    return out.str();
}

// The loci of the allele database: each allele's name and total.
std::string describe_alleles(const TAlleleDB& db) {
    // Alleles print in the order in which the locus holds them, so the expected strings also pin
    // that order.
    std::ostringstream out;
    for (long l = 0; l < db.count(); ++l) {
        const TLocus& locus = *db[l];
        out << locus.name << ":";
        for (long a = 0; a < locus.count(); ++a) out << " " << locus[a]->name << "=" << locus[a]->total;
        out << "\n";
    }
    return out.str();
}

// Each test works in a fresh folder holding copies of the fixture files, so
// that what the cleaner makes beside a project stays out of the sources.
class ProjectFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a file that one test overwrites is
    // whole again in the next. Subfolders of the data folder are skipped.
    ProjectFiles() {
        work.enter();
        for (const auto& entry : std::filesystem::directory_iterator(data_dir))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), work / entry.path().filename().string());
    }
    // Gives the path of the scratch copy, not of the source file; fixture_text is the one that
    // reads the source.
    std::string fixture(const std::string& name) const { return work.file(name); }

    ScratchDir work;
};

// Reads one small project per data type and compares the whole model. The numbers hang together:
// h1 totals 4 in the list because north holds 3 of it and north0 holds 1. In diploid data an
// individual is two entries and twice its count in gene copies, so lake with ind1x1 and ind2x2 has
// n 4 and size 2 * (1 + 2) = 6.
TEST_F(ProjectFiles, EveryDataTypeReadsIntoTheModel) {
    struct Case {
        const char* file;
        const char* model;
    };
    const Case cases[] = {
        {"dna_haploid.omp",
         "profile DNA genotypic=0 phase=1 separator=none missing=? freq=0 recessive=0:null samples=3 "
         "title=\"Two islands\"\n"
         "list \"island haplotypes\": h1=ACGTACGT:4 h2=ACGTACGA:2 h3=acgaacga:1 h4=ACGTTCGT:3 h5=AC??ACGT:1 "
         "h6=????????:1\n"
         "matrix \"pairwise\" 3: h1 h2 h3 | 0 | 1 0 | 3 2 0\n"
         "sample \"north\" #0 size 5 n 2: h1x3 h2x2\n"
         "sample \"south\" #1 size 4 n 2: h3x1 h4x3\n"
         "sample \"north0\" #2 size 3 n 3: h1x1 h5x1 h6x1\n"
         "structure \"islands\" 3: { north north0 }2 { south }1\n"},
        {"rflp_haploid.omp",
         "profile RFLP genotypic=0 phase=1 separator=blank missing=? freq=1 recessive=0:null samples=2 "
         "title=\"RFLP sites\"\n"
         "list \"no_name\": r1= 0 1 1 0:6 r2= 0 1 0 0:6 r3= 1 1 0 0:2\n"
         "matrix \"\" 3: r1 r2 r3 | 0 | 1 0 | 2 1.5 0\n"
         "sample \"pop A\" #0 size 10 n 3: r1x5 r2x3 r3x2\n"
         "sample \"pop B\" #1 size 4 n 2: r1x1 r2x3\n"},
        {"microsat_diploid.omp",
         "profile MICROSAT genotypic=1 phase=0 separator=blank missing=? freq=0 recessive=0:null samples=2 "
         "title=\"Lake and river\"\n"
         "list \"no_name\":\n"
         "sample \"lake\" #0 size 6 n 4: ind1x1[ 102 210/ 104 210] ind2x2[ 102 212/ 102 ?]\n"
         "sample \"river\" #1 size 4 n 4: ind3x1[ 104 212/ 106 210] ind4x1[ ? ?/ ? ?]\n"
         "structure \"catchment\" 2: { lake river }2\n"},
        {"dna_diploid.omp",
         "profile DNA genotypic=1 phase=1 separator=none missing=? freq=0 recessive=0:null samples=1 "
         "title=\"Phased sequences\"\n"
         "list \"no_name\":\n"
         "sample \"phased\" #0 size 8 n 4: ind1x3[AG/AG] ind2x1[AT/GG]\n"},
        {"standard_recessive.omp",
         "profile STANDARD genotypic=1 phase=0 separator=blank missing=? freq=0 recessive=1:nul samples=1 "
         "title=\"Dominant markers\"\n"
         "list \"no_name\":\n"
         "sample \"plants\" #0 size 4 n 4: p1x1[ A E/ B E] p2x1[ A nul/ A nul]\n"},
        {"frequency.omp",
         "profile FREQUENCY genotypic=0 phase=1 separator=blank missing=? freq=0 recessive=0:null samples=2 "
         "title=\"Haplotype counts\"\n"
         "list \"no_name\": t1=:4 t2=:3 t3=:2\n"
         "sample \"a\" #0 size 6 n 2: t1x4 t2x2\n"
         "sample \"b\" #1 size 3 n 2: t2x1 t3x2\n"
         "structure \"\" 2: { a b }2\n"},
    };
    for (const Case& c : cases) {
        Project project;
        // A failed read ends the test here, since the model of a refused project is not worth
        // comparing; a mere difference in the text lets the remaining files run.
        ASSERT_EQ(read_project(project, fixture(c.file)), 1) << c.file;
        EXPECT_EQ(describe(project), c.model) << c.file;
    }
}

// The two fixtures hold the same data, one inline and one spread over external files, so their
// descriptions must agree to the last character. The inline text is itself pinned by
// EveryDataTypeReadsIntoTheModel.
TEST_F(ProjectFiles, ExternalFilesWithCrlfLineEndsReadAsTheSameDataInline) {
    Project inline_project, external;
    ASSERT_EQ(read_project(inline_project, fixture("dna_haploid.omp")), 1);
    ASSERT_EQ(read_project(external, fixture("dna_extern.omp")), 1);
    EXPECT_EQ(describe(external), describe(inline_project));
    // The label position does not appear in the text from describe, so it needs its own check.
    EXPECT_EQ(external.distMat.labelPosition, 1);
}

TEST_F(ProjectFiles, PhenotypeAllelesEnterTheDatabaseByHalfTheirRelativeFrequency) {
    Project project;
    ASSERT_EQ(read_project(project, fixture("dna_diploid.omp")), 1);
    Samples& samples = *project.samples;
    // The samples must know the database before the vectors are built, because building is what
    // enters the alleles into it.
    samples.init_all_pointers(&project.alleleDB);
    samples[0]->make_all_blanks('\0');
    samples.build_all_vectors('\0');
    EXPECT_EQ(describe_alleles(project.alleleDB), "Locus 0: null=0 A=0.875 G=0.125\nLocus 1: null=0 G=0.875 T=0.125\n");
    const TPhenotype& second = *samples[0]->phenotypes[1];
    ASSERT_EQ(second.hapl1->alleles.count(), 2);
    // Compares pointers, not names: a haplotype's allele has to be the very object that the
    // database holds, so that both see the same total.
    EXPECT_EQ(second.hapl1->alleles[0], project.alleleDB[0]->find_allele_by_name(my_string("A")));
    EXPECT_EQ(second.hapl2->alleles[1], project.alleleDB[1]->find_allele_by_name(my_string("G")));
    // One individual of four.
    EXPECT_DOUBLE_EQ(second.rel_freq, 0.25);
}

// Follows the haploid fixture through preparation. The entry h6, all missing, leaves north0, whose
// size and number of entries both go from 3 to 2, while its definition stays in the list with a
// total of 0.
TEST_F(ProjectFiles, PreparedDataAreUpperCasedCheckedAndHaveTheirAlleles) {
    Project project;
    ASSERT_EQ(read_project(project, fixture("dna_haploid.omp")), 1);
    ASSERT_EQ(prepare_project(project), 1);
    std::string model = describe(project);
    // Upper-cased, and the entry made of missing data alone is gone.
    EXPECT_NE(model.find("h3=ACGAACGA:1"), std::string::npos) << model;
    EXPECT_NE(model.find("h6=????????:0"), std::string::npos) << model;
    EXPECT_NE(model.find("sample \"north0\" #2 size 2 n 2: h1x1 h5x1\n"), std::string::npos) << model;
    // The expected totals give 0.1 to each of the six definitions, whatever its count in the
    // samples. At locus 3, h1, h2 and h4 have T, h3 has A, and h5 and h6 are missing: 0.3, 0.1 and
    // 0.2. The dropped h6 still has its share here.
    std::vector<std::string> loci = test_support::splitLines(describe_alleles(project.alleleDB));
    ASSERT_EQ(loci.size(), 8u);
    EXPECT_EQ(loci[0], "Locus 0: null=0 A=0.5 ?=0.1");
    EXPECT_EQ(loci[3], "Locus 3: null=0 T=0.3 A=0.1 ?=0.2");
    EXPECT_EQ(loci[7], "Locus 7: null=0 T=0.3 A=0.2 ?=0.1");
    const HaploDef& h4 = *project.haploList.find_id("h4");
    ASSERT_EQ(h4.alleles.count(), 8);
    // Index 4 is the fifth site of ACGTTCGT, where h4 has T and the other definitions with data
    // have A.
    EXPECT_EQ(h4.alleles[4]->name, "T");
    EXPECT_EQ(h4.alleles[4], project.alleleDB[4]->find_allele_by_name(my_string("T")));
}

// A fixture with one text replaced, written into the working folder beside
// the copies of the other fixture files (for the external files).
std::string variant(const ScratchDir& work, const std::string& file, const std::string& from,
                    const std::string& to) {
    std::string text = fixture_text(file);
    // Replaces the first occurrence alone, so a text that occurs more than once in the fixture
    // must be given with enough around it to hit the place meant.
    std::size_t at = text.find(from);
    // An empty path tells the caller that the text was not found, which would otherwise look like
    // a valid project that fails to fail.
    if (at == std::string::npos) return "";
    text.replace(at, from.size(), to);
    std::string path = work.file("variant.omp");
    // Binary mode writes the line ends as they stand in the text. The temporary stream closes at
    // the end of the statement, so the file is complete before it is read. The name is the same at
    // each call: a new variant replaces the last one.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Keeps the captured lines that parse as reports, in their order, and drops other output.
std::vector<Report> reports_of(const ReportCapture& capture) {
    std::vector<Report> reports;
    for (const std::string& line : capture.lines()) {
        Report r;
        if (parse_report(line, r)) reports.push_back(r);
    }
    return reports;
}

// Each case makes one replacement in a good fixture and expects the read to return 0 and to leave
// one particular report. The level is part of the expectation, and a WARNING can go with a
// refusal: data without a sample name give warning 207, and the read still fails.
TEST_F(ProjectFiles, MalformedProjectsFailWithTheirReport) {
    struct Case {
        const char* file;
        std::string from;
        std::string to;
        const char* level;
        int code;
        const char* where;
    };
    // These strings must live as long as the table below, which keeps pointers into them from
    // c_str().
    const std::string ns = "Project::newOpen()";
    const std::string dm = "DistMat::ReadDistanceMatrix()";
    const std::string sr = "Samples::NewRead()";
    const std::string gam = "Population::New_read_gametic_data()";
    const std::string gen = "Population::New_read_genotypic_data()";
    const std::string st = "Structure::NewReadStructure";
    const char* dna = "dna_haploid.omp";
    const char* ext = "dna_extern.omp";
    const char* mic = "microsat_diploid.omp";
    // Must match the fixture's second group to the tab, since it serves as the text to search for
    // and as the start of several replacements.
    const std::string second_group = "\t\tGroup={\n\t\t\t\"south\"\n\t\t}";
    // The same replacement may stand in two rows, because a failure is reported at more than one
    // level. A sample block that is cut short by another SampleName gives 194 from the
    // population's reader and then 63 from the samples' reader, and each row looks for one of
    // them.
    const Case cases[] = {
        {dna, "NbSamples=3", "NbSamples=3x", "ERROR", 95, ns.c_str()},
        {dna, "NbSamples=3", "NbSamples=1e10", "ERROR", 95, ns.c_str()},
        {dna, "MatrixSize=3", "MatrixSize=0", "ERROR", 15, ns.c_str()},
        {dna, "MatrixSize=3", "MatrixSize=-3", "ERROR", 15, ns.c_str()},
        {dna, "MatrixSize=3", "MatrixSize=nan", "ERROR", 15, ns.c_str()},
        {dna, "MatrixSize=3", "MatrixSize=1e12", "ERROR", 15, ns.c_str()},
        {dna, "LabelPosition=LINE", "LabelPosition=DIAGONAL", "ERROR", 16, ns.c_str()},
        {dna, "h1  h2  h3", "h1  h2", "ERROR", 12, dm.c_str()},
        {dna, "3   2   0", "3", "ERROR", 13, dm.c_str()},
        {dna, "1   0", "1x  0", "ERROR", 13, dm.c_str()},
        {dna, "1   0", "1e999", "ERROR", 13, dm.c_str()},
        {dna, "3   2   0\n\t\t}", "3   2   0", "ERROR", 21, dm.c_str()},
        {dna, "\t\t\t3   2   0\n", "", "ERROR", 13, dm.c_str()},
        {dna, "h3\tacgaacga", "h1\tacgaacga", "ERROR", 31, "Haplo_DB::NewReadHaplotypeList()"},
        {dna, "h3\tacgaacga", "h3\tacg7acga", "ERROR", 26, "HaploDef::read_data()"},
        {dna, "h3\tacgaacga", "h3\tacg7acga", "ERROR", 33, "Population::NewReadHaplotypeList()"},
        {dna, "h2\tACGTACGA", "h2\tACGTACG", "ERROR", 69, "Population::NewReadHaplotypeList()"},
        {dna, "acgaacga\n\t\t}", "acgaacga", "ERROR", 194, gam.c_str()},
        {dna, "\t[[HaplotypeDefinition]]\n", "", "ERROR", 189, ns.c_str()},
        {dna, "[Data]\n", "", "ERROR", 189, ns.c_str()},
        {ext, "\"dna_extern_haplotypes.txt\"", "\"missing.txt\"", "ERROR", 200, ns.c_str()},
        {ext, "\"dna_extern_haplotypes.txt\"", "dna_extern_haplotypes.txt", "ERROR", 200, ns.c_str()},
        {ext, "\"dna_extern_matrix.txt\"", "\"missing.txt\"", "ERROR", 200, ns.c_str()},
        {dna, "HaplListName=\"island haplotypes\"", "HaplListName=island", "WARNING", 34, ns.c_str()},
        {dna, "MatrixName=\"pairwise\"", "MatrixName=pairwise", "WARNING", 24, ns.c_str()},
        {dna, "SampleName=\"south\"", "SampleName=south", "ERROR", 62, sr.c_str()},
        {dna, "SampleSize=4", "SampleSize=four", "ERROR", 66, sr.c_str()},
        {dna, "SampleSize=4", "SampleSize=3e9", "ERROR", 66, sr.c_str()},
        {dna, "SampleSize=4", "SampleSize=-4", "ERROR", 66, sr.c_str()},
        {dna, "SampleSize=4", "SampleSize=4.5", "ERROR", 66, sr.c_str()},
        {dna, "NbSamples=3", "NbSamples=2.7", "ERROR", 95, ns.c_str()},
        {dna, "NbSamples=3", "NbSamples=0x3", "ERROR", 95, ns.c_str()},
        {dna, "GenotypicData=0", "GenotypicData=", "ERROR", 190, "readStringContent(...)"},
        {mic, "GameticPhase=0", "GameticPhase=.5", "ERROR", 190, "readStringContent(...)"},
        {mic, "GameticPhase=0", "GameticPhase=1e-400", "ERROR", 190, "readStringContent(...)"},
        {dna, "\t\tSampleName=\"south\"\n", "", "WARNING", 207, sr.c_str()},
        {dna, "h4  3  ACGTTCGT", "h4  3  ACGTTCGT\n\t\tSampleName=\"x\"", "ERROR", 194, gam.c_str()},
        {dna, "h4  3  ACGTTCGT", "h4  3  ACGTTCGT\n\t\tSampleName=\"x\"", "ERROR", 63, sr.c_str()},
        {dna, "h2  2", "h2  x", "ERROR", 144, gam.c_str()},
        {dna, "h2  2", "h2  -2", "ERROR", 144, gam.c_str()},
        {dna, "h2  2", "h2  3e9", "ERROR", 144, gam.c_str()},
        {dna, "h4  3  ACGTTCGT", "h4  3", "ERROR", 63, gam.c_str()},
        {dna, "h4  3  ACGTTCGT", "h4  3  ACG1TCGT", "ERROR", 63, gam.c_str()},
        {dna, "h3  1", "h3  1  ACGAACGT", "WARNING", 146, gam.c_str()},
        {dna, "h3  1", "h3  1  ACGAACGT", "ERROR", 31, gam.c_str()},
        {dna, "h6  1  ????????", "h6  1  ???????", "ERROR", 69, gam.c_str()},
        {mic, "ind2 2 102 212", "ind2 x 102 212", "ERROR", 149, gen.c_str()},
        {mic, "ind2 2 102 212", "ind2 -2 102 212", "ERROR", 149, gen.c_str()},
        {mic, "ind2 2 102 212", "ind2 2", "ERROR", 149, gen.c_str()},
        {mic, "       102 ?", "       102", "ERROR", 69, gen.c_str()},
        {dna, "Group={\"north\" \"north0\"}", "Group={\"north\" \"west\"}", "ERROR", 51, st.c_str()},
        {dna, "\t\t\t\"south\"", "\t\t\t\"north\"", "ERROR", 206, st.c_str()},
        {dna, "Group={\"north\" \"north0\"}", "Group={north north0}", "ERROR", 205, st.c_str()},
        {dna, second_group, "\t\tGroup=\n\t\t\t\"south\" }", "ERROR", 50, st.c_str()},
        {dna, "NbGroups=2\n", "", "ERROR", 49, st.c_str()},
        {dna, "NbGroups=2", "NbGroups=4", "ERROR", 47, st.c_str()},
        {dna, "NbGroups=2", "NbGroups=-1", "ERROR", 47, st.c_str()},
        {dna, "NbGroups=2", "NbGroups=3", "ERROR", 47, st.c_str()},
        {dna, second_group, second_group + "\n\t\tNbGroups=2", "ERROR", 47, st.c_str()},
        {dna, second_group, "\t[[Mantel]]", "ERROR", 47, st.c_str()},
        {dna, "StructureName=\"islands\"", "StructureName=EXTERN \"islands.txt\"", "ERROR", 195,
         "Structure::NewReadStructure()"},
        // An empty Mantel section is read to its end; its keys are missing.
        {dna, second_group, second_group + "\n\t[[Mantel]]", "ERROR", 203, "Project::newOpen()"},
        {dna, "[Data]\n", "[Data]\n[[Structure]]\n", "ERROR", 172, "Project::open()"},
        {dna, "[Data]\n", "[Data]\n[[Mantel]]\n", "ERROR", 196, "Project::open()"},
        // A group beyond the number announced would be left out of the
        // analyses.
        {dna, second_group, second_group + "\n\t\tGroup={\"north\"}\n\t[[Samples]]\n\t\tSampleName=\"x\"", "ERROR",
         47, st.c_str()},
        {dna, "\tGenotypicData=0\n", "", "ERROR", 203, ns.c_str()},
        {mic, "\tGameticPhase=0\n", "", "ERROR", 203, ns.c_str()},
        {dna, "# Haploid", std::string("# ") + std::string(150000, 'x'), "ERROR", 101, "cleaner::clean_proj_file()"},
    };
    for (const Case& c : cases) {
        // The replacement is cut to 60 characters for the trace, as one of them is a line of more
        // than 150000.
        SCOPED_TRACE(std::string(c.file) + ": " + c.from + " -> " + c.to.substr(0, 60));
        std::string path = variant(work, c.file, c.from, c.to);
        // Separates a row that no longer fits the fixture from a reader that accepts bad input.
        ASSERT_FALSE(path.empty()) << "text not in the fixture";
        // A capture for each case keeps the reports of earlier cases from satisfying a later one.
        ReportCapture capture;
        Project project;
        EXPECT_EQ(read_project(project, path), 0);
        bool found = false;
        // One matching report is enough and others may stand beside it. The text is compared with
        // the message that E holds for the code, so rewording a message does not break the table.
        for (const Report& r : reports_of(capture))
            found = found || (r.level == c.level && r.where == c.where && r.text == E.message_text(c.code));
        EXPECT_TRUE(found) << capture.text();
    }
}

// Only the first report of each capture that names the operation.
bool reported(const ReportCapture& capture, const char* level, int code, const std::string& where) {
    // Looks through the reports until one agrees in level, place and message. Another report from
    // the same operation does not end the search.
    for (const Report& r : reports_of(capture))
        if (r.level == level && r.where == where && r.text == E.message_text(code)) return true;
    return false;
}

// Takes two routes to an overlong line, one in the project file itself and one in an external file
// that it names. Both must fail with code 101 instead of going on with a shortened line.
TEST_F(ProjectFiles, OverlongLinesFailTheReadWhereverTheyAre) {
    // Already as long as a my_string may be, so whatever is put before it on the line takes the
    // line over the limit.
    const std::string data(my_string::max_length, 'A');
    {
        // Read as it stands, as when no cleaned copy could be made.
        std::string text = fixture_text("dna_haploid.omp");
        text.insert(text.find("[Data]"), "# " + data + "\n");
        std::ofstream(work / "raw.omp") << text;
        // Sets the shared input path by hand and calls newOpen directly, which leaves out the
        // cleaner that read_project would run first.
        settings::input_file = (work / "raw.omp").c_str();
        ReportCapture capture;
        Project project;
        EXPECT_EQ(project.newOpen(), 0);
        EXPECT_TRUE(reported(capture, "ERROR", 101, "Project::newOpen()")) << capture.text();
    }
    {
        // Overwrites the scratch copy of the external sample file, so dna_extern.omp itself needs
        // no change.
        std::ofstream(work / "dna_extern_south.txt") << "h3 1\nh4 3 " << data << "\n";
        ReportCapture capture;
        Project project;
        EXPECT_EQ(read_project(project, fixture("dna_extern.omp")), 0);
        // Found when the file is opened, before its lines are read.
        EXPECT_TRUE(reported(capture, "ERROR", 101, "Samples::NewRead()")) << capture.text();
        // The general sample error follows the precise one: NewReadSamples gives 63 for an
        // external file that was refused for a reason other than failing to open.
        EXPECT_TRUE(reported(capture, "ERROR", 63, "Samples::NewRead()"));
    }
}

// The declared size must not decide how much memory is taken before the rows have been seen.
TEST_F(ProjectFiles, ADeclaredMatrixSizeCostsNoMoreThanItsData) {
    // Storage for a hundred thousand rows would be 40 GB; the data hold three.
    std::string path = variant(work, "dna_extern.omp", "MatrixSize=3", "MatrixSize=100000");
    ReportCapture capture;
    Project project;
    EXPECT_EQ(read_project(project, path), 0);
    EXPECT_TRUE(reported(capture, "ERROR", 13, "DistMat::ReadDistanceMatrix()")) << capture.text();
    // The message has to name both numbers, since the code alone does not tell a short matrix from
    // a malformed row.
    EXPECT_NE(capture.text().find("100000 rows were expected, but only 3 were found"), std::string::npos);
    // After the failure no partly filled matrix is left behind.
    EXPECT_EQ(project.distMat.matrix.dim(), 0);
}

// The profile, samples and structure sections a project is written with.
std::string written(Project& project) {
    std::ostringstream out;
    // The order is that of a project file. The samples reader takes a structure header as the end
    // of its section, so the samples have to be written before the structure.
    out << project.profile << *project.samples << *project.structure;
    return out.str();
}

// Reads a fixture, writes its sections, reads those again and compares the two models, which shows
// that the writers and the readers agree on the format for each data type in the list.
TEST_F(ProjectFiles, WrittenSectionsReadBackToTheSameModel) {
    for (const char* file : {"dna_haploid.omp", "microsat_diploid.omp", "dna_diploid.omp", "standard_recessive.omp",
                             "frequency.omp"}) {
        SCOPED_TRACE(file);
        Project original;
        ASSERT_EQ(read_project(original, fixture(file)), 1);
        std::ofstream(work / "written.omp") << written(original);
        Project again;
        ASSERT_EQ(read_project(again, work / "written.omp"), 1);
        // No writer writes a haplotype list or a matrix: the definitions come
        // back from the sample lines.
        original.haploList.name = "no_name";
        // With size 0 describe leaves out the matrix line, to match the file just read, which has
        // no matrix. The list name set above is the one that a project without a haplotype list
        // shows.
        original.distMat.size = 0;
        EXPECT_EQ(describe(again), describe(original));
    }
}

// Writes a profile with varied settings, adds one small sample by hand, and reads the whole back
// through read_project.
TEST_F(ProjectFiles, ProfileReadsBackThroughTheCleaner) {
    // The field read_separator is kept apart from separator because the two can differ: a tab or a
    // '/' comes back as a blank, '\0' stays as it is.
    struct Case {
        int type, genotypic, phase, frequency, recessive;
        char separator, missing;
        const char* allele;
        char read_separator;
    };
    const Case cases[] = {
        {DNA, 0, 1, 0, 0, '\0', '?', "null", '\0'},
        {RFLP, 1, 0, 1, 1, ' ', 'N', "zero", ' '},
        {MICROSAT, 1, 1, 0, 0, '\t', '-', "null", ' '},
        {STANDARD, 0, 1, 1, 0, '/', '?', "x", ' '},
        {FREQUENCY, 0, 1, 0, 0, ' ', '.', "null", ' '},
    };
    for (const Case& c : cases) {
        Project original;
        ProfileSettings& p = original.profile;
        p.Title = "a title";
        // The text below holds one sample where 0 are announced. NewReadSamples treats more
        // samples than announced as a warning, not a failure, so the read still returns 1; the
        // number of samples is therefore not compared afterwards.
        p.NbSamples = 0;
        p.DataType = c.type;
        p.GenotypicData = c.genotypic;
        p.GameticPhase = c.phase;
        p.Frequency = c.frequency;
        p.RecessiveData = c.recessive;
        p.RecessiveAllele = c.allele;
        p.LocusSeparator = c.separator;
        p.MissingData = c.missing;
        std::ostringstream text;
        // The data must suit the type or the read would fail for a reason unrelated to the
        // profile: a number for RFLP and MICROSAT, nothing for FREQUENCY, which has counts alone,
        // and a letter for DNA and STANDARD.
        std::string allele = c.type == RFLP || c.type == MICROSAT ? " 1" : c.type == FREQUENCY ? "" : " A";
        // Genotypic data need a second line for the individual's other haplotype, so the RFLP case
        // writes "x 1 1" and then " 1".
        text << p << "[[Samples]]\nSampleName=\"s\"\nSampleData={\nx 1" << allele << "\n"
             << (c.genotypic ? allele + "\n" : "") << "}\n";
        std::ofstream(work / "profile.omp") << text.str();
        Project again;
        {
            // Holds the reports of this read, among them the expected warning about the number of
            // samples.
            ReportCapture quiet;
            ASSERT_EQ(read_project(again, work / "profile.omp"), 1) << text.str();
        }
        const ProfileSettings& q = again.profile;
        EXPECT_EQ(q.Title, "a title");
        EXPECT_EQ(q.DataType, c.type);
        EXPECT_EQ(q.GenotypicData, c.genotypic);
        EXPECT_EQ(q.GameticPhase, c.phase);
        EXPECT_EQ(q.Frequency, c.frequency);
        EXPECT_EQ(q.RecessiveData, c.recessive);
        EXPECT_EQ(q.RecessiveAllele, c.allele);
        EXPECT_EQ(q.MissingData, c.missing);
        // The cleaner turns every separator but none into the blank.
        EXPECT_EQ(q.LocusSeparator, c.read_separator) << data_type_name(c.type);
    }
}

}  // namespace
