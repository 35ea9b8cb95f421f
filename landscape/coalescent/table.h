#ifndef TARNWICK_TABLE_H
#define TARNWICK_TABLE_H

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace tarnwick {

// A table of a fixed number of entries, made at once: the deme lists and
// counts of a genetic run. Making it reports a memory failure instead of
// throwing, so that the run can say which table it was.
template <class T>
class Table {
public:
    // n entries of value in place of the old ones; false, the table
    // unchanged, when they cannot be had.
    bool make(std::size_t n, const T& value) {
        T* fresh = new (std::nothrow) T[n > 0 ? n : 1];
        if (fresh == nullptr) return false;
        for (std::size_t i = 0; i < n; ++i) fresh[i] = value;
        entries.reset(fresh);
        count = n;
        return true;
    }
    void clear() {
        entries.reset();
        count = 0;
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t i) { return entries[i]; }
    const T& operator[](std::size_t i) const { return entries[i]; }
    T* begin() { return entries.get(); }
    T* end() { return entries.get() + count; }
    const T* begin() const { return entries.get(); }
    const T* end() const { return entries.get() + count; }
    std::vector<T> values() const { return std::vector<T>(begin(), end()); }

private:
    std::unique_ptr<T[]> entries;
    std::size_t count = 0;
};

}  // namespace tarnwick

#endif
