#ifndef TARNWICK_PLATFORM_DESKTOP_OPEN_H
#define TARNWICK_PLATFORM_DESKTOP_OPEN_H

#include <string>
#include <sys/types.h>

namespace tarnwick {

// Asks the desktop to show a file in its associated program: starts
// "xdg-open" from the PATH with the argument vector {"xdg-open", name}, no
// shell, so that blanks and shell characters reach it unchanged. Not waited
// for (reapChildren collects it later). Gives the child's process id, or -1
// when it could not be started; the result is the caller's to ignore.
pid_t openWithDesktop(const std::string& name);

// Collects the children that openWithDesktop started and that have ended.
void reapChildren();

}  // namespace tarnwick

#endif
