#include "run/process_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ombrecalc;

// Kilobytes of the process's memory on large pages.
long large_page_kb() {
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

bool large_pages_offered() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return in && modes.find("[never]") == std::string::npos && large_page_kb() >= 0;
}

// Blocks of `size` bytes making up `total`, each filled with its own byte
// and checked again: the heap works as a heap.
std::vector<unsigned char*> fill_blocks(std::size_t total, std::size_t size) {
    std::vector<unsigned char*> blocks;
    for (std::size_t done = 0; done < total; done += size) {
        auto* block = static_cast<unsigned char*>(std::malloc(size));
        if (!block) std::_Exit(3);
        std::memset(block, static_cast<int>(blocks.size() & 0xff), size);
        blocks.push_back(block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < size; k += 512)
            if (blocks[i][k] != (i & 0xff)) std::_Exit(4);
    return blocks;
}

// Each case runs in a process of its own, started afresh, whose heap is the
// one prepared.
class ProcessHeap : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessHeap, ASmallRunStaysOnSmallPagesALargerOneGoesOnLargePages) {
    if (!large_pages_offered()) GTEST_SKIP() << "no large pages on this system or under this allocator";
    EXPECT_EXIT(
        {
            if (!prepare_process_heap() || !prepare_process_heap()) std::_Exit(1);
            long before = large_page_kb();
            auto small = fill_blocks(std::size_t{128} << 10, 4096);
            if (large_page_kb() != before) std::_Exit(5);
            // Well under the megabyte the heap's top starts below the first
            // large page boundary: the run's blocks must start just below it.
            auto large = fill_blocks(std::size_t{768} << 10, 32 << 10);
            if (large_page_kb() < before + 2048) std::_Exit(6);
            for (auto* b : small) std::free(b);
            for (auto* b : large) std::free(b);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
