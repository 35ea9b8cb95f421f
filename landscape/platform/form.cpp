/*
 * Changes a form's state and then asks its peer, when one is attached, to refresh, so the same
 * calls work with no window. Controls and dialogs share one owned list in creation order. The
 * default layout turns that flat list into a node tree by following parent pointers, ready for
 * placeLayout.
 */
#include "platform/form.h"

#include "platform/application.h"

namespace tarnwick {

TForm::TForm(TApplication& application, std::string caption, int width, int height)
    : width(width), height(height), app(application), title(std::move(caption)) {}

TForm::~TForm() {
    // The owned controls are destroyed after this body, so detach runs while they still exist.
    if (app.toolkit() && peer) app.toolkit()->detach(*this);
}

void TForm::setCaption(const std::string& caption) {
    title = caption;
    if (peer) peer->refresh();
}

void TForm::show() {
    isVisible = true;
    if (peer) peer->refresh();
}

void TForm::hide() {
    isVisible = false;
    if (peer) peer->refresh();
}

void TForm::close() {
    // Returns before OnClose and hide, so neither runs here for the main form.
    if (app.mainForm() == this) {
        app.quit();
        return;
    }
    if (OnClose) OnClose();
    hide();
}

void TForm::setFocus() {
    if (isVisible && peer) peer->refresh();
}

TFileDialog& TForm::addDialog(std::string name, bool save, std::string filter, std::string defaultExt,
                              std::string title) {
    auto made = std::make_unique<TFileDialog>(*this, std::move(name), save, std::move(filter), std::move(defaultExt),
                                              std::move(title));
    TFileDialog& dialog = *made;
    owned.push_back(std::move(made));
    return dialog;
}

TControl* TForm::find(const std::string& name) const {
    for (const auto& control : owned)
        if (control->name() == name) return control.get();
    return nullptr;
}

void TForm::describeMembers(PropertyList&) const {}

namespace {

// Scans the whole list for the controls of one parent, null being the form itself, so siblings
// keep creation order. Dialogs are left out because placeLayout expects no place for them.
std::vector<LayoutNode> childNodes(const TForm& form, const TControl* parent) {
    std::vector<LayoutNode> nodes;
    for (const auto& owned : form.controls()) {
        TControl& c = *owned;
        if (c.parent() != parent || dynamic_cast<TFileDialog*>(&c)) continue;
        if (dynamic_cast<TGroupBox*>(&c) || dynamic_cast<TScrollBox*>(&c) || dynamic_cast<TTabSheet*>(&c) ||
            dynamic_cast<TPageControl*>(&c)) {
            // Passing the container as the frame's control makes it the expected parent when
            // Placer::check reaches the children.
            LayoutNode frame = frameNode(c.name(), childNodes(form, &c), &c);
            nodes.push_back(std::move(frame));
        } else if (dynamic_cast<TImage*>(&c)) {
            nodes.push_back(areaNode(c, 300, 300));
        } else if (c.kind() == std::string("Chart")) {
            nodes.push_back(areaNode(c, 400, 250));
        } else {
            nodes.push_back(fieldNode(c));
        }
    }
    return nodes;
}

}  // namespace

LayoutNode TForm::layout() { return columnNode(childNodes(*this, nullptr)); }

}  // namespace tarnwick
