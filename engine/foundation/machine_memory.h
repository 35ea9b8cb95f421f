#ifndef OMBRECALC_MACHINE_MEMORY_H
#define OMBRECALC_MACHINE_MEMORY_H

#include <string>

namespace ombrecalc {

// The memory this run may have, in bytes: the machine's physical memory, or
// less where the process is held to less (an address-space or data limit,
// the memory limit of its control group, as cluster jobs run); 0 when it
// cannot be told.
double machine_memory();

// Whether the run may have so many bytes (true when that cannot be told).
bool machine_can_hold(double bytes);

// The least memory limit among the control groups that a /proc/<pid>/cgroup
// text places the process in, with their parents, the files looked for
// under the folder given (/sys/fs/cgroup); 0 when none is set.
double control_group_limit(const std::string& membership, const std::string& root);

}  // namespace ombrecalc

#endif
