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

void FltkFormPeer::placeBesideOpener() {
    const TForm* opener = form.openedBy;
    Fl_Window* beside = opener ? toolkit.windowOf(*opener) : nullptr;
    if (!beside || !beside->shown() || FltkToolkit::windowManagerRuns()) return;
    int wx, wy, ww, wh;
    workArea(wx, wy, ww, wh);
    // As the toolkit keeps a window's frame on the screen: 1 px at the
    // sides and below, 20 above.
    const int left = 1, top = 20, frameW = 2, frameH = 21;
    const LayoutRect openerFrame{beside->x() - left, beside->y() - top, beside->w() + frameW, beside->h() + frameH};
    LayoutRect content = openerFrame;
    const std::vector<LayoutRect> openerControls = toolkit.shownControls(*opener);
    if (!openerControls.empty()) {
        int x0 = openerControls[0].x, y0 = openerControls[0].y, x1 = x0, y1 = y0;
        for (const LayoutRect& r : openerControls) {
            x0 = std::min(x0, r.x);
            y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.w);
            y1 = std::max(y1, r.y + r.h);
        }
        content = {x0, y0, x1 - x0, y1 - y0};
    }
    const LayoutRect at = placeBeside(openerFrame, content, window->w() + frameW, window->h() + frameH,
                                      minWidth + frameW, minHeight + frameH, LayoutRect{wx, wy, ww, wh},
                                      toolkit.shownControls());
    window->resize(at.x + left, at.y + top, at.w - frameW, at.h - frameH);
}

}  // namespace tarnwick
