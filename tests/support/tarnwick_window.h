#ifndef TEST_SUPPORT_TARNWICK_WINDOW_H
#define TEST_SUPPORT_TARNWICK_WINDOW_H

// Tarnwick's main window in a scratch directory for the window's unit
// tests: a script player answers its dialogs and boxes and records what it
// shows; the log goes to the directory.

#include <memory>
#include <sstream>

#include "platform/application.h"
#include "platform/script_player.h"
#include "support/scratch_dir.h"
#include "ui/friction_form.h"
#include "world/log_file.h"
#include "world/settings.h"

namespace test_support {

struct TarnwickWindow {
    ScratchDir dir;
    std::ostringstream out, err;
    tarnwick::ScriptPlayer player{out, err};
    tarnwick::TApplication app{player};
    tarnwick::TFrictionForm* form = nullptr;

    TarnwickWindow() {
        player.setApplication(app);
        dir.enter();
        tarnwick::reopenLogFile(dir.file("pelterra2_win.log"));
        form = static_cast<tarnwick::TFrictionForm*>(
            &app.adopt(std::make_unique<tarnwick::TFrictionForm>(app), "FrictionForm"));
    }
    ~TarnwickWindow() { tarnwick::reopenLogFile(dir.file("after.log")); }
    TarnwickWindow(const TarnwickWindow&) = delete;
    TarnwickWindow& operator=(const TarnwickWindow&) = delete;

    // The 2 x 2 world worked by hand (tests/data/landscape/run_2x2), built
    // and simulated in the window's World; false when either fails.
    bool simulateHandWorld() {
        dir.copyFixture("landscape/run_2x2", ".");
        form->World.Settings.readInputFile("settings.txt", 1);
        float seconds = 0;
        const bool done = form->World.BuildWorld() && form->World.SimulateWorld(seconds);
        form->FillGridLists();
        return done;
    }
    std::string log() {
        tarnwick::logFile.flush();
        return dir.read("pelterra2_win.log");
    }
};

}  // namespace test_support

#endif
