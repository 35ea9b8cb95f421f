#ifndef OMBRECALC_MACHINE_MEMORY_H
#define OMBRECALC_MACHINE_MEMORY_H

#include <unistd.h>

namespace ombrecalc {

// The physical memory of this machine in bytes, 0 when it cannot be told.
inline double machine_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
}

// Whether this machine can hold so many bytes (true when its memory cannot
// be told).
inline bool machine_can_hold(double bytes) {
    const double memory = machine_memory();
    return memory == 0.0 || bytes <= memory;
}

}  // namespace ombrecalc

#endif
