/*
 * Builds the text fragments of a result report and of its navigation tree. Report text normally
 * sits inside a data block, so the XML pieces close that block, write themselves and reopen it. A
 * tree entry takes two steps: an anchor goes into the report stream, then a script line linking to
 * that anchor is appended to the tree script. The anchor name is shared by both, which is what
 * makes the link resolve. The global xmlOutput picks the form of the anchor, but not of the
 * script.
 */
#include "run/report_writers.h"

#include <fstream>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "run/settings.h"

namespace ombrecalc {

bool xmlOutput = true;

my_string TXmlTag::time = "not set yet";

const TXmlTag OmrXmlTags::rootTag("Ombrelin");
const TXmlTag OmrXmlTags::refTag("reference");
const TXmlTag OmrXmlTags::dataTag("data");
const TXmlTag OmrXmlTags::headerTag("header");

namespace {

my_string text_of(const std::string& s) { return my_string(s.c_str()); }

std::string str(const my_string& s) { return s.c_str(); }

// The report file names the run keeps: the tree script and the time stamp.
constexpr int treeScriptName = 2;
// Both constants index settings::reportFileNames, so they must follow any change in the order of
// that array.
constexpr int timeStampName = 6;

// The anchor of a report place into the report stream, in the form the
// report is written in; the anchor's name.
my_string write_anchor(settings& run, const char* suffix) {
    // The time stamp and the suffix together make the name, as in "stamp" and "_locus" giving
    // "stamp_locus". Two entries with the same suffix in one run would share an anchor.
    my_string anchor = run.reportFileNames[timeStampName];
    anchor += suffix != nullptr ? suffix : "";
    // Only a null stream is skipped here; on a stream that is not open the insertion fails and
    // leaves no text. The name is returned in either case.
    if (run.resultStream != nullptr) {
        if (xmlOutput)
            *run.resultStream << xml_anchor{anchor};
        else
            *run.resultStream << html_anchor{anchor};
    }
    return anchor;
}

// The result file and the anchor joined, such as "result.htm#stamp_locus".
my_string link_to(const settings& run, const my_string& anchor) {
    my_string link = run.resultFileName;
    link += "#";
    link += anchor;
    return link;
}

}  // namespace

TXmlTag::TXmlTag(const char* tagName) : name(tagName) {}

// The tags are built by appending: the optimiser misreads a literal joined
// to a temporary string as overlapping copies.
my_string TXmlTag::open() const {
    // Starts by ending the data block around it; close() opens the next one, so the two are used
    // as a pair.
    std::string t = "</data> <";
    t += str(name);
    if (!attributeName.is_null() && !attributeValue.is_null()) {
        t += " ";
        t += str(attributeName);
        t += "=\"";
        t += str(attributeValue);
        t += "\"";
    }
    t += " time=\"";
    t += str(time);
    t += "\">\n";
    return text_of(t);
}

namespace {

my_string tag_text(const char* before, const std::string& name, const char* after) {
    std::string t = before;
    t += name;
    t += after;
    return text_of(t);
}

}  // namespace

my_string TXmlTag::close() const { return tag_text("</", str(name), "> <data>\n"); }

my_string TXmlTag::write() const { return tag_text("<", str(name), ">\n"); }

my_string TXmlTag::end() const { return tag_text("</", str(name), ">\n"); }

// The two halves leave the data block open again, so an anchor can stand between any two lines of
// data.
std::ostream& operator<<(std::ostream& out, const xml_anchor& anchor) {
    return out << OmrXmlTags::dataTag.end() << "\n <A NAME=\"" << anchor.name << "\"></A> \n"
               << OmrXmlTags::dataTag.write() << "\n";
}

std::ostream& operator<<(std::ostream& out, const html_anchor& anchor) {
    return out << "<A NAME=\"" << anchor.name << "\"></A>\n";
}

std::ostream& operator<<(std::ostream& out, const THeader& header) {
    return out << "\n" << OmrXmlTags::dataTag.end() << "\n<header>\n" << header.text << "\n</header>\n"
               << OmrXmlTags::dataTag.write() << "\n";
}

// A folder at level 2 defines aux2 and hangs from aux1, one level up.
my_string tree_folder_parent(int level) {
    return level <= 1 ? my_string("foldersTree") : text_of("aux" + std::to_string(level - 1));
}

// A document defines no variable, so at level 2 it hangs from aux2, the folder of its own level.
// That folder must already be in the script.
my_string tree_document_parent(int level) {
    return level <= 0 ? my_string("foldersTree") : text_of("aux" + std::to_string(level));
}

void TJSOut::foldersTree(const my_string& iconDirectory, const my_string&, const my_string& title,
                         const my_string& link) {
    _out << "USETEXTLINKS = 1\n"
         << "STARTALLOPEN = 0\n"
         << "WRAPTEXT = 1\n"
         << "PRESERVESTATE = 0\n"
         << "HIGHLIGHT = 1\n"
         << "ICONPATH = 'file:///" << iconDirectory << "'\n"
         << "foldersTree = gFld(\"<i>" << title << "</i>\", \"" << link << "\")\n";
}

void TJSOut::aux(int level, const my_string& label, const my_string& link) {
    // A negative level would turn into a huge unsigned count, so it gets no tabs.
    _out << std::string(level > 0 ? static_cast<std::size_t>(level) : 0, '\t') << "aux" << level << " = insFld("
         << tree_folder_parent(level) << ", gFld(\"" << label << "\", \"" << link << "\"))\n";
}

void TJSOut::doc(int level, const my_string& label, const my_string& link) {
    _out << std::string(level > 0 ? static_cast<std::size_t>(level) : 0, '\t') << "insDoc("
         << tree_document_parent(level) << ", gLnk(\"R\", \"" << label << "\", \"" << link << "\"))\n";
}

void print_js_doc_entry(settings& run, int level, const char* anchorSuffix, const char* label) {
    // Appending keeps the entries of earlier calls, and the stream closes on return, so entries
    // stand in call order. An empty file name leaves the stream unopened and the entry is lost
    // without an error.
    std::ofstream script(run.reportFileNames[treeScriptName].c_str(), std::ios::app);
    const my_string anchor = write_anchor(run, anchorSuffix);
    TJSOut(script).doc(level, label != nullptr ? label : "", link_to(run, anchor));
}

void print_js_aux_entry(settings& run, int level, const char* anchorSuffix, const char* label) {
    std::ofstream script(run.reportFileNames[treeScriptName].c_str(), std::ios::app);
    const my_string anchor = write_anchor(run, anchorSuffix);
    TJSOut(script).aux(level, label != nullptr ? label : "", link_to(run, anchor));
}

// Writes no anchor, as the link leads to a file of its own and not to a place in the report.
void print_js_ombrelin_log_entry(settings& run) {
    std::ofstream script(run.reportFileNames[treeScriptName].c_str(), std::ios::app);
    my_string logName = E.log_file_name();
    logName.rm_path();
    TJSOut(script).doc(0, "Ombrelin log file", logName);
}

}  // namespace ombrecalc
