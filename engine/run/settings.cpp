/*
 * Gives the process-wide run state its storage and starting values: progress counters, file names
 * and the silent switch.
 */
#include "run/settings.h"

namespace ombrecalc {

my_string settings::input_file;
my_string settings::message;
double settings::global_work_to_do = 0.0;
double settings::global_work_done = 0.0;
int settings::num_proj_done = 0;
std::string settings::old_message;
my_string settings::gibbs_BatchFilename{"none"};
bool silentOmbrelin = false;
std::string OmbrelinExeDirectory;

}  // namespace ombrecalc
