#ifndef TARNWICK_MY_ARRAY_AS_VECTOR_H
#define TARNWICK_MY_ARRAY_AS_VECTOR_H

#include <new>
#include <utility>

#include "world/my_string.h"

namespace tarnwick {

// Growable array of values: built with an upper bound and a growth step, it
// has upper + 1 slots; adding to a full array first grows it by the step.
template <class T>
class MY_TArrayAsVector {
public:
    MY_TArrayAsVector(const long& upper, const long& delta)
        : items(new T[upper + 1]), limit(upper + 1), initialLimit(upper + 1), delta(delta) {}
    MY_TArrayAsVector(const MY_TArrayAsVector& other)
        : items(new T[other.limit]), limit(other.limit), initialLimit(other.limit), used(other.used),
          delta(other.delta) {
        for (long i = 0; i < used; ++i) items[i] = other.items[i];
    }
    MY_TArrayAsVector& operator=(const MY_TArrayAsVector& other) {
        if (this != &other) {
            MY_TArrayAsVector copy(other);
            std::swap(items, copy.items);
            std::swap(limit, copy.limit);
            std::swap(initialLimit, copy.initialLimit);
            std::swap(used, copy.used);
            std::swap(delta, copy.delta);
        }
        return *this;
    }
    ~MY_TArrayAsVector() { delete[] items; }

    // Unchecked: callers stay below the capacity.
    T& operator[](long i) { return items[i]; }
    const T& operator[](long i) const { return items[i]; }

    long count() const { return used; }
    long capacity() const { return limit; }

    // The new count.
    long Add(const T& value) {
        if (used == limit) {
            T* fresh = new T[limit + delta];
            for (long i = 0; i < used; ++i) fresh[i] = std::move(items[i]);
            delete[] items;
            items = fresh;
            limit += delta;
        }
        items[used] = value;
        return ++used;
    }

    // Fresh slots of the first capacity again, count 0.
    void Flush() {
        T* fresh = new T[initialLimit];
        delete[] items;
        items = fresh;
        limit = initialLimit;
        used = 0;
    }

private:
    T* items;
    long limit;
    long initialLimit;
    long used = 0;
    long delta;
};

using StringArray = MY_TArrayAsVector<my_string>;

// Growable array of pointers, owning its elements unless told otherwise.
// Growing never loses what it holds: when the bigger array cannot be had the
// add fails and the array stays as it was.
template <class T>
class MY_TIArrayAsVector {
public:
    MY_TIArrayAsVector(const long& upper, const long& delta)
        : items(new T*[upper + 1]()), limit(upper + 1), delta(delta) {}
    MY_TIArrayAsVector(const MY_TIArrayAsVector&) = delete;
    MY_TIArrayAsVector& operator=(const MY_TIArrayAsVector&) = delete;
    ~MY_TIArrayAsVector() {
        Flush();
        delete[] items;
    }

    T* operator[](long i) const { return items[i]; }
    long count() const { return used; }
    long capacity() const { return limit; }
    void setOwnsElements(bool owns) { owning = owns; }

    // The new count, or 0 (nothing added, nothing lost) when a full array
    // cannot grow.
    long Add(T* element) {
        if (used == limit) {
            T** fresh = new (std::nothrow) T*[limit + delta]();
            if (fresh == nullptr) return 0;
            for (long i = 0; i < used; ++i) fresh[i] = items[i];
            delete[] items;
            items = fresh;
            limit += delta;
        }
        items[used] = element;
        return ++used;
    }

    // Room for at least n elements in one step, for a caller that knows how
    // many it will add: growing step by step copies the array once a step.
    // False (the array as it was) when the room cannot be had.
    bool Reserve(long n) {
        if (n <= limit) return true;
        T** fresh = new (std::nothrow) T*[n]();
        if (fresh == nullptr) return false;
        for (long i = 0; i < used; ++i) fresh[i] = items[i];
        delete[] items;
        items = fresh;
        limit = n;
        return true;
    }

    // Deletes the elements when it owns them; the count becomes 0.
    void Flush() {
        if (owning)
            for (long i = 0; i < used; ++i) delete items[i];
        for (long i = 0; i < used; ++i) items[i] = nullptr;
        used = 0;
    }

private:
    T** items;
    long limit;
    long used = 0;
    long delta;
    bool owning = true;
};

}  // namespace tarnwick

#endif
