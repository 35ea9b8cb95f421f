#ifndef TARNWICK_UI_TARNWICK_PROGRAM_H
#define TARNWICK_UI_TARNWICK_PROGRAM_H

namespace tarnwick {

// The program: `Tarnwick --script <file>` replays a script of user actions
// on the main window without a window and gives 0 at its end, 1 after a
// line that cannot be carried out. Without a script the window is wanted,
// which needs a display. An exception escaping the creation of the window
// or the replay is shown and gives 1.
int runTarnwick(int argc, char** argv);

}  // namespace tarnwick

#endif
