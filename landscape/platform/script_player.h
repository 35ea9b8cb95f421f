#ifndef TARNWICK_PLATFORM_SCRIPT_PLAYER_H
#define TARNWICK_PLATFORM_SCRIPT_PLAYER_H

#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"

namespace tarnwick {

class TForm;

// Replays a script of user actions on the application's forms and answers
// its dialogs and boxes from the script. One action a line; blank lines and
// lines starting with '#' are skipped:
//
//   dialog <Dialog> <file>          the next run of that dialog chooses file
//   cancel <Dialog>                 the next run of that dialog is cancelled
//   answer OK|Cancel                the next OK/Cancel box
//   set <Form>.<Control> <text>     types the text into an edit or combo box
//   check <Form>.<Control> 0|1      a check box
//   select <Form>.<Control> <index> an item of a combo box or radio group,
//                                   a page of a page control
//   track <Form>.<Control> <pos>    a track or scroll bar
//   click <Form>.<Control>          a button, a check box or an image
//   mouse <Form>.<Image> <x> <y> move|left|right
//   close <Form>                    closing the main form ends the
//                                   application and the replay (status 0);
//                                   while a run goes on it asks first
//   image <Form>.<Image> <file>     saves the picture shown, as BMP
//   dump <file>                     "Form.Control.Property=value" lines
//   screenshot <Form> <file>        what the window draws (with a window only)
//   layout <Form> <file>            every widget's rectangle in the window, a
//                                   line each (with a window only)
//   during <line>                   the line is carried out at the next
//                                   message pump of the action after it, as
//                                   a user acting while a simulation runs
//
// Standard output gets "MESSAGEBOX [<caption>] <text> -> <answer>",
// "EXCEPTION <message>" and "IGNORED <command> <Form>.<Control> (disabled|
// hidden|busy)" for an action on a control the user cannot reach. A line
// that cannot be carried out writes "SCRIPT ERROR line <n>: <reason>" to
// standard error and ends the replay with status 1. A step of the work that
// fails (a world that cannot be built, a file that does not read) shows its
// box on standard output as any other, writes "ERROR line <n>: <text>" to
// standard error and ends the replay after that line with status 1, so that
// whoever runs the script never takes a failed run for a done one. An
// OK/Cancel box or a dialog the script leaves unanswered is a script error
// ("no answer for the box '<text>'"), also when the step then fails for
// want of the answer.
class ScriptPlayer : public UserInteraction {
public:
    ScriptPlayer(std::ostream& out, std::ostream& err);

    void setApplication(TApplication& application) { app = &application; }
    // Takes a screenshot of a form into a BMP file; false when it cannot.
    std::function<bool(TForm&, const std::string&)> screenshot;
    // The geometry of a form's widgets, as `layout` writes it.
    std::function<std::string(TForm&, const std::string&)> layout;
    // Runs after each line (the window repaints).
    std::function<void()> afterLine;

    // Replays the lines; 0 at their end, 1 after a script error.
    int play(const std::vector<std::string>& lines);
    // Reads the file and replays it; 1 with a script error when it cannot
    // be read.
    int playFile(const std::string& fileName);

    bool executeDialog(TFileDialog& dialog, std::string& fileName) override;
    MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageButtons buttons) override;
    void showException(const std::string& message) override;
    void reportError(const std::string& text, const std::string& caption) override;
    void pumped() override;

    // The dump of every named form, as `dump` writes it.
    std::string dumpText() const;

private:
    struct Failure {
        std::string reason;
    };
    void carryOut(const std::string& line);
    TForm& formOf(const std::string& name) const;
    TControl& target(const std::string& text) const;
    bool ignored(const std::string& command, const std::string& where, const TControl& control);
    template <class Kind>
    Kind& as(TControl& control, const std::string& command) const;

    std::ostream& out;
    std::ostream& err;
    TApplication* app = nullptr;
    std::map<std::string, std::deque<std::optional<std::string>>> dialogAnswers;
    std::deque<MessageAnswer> boxAnswers;
    std::vector<std::pair<int, std::string>> duringLines;
    bool inDuring = false;
    int lineNumber = 0;
    // A problem met inside a handler: reported after the line.
    std::optional<std::string> pending;
    // The failed steps of the line being carried out.
    std::vector<std::string> errors;
};

}  // namespace tarnwick

#endif
