#ifndef TARNWICK_PLATFORM_WINDOW_PLACEMENT_H
#define TARNWICK_PLATFORM_WINDOW_PLACEMENT_H

#include <vector>

#include "platform/form_layout.h"

namespace tarnwick {

// A control of a window already open, on the screen; `keepInSight` for one
// a new window covers only when no other place is left (the buttons that
// open the windows and run the work).
struct OpenControl {
    LayoutRect rect;
    bool keepInSight = false;
};

// Where a new window of w x h (at least leastW x leastH) opens inside the
// work area when nobody else places it, beside the window `opener` it was
// opened from: where it covers none of the open controls, as large as such
// a place lets it be (smaller than w x h only when no place holds it
// whole), then covering the least of the opener, then nearest to the
// opener's right side. When no place of its least size is free, at its
// least size where it covers none of the controls to keep in sight if it
// can, and the fewest others.
LayoutRect placeNewWindow(const LayoutRect& opener, int w, int h, int leastW, int leastH, const LayoutRect& work,
                          const std::vector<OpenControl>& open, int gap = 4);

}  // namespace tarnwick

#endif
