#include "world/time_sto.h"

#include <climits>
#include <new>

#include "world/log_file.h"

namespace tarnwick {

void TimeStoFull::release() {
    if (owned) {
        delete[] values32;
        delete[] values16;
    }
    values32 = nullptr;
    values16 = nullptr;
    length = 0;
    stride = 1;
    owned = false;
}

void TimeStoFull::useColumn(int32_t* base32, int16_t* base16, int entries, long columns) {
    release();
    values32 = base32;
    values16 = base16;
    useShort = base16 != nullptr;
    length = entries;
    stride = columns;
}

bool TimeStoFull::AllocateTimeStoFullMemory(const int& generations, bool wantShort) {
    release();
    long entries = static_cast<long>(generations) + 1;
    if (entries > 0 && entries <= INT_MAX) {
        if (wantShort)
            values16 = new (std::nothrow) int16_t[entries]();
        else
            values32 = new (std::nothrow) int32_t[entries]();
    }
    if (values16 == nullptr && values32 == nullptr) {
        logFile << "ERROR{TimeStoFull::AllocateTimeStoFullMemory}: Cannot allocate memory!" << std::endl;
        return false;
    }
    length = static_cast<int>(entries);
    useShort = wantShort;
    owned = true;
    return true;
}

}  // namespace tarnwick
