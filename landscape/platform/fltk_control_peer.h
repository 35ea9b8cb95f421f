#ifndef TARNWICK_PLATFORM_FLTK_CONTROL_PEER_H
#define TARNWICK_PLATFORM_FLTK_CONTROL_PEER_H

#include <string>
#include <vector>

#include "platform/controls.h"

class Fl_Widget;

namespace tarnwick {

class FltkToolkit;
class TApplication;

// One control's widget, kept in step both ways: a change of the control
// marks the widget stale, the toolkit copies it once; the user's action on
// the widget reaches the control under the application's exception box.
class FltkControlPeer : public ControlPeer {
public:
    FltkControlPeer(TControl& control, Fl_Widget* widget, TApplication* app, FltkToolkit& toolkit);
    ~FltkControlPeer() override;
    FltkControlPeer(const FltkControlPeer&) = delete;
    FltkControlPeer& operator=(const FltkControlPeer&) = delete;

    // A change only marks the widget stale: the toolkit copies the state
    // once, before it sleeps, however many changes came in between.
    void refresh() override { markDirty(); }
    void markDirty();
    void sync() {
        dirty = false;
        copyState();
    }
    bool isDirty() const { return dirty; }
    void copyState();
    bool guarded() const { return control.guardedWhileBusy; }

    // Visible and enabled as the control itself is: the widgets of its
    // containers hide and disable it with them. A page's group is shown by
    // its tabs. A guarded button is inactive while the application is busy.
    void syncState();
    // True when the widget was shown or hidden.
    static bool mirror(Fl_Widget* w, bool visible, bool active, bool byTabs);
    // The caption and after-text boxes of the control's field.
    std::vector<Fl_Widget*> companions;
    Fl_Widget* widget;
    TControl& control;

    void readBack(PropertyList& properties) const override;

private:
    static void fired(Fl_Widget*, void* data);
    void userChanged();

    TApplication* app;
    FltkToolkit& toolkit;
    std::vector<std::string> items;
    bool dirty = false;
};

}  // namespace tarnwick

#endif
