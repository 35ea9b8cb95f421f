#ifndef TARNWICK_PLATFORM_FLTK_WIDGETS_H
#define TARNWICK_PLATFORM_FLTK_WIDGETS_H

// The window backend's own widgets: pictures in their viewports, sheets
// that follow their viewport, charts. Only the backend's sources include
// this header.

#include <FL/Fl_Scroll.H>
#include <FL/Fl_Widget.H>

#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/controls.h"
#include "platform/form_layout.h"

namespace tarnwick {

class TChart;

// Runs a user's action on a widget as the application runs its handlers.
template <class Action>
void userAction(TApplication* app, TControl& control, Action action) {
    if (!app || !control.usable() || (control.guardedWhileBusy && app->busy())) return;
    app->handled(action);
}

// A picture of the window: the bitmap's pixels shown larger as its area
// asks (LayoutNode::Fit), converted when it is drawn; the mouse events
// carry the position in the bitmap.
class PictureWidget : public Fl_Widget {
public:
    PictureWidget(int x, int y, TImage& image, TApplication* app, LayoutNode::Fit fit, int zoom)
        : Fl_Widget(x, y, 1, 1), image(image), app(app), fit(fit), zoom(zoom) {}
    void take(const TBitmap& bitmap) {
        source = bitmap;
        stale = true;
        refit();
    }
    // The size shown in the viewport the picture's scroll area has now.
    void refit();
    void draw() override;
    int handle(int event) override;

private:
    // Each shown pixel takes the bitmap's pixel it lies on.
    void convert();

    TImage& image;
    TApplication* app;
    LayoutNode::Fit fit;
    int zoom;
    TBitmap source;
    std::vector<unsigned char> pixels;
    int shownWidth = 0, shownHeight = 0;
    bool stale = false;
};

// A picture's viewport: the picture fits itself again when it changes size.
class AreaScroll : public Fl_Scroll {
public:
    AreaScroll(int x, int y, int w, int h) : Fl_Scroll(x, y, w, h) {}
    PictureWidget* picture = nullptr;
    void resize(int x, int y, int w, int h) override {
        Fl_Scroll::resize(x, y, w, h);
        if (picture) picture->refit();
    }
};

// A sheet's viewport: its content follows the viewport's size.
class SheetScroll : public Fl_Scroll {
public:
    SheetScroll(int x, int y, int w, int h) : Fl_Scroll(x, y, w, h) {}
    std::function<void()> resized;
    void resize(int x, int y, int w, int h) override {
        const bool changed = w != this->w() || h != this->h();
        Fl_Scroll::resize(x, y, w, h);
        if (changed && resized) resized();
    }
};

// A chart as its SVG draws it: title, axes with their titles and ticks,
// each series as a polyline in its colour, the legend.
class ChartWidget : public Fl_Widget {
public:
    ChartWidget(int x, int y, int w, int h, TChart& chart) : Fl_Widget(x, y, w, h), chart(chart) {}
    void draw() override;

private:
    TChart& chart;
};

// An item as a menu shows it: the menu reads '/' as a submenu and '&' as a
// shortcut.
std::string menuText(const std::string& item);

}  // namespace tarnwick

#endif
