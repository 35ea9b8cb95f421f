#ifndef OMBRECALC_BATCH_DRIVER_H
#define OMBRECALC_BATCH_DRIVER_H

#include <istream>
#include <memory>
#include <string>

#include "foundation/my_string.h"

namespace ombrecalc {

class Project;

// The batch driver's state, kept after it returns: the one project object
// and the paths of the run-control file, the settings file and the current
// project line. The run directory is OmbrelinExeDirectory (run/settings.h).
extern std::unique_ptr<Project> PPP;
extern std::string run_file, set_file, proj_file;

// Runs the batch that "omr_run.txt" in the directory (empty, or ending with
// a separator) lists: its line 1 is the run directory, line 2 the mode
// ("use_interf_settings": the settings file is "omr_run.oms" there), then
// per project its path, the append switch of its side files and the switch
// that keeps null distributions, up to a line "end" or "END". Opens the batch
// summary files first and closes them last. A run-control file, project
// file or settings file that cannot be opened ends the batch, with a
// message on standard error; a project that cannot be read ("error" in
// "omr_pro.txt") or fails the checks is reported there too. Returns the
// number of projects whose run went through.
int omrestart(const std::string& directory);
// The same batch from the lines of a run-control file this process holds
// (the file need not exist): a run never reads back a file that another run
// in the folder may have rewritten meanwhile.
int omrestart(const std::string& directory, std::istream& runControl);

// 1 when the project file can be opened for reading; otherwise "error" and
// a line end into directory + "omr_pro.txt", and 0. The log path is not
// used.
int create_log_dir(const std::string& directory, const std::string& projectPath, my_string& logPath);

// Destroys the project and forgets the paths.
void release_batch_state();

}  // namespace ombrecalc

#endif
