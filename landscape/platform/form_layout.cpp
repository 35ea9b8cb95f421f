/*
 * Builds layout trees and turns them into pixel rectangles in two passes over the same nodes.
 * Measuring works from the leaves up and leaves sizes in the nodes; placing works from the root
 * down, reads those sizes, sets positions and widens frames, so it has to come second. placeLayout
 * then compares the tree with the form's controls and collects mismatches as texts instead of
 * stopping. The same tree also serves to name a control in a message.
 */
#include "platform/form_layout.h"

#include <algorithm>
#include <map>

#include "platform/chart.h"
#include "platform/controls.h"
#include "platform/form.h"

namespace tarnwick {

LayoutNode pagesNode(TControl& pages, std::vector<LayoutNode> sheets) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::Pages;
    n.control = &pages;
    n.children = std::move(sheets);
    return n;
}

LayoutNode sheetNode(TControl& sheet, std::vector<LayoutNode> children) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::Sheet;
    n.control = &sheet;
    n.children = std::move(children);
    return n;
}

LayoutNode frameNode(std::string caption, std::vector<LayoutNode> children, TControl* control) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::Frame;
    n.control = control;
    // Has to be read before the next line moves the caption away.
    n.framed = !caption.empty();
    n.caption = std::move(caption);
    n.children = std::move(children);
    return n;
}

LayoutNode columnNode(std::vector<LayoutNode> children, bool alignCaptions) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::Column;
    n.alignCaptions = alignCaptions;
    n.children = std::move(children);
    return n;
}

LayoutNode rowNode(std::vector<LayoutNode> children) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::Row;
    n.children = std::move(children);
    return n;
}

LayoutNode oneOfNode(std::vector<LayoutNode> children) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::OneOf;
    n.children = std::move(children);
    return n;
}

namespace {

std::string shownCaption(const LayoutNode& field) {
    if (!field.caption.empty()) return field.caption;
    if (const auto* label = dynamic_cast<const TLabel*>(field.control)) return label->caption();
    return "";
}

// The field of the control under `node`, and the field before it in its
// row (null when none).
bool findField(const LayoutNode& node, const TControl& control, const LayoutNode*& field, const LayoutNode*& before) {
    // Holds just the direct neighbour: a child of another kind clears it, so a caption is not
    // borrowed across a picture or a nested row.
    const LayoutNode* previous = nullptr;
    for (const LayoutNode& child : node.children) {
        if (child.kind == LayoutNode::Kind::Field && child.control == &control) {
            field = &child;
            before = node.kind == LayoutNode::Kind::Row ? previous : nullptr;
            return true;
        }
        // The search goes depth first and the first match ends it, leaving both results as the
        // innermost call set them.
        if (findField(child, control, field, before)) return true;
        previous = child.kind == LayoutNode::Kind::Field ? &child : nullptr;
    }
    return false;
}

}  // namespace

std::string fieldCaption(const LayoutNode& root, const TControl& control) {
    const LayoutNode* field = nullptr;
    const LayoutNode* before = nullptr;
    if (!findField(root, control, field, before)) return control.name();
    std::string caption = field->caption;
    if (caption.empty() && before) caption = shownCaption(*before);
    while (!caption.empty() && (caption.back() == ' ' || caption.back() == ':')) caption.pop_back();
    // The closing colon and blanks are already gone here: caption "Width: " with after-text "px"
    // gives "Width ... px", and no caption at all gives "... px".
    if (!field->after.empty()) caption += (caption.empty() ? "... " : " ... ") + field->after;
    return caption.empty() ? control.name() : caption;
}

LayoutNode fieldNode(TControl& control, std::string caption, std::string after, int chars) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::Field;
    n.control = &control;
    n.caption = std::move(caption);
    n.after = std::move(after);
    n.chars = chars;
    return n;
}

LayoutNode areaNode(TControl& control, int width, int height, bool fill, TControl* box) {
    LayoutNode n;
    n.box = box;
    n.kind = LayoutNode::Kind::Area;
    n.control = &control;
    n.areaWidth = width;
    n.areaHeight = height;
    n.fill = fill;
    return n;
}

LayoutNode scrollNode(std::string name, LayoutNode child) {
    LayoutNode n;
    n.kind = LayoutNode::Kind::Scroll;
    n.caption = std::move(name);
    n.children.push_back(std::move(child));
    return n;
}

// A fixed width overrides all else; otherwise the control's type decides. Texts are measured in
// the window's font and a constant is added for the widget's decoration, so a button text of 50 px
// gives 74, while one of 30 px gives the minimum of 60.
int fieldControlWidth(const LayoutNode& field, const TextMeasure& m) {
    if (field.fixedWidth > 0) return field.fixedWidth;
    const int digits = field.chars * m.width("0");
    auto widest = [&](const std::vector<std::string>& texts) {
        int w = 0;
        for (const auto& t : texts) w = std::max(w, m.width(t));
        return w;
    };
    TControl* c = field.control;
    if (auto* b = dynamic_cast<TButton*>(c)) return std::max(m.width(b->caption) + 24, 60);
    if (auto* box = dynamic_cast<TCheckBox*>(c)) return m.width(box->caption) + 30;
    if (auto* l = dynamic_cast<TLabel*>(c)) return std::max({m.width(l->caption()), widest(field.samples), digits}) + 4;
    // Without a character count an edit gets room for 8 digits: with digits 7 px wide that is 68
    // px, and a count of 5 gives 47.
    if (dynamic_cast<TEdit*>(c)) return (field.chars > 0 ? digits : 8 * m.width("0")) + 12;
    // The current text is measured too, since it need not be among the items.
    if (auto* combo = dynamic_cast<TComboBox*>(c))
        return std::max({digits, widest(combo->items()), widest(field.samples), m.width(combo->text())}) + 36;
    if (auto* radio = dynamic_cast<TRadioGroup*>(c)) return widest(radio->items()) + 36;
    if (dynamic_cast<TTrackBar*>(c)) return 200;
    if (dynamic_cast<TProgressBar*>(c)) return 200;
    return 100;
}

namespace {

// Holds references to the text measure, the metrics and the result, so all three must outlive it.
// Call measure before place on a tree; check reads no rectangles and depends on neither.
class Placer {
public:
    Placer(const TextMeasure& m, const LayoutMetrics& metrics, PlacedLayout& out)
        : m(m), k(metrics), out(out), rowHeight(std::max(24, m.lineHeight() + 8)) {}

    // Sets the width and height of a node after those of its children. A collapsed field or frame
    // gets 0 by 0, which its parent takes as a sign to leave out the gap as well.
    void measure(LayoutNode& n) {
        using K = LayoutNode::Kind;
        switch (n.kind) {
        case K::Field: {
            if (collapsed(n)) {
                n.rect.w = n.rect.h = 0;
                return;
            }
            const int cw = n.caption.empty() ? 0 : m.width(n.caption) + 6;
            // An aligning column has already stored its common width here, so a shorter or empty
            // caption must not shrink it.
            n.captionRect.w = std::max(n.captionRect.w, cw);
            n.controlRect.w = fieldControlWidth(n, m);
            n.afterRect.w = n.after.empty() ? 0 : m.width(n.after) + 6;
            // For example, a 46 px caption, a 68 px control and a 26 px after-text give 46 + 4 +
            // 68 + 4 + 26 = 148. An absent part takes its 4 px space with it.
            n.rect.w = n.captionRect.w + (n.captionRect.w ? 4 : 0) + n.controlRect.w +
                       (n.afterRect.w ? 4 + n.afterRect.w : 0);
            n.rect.h = rowHeight;
            break;
        }
        case K::Area:
            // The window's growth is added to the base size without changing it, so measuring
            // again does not add it twice.
            n.rect.w = n.areaWidth + n.growWidth;
            n.rect.h = n.areaHeight + n.growHeight;
            break;
        case K::Scroll:
            measure(n.children[0]);
            n.rect.w = n.children[0].rect.w + k.scrollbar;
            n.rect.h = n.children[0].rect.h;
            break;
        case K::Row: {
            int w = 0, h = 0;
            for (auto& c : n.children) {
                measure(c);
                if (c.rect.w == 0 && c.rect.h == 0) continue;
                // The gap goes before each child but the first that takes room: widths 100, hidden
                // and 50 with a gap of 8 give 158. The steps in place must match this sum.
                w += (w ? k.gap : 0) + c.rect.w;
                h = std::max(h, c.rect.h);
            }
            n.rect.w = w;
            n.rect.h = h;
            break;
        }
        case K::OneOf:
            overlaid(n, 0);
            break;
        case K::Column:
        case K::Frame:
        case K::Sheet: {
            // Runs before the children are measured, because their widths include the caption
            // width set here. Hidden fields count too, so showing one later does not shift the
            // controls of the others.
            if (n.alignCaptions) {
                // The fields of the column, or the first field of each row.
                std::vector<LayoutNode*> fields;
                for (auto& c : n.children) {
                    if (c.kind == K::Field) fields.push_back(&c);
                    if (c.kind == K::Row && !c.children.empty() && c.children[0].kind == K::Field)
                        fields.push_back(&c.children[0]);
                }
                int cw = 0;
                for (LayoutNode* f : fields)
                    if (!f->caption.empty()) cw = std::max(cw, m.width(f->caption) + 6);
                for (LayoutNode* f : fields) f->captionRect.w = cw;
            }
            int w = 0, h = 0;
            for (auto& c : n.children) {
                measure(c);
                if (c.rect.h == 0) continue;
                w = std::max(w, c.rect.w);
                h += (h ? k.gap / 2 + 2 : 0) + c.rect.h;
            }
            // The children have been measured all the same; just the frame itself reports no room.
            if (n.kind == K::Frame && collapsed(n)) {
                n.rect.w = n.rect.h = 0;
                return;
            }
            if (n.kind == K::Frame) {
                const bool band = n.framed;
                // The caption can be what decides the width. With padding 8 and a band of 18,
                // content of 100 x 54 under a 60 px caption gives 116 x 88.
                w = std::max(w, band ? m.width(n.caption) + 16 : 0);
                const int pad = n.framed ? k.padding : 0;
                n.rect.w = w + 2 * pad;
                n.rect.h = h + 2 * pad + (band ? k.captionBand : 0);
            } else if (n.kind == K::Sheet) {
                n.rect.w = w + 2 * k.padding;
                n.rect.h = h + 2 * k.padding;
            } else {
                n.rect.w = w;
                n.rect.h = h;
            }
            break;
        }
        case K::Pages:
            overlaid(n, k.tabBand);
            break;
        }
        // Tested at each level after the children, so one wide row can also bring errors for the
        // nodes around it, the innermost first.
        if (n.rect.w > k.maxRowWidth)
            out.errors.push_back("too wide (" + std::to_string(n.rect.w) + " px): " + describe(n));
    }

    // Expects sizes from measure. The parent may have changed this node's size just before the
    // call, and the new size is what the children are placed by.
    void place(LayoutNode& n, int x, int y) {
        using K = LayoutNode::Kind;
        n.rect.x = x;
        n.rect.y = y;
        switch (n.kind) {
        case K::Field: {
            int at = x;
            // The height comes from the node, so the three parts of a collapsed field get height
            // 0, whatever widths an earlier measure left in them.
            n.captionRect = {at, y, n.captionRect.w, n.rect.h};
            at += n.captionRect.w + (n.captionRect.w ? 4 : 0);
            n.controlRect = {at, y, n.controlRect.w, n.rect.h};
            at += n.controlRect.w + 4;
            n.afterRect = {at, y, n.afterRect.w, n.rect.h};
            break;
        }
        case K::Area: break;
        case K::Scroll:
            place(n.children[0], x, y);
            break;
        case K::Row: {
            int at = x;
            for (auto& c : n.children) {
                // The row's height is known only once all its children are measured, so stretching
                // waits until now.
                if (c.kind == K::Area && c.stretch) c.rect.h = n.rect.h;
                place(c, at, y);
                if (c.rect.w > 0 || c.rect.h > 0) at += c.rect.w + k.gap;
            }
            break;
        }
        case K::OneOf:
            for (auto& c : n.children) {
                c.rect.w = n.rect.w;  // frames of one place share its size
                if (c.kind == K::Frame) c.rect.h = n.rect.h;
                place(c, x, y);
            }
            break;
        case K::Column:
        case K::Frame:
        case K::Sheet: {
            // Starts from the width the parent may have enlarged, so extra room passes down
            // through nested frames. A framed node 300 px wide with padding 8 leaves 284 for its
            // children.
            int inner = n.rect.w, at = y, left = x;
            if (n.kind == K::Frame && n.framed) {
                inner -= 2 * k.padding;
                left += k.padding;
                at += k.padding + k.captionBand;
            } else if (n.kind == K::Sheet) {
                inner -= 2 * k.padding;
                left += k.padding;
                at += k.padding;
            }
            for (auto& c : n.children) {
                // Frames of a column share its width.
                if ((c.kind == K::Frame || c.kind == K::OneOf) && c.rect.h > 0) c.rect.w = std::max(c.rect.w, inner);
                place(c, left, at);
                // The same step as in measure, 6 px for a gap of 8; if the two differed, the
                // content would no longer match the frame's height.
                if (c.rect.h > 0) at += c.rect.h + k.gap / 2 + 2;
            }
            break;
        }
        case K::Pages:
            for (auto& c : n.children) place(c, x, y + k.tabBand);
            break;
        }
    }

    // Compares the tree with the model: `modelParent` is the control that nodes at this level must
    // have as parent, null at the top. Rows, columns and other nodes without a control pass it on
    // unchanged. Each appearance is counted in `placed` for placeLayout to judge.
    void check(const LayoutNode& n, const TControl* modelParent, std::map<const TControl*, int>& placed) {
        const TControl* here = modelParent;
        if (n.box) {
            ++placed[n.box];
            if (n.box->parent() != modelParent) out.errors.push_back("placed outside its parent: " + n.box->name());
            // The box stands between the two: it must belong to the enclosing container, and the
            // picture in turn to the box.
            modelParent = n.box;
        }
        if (n.control) {
            ++placed[n.control];
            if (n.control->parent() != modelParent)
                out.errors.push_back("placed outside its parent: " + n.control->name());
            if (n.kind != LayoutNode::Kind::Field && n.kind != LayoutNode::Kind::Area) here = n.control;
        }
        for (const auto& c : n.children) check(c, here, placed);
    }

private:
    // A field or a frame of the model hidden now. A page of the page
    // control is hidden while another one is shown: it keeps its room.
    static bool collapsed(const LayoutNode& n) {
        // A node without a control does not collapse, even when all its children do.
        return n.control && !n.control->visible() && !n.control->reachableWhenHidden() &&
               (n.kind == LayoutNode::Kind::Field || n.kind == LayoutNode::Kind::Frame);
    }
    // Children in one place (one of them, or one page at a time): the
    // largest of them, and `band` above.
    void overlaid(LayoutNode& n, int band) {
        // Collapsed children count as 0, so the room follows the largest child that is not
        // collapsed.
        int w = 0, h = 0;
        for (auto& c : n.children) {
            measure(c);
            w = std::max(w, c.rect.w);
            h = std::max(h, c.rect.h);
        }
        n.rect.w = w;
        n.rect.h = h + band;
    }
    static std::string describe(const LayoutNode& n) {
        if (n.control) return n.control->name();
        if (!n.caption.empty()) return n.caption;
        return "a row or column";
    }
    const TextMeasure& m;
    const LayoutMetrics& k;
    PlacedLayout& out;
    int rowHeight;
};

}  // namespace

LayoutRect placeAgain(LayoutNode& node, const TextMeasure& measure, int x, int y, const LayoutMetrics& metrics) {
    // Receives the width errors, which are dropped here, and the check against the form is not
    // made. Nodes outside this part keep their old rectangles.
    PlacedLayout unused;
    Placer placer(measure, metrics, unused);
    placer.measure(node);
    placer.place(node, x, y);
    return node.rect;
}

// Depth first, so the first filling area in tree order wins if several are marked.
LayoutNode* fillingArea(LayoutNode& node) {
    if (node.kind == LayoutNode::Kind::Area && node.fill) return &node;
    for (auto& c : node.children)
        if (LayoutNode* found = fillingArea(c)) return found;
    return nullptr;
}

PlacedLayout placeLayout(LayoutNode& root, const TForm& form, const TextMeasure& measure, int x, int y,
                         const LayoutMetrics& metrics) {
    PlacedLayout out;
    Placer placer(measure, metrics, out);
    placer.measure(root);
    placer.place(root, x, y);
    out.width = root.rect.w;
    out.height = root.rect.h;
    std::map<const TControl*, int> placed;
    placer.check(root, nullptr, placed);
    // The walk over the tree cannot notice a control it does not contain, so the form's own list
    // is gone through as well. A control placed twice gives one error with its count.
    for (const auto& owned : form.controls()) {
        const TControl* c = owned.get();
        if (dynamic_cast<const TFileDialog*>(c)) continue;
        const int times = placed.count(c) ? placed[c] : 0;
        if (times == 0) out.errors.push_back("not placed: " + c->name());
        if (times > 1) out.errors.push_back("placed " + std::to_string(times) + " times: " + c->name());
    }
    return out;
}

}  // namespace tarnwick
