#ifndef KESTRUNE_OUTPUT_FILE_H
#define KESTRUNE_OUTPUT_FILE_H

#include <fstream>

#include "sampling/my_string.h"

namespace kestrune {

// Creates or truncates an estimation output file. A file that cannot be
// created ends the run with an error naming it, so no output is silently lost.
// A value that is no number is written "nan" whatever its sign bit (the one
// an invalid operation gives would read "-nan").
void openOutputFile(std::ofstream& out, const my_string& name);

}  // namespace kestrune

#endif
