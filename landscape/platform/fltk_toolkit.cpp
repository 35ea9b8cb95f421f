/*
 * Keeps one peer per attached form, and a list of control peers whose widgets lag behind their
 * state. Control peers enter the list through markDirty; flushDirty syncs them, then lays out the
 * forms, then opens those waiting to show. It runs as a check callback of the FLTK loop and also
 * from settle and run. Queries about a form that isn't attached give an empty result.
 */
#include "platform/fltk_toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <algorithm>

#include "platform/fltk_control_peer.h"
#include "platform/fltk_form_peer.h"
#include "platform/form.h"

namespace tarnwick {

std::string FltkToolkit::geometry(TForm& form, const std::string& formName) const {
    auto found = peers.find(&form);
    if (found == peers.end()) return "";
    // Settling first makes the report describe the widgets after pending changes and events; it
    // alters the toolkit, hence the cast.
    const_cast<FltkToolkit*>(this)->settle();
    return found->second->geometry(formName);
}

namespace {

void flushBeforeSleep(void* toolkit) { static_cast<FltkToolkit*>(toolkit)->flushDirty(); }

}  // namespace

// The stale widgets are brought in step each time the toolkit has handled
// its events and is about to sleep: nothing wakes the loop on its own.
FltkToolkit::FltkToolkit() { Fl::add_check(&flushBeforeSleep, this); }

FltkToolkit::~FltkToolkit() {
    Fl::remove_check(&flushBeforeSleep, this);
    // Members are destroyed in reverse order, dirty before peers, so the peers go here while the
    // list that forget edits still exists.
    peers.clear();
}

void FltkToolkit::attach(TForm& form) { peers[&form] = std::make_unique<FltkFormPeer>(form, app, *this); }

void FltkToolkit::detach(TForm& form) { peers.erase(&form); }

void FltkToolkit::markDirty(FltkControlPeer* peer) { dirty.push_back(peer); }

// markDirty doesn't look for duplicates, so every entry of the peer is removed.
void FltkToolkit::forget(FltkControlPeer* peer) { dirty.erase(std::remove(dirty.begin(), dirty.end(), peer), dirty.end()); }

void FltkToolkit::flushDirty() {
    // A widget's sync may mark others (a refused value snaps back).
    while (!dirty.empty()) {
        // Syncing works on a swapped-out list: a peer marked meanwhile lands in dirty without
        // disturbing the iteration, and the outer loop takes it next.
        std::vector<FltkControlPeer*> now;
        now.swap(dirty);
        for (FltkControlPeer* peer : now)
            if (peer->isDirty()) peer->sync();
    }
    // Every window laid out before any opens: a new window is placed by the
    // controls of those already open, as they now stand.
    for (auto& [form, peer] : peers) peer->relayoutIfStale();
    for (auto& [form, peer] : peers) peer->showIfPending();
}

void FltkToolkit::visibilityChanged(const TForm& form) {
    auto found = peers.find(const_cast<TForm*>(&form));
    if (found != peers.end()) found->second->visibilityChanged();
}

Fl_Window* FltkToolkit::windowOf(const TForm& form) const {
    auto found = peers.find(const_cast<TForm*>(&form));
    return found == peers.end() ? nullptr : found->second->window.get();
}

LayoutRect FltkToolkit::onScreen(const TForm& form) const {
    auto found = peers.find(const_cast<TForm*>(&form));
    return found == peers.end() ? LayoutRect{} : found->second->onScreen();
}

std::vector<OpenControl> FltkToolkit::openControls(const TForm& form) const {
    auto found = peers.find(const_cast<TForm*>(&form));
    return found == peers.end() || !found->second->window->shown() ? std::vector<OpenControl>{}
                                                                  : found->second->openControls();
}

std::vector<OpenControl> FltkToolkit::openControls() const {
    std::vector<OpenControl> all;
    for (const auto& [form, peer] : peers) {
        const std::vector<OpenControl> some = openControls(*form);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

void FltkToolkit::settle() {
    flushDirty();
    Fl::check();
    // Stamped after the events are handled, so the 40 ms in pump count from the end of the work,
    // not its start.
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
    // Without an application the cursor is the default one.
    const bool busy = app && app->cursor() == Cursor::HourGlass;
    for (auto& [form, peer] : peers)
        if (peer->window->shown()) peer->window->cursor(busy ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
}

void FltkToolkit::run() {
    // Forms waiting for their first show open here; otherwise the loop could find no window and
    // end at once.
    flushDirty();
    while (Fl::first_window() && !(app && app->ended())) Fl::wait(1e20);
}

}  // namespace tarnwick
