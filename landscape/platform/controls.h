#ifndef TARNWICK_PLATFORM_CONTROLS_H
#define TARNWICK_PLATFORM_CONTROLS_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"

namespace tarnwick {

class TForm;

// One "Property=value" pair of a control, as the script's dump prints it.
struct Property {
    std::string name, value;
};
using PropertyList = std::vector<Property>;

// The window's widget of a control, kept in step with it: refresh() takes
// the control's state into the widget; readBack() replaces the values of
// the properties the widget holds by the widget's own.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void refresh() = 0;
    virtual void readBack(PropertyList& properties) const = 0;
};

// A control of a form: its name, its parent (a container of the same form,
// or none), whether it is enabled and visible. Handlers are plain
// functions set by the form that owns the control; the controls fire them
// as their kind does (see each kind).
class TControl {
public:
    TControl(TForm& form, TControl* parent, std::string name);
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& name() const { return controlName; }
    TForm& form() const { return *owner; }
    TControl* parent() const { return container; }
    virtual const char* kind() const = 0;

    bool enabled() const { return isEnabled; }
    void setEnabled(bool on);
    bool visible() const { return isVisible; }
    void setVisible(bool on);
    // Visible with every container and the form; enabled with every
    // container.
    bool shown() const;
    bool usable() const;

    // Workflow buttons: ignored while a handler that runs the engine is on
    // the stack.
    bool guardedWhileBusy = false;

    // The control's properties, in a fixed order.
    virtual void describe(PropertyList& properties) const;

    ControlPeer* peer = nullptr;
    // A page of a page control is visible only while it is the active one,
    // but the user's view of another page does not put its controls out of
    // a script's reach.
    virtual bool reachableWhenHidden() const { return false; }
    // Tells the widget of a change.
    void changed() const {
        if (peer) peer->refresh();
    }

private:
    TForm* owner;
    TControl* container;
    std::string controlName;
    bool isEnabled = true, isVisible = true;
};

// Containers: a group box (with a caption), a scroll box, a tab sheet.
class TGroupBox : public TControl {
public:
    TGroupBox(TForm& f, TControl* p, std::string n, std::string caption);
    const char* kind() const override { return "GroupBox"; }
    std::string caption;
    void describe(PropertyList& properties) const override;
};

class TScrollBox : public TControl {
public:
    using TControl::TControl;
    const char* kind() const override { return "ScrollBox"; }
};

class TTabSheet : public TControl {
public:
    TTabSheet(TForm& f, TControl* p, std::string n, std::string caption);
    const char* kind() const override { return "TabSheet"; }
    bool reachableWhenHidden() const override;
    std::string caption;
    void describe(PropertyList& properties) const override;
};

// Its tab sheets are its children; one of them is shown.
class TPageControl : public TControl {
public:
    using TControl::TControl;
    const char* kind() const override { return "PageControl"; }
    std::vector<TTabSheet*> pages;
    int activePageIndex() const { return active; }
    void setActivePageIndex(int index);
    void describe(PropertyList& properties) const override;

private:
    int active = 0;
};

class TLabel : public TControl {
public:
    TLabel(TForm& f, TControl* p, std::string n, std::string caption);
    const char* kind() const override { return "Label"; }
    const std::string& caption() const { return text; }
    void setCaption(const std::string& caption);
    void describe(PropertyList& properties) const override;

private:
    std::string text;
};

// A click fires OnClick.
class TButton : public TControl {
public:
    TButton(TForm& f, TControl* p, std::string n, std::string caption);
    const char* kind() const override { return "Button"; }
    std::string caption;
    std::function<void()> OnClick;
    void click();
    void describe(PropertyList& properties) const override;
};

// Every change of the text, by the program or the user, fires OnChange.
class TEdit : public TControl {
public:
    TEdit(TForm& f, TControl* p, std::string n, std::string text);
    const char* kind() const override { return "Edit"; }
    const std::string& text() const { return value; }
    void setText(const std::string& text);
    std::function<void()> OnChange;
    void describe(PropertyList& properties) const override;

private:
    std::string value;
};

// A change of the state, by the program or the user, fires OnClick.
class TCheckBox : public TControl {
public:
    TCheckBox(TForm& f, TControl* p, std::string n, std::string caption, bool checked = false);
    const char* kind() const override { return "CheckBox"; }
    std::string caption;
    bool checked() const { return state; }
    void setChecked(bool on);
    std::function<void()> OnClick;
    void describe(PropertyList& properties) const override;

private:
    bool state;
};

// The program's settings of the items, the index and the text fire
// nothing; the user's choice of an item or typed text fires OnChange.
class TComboBox : public TControl {
public:
    TComboBox(TForm& f, TControl* p, std::string n, std::vector<std::string> items, std::string text);
    const char* kind() const override { return "ComboBox"; }
    const std::vector<std::string>& items() const { return list; }
    // New items; nothing selected, the text kept.
    void setItems(std::vector<std::string> items);
    int itemIndex() const { return index; }
    // The text becomes the item's; an index outside the items selects none
    // (the text then stays).
    void setItemIndex(int index);
    const std::string& text() const { return value; }
    // Selects the first item of that text, or none.
    void setText(const std::string& text);
    void userSelect(int index);
    void userType(const std::string& text);
    std::function<void()> OnChange;
    void describe(PropertyList& properties) const override;

private:
    std::vector<std::string> list;
    int index = -1;
    std::string value;
};

// A change of the selected item, by the program or the user, fires OnClick.
class TRadioGroup : public TControl {
public:
    TRadioGroup(TForm& f, TControl* p, std::string n, std::string caption, std::vector<std::string> items,
                int index = 0);
    const char* kind() const override { return "RadioGroup"; }
    std::string caption;
    const std::vector<std::string>& items() const { return list; }
    int itemIndex() const { return index; }
    void setItemIndex(int index);
    std::function<void()> OnClick;
    void describe(PropertyList& properties) const override;

private:
    std::vector<std::string> list;
    int index;
};

// A change of the position (kept within its range), by the program or the
// user, fires OnChange.
class TTrackBar : public TControl {
public:
    TTrackBar(TForm& f, TControl* p, std::string n, int min, int max, int position);
    const char* kind() const override { return "TrackBar"; }
    int min() const { return low; }
    int max() const { return high; }
    int position() const { return at; }
    void setRange(int min, int max);
    void setPosition(int position);
    std::function<void()> OnChange;
    void describe(PropertyList& properties) const override;

private:
    int low, high, at;
};

class TScrollBar : public TTrackBar {
public:
    using TTrackBar::TTrackBar;
    const char* kind() const override { return "ScrollBar"; }
};

class TProgressBar : public TControl {
public:
    TProgressBar(TForm& f, TControl* p, std::string n, int max = 100);
    const char* kind() const override { return "ProgressBar"; }
    int max() const { return high; }
    int position() const { return at; }
    // Kept within 0 .. max.
    void setPosition(int position);
    void stepBy(int step) { setPosition(at + step); }
    void describe(PropertyList& properties) const override;

private:
    int high, at = 0;
};

// A picture that sizes itself to what it is given. The mouse events carry
// the position in the picture.
class TImage : public TControl {
public:
    using TControl::TControl;
    const char* kind() const override { return "Image"; }
    const TBitmap& picture() const { return shown; }
    // A copy of the bitmap.
    void assign(const TBitmap& bitmap);
    // Draws on the picture shown; the widget follows.
    template <class Draw>
    void drawOn(Draw draw) {
        draw(shown);
        changed();
    }
    std::function<void(int, int)> OnMouseMove;
    std::function<void()> OnClick;
    std::function<void()> OnContextPopup;
    void describe(PropertyList& properties) const override;

private:
    TBitmap shown;
};

// An open or save dialog: not shown on a form; the application asks the
// user (or the script) for a file name.
class TFileDialog : public TControl {
public:
    TFileDialog(TForm& f, std::string n, bool save, std::string filter, std::string defaultExt = "",
                std::string title = "");
    const char* kind() const override { return save ? "SaveDialog" : "OpenDialog"; }
    const bool save;
    std::string filter, defaultExt, title, fileName;
    // True, with fileName set, when the user chose a file.
    bool execute();
    void describe(PropertyList& properties) const override;
};

// A checksum of a picture for the dump (FNV-1a of its BMP image), in hex.
std::string pictureChecksum(const TBitmap& bitmap);

}  // namespace tarnwick

#endif
