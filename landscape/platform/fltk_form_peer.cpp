/*
 * Turns a form's layout tree into an FLTK window and keeps the two in step. The constructor places
 * the tree, builds its widgets and notes them in widgetsOf, so that a later relayout can compute
 * new rectangles and apply them to the same widgets. In a paged form each sheet is laid out by
 * itself inside its scroll area; another form is laid out at its natural size and then stretched
 * to the window's size by FLTK. The first show waits for showIfPending, which settles size and
 * place beforehand. The listed widgets feed the reports on geometry and open controls.
 */
#include "platform/fltk_form_peer.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "platform/application.h"
#include "platform/chart.h"
#include "platform/controls.h"
#include "platform/fltk_control_peer.h"
#include "platform/fltk_toolkit.h"
#include "platform/fltk_widgets.h"

namespace tarnwick {

namespace {

// The window's font, as the layout measures its texts.
class FltkMeasure : public TextMeasure {
public:
    // Fonts cannot be measured before the display is open, and the form peer measures before it
    // has made its window.
    FltkMeasure() {
        fl_open_display();
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    }
    int width(const std::string& text) const override {
        // The current font is shared drawing state that other drawing may have changed, so it is
        // set again before each measurement.
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        // Rounded up, so that a text 41.2 pixels wide gets 42 and is not cut.
        return static_cast<int>(std::ceil(fl_width(text.c_str())));
    }
    int lineHeight() const override {
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        return fl_height();
    }
};

}  // namespace

FltkFormPeer::FltkFormPeer(TForm& form, TApplication* app, FltkToolkit& toolkit)
    : form(form), app(app), toolkit(toolkit) {
    FltkMeasure measure;
    // A line height of 14 gives max(24, 22) + 4 = 28, one of 20 gives max(24, 28) + 4 = 32.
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
    // With a margin of 6, content 300 wide and a form width of 280, the window becomes max(312,
    // 280) = 312 wide, unless the work area less FrameWidth is smaller.
    const int w = std::min(std::max(placed.width + 2 * margin, form.width), ww - FrameWidth);
    const int h = std::min(std::max(placed.height + 2 * margin, form.height), wh - FrameHeight);
    window = std::make_unique<Fl_Double_Window>(w, h);
    window->callback(&FltkFormPeer::closing, this);
    // Until end(), new widgets become children of the current group. The window thereby owns them
    // and deletes them with itself, which is why build can use plain new.
    window->begin();
    Fl_Widget* grows = build(root, -1, w, h);
    window->end();
    window->resizable(grows ? grows : window.get());
    // A first limit; for a form without pages sizeToContent replaces it before the window is
    // shown.
    minWidth = std::min(240, w);
    minHeight = std::min(200, h);
    window->size_range(minWidth, minHeight);
    form.peer = this;
    // Brings the widgets to the controls' present state at once, without waiting for the toolkit's
    // next round.
    for (auto& peer : controls) peer->sync();
    // This lays out the sheets of a paged form; for another form relayout returns at once until
    // the first show.
    relayout();
    refresh();
}

FltkFormPeer::~FltkFormPeer() {
    if (form.peer == this) form.peer = nullptr;
    // The peers go while the window still exists, so the controls are unlinked before their
    // widgets are deleted.
    controls.clear();
}

void FltkFormPeer::refresh() {
    if (title != form.caption()) {
        title = form.caption();
        window->copy_label(title.c_str());
    }
    // The first show is only noted here, because size and place are settled in showIfPending.
    // Later shows keep the size and place the window has.
    if (form.visible() && !window->visible()) {
        if (shownBefore)
            window->show();
        else
            firstShowPending = true;
    }
    if (!form.visible()) {
        firstShowPending = false;
        // shown() is also true for an iconified window, for which visible() is false, so that one
        // is taken down as well.
        if (window->shown()) window->hide();
    }
}

void FltkFormPeer::showIfPending() {
    if (!firstShowPending) return;
    firstShowPending = false;
    shownBefore = true;
    // A paged form keeps the size from the constructor, as its sheets scroll by themselves.
    if (!pages) sizeToContent();
    // The place is chosen after the size is final and before the window appears, so it does not
    // jump.
    placeBesideOpener();
    window->show();
}

// A pending first show counts as visible, so that the answer agrees with the form between the
// request and the show.
bool FltkFormPeer::readVisible() const { return window->visible() != 0 || firstShowPending; }

void FltkFormPeer::busyChanged() {
    // The busy state enters syncState for guarded controls alone, so the other peers need no new
    // copy.
    for (auto& peer : controls)
        if (peer->guarded()) peer->markDirty();
}

void FltkFormPeer::relayoutIfStale() {
    if (!layoutStale) return;
    // Cleared before the work, so that a mark set during the relayout is kept for the next call.
    layoutStale = false;
    relayout();
}

std::vector<OpenControl> FltkFormPeer::openControls() const {
    std::vector<OpenControl> open;
    const LayoutRect at = onScreen();
    // Widgets have coordinates within the window; adding the window's place makes them screen
    // coordinates. A rectangle without area, such as a control scrolled out of view, is left out.
    auto add = [&](LayoutRect r, bool keep) {
        if (r.w <= 0 || r.h <= 0) return;
        r.x += at.x;
        r.y += at.y;
        open.push_back({r, keep});
    };
    for (const ListedWidget& l : listed) {
        // visible_r also asks the parents, so a control on a sheet that is not in front is
        // skipped.
        if (l.kind == "Group" || !l.widget->visible_r()) continue;
        // A scroll area counts with its bars alone, since its content is listed widget by widget.
        if (l.kind == "Scroll") {
            for (const LayoutRect& bar : scrollBars(l.widget)) add(bar, false);
            continue;
        }
        const TControl* control = form.find(l.name);
        const bool keep = control && std::find(form.keepInSight.begin(), form.keepInSight.end(), control) !=
                                         form.keepInSight.end();
        add(visiblePart(l), keep);
    }
    return open;
}

LayoutRect FltkFormPeer::rectOf(const ListedWidget& l) const {
    Fl_Widget* w = l.widget;
    if (l.kind != "Tabs") return {w->x(), w->y(), w->w(), w->h()};
    // The tabs' widget holds the sheets: its own part is its row of tabs,
    // as far as the last tab reaches.
    auto* tabs = static_cast<Fl_Tabs*>(w);
    int right = tabs->x();
    // Probes leftwards from the right edge, at half the band's height, until a point hits a tab.
    // With tabs at x = 0 and the last one covering pixel 149, right becomes 150. Without a hit the
    // width stays 0.
    for (int x = tabs->x() + tabs->w() - 1; x > tabs->x(); --x)
        if (tabs->which(x, tabs->y() + tabBand / 2)) {
            right = x + 1;
            break;
        }
    return {tabs->x(), tabs->y(), right - tabs->x(), tabBand};
}

LayoutRect FltkFormPeer::visiblePart(const ListedWidget& l) const {
    LayoutRect r = rectOf(l);
    auto cut = [&](int x, int y, int w, int h) {
        const int x0 = std::max(r.x, x), y0 = std::max(r.y, y);
        const int x1 = std::min(r.x + r.w, x + w), y1 = std::min(r.y + r.h, y + h);
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    };
    // FLTK gives nested widgets coordinates of the window, not of their parent, so the rectangles
    // can be cut directly. A widget at x = 10, 50 wide, in a scroll area that reaches from 0 to 40
    // keeps a width of 30.
    for (const Fl_Widget* p = l.widget->parent(); p && p != window.get(); p = p->parent())
        if (dynamic_cast<const Fl_Scroll*>(p)) cut(p->x(), p->y(), p->w(), p->h());
    cut(0, 0, window->w(), window->h());
    return r;
}

// Gives an empty list for a widget that is no scroll area, so geometry can call it without
// checking the kind.
std::vector<LayoutRect> FltkFormPeer::scrollBars(const Fl_Widget* widget) {
    std::vector<LayoutRect> bars;
    if (const auto* scroll = dynamic_cast<const Fl_Scroll*>(widget))
        for (const Fl_Scrollbar* bar : {&scroll->scrollbar, &scroll->hscrollbar})
            if (bar->visible()) bars.push_back({bar->x(), bar->y(), bar->w(), bar->h()});
    return bars;
}

std::string FltkFormPeer::geometry(const std::string& formName) const {
    FltkMeasure measure;
    int wx, wy, ww, wh;
    // The window's position picks the screen, so with several screens the area reported belongs to
    // the one the window is on.
    Fl::screen_work_area(wx, wy, ww, wh, window->x(), window->y());
    std::string out = formName + " kind=Window x=0 y=0 w=" + std::to_string(window->w()) +
                      " h=" + std::to_string(window->h()) + " shown=" + (window->visible() ? "1" : "0") +
                      " screenx=" + std::to_string(window->x()) + " screeny=" + std::to_string(window->y()) +
                      " minw=" + std::to_string(minWidth) + " minh=" + std::to_string(minHeight) +
                      " work=" + std::to_string(wx) + "," + std::to_string(wy) + "," + std::to_string(ww) + "," +
                      std::to_string(wh) + " wm=" + (FltkToolkit::windowManagerRuns() ? "1" : "0") + "\n";
    // Each listed widget gives one line, in the order build listed them.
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
        // A negative inset marks a widget whose text is not measured: text and room are both 0.
        // Otherwise a button 80 wide with an inset of 8 has a room of 72, and a larger text does
        // not fit.
        const int text = inset < 0 || label.empty() ? 0 : measure.width(label);
        const int room = inset < 0 ? 0 : wd->w() - inset;
        std::string scroll = "-";
        // The nearest enclosing scroll area is named; a widget outside of them keeps "-".
        for (Fl_Widget* p = wd->parent(); p; p = p->parent()) {
            auto found = scrollNames.find(p);
            if (found != scrollNames.end()) {
                scroll = found->second;
                break;
            }
        }
        // For the tabs this is the row of tabs, not the whole widget, while x and y are the same
        // in both.
        const LayoutRect r = rectOf(l);
        out += formName + "." + l.name + " kind=" + l.kind + " sheet=" + std::to_string(l.sheet) +
               " x=" + std::to_string(x) + " y=" + std::to_string(y) + " w=" + std::to_string(r.w) +
               " h=" + std::to_string(r.h) + " shown=" + (wd->visible_r() ? "1" : "0") +
               " text=" + std::to_string(text) + " room=" + std::to_string(room) + " scroll=" + scroll;
        // A scroll area's shown bars.
        for (const LayoutRect& bar : scrollBars(wd))
            out += std::string(bar.w > bar.h ? " hbar=" : " vbar=") + std::to_string(bar.x) + "," +
                   std::to_string(bar.y) + "," + std::to_string(bar.w) + "," + std::to_string(bar.h);
        out += "\n";
    }
    for (const std::string& e : errors) out += formName + " error " + e + "\n";
    return out;
}

void FltkFormPeer::closing(Fl_Widget*, void* data) {
    auto* peer = static_cast<FltkFormPeer*>(data);
    TApplication& app = peer->form.application();
    // Escape closes a viewer; typed in the main window, where it is easily
    // typed into an edit, it closes nothing. Its close button ends the
    // application (TApplication::quit).
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape && app.mainForm() == &peer->form) return;
    app.handled([&] { peer->form.close(); });
}

FltkControlPeer& FltkFormPeer::adopt(TControl& control, Fl_Widget* widget) {
    // Held by pointer, so the reference returned stays valid when later adoptions make the vector
    // grow.
    controls.push_back(std::make_unique<FltkControlPeer>(control, widget, app, toolkit));
    return *controls.back();
}

void FltkFormPeer::list(const std::string& name, const std::string& kind, Fl_Widget* widget, int sheet, int inset) {
    listed.push_back({name, kind, widget, sheet, inset});
}

// Searches the subtree depth first. build uses the answer to choose what grows with the window,
// sizeToContent to find the part that may need filling up.
bool FltkFormPeer::holdsFill(const LayoutNode& n) {
    if (n.kind == LayoutNode::Kind::Area && n.fill) return true;
    for (const auto& c : n.children)
        if (holdsFill(c)) return true;
    return false;
}

void FltkFormPeer::relayout() {
    if (pages) {
        for (SheetView& sheet : sheets) relayoutSheet(sheet);
        return;
    }
    // Before the first show the size is not settled yet; sizeToContent will place the whole tree
    // then.
    if (!shownBefore) return;
    const int w = window->w(), h = window->h();
    FltkMeasure measure;
    // The tree is placed at its natural size, whatever the window's size; resizeTo then brings
    // back the present width and height.
    const LayoutRect natural = placeAgain(root, measure, margin, margin, metrics);
    resizeTo(natural.w + 2 * margin, natural.h + 2 * margin, w, h);
}

void FltkFormPeer::resizeTo(int naturalW, int naturalH, int w, int h) {
    // The base class's resize sets the numbers alone, without moving the children or the window on
    // the screen. The children then get their natural rectangles.
    window->Fl_Widget::resize(window->x(), window->y(), naturalW, naturalH);
    apply(root, 0, 0);
    // Makes FLTK take the natural places as the starting point for resizing.
    initSizes(window.get());
    // Now FLTK spreads the difference: a natural width of 300 in a window of 400 hands 100 pixels
    // to the resizable widgets.
    window->size(w, h);
}

void FltkFormPeer::relayoutSheet(SheetView& sheet) {
    FltkMeasure measure;
    // How far the viewport has scrolled the content: its first row's
    // widget against the place the layout gave it last.
    int dx = 0, dy = 0;
    // Has to happen before placeAgain, which writes new rectangles into the nodes and so loses the
    // old places.
    if (!sheet.node->children.empty()) {
        const LayoutNode& first = sheet.node->children[0];
        auto found = widgetsOf.find(&first);
        if (found != widgetsOf.end() && found->second.main) {
            dx = found->second.main->x() - first.rect.x;
            dy = found->second.main->y() - first.rect.y;
        }
    }
    // Earlier growth is taken out first, so that the content is measured at its natural size and
    // can also shrink again.
    if (sheet.fill) sheet.fill->growWidth = sheet.fill->growHeight = 0;
    LayoutRect content = placeAgain(*sheet.node, measure, 0, tabBand, metrics);
    if (sheet.fill) {
        const int bar = Fl::scrollbar_size();
        int vw = sheet.scroll->w(), vh = sheet.scroll->h();
        // The second test uses the reduced width, since one bar can make the other necessary. With
        // a viewport of 500 x 300, a bar of 16 and content of 490 x 400, vw becomes 484, and as
        // 490 > 484, vh becomes 284.
        if (content.h > vh) vw -= bar;
        if (content.w > vw) vh -= bar;
        // The content grows with its filling area where that area sets its
        // size; a few steps find how far.
        for (int step = 0; step < 6 && (content.w < vw || content.h < vh); ++step) {
            // The growth adds up: what one step leaves missing goes into the next. The limit on
            // the steps ends the loop where growing the area does not make the content larger.
            if (content.w < vw) sheet.fill->growWidth += vw - content.w;
            if (content.h < vh) sheet.fill->growHeight += vh - content.h;
            content = placeAgain(*sheet.node, measure, 0, tabBand, metrics);
        }
        // Growth that went too far is taken back, but not below 0: with a growth of 40 and content
        // 25 too wide, 15 remain.
        if (content.w > vw || content.h > vh) {
            sheet.fill->growWidth = std::max(0, sheet.fill->growWidth - std::max(0, content.w - vw));
            sheet.fill->growHeight = std::max(0, sheet.fill->growHeight - std::max(0, content.h - vh));
            content = placeAgain(*sheet.node, measure, 0, tabBand, metrics);
        }
    }
    // A content scrolled past its new end comes back to the viewport.
    SheetScroll& scroll = *sheet.scroll;
    // The offset lies between 0 and the place where the content's end meets the viewport's end.
    // For a viewport ending at 328 and content ending at 428, an offset of -150 becomes -100;
    // content that ends before the viewport gets 0.
    dx = std::min(0, std::max(dx, scroll.x() + scroll.w() - (content.x + content.w)));
    dy = std::min(0, std::max(dy, scroll.y() + scroll.h() - (content.y + content.h)));
    for (auto& c : sheet.node->children) apply(c, dx, dy);
    scroll.redraw();
}

void FltkFormPeer::apply(LayoutNode& n, int dx, int dy) {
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
        // The group's own resize would move and stretch its children too. The base class's version
        // sets its frame alone, and the children get their rectangles from the recursion.
        if (made && made->main) made->main->Fl_Widget::resize(r.x + dx, r.y + dy, r.w, r.h);
        for (auto& c : n.children) apply(c, dx, dy);
        return;
    case K::Scroll: {
        auto* scroll = static_cast<Fl_Scroll*>(made->main);
        scroll->resize(r.x + dx, r.y + dy, r.w, r.h);
        // The content is placed as far back as the area is scrolled: with 40 pixels scrolled and
        // no other offset, a row laid out at y = 100 goes to 60.
        apply(n.children[0], dx - scroll->xposition(), dy - scroll->yposition());
        scroll->redraw();
        return;
    }
    case K::Field:
        if (!made) return;
        if (made->caption) made->caption->resize(n.captionRect.x + dx, n.captionRect.y + dy, n.captionRect.w,
                                                 n.captionRect.h);
        // One pixel is left free above and below, as in make: a rectangle 24 high gives a widget
        // 22 high.
        made->main->resize(n.controlRect.x + dx, n.controlRect.y + 1 + dy, n.controlRect.w, n.controlRect.h - 2);
        if (made->after) made->after->resize(n.afterRect.x + dx, n.afterRect.y + dy, n.afterRect.w, n.afterRect.h);
        return;
    case K::Area:
        if (!made) return;
        if (made->picture) {
            auto* scroll = static_cast<AreaScroll*>(made->main);
            scroll->resize(r.x + dx, r.y + dy, r.w, r.h);
            // The picture is moved and keeps its size. The 2 pixels leave room for the frame, as
            // in build, and the scroll position is kept.
            made->picture->position(r.x + dx + 2 - scroll->xposition(), r.y + dy + 2 - scroll->yposition());
        } else {
            made->main->resize(r.x + dx, r.y + dy, r.w, r.h);
        }
        return;
    }
}

void FltkFormPeer::initSizes(Fl_Group* group) {
    // FLTK remembers the children's places as the base for resizing. Nested groups remember their
    // own, so each of them has to forget, or the next resize would go back to the old places.
    group->init_sizes();
    for (int i = 0; i < group->children(); ++i)
        if (Fl_Group* inner = group->child(i)->as_group()) initSizes(inner);
}

void FltkFormPeer::sizeToContent() {
    LayoutNode* area = fillingArea(root);
    FltkMeasure measure;
    int leastWidth = 0;
    // Without a filling area that has least sizes, the form simply takes its natural size further
    // down.
    if (area && area->minWidth > 0 && area->minHeight > 0) {
        // What stands beside and below the viewport keeps its room.
        const int kept = area->areaWidth;
        // A trial run: the tree is placed once with the area at its least width to learn the
        // narrowest window, then the area's width is put back.
        area->areaWidth = area->minWidth;
        leastWidth = placeAgain(root, measure, margin, margin, metrics).w + 2 * margin;
        area->areaWidth = kept;
        const auto* image = dynamic_cast<TImage*>(area->control);
        // A chart or an empty picture gives 0, and the area then keeps the size from the layout.
        const int bw = image ? image->picture().width() : 0, bh = image ? image->picture().height() : 0;
        int w = area->areaWidth, h = area->areaHeight;
        if (bw > 0 && bh > 0) {
            if (area->fit == LayoutNode::Fit::Zoom) {
                // A map larger than the room at zoom 1 gets what the
                // screen lets it have.
                const int z = std::max(1, std::min((w - 4) / bw, (h - 4) / bh));
                // The 4 pixels are the frame's 2 on either side. An area of 400 x 300 and a
                // picture of 100 x 80 give z = min(396 / 100, 296 / 80) = 3, so the area shrinks
                // to 304 x 244, if its least size allows.
                w = std::max(area->minWidth, bw * z + 4);
                h = std::max(area->minHeight, bh * z + 4);
            } else {
                // With a fixed zoom the area shrinks to the picture but does not grow beyond its
                // present size: 100 pixels at zoom 2 need 204 of 400.
                w = std::max(area->minWidth, std::min(bw * area->zoom + 4, w));
                h = std::max(area->minHeight, std::min(bh * area->zoom + 4, h));
            }
        }
        area->areaWidth = w;
        area->areaHeight = h;
        area->growHeight = 0;
        LayoutRect natural = placeAgain(root, measure, margin, margin, metrics);
        // If the part with the area is lower than what stands beside it, the area takes up the
        // rest: 300 against 360 makes it grow by 60.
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
        // leastWidth is set only where an area was found, so area is not null in this branch.
        minWidth = std::min(w, leastWidth);
        // Only the area can give up height: a natural height of 500 with an area of 300 and a
        // least height of 200 allows 400.
        minHeight = std::min(h, naturalH - (area->rect.h - area->minHeight));
    }
    window->size_range(minWidth, minHeight);
}

// Makes the widgets for a node and its subtree. A new group becomes the current one, so widgets
// made before its end() land inside it. The node's widget is returned, for the caller to make
// resizable if it should grow.
Fl_Widget* FltkFormPeer::build(LayoutNode& n, int sheet, int windowW, int windowH) {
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
            // The index is captured, not a reference to the sheet, because the vector may move its
            // elements as later pages are added. Sheets without a filling area need no new layout
            // when their viewport changes.
            if (sheets.back().fill) scroll->resized = [this, k] { relayoutSheet(sheets[k]); };
        }
        tabs->end();
        tabs->resizable(tabs->child(0));
        adopt(*n.control, tabs);
        list(n.control->name(), "Tabs", tabs, -1, -1);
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
            // If several children hold a filling area, the last one wins, as an FLTK group has one
            // resizable.
            if (holdsFill(c)) grows = g;
        }
        group->end();
        // A null resizable keeps the children's sizes fixed when the group is resized.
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
        // This node has no control to name it, so its caption serves as the name in the reports.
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
            // As companions, the caption and the text after the field hide and go inactive
            // together with the control.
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
            // Made between the scroll area's construction and its end(), which makes it the
            // scrolled child.
            auto* picture = new PictureWidget(r.x + 2, r.y + 2, *image, app, n.fit, n.zoom);
            scroll->end();
            scroll->picture = picture;
            made.main = scroll;
            made.picture = picture;
            // An area within a scroll box goes by the box's name; otherwise the name is derived
            // from the image.
            const std::string area = n.box ? n.box->name() : image->name() + ".area";
            scrollNames[scroll] = area;
            list(area, "Scroll", scroll, sheet, -1);
            if (n.box) adopt(*n.box, scroll);
            adopt(*image, picture);
            list(image->name(), "Image", picture, sheet, -1);
            return scroll;
        }
        // An area's control that is no image is taken to be a chart; another type here would make
        // the cast invalid.
        auto* chart = new ChartWidget(r.x, r.y, r.w, r.h, *static_cast<TChart*>(n.control));
        made.main = chart;
        adopt(*n.control, chart);
        list(n.control->name(), "Chart", chart, sheet, -1);
        return chart;
    }
    }
    return nullptr;
}

// The pixels of the width that a label cannot use. A result of -1 tells geometry not to measure a
// text.
int FltkFormPeer::labelInset(const TControl& control) {
    if (dynamic_cast<const TButton*>(&control)) return 8;
    if (dynamic_cast<const TCheckBox*>(&control)) return 24;
    if (dynamic_cast<const TLabel*>(&control)) return 0;
    return -1;
}

Fl_Widget* FltkFormPeer::make(TControl& control, const LayoutRect& r) {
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
        // The callback comes with each edit and not just on leaving the field, so the control
        // follows the typing.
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
        // Whole steps, so that the conversion to int in userChanged and readBack loses nothing.
        slider->step(1);
        return slider;
    }
    if (dynamic_cast<TProgressBar*>(&control)) {
        auto* progress = new Fl_Progress(x, y, w, h);
        // The maximum and the position come with the first copyState.
        progress->minimum(0);
        progress->selection_color(fl_rgb_color(120, 170, 230));
        return progress;
    }
    // A control of another type gets a plain box as a placeholder.
    return new Fl_Box(x, y, w, h);
}

}  // namespace tarnwick
