#include "foundation/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace ombrecalc {
namespace {

struct Record {
    char bytes[40];
};
using Pool = RecordPool<Record, 8>;

// Records over several blocks, some given back and taken again: every live
// record is its own, each keeps what was written into it, and outside the
// sanitizer builds a block's records come in address order and a record
// given back is the next one handed out.
TEST(RecordPool, LiveRecordsAreDistinctAndGivenBackOnesComeFirst) {
    std::vector<Record*> live;
    for (int i = 0; i < 29; ++i) {
        auto* r = static_cast<Record*>(Pool::take(sizeof(Record)));
        std::memset(r->bytes, i, sizeof r->bytes);
        live.push_back(r);
    }
    if (OMBRECALC_POOLED_RECORDS) {
        // The first block: eight records side by side.
        for (int i = 1; i < 8; ++i) EXPECT_EQ(live[static_cast<std::size_t>(i)], live[static_cast<std::size_t>(i - 1)] + 1);
    }
    Record* third = live[3];
    Record* tenth = live[10];
    Pool::give(third, sizeof(Record));
    Pool::give(tenth, sizeof(Record));
    Record* again = static_cast<Record*>(Pool::take(sizeof(Record)));
    Record* again2 = static_cast<Record*>(Pool::take(sizeof(Record)));
    if (OMBRECALC_POOLED_RECORDS) {
        EXPECT_EQ(again, tenth);
        EXPECT_EQ(again2, third);
        // The last block goes on where it stopped.
        Record* next = static_cast<Record*>(Pool::take(sizeof(Record)));
        EXPECT_EQ(next, live.back() + 1);
        live.push_back(next);
    }
    live[3] = again2;
    live[10] = again;
    std::memset(live[3]->bytes, 3, sizeof live[3]->bytes);
    std::memset(live[10]->bytes, 10, sizeof live[10]->bytes);
    std::set<std::uintptr_t> addresses;
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(addresses.insert(reinterpret_cast<std::uintptr_t>(live[i])).second) << i;
        if (i < 29) {
            for (char c : live[i]->bytes) ASSERT_EQ(c, static_cast<char>(i)) << i;
        }
    }
    for (Record* r : live) Pool::give(r, sizeof(Record));
}

}  // namespace
}  // namespace ombrecalc
