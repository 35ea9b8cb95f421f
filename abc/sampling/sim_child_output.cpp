/*
 * Opens the children's output file if childOutputName is given; otherwise the descriptor stays -1.
 */
#include "sampling/sim.h"

namespace kestrune {

void TSim::openChildOutput() {
    if (!gotParameters->parameterExists("childOutputName")) return;
    my_string name = gotParameters->getParameter("childOutputName");
    childOutput.open(name);
    logFile->write("  - output of child processes is written to '" + name + "'");
}

}  // namespace kestrune
