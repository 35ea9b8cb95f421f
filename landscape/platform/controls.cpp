/*
 * Holds the state of a form's controls and passes changes on to the attached widget and, for some
 * kinds, to a handler. The setters store the new value first, then call changed() so that the
 * widget refreshes from it, and a handler runs last, so it sees the finished state. Many setters
 * return early when the value is the same, which also ends the recursion when a handler sets that
 * value again. The describe() methods append to the caller's list, so their order is the order of
 * the output.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cstdio>

#include "platform/application.h"
#include "platform/form.h"

namespace tarnwick {

namespace {

std::string flag(bool on) { return on ? "1" : "0"; }

std::string joined(const std::vector<std::string>& items) {
    std::string all;
    // The separator goes before each item but the first: {"A", "B"} gives "A|B", and an empty list
    // gives an empty text.
    for (std::size_t k = 0; k < items.size(); ++k) all += (k ? "|" : "") + items[k];
    return all;
}

}  // namespace

TControl::TControl(TForm& form, TControl* parent, std::string name)
    : owner(&form), container(parent), controlName(std::move(name)) {}

void TControl::setEnabled(bool on) {
    if (isEnabled == on) return;
    isEnabled = on;
    changed();
}

void TControl::setVisible(bool on) {
    if (isVisible == on) return;
    isVisible = on;
    changed();
}

// Walks from the control itself out to its outermost container. A hidden sheet of a page control
// does not stop the walk, but a hidden group box on that sheet does. The form's own visibility
// decides last.
bool TControl::shown() const {
    for (const TControl* c = this; c; c = c->container)
        if (!c->isVisible && !c->reachableWhenHidden()) return false;
    return owner->visible();
}

// Walks the same chain as shown(), but makes no exception for tab sheets and does not ask the
// form.
bool TControl::usable() const {
    for (const TControl* c = this; c; c = c->container)
        if (!c->isEnabled) return false;
    return true;
}

void TControl::describe(PropertyList& properties) const {
    properties.push_back({"Enabled", flag(isEnabled)});
    properties.push_back({"Visible", flag(isVisible)});
}

TGroupBox::TGroupBox(TForm& f, TControl* p, std::string n, std::string caption)
    : TControl(f, p, std::move(n)), caption(std::move(caption)) {}

void TGroupBox::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Caption", caption});
}

TTabSheet::TTabSheet(TForm& f, TControl* p, std::string n, std::string caption)
    : TControl(f, p, std::move(n)), caption(std::move(caption)) {
    // The cast gives null for no parent or one of another kind, and the sheet then stays visible.
    // Otherwise the sheet joins the list before its size is tested, so the first sheet sees size 1
    // and stays visible, while the second sees 2 and is hidden. This agrees with the page
    // control's starting index of 0.
    if (auto* pages = dynamic_cast<TPageControl*>(p)) {
        pages->pages.push_back(this);
        setVisible(pages->pages.size() == 1);
    }
}

bool TTabSheet::reachableWhenHidden() const { return dynamic_cast<const TPageControl*>(parent()) != nullptr; }

void TTabSheet::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Caption", caption});
}

void TPageControl::setActivePageIndex(int index) {
    // An index outside the pages, or the one already active, changes nothing and refreshes
    // nothing.
    if (index < 0 || index >= static_cast<int>(pages.size()) || index == active) return;
    active = index;
    // Going from page 0 to page 1 of three refreshes the first two sheets; the third is already
    // hidden, so its setVisible() returns early.
    for (std::size_t k = 0; k < pages.size(); ++k) pages[k]->setVisible(static_cast<int>(k) == active);
    changed();
}

void TPageControl::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"ActivePageIndex", std::to_string(active)});
}

TLabel::TLabel(TForm& f, TControl* p, std::string n, std::string caption)
    : TControl(f, p, std::move(n)), text(std::move(caption)) {}

void TLabel::setCaption(const std::string& caption) {
    if (text == caption) return;
    text = caption;
    changed();
}

void TLabel::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Caption", text});
}

TButton::TButton(TForm& f, TControl* p, std::string n, std::string caption)
    : TControl(f, p, std::move(n)), caption(std::move(caption)) {}

void TButton::click() {
    // Calling an empty std::function throws, so a button without a handler needs this test.
    if (OnClick) OnClick();
}

void TButton::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Caption", caption});
}

TEdit::TEdit(TForm& f, TControl* p, std::string n, std::string text)
    : TControl(f, p, std::move(n)), value(std::move(text)) {}

void TEdit::setText(const std::string& text) {
    if (value == text) return;
    value = text;
    changed();
    // Runs after the refresh, so a handler that reads the text or the widget finds the new value.
    if (OnChange) OnChange();
}

void TEdit::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Text", value});
}

TCheckBox::TCheckBox(TForm& f, TControl* p, std::string n, std::string caption, bool checked)
    : TControl(f, p, std::move(n)), caption(std::move(caption)), state(checked) {}

void TCheckBox::setChecked(bool on) {
    if (state == on) return;
    state = on;
    changed();
    if (OnClick) OnClick();
}

void TCheckBox::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Caption", caption});
    properties.push_back({"Checked", flag(state)});
}

TComboBox::TComboBox(TForm& f, TControl* p, std::string n, std::vector<std::string> items, std::string text)
    : TControl(f, p, std::move(n)), list(std::move(items)), value(std::move(text)) {}

void TComboBox::setItems(std::vector<std::string> items) {
    list = std::move(items);
    // The old index would point into the replaced list, so the selection is dropped even if the
    // same text occurs in the new items.
    index = -1;
    changed();
}

// With the items "X 1" and "X 2", index 1 makes the text "X 2"; index 5 selects none and leaves
// the text as it was. The widget is refreshed even when nothing differs.
void TComboBox::setItemIndex(int i) {
    if (i >= 0 && i < static_cast<int>(list.size())) {
        index = i;
        value = list[i];
    } else {
        index = -1;
    }
    changed();
}

void TComboBox::setText(const std::string& text) {
    value = text;
    // The search stops at the first match, so of two equal items the earlier is selected. A text
    // that matches none is still kept, with index -1.
    auto found = std::find(list.begin(), list.end(), text);
    index = found == list.end() ? -1 : static_cast<int>(found - list.begin());
    changed();
}

// The silent setter does the work and the event follows here, so choosing the item already
// selected fires too.
void TComboBox::userSelect(int i) {
    setItemIndex(i);
    if (OnChange) OnChange();
}

void TComboBox::userType(const std::string& text) {
    setText(text);
    if (OnChange) OnChange();
}

void TComboBox::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Items", joined(list)});
    properties.push_back({"ItemIndex", std::to_string(index)});
    properties.push_back({"Text", value});
}

TRadioGroup::TRadioGroup(TForm& f, TControl* p, std::string n, std::string caption, std::vector<std::string> items,
                         int i)
    : TControl(f, p, std::move(n)), caption(std::move(caption)), list(std::move(items)), index(i) {}

void TRadioGroup::setItemIndex(int i) {
    // -1 is let through as "no item selected"; other indices outside the list are ignored.
    if (i < -1 || i >= static_cast<int>(list.size()) || i == index) return;
    index = i;
    changed();
    if (OnClick) OnClick();
}

void TRadioGroup::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Caption", caption});
    properties.push_back({"Items", joined(list)});
    properties.push_back({"ItemIndex", std::to_string(index)});
}

// std::clamp requires min to be no greater than max, so the caller must pass them in that order.
TTrackBar::TTrackBar(TForm& f, TControl* p, std::string n, int min, int max, int position)
    : TControl(f, p, std::move(n)), low(min), high(max), at(std::clamp(position, min, max)) {}

void TTrackBar::setRange(int min, int max) {
    low = min;
    // A maximum below the minimum is raised to it, which keeps the clamps valid: setRange(5, 3)
    // leaves the range 5 to 5 and the position 5. No handler is called here, even when the
    // position moves.
    high = std::max(min, max);
    at = std::clamp(at, low, high);
    changed();
}

void TTrackBar::setPosition(int position) {
    // Clamping comes before the comparison, so asking for 250 when the bar already stands at its
    // maximum of 100 counts as no change and fires nothing.
    position = std::clamp(position, low, high);
    if (position == at) return;
    at = position;
    changed();
    if (OnChange) OnChange();
}

void TTrackBar::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Min", std::to_string(low)});
    properties.push_back({"Max", std::to_string(high)});
    properties.push_back({"Position", std::to_string(at)});
}

TProgressBar::TProgressBar(TForm& f, TControl* p, std::string n, int max) : TControl(f, p, std::move(n)), high(max) {}

void TProgressBar::setPosition(int position) {
    // The maximum must not be negative, since std::clamp needs its lower bound of 0 to be no
    // greater than the upper.
    position = std::clamp(position, 0, high);
    if (position == at) return;
    at = position;
    changed();
}

void TProgressBar::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Max", std::to_string(high)});
    properties.push_back({"Position", std::to_string(at)});
}

void TImage::assign(const TBitmap& bitmap) {
    shown = bitmap;
    changed();
}

void TImage::describe(PropertyList& properties) const {
    TControl::describe(properties);
    properties.push_back({"Width", std::to_string(shown.width())});
    properties.push_back({"Height", std::to_string(shown.height())});
    properties.push_back({"Picture", pictureChecksum(shown)});
}

TFileDialog::TFileDialog(TForm& f, std::string n, bool save, std::string filter, std::string defaultExt,
                         std::string title)
    : TControl(f, nullptr, std::move(n)),
      save(save),
      filter(std::move(filter)),
      defaultExt(std::move(defaultExt)),
      title(std::move(title)) {}

bool TFileDialog::execute() {
    // The answer goes into a local first, so a cancelled dialog leaves the fileName of an earlier
    // choice in place.
    std::string chosen;
    if (!form().application().interaction().executeDialog(*this, chosen)) return false;
    fileName = chosen;
    return true;
}

// Does not call the base method, so Enabled and Visible are missing from a dialog's properties.
void TFileDialog::describe(PropertyList& properties) const {
    properties.push_back({"Filter", filter});
    properties.push_back({"DefaultExt", defaultExt});
    properties.push_back({"Title", title});
    properties.push_back({"FileName", fileName});
}

std::string pictureChecksum(const TBitmap& bitmap) {
    std::uint32_t hash = 2166136261u;
    // The byte is mixed in before the multiplication, as FNV-1a requires; the unsigned 32-bit
    // product wraps modulo 2^32, which is part of the hash.
    for (std::uint8_t byte : bitmap.bmpImage()) hash = (hash ^ byte) * 16777619u;
    char text[16];
    // Zero padding keeps the text at eight digits, which fit the buffer with their terminator.
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

}  // namespace tarnwick
