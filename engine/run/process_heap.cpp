#include "run/process_heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ombrecalc {

namespace {

// The sanitizers bring their own allocator: the settings below mean nothing
// to it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ownAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool ownAllocator = true;
#else
constexpr bool ownAllocator = false;
#endif
#else
constexpr bool ownAllocator = false;
#endif

constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
constexpr std::size_t topPad = std::size_t{8} << 20;
// Below this much a run's blocks stay on small pages.
constexpr std::uintptr_t smallPagesFirst = std::uintptr_t{256} << 10;
constexpr int defaultMapThreshold = 128 << 10;

// Reachable for the whole process: heap address space below the run's first
// block, never touched.
void* heapBelowRun = nullptr;

}  // namespace

bool prepare_process_heap() {
#if defined(__GLIBC__)
    if (ownAllocator) return false;
    // Buffers freed and asked for again (one per sample, per locus table)
    // reuse pages already touched instead of fresh ones.
    mallopt(M_TOP_PAD, static_cast<int>(topPad));
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    if (heapBelowRun) return true;
    // A memory checker, or a measurement on small pages, can do without them.
    if (const char* setting = std::getenv(large_pages_variable); setting != nullptr && std::string_view(setting) == "0")
        return false;

    // Where the heap's top starts: a block larger than any freed one and than
    // the top itself is cut from it after growing it by the pad. Blocks this
    // large come from the heap only while this runs.
    constexpr std::size_t probeSize = std::size_t{1} << 20;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(topPad));
    void* probe = std::malloc(probeSize);
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(probe);
    std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // A large page forms only over a whole aligned 2 MB range in which no
    // small page was touched: cutting the probe wrote the top's header just
    // after it, so the first range starts beyond that page.
    std::uintptr_t boundary = (start + probeSize + page + largePage - 1) & ~(largePage - 1);
    // A system without large pages refuses or ignores the advice.
    bool advised = probe && end != std::uintptr_t(-1) && page != 0 && end >= boundary + largePage &&
                   madvise(reinterpret_cast<void*>(boundary), (end & ~(page - 1)) - boundary, MADV_HUGEPAGE) == 0;
    if (advised) {
        // The probe, resized in place, takes the space up to a quarter
        // megabyte below the boundary, untouched: the run's blocks start
        // there, on small pages, and go on over the large ones.
        void* kept = std::realloc(probe, boundary - smallPagesFirst - start);
        advised = kept != nullptr;
        heapBelowRun = kept;
    }
    if (!advised && probe && !heapBelowRun) std::free(probe);
    mallopt(M_MMAP_THRESHOLD, defaultMapThreshold);
    return advised;
#else
    return false;
#endif
}

}  // namespace ombrecalc
