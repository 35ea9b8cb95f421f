#ifndef TARNWICK_PLATFORM_FLTK_TOOLKIT_H
#define TARNWICK_PLATFORM_FLTK_TOOLKIT_H

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/form_layout.h"
#include "platform/window_placement.h"

class Fl_Window;

namespace tarnwick {

class FltkFormPeer;
class FltkControlPeer;

// The window backend: every form gets a window and every control a widget
// of the toolkit, kept in step both ways (a change of the state object
// reaches its widget; the user's action on a widget reaches the state
// object, under the application's exception box). A change of state marks
// its widget stale; the stale widgets are brought in step once, when the
// toolkit has handled its events. The pump lets the toolkit handle its
// events at most every 40 ms; an idle window sleeps.
class FltkToolkit : public WidgetToolkit {
public:
    FltkToolkit();
    ~FltkToolkit() override;
    // True when a display can be opened (DISPLAY names a server that
    // answers).
    static bool displayAvailable();

    void setApplication(TApplication& application) { app = &application; }
    void attach(TForm& form) override;
    void detach(TForm& form) override;
    void pump() override;
    void busyChanged() override;
    void cursorChanged() override;
    void run() override;
    // Brings the stale widgets in step and handles the pending events.
    void settle();
    // What the form's window draws, also where it is covered, as a BMP
    // file, once the window is mapped and drawn; false when the form is
    // not shown, its window does not appear within 2 s, or the file cannot
    // be written.
    bool screenshot(TForm& form, const std::string& fileName);

    // Every widget's rectangle in the window, whether it is shown, its
    // label's width against its room and its scroll area, one a line; then
    // the layout's errors.
    std::string geometry(TForm& form, const std::string& formName) const;

    // A control of the form was shown or hidden: its window places its
    // widgets again once the stale ones are in step.
    void visibilityChanged(const TForm& form);
    // The form's window, or null.
    Fl_Window* windowOf(const TForm& form) const;
    // Where the form's window stands on the screen as the display has it.
    LayoutRect onScreen(const TForm& form) const;
    // What a new window should leave in sight, on the screen: the visible
    // part of every shown control, scroll bar and row of tabs, of the form's
    // window or of every shown window.
    std::vector<OpenControl> openControls(const TForm& form) const;
    std::vector<OpenControl> openControls() const;
    static bool windowManagerRuns();

    void markDirty(FltkControlPeer* peer);
    void forget(FltkControlPeer* peer);
    void flushDirty();

private:
    TApplication* app = nullptr;
    std::map<TForm*, std::unique_ptr<FltkFormPeer>> peers;
    std::vector<FltkControlPeer*> dirty;
    std::chrono::steady_clock::time_point lastPump{};
};

// The user of the window: dialogs and message boxes of the toolkit.
class FltkInteraction : public UserInteraction {
public:
    bool executeDialog(TFileDialog& dialog, std::string& fileName) override;
    MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageButtons buttons) override;
    void showException(const std::string& message) override;
};

}  // namespace tarnwick

#endif
