/*
 * Starts the desktop's opener without blocking and remembers each child's process id in one list,
 * which a later non-blocking sweep goes through.
 */
#include "platform/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace tarnwick {

namespace {
std::vector<pid_t> started;
}

pid_t openWithDesktop(const std::string& name) {
    std::string program = "xdg-open";
    std::string argument = name;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = -1;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return -1;
    started.push_back(child);
    return child;
}

void reapChildren() {
    for (auto it = started.begin(); it != started.end();) {
        int status = 0;
        const pid_t done = waitpid(*it, &status, WNOHANG);
        // An error, such as for a child already waited for elsewhere, drops the entry too.
        if (done == *it || done < 0)
            it = started.erase(it);
        else
            ++it;
    }
}

}  // namespace tarnwick
