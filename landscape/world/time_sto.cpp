/*
 * Gives a series its entries, either a zeroed array of its own or a column of a block held
 * elsewhere, and drops them again. Both ways in release the old entries first, and the owned flag
 * alone decides whether anything is deleted.
 */
#include "world/time_sto.h"

#include <climits>
#include <new>

#include "world/log_file.h"

namespace tarnwick {

void TimeStoFull::release() {
    if (owned) {
        if (useShort)
            delete[] short16();
        else
            delete[] wide32();
    }
    values = nullptr;
    stride = 1;
    length = 0;
    useShort = false;
    owned = false;
}

void TimeStoFull::useColumn(int32_t* base32, int16_t* base16, int entries, long step) {
    release();
    useShort = base16 != nullptr;
    values = useShort ? static_cast<void*>(base16) : static_cast<void*>(base32);
    length = values ? entries : 0;
    stride = step;
}

bool TimeStoFull::AllocateTimeStoFullMemory(const int& generations, bool wantShort) {
    release();
    // Added as long: where that is wider than int, INT_MAX generations gives a number past the
    // range of length, refused below, instead of overflowing.
    long entries = static_cast<long>(generations) + 1;
    if (entries > 0 && entries <= INT_MAX) {
        if (wantShort)
            values = new (std::nothrow) int16_t[entries]();
        else
            values = new (std::nothrow) int32_t[entries]();
    }
    if (values == nullptr) {
        logFile << "ERROR{TimeStoFull::AllocateTimeStoFullMemory}: Cannot allocate memory!" << std::endl;
        return false;
    }
    length = static_cast<int>(entries);
    useShort = wantShort;
    owned = true;
    return true;
}

}  // namespace tarnwick
