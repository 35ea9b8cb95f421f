#ifndef TARNWICK_PLATFORM_FLTK_FORM_PEER_H
#define TARNWICK_PLATFORM_FLTK_FORM_PEER_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/form_layout.h"
#include "platform/window_placement.h"

class Fl_Double_Window;
class Fl_Group;
class Fl_Widget;

namespace tarnwick {

class FltkControlPeer;
class FltkToolkit;
class PictureWidget;
class SheetScroll;
class TApplication;

// A widget the geometry lists: its name, kind, page and what its text needs.
struct ListedWidget {
    std::string name, kind;
    Fl_Widget* widget;
    int sheet;
    int inset;  // the widget's room for its label is its width less this; -1: no label
};

// A form's window and its controls' widgets, built from the form's layout.
class FltkFormPeer : public FormPeer {
public:
    FltkFormPeer(TForm& form, TApplication* app, FltkToolkit& toolkit);
    ~FltkFormPeer() override;

    // Title and shown state, each set only when it changed: a window
    // manager answers every new title. A viewer takes its size and place
    // when it first shows.
    void refresh() override;
    // The first show waits until the handler that showed the form has
    // drawn its pictures: the window takes its size from them.
    void showIfPending();
    bool readVisible() const override;
    // The guarded buttons follow the busy state.
    void busyChanged();
    // A control was shown or hidden: what follows it closes up or makes room.
    void visibilityChanged() { layoutStale = true; }
    void relayoutIfStale();

    // The visible parts, in screen coordinates, of the shown controls,
    // scroll bars and row of tabs.
    std::vector<OpenControl> openControls() const;
    // The window's place on the screen as the display has it: the toolkit
    // learns a move only from an event that may still be waiting.
    LayoutRect onScreen() const;

    // One line per widget: window coordinates, shown, the label's width and
    // the room it has, the scroll area it sits in; then the layout's errors.
    // The window's line gives its place on the screen, its least size, the
    // screen's work area and whether a window manager runs.
    std::string geometry(const std::string& formName) const;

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

    static void closing(Fl_Widget*, void* data);

    FltkControlPeer& adopt(TControl& control, Fl_Widget* widget);
    // A listed widget's rectangle in the window; the part of it its scroll
    // areas and the window show; the shown bars of a scroll area.
    LayoutRect rectOf(const ListedWidget& l) const;
    LayoutRect visiblePart(const ListedWidget& l) const;
    static std::vector<LayoutRect> scrollBars(const Fl_Widget* widget);
    void list(const std::string& name, const std::string& kind, Fl_Widget* widget, int sheet, int inset);
    static bool holdsFill(const LayoutNode& n);

    // The sheets place their content again (a control shown or hidden, a
    // viewport of another size); a viewer only when a control of it was
    // shown or hidden, at its natural size, and then takes its size again.
    void relayout();

    // From the natural size, where the widgets are where the layout puts
    // them, to the window's size: the toolkit hands the difference to the
    // parts that grow.
    void resizeTo(int naturalW, int naturalH, int w, int h);

    // A sheet's content at its natural size, its filling area grown until
    // the content fills the viewport.
    void relayoutSheet(SheetView& sheet);

    // Puts the node's widgets where the layout placed the node, moved by
    // (dx, dy) (a scroll area's position).
    void apply(LayoutNode& n, int dx, int dy);
    static void initSizes(Fl_Group* group);

    // A viewer's first size: a viewport with a least size shows its picture
    // whole, within the viewport's least and largest sizes; a map viewer's
    // zoomed until it fills that room, or as large as the screen lets it
    // be when it is larger. The column it stands in reaches down as far as
    // the rest; the window fits the screen's work area.
    void sizeToContent();
    void workArea(int& x, int& y, int& w, int& h) const;

    // Without a window manager nobody moves a window: a new one opens beside
    // the one it was opened from, where it covers the fewest controls of
    // the windows open (TForm::keepInSight never, where it can).
    void placeBesideOpener();

    // Makes the node's widgets; returns the widget that grows with the
    // window (the tabs, or the group on the way to a filling area).
    Fl_Widget* build(LayoutNode& n, int sheet, int windowW, int windowH);
    // What a widget's own label leaves of its width: the frame of a button,
    // the box of a check box; labels and captions have all of it.
    static int labelInset(const TControl& control);
    static Fl_Widget* make(TControl& control, const LayoutRect& r);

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

}  // namespace tarnwick

#endif
