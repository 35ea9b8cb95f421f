#include "run/process_heap.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/large_pages.h"

namespace {

using namespace ombrecalc;
using test_support::kernel_gives_a_large_page;
using test_support::large_page_kb;
using test_support::large_pages_mode;

bool large_pages_offered() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    const std::string mode = large_pages_mode();
    return !mode.empty() && mode != "never" && large_page_kb() >= 0;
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

// The exit code of a case whose kernel gave small pages: nothing to judge.
constexpr int fellBack = 7;
int lastExit = -1;
bool passedOrFellBack(int status) {
    lastExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return lastExit == 0 || lastExit == fellBack;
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
            unsetenv(large_pages_variable);
            if (!prepare_process_heap() || !prepare_process_heap()) std::_Exit(1);
            long before = large_page_kb();
            auto small = fill_blocks(std::size_t{128} << 10, 4096);
            if (large_page_kb() != before) std::_Exit(5);
            // Well under the megabyte the heap's top starts below the first
            // large page boundary: the run's blocks must start just below it.
            auto large = fill_blocks(std::size_t{768} << 10, 32 << 10);
            if (large_page_kb() < before + 2048) std::_Exit(kernel_gives_a_large_page() ? 6 : fellBack);
            for (auto* b : small) std::free(b);
            for (auto* b : large) std::free(b);
            std::_Exit(0);
        },
        passedOrFellBack, "");
    if (lastExit == fellBack) GTEST_SKIP() << "the kernel gave small pages where large ones were asked for";
}

// OMBRECALC_LARGE_PAGES=0 stops the heap asking for large pages; any other
// value, or none, leaves it asking. Where the kernel puts every heap on large
// pages unasked ("always"), only the asking can be judged.
TEST_F(ProcessHeap, TheEnvironmentSwitchesTheLargePagesOff) {
    if (!large_pages_offered()) GTEST_SKIP() << "no large pages on this system or under this allocator";
    const bool onlyWhenAsked = large_pages_mode() == "madvise";
    const struct {
        const char* value;  // null: the variable is not set
        bool asked;
    } cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"", true}, {"00", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::string("'") + c.value + "'" : "unset");
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv(large_pages_variable, c.value, 1);
                else
                    unsetenv(large_pages_variable);
                if (prepare_process_heap() != c.asked) std::_Exit(1);
                long before = large_page_kb();
                auto blocks = fill_blocks(std::size_t{8} << 20, 32 << 10);
                if (!c.asked && onlyWhenAsked && large_page_kb() != before) std::_Exit(2);
                for (auto* b : blocks) std::free(b);
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
