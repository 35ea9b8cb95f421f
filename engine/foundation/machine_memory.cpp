/*
 * Finds how many bytes the process may use, as the least of several bounds. machine_memory starts
 * from the physical pages and lowers that figure through at_most, first by the process's resource
 * limits, then by what control_group_limit finds; machine_can_hold compares a request with the
 * result. Throughout, 0 means unknown or unlimited, never "no memory".
 */
#include "foundation/machine_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace ombrecalc {

namespace {

// The number a limit file holds; 0 for "max" (no limit) or none.
double limit_in(const std::string& file) {
    std::ifstream in(file);
    double limit = 0.0;
    if (!(in >> limit) || !(limit > 0.0)) return 0.0;
    return limit;
}

// A limit of 0 changes nothing, and bytes of 0 takes the first real limit: from 0, the limits 6e9,
// 0 and 4e9 give 6e9, 6e9 and 4e9.
void at_most(double& bytes, double limit) {
    if (limit > 0.0 && (bytes == 0.0 || limit < bytes)) bytes = limit;
}

}  // namespace

double control_group_limit(const std::string& membership, const std::string& root) {
    double least = 0.0;
    // A group's limit holds for the groups below it: each folder of the
    // path up to the hierarchy's root is looked at.
    auto walk = [&](const std::string& base, std::string path, const char* file) {
        for (;;) {
            at_most(least, limit_in(base + path + "/" + file));
            if (path.empty() || path == "/") break;
            // Cuts the last folder: "/jobs/job_7" becomes "/jobs", then "", whose file is that of
            // the root itself, read before the loop ends.
            const std::string::size_type slash = path.rfind('/');
            path.erase(slash == std::string::npos ? 0 : slash);
        }
    };
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path
        const std::string::size_type first = line.find(':');
        const std::string::size_type second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // An empty controller list marks a version-2 entry, with one tree for all controllers;
        // version 1 keeps memory in a tree and file of its own.
        if (controllers.empty()) {
            walk(root, path, "memory.max");
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ','))
            if (name == "memory") walk(root + "/memory", path, "memory.limit_in_bytes");
    }
    return least;
}

double machine_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    double bytes = pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        // RLIM_INFINITY has to be skipped: with the physical memory unknown, at_most would take it
        // for a real limit.
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            at_most(bytes, static_cast<double>(limit.rlim_cur));
    }
    std::ifstream in("/proc/self/cgroup");
    std::ostringstream membership;
    membership << in.rdbuf();
    at_most(bytes, control_group_limit(membership.str(), "/sys/fs/cgroup"));
    return bytes;
}

bool machine_can_hold(double bytes) {
    const double memory = machine_memory();
    return memory == 0.0 || bytes <= memory;
}

}  // namespace ombrecalc
