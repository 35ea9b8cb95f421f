#ifndef KESTRUNE_PROGRAM_DRIVER_H
#define KESTRUNE_PROGRAM_DRIVER_H

namespace kestrune {

// One run of kestrune from its command line: input file, overrides, log,
// random seed, then the estimation or one sampler. Returns the exit status:
// 1 when the run ended with an error, 0 otherwise.
int runKestrune(int argc, char** argv);

}  // namespace kestrune

#endif
