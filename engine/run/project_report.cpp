// The frame of a project's report: head and foot of the result file, the
// frameset and tree pages of the report browser. The run names none of the
// files and never opens the report stream, so all of it is dropped here.
#include <fstream>
#include <ostream>

#include "project/project.h"
#include "run/report_writers.h"

namespace ombrecalc {

namespace {

// These values index runSettings.reportFileNames, so they must stay in step with whatever fills
// that array. Slot 4 is used as a folder prefix, the other three as whole file names.
constexpr int treePageName = 1;
constexpr int treeScriptName = 2;
constexpr int framesetPageName = 3;
constexpr int styleSheetFolderName = 4;

// The path is stripped from a local variable, so the caller gets a bare name fit for a page title.
my_string project_file_name() {
    my_string name = settings::input_file;
    name.rm_path();
    return name;
}

}  // namespace

// The data tag opened in the XML form stays open for the report body.
// New_print_html_results_footer closes it, so both calls need the same xml value.
void Project::New_print_html_results_header(bool xml) {
    if (runSettings.resultStream == nullptr) return;
    std::ostream& out = *runSettings.resultStream;
    if (xml) {
        // The XML declaration has to be the very first output in the stream, since a parser
        // rejects one that follows other text. The folder name is joined directly to the style
        // sheet name, so it must bring its own trailing slash.
        out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            << "<?xml-stylesheet type=\"text/xsl\" href=\"file:///"
            << runSettings.reportFileNames[styleSheetFolderName] << "OmbrelinStyleSheet.xsl\"?>\n"
            << "<!--Ombrelin results file-->\n\n"
            << OmrXmlTags::rootTag.write() << "\n"
            << OmrXmlTags::dataTag.write();
    } else {
        out << "\n<html>"
            << "\n<!--Ombrelin results file-->"
            << "\n<head><style type=\"text/css\">BODY {background-color: white; font-size: 8pt; font-family: Courier "
               "New}</style></head>"
            << "\n<body bgcolor=white>"
            << "\n<PRE>";
    }
}

// The first flag is ignored. In the XML form the tags close in reverse order of opening: data
// first, then root.
void Project::New_print_html_results_footer(bool, bool xml) {
    if (runSettings.resultStream == nullptr) return;
    std::ostream& out = *runSettings.resultStream;
    if (xml)
        out << "\n" << OmrXmlTags::dataTag.end() << "\n" << OmrXmlTags::rootTag.end();
    else
        out << "\n</body>\n</PRE>\n</html>";
}

// The two pages are independent: if one cannot be opened it is skipped without a message and the
// other is still tried. An existing page is replaced.
void Project::New_print_html_frames_output(bool) {
    const my_string title = project_file_name();
    std::ofstream frames(runSettings.reportFileNames[framesetPageName].c_str(), std::ios::trunc);
    if (frames) {
        // The tree page takes a left column of 200 pixels and the result file the remaining width.
        frames << "<html>\n<head>\n<title>Ombrelin Result Browser - " << title << "</title>\n</head>\n"
               << "<frameset cols=\"200,*\">\n"
               << "  <frame src=\"" << runSettings.reportFileNames[treePageName] << "\" name=\"treeframe\">\n"
               << "  <frame src=\"" << runSettings.resultFileName << "\" name=\"basefrm\">\n"
               << "</frameset>\n</html>\n";
    }
    std::ofstream tree(runSettings.reportFileNames[treePageName].c_str(), std::ios::trunc);
    if (tree) {
        // The body is empty because initializeDocument() builds the page on load. It must be
        // defined by one of the two scripts, which run in the order written here.
        tree << "<html>\n<head>\n"
             << "<script src=\"ua.js\"></script>\n"
             << "<script src=\"" << runSettings.reportFileNames[treeScriptName] << "\"></script>\n"
             << "</head>\n<body onload=\"initializeDocument()\">\n</body>\n</html>\n";
    }
}

}  // namespace ombrecalc
