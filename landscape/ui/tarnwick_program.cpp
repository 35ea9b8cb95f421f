/*
 * Reads the command line, wires the application to whoever drives it, and runs the main form until
 * the user or a script is done. The driver is either a person at the toolkit's window or the
 * script player, and with both --script and --window the player acts on a real window. Arguments
 * and display are checked before the log is opened or anything is built, so a bad call leaves
 * early with 1.
 */
#include "ui/tarnwick_program.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/fltk_toolkit.h"
#include "platform/script_player.h"
#include "ui/friction_form.h"
#include "world/exception.h"
#include "world/log_file.h"

namespace tarnwick {

namespace {

// Rethrowing is the way to get at the type behind an exception_ptr. An exception other than a
// TException gives an empty text.
std::string messageOfEngine(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TException& e) {
        return e.getMessage().c_str();
    } catch (...) {
        return "";
    }
}

const char* const usage = "Usage: Tarnwick [--script <file> [--window]]";

}  // namespace

int runTarnwick(int argc, char** argv) {
    std::string script;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A closing --script without a file name fails i + 1 < argc and ends in the usage message.
        // The ++i steps over the file name, so it is not read as an option.
        if (argument == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (argument == "--window") {
            window = true;
        } else {
            std::cerr << usage << std::endl;
            return 1;
        }
    }
    if ((script.empty() || window) && !FltkToolkit::displayAvailable()) {
        std::cerr << "No display to open the window on: run Tarnwick --script <file> to replay a script of user "
                     "actions without a window"
                  << std::endl;
        return 1;
    }
    openLogFile();
    ScriptPlayer player(std::cout, std::cerr);
    FltkInteraction user;
    // Declared before the application, which holds a bare pointer to it, and so destroyed after
    // it. It stays null for a script without a window.
    std::unique_ptr<FltkToolkit> toolkit;
    if (script.empty() || window) toolkit = std::make_unique<FltkToolkit>();
    // The cast gives both branches of the conditional one type, the base class reference.
    TApplication application(script.empty() ? static_cast<UserInteraction&>(user) : player, toolkit.get());
    player.setApplication(application);
    application.messageOfOther = messageOfEngine;
    if (toolkit) {
        toolkit->setApplication(application);
        player.screenshot = [&](TForm& form, const std::string& file) { return toolkit->screenshot(form, file); };
        player.layout = [&](TForm& form, const std::string& name) { return toolkit->geometry(form, name); };
        player.afterLine = [&] { toolkit->settle(); };
    }
    try {
        auto form = std::make_unique<TFrictionForm>(application);
        // The form has been moved away here, so the code below uses the reference that adopt gives
        // back.
        TForm& main = application.adopt(std::move(form), "FrictionForm");
        application.setMainForm(main);
        // Closed while a run goes on, the program ends at once: the run
        // cannot be unwound, and the user chose to lose it.
        application.whenEndedWhileBusy = [] {
            // std::exit does not destroy the locals of this function, so the output is flushed by
            // hand first.
            logFile.flush();
            std::cout.flush();
            std::exit(0);
        };
        main.show();
        if (script.empty()) {
            toolkit->run();
            return 0;
        }
        return player.playFile(script);
    } catch (...) {
        // Must be called inside the handler, while the exception is still the current one.
        application.showCurrentException();
        return 1;
    }
}

}  // namespace tarnwick
