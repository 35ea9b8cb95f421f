#include "ui/tarnwick_program.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/script_player.h"
#include "ui/friction_form.h"
#include "world/exception.h"

namespace tarnwick {

namespace {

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
        if (argument == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (argument == "--window") {
            window = true;
        } else {
            std::cerr << usage << std::endl;
            return 1;
        }
    }
    if (script.empty() || window) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            std::cerr << "No display to open the window on: run Tarnwick --script <file> to replay a script of user "
                         "actions without a window"
                      << std::endl;
            return 1;
        }
        std::cerr << "This build of Tarnwick has no window toolkit: run Tarnwick --script <file> to replay a script "
                     "of user actions without a window"
                  << std::endl;
        return 1;
    }
    ScriptPlayer player(std::cout, std::cerr);
    TApplication application(player);
    player.setApplication(application);
    application.messageOfOther = messageOfEngine;
    try {
        auto form = std::make_unique<TFrictionForm>(application);
        TForm& main = application.adopt(std::move(form), "FrictionForm");
        main.show();
        return player.playFile(script);
    } catch (...) {
        application.showCurrentException();
        return 1;
    }
}

}  // namespace tarnwick
