#ifndef OMBRECALC_PROGRAM_START_H
#define OMBRECALC_PROGRAM_START_H

#include <string>

#include "foundation/my_string.h"

namespace ombrecalc {

// One run of ombrecalc from its command line: project file, output file,
// append flag (default 1), header mode (default 0), and the switch words
// "run_silent" and "-help" in any argument and any case. Writes the
// run-control file and "ombrelin.ini", selects the statistics of
// "ssdefs.txt", runs the batch and writes the selected lines into the output
// file. Returns the exit status: 0 after a run that went through and after
// the usage text, 1 (with a message on standard error) when no run went
// through, a file of the working folder cannot be written, the definitions
// file cannot be read or selects no column, or the named output file cannot
// be written. Whatever happens, the
// output file is opened as the append flag says, so a failed run leaves it
// empty (rewritten) or as it was (appended).
int run_ombrecalc(int argc, char** argv);
// Ends the process with run_ombrecalc's status. Its outputs are written and
// closed by then; an optimised build without sanitizers flushes the standard
// streams and the error log and leaves at once, without freeing its
// structures one by one (the system takes the whole heap back). A build
// with assertions or sanitizers, or a process that still holds a batch
// summary file open or cannot flush a standard stream, returns the status
// for the ordinary exit, which frees everything.
int finish_ombrecalc(int status);

// The usage text on standard output.
void showHelp();
// The lines of the run-control file naming the one project to run.
std::string run_control_text(const my_string& projectPath);
// "ombrelin.ini" in the working folder; false when it cannot be written.
bool make_ombrelin_ini(const my_string& programPath);

// The working folder with slashes for backslashes; empty when the system
// cannot tell it.
std::string working_folder();
// The path with every "/./" after its first character made "/", in one scan
// from the left: "data/./x.omp" becomes "data/x.omp", "a/././x.omp"
// "a/./x.omp", and "./x.omp" stays.
my_string without_current_folder_steps(const my_string& path);

// An integer argument as the standard number parser reads it, cut toward
// zero; fits is false for a value that is not a number or lies outside the
// int range.
struct IntArgument {
    int value = 0;
    bool fits = true;
};
IntArgument int_argument(const char* text);

}  // namespace ombrecalc

#endif
