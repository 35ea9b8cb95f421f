/*
 * Compares the report layer's text with exact expected strings, from single tags and tree entries
 * up to whole headers, footers and settings blocks. Most tests write to a string stream; those
 * that need settings::resultStream use a file in a scratch folder and read it back after closing.
 * The global report form and tag time are set through ReportForm where a test depends on them. The
 * last tests cover the text that settings itself writes: distance names, the disequilibrium table
 * and the settings block.
 */
#include "run/report_writers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/data_type.h"
#include "foundation/tri_mat.h"
#include "project/project.h"
#include "run/batch_streams.h"
#include "run/settings.h"
#include "support/scratch_dir.h"

namespace {

using namespace ombrecalc;

// xmlOutput and the tag time as a test sets them, put back afterwards.
struct ReportForm {
    // The two saved values are filled in the initialiser list, before the constructor body
    // overwrites the globals.
    bool xml;
    my_string time;
    explicit ReportForm(bool form, const char* stamp = "01/02/03 at 04:05:06") : xml(xmlOutput), time(TXmlTag::time) {
        xmlOutput = form;
        TXmlTag::time = stamp;
    }
    // Runs when the test leaves its scope, also after a failed ASSERT, so later tests see the old
    // values.
    ~ReportForm() {
        xmlOutput = xml;
        TXmlTag::time = time;
    }
};

// Gives the checks a std::string, which they can compare by content and print on failure.
std::string text(const my_string& s) { return s.c_str(); }

TEST(ReportWriters, XmlTagTexts) {
    ReportForm form(true);
    TXmlTag tag("AMOVA");
    EXPECT_EQ(text(tag.open()), "</data> <AMOVA time=\"01/02/03 at 04:05:06\">\n");
    EXPECT_EQ(text(tag.close()), "</AMOVA> <data>\n");
    EXPECT_EQ(text(tag.write()), "<AMOVA>\n");
    EXPECT_EQ(text(tag.end()), "</AMOVA>\n");

    // The attribute is set step by step on one tag: name alone, name and value, then value alone.
    // Only the middle state may show it.
    tag.attributeName = "locus";
    EXPECT_EQ(text(tag.open()), "</data> <AMOVA time=\"01/02/03 at 04:05:06\">\n") << "a name without value";
    tag.attributeValue = "3";
    EXPECT_EQ(text(tag.open()), "</data> <AMOVA locus=\"3\" time=\"01/02/03 at 04:05:06\">\n");
    tag.attributeName = "";
    EXPECT_EQ(text(tag.open()), "</data> <AMOVA time=\"01/02/03 at 04:05:06\">\n") << "a value without name";

    EXPECT_EQ(text(OmrXmlTags::rootTag.write()), "<Ombrelin>\n");
    EXPECT_EQ(text(OmrXmlTags::refTag.write()), "<reference>\n");
    EXPECT_EQ(text(OmrXmlTags::headerTag.end()), "</header>\n");
}

// The expected texts fix the blank lines and the spaces around the XML anchor as well. The HTML
// anchor has no data block to close, so it is a single line.
TEST(ReportWriters, AnchorsAndHeader) {
    std::ostringstream xml, html, header;
    xml << xml_anchor{"12/01/24at10:00:00_amova"};
    EXPECT_EQ(xml.str(), "</data>\n\n <A NAME=\"12/01/24at10:00:00_amova\"></A> \n<data>\n\n");
    html << html_anchor{"x_1"};
    EXPECT_EQ(html.str(), "<A NAME=\"x_1\"></A>\n");
    header << THeader{"Ombrelin results"};
    EXPECT_EQ(header.str(), "\n</data>\n\n<header>\nOmbrelin results\n</header>\n<data>\n\n");
}

// At one level a folder and a document have different parents: at level 2 the folder goes under
// aux1 and the document under aux2. Level 0 has nothing above it, so both fall back to
// foldersTree.
TEST(ReportWriters, TreeEntriesHangFromTheirLevelsParent) {
    struct Case {
        int level;
        const char* folder;
        const char* document;
    };
    const Case cases[] = {{0, "foldersTree", "foldersTree"},
                          {1, "foldersTree", "aux1"},
                          {2, "aux1", "aux2"},
                          {3, "aux2", "aux3"}};
    for (const Case& c : cases) {
        std::ostringstream out;
        TJSOut js(out);
        js.aux(c.level, "Sample 1", "r.xml#a");
        js.doc(c.level, "Diversity", "r.xml#b");
        // One tab for each level, the same for both kinds of entry.
        const std::string tabs(static_cast<std::size_t>(c.level), '\t');
        EXPECT_EQ(out.str(), tabs + "aux" + std::to_string(c.level) + " = insFld(" + c.folder +
                                 ", gFld(\"Sample 1\", \"r.xml#a\"))\n" + tabs + "insDoc(" + c.document +
                                 ", gLnk(\"R\", \"Diversity\", \"r.xml#b\"))\n")
            << "level " << c.level;
    }
}

TEST(ReportWriters, TreeScriptHead) {
    std::ostringstream out;
    // The word "ignored" must not turn up in the script. The icon folder starts with a slash of
    // its own, which makes four after "file:".
    TJSOut(out).foldersTree("/usr/share/icons/", "ignored", "OMBRELIN RESULTS (p.omp)", "p.xml");
    EXPECT_EQ(out.str(),
              "USETEXTLINKS = 1\nSTARTALLOPEN = 0\nWRAPTEXT = 1\nPRESERVESTATE = 0\nHIGHLIGHT = 1\n"
              "ICONPATH = 'file:////usr/share/icons/'\n"
              "foldersTree = gFld(\"<i>OMBRELIN RESULTS (p.omp)</i>\", \"p.xml\")\n");
}

// The entries of the tree script reach the script named by the settings
// and the anchors the report stream.
TEST(ReportWriters, EntriesIntoNamedFiles) {
    test_support::ScratchDir folder;
    folder.enter();
    // HTML form, so the anchors below are bare lines without data tags.
    ReportForm form(false);
    settings run;
    // Slots 2 and 6 are the tree script and the time stamp, the same numbers as the constants in
    // the writer.
    run.reportFileNames[2] = "tree.js";
    run.reportFileNames[6] = "stamp";
    run.resultFileName = "result.htm";
    // The truncating mode creates the file; opening for reading and writing alone would fail when
    // it does not exist.
    std::fstream report("report.htm", std::ios::in | std::ios::out | std::ios::trunc);
    run.resultStream = &report;
    print_js_doc_entry(run, 2, "_locus", "Locus 1");
    print_js_aux_entry(run, 1, "_sample", "Sample");
    // Closing flushes the anchors to disk before they are read back.
    report.close();
    std::ifstream script("tree.js");
    std::stringstream js;
    js << script.rdbuf();
    // The two entries are in call order, and each link ends in the name of an anchor checked
    // below.
    EXPECT_EQ(js.str(), "\t\tinsDoc(aux2, gLnk(\"R\", \"Locus 1\", \"result.htm#stamp_locus\"))\n"
                        "\taux1 = insFld(foldersTree, gFld(\"Sample\", \"result.htm#stamp_sample\"))\n");
    std::ifstream back("report.htm");
    std::stringstream anchors;
    anchors << back.rdbuf();
    EXPECT_EQ(anchors.str(), "<A NAME=\"stamp_locus\"></A>\n<A NAME=\"stamp_sample\"></A>\n");
}

// With the names the run leaves (all empty) and a report stream that is not
// open, nothing is created.
TEST(ReportWriters, NothingWithoutNames) {
    test_support::ScratchDir folder;
    folder.enter();
    settings run;
    // Never opened, but its address is not null, so the writers do try to insert and the stream
    // refuses the text.
    std::fstream report;
    run.resultStream = &report;
    print_js_doc_entry(run, 0, "_a", "A");
    print_js_aux_entry(run, 1, "_b", "B");
    print_js_ombrelin_log_entry(run);
    Project project;
    project.runSettings.resultStream = &report;
    project.New_print_html_frames_output(true);
    project.New_print_html_results_header(true);
    project.New_print_html_results_footer(true, false);
    // Neither an empty script name nor a closed stream may leave a file behind, not even one of
    // zero length.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ReportWriters, ResultsHeaderAndFooterInBothForms) {
    test_support::ScratchDir folder;
    folder.enter();
    Project project;
    // Slot 4 is the folder put in front of the style sheet's name, as the expected XML head shows.
    project.runSettings.reportFileNames[4] = "/styles/";
    std::fstream report("r.txt", std::ios::in | std::ios::out | std::ios::trunc);
    project.runSettings.resultStream = &report;
    // One file takes the XML header and footer and then the HTML pair. The first argument picks
    // the form here, so the test does not set xmlOutput.
    project.New_print_html_results_header(true);
    project.New_print_html_results_footer(true, true);
    project.New_print_html_results_header(false);
    project.New_print_html_results_footer(false, false);
    report.close();
    std::ifstream in("r.txt");
    std::stringstream all;
    all << in.rdbuf();
    // The XML footer first closes the data block that the header left open, then the root tag.
    EXPECT_EQ(all.str(),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"file:////styles/OmbrelinStyleSheet.xsl\"?>\n"
              "<!--Ombrelin results file-->\n\n<Ombrelin>\n\n<data>\n"
              "\n</data>\n\n</Ombrelin>\n"
              "\n<html>\n<!--Ombrelin results file-->\n<head><style type=\"text/css\">BODY {background-color: "
              "white; font-size: 8pt; font-family: Courier New}</style></head>\n<body bgcolor=white>\n<PRE>"
              "\n</body>\n</PRE>\n</html>");
}

// Method numbers are counted separately for each data type: 1 is "Jukes & Cantor" for DNA but
// "Proportion of difference" for RFLP. A null name marks a number just outside a type's range,
// such as 7 for DNA or -1 for MICROSAT.
TEST(ReportWriters, DistanceMethodNames) {
    initialize_ombrelin_global_objects();
    close_all_global_streams();
    struct Case {
        int type;
        int method;
        const char* name;
    };
    const Case cases[] = {
        {DNA, 0, "Pairwise difference"},   {DNA, 1, "Jukes & Cantor"},
        {DNA, 2, "Kimura 2P"},             {DNA, 3, "Proportion of difference"},
        {DNA, 4, "Tajima & Nei"},          {DNA, 5, "Tamura"},
        {DNA, 6, "Tamura & Nei"},          {RFLP, 0, "Pairwise difference"},
        {RFLP, 1, "Proportion of difference"}, {MICROSAT, 0, "No. of different alleles (FST)"},
        {MICROSAT, 1, "Sum of squared size difference (RST)"}, {STANDARD, 0, "No. of different alleles (FST)"},
        {DNA, 7, nullptr},                 {RFLP, 2, nullptr},
        {MICROSAT, -1, nullptr},           {STANDARD, 1, nullptr},
    };
    for (const Case& c : cases) {
        settings run;
        run.dataType = c.type;
        std::ostringstream out;
        run.print_distance_method(out, c.method);
        // Without a distance nothing at all is written, not even the label or a line end.
        if (c.name == nullptr)
            EXPECT_EQ(out.str(), "") << c.type << " " << c.method;
        else
            EXPECT_EQ(out.str(), std::string("    Distance method: ") + c.name + " (" + std::to_string(c.method) + ")\n");
    }
}

TEST(ReportWriters, DiseqTableInBothModes) {
    // Only the three pairs below the diagonal are filled; the table mirrors them above it and
    // prints "*" on the diagonal itself.
    TriMat p(3);
    p(1, 0) = 0.01;
    p(2, 0) = 0.2;
    // Just under the level of 0.05, so this pair counts as significant and gets "+", while 0.2
    // gets "-".
    p(2, 1) = 0.049;
    // Labels for the rows and columns, not indices: the pair (2, 1) of the matrix is printed as
    // loci 9 and 5.
    const int loci[3] = {2, 5, 9};
    settings run;
    run.SignificanceLevelLD = 0.05;

    // Signs in columns three wide; the value 1 further down gives p-values in columns seven wide.
    run.PrintFlagHistogramLD = 2;
    std::ostringstream signs;
    run.print_diseq_table(signs, p, 3, loci);
    EXPECT_EQ(signs.str(),
              "Table of significant linkage disequilibrium (significance level=0.0500):\n"
              "Locus  #  2  5  9\n"
              "       2  *  +  -\n"
              "       5  +  *  +\n"
              "       9  -  +  *\n");

    // The same matrix and object again, so the mode alone accounts for the difference. The values
    // have four decimals, 0.049 becoming 0.0490.
    run.PrintFlagHistogramLD = 1;
    std::ostringstream values;
    run.print_diseq_table(values, p, 3, loci);
    EXPECT_EQ(values.str(),
              "Table of significant linkage disequilibrium (significance level=0.0500):\n"
              "Locus  #      2      5      9\n"
              "       2      * 0.0100 0.2000\n"
              "       5 0.0100      * 0.0490\n"
              "       9 0.2000 0.0490      *\n");
}

TEST(ReportWriters, PrettySettingsNameTheActiveTasks) {
    ReportForm form(true);
    settings run;
    run.dataType = DNA;
    // The tasks are single bits joined by "or": 0x200 and 0x40 make 0x240.
    run.TaskNumber = task::amova | task::tajima;
    std::ostringstream out;
    run.print_pretty_settings(out);
    const std::string t = out.str();
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(t.rfind("</data> <title time=", 0), 0u);
    EXPECT_NE(t.find("Settings used for Calculations"), std::string::npos);
    EXPECT_NE(t.find("Analysis of molecular variance"), std::string::npos);
    EXPECT_NE(t.find("Tajima's test"), std::string::npos);
    // Its task bit is not set, so the block must not mention it.
    EXPECT_EQ(t.find("Mantel"), std::string::npos);
    // The expected ending is 16 characters long, counting the line end; the two numbers must
    // change together.
    EXPECT_EQ(t.substr(t.size() - 16), "</title> <data>\n");
}

}  // namespace
