#include "platform/fltk_toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/chart.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/form_layout.h"
#include "platform/platform_error.h"

namespace tarnwick {

namespace {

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
    void refit() {
        int w = source.width(), h = source.height();
        if (w > 0 && h > 0) {
            const int vw = parent() ? parent()->w() - 4 : w, vh = parent() ? parent()->h() - 4 : h;
            if (fit == LayoutNode::Fit::Fixed) {
                w *= zoom;
                h *= zoom;
            } else if (fit == LayoutNode::Fit::Zoom) {
                const int z = std::max(1, std::min(vw / w, vh / h));
                w *= z;
                h *= z;
            } else {
                // Never smaller than its bitmap: a box too small scrolls.
                const double scale = std::max(1.0, std::min({static_cast<double>(vw) / w,
                                                             static_cast<double>(vh) / h, static_cast<double>(zoom)}));
                w = std::max(1, static_cast<int>(w * scale));
                h = std::max(1, static_cast<int>(h * scale));
            }
        }
        if (w != shownWidth || h != shownHeight) stale = true;
        shownWidth = w;
        shownHeight = h;
        size(w > 0 ? w : 1, h > 0 ? h : 1);
        redraw();
        if (parent()) parent()->redraw();
    }
    void draw() override {
        if (shownWidth <= 0 || shownHeight <= 0) return;
        if (stale) convert();
        fl_draw_image(pixels.data(), x(), y(), shownWidth, shownHeight, 3);
    }
    int handle(int event) override {
        const int px = shownWidth > 0 ? (Fl::event_x() - x()) * source.width() / shownWidth : 0;
        const int py = shownHeight > 0 ? (Fl::event_y() - y()) * source.height() / shownHeight : 0;
        switch (event) {
        case FL_ENTER:
            return 1;
        case FL_MOVE:
            userAction(app, image, [&] {
                if (image.OnMouseMove) image.OnMouseMove(px, py);
            });
            return 1;
        case FL_PUSH:
            userAction(app, image, [&] {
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

private:
    // Each shown pixel takes the bitmap's pixel it lies on.
    void convert() {
        pixels.resize(static_cast<std::size_t>(shownWidth) * shownHeight * 3);
        std::size_t k = 0;
        for (int y = 0; y < shownHeight; ++y) {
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
    void draw() override {
        const ChartFrame f = chart.frame(w(), h());
        const int ox = x(), oy = y();
        auto X = [&](double v) { return ox + static_cast<int>(std::lround(f.px(v))); };
        auto Y = [&](double v) { return oy + static_cast<int>(std::lround(f.py(v))); };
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

private:
    TChart& chart;
};

std::string menuText(const std::string& item) {
    // The menu reads '/' as a submenu and '&' as a shortcut.
    std::string text;
    for (char c : item) {
        if (c == '/' || c == '&' || c == '\\' || c == '_') text += '\\';
        text += c;
    }
    return text;
}

}  // namespace

// One control's widget.
class FltkControlPeer : public ControlPeer {
public:
    FltkControlPeer(TControl& control, Fl_Widget* widget, TApplication* app, FltkToolkit& toolkit)
        : widget(widget), control(control), app(app), toolkit(toolkit) {
        control.peer = this;
        if (!dynamic_cast<TGroupBox*>(&control) && !dynamic_cast<TTabSheet*>(&control) &&
            !dynamic_cast<TScrollBox*>(&control))
            widget->callback(&FltkControlPeer::fired, this);
    }
    ~FltkControlPeer() override {
        if (control.peer == this) control.peer = nullptr;
        toolkit.forget(this);
    }

    // A change only marks the widget stale: the toolkit copies the state
    // once, before it sleeps, however many changes came in between.
    void refresh() override { markDirty(); }
    void markDirty() {
        if (dirty) return;
        dirty = true;
        toolkit.markDirty(this);
    }
    void sync() {
        dirty = false;
        copyState();
    }
    bool isDirty() const { return dirty; }

    void copyState() {
        if (auto* b = dynamic_cast<TButton*>(&control)) {
            widget->copy_label(b->caption.c_str());
        } else if (auto* l = dynamic_cast<TLabel*>(&control)) {
            widget->copy_label(l->caption().c_str());
        } else if (auto* e = dynamic_cast<TEdit*>(&control)) {
            auto* input = static_cast<Fl_Input*>(widget);
            if (e->text() != input->value()) input->value(e->text().c_str());
        } else if (auto* c = dynamic_cast<TCheckBox*>(&control)) {
            widget->copy_label(c->caption.c_str());
            static_cast<Fl_Check_Button*>(widget)->value(c->checked() ? 1 : 0);
        } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
            auto* choice = static_cast<Fl_Input_Choice*>(widget);
            if (items != combo->items()) {
                items = combo->items();
                choice->clear();
                for (const auto& item : items) choice->add(menuText(item).c_str());
            }
            if (combo->itemIndex() >= 0)
                choice->menubutton()->value(combo->itemIndex());
            else
                choice->menubutton()->value(static_cast<const Fl_Menu_Item*>(nullptr));
            if (combo->text() != choice->value()) choice->value(combo->text().c_str());
        } else if (auto* radio = dynamic_cast<TRadioGroup*>(&control)) {
            auto* choice = static_cast<Fl_Choice*>(widget);
            if (items != radio->items()) {
                items = radio->items();
                choice->clear();
                for (const auto& item : items) choice->add(menuText(item).c_str());
            }
            if (radio->itemIndex() >= 0)
                choice->value(radio->itemIndex());
            else
                choice->value(static_cast<const Fl_Menu_Item*>(nullptr));
        } else if (auto* bar = dynamic_cast<TTrackBar*>(&control)) {
            auto* slider = static_cast<Fl_Slider*>(widget);
            slider->bounds(bar->min(), bar->max());
            slider->value(bar->position());
        } else if (auto* progress = dynamic_cast<TProgressBar*>(&control)) {
            auto* p = static_cast<Fl_Progress*>(widget);
            p->maximum(static_cast<float>(progress->max()));
            p->value(static_cast<float>(progress->position()));
            const int percent = progress->max() > 0 ? progress->position() * 100 / progress->max() : 0;
            p->copy_label((std::to_string(percent) + " %").c_str());
        } else if (auto* image = dynamic_cast<TImage*>(&control)) {
            static_cast<PictureWidget*>(widget)->take(image->picture());
        } else if (auto* pages = dynamic_cast<TPageControl*>(&control)) {
            auto* tabs = static_cast<Fl_Tabs*>(widget);
            const int k = pages->activePageIndex();
            if (k >= 0 && k < tabs->children() && tabs->value() != tabs->child(k)) tabs->value(tabs->child(k));
        } else if (dynamic_cast<TChart*>(&control)) {
            widget->redraw();
        }
        syncState();
        widget->redraw();
    }
    bool guarded() const { return control.guardedWhileBusy; }

    // Visible and enabled as the control itself is: the widgets of its
    // containers hide and disable it with them. A page's group is shown by
    // its tabs. A guarded button is inactive while the application is busy.
    void syncState() {
        const bool visible = control.visible();
        const bool active = control.enabled() && !(control.guardedWhileBusy && app && app->busy());
        const bool byTabs = control.reachableWhenHidden();
        for (Fl_Widget* w : companions) mirror(w, visible, active, byTabs);
        if (mirror(widget, visible, active, byTabs)) toolkit.visibilityChanged(control.form());
    }
    // True when the widget was shown or hidden.
    static bool mirror(Fl_Widget* w, bool visible, bool active, bool byTabs) {
        bool flipped = false;
        if (!byTabs) {
            flipped = (visible != 0) != (w->visible() != 0);
            if (visible && !w->visible()) w->show();
            if (!visible && w->visible()) w->hide();
        }
        if (active && !w->active()) w->activate();
        if (!active && w->active()) w->deactivate();
        return flipped;
    }
    // The caption and after-text boxes of the control's field.
    std::vector<Fl_Widget*> companions;
    Fl_Widget* widget;
    TControl& control;

    void readBack(PropertyList& properties) const override {
        // A dump never reads a stale widget.
        if (dirty) const_cast<FltkControlPeer*>(this)->sync();
        auto set = [&](const char* name, const std::string& value) {
            for (Property& p : properties)
                if (p.name == name) p.value = value;
        };
        if (dynamic_cast<TButton*>(&control) || dynamic_cast<TLabel*>(&control)) {
            set("Caption", widget->label() ? widget->label() : "");
        } else if (dynamic_cast<TEdit*>(&control)) {
            set("Text", static_cast<Fl_Input*>(widget)->value());
        } else if (dynamic_cast<TCheckBox*>(&control)) {
            set("Checked", static_cast<Fl_Check_Button*>(widget)->value() ? "1" : "0");
        } else if (dynamic_cast<TComboBox*>(&control)) {
            auto* choice = static_cast<Fl_Input_Choice*>(widget);
            set("Text", choice->value());
            set("ItemIndex", std::to_string(choice->menubutton()->value()));
        } else if (dynamic_cast<TRadioGroup*>(&control)) {
            set("ItemIndex", std::to_string(static_cast<Fl_Choice*>(widget)->value()));
        } else if (dynamic_cast<TTrackBar*>(&control)) {
            set("Position", std::to_string(static_cast<int>(static_cast<Fl_Slider*>(widget)->value())));
        } else if (dynamic_cast<TProgressBar*>(&control)) {
            set("Position", std::to_string(static_cast<int>(static_cast<Fl_Progress*>(widget)->value())));
        }
    }

private:
    static void fired(Fl_Widget*, void* data) { static_cast<FltkControlPeer*>(data)->userChanged(); }
    void userChanged() {
        userAction(app, control, [&] {
            if (auto* b = dynamic_cast<TButton*>(&control)) {
                b->click();
            } else if (auto* e = dynamic_cast<TEdit*>(&control)) {
                e->setText(static_cast<Fl_Input*>(widget)->value());
            } else if (auto* c = dynamic_cast<TCheckBox*>(&control)) {
                c->setChecked(static_cast<Fl_Check_Button*>(widget)->value() != 0);
            } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
                auto* choice = static_cast<Fl_Input_Choice*>(widget);
                const int index = choice->menubutton()->changed() ? choice->menubutton()->value() : -1;
                if (index >= 0 && index < static_cast<int>(combo->items().size()) &&
                    combo->items()[index] == choice->value())
                    combo->userSelect(index);
                else
                    combo->userType(choice->value());
            } else if (auto* radio = dynamic_cast<TRadioGroup*>(&control)) {
                radio->setItemIndex(static_cast<Fl_Choice*>(widget)->value());
            } else if (auto* bar = dynamic_cast<TTrackBar*>(&control)) {
                bar->setPosition(static_cast<int>(static_cast<Fl_Slider*>(widget)->value()));
            } else if (auto* pages = dynamic_cast<TPageControl*>(&control)) {
                auto* tabs = static_cast<Fl_Tabs*>(widget);
                pages->setActivePageIndex(tabs->find(tabs->value()));
            }
        });
        // The state object may have refused or changed the value.
        if (control.peer == this) markDirty();
    }

    TApplication* app;
    FltkToolkit& toolkit;
    std::vector<std::string> items;
    bool dirty = false;
};

namespace {

// The window's font, as the layout measures its texts.
class FltkMeasure : public TextMeasure {
public:
    FltkMeasure() {
        fl_open_display();
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    }
    int width(const std::string& text) const override {
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        return static_cast<int>(std::ceil(fl_width(text.c_str())));
    }
    int lineHeight() const override {
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        return fl_height();
    }
};

// A widget the geometry lists: its name, kind, page and what its text needs.
struct ListedWidget {
    std::string name, kind;
    Fl_Widget* widget;
    int sheet;
    int inset;  // the widget's room for its label is its width less this; -1: no label
};

}  // namespace

// A form's window and its controls' widgets, built from the form's layout.
class FltkFormPeer : public FormPeer {
public:
    FltkFormPeer(TForm& form, TApplication* app, FltkToolkit& toolkit) : form(form), app(app), toolkit(toolkit) {
        FltkMeasure measure;
        metrics.tabBand = std::max(24, measure.lineHeight() + 8) + 4;
        metrics.scrollbar = Fl::scrollbar_size() + 2;
        root = form.layout();
        pages = root.kind == LayoutNode::Kind::Pages;
        margin = pages ? 0 : 6;
        const PlacedLayout placed = placeLayout(root, form, measure, margin, margin, metrics);
        errors = placed.errors;
        tabBand = metrics.tabBand;
        // As large as the content and at least the form's size, but inside
        // the screen's work area; what does not fit scrolls.
        int wx, wy, ww, wh;
        Fl::screen_work_area(wx, wy, ww, wh);
        const int w = std::min(std::max(placed.width + 2 * margin, form.width), ww - FrameWidth);
        const int h = std::min(std::max(placed.height + 2 * margin, form.height), wh - FrameHeight);
        window = std::make_unique<Fl_Double_Window>(w, h);
        window->callback(&FltkFormPeer::closing, this);
        window->begin();
        Fl_Widget* grows = build(root, -1, w, h);
        window->end();
        window->resizable(grows ? grows : window.get());
        minWidth = std::min(240, w);
        minHeight = std::min(200, h);
        window->size_range(minWidth, minHeight);
        form.peer = this;
        for (auto& peer : controls) peer->sync();
        relayout();
        refresh();
    }
    ~FltkFormPeer() override {
        if (form.peer == this) form.peer = nullptr;
        controls.clear();
    }

    // Title and shown state, each set only when it changed: a window
    // manager answers every new title. A viewer takes its size and place
    // when it first shows.
    void refresh() override {
        if (title != form.caption()) {
            title = form.caption();
            window->copy_label(title.c_str());
        }
        if (form.visible() && !window->visible()) {
            if (shownBefore)
                window->show();
            else
                firstShowPending = true;
        }
        if (!form.visible()) {
            firstShowPending = false;
            if (window->shown()) window->hide();
        }
    }
    // The first show waits until the handler that showed the form has
    // drawn its pictures: the window takes its size from them.
    void showIfPending() {
        if (!firstShowPending) return;
        firstShowPending = false;
        shownBefore = true;
        if (!pages) sizeToContent();
        placeBesideOpener();
        window->show();
    }
    bool readVisible() const override { return window->visible() != 0 || firstShowPending; }
    // The guarded buttons follow the busy state.
    void busyChanged() {
        for (auto& peer : controls)
            if (peer->guarded()) peer->markDirty();
    }
    // A control was shown or hidden: what follows it closes up or makes room.
    void visibilityChanged() { layoutStale = true; }
    void relayoutIfStale() {
        if (!layoutStale) return;
        layoutStale = false;
        relayout();
    }

    // The rectangles, in screen coordinates, of the shown controls.
    std::vector<LayoutRect> shownControls() const {
        std::vector<LayoutRect> shown;
        for (const ListedWidget& l : listed)
            if (l.kind != "Group" && l.kind != "Scroll" && l.widget->visible_r())
                shown.push_back({window->x() + l.widget->x(), window->y() + l.widget->y(), l.widget->w(), l.widget->h()});
        return shown;
    }

    // One line per widget: window coordinates, shown, the label's width and
    // the room it has, the scroll area it sits in; then the layout's errors.
    // The window's line gives its place on the screen, its least size, the
    // screen's work area and whether a window manager runs.
    std::string geometry(const std::string& formName) const {
        FltkMeasure measure;
        int wx, wy, ww, wh;
        Fl::screen_work_area(wx, wy, ww, wh, window->x(), window->y());
        std::string out = formName + " kind=Window x=0 y=0 w=" + std::to_string(window->w()) +
                          " h=" + std::to_string(window->h()) + " shown=" + (window->visible() ? "1" : "0") +
                          " screenx=" + std::to_string(window->x()) + " screeny=" + std::to_string(window->y()) +
                          " minw=" + std::to_string(minWidth) + " minh=" + std::to_string(minHeight) +
                          " work=" + std::to_string(wx) + "," + std::to_string(wy) + "," + std::to_string(ww) + "," +
                          std::to_string(wh) + " wm=" + (FltkToolkit::windowManagerRuns() ? "1" : "0") + "\n";
        for (const ListedWidget& l : listed) {
            Fl_Widget* wd = l.widget;
            int x = wd->x(), y = wd->y();
            std::string label = wd->label() ? wd->label() : "";
            int inset = l.inset;
            // A combo box's text and a choice's item beside their buttons.
            if (auto* combo = dynamic_cast<Fl_Input_Choice*>(wd)) {
                label = combo->value() ? combo->value() : "";
                inset = 26;
            } else if (auto* choice = dynamic_cast<Fl_Choice*>(wd)) {
                label = choice->text() ? choice->text() : "";
                inset = 26;
            }
            const int text = inset < 0 || label.empty() ? 0 : measure.width(label);
            const int room = inset < 0 ? 0 : wd->w() - inset;
            std::string scroll = "-";
            for (Fl_Widget* p = wd->parent(); p; p = p->parent()) {
                auto found = scrollNames.find(p);
                if (found != scrollNames.end()) {
                    scroll = found->second;
                    break;
                }
            }
            out += formName + "." + l.name + " kind=" + l.kind + " sheet=" + std::to_string(l.sheet) +
                   " x=" + std::to_string(x) + " y=" + std::to_string(y) + " w=" + std::to_string(wd->w()) +
                   " h=" + std::to_string(wd->h()) + " shown=" + (wd->visible_r() ? "1" : "0") +
                   " text=" + std::to_string(text) + " room=" + std::to_string(room) + " scroll=" + scroll + "\n";
        }
        for (const std::string& e : errors) out += formName + " error " + e + "\n";
        return out;
    }

    TForm& form;
    std::unique_ptr<Fl_Double_Window> window;

private:
    // Room for a window manager's frame and title around a window.
    static constexpr int FrameWidth = 10, FrameHeight = 40;

    // The widgets made for a node of the layout.
    struct NodeWidgets {
        Fl_Widget* main = nullptr;
        Fl_Widget* caption = nullptr;
        Fl_Widget* after = nullptr;
        PictureWidget* picture = nullptr;
    };
    // A sheet of the page control: its node, its viewport, its filling area.
    struct SheetView {
        LayoutNode* node;
        SheetScroll* scroll;
        LayoutNode* fill;
    };

    static void closing(Fl_Widget*, void* data) {
        auto* peer = static_cast<FltkFormPeer*>(data);
        peer->form.application().handled([&] { peer->form.close(); });
    }

    FltkControlPeer& adopt(TControl& control, Fl_Widget* widget) {
        controls.push_back(std::make_unique<FltkControlPeer>(control, widget, app, toolkit));
        return *controls.back();
    }
    void list(const std::string& name, const std::string& kind, Fl_Widget* widget, int sheet, int inset) {
        listed.push_back({name, kind, widget, sheet, inset});
    }
    static bool holdsFill(const LayoutNode& n) {
        if (n.kind == LayoutNode::Kind::Area && n.fill) return true;
        for (const auto& c : n.children)
            if (holdsFill(c)) return true;
        return false;
    }

    // The sheets place their content again (a control shown or hidden, a
    // viewport of another size); a viewer only when a control of it was
    // shown or hidden, at its natural size, and then takes its size again.
    void relayout() {
        if (pages) {
            for (SheetView& sheet : sheets) relayoutSheet(sheet);
            return;
        }
        if (!shownBefore) return;
        const int w = window->w(), h = window->h();
        FltkMeasure measure;
        const LayoutRect natural = placeAgain(root, measure, margin, margin, metrics);
        resizeTo(natural.w + 2 * margin, natural.h + 2 * margin, w, h);
    }

    // From the natural size, where the widgets are where the layout puts
    // them, to the window's size: the toolkit hands the difference to the
    // parts that grow.
    void resizeTo(int naturalW, int naturalH, int w, int h) {
        window->Fl_Widget::resize(window->x(), window->y(), naturalW, naturalH);
        apply(root, 0, 0);
        initSizes(window.get());
        window->size(w, h);
    }

    // A sheet's content at its natural size, its filling area grown until
    // the content fills the viewport.
    void relayoutSheet(SheetView& sheet) {
        FltkMeasure measure;
        // How far the viewport has scrolled the content: its first row's
        // widget against the place the layout gave it last.
        int dx = 0, dy = 0;
        if (!sheet.node->children.empty()) {
            const LayoutNode& first = sheet.node->children[0];
            auto found = widgetsOf.find(&first);
            if (found != widgetsOf.end() && found->second.main) {
                dx = found->second.main->x() - first.rect.x;
                dy = found->second.main->y() - first.rect.y;
            }
        }
        if (sheet.fill) sheet.fill->growWidth = sheet.fill->growHeight = 0;
        LayoutRect content = placeAgain(*sheet.node, measure, 0, tabBand, metrics);
        if (sheet.fill) {
            const int bar = Fl::scrollbar_size();
            int vw = sheet.scroll->w(), vh = sheet.scroll->h();
            if (content.h > vh) vw -= bar;
            if (content.w > vw) vh -= bar;
            // The content grows with its filling area where that area sets its
            // size; a few steps find how far.
            for (int step = 0; step < 6 && (content.w < vw || content.h < vh); ++step) {
                if (content.w < vw) sheet.fill->growWidth += vw - content.w;
                if (content.h < vh) sheet.fill->growHeight += vh - content.h;
                content = placeAgain(*sheet.node, measure, 0, tabBand, metrics);
            }
            if (content.w > vw || content.h > vh) {
                sheet.fill->growWidth = std::max(0, sheet.fill->growWidth - std::max(0, content.w - vw));
                sheet.fill->growHeight = std::max(0, sheet.fill->growHeight - std::max(0, content.h - vh));
                content = placeAgain(*sheet.node, measure, 0, tabBand, metrics);
            }
        }
        // A content scrolled past its new end comes back to the viewport.
        SheetScroll& scroll = *sheet.scroll;
        dx = std::min(0, std::max(dx, scroll.x() + scroll.w() - (content.x + content.w)));
        dy = std::min(0, std::max(dy, scroll.y() + scroll.h() - (content.y + content.h)));
        for (auto& c : sheet.node->children) apply(c, dx, dy);
        scroll.redraw();
    }

    // Puts the node's widgets where the layout placed the node, moved by
    // (dx, dy) (a scroll area's position).
    void apply(LayoutNode& n, int dx, int dy) {
        using K = LayoutNode::Kind;
        auto found = widgetsOf.find(&n);
        const NodeWidgets* made = found == widgetsOf.end() ? nullptr : &found->second;
        const LayoutRect& r = n.rect;
        // A hidden field or frame has no room: its widgets stay hidden where
        // they were until it shows again.
        if ((n.kind == K::Field || n.kind == K::Frame) && r.h == 0) return;
        switch (n.kind) {
        case K::Pages:
        case K::Sheet:
            for (auto& c : n.children) apply(c, dx, dy);
            return;
        case K::Frame:
        case K::Column:
        case K::Row:
        case K::OneOf:
            if (made && made->main) made->main->Fl_Widget::resize(r.x + dx, r.y + dy, r.w, r.h);
            for (auto& c : n.children) apply(c, dx, dy);
            return;
        case K::Scroll: {
            auto* scroll = static_cast<Fl_Scroll*>(made->main);
            scroll->resize(r.x + dx, r.y + dy, r.w, r.h);
            apply(n.children[0], dx - scroll->xposition(), dy - scroll->yposition());
            scroll->redraw();
            return;
        }
        case K::Field:
            if (!made) return;
            if (made->caption) made->caption->resize(n.captionRect.x + dx, n.captionRect.y + dy, n.captionRect.w,
                                                     n.captionRect.h);
            made->main->resize(n.controlRect.x + dx, n.controlRect.y + 1 + dy, n.controlRect.w, n.controlRect.h - 2);
            if (made->after) made->after->resize(n.afterRect.x + dx, n.afterRect.y + dy, n.afterRect.w, n.afterRect.h);
            return;
        case K::Area:
            if (!made) return;
            if (made->picture) {
                auto* scroll = static_cast<AreaScroll*>(made->main);
                scroll->resize(r.x + dx, r.y + dy, r.w, r.h);
                made->picture->position(r.x + dx + 2 - scroll->xposition(), r.y + dy + 2 - scroll->yposition());
            } else {
                made->main->resize(r.x + dx, r.y + dy, r.w, r.h);
            }
            return;
        }
    }
    static void initSizes(Fl_Group* group) {
        group->init_sizes();
        for (int i = 0; i < group->children(); ++i)
            if (Fl_Group* inner = group->child(i)->as_group()) initSizes(inner);
    }

    // A viewer's first size: a viewport with a least size shows its picture
    // whole, within the viewport's least and largest sizes; a map viewer's
    // zoomed until it fills that room, or as large as the screen lets it
    // be when it is larger. The column it stands in reaches down as far as
    // the rest; the window fits the screen's work area.
    void sizeToContent() {
        LayoutNode* area = fillingArea(root);
        FltkMeasure measure;
        int leastWidth = 0;
        if (area && area->minWidth > 0 && area->minHeight > 0) {
            // What stands beside and below the viewport keeps its room.
            const int kept = area->areaWidth;
            area->areaWidth = area->minWidth;
            leastWidth = placeAgain(root, measure, margin, margin, metrics).w + 2 * margin;
            area->areaWidth = kept;
            const auto* image = dynamic_cast<TImage*>(area->control);
            const int bw = image ? image->picture().width() : 0, bh = image ? image->picture().height() : 0;
            int w = area->areaWidth, h = area->areaHeight;
            if (bw > 0 && bh > 0) {
                if (area->fit == LayoutNode::Fit::Zoom) {
                    // A map larger than the room at zoom 1 gets what the
                    // screen lets it have.
                    const int z = std::max(1, std::min((w - 4) / bw, (h - 4) / bh));
                    w = std::max(area->minWidth, bw * z + 4);
                    h = std::max(area->minHeight, bh * z + 4);
                } else {
                    w = std::max(area->minWidth, std::min(bw * area->zoom + 4, w));
                    h = std::max(area->minHeight, std::min(bh * area->zoom + 4, h));
                }
            }
            area->areaWidth = w;
            area->areaHeight = h;
            area->growHeight = 0;
            LayoutRect natural = placeAgain(root, measure, margin, margin, metrics);
            for (auto& c : root.children)
                if (holdsFill(c) && c.rect.h < natural.h) {
                    area->growHeight = natural.h - c.rect.h;
                    natural = placeAgain(root, measure, margin, margin, metrics);
                }
        }
        const LayoutRect natural = placeAgain(root, measure, margin, margin, metrics);
        const int naturalW = natural.w + 2 * margin, naturalH = natural.h + 2 * margin;
        int wx, wy, ww, wh;
        workArea(wx, wy, ww, wh);
        const int w = std::min(std::max(naturalW, form.width), ww - FrameWidth);
        const int h = std::min(std::max(naturalH, form.height), wh - FrameHeight);
        resizeTo(naturalW, naturalH, w, h);
        // The least size keeps the filling viewport's least size.
        minWidth = w;
        minHeight = h;
        if (leastWidth > 0) {
            minWidth = std::min(w, leastWidth);
            minHeight = std::min(h, naturalH - (area->rect.h - area->minHeight));
        }
        window->size_range(minWidth, minHeight);
    }
    void workArea(int& x, int& y, int& w, int& h) const {
        const TForm* opener = form.openedBy;
        Fl_Window* beside = opener ? toolkit.windowOf(*opener) : nullptr;
        if (beside && beside->shown())
            Fl::screen_work_area(x, y, w, h, beside->x(), beside->y());
        else
            Fl::screen_work_area(x, y, w, h);
    }

    // Without a window manager nobody moves a window: a new one opens beside
    // the one it was opened from, covering as little of it as it can.
    void placeBesideOpener() {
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

    // Makes the node's widgets; returns the widget that grows with the
    // window (the tabs, or the group on the way to a filling area).
    Fl_Widget* build(LayoutNode& n, int sheet, int windowW, int windowH) {
        using K = LayoutNode::Kind;
        const LayoutRect& r = n.rect;
        switch (n.kind) {
        case K::Pages: {
            auto* tabs = new Fl_Tabs(0, 0, windowW, windowH);
            for (std::size_t k = 0; k < n.children.size(); ++k) {
                LayoutNode& page = n.children[k];
                auto* sheetGroup = new Fl_Group(0, tabBand, windowW, windowH - tabBand);
                sheetGroup->copy_label(static_cast<TTabSheet*>(page.control)->caption.c_str());
                auto* scroll = new SheetScroll(0, tabBand, windowW, windowH - tabBand);
                scroll->type(Fl_Scroll::BOTH);
                for (auto& c : page.children) build(c, static_cast<int>(k), windowW, windowH);
                scroll->end();
                sheetGroup->end();
                sheetGroup->resizable(scroll);
                adopt(*page.control, sheetGroup);
                scrollNames[scroll] = page.control->name() + ".area";
                list(page.control->name() + ".area", "Scroll", scroll, static_cast<int>(k), -1);
                sheets.push_back({&page, scroll, fillingArea(page)});
                if (sheets.back().fill) scroll->resized = [this, k] { relayoutSheet(sheets[k]); };
            }
            tabs->end();
            tabs->resizable(tabs->child(0));
            adopt(*n.control, tabs);
            return tabs;
        }
        case K::Frame:
        case K::Column:
        case K::Row:
        case K::OneOf:
        case K::Sheet: {
            auto* group = new Fl_Group(r.x, r.y, r.w, r.h);
            if (n.kind == K::Frame && n.framed) {
                group->box(FL_ENGRAVED_FRAME);
                group->copy_label(n.caption.c_str());
                group->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
                group->labelfont(FL_HELVETICA_BOLD);
            }
            Fl_Widget* grows = nullptr;
            for (auto& c : n.children) {
                Fl_Widget* g = build(c, sheet, windowW, windowH);
                if (holdsFill(c)) grows = g;
            }
            group->end();
            group->resizable(grows);
            widgetsOf[&n].main = group;
            if (n.control) {
                adopt(*n.control, group);
                list(n.control->name(), "Group", group, sheet, n.framed ? 16 : -1);
            }
            return group;
        }
        case K::Scroll: {
            auto* scroll = new Fl_Scroll(r.x, r.y, r.w, r.h);
            scroll->type(Fl_Scroll::VERTICAL);
            build(n.children[0], sheet, windowW, windowH);
            scroll->end();
            widgetsOf[&n].main = scroll;
            scrollNames[scroll] = n.caption + ".area";
            list(n.caption + ".area", "Scroll", scroll, sheet, -1);
            return scroll;
        }
        case K::Field: {
            NodeWidgets& made = widgetsOf[&n];
            if (!n.caption.empty()) {
                auto* box = new Fl_Box(n.captionRect.x, n.captionRect.y, n.captionRect.w, n.captionRect.h);
                box->copy_label(n.caption.c_str());
                box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
                made.caption = box;
            }
            Fl_Widget* widget = make(*n.control, n.controlRect);
            made.main = widget;
            if (!n.after.empty()) {
                auto* box = new Fl_Box(n.afterRect.x, n.afterRect.y, n.afterRect.w, n.afterRect.h);
                box->copy_label(n.after.c_str());
                box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
                made.after = box;
            }
            FltkControlPeer& peer = adopt(*n.control, widget);
            const std::string name = n.control->name();
            if (made.caption) {
                peer.companions.push_back(made.caption);
                list(name + ".caption", "Caption", made.caption, sheet, 0);
            }
            if (made.after) {
                peer.companions.push_back(made.after);
                list(name + ".after", "Caption", made.after, sheet, 0);
            }
            list(name, n.control->kind(), widget, sheet, labelInset(*n.control));
            return widget;
        }
        case K::Area: {
            NodeWidgets& made = widgetsOf[&n];
            if (auto* image = dynamic_cast<TImage*>(n.control)) {
                auto* scroll = new AreaScroll(r.x, r.y, r.w, r.h);
                scroll->type(Fl_Scroll::BOTH);
                scroll->box(FL_DOWN_FRAME);
                auto* picture = new PictureWidget(r.x + 2, r.y + 2, *image, app, n.fit, n.zoom);
                scroll->end();
                scroll->picture = picture;
                made.main = scroll;
                made.picture = picture;
                const std::string area = n.box ? n.box->name() : image->name() + ".area";
                scrollNames[scroll] = area;
                list(area, "Scroll", scroll, sheet, -1);
                if (n.box) adopt(*n.box, scroll);
                adopt(*image, picture);
                list(image->name(), "Image", picture, sheet, -1);
                return scroll;
            }
            auto* chart = new ChartWidget(r.x, r.y, r.w, r.h, *static_cast<TChart*>(n.control));
            made.main = chart;
            adopt(*n.control, chart);
            list(n.control->name(), "Chart", chart, sheet, -1);
            return chart;
        }
        }
        return nullptr;
    }
    // What a widget's own label leaves of its width: the frame of a button,
    // the box of a check box; labels and captions have all of it.
    static int labelInset(const TControl& control) {
        if (dynamic_cast<const TButton*>(&control)) return 8;
        if (dynamic_cast<const TCheckBox*>(&control)) return 24;
        if (dynamic_cast<const TLabel*>(&control)) return 0;
        return -1;
    }
    static Fl_Widget* make(TControl& control, const LayoutRect& r) {
        // A hidden control has no room yet: it gets it when it shows.
        const int x = r.x, y = r.y + 1, w = r.w, h = std::max(0, r.h - 2);
        if (dynamic_cast<TButton*>(&control)) return new Fl_Button(x, y, w, h);
        if (dynamic_cast<TLabel*>(&control)) {
            auto* box = new Fl_Box(x, y, w, h);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            return box;
        }
        if (dynamic_cast<TEdit*>(&control)) {
            auto* input = new Fl_Input(x, y, w, h);
            input->when(FL_WHEN_CHANGED);
            return input;
        }
        if (dynamic_cast<TCheckBox*>(&control)) return new Fl_Check_Button(x, y, w, h);
        if (dynamic_cast<TComboBox*>(&control)) {
            auto* choice = new Fl_Input_Choice(x, y, w, h);
            choice->when(FL_WHEN_CHANGED);
            return choice;
        }
        if (dynamic_cast<TRadioGroup*>(&control)) return new Fl_Choice(x, y, w, h);
        if (dynamic_cast<TTrackBar*>(&control)) {
            auto* slider = new Fl_Slider(x, y, w, h);
            slider->type(FL_HOR_NICE_SLIDER);
            slider->step(1);
            return slider;
        }
        if (dynamic_cast<TProgressBar*>(&control)) {
            auto* progress = new Fl_Progress(x, y, w, h);
            progress->minimum(0);
            progress->selection_color(fl_rgb_color(120, 170, 230));
            return progress;
        }
        return new Fl_Box(x, y, w, h);
    }

    TApplication* app;
    FltkToolkit& toolkit;
    LayoutNode root;
    LayoutMetrics metrics;
    bool pages = false;
    int margin = 0;
    std::vector<std::string> errors;
    int tabBand = 28;
    int minWidth = 0, minHeight = 0;
    bool shownBefore = false, firstShowPending = false, layoutStale = false;
    std::vector<std::unique_ptr<FltkControlPeer>> controls;
    std::vector<ListedWidget> listed;
    std::map<const Fl_Widget*, std::string> scrollNames;
    std::map<const LayoutNode*, NodeWidgets> widgetsOf;
    std::vector<SheetView> sheets;
    std::string title;
};

std::string FltkToolkit::geometry(TForm& form, const std::string& formName) const {
    auto found = peers.find(&form);
    if (found == peers.end()) return "";
    const_cast<FltkToolkit*>(this)->settle();
    return found->second->geometry(formName);
}

namespace {

void flushBeforeSleep(void* toolkit) { static_cast<FltkToolkit*>(toolkit)->flushDirty(); }

}  // namespace

// The stale widgets are brought in step each time the toolkit has handled
// its events and is about to sleep: nothing wakes the loop on its own.
FltkToolkit::FltkToolkit() { Fl::add_check(&flushBeforeSleep, this); }

FltkToolkit::~FltkToolkit() {
    Fl::remove_check(&flushBeforeSleep, this);
    peers.clear();
}

bool FltkToolkit::displayAvailable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    Display* display = XOpenDisplay(name);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

void FltkToolkit::attach(TForm& form) { peers[&form] = std::make_unique<FltkFormPeer>(form, app, *this); }

void FltkToolkit::detach(TForm& form) { peers.erase(&form); }

void FltkToolkit::markDirty(FltkControlPeer* peer) { dirty.push_back(peer); }

void FltkToolkit::forget(FltkControlPeer* peer) { dirty.erase(std::remove(dirty.begin(), dirty.end(), peer), dirty.end()); }

void FltkToolkit::flushDirty() {
    // A widget's sync may mark others (a refused value snaps back).
    while (!dirty.empty()) {
        std::vector<FltkControlPeer*> now;
        now.swap(dirty);
        for (FltkControlPeer* peer : now)
            if (peer->isDirty()) peer->sync();
    }
    for (auto& [form, peer] : peers) {
        peer->relayoutIfStale();
        peer->showIfPending();
    }
}

void FltkToolkit::visibilityChanged(const TForm& form) {
    auto found = peers.find(const_cast<TForm*>(&form));
    if (found != peers.end()) found->second->visibilityChanged();
}

Fl_Window* FltkToolkit::windowOf(const TForm& form) const {
    auto found = peers.find(const_cast<TForm*>(&form));
    return found == peers.end() ? nullptr : found->second->window.get();
}

std::vector<LayoutRect> FltkToolkit::shownControls(const TForm& form) const {
    auto found = peers.find(const_cast<TForm*>(&form));
    return found == peers.end() || !found->second->window->shown() ? std::vector<LayoutRect>{}
                                                                  : found->second->shownControls();
}

std::vector<LayoutRect> FltkToolkit::shownControls() const {
    std::vector<LayoutRect> all;
    for (const auto& [form, peer] : peers) {
        const std::vector<LayoutRect> some = shownControls(*form);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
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

void FltkToolkit::settle() {
    flushDirty();
    Fl::check();
    lastPump = std::chrono::steady_clock::now();
}

void FltkToolkit::pump() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump < std::chrono::milliseconds(40)) return;
    settle();
}

void FltkToolkit::busyChanged() {
    for (auto& [form, peer] : peers) peer->busyChanged();
}

void FltkToolkit::cursorChanged() {
    const bool busy = app && app->cursor() == Cursor::HourGlass;
    for (auto& [form, peer] : peers)
        if (peer->window->shown()) peer->window->cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
}

void FltkToolkit::run() {
    flushDirty();
    while (Fl::first_window()) Fl::wait(1e20);
}

bool FltkToolkit::screenshot(TForm& form, const std::string& fileName) {
    auto found = peers.find(&form);
    if (found == peers.end() || !form.visible()) return false;
    Fl_Double_Window& window = *found->second->window;
    settle();
    // A window just shown may wait for its window manager: at most 2 s
    // until it is mapped and has drawn itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((!window.visible() || window.damage()) && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
    if (!window.visible()) return false;
    // The window's own widgets drawn off screen: what covers the window on
    // the screen does not matter.
    const int w = window.w(), h = window.h();
    Fl_RGB_Image* image = nullptr;
    {
        Fl_Image_Surface surface(w, h);
        surface.set_current();
        surface.draw(&window);
        image = surface.image();
        Fl_Display_Device::display_device()->set_current();
    }
    if (!image) return false;
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image->data()[0]);
    const int depth = image->d(), line = image->ld() ? image->ld() : w * depth;
    TBitmap shot(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = pixels + static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * depth;
            shot.setPixel(x, y, depth >= 3 ? rgb(p[0], p[1], p[2]) : rgb(p[0], p[0], p[0]));
        }
    delete image;
    try {
        shot.saveToFile(fileName);
    } catch (const PlatformError&) {
        return false;
    }
    return true;
}

namespace {

// "Text files (.txt)|*.txt|All files|*.*" as the chooser's patterns.
std::string chooserPattern(const std::string& filter) {
    std::string pattern;
    std::size_t start = 0;
    int field = 0;
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::string part = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (field % 2 == 1) pattern += (pattern.empty() ? "" : "\t") + part;
        ++field;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return pattern;
}

}  // namespace

bool FltkInteraction::executeDialog(TFileDialog& dialog, std::string& fileName) {
    const char* chosen = fl_file_chooser(dialog.title.empty() ? (dialog.save ? "Save" : "Open") : dialog.title.c_str(),
                                         chooserPattern(dialog.filter).c_str(), fileName.c_str(), 1);
    if (!chosen) return false;
    fileName = chosen;
    return true;
}

MessageAnswer FltkInteraction::messageBox(const std::string& text, const std::string& caption,
                                          MessageButtons buttons) {
    fl_message_title(caption.c_str());
    if (buttons == MessageButtons::OK) {
        fl_message("%s", text.c_str());
        return MessageAnswer::OK;
    }
    return fl_choice("%s", "Cancel", "OK", nullptr, text.c_str()) == 1 ? MessageAnswer::OK : MessageAnswer::Cancel;
}

void FltkInteraction::showException(const std::string& message) {
    fl_message_title("Friction");
    fl_alert("%s", message.c_str());
}

}  // namespace tarnwick
