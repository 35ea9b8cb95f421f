#include "sampling/sim.h"

namespace kestrune {

// The older build reads no childOutputName: every child writes to the
// program's own standard output and error.
void TSim::openChildOutput() {}

}  // namespace kestrune
