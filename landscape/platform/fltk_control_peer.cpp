/*
 * Carries state between one control object and its FLTK widget. A change of the control sets a
 * stale flag and registers the peer with the toolkit; sync then clears the flag and copies the
 * state over. In the other direction the widget's callback ends in userChanged, which calls the
 * control's matching setter and marks the peer stale again, so the widget comes to show what the
 * control accepted. The control's dynamic type chooses what is copied, and the casts of the widget
 * rely on the form peer having built the matching kind.
 */
#include "platform/fltk_control_peer.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Widget.H>

#include "platform/application.h"
#include "platform/chart.h"
#include "platform/fltk_toolkit.h"
#include "platform/fltk_widgets.h"
#include "platform/form.h"

namespace tarnwick {

FltkControlPeer::FltkControlPeer(TControl& control, Fl_Widget* widget, TApplication* app, FltkToolkit& toolkit)
    : widget(widget), control(control), app(app), toolkit(toolkit) {
    control.peer = this;
    // Group boxes, sheets and scroll boxes get no callback here, as userChanged has no case for
    // them.
    if (!dynamic_cast<TGroupBox*>(&control) && !dynamic_cast<TTabSheet*>(&control) &&
        !dynamic_cast<TScrollBox*>(&control))
        widget->callback(&FltkControlPeer::fired, this);
}

FltkControlPeer::~FltkControlPeer() {
    // The link is cleared only while it still points here, so a peer that has since taken the
    // control over stays connected.
    if (control.peer == this) control.peer = nullptr;
    // markDirty hands this pointer to the toolkit, so the toolkit has to drop it before the object
    // is gone.
    toolkit.forget(this);
}

void FltkControlPeer::markDirty() {
    // The flag keeps a stale peer from registering twice. Because sync clears it before it copies,
    // a change made during the copy registers the peer again.
    if (dirty) return;
    dirty = true;
    toolkit.markDirty(this);
}

void FltkControlPeer::copyState() {
    if (auto* b = dynamic_cast<TButton*>(&control)) {
        widget->copy_label(b->caption.c_str());
    } else if (auto* l = dynamic_cast<TLabel*>(&control)) {
        widget->copy_label(l->caption().c_str());
    } else if (auto* e = dynamic_cast<TEdit*>(&control)) {
        auto* input = static_cast<Fl_Input*>(widget);
        // Setting an Fl_Input's value moves its cursor. Since each keystroke also leads back here
        // through userChanged, equal text is left alone.
        if (e->text() != input->value()) input->value(e->text().c_str());
    } else if (auto* c = dynamic_cast<TCheckBox*>(&control)) {
        widget->copy_label(c->caption.c_str());
        static_cast<Fl_Check_Button*>(widget)->value(c->checked() ? 1 : 0);
    } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
        auto* choice = static_cast<Fl_Input_Choice*>(widget);
        // The menu is rebuilt only when the list differs from the one copied last, which the
        // member items remembers.
        if (items != combo->items()) {
            items = combo->items();
            choice->clear();
            for (const auto& item : items) choice->add(menuText(item).c_str());
        }
        // A null item clears the menu's selection, so that readBack gets -1 from it and not an
        // earlier index.
        if (combo->itemIndex() >= 0)
            choice->menubutton()->value(combo->itemIndex());
        else
            choice->menubutton()->value(static_cast<const Fl_Menu_Item*>(nullptr));
        // The text is copied apart from the index, because typed text need not match an item.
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
        // Integer division rounds down: position 3 of 8 gives 300 / 8 = 37. A maximum of 0 or less
        // gives 0 and avoids the division.
        const int percent = progress->max() > 0 ? progress->position() * 100 / progress->max() : 0;
        p->copy_label((std::to_string(percent) + " %").c_str());
    } else if (auto* image = dynamic_cast<TImage*>(&control)) {
        static_cast<PictureWidget*>(widget)->take(image->picture());
    } else if (auto* pages = dynamic_cast<TPageControl*>(&control)) {
        auto* tabs = static_cast<Fl_Tabs*>(widget);
        const int k = pages->activePageIndex();
        // An index outside the tabs' children, such as -1, leaves the shown tab as it is.
        if (k >= 0 && k < tabs->children() && tabs->value() != tabs->child(k)) tabs->value(tabs->child(k));
    } else if (dynamic_cast<TChart*>(&control)) {
        widget->redraw();
    }
    syncState();
    widget->redraw();
}

void FltkControlPeer::syncState() {
    const bool visible = control.visible();
    // Without an application there is no busy state to ask for, and the control's own flag decides
    // alone.
    const bool active = control.enabled() && !(control.guardedWhileBusy && app && app->busy());
    const bool byTabs = control.reachableWhenHidden();
    for (Fl_Widget* w : companions) mirror(w, visible, active, byTabs);
    // The companions follow the same flags, so their results are dropped; a flip of the main
    // widget is what the toolkit hears of.
    if (mirror(widget, visible, active, byTabs)) toolkit.visibilityChanged(control.form());
}

// Acts only where the widget's state differs, so a repeated call changes nothing. With byTabs the
// visibility is left untouched and the result is false.
bool FltkControlPeer::mirror(Fl_Widget* w, bool visible, bool active, bool byTabs) {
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

void FltkControlPeer::readBack(PropertyList& properties) const {
    // A dump never reads a stale widget.
    if (dirty) const_cast<FltkControlPeer*>(this)->sync();
    // Overwrites the properties already listed under that name; a name missing from the list is
    // ignored, not added.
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
        // The index is that of the menu button, which is -1 while no item is selected.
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

void FltkControlPeer::fired(Fl_Widget*, void* data) { static_cast<FltkControlPeer*>(data)->userChanged(); }

void FltkControlPeer::userChanged() {
    userAction(app, control, [&] {
        if (auto* b = dynamic_cast<TButton*>(&control)) {
            b->click();
        } else if (auto* e = dynamic_cast<TEdit*>(&control)) {
            e->setText(static_cast<Fl_Input*>(widget)->value());
        } else if (auto* c = dynamic_cast<TCheckBox*>(&control)) {
            c->setChecked(static_cast<Fl_Check_Button*>(widget)->value() != 0);
        } else if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
            auto* choice = static_cast<Fl_Input_Choice*>(widget);
            // The index counts if the menu button reports a change and the item there equals the
            // shown text. Otherwise the text is taken as typed, even when an earlier selection is
            // still in the menu.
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
            // The tab's position among its siblings serves as the page index, the same numbering
            // that copyState uses.
            pages->setActivePageIndex(tabs->find(tabs->value()));
        }
    });
    // The state object may have refused or changed the value.
    if (control.peer == this) markDirty();
}

}  // namespace tarnwick
