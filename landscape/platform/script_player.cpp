/*
 * Replays lines of text as user actions on an application's forms, and answers the dialogs and
 * boxes those actions open. play hands each line to carryOut, which finds the control, checks that
 * a user could reach it and acts inside app->handled. Handlers started there call back into
 * executeDialog, messageBox, reportError and pumped; these note trouble in pending and errors,
 * which play examines once the line is done. Answers must therefore be queued before the action
 * that uses them, and setApplication must come before any line that touches a form.
 */
#include "platform/script_player.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/chart.h"
#include "platform/form.h"
#include "platform/platform_error.h"
#include "platform/text_conversion.h"

namespace tarnwick {

namespace {

// The first word of the text and the rest after the blanks that follow it.
std::pair<std::string, std::string> split(const std::string& text) {
    // Blanks before the first word are skipped, but those at the end stay in the rest: "  set
    // Main.Rate a b" gives "set" and "Main.Rate a b". A text of blanks alone gives two empty
    // strings.
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {"", ""};
    const std::size_t end = text.find_first_of(" \t", start);
    if (end == std::string::npos) return {text.substr(start), ""};
    const std::size_t rest = text.find_first_not_of(" \t", end);
    return {text.substr(start, end - start), rest == std::string::npos ? "" : text.substr(rest)};
}

// playFile reads in binary and std::getline removes only the '\n', so lines of a script with CRLF
// ends arrive here with a '\r' that would otherwise become part of the argument.
std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Replaces strToInt's message by one that names the argument, such as "index 'x' is not an
// integer".
int integerArgument(const std::string& text, const std::string& what) {
    try {
        return strToInt(text);
    } catch (const PlatformError&) {
        throw std::runtime_error(what + " '" + text + "' is not an integer");
    }
}

// Keeps a dumped property on one line: a line break in the value becomes a backslash and an n, and
// a '\r' is dropped.
std::string flattened(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

}  // namespace

// Both streams are held by reference and must outlive the player.
ScriptPlayer::ScriptPlayer(std::ostream& out, std::ostream& err) : out(out), err(err) {}

int ScriptPlayer::playFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        err << "SCRIPT ERROR line 0: cannot read the script '" << fileName << "'" << std::endl;
        return 1;
    }
    std::vector<std::string> lines;
    // The whole script is in memory before its first line runs, so a file written by the replay
    // cannot change it.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return play(lines);
}

// Stops at the first line that fails. Answers that were not used stay queued for a later call,
// while 'during' lines left from an earlier one are dropped here.
int ScriptPlayer::play(const std::vector<std::string>& lines) {
    duringLines.clear();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        lineNumber = static_cast<int>(k) + 1;
        const std::string line = withoutLineEnd(lines[k]);
        const auto [command, rest] = split(line);
        if (command.empty() || command[0] == '#') continue;
        try {
            // Only stored, with its own number; several may wait for the same action. The text
            // after the word is not looked at until the line is carried out.
            if (command == "during") {
                if (rest.empty()) throw std::runtime_error("'during' needs a line to carry out");
                duringLines.emplace_back(lineNumber, rest);
                continue;
            }
            // Both belong to a single line. Left standing, they would blame this line for an
            // earlier problem.
            pending.reset();
            errors.clear();
            carryOut(line);
            // A box or dialog the script left unanswered is the cause of
            // whatever the step then reported.
            if (pending && !errors.empty()) throw std::runtime_error(*pending);
            if (!errors.empty()) {
                out.flush();
                for (const std::string& text : errors) err << "ERROR line " << lineNumber << ": " << text << std::endl;
                return 1;
            }
            // Any line but another 'during' counts as the action, even 'answer' or 'dialog'. Those
            // run no message pump, so they have to stand before the 'during' line, not after it.
            if (!pending && !duringLines.empty())
                pending = "no message pump ran during the action for the 'during' line " +
                          std::to_string(duringLines.front().first);
            if (pending) throw std::runtime_error(*pending);
        } catch (const std::exception& e) {
            // Flushed before the error is written, so that the two streams keep their order when
            // they go to the same place.
            out.flush();
            err << "SCRIPT ERROR line " << lineNumber << ": " << e.what() << std::endl;
            return 1;
        }
        // Reached only by lines that succeeded; comments, 'during' lines and failures have left
        // this pass of the loop by now.
        if (afterLine) afterLine();
        // The main form was closed: the application, and the replay, end.
        if (app && app->ended()) break;
    }
    out.flush();
    // Only 'during' lines at the end of the script are still waiting here, because an action that
    // left them waiting has already failed above.
    if (!duringLines.empty() && !(app && app->ended())) {
        err << "SCRIPT ERROR line " << duringLines.front().first << ": no action follows the 'during' line"
            << std::endl;
        duringLines.clear();
        return 1;
    }
    return 0;
}

// Carries out all waiting 'during' lines at the first pump, while the handler of the outer action
// is still on the stack.
void ScriptPlayer::pumped() {
    if (inDuring || duringLines.empty()) return;
    inDuring = true;
    const int outer = lineNumber;
    // The list is emptied before the first of its lines runs, so each runs once even if its own
    // handler pumps again. An empty list also tells play that a pump did take place.
    auto lines = std::move(duringLines);
    // A moved-from vector is valid but its content is unspecified, hence the explicit clear.
    duringLines.clear();
    for (const auto& [number, line] : lines) {
        lineNumber = number;
        try {
            carryOut(line);
        } catch (const std::exception& e) {
            // Kept and not thrown on, since the exception would pass through the handler that
            // pumped. The first reason wins, and play reports it under the action's line number,
            // restored below.
            if (!pending) pending = e.what();
        }
    }
    lineNumber = outer;
    inDuring = false;
}

TForm& ScriptPlayer::formOf(const std::string& name) const {
    TForm* form = app->formNamed(name);
    if (!form) throw std::runtime_error("no form '" + name + "'");
    return *form;
}

TControl& ScriptPlayer::target(const std::string& text) const {
    // Splits at the first dot, so a form's name cannot contain one, while everything after it,
    // further dots included, is the control's name.
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) throw std::runtime_error("'" + text + "' is not <Form>.<Control>");
    TForm& form = formOf(text.substr(0, dot));
    TControl* control = form.find(text.substr(dot + 1));
    if (!control) throw std::runtime_error("no control '" + text + "'");
    return *control;
}

// Casts to the kind a command needs, or throws naming the kind it found. 'set', 'select' and
// 'click' accept several kinds; they call it just for the exception when none fits, and ignore the
// result.
template <class Kind>
Kind& ScriptPlayer::as(TControl& control, const std::string& command) const {
    if (auto* kind = dynamic_cast<Kind*>(&control)) return *kind;
    throw std::runtime_error("'" + command + "' does not apply to " + control.form().caption() + " control '" +
                             control.name() + "' (" + control.kind() + ")");
}

// Returns true after logging when a user could not reach the control. That is no error: the replay
// goes on. The first reason that holds is given, so a control both hidden and disabled is logged
// as hidden.
bool ScriptPlayer::ignored(const std::string& command, const std::string& where, const TControl& control) {
    const char* why = nullptr;
    if (!control.shown())
        why = "hidden";
    else if (!control.usable())
        why = "disabled";
    else if (app->busy() && control.guardedWhileBusy)
        why = "busy";
    if (!why) return false;
    out << "IGNORED " << command << " " << where << " (" << why << ")" << std::endl;
    return true;
}

// Carries out one line, for play and for pumped alike, and throws when it cannot. Commands that
// queue answers or work on forms and files come first and return; what remains needs a
// <Form>.<Control> target.
void ScriptPlayer::carryOut(const std::string& line) {
    const auto [command, rest] = split(line);
    if (command == "dialog" || command == "cancel") {
        // Only the first word is the dialog, so a file name may contain blanks: "OpenDialog my
        // file.txt" gives "my file.txt".
        const auto [dialog, file] = split(rest);
        if (dialog.empty() || (command == "dialog" && file.empty()))
            throw std::runtime_error("'" + command + "' needs a dialog" + (command == "dialog" ? " and a file" : ""));
        // Each dialog has its own queue, used in script order, in which nullopt stands for a
        // cancel. The name is not checked here; a misspelt one shows up later, as a missing
        // answer.
        dialogAnswers[dialog].push_back(command == "dialog" ? std::optional<std::string>(file) : std::nullopt);
        return;
    }
    if (command == "answer") {
        if (rest != "OK" && rest != "Cancel") throw std::runtime_error("'answer' takes OK or Cancel");
        boxAnswers.push_back(rest == "OK" ? MessageAnswer::OK : MessageAnswer::Cancel);
        return;
    }
    if (command == "dump") {
        if (rest.empty()) throw std::runtime_error("'dump' needs a file");
        std::ofstream file(rest, std::ios::binary);
        file << dumpText();
        // One test covers opening, writing and flushing, since a failure in any of them leaves the
        // stream in a failed state.
        if (!file.flush()) throw std::runtime_error("cannot write the dump '" + rest + "'");
        return;
    }
    if (command == "close") {
        TForm& form = formOf(rest);
        // A user cannot close a form that is not on the screen, so this is logged like an
        // unreachable control.
        if (!form.visible()) {
            out << "IGNORED close " << rest << " (hidden)" << std::endl;
            return;
        }
        app->handled([&] { form.close(); });
        return;
    }
    if (command == "screenshot") {
        const auto [formName, file] = split(rest);
        TForm& form = formOf(formName);
        if (file.empty()) throw std::runtime_error("'screenshot' needs a form and a file");
        // Empty unless the owner of a window has set it.
        if (!screenshot) throw std::runtime_error("'screenshot' needs the window (--window)");
        if (!screenshot(form, file)) throw std::runtime_error("cannot take the screenshot '" + file + "'");
        return;
    }
    if (command == "layout") {
        const auto [formName, file] = split(rest);
        TForm& form = formOf(formName);
        if (file.empty()) throw std::runtime_error("'layout' needs a form and a file");
        if (!layout) throw std::runtime_error("'layout' needs the window (--window)");
        std::ofstream written(file, std::ios::binary);
        written << layout(form, formName);
        if (!written.flush()) throw std::runtime_error("cannot write the layout '" + file + "'");
        return;
    }
    // Named copies, not bindings: the handlers below capture them, which
    // older compilers refuse for structured bindings.
    const auto pieces = split(rest);
    const std::string& where = pieces.first;
    const std::string& argument = pieces.second;
    if (where.empty()) throw std::runtime_error("unknown command '" + command + "'");
    // Handled before the reachability check: saving a picture is no user action and works for a
    // hidden or disabled image too.
    if (command == "image") {
        TImage& image = as<TImage>(target(where), command);
        if (argument.empty()) throw std::runtime_error("'image' needs a file");
        try {
            image.picture().saveToFile(argument);
        } catch (const PlatformError& e) {
            throw std::runtime_error(e.what());
        }
        return;
    }
    // Looked up before the command word is checked, so an unknown command on a missing control
    // reports the control.
    TControl& control = target(where);
    if (command == "set") {
        auto* edit = dynamic_cast<TEdit*>(&control);
        auto* combo = dynamic_cast<TComboBox*>(&control);
        if (!edit && !combo) as<TEdit>(control, command);
        if (ignored(command, where, control)) return;
        // An exception from the control's handler is dealt with by handled and does not fail the
        // line. An empty argument clears the text.
        app->handled([&] { edit ? edit->setText(argument) : combo->userType(argument); });
    } else if (command == "check") {
        TCheckBox& box = as<TCheckBox>(control, command);
        if (argument != "0" && argument != "1") throw std::runtime_error("'check' takes 0 or 1");
        // The argument was checked first, so a malformed line fails even when the control is out
        // of reach.
        if (ignored(command, where, control)) return;
        app->handled([&] { box.setChecked(argument == "1"); });
    } else if (command == "select") {
        const int index = integerArgument(argument, "index");
        auto* combo = dynamic_cast<TComboBox*>(&control);
        auto* radio = dynamic_cast<TRadioGroup*>(&control);
        auto* pages = dynamic_cast<TPageControl*>(&control);
        if (!combo && !radio && !pages) as<TComboBox>(control, command);
        if (ignored(command, where, control)) return;
        // A user can only pick one of the items there are.
        const int items = combo ? static_cast<int>(combo->items().size())
                                : radio ? static_cast<int>(radio->items().size())
                                        : static_cast<int>(pages->pages.size());
        // Valid indexes run from 0 to items - 1: with two items, 2 is refused. The test comes
        // after ignored, so on an unreachable control the index does not matter.
        if (index < 0 || index >= items)
            throw std::runtime_error("index " + std::to_string(index) + " is not one of the " +
                                     std::to_string(items) + " items of " + where);
        app->handled([&] {
            if (combo) combo->userSelect(index);
            if (radio) radio->setItemIndex(index);
            if (pages) pages->setActivePageIndex(index);
        });
    } else if (command == "track") {
        TTrackBar& bar = as<TTrackBar>(control, command);
        const int position = integerArgument(argument, "position");
        if (ignored(command, where, control)) return;
        // Unlike an index, the position is passed on without a range check.
        app->handled([&] { bar.setPosition(position); });
    } else if (command == "click") {
        auto* button = dynamic_cast<TButton*>(&control);
        auto* box = dynamic_cast<TCheckBox*>(&control);
        auto* image = dynamic_cast<TImage*>(&control);
        if (!button && !box && !image) as<TButton>(control, command);
        if (ignored(command, where, control)) return;
        app->handled([&] {
            if (button) button->click();
            if (box) box->setChecked(!box->checked());
            if (image && image->OnClick) image->OnClick();
        });
    } else if (command == "mouse") {
        TImage& image = as<TImage>(control, command);
        std::istringstream words(argument);
        std::string xs, ys, action, extra;
        // Missing words stay empty and are refused below. extra catches a word too many, as in "7
        // 9 left now".
        words >> xs >> ys >> action >> extra;
        const int x = integerArgument(xs, "x"), y = integerArgument(ys, "y");
        if ((action != "move" && action != "left" && action != "right") || !extra.empty())
            throw std::runtime_error("'mouse' takes <x> <y> move|left|right");
        if (ignored(command, where, control)) return;
        app->handled([&] {
            // The move is sent for every action and comes first, because OnClick and
            // OnContextPopup take no coordinates: a handler can know the position only from the
            // move before it.
            if (image.OnMouseMove) image.OnMouseMove(x, y);
            if (action == "left" && image.OnClick) image.OnClick();
            if (action == "right" && image.OnContextPopup) image.OnContextPopup();
        });
    } else {
        throw std::runtime_error("unknown command '" + command + "'");
    }
}

bool ScriptPlayer::executeDialog(TFileDialog& dialog, std::string& fileName) {
    auto& answers = dialogAnswers[dialog.name()];
    if (answers.empty()) {
        // The handler sees a cancelled dialog and runs on to its end; play reports the missing
        // answer after that. An earlier problem is kept, being the likelier cause.
        if (!pending) pending = "no answer for the dialog " + dialog.name();
        return false;
    }
    // Copied out, because pop_front destroys the element. On a cancel fileName is left as it was.
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    fileName = *answer;
    return true;
}

// A box with only OK needs no answer and takes none from the queue. An OK/Cancel box without an
// answer returns Cancel, so the handler does not go ahead, and is noted in pending.
MessageAnswer ScriptPlayer::messageBox(const std::string& text, const std::string& caption, MessageButtons buttons) {
    MessageAnswer answer = MessageAnswer::OK;
    if (buttons == MessageButtons::OKCancel) {
        if (boxAnswers.empty()) {
            if (!pending) pending = "no answer for the box '" + text + "'";
            answer = MessageAnswer::Cancel;
        } else {
            answer = boxAnswers.front();
            boxAnswers.pop_front();
        }
    }
    out << "MESSAGEBOX [" << caption << "] " << text << " -> " << (answer == MessageAnswer::OK ? "OK" : "Cancel")
        << std::endl;
    return answer;
}

// Only logged. Unlike reportError, it leaves the line successful.
void ScriptPlayer::showException(const std::string& message) { out << "EXCEPTION " << message << std::endl; }

void ScriptPlayer::reportError(const std::string& text, const std::string& caption) {
    // Being an OK box, it cannot use up an answer meant for a later question.
    messageBox(text, caption, MessageButtons::OK);
    errors.push_back(text);
}

std::string ScriptPlayer::dumpText() const {
    std::string text;
    for (const auto& [name, form] : app->namedForms()) {
        // With a window attached the peer tells what is really shown; otherwise the form's own
        // flag counts.
        const bool visible = form->peer ? form->peer->readVisible() : form->visible();
        text += name + ".Caption=" + flattened(form->caption()) + "\n";
        text += name + ".Visible=" + (visible ? "1" : "0") + "\n";
        PropertyList members;
        form->describeMembers(members);
        for (const Property& p : members) text += name + "." + p.name + "=" + flattened(p.value) + "\n";
        for (const auto& control : form->controls()) {
            PropertyList properties;
            control->describe(properties);
            // The peer gets the list after the control has filled it, so the dump can reflect the
            // window's state and not just the control's.
            if (control->peer) control->peer->readBack(properties);
            for (const Property& p : properties)
                text += name + "." + control->name() + "." + p.name + "=" + flattened(p.value) + "\n";
        }
    }
    return text;
}

}  // namespace tarnwick
