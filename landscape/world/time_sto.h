#ifndef TARNWICK_TIME_STO_H
#define TARNWICK_TIME_STO_H

#include <cstdint>
#include <vector>

namespace tarnwick {

// Writes a count into the history, except a zero over a zero: a page of the
// history that only ever holds zeros is then never written, and the store's
// large blocks, which the system zeroes page by page as they are first
// written, cost no memory there.
template <class Count>
inline void storeCount(Count& entry, Count value) {
    if (value != 0 || entry != 0) entry = value;
}

// One series of counts indexed by generation, held in 32 or 16 bits. A
// 16-bit series keeps the low 16 bits of a count and reads them back as a
// signed number (40000 reads as -25536). A generation outside the series
// reads 0 and is not written. A series either owns its entries or is one
// column of a block that the history store owns, its entries `stride`
// apart.
class TimeStoFull {
public:
    // Where the entries lie and how a generation finds its entry.
    struct Layout {
        int32_t* values32 = nullptr;
        int16_t* values16 = nullptr;
        int length = 0;
        long stride = 1;

        long at(int generation) const { return generation * stride; }
        // The entry `offset` entries after that of a generation inside the
        // series' range; 0 outside it.
        int get(int generation, long offset = 0) const {
            if (generation < 0 || generation >= length) return 0;
            const long k = at(generation) + offset;
            return values16 ? values16[k] : values32 ? values32[k] : 0;
        }
    };

    TimeStoFull() = default;
    TimeStoFull(const TimeStoFull&) = delete;
    TimeStoFull& operator=(const TimeStoFull&) = delete;
    ~TimeStoFull() { release(); }

    // generations + 1 zeroed entries of its own in the chosen width. On
    // failure (or a negative count) logs its line, keeps nothing and gives
    // false.
    bool AllocateTimeStoFullMemory(const int& generations, bool useShort);
    // The entries of generations 0 .. length - 1 at base[g x stride] of a
    // block owned elsewhere (one of the two bases null), in place of any
    // entries before.
    void useColumn(int32_t* base32, int16_t* base16, int entries, long stride);
    // No entries any more.
    void clear() { release(); }

    void set(const int& value, const int& generation) {
        if (generation < 0 || generation >= length) return;
        if (useShort)
            storeCount(short16()[generation * stride], static_cast<int16_t>(static_cast<uint16_t>(value)));
        else
            storeCount(wide32()[generation * stride], static_cast<int32_t>(value));
    }
    int get(const int& generation) const {
        if (generation < 0 || generation >= length) return 0;
        return useShort ? short16()[generation * stride] : wide32()[generation * stride];
    }
    // Asks the processor to fetch the entry of a generation ahead of its
    // read; nothing for a generation outside the series.
    void prefetch(const int& generation) const {
        if (generation < 0 || generation >= length) return;
        if (useShort)
            __builtin_prefetch(short16() + generation * stride);
        else
            __builtin_prefetch(wide32() + generation * stride);
    }

    int getLength() const { return length; }
    bool isShort() const { return useShort; }
    // Whether the series keeps the count as it is (in 16 bits, from -32768
    // to 32767).
    bool keeps(long long value) const { return !useShort || (value >= -32768 && value <= 32767); }
    Layout layout() const {
        Layout where;
        if (useShort)
            where.values16 = short16();
        else
            where.values32 = wide32();
        where.length = length;
        where.stride = stride;
        return where;
    }

private:
    void release();
    int32_t* wide32() const { return static_cast<int32_t*>(values); }
    int16_t* short16() const { return static_cast<int16_t*>(values); }

    // Every world holds a series per cell, layer and kind: kept small. The
    // entries, in 16 bits when useShort, else 32; null with length 0.
    void* values = nullptr;
    long stride = 1;
    int length = 0;
    bool useShort = false;
    bool owned = false;
};

// A step table of values by time (times ascending): the value at k - 1
// holds on [times[k-1], times[k]), the value at k from times[k] on; a time
// before the first or after the last gets the last value, and an empty table
// gives 0. The interval found last is tried first, then the next one, so
// ascending queries need no scan.
template <class T>
class TimeStoInt {
public:
    void add(int time, const T& value) {
        times.push_back(time);
        values.push_back(value);
    }
    // A series read from a file of (time, value) pairs: the first pair is
    // always kept, a later one only when its value differs from the last
    // kept (a run of equal values keeps the time of its first pair). The
    // smallest and largest value take in every pair.
    void addStep(int time, const T& value) {
        if (values.empty()) {
            smallest = largest = value;
            add(time, value);
            return;
        }
        if (value < smallest) smallest = value;
        if (largest < value) largest = value;
        if (!(value == values.back())) add(time, value);
    }
    void clear() {
        times.clear();
        values.clear();
        lastFound = false;
        lastIndex = 0;
        smallest = largest = T{};
    }
    int size() const { return static_cast<int>(times.size()); }
    int timeAt(int k) const { return times[k]; }
    const T& valueAt(int k) const { return values[k]; }
    // Over the pairs given to addStep; T{} before any.
    const T& minValue() const { return smallest; }
    const T& maxValue() const { return largest; }

    T& getValue(const int& t);

private:
    bool contains(int k, int t) const { return times[k - 1] <= t && t <= times[k]; }

    std::vector<T> values;
    std::vector<int> times;
    bool lastFound = false;
    int lastIndex = 0;
    T none{};
    T smallest{}, largest{};
};

template <class T>
T& TimeStoInt<T>::getValue(const int& t) {
    const int n = size();
    if (n == 0) {
        none = T{};
        return none;
    }
    int lo = -1, hi = -1;
    if (lastFound) {
        if (contains(lastIndex, t)) {
            lo = lastIndex - 1;
            hi = lastIndex;
        } else {
            lastFound = false;
            if (lastIndex + 1 < n && contains(lastIndex + 1, t)) {
                lo = lastIndex;
                hi = lastIndex + 1;
                lastFound = true;
                ++lastIndex;
            }
        }
    }
    if (!lastFound) {
        for (int k = 1; k < n; ++k)
            if (contains(k, t)) {
                lo = k - 1;
                hi = k;
                lastFound = true;
                lastIndex = k;
                break;
            }
    }
    if (!lastFound) return values[n - 1];
    if (times[hi] == times[lo] || times[hi] == t) return values[hi];
    return values[lo];
}

}  // namespace tarnwick

#endif
