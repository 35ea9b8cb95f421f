#ifndef TARNWICK_PLATFORM_FORM_LAYOUT_H
#define TARNWICK_PLATFORM_FORM_LAYOUT_H

#include <string>
#include <vector>

namespace tarnwick {

class TControl;
class TForm;

// The width of a text in the window's font, and the height of its lines.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual int width(const std::string& text) const = 0;
    virtual int lineHeight() const = 0;
};

struct LayoutRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where a form's controls go, described by the form and placed from the
// measured texts: no geometry is written down but the pictures' and charts'
// viewports. Kinds:
//   Pages   a page control; its children are its Sheets
//   Sheet   a tab sheet of the page control
//   Frame   a group with a frame and a caption (backed by a group box, a
//           tab sheet outside a page control, a scroll box, or by none);
//           its children stand in a column. An empty caption and no
//           `framed` gives a plain group.
//   Column  children one below the other; `alignCaptions` gives the
//           captions of its fields one width
//   Row     children side by side, top-aligned
//   OneOf   children in one place (never shown together)
//   Field   one control with an optional caption before it and a text after
//   Area    a picture in a scrolling viewport of w x h, or a chart of w x h
//   Scroll  its one child in a viewport that scrolls up and down, as tall
//           as the window lets it be
// A field or a frame whose control is hidden takes no room: what follows
// it closes up.
struct LayoutNode {
    enum class Kind { Pages, Sheet, Frame, Column, Row, OneOf, Field, Area, Scroll };
    // How a picture meets its viewport: shown `zoom` times larger; at the
    // largest whole zoom that shows all of it (at least 1: a larger picture
    // scrolls); or scaled to fit it whole, at most `zoom` times larger.
    enum class Fit { Fixed, Zoom, Scale };
    Kind kind = Kind::Column;
    TControl* control = nullptr;
    std::string caption, after;
    // Field: the control's width in characters ("0"s) or pixels, and the
    // texts a label's caption or a combo box's items take later (its room
    // is the widest).
    int chars = 0, fixedWidth = 0;
    std::vector<std::string> samples;
    // Area: the viewport; `fill` makes it the part that grows with the
    // window.
    // `box` is the model's scroll box the picture sits in, if any; `zoom`
    // shows the picture's pixels that many times larger.
    int areaWidth = 0, areaHeight = 0;
    bool fill = false;
    TControl* box = nullptr;
    int zoom = 1;
    Fit fit = Fit::Fixed;
    // A filling area: what the window adds to its viewport, and the least
    // the viewport may be (0: its size). The window sizes a viewport with a
    // least size to its picture when it first shows, up to w x h (a
    // zoomed picture larger than w x h at zoom 1: up to the screen).
    int growWidth = 0, growHeight = 0;
    int minWidth = 0, minHeight = 0;
    // An area in a row as tall as the row.
    bool stretch = false;
    bool framed = false;
    bool alignCaptions = false;
    std::vector<LayoutNode> children;

    // Filled in by placeLayout: the node's rectangle, a field's caption,
    // control and after-text rectangles, a sheet's content size.
    LayoutRect rect, captionRect, controlRect, afterRect;
};

LayoutNode pagesNode(TControl& pages, std::vector<LayoutNode> sheets);
LayoutNode sheetNode(TControl& sheet, std::vector<LayoutNode> children);
LayoutNode frameNode(std::string caption, std::vector<LayoutNode> children, TControl* control = nullptr);
LayoutNode columnNode(std::vector<LayoutNode> children, bool alignCaptions = false);
LayoutNode rowNode(std::vector<LayoutNode> children);
LayoutNode oneOfNode(std::vector<LayoutNode> children);
LayoutNode fieldNode(TControl& control, std::string caption = "", std::string after = "", int chars = 0);
LayoutNode areaNode(TControl& control, int width, int height, bool fill = false, TControl* box = nullptr);
LayoutNode scrollNode(std::string name, LayoutNode child);

// Spacing of the layout, in pixels.
struct LayoutMetrics {
    int gap = 8;           // between neighbours
    int padding = 8;       // inside a frame or a sheet
    int captionBand = 18;  // a frame's caption above its content
    int tabBand = 28;      // the page control's tabs
    int maxRowWidth = 1240;
    int scrollbar = 18;    // a scroll node's bar beside its child
};

struct PlacedLayout {
    int width = 0, height = 0;  // of the whole
    std::vector<std::string> errors;
};

// Measures and places the tree from (x, y); every control of the form must
// be placed once (dialogs have no place), under a node backed by its model
// parent.
PlacedLayout placeLayout(LayoutNode& root, const TForm& form, const TextMeasure& measure, int x = 0, int y = 0,
                         const LayoutMetrics& metrics = {});
// Measures and places a part of the tree again from (x, y), as the
// visibility of its controls is now; returns its size.
LayoutRect placeAgain(LayoutNode& node, const TextMeasure& measure, int x, int y, const LayoutMetrics& metrics = {});
// The filling area of the tree, or null.
LayoutNode* fillingArea(LayoutNode& node);

// The control's own widget width for a measured field: text plus the
// widget's decoration.
int fieldControlWidth(const LayoutNode& field, const TextMeasure& measure);

// What the window shows beside a control, to name it in a message: its
// field's caption, or without one the caption of the field before it in
// its row (a label's own text), less a closing colon and blanks; and its
// after-text behind " ... " ("Refresh every ... generations"). The
// control's name when the tree has no field of it.
std::string fieldCaption(const LayoutNode& root, const TControl& control);

}  // namespace tarnwick

#endif
