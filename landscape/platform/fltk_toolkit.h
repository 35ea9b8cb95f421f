#ifndef TARNWICK_PLATFORM_FLTK_TOOLKIT_H
#define TARNWICK_PLATFORM_FLTK_TOOLKIT_H

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "platform/application.h"

namespace tarnwick {

class FltkFormPeer;

// The window backend: every form gets a window and every control a widget
// of the toolkit, kept in step both ways (a change of the state object
// reaches its widget; the user's action on a widget reaches the state
// object, under the application's exception box). The pump lets the
// toolkit handle its events and repaints at most every 50 ms.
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
    // Brings every widget in step and repaints now.
    void syncAll();
    // The pixels of the form's window, read back from the screen, as a
    // BMP file; false when the window is not shown or the file cannot be
    // written.
    bool screenshot(TForm& form, const std::string& fileName);

private:
    TApplication* app = nullptr;
    std::map<TForm*, std::unique_ptr<FltkFormPeer>> peers;
    std::chrono::steady_clock::time_point lastRepaint{};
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
