#ifndef TARNWICK_PLATFORM_APPLICATION_H
#define TARNWICK_PLATFORM_APPLICATION_H

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TForm;
class TFileDialog;

enum class MessageButtons { OK, OKCancel };
enum class MessageAnswer { OK, Cancel };
enum class Cursor { Default, HourGlass };

// Whoever answers the application's questions: the user of a window, or a
// script.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;
    // True, with the file name set, when a file was chosen.
    virtual bool executeDialog(TFileDialog& dialog, std::string& fileName) = 0;
    virtual MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageButtons buttons) = 0;
    virtual void showException(const std::string& message) = 0;
    // A step of the work failed: the user of a window reads it in a message
    // box; a script ends with it (see ScriptPlayer).
    virtual void reportError(const std::string& text, const std::string& caption) {
        messageBox(text, caption, MessageButtons::OK);
    }
    // The application's message pump ran (once per engine step).
    virtual void pumped() {}
};

// The widgets of the forms: made for each form as it is registered, kept in
// step by the peers; repainted by the pump.
class WidgetToolkit {
public:
    virtual ~WidgetToolkit() = default;
    virtual void attach(TForm& form) = 0;
    virtual void detach(TForm& form) = 0;
    // Lets the widgets handle their events and repaint.
    virtual void pump() = 0;
    // The busy state changed: the guarded buttons' widgets follow.
    virtual void busyChanged() = 0;
    virtual void cursorChanged() = 0;
    // Runs until the main form is closed.
    virtual void run() = 0;
};

// The one application: its title, its forms by name (for scripts and the
// dump), the message pump, the exception box, the cursor, and the busy
// state of handlers that run the engine.
class TApplication {
public:
    explicit TApplication(UserInteraction& interaction, WidgetToolkit* toolkit = nullptr);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string title = "Friction";

    // Takes the form (the application owns its forms) under a name; a
    // later form of the same name takes the name over.
    TForm& adopt(std::unique_ptr<TForm> form, const std::string& name);
    // The form that holds the name now, or null.
    TForm* formNamed(const std::string& name) const;
    // The named forms in the order they took their names.
    std::vector<std::pair<std::string, TForm*>> namedForms() const;

    // The main form: closing it ends the application with every other form.
    void setMainForm(TForm& form) { main = &form; }
    TForm* mainForm() const { return main; }
    // Ends the application: while a handler runs the engine (busy) it asks
    // first, and the answer Cancel keeps everything as it is (false). Then
    // every form closes, the main form last, and the application has ended.
    // A run cannot be unwound from inside: ended while busy, the
    // application calls whenEndedWhileBusy, which ends the process.
    bool quit();
    bool ended() const { return hasEnded; }
    std::function<void()> whenEndedWhileBusy;

    // A message box; the caption "" is the application's title.
    MessageAnswer messageBox(const std::string& text, const std::string& caption = "",
                             MessageButtons buttons = MessageButtons::OK);
    // The exception box: shows the message; the program goes on.
    void showException(const std::string& message);
    // A failed step, with its reason; the caption "" is the title.
    void reportError(const std::string& text, const std::string& caption = "");
    // The failed steps reported so far: a step that fails without its own
    // message can tell whether one was already given.
    int errorsReported() const { return errorCount; }
    // Runs a user action; an exception escaping it goes to the exception
    // box (a platform error or the simulator's exception by its message).
    template <class Action>
    void handled(Action action);
    void showCurrentException();

    void processMessages();

    Cursor cursor() const { return screenCursor; }
    void setCursor(Cursor cursor);

    bool busy() const { return busyDepth > 0; }
    // Marks the application busy while it lives, also through exceptions.
    class BusyScope {
    public:
        explicit BusyScope(TApplication& application);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TApplication& app;
    };

    // The message of an exception that is neither a platform error nor a
    // standard exception; set by the program for its own exceptions. An
    // exception it does not know has the empty message.
    std::function<std::string(std::exception_ptr)> messageOfOther;

    UserInteraction& interaction() const { return answers; }
    WidgetToolkit* toolkit() const { return widgets; }

private:
    UserInteraction& answers;
    WidgetToolkit* widgets;
    std::vector<std::unique_ptr<TForm>> forms;
    std::vector<std::pair<std::string, TForm*>> names;
    TForm* main = nullptr;
    bool hasEnded = false;
    Cursor screenCursor = Cursor::Default;
    int busyDepth = 0;
    int errorCount = 0;
};

template <class Action>
void TApplication::handled(Action action) {
    try {
        action();
    } catch (...) {
        showCurrentException();
    }
}

}  // namespace tarnwick

#endif
