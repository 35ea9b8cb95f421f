/*
 * Draws a bitmap scaled to its surroundings and a chart, and escapes text for menus. For the
 * picture, refit picks the shown size and marks the converted pixels stale when it changes; draw
 * rebuilds them only then, and handle maps the mouse back to bitmap pixels through the same ratio.
 * The chart keeps no drawing state: each draw asks the chart for a frame at the widget's current
 * size.
 */
#include "platform/fltk_widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "platform/chart.h"

namespace tarnwick {

void PictureWidget::refit() {
    int w = source.width(), h = source.height();
    if (w > 0 && h > 0) {
        // The room is the parent's size less 4 pixels; without a parent, the bitmap's own size.
        const int vw = parent() ? parent()->w() - 4 : w, vh = parent() ? parent()->h() - 4 : h;
        if (fit == LayoutNode::Fit::Fixed) {
            w *= zoom;
            h *= zoom;
        } else if (fit == LayoutNode::Fit::Zoom) {
            // Whole factors only: a 100 x 80 bitmap in a room of 350 x 300 gets min(3, 3) = 3 and
            // shows at 300 x 240. A room smaller than the bitmap divides to 0, which max raises to
            // 1.
            const int z = std::max(1, std::min(vw / w, vh / h));
            w *= z;
            h *= z;
        } else {
            // Never smaller than its bitmap: a box too small scrolls.
            const double scale = std::max(1.0, std::min({static_cast<double>(vw) / w,
                                                         static_cast<double>(vh) / h, static_cast<double>(zoom)}));
            // Here zoom is the upper limit: 200 x 100 in a room of 500 x 400 with zoom 2 gives
            // min(2.5, 4, 2) = 2, so 400 x 200.
            w = std::max(1, static_cast<int>(w * scale));
            h = std::max(1, static_cast<int>(h * scale));
        }
    }
    if (w != shownWidth || h != shownHeight) stale = true;
    shownWidth = w;
    shownHeight = h;
    // The widget keeps at least one pixel each way even for an empty bitmap; draw goes by
    // shownWidth and shownHeight, which stay 0.
    size(w > 0 ? w : 1, h > 0 ? h : 1);
    redraw();
    // A picture that shrank uncovers part of its parent, which must be painted again.
    if (parent()) parent()->redraw();
}

void PictureWidget::draw() {
    if (shownWidth <= 0 || shownHeight <= 0) return;
    if (stale) convert();
    fl_draw_image(pixels.data(), x(), y(), shownWidth, shownHeight, 3);
}

int PictureWidget::handle(int event) {
    // From widget to bitmap pixels: 150 pixels into a 100 wide bitmap shown at 300 is column 50.
    // An empty picture gives 0 instead of dividing by zero.
    const int px = shownWidth > 0 ? (Fl::event_x() - x()) * source.width() / shownWidth : 0;
    const int py = shownHeight > 0 ? (Fl::event_y() - y()) * source.height() / shownHeight : 0;
    switch (event) {
    case FL_ENTER:
        // FLTK sends FL_MOVE only to a widget that accepted FL_ENTER.
        return 1;
    case FL_MOVE:
        userAction(app, image, [&] {
            if (image.OnMouseMove) image.OnMouseMove(px, py);
        });
        return 1;
    case FL_PUSH:
        userAction(app, image, [&] {
            // The position is reported first because OnClick and OnContextPopup take no
            // coordinates.
            if (image.OnMouseMove) image.OnMouseMove(px, py);
            if (Fl::event_button() == FL_RIGHT_MOUSE) {
                if (image.OnContextPopup) image.OnContextPopup();
            } else if (image.OnClick) {
                image.OnClick();
            }
        });
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

void PictureWidget::convert() {
    // Three bytes a pixel; the cast comes first so that the product is computed in size_t, not
    // int.
    pixels.resize(static_cast<std::size_t>(shownWidth) * shownHeight * 3);
    std::size_t k = 0;
    for (int y = 0; y < shownHeight; ++y) {
        // Nearest pixel by truncation: at three times the size, rows 0 to 2 read source row 0, and
        // the last row stays inside the bitmap.
        const int sy = y * source.height() / shownHeight;
        for (int x = 0; x < shownWidth; ++x) {
            const TColor c = source.pixel(x * source.width() / shownWidth, sy);
            pixels[k++] = c.red;
            pixels[k++] = c.green;
            pixels[k++] = c.blue;
        }
    }
    stale = false;
}

void ChartWidget::draw() {
    const ChartFrame f = chart.frame(w(), h());
    const int ox = x(), oy = y();
    auto X = [&](double v) { return ox + static_cast<int>(std::lround(f.px(v))); };
    auto Y = [&](double v) { return oy + static_cast<int>(std::lround(f.py(v))); };
    // Keeps long titles and legend entries inside the widget; the pop at the end must match it.
    fl_push_clip(x(), y(), w(), h());
    fl_color(FL_WHITE);
    fl_rectf(x(), y(), w(), h());
    fl_color(FL_DARK3);
    fl_rect(x(), y(), w(), h());
    fl_color(FL_BLACK);
    fl_font(FL_HELVETICA_BOLD, 13);
    fl_draw(chart.title.c_str(), x(), y() + 6, w(), 20, FL_ALIGN_CENTER);
    const int left = ox + static_cast<int>(f.left), right = ox + static_cast<int>(f.right);
    const int top = oy + static_cast<int>(f.top), bottom = oy + static_cast<int>(f.bottom);
    fl_line(left, bottom, right, bottom);
    fl_line(left, top, left, bottom);
    fl_font(FL_HELVETICA, 12);
    fl_draw(chart.bottomAxisTitle.c_str(), left, oy + h() - 22, right - left, 18, FL_ALIGN_CENTER);
    const int titleWidth = static_cast<int>(fl_width(chart.leftAxisTitle.c_str()));
    // Text turned by 90 degrees runs upward from its start, so it starts half its length below the
    // middle. The length is measured in the font set above.
    fl_draw(90, chart.leftAxisTitle.c_str(), ox + 20, (top + bottom) / 2 + titleWidth / 2);
    fl_font(FL_HELVETICA, 11);
    for (double v : f.xTicks) {
        const std::string t = TChart::tickText(v);
        const int at = X(v);
        fl_line(at, bottom, at, bottom + 4);
        // Centred under its tick, kept inside the chart.
        const int tw = static_cast<int>(fl_width(t.c_str()));
        fl_draw(t.c_str(), std::max(ox + 2, std::min(at - tw / 2, ox + w() - tw - 2)), bottom + 16);
    }
    for (double v : f.yTicks) {
        const std::string t = TChart::tickText(v);
        const int at = Y(v);
        fl_line(left - 4, at, left, at);
        // Right-aligned: each label ends 6 pixels left of the axis, clear of the 4 pixel tick.
        fl_draw(t.c_str(), left - 6 - static_cast<int>(fl_width(t.c_str())), at + 4);
    }
    for (const auto& s : chart.series) {
        if (s->points().empty()) continue;
        fl_color(s->colour.red, s->colour.green, s->colour.blue);
        fl_begin_line();
        for (const ChartPoint& p : s->points()) fl_vertex(X(p.x), Y(p.y));
        fl_end_line();
    }
    if (chart.legendVisible) {
        // Entries stack from the plot's top in steps of 18; a series kept out of the legend leaves
        // no gap, while one without points is still listed.
        int at = top;
        fl_font(FL_HELVETICA, 12);
        for (const auto& s : chart.series) {
            if (!s->inLegend) continue;
            fl_color(s->colour.red, s->colour.green, s->colour.blue);
            fl_rectf(right + 10, at, 10, 10);
            fl_color(FL_BLACK);
            fl_draw(s->title.c_str(), right + 25, at + 9);
            at += 18;
        }
    }
    fl_pop_clip();
}

std::string menuText(const std::string& item) {
    std::string text;
    for (char c : item) {
        // FLTK menus read these characters as submenu separator, shortcut mark, escape and
        // divider; a backslash makes each literal, so A/B becomes A\/B.
        if (c == '/' || c == '&' || c == '\\' || c == '_') text += '\\';
        text += c;
    }
    return text;
}

}  // namespace tarnwick
