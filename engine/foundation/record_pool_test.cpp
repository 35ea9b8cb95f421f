#include "foundation/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <vector>

namespace {

using ombrecalc::RecordPool;

struct Record {
    double values[5];
};
using Pool = RecordPool<Record, 8>;

// Random takes and gives against the order the pool promises: a record
// given back is handed out again before any other (the last one given back
// first); otherwise the next record of the newest block, blocks filled in
// address order. No live record is handed out twice.
TEST(RecordPool, HandsOutGivenBackRecordsFirstThenEachBlockInOrder) {
    std::mt19937 random(11);
    std::vector<void*> live;
    std::deque<void*> given;  // front: given back last
    std::set<void*> handed;
    const void* last_fresh = nullptr;
    int fresh_in_block = 0;
    for (int step = 0; step < 5000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            void* p = Pool::take(sizeof(Record));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(Record), 0u);
            if (OMBRECALC_POOLED_RECORDS && !given.empty()) {
                EXPECT_EQ(p, given.front()) << "step " << step;
                given.pop_front();
            } else if (OMBRECALC_POOLED_RECORDS) {
                EXPECT_EQ(handed.count(p), 0u) << "a fresh record is new";
                if (fresh_in_block > 0 && fresh_in_block < 8) {
                    EXPECT_EQ(p, static_cast<const char*>(last_fresh) + sizeof(Record)) << "step " << step;
                }
                fresh_in_block = fresh_in_block == 8 ? 1 : fresh_in_block + 1;
                last_fresh = p;
            }
            handed.insert(p);
            for (void* other : live) ASSERT_NE(other, p);
            static_cast<Record*>(p)->values[4] = step;
            live.push_back(p);
        } else {
            const std::size_t at = random() % live.size();
            void* p = live[at];
            live.erase(live.begin() + static_cast<long>(at));
            Pool::give(p, sizeof(Record));
            given.push_front(p);
        }
    }
    for (void* p : live) Pool::give(p, sizeof(Record));
    // Another size (a derived class) comes from the heap and goes back there.
    void* other = Pool::take(sizeof(Record) + 8);
    ASSERT_NE(other, nullptr);
    Pool::give(other, sizeof(Record) + 8);
    Pool::give(nullptr, sizeof(Record));
}

}  // namespace
