#ifndef TARNWICK_PLATFORM_FORM_H
#define TARNWICK_PLATFORM_FORM_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/form_layout.h"

namespace tarnwick {

class TApplication;
class TForm;

// The window of a form, kept in step with it.
class FormPeer {
public:
    virtual ~FormPeer() = default;
    virtual void refresh() = 0;
    virtual bool readVisible() const = 0;
};

// A window: its caption, its controls (owned, in creation order) and
// whether it is shown. Closing it fires OnClose and hides it; it is not
// destroyed (closing the main form ends the application). A form belongs
// to the application, which gives it to the window toolkit when one runs.
class TForm {
public:
    TForm(TApplication& application, std::string caption, int width, int height);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    TApplication& application() const { return app; }
    const std::string& caption() const { return title; }
    void setCaption(const std::string& caption);
    bool visible() const { return isVisible; }
    void show();
    void hide();
    // Asks the form to close: OnClose, then hidden; the application's main
    // form ends the application (TApplication::quit).
    void close();
    // Brings a shown form to the front.
    void setFocus();
    std::function<void()> OnClose;
    int width, height;
    // The form whose action opened this one, if any: a window opens beside
    // its opener.
    const TForm* openedBy = nullptr;
    // Controls a window opened later leaves in sight wherever it can: the
    // buttons that open the windows and run the work.
    std::vector<const TControl*> keepInSight;

    template <class Control, class... Args>
    Control& add(TControl* parent, std::string name, Args&&... args) {
        auto made = std::make_unique<Control>(*this, parent, std::move(name), std::forward<Args>(args)...);
        Control& control = *made;
        owned.push_back(std::move(made));
        return control;
    }
    TFileDialog& addDialog(std::string name, bool save, std::string filter, std::string defaultExt = "",
                           std::string title = "");
    // The control of that name, or null.
    TControl* find(const std::string& name) const;
    const std::vector<std::unique_ptr<TControl>>& controls() const { return owned; }

    // State of the form beyond its controls, for the dump.
    virtual void describeMembers(PropertyList& properties) const;
    // Where the window puts the controls; by default the model's tree, a
    // framed group per container.
    virtual LayoutNode layout();

    FormPeer* peer = nullptr;

private:
    TApplication& app;
    std::string title;
    bool isVisible = false;
    std::vector<std::unique_ptr<TControl>> owned;
};

}  // namespace tarnwick

#endif
