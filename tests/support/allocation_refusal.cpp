/*
 * Replaces nothrow forms of operator new so that one chosen allocation gives null. The forms share
 * one countdown, and a request that is not refused goes to the matching throwing form, whose
 * exception becomes null.
 */
#include "support/allocation_refusal.h"

#include <new>

namespace {

long refusalCountdown = 0;

// From 2, the first call leaves 1 and the second reaches 0 and refuses; at 0 nothing is
// decremented, so later calls pass.
bool refuseThisOne() { return refusalCountdown > 0 && --refusalCountdown == 0; }

}  // namespace

namespace test_support {

void failNothrowAllocation(long n) { refusalCountdown = n; }

}  // namespace test_support

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (refuseThisOne()) return nullptr;
    try {
        return ::operator new(n);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (refuseThisOne()) return nullptr;
    try {
        return ::operator new[](n);
    } catch (...) {
        return nullptr;
    }
}

// Aligned objects, such as the landscape's cells.
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    if (refuseThisOne()) return nullptr;
    try {
        return ::operator new(n, a);
    } catch (...) {
        return nullptr;
    }
}
