#include "world/time_sto.h"

#include <climits>
#include <new>

#include "world/log_file.h"

namespace tarnwick {

void TimeStoFull::release() {
    if (owned) {
        delete[] where.values32;
        delete[] where.values16;
    }
    where = Layout();
    owned = false;
}

void TimeStoFull::useColumn(int32_t* base32, int16_t* base16, int entries, long stride) {
    release();
    where.values32 = base32;
    where.values16 = base16;
    useShort = base16 != nullptr;
    where.length = entries;
    where.stride = stride;
}

bool TimeStoFull::AllocateTimeStoFullMemory(const int& generations, bool wantShort) {
    release();
    long entries = static_cast<long>(generations) + 1;
    if (entries > 0 && entries <= INT_MAX) {
        if (wantShort)
            where.values16 = new (std::nothrow) int16_t[entries]();
        else
            where.values32 = new (std::nothrow) int32_t[entries]();
    }
    if (where.values16 == nullptr && where.values32 == nullptr) {
        logFile << "ERROR{TimeStoFull::AllocateTimeStoFullMemory}: Cannot allocate memory!" << std::endl;
        return false;
    }
    where.length = static_cast<int>(entries);
    useShort = wantShort;
    owned = true;
    return true;
}

}  // namespace tarnwick
