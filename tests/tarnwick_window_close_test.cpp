// Closing Tarnwick's windows as the display closes them: a key typed into a
// window, a window manager's close message. Escape closes a viewer but never
// the main window; the main window's close button ends the application
// with its viewers, after asking while a simulation runs. Each test runs
// itself again on a display of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/fltk_toolkit.h"
#include "platform/script_player.h"
#include "support/scratch_dir.h"
#include "support/tarnwick_display.h"
#include "ui/friction_form.h"
#include "ui/result_viewer.h"
#include "world/globals.h"
#include "world/log_file.h"

// The display's own headers last: their macros (None, Always, ...) would
// meet names of the program's headers.
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using namespace test_support;
using ::testing::HasSubstr;

// What the display sends a window: a key pressed and released in it, or the
// message a window manager's close button sends.
void sendEscape(Display* display, Window window) {
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.time = CurrentTime;
    key.x = key.y = 5;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XK_Escape);
    key.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    key.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    XFlush(display);
}

void sendCloseButton(Display* display, Window window) {
    XClientMessageEvent message{};
    message.type = ClientMessage;
    message.display = display;
    message.window = window;
    message.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.format = 32;
    message.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
    XFlush(display);
}

// Ends a loop that did not end by itself: every window hidden, the flag set.
void giveUp(void* flag) {
    *static_cast<bool*>(flag) = true;
    while (Fl_Window* w = Fl::first_window()) w->hide();
}

// Runs the test again in a process of its own on a display of its own;
// true in that process.
bool onOwnDisplay(const ScratchDir& dir, const std::string& test) {
    if (std::getenv("TARNWICK_ON_DISPLAY")) return true;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const ProgramResult run = onDisplay(dir, {"/usr/bin/env", "TARNWICK_ON_DISPLAY=1", self, "--gtest_filter=" + test});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("[  PASSED  ] 1 test"));
    return false;
}

struct Closing : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        for (const char* file : {"square.txt", "square.asc", "square_sources.txt", "k_list.txt", "f_list.txt", "k.txt",
                                 "f.txt"})
            dir.copyFixture(std::string("landscape/genetics/") + file);
        dir.write("places.col", "1\nA 0 1.5 0.5 0\n");
        dir.write("square.txt", dir.read("square.txt") +
                                    "SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\n"
                                    "ArrivalCellFile = places.col\nGenotypicData = 0\n");
    }
};

const std::vector<std::string> buildAndOpenViewers = {
    "dialog BrowseProjectDialog square.txt", "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData",
    "click FrictionForm.RunSimul", "click OutputsViewer.CarrCapButton"};

// The script player answers the boxes; a test can act at the first message
// pump of a run, as a user whose click the display hands over meanwhile.
class Player : public tarnwick::ScriptPlayer {
public:
    using ScriptPlayer::ScriptPlayer;
    std::function<void()> atFirstPump;
    void pumped() override {
        ScriptPlayer::pumped();
        if (!atFirstPump) return;
        auto act = std::move(atFirstPump);
        atFirstPump = nullptr;
        act();
    }
};

// The main window and its viewers in this process, made as the program
// makes them.
struct Session {
    std::ostringstream out, err;
    Player player{out, err};
    tarnwick::FltkToolkit toolkit;
    tarnwick::TApplication app{player, &toolkit};
    tarnwick::TFrictionForm* form = nullptr;
    // The generation the run had reached when the application ended in it;
    // -1 when it did not.
    int endedAtGeneration = -1;
    explicit Session(const ScratchDir& dir) {
        tarnwick::reopenLogFile(dir.file("pelterra2_win.log"));
        player.setApplication(app);
        toolkit.setApplication(app);
        player.afterLine = [&] { toolkit.settle(); };
        form = static_cast<tarnwick::TFrictionForm*>(
            &app.adopt(std::make_unique<tarnwick::TFrictionForm>(app), "FrictionForm"));
        app.setMainForm(*form);
        app.whenEndedWhileBusy = [&] { endedAtGeneration = tarnwick::CurrentGeneration; };
        form->show();
        toolkit.settle();
    }
    ~Session() { tarnwick::reopenLogFile("pelterra2_win.log"); }
    Window xid(const tarnwick::TForm& f) {
        Fl_Window* window = toolkit.windowOf(f);
        for (int i = 0; i < 40 && !window->visible(); ++i) Fl::wait(0.05);
        return fl_xid(window);
    }
    // Lets the window take what the display sent.
    void settle() {
        XSync(fl_display, False);
        for (int i = 0; i < 5; ++i) Fl::wait(0.02);
        toolkit.settle();
    }
    bool windowShown(const tarnwick::TForm& f) { return toolkit.windowOf(f)->visible() != 0; }
};

TEST_F(Closing, EscapeKeepsTheMainWindowAndItsCloseButtonEndsTheApplicationWithItsViewers) {
    if (!onOwnDisplay(dir, "Closing.EscapeKeepsTheMainWindowAndItsCloseButtonEndsTheApplicationWithItsViewers"))
        return;
    dir.enter();
    Session session(dir);
    ASSERT_EQ(session.player.play(buildAndOpenViewers), 0) << session.err.str();
    tarnwick::TForm& outputs = *session.form->OutputsViewer;
    tarnwick::TForm& map = *session.app.formNamed("MapViewer1");

    // Escape in an edit of the main window: every window stays.
    Fl_Input* edit = nullptr;
    Fl_Window* main = session.toolkit.windowOf(*session.form);
    std::function<void(Fl_Group*)> findEdit = [&](Fl_Group* group) {
        for (int i = 0; i < group->children() && !edit; ++i) {
            Fl_Widget* w = group->child(i);
            if (auto* input = dynamic_cast<Fl_Input*>(w); input && input->visible_r()) edit = input;
            if (Fl_Group* inner = w->as_group()) findEdit(inner);
        }
    };
    findEdit(main);
    ASSERT_NE(edit, nullptr);
    edit->take_focus();
    sendEscape(fl_display, session.xid(*session.form));
    session.settle();
    for (const tarnwick::TForm* f : {static_cast<tarnwick::TForm*>(session.form), &outputs, &map}) {
        EXPECT_TRUE(f->visible()) << f->caption();
        EXPECT_TRUE(session.windowShown(*f)) << f->caption();
    }
    EXPECT_FALSE(session.app.ended());

    // Escape in a viewer closes that viewer alone.
    sendEscape(fl_display, session.xid(map));
    session.settle();
    EXPECT_FALSE(map.visible());
    EXPECT_FALSE(session.windowShown(map));
    EXPECT_TRUE(session.form->visible());
    EXPECT_TRUE(outputs.visible());

    // The main window's close button: the loop the program runs ends, and
    // every window with it.
    sendCloseButton(fl_display, session.xid(*session.form));
    bool stuck = false;
    Fl::add_timeout(20, &giveUp, &stuck);
    session.toolkit.run();
    Fl::remove_timeout(&giveUp, &stuck);
    EXPECT_FALSE(stuck) << "the loop went on after the main window closed";
    EXPECT_TRUE(session.app.ended());
    EXPECT_EQ(Fl::first_window(), nullptr);
    for (const tarnwick::TForm* f : {static_cast<tarnwick::TForm*>(session.form), &outputs, &map})
        EXPECT_FALSE(f->visible()) << f->caption();
    EXPECT_EQ(session.endedAtGeneration, -1);  // no run was going on
    EXPECT_EQ(session.out.str(), "");          // and nothing asked
}

// The close button pressed while RUN runs: the question, then with Cancel
// the run goes to its end and every window stays; with OK every window
// closes and the application ends inside the run.
TEST_F(Closing, TheCloseButtonAsksWhileARunGoesOn) {
    if (!onOwnDisplay(dir, "Closing.TheCloseButtonAsksWhileARunGoesOn")) return;
    dir.enter();
    const std::string question =
        "MESSAGEBOX [Friction] A simulation is still running: quit now and lose it? -> ";
    for (const std::string answer : {"Cancel", "OK"}) {
        SCOPED_TRACE(answer);
        Session session(dir);
        ASSERT_EQ(session.player.play({"dialog BrowseProjectDialog square.txt", "click FrictionForm.OpenSettingsBitBtn",
                                       "click FrictionForm.LoadData", "answer " + answer}),
                  0)
            << session.err.str();
        const Window main = session.xid(*session.form);
        session.player.atFirstPump = [&] {
            sendCloseButton(fl_display, main);
            XSync(fl_display, False);
            Fl::check();
        };
        ASSERT_EQ(session.player.play({"click FrictionForm.RunSimul"}), 0) << session.err.str();
        EXPECT_EQ(session.out.str(), question + answer + "\n");
        tarnwick::TForm& outputs = *session.app.formNamed("OutputsViewer");
        if (answer == "Cancel") {
            EXPECT_FALSE(session.app.ended());
            EXPECT_EQ(session.endedAtGeneration, -1);
            EXPECT_EQ(session.form->LabelCoalescentSimulStatus->caption(), "Ready to simulate genetics");
            EXPECT_TRUE(session.form->visible());
            EXPECT_TRUE(outputs.visible());
            EXPECT_TRUE(session.windowShown(*session.form));
        } else {
            EXPECT_TRUE(session.app.ended());
            EXPECT_GE(session.endedAtGeneration, 0);
            EXPECT_LT(session.endedAtGeneration, 40);  // EndTime
            session.settle();
            EXPECT_FALSE(session.form->visible());
            EXPECT_FALSE(outputs.visible());
            EXPECT_EQ(Fl::first_window(), nullptr);
        }
    }
}

// The program itself, started as a user starts it: Escape leaves its
// window open and the process running; the close button ends the process,
// with status 0, and its window goes.
TEST_F(Closing, TheProgramLivesThroughEscapeAndEndsWithItsCloseButton) {
    if (!onOwnDisplay(dir, "Closing.TheProgramLivesThroughEscapeAndEndsWithItsCloseButton")) return;
    dir.enter();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A window of the program may go between the listing of the root's
    // children and the look at its name: the default handler would end
    // this process for it.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const std::string program = TARNWICK_BIN;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // The program's main window, once it is mapped.
    auto mainWindow = [&]() -> Window {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes;
                if (XFetchName(display, children[i], &name) && name && std::string(name) == "PELTERRA 2" &&
                    XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        return found;
    };
    auto exited = [&](int& status) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) != pid) return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
    };
    Window window = 0;
    int status = -1;
    for (int i = 0; i < 200 && !(window = mainWindow()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    sendEscape(display, window);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const bool endedByEscape = exited(status);
    EXPECT_FALSE(endedByEscape) << "status " << status;
    EXPECT_EQ(mainWindow(), window);

    bool ended = endedByEscape;
    if (!ended) {
        sendCloseButton(display, window);
        for (int i = 0; i < 200 && !(ended = exited(status)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ended);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mainWindow(), 0u);
    XCloseDisplay(display);
}

// A script closes the main window as the user does: with a run going on it
// asks; OK ends the program there, inside the run, Cancel lets the run end.
// Closed with nothing running, the program and its replay end at once.
TEST_F(Closing, AScriptClosesTheMainWindowAsTheUserDoes) {
    auto play = [&](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        dir.write("script.txt", text);
        return dir.run(TARNWICK_BIN, {"--script", "script.txt"});
    };
    const std::string question = "MESSAGEBOX [Friction] A simulation is still running: quit now and lose it? -> ";
    const std::vector<std::string> build = {"dialog BrowseProjectDialog square.txt",
                                            "click FrictionForm.OpenSettingsBitBtn", "click FrictionForm.LoadData"};
    std::vector<std::string> quitting = build;
    quitting.insert(quitting.end(), {"answer OK", "during close FrictionForm", "click FrictionForm.RunSimul",
                                     "dump after.txt"});
    const ProgramResult quit = play(quitting);
    EXPECT_EQ(quit.status, 0) << quit.err;
    EXPECT_EQ(quit.out, question + "OK\n");
    EXPECT_FALSE(dir.exists("after.txt"));
    const std::string log = dir.read("pelterra2_win.log");
    EXPECT_THAT(log, HasSubstr("Simulating the world ..."));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("End of world simulation")));

    std::vector<std::string> keeping = build;
    keeping.insert(keeping.end(), {"answer Cancel", "during close FrictionForm", "click FrictionForm.RunSimul",
                                   "dump kept.txt", "click OutputsViewer.CarrCapButton", "close FrictionForm",
                                   "dump closed.txt"});
    const ProgramResult kept = play(keeping);
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.out, question + "Cancel\n");
    auto values = dumpValues(dir.read("kept.txt"));
    EXPECT_EQ(values["FrictionForm.Visible"], "1");
    EXPECT_EQ(values["FrictionForm.LabelCoalescentSimulStatus.Caption"], "Ready to simulate genetics");
    EXPECT_FALSE(dir.exists("closed.txt"));
}

}  // namespace
