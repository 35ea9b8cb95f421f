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
#include <FL/Fl_Slider.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/Fl_File_Chooser.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/bitmap.h"
#include "platform/chart.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/platform_error.h"

namespace tarnwick {

namespace {

// Runs a user's action on a widget as the application runs its handlers.
template <class Action>
void userAction(TApplication* app, TControl& control, Action action) {
    if (!app || !control.usable() || (control.guardedWhileBusy && app->busy())) return;
    app->handled(action);
}

// A picture of the window: the bitmap's pixels at 1:1; the mouse events
// carry the position in the picture.
class PictureWidget : public Fl_Widget {
public:
    PictureWidget(int x, int y, TImage& image, TApplication* app) : Fl_Widget(x, y, 1, 1), image(image), app(app) {}
    void take(const TBitmap& bitmap) {
        pixels.resize(static_cast<std::size_t>(bitmap.width()) * bitmap.height() * 3);
        std::size_t k = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                const TColor c = bitmap.pixel(x, y);
                pixels[k++] = c.red;
                pixels[k++] = c.green;
                pixels[k++] = c.blue;
            }
        size(bitmap.width() > 0 ? bitmap.width() : 1, bitmap.height() > 0 ? bitmap.height() : 1);
        shownWidth = bitmap.width();
        shownHeight = bitmap.height();
        redraw();
        if (parent()) parent()->redraw();
    }
    void draw() override {
        if (shownWidth > 0 && shownHeight > 0) fl_draw_image(pixels.data(), x(), y(), shownWidth, shownHeight, 3);
    }
    int handle(int event) override {
        const int px = Fl::event_x() - x(), py = Fl::event_y() - y();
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
    TImage& image;
    TApplication* app;
    std::vector<unsigned char> pixels;
    int shownWidth = 0, shownHeight = 0;
};

// A chart: frame, title and each series as a polyline in its colour.
class ChartWidget : public Fl_Widget {
public:
    ChartWidget(int x, int y, TChart& chart) : Fl_Widget(x, y, 320, 200), chart(chart) {}
    void draw() override {
        fl_color(FL_WHITE);
        fl_rectf(x(), y(), w(), h());
        fl_color(FL_BLACK);
        fl_rect(x(), y(), w(), h());
        fl_font(FL_HELVETICA, 11);
        fl_draw(chart.title.c_str(), x() + 4, y() + 12);
        double minX = 0, maxX = 1, minY = 0, maxY = 1;
        bool any = false;
        for (const auto& s : chart.series)
            for (const ChartPoint& p : s->points()) {
                if (!any) {
                    minX = maxX = p.x;
                    minY = maxY = p.y;
                    any = true;
                }
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
        if (maxX == minX) maxX = minX + 1;
        if (maxY == minY) maxY = minY + 1;
        const int left = x() + 10, top = y() + 20, width = w() - 20, height = h() - 30;
        for (const auto& s : chart.series) {
            fl_color(s->colour.red, s->colour.green, s->colour.blue);
            fl_begin_line();
            for (const ChartPoint& p : s->points())
                fl_vertex(left + (p.x - minX) / (maxX - minX) * width, top + height - (p.y - minY) / (maxY - minY) * height);
            fl_end_line();
        }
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
        : control(control), widget(widget), app(app), toolkit(toolkit) {
        control.peer = this;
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
        } else if (auto* image = dynamic_cast<TImage*>(&control)) {
            static_cast<PictureWidget*>(widget)->take(image->picture());
        }
        syncState();
        widget->redraw();
    }
    bool guarded() const { return control.guardedWhileBusy; }

    // Shown and usable as the control and its containers are; a guarded
    // button is inactive while the application is busy.
    void syncState() {
        const bool visible = control.shown();
        if (visible && !widget->visible()) widget->show();
        if (!visible && widget->visible()) widget->hide();
        const bool active = control.usable() && !(control.guardedWhileBusy && app && app->busy());
        if (active && !widget->active()) widget->activate();
        if (!active && widget->active()) widget->deactivate();
    }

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
            }
        });
        // The state object may have refused or changed the value.
        if (control.peer == this) markDirty();
    }

    TControl& control;
    Fl_Widget* widget;
    TApplication* app;
    FltkToolkit& toolkit;
    std::vector<std::string> items;
    bool dirty = false;
};

// A container without a widget of its own: its change reaches the
// widgets of the controls it holds.
class FltkContainerPeer : public ControlPeer {
public:
    FltkContainerPeer(TControl& control, std::vector<std::unique_ptr<FltkControlPeer>>& widgets)
        : control(control), widgets(widgets) {
        control.peer = this;
    }
    ~FltkContainerPeer() override {
        if (control.peer == this) control.peer = nullptr;
    }
    void refresh() override {
        for (auto& peer : widgets) peer->markDirty();
    }
    void readBack(PropertyList&) const override {}

private:
    TControl& control;
    std::vector<std::unique_ptr<FltkControlPeer>>& widgets;
};

// A form's window and its controls' widgets.
class FltkFormPeer : public FormPeer {
public:
    FltkFormPeer(TForm& form, TApplication* app, FltkToolkit& toolkit) : form(form) {
        window = std::make_unique<Fl_Double_Window>(form.width, form.height);
        window->callback(&FltkFormPeer::closing, this);
        window->begin();
        // Controls flow in rows; pictures and charts follow below them.
        int x = 4, y = 4;
        std::vector<TControl*> large;
        for (const auto& owned : form.controls()) {
            TControl& control = *owned;
            if (dynamic_cast<TImage*>(&control) || dynamic_cast<TChart*>(&control)) {
                large.push_back(&control);
                continue;
            }
            Fl_Widget* widget = make(control, 0, 0);
            if (!widget) {
                if (!dynamic_cast<TFileDialog*>(&control))
                    containers.push_back(std::make_unique<FltkContainerPeer>(control, controls));
                continue;
            }
            if (x + widget->w() > form.width - 4 && x > 4) {
                x = 4;
                y += 28;
            }
            widget->position(x, y);
            x += widget->w() + 4;
            controls.push_back(std::make_unique<FltkControlPeer>(control, widget, app, toolkit));
        }
        y += 32;
        x = 4;
        for (TControl* control : large) {
            Fl_Widget* widget = nullptr;
            if (auto* image = dynamic_cast<TImage*>(control))
                widget = new PictureWidget(x, y, *image, app);
            else
                widget = new ChartWidget(x, y, *static_cast<TChart*>(control));
            controls.push_back(std::make_unique<FltkControlPeer>(*control, widget, app, toolkit));
            x += 330;
            if (x > form.width - 100) {
                x = 4;
                y += 210;
            }
        }
        window->end();
        form.peer = this;
        for (auto& peer : controls) peer->sync();
        refresh();
    }
    ~FltkFormPeer() override {
        if (form.peer == this) form.peer = nullptr;
        containers.clear();
        controls.clear();
    }

    // Title and shown state, each set only when it changed: a window
    // manager answers every new title.
    void refresh() override {
        if (title != form.caption()) {
            title = form.caption();
            window->copy_label(title.c_str());
        }
        if (form.visible() && !window->visible()) window->show();
        if (!form.visible() && window->shown()) window->hide();
    }
    bool readVisible() const override { return window->visible() != 0; }
    // The guarded buttons follow the busy state.
    void busyChanged() {
        for (auto& peer : controls)
            if (peer->guarded()) peer->markDirty();
    }

    TForm& form;
    std::unique_ptr<Fl_Double_Window> window;

private:
    static void closing(Fl_Widget*, void* data) {
        auto* peer = static_cast<FltkFormPeer*>(data);
        peer->form.application().handled([&] { peer->form.close(); });
    }
    static Fl_Widget* make(TControl& control, int x, int y) {
        if (dynamic_cast<TButton*>(&control)) return new Fl_Button(x, y, 150, 24);
        if (dynamic_cast<TLabel*>(&control)) {
            auto* box = new Fl_Box(x, y, 150, 24);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            return box;
        }
        if (dynamic_cast<TEdit*>(&control)) {
            auto* input = new Fl_Input(x, y, 150, 24);
            input->when(FL_WHEN_CHANGED);
            return input;
        }
        if (dynamic_cast<TCheckBox*>(&control)) return new Fl_Check_Button(x, y, 200, 24);
        if (dynamic_cast<TComboBox*>(&control)) {
            auto* choice = new Fl_Input_Choice(x, y, 150, 24);
            choice->when(FL_WHEN_CHANGED);
            return choice;
        }
        if (dynamic_cast<TRadioGroup*>(&control)) return new Fl_Choice(x, y, 150, 24);
        if (dynamic_cast<TTrackBar*>(&control)) {
            auto* slider = new Fl_Slider(x, y, 150, 24);
            slider->type(FL_HOR_NICE_SLIDER);
            slider->step(1);
            return slider;
        }
        if (dynamic_cast<TProgressBar*>(&control)) {
            auto* progress = new Fl_Progress(x, y, 150, 24);
            progress->minimum(0);
            return progress;
        }
        return nullptr;  // containers and dialogs have no widget of their own
    }

    std::vector<std::unique_ptr<FltkControlPeer>> controls;
    std::vector<std::unique_ptr<FltkContainerPeer>> containers;
    std::string title;
};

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
