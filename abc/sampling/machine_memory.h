#ifndef KESTRUNE_MACHINE_MEMORY_H
#define KESTRUNE_MACHINE_MEMORY_H

#include <unistd.h>

#include "sampling/exception.h"
#include "sampling/my_string.h"

namespace kestrune {

// The physical memory of this machine in bytes, 0 when it cannot be told.
inline double machineMemory() {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
}

// Refuses, before anything is allocated, what the memory of this machine
// cannot hold: "'<key>' asks for <what>: <n> MB, more than the <m> MB of
// this machine!".
inline void requireMemory(double bytes, const my_string& what, const char* key) {
    double memory = machineMemory();
    if (memory > 0.0 && !(bytes <= memory))
        throw TException("'" + my_string(key) + "' asks for " + what + ": " +
                             my_string(static_cast<long int>(bytes < 9e18 ? bytes / 1048576.0 : 9e18 / 1048576.0)) +
                             " MB, more than the " + my_string(static_cast<long int>(memory / 1048576.0)) +
                             " MB of this machine!",
                         _FATAL_ERROR);
}

}  // namespace kestrune

#endif
