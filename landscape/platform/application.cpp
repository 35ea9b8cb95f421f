/*
 * Owns the program's forms and passes messages, errors and cursor or busy changes to the user
 * interaction and, if there is one, the widget toolkit. Forms enter through adopt, are found by
 * name, and are closed by quit but destroyed only with the application.
 */
#include "platform/application.h"

#include "platform/desktop_open.h"
#include "platform/form.h"
#include "platform/platform_error.h"

namespace tarnwick {

TApplication::TApplication(UserInteraction& interaction, WidgetToolkit* toolkit)
    : answers(interaction), widgets(toolkit) {}

TApplication::~TApplication() {
    // The forms go in reverse order of their making: later forms may refer
    // to earlier ones.
    while (!forms.empty()) forms.pop_back();
}

// A reused name moves to the new form: after two adoptions as "a", forms holds both, while
// formNamed finds only the second.
TForm& TApplication::adopt(std::unique_ptr<TForm> form, const std::string& name) {
    TForm& adopted = *form;
    forms.push_back(std::move(form));
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it->first == name) {
            names.erase(it);
            break;
        }
    names.emplace_back(name, &adopted);
    if (widgets) widgets->attach(adopted);
    return adopted;
}

TForm* TApplication::formNamed(const std::string& name) const {
    for (const auto& [held, form] : names)
        if (held == name) return form;
    return nullptr;
}

std::vector<std::pair<std::string, TForm*>> TApplication::namedForms() const { return names; }

bool TApplication::quit() {
    if (hasEnded) return true;
    if (busy() && messageBox("A simulation is still running: quit now and lose it?", "", MessageButtons::OKCancel) !=
                      MessageAnswer::OK)
        return false;
    // Set before the handlers run, so that a quit called from an OnClose returns true at once
    // instead of closing the forms again.
    hasEnded = true;
    // Later forms first: they may refer to earlier ones.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        TForm& form = **it;
        // Hidden forms get no OnClose here, and the main form waits until the others are closed.
        if (&form == main || !form.visible()) continue;
        if (form.OnClose) form.OnClose();
        form.hide();
    }
    if (main) {
        if (main->OnClose) main->OnClose();
        main->hide();
    }
    if (busy() && whenEndedWhileBusy) whenEndedWhileBusy();
    return true;
}

MessageAnswer TApplication::messageBox(const std::string& text, const std::string& caption, MessageButtons buttons) {
    return answers.messageBox(text, caption.empty() ? title : caption, buttons);
}

void TApplication::showException(const std::string& message) { answers.showException(message); }

void TApplication::reportError(const std::string& text, const std::string& caption) {
    ++errorCount;
    answers.reportError(text, caption.empty() ? title : caption);
}

// Call it only while an exception is being handled: the bare throw rethrows that one to sort it by
// type, and with none it would terminate the program. An exception of another type gives an empty
// message unless messageOfOther is set.
void TApplication::showCurrentException() {
    std::string message;
    try {
        throw;
    } catch (const PlatformError& e) {
        message = e.what();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        if (messageOfOther) message = messageOfOther(std::current_exception());
    }
    showException(message);
}

void TApplication::processMessages() {
    reapChildren();
    answers.pumped();
    if (widgets) widgets->pump();
}

void TApplication::setCursor(Cursor cursor) {
    screenCursor = cursor;
    if (widgets) widgets->cursorChanged();
}

TApplication::BusyScope::BusyScope(TApplication& application) : app(application) {
    // Scopes nest, and the toolkit hears only of the outermost: depths 0, 1, 2, 1, 0 make two
    // calls, at the first step and the last.
    if (app.busyDepth++ == 0 && app.widgets) app.widgets->busyChanged();
}

TApplication::BusyScope::~BusyScope() {
    if (--app.busyDepth == 0 && app.widgets) app.widgets->busyChanged();
}

}  // namespace tarnwick
