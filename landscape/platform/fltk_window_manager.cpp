// What the window backend does about the display's window manager: whether
// one runs, and where a new window opens on a display that has none.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/fltk_form_peer.h"
#include "platform/fltk_toolkit.h"

namespace tarnwick {

bool FltkToolkit::displayAvailable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

// A window manager that follows the desktop conventions names its window
// on the root window.
bool FltkToolkit::windowManagerRuns() {
    fl_open_display();
    const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

void FltkFormPeer::workArea(int& x, int& y, int& w, int& h) const {
    const TForm* opener = form.openedBy;
    Fl_Window* beside = opener ? toolkit.windowOf(*opener) : nullptr;
    if (beside && beside->shown())
        Fl::screen_work_area(x, y, w, h, beside->x(), beside->y());
    else
        Fl::screen_work_area(x, y, w, h);
}

LayoutRect FltkFormPeer::onScreen() const {
    LayoutRect at{window->x(), window->y(), window->w(), window->h()};
    if (!window->shown()) return at;
    Window child;
    int x = 0, y = 0;
    if (XTranslateCoordinates(fl_display, fl_xid(window.get()), RootWindow(fl_display, fl_screen), 0, 0, &x, &y,
                              &child)) {
        at.x = x;
        at.y = y;
    }
    return at;
}

void FltkFormPeer::placeBesideOpener() {
    const TForm* opener = form.openedBy;
    Fl_Window* beside = opener ? toolkit.windowOf(*opener) : nullptr;
    if (!beside || !beside->shown() || FltkToolkit::windowManagerRuns()) return;
    int wx, wy, ww, wh;
    workArea(wx, wy, ww, wh);
    // The toolkit keeps room for a frame on the screen around a window, 1 px
    // at the sides and below, 20 above: the window goes where it is put
    // only inside that.
    const int left = 1, top = 20, right = 1, bottom = 1;
    const LayoutRect reach{wx + left, wy + top, ww - left - right, wh - top - bottom};
    const LayoutRect at = placeNewWindow(toolkit.onScreen(*opener), window->w(),
                                         window->h(), minWidth, minHeight, reach, toolkit.openControls());
    window->resize(at.x, at.y, at.w, at.h);
}

}  // namespace tarnwick
