// The user of the window: the file chooser, message boxes and the
// exception box.
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <string>

#include "platform/controls.h"
#include "platform/fltk_toolkit.h"

namespace tarnwick {

namespace {

// "Text files (.txt)|*.txt|All files|*.*" as the chooser's patterns.
std::string chooserPattern(const std::string& filter) {
    // The filter's fields alternate between a description and its pattern, so only the odd ones,
    // counted from 0, are kept and joined with tabs: the example above gives *.txt, a tab, then
    // *.*.
    std::string pattern;
    std::size_t start = 0;
    int field = 0;
    // The <= lets a filter that ends in a bar yield one last empty field; find and substr both
    // accept a start equal to the size.
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::string part = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (field % 2 == 1) pattern += (pattern.empty() ? "" : "\t") + part;
        ++field;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return pattern;
}

}  // namespace

bool FltkInteraction::executeDialog(TFileDialog& dialog, std::string& fileName) {
    const char* chosen = fl_file_chooser(dialog.title.empty() ? (dialog.save ? "Save" : "Open") : dialog.title.c_str(),
                                         chooserPattern(dialog.filter).c_str(), fileName.c_str(), 1);
    // A cancelled chooser returns null, and fileName then keeps what the caller passed in.
    if (!chosen) return false;
    fileName = chosen;
    return true;
}

MessageAnswer FltkInteraction::messageBox(const std::string& text, const std::string& caption,
                                          MessageButtons buttons) {
    // FLTK uses this title for the next dialog only, so it is set before each one.
    fl_message_title(caption.c_str());
    if (buttons == MessageButtons::OK) {
        fl_message("%s", text.c_str());
        return MessageAnswer::OK;
    }
    // fl_choice numbers its buttons from 0, so OK is 1; Escape gives 0 and counts as Cancel.
    return fl_choice("%s", "Cancel", "OK", nullptr, text.c_str()) == 1 ? MessageAnswer::OK : MessageAnswer::Cancel;
}

void FltkInteraction::showException(const std::string& message) {
    fl_message_title("Friction");
    fl_alert("%s", message.c_str());
}

}  // namespace tarnwick
