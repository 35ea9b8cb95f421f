#ifndef OMBRECALC_REPORT_WRITERS_H
#define OMBRECALC_REPORT_WRITERS_H

#include <iosfwd>

#include "foundation/my_string.h"

namespace ombrecalc {

class settings;

// The report layer: the pieces of text with which the analyses describe
// themselves in a result file (XML, or HTML) and in a navigation tree (a
// frameset page, a tree page and a tree script). The run hands every writer
// a report stream that is never open and empty file names, so in this
// program none of it reaches a file; the texts are kept exact all the same,
// because writers and callers are built against them.

// Report text in XML (true) or HTML; the run sets it from XMLOutput.
extern bool xmlOutput;

// One XML tag with an optional attribute.
class TXmlTag {
public:
    explicit TXmlTag(const char* tagName);

    // "</data> <" name [" " attribute "=\"" value "\""] " time=\"" time "\">"
    // and a line end; the attribute only when both its name and value are
    // set.
    my_string open() const;
    // "</" name "> <data>" and a line end.
    my_string close() const;
    // "<" name ">" and a line end.
    my_string write() const;
    // "</" name ">" and a line end.
    my_string end() const;

    my_string name;
    my_string attributeName;
    my_string attributeValue;

    // The date and time of the run ("not set yet" until a run sets it).
    static my_string time;
};

// The tags every report uses.
struct OmrXmlTags {
    static const TXmlTag rootTag;    // "Ombrelin"
    static const TXmlTag refTag;     // "reference"
    static const TXmlTag dataTag;    // "data"
    static const TXmlTag headerTag;  // "header"
};

// A named place of the report, in its XML or HTML form.
struct xml_anchor {
    my_string name;
};
struct html_anchor {
    my_string name;
};
// A section title of the report.
struct THeader {
    my_string text;
};

// The data tag closed, the anchor, the data tag reopened.
std::ostream& operator<<(std::ostream& out, const xml_anchor& anchor);
// "<A NAME=\"" name "\"></A>" and a line end.
std::ostream& operator<<(std::ostream& out, const html_anchor& anchor);
// The header between the data tag's end and its reopening.
std::ostream& operator<<(std::ostream& out, const THeader& header);

// The writer of the navigation tree's script, over the stream given.
class TJSOut {
public:
    explicit TJSOut(std::ostream& out) : _out(out) {}

    // The script's settings, the icon folder as a file address, and the root
    // folder "foldersTree" titled in italics with its link. The second
    // argument is not used.
    void foldersTree(const my_string& iconDirectory, const my_string&, const my_string& title, const my_string& link);
    // The folder variable "aux" LEVEL, indented by LEVEL tabs, inserted under
    // "aux" (LEVEL - 1), or under "foldersTree" at levels 1 and below.
    void aux(int level, const my_string& label, const my_string& link);
    // A document link of kind "R", indented by LEVEL tabs, under
    // "foldersTree" at level 0 (and below) and under "aux" LEVEL otherwise.
    void doc(int level, const my_string& label, const my_string& link);

private:
    std::ostream& _out;
};

// The parent a tree entry at that level hangs from.
my_string tree_folder_parent(int level);
my_string tree_document_parent(int level);

// An anchor (the run's time stamp and the suffix) into the report stream,
// and a document (or folder) entry of the tree script linking to it; the
// script is opened for appending by its name.
void print_js_doc_entry(settings& run, int level, const char* anchorSuffix, const char* label);
void print_js_aux_entry(settings& run, int level, const char* anchorSuffix, const char* label);
// The entry of the error reporter's log file, at level 0.
void print_js_ombrelin_log_entry(settings& run);

}  // namespace ombrecalc

#endif
