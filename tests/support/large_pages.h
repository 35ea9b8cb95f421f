#ifndef TEST_SUPPORT_LARGE_PAGES_H
#define TEST_SUPPORT_LARGE_PAGES_H

// What the kernel does with large pages, for the tests of ombrecalc's heap:
// its mode, the process's memory on them, and whether it gives one now.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace test_support {

// Kilobytes of this process's memory on large pages; -1 when the system
// does not tell.
inline long large_page_kb() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string key;
    long kb = 0;
    while (in >> key) {
        if (key == "AnonHugePages:") {
            in >> kb;
            return kb;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

// The kernel's large-page mode: "always", "madvise" or "never" (empty when
// it cannot be read).
inline std::string large_pages_mode() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    const std::size_t open = modes.find('['), close = modes.find(']');
    return open == std::string::npos || close == std::string::npos ? "" : modes.substr(open + 1, close - open - 1);
}

// Whether the kernel backs an advised, aligned 2 MB range of fresh memory
// with a large page right now: with its memory fragmented it falls back to
// small pages, whatever a program asked for.
inline bool kernel_gives_a_large_page() {
    constexpr std::size_t large = std::size_t{2} << 20;
    void* map = mmap(nullptr, 2 * large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return false;
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(map) + large - 1) & ~(large - 1));
    const long before = large_page_kb();
    bool given = madvise(aligned, large, MADV_HUGEPAGE) == 0;
    if (given) {
        std::memset(aligned, 1, large);
        given = large_page_kb() >= before + 2048;
    }
    munmap(map, 2 * large);
    return given;
}

}  // namespace test_support

#endif
