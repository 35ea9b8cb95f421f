#ifndef OMBRECALC_MY_ARRAY_AS_VECTOR_H
#define OMBRECALC_MY_ARRAY_AS_VECTOR_H

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace ombrecalc {

// The engine's growable arrays: of values (MY_TArrayAsVector), of owned
// pointers (MY_TIArrayAsVector) and of owned pointers kept in order as they
// are added (MY_TISArrayAsVector). Each has a capacity (its slots) and a count
// (its elements, always the first slots); adding to a full array grows it by
// its growth step. Allocation never throws: a failed allocation gives the
// documented result of the operation, and where an operation has no way to
// say so the program ends with a message and a failure status.

namespace array_detail {

// Ends the program: a message on standard error, exit status 1.
[[noreturn]] void out_of_memory(const char* where);

// n slots, or nullptr when they cannot be had; zero slots are no allocation
// at all. Slots from `from` on are value-initialised (default-made, or zero
// for plain types); those before it are left for the caller to fill.
template <class Slot>
Slot* allocate(long n, bool& ok, long from = 0) noexcept {
    ok = false;
    if (n < 0 || static_cast<unsigned long>(n) > PTRDIFF_MAX / sizeof(Slot)) return nullptr;
    ok = true;
    if (n == 0) return nullptr;
    try {
        if constexpr (std::is_trivially_default_constructible_v<Slot>) {
            Slot* slots = new (std::nothrow) Slot[n];
            ok = slots != nullptr;
            if (ok)
                for (long i = from < 0 ? 0 : from; i < n; ++i) slots[i] = Slot();
            return slots;
        } else {
            // The plain form: a slot whose constructor throws is undone by
            // the matching delete (the compiler warns of the nothrow one's).
            return new Slot[n];
        }
    } catch (const std::bad_alloc&) {  // no room, or a slot's own constructor ran out
        ok = false;
        return nullptr;
    }
}

// Null pointers sort after every element, so that a counted slot without an
// element never stops a sort.
template <class T>
bool pointee_less(const T* a, const T* b) {
    if (a == nullptr) return false;
    if (b == nullptr) return true;
    return *a < *b;
}

// Heap sort of a[1] .. a[n].
template <class Slot, class Less>
void heap_sort(long n, Slot* a, Less less) {
    if (n < 2) return;
    long l = n / 2 + 1;
    long r = n;
    for (;;) {
        Slot v;
        if (l > 1) {
            v = a[--l];
        } else {
            v = a[r];
            a[r] = a[1];
            if (--r == 1) {
                a[1] = v;
                return;
            }
        }
        long i = l;
        long j = l + l;
        while (j <= r) {
            if (j < r && less(a[j], a[j + 1])) ++j;
            if (less(v, a[j])) {
                a[i] = a[j];
                i = j;
                j += j;
            } else {
                break;
            }
        }
        a[i] = v;
    }
}

// The smallest element (the first of equal ones) goes to slot 0 and stays;
// the rest is heap-sorted behind it.
template <class Slot, class Less>
void sort_slots(Slot* items, long count, Less less) {
    if (count < 2) return;
    long smallest = 0;
    for (long i = 1; i < count; ++i)
        if (less(items[i], items[smallest])) smallest = i;
    if (smallest != 0) std::swap(items[0], items[smallest]);
    heap_sort(count - 1, items, less);
}

}  // namespace array_detail

template <class T>
class MY_TArrayAsVector {
public:
    // Capacity 11, growth step 10.
    MY_TArrayAsVector() : MY_TArrayAsVector(10, 10) {
        if (_capacity == 0) array_detail::out_of_memory("MY_TArrayAsVector::MY_TArrayAsVector()");
    }
    // Capacity upper + 1; an array whose slots cannot be had starts with
    // capacity 0 and gets its slots at the first Add.
    MY_TArrayAsVector(const long& upper, const long& delta) : _delta(delta) {
        long n = upper < PTRDIFF_MAX ? upper + 1 : -1;
        bool ok;
        _items = array_detail::allocate<T>(n, ok);
        _capacity = ok ? n : 0;
        _init_capacity = _capacity;
    }
    ~MY_TArrayAsVector() { delete[] _items; }
    MY_TArrayAsVector(const MY_TArrayAsVector&) = delete;
    MY_TArrayAsVector& operator=(const MY_TArrayAsVector&) = delete;

    // Unchecked: callers stay below the capacity.
    T& operator[](long i) { return _items[i]; }
    const T& operator[](long i) const { return _items[i]; }

    long count() const { return _count; }
    long capacity() const { return _capacity; }
    long delta() const { return _delta; }

    // The new count, or 0 when a full array could not grow.
    long Add(const T& value) {
        if (_count < _capacity) {
            _items[_count] = value;
            return ++_count;
        }
        if (_delta <= 0) return 0;
        long n = _count + _delta;
        bool ok;
        T* fresh = array_detail::allocate<T>(n, ok, _capacity);
        if (!ok) return 0;
        try {
            fresh[_count] = value;  // value may be one of the old slots
            for (long i = 0; i < _capacity; ++i) fresh[i] = std::move_if_noexcept(_items[i]);
        } catch (const std::bad_alloc&) {
            delete[] fresh;
            return 0;
        }
        delete[] _items;
        _items = fresh;
        _capacity = n;
        return ++_count;
    }

    // Makes n slots holding the old ones; n, or 0 when they cannot be had.
    long Resize(const long& n) {
        bool ok;
        long kept = n < _capacity ? n : _capacity;
        T* fresh = array_detail::allocate<T>(n, ok, kept);
        if (!ok) return 0;
        try {
            for (long i = 0; i < kept; ++i) fresh[i] = std::move_if_noexcept(_items[i]);
        } catch (const std::bad_alloc&) {
            delete[] fresh;
            return 0;
        }
        delete[] _items;
        _items = fresh;
        _capacity = n;
        if (_count > n) _count = n;
        return n;
    }

    // Exactly n fresh slots, count 0; the program ends when they cannot be had.
    void Reallocate(const int& n) {
        delete[] _items;
        _items = nullptr;
        _capacity = 0;
        _count = 0;
        bool ok;
        _items = array_detail::allocate<T>(n, ok);
        if (!ok) array_detail::out_of_memory("MY_TArrayAsVector::Reallocate()");
        _capacity = n;
    }

    void quickSortArray() {
        array_detail::sort_slots(_items, _count, [](const T& a, const T& b) { return a < b; });
    }
    // Heap sort of a[1] .. a[n].
    void heapsort(int n, T* a) {
        array_detail::heap_sort(static_cast<long>(n), a, [](const T& x, const T& y) { return x < y; });
    }

    void Flush() { _count = 0; }

private:
    T* _items;
    long _capacity;
    long _init_capacity;
    long _count = 0;
    long _delta;
};

namespace array_detail {

// What the two pointer arrays share: slots of pointers, a spare slot for
// indexes beyond the slots, and the ownership of the elements.
template <class T>
class PointerSlots {
public:
    static constexpr long not_found = 2147483647;

    PointerSlots(long upper, long delta) : _delta(delta) {
        long n = upper < PTRDIFF_MAX ? upper + 1 : -1;
        bool ok;
        _items = allocate<T*>(n, ok);
        _capacity = ok ? n : 0;
        _init_capacity = ok ? n : 0;
    }
    // The slots go with the array: they are not emptied one by one first.
    ~PointerSlots() {
        if (_owns)
            for (long i = 0; i < _count; ++i) delete _items[i];
        free_slots();
    }
    PointerSlots(const PointerSlots&) = delete;
    PointerSlots& operator=(const PointerSlots&) = delete;

    // Below the count: the element. From the count to the capacity: the slot,
    // now counted, so that writing through it stores an element there. Beyond
    // the slots: the spare slot, which the array does not own.
    T*& operator[](long i) {
        if (i < 0 || i >= _capacity) return _spare;
        if (i >= _count) _count = i + 1;
        return _items[i];
    }
    T* const& operator[](long i) const {
        if (i < 0 || i >= _count) return _spare;
        return _items[i];
    }

    long count() const { return _count; }
    long capacity() const { return _capacity; }
    long delta() const { return _delta; }
    bool owns() const { return _owns != 0; }
    // The elements' slots, count() of them, for tight loops.
    T* const* data() const { return _items; }
    // An array that lists elements owned elsewhere deletes none of them.
    void set_owns(bool owns) { _owns = owns ? 1 : 0; }

    // At least n slots, the elements kept; false when they cannot be had
    // (the array is then unchanged).
    bool Reserve(long n) {
        if (n <= _capacity) return true;
        bool ok;
        T** fresh = allocate<T*>(n, ok, _capacity);
        if (!ok) return false;
        for (long i = 0; i < _capacity; ++i) fresh[i] = _items[i];
        free_slots();
        _items = fresh;
        _capacity = n;
        return true;
    }

    // The two arrays exchange their slots, elements, growth and ownership.
    // Neither may be using first slots of its own (see the constructor).
    void swap(PointerSlots& other) noexcept {
        std::swap(_items, other._items);
        std::swap(_capacity, other._capacity);
        std::swap(_count, other._count);
        std::swap(_init_capacity, other._init_capacity);
        std::swap(_delta, other._delta);
        std::swap(_owns, other._owns);
    }

    // Index not_found does nothing, and so does an index outside the elements.
    void Remove(long index) {
        if (index == not_found || index < 0 || index >= _count) return;
        if (_owns) delete _items[index];
        for (long i = index; i + 1 < _count; ++i) _items[i] = _items[i + 1];
        _items[--_count] = nullptr;
    }

protected:
    // Starts in the `room` slots at `local`, which the owner keeps for the
    // array's whole life (a member laid out before it); growing past them
    // moves to the heap. An array made by the thousand then costs no
    // allocation of its own while it stays small.
    PointerSlots(T** local, long room, long delta) : _items(local), _capacity(room), _init_capacity(room), _delta(delta), _local(local) {
        for (long i = 0; i < room; ++i) local[i] = nullptr;
    }

    void free_slots() {
        if (_items != _local) delete[] _items;
    }

    // Stores p in slot count, growing a full array; false when it cannot grow.
    bool append(T* p) {
        if (_count == _capacity && (_delta <= 0 || !Reserve(_count + _delta))) return false;
        _items[_count++] = p;
        return true;
    }

    void delete_elements() {
        for (long i = 0; i < _count; ++i) {
            if (_owns) delete _items[i];
            _items[i] = nullptr;
        }
        _count = 0;
    }

    // Fresh empty slots in place of the old ones; capacity 0 when they
    // cannot be had.
    bool replace_slots(long n) {
        free_slots();
        _items = nullptr;
        _capacity = 0;
        bool ok;
        T** fresh = allocate<T*>(n, ok);
        if (!ok) return false;
        _items = fresh;
        _capacity = n;
        return true;
    }

    T** _items;
    long _capacity;
    long _count = 0;
    long _init_capacity;
    long _delta;
    T* _spare = nullptr;
    long _owns = 1;
    // The owner's first slots, or null.
    T** _local = nullptr;
};

}  // namespace array_detail

template <class T>
class MY_TIArrayAsVector : private array_detail::PointerSlots<T> {
    using Base = array_detail::PointerSlots<T>;

public:
    using Base::capacity;
    using Base::count;
    using Base::data;
    using Base::delta;
    using Base::not_found;
    using Base::operator[];
    using Base::owns;
    using Base::Remove;
    using Base::Reserve;
    using Base::set_owns;

    MY_TIArrayAsVector() : Base(10, 10) {}
    MY_TIArrayAsVector(const long& upper, const long& delta) : Base(upper, delta) {}

    // The new count, or 0 when a full array could not grow (the array then
    // does not hold p).
    long Add(T* p) { return this->append(p) ? this->_count : 0; }

    // The position of the first element equal to *p, or not_found.
    long Find(const T* p) const {
        for (long i = 0; i < this->_count; ++i)
            if (this->_items[i] != nullptr && *this->_items[i] == *p) return i;
        return not_found;
    }

    void Flush() { this->delete_elements(); }
    void swap(MY_TIArrayAsVector& other) noexcept { Base::swap(other); }

    // Empty, with `room` fresh empty slots and growth step `delta`, as
    // assigning a fresh MY_TIArrayAsVector(room - 1, delta) leaves it but
    // with one allocation; false (capacity 0) when the slots cannot be had.
    bool Renew(long room, long delta) {
        this->delete_elements();
        this->_delta = delta;
        this->_spare = nullptr;
        return this->replace_slots(room);
    }

    // Renew(room, delta), the first n slots then written by one call of
    // write(slots, made), for fills that take runs of slots at once: it
    // writes slots 0 .. n - 1 in order, not zeroed first, and keeps `made`
    // at the number it has written. Should it throw, the elements made so
    // far stay and the other slots are emptied. False (capacity 0, nothing
    // written) when the slots cannot be had or n passes room.
    template <class Write>
    bool RenewWritten(long room, long delta, long n, Write write) {
        this->delete_elements();
        this->_delta = delta;
        this->_spare = nullptr;
        this->free_slots();
        this->_items = nullptr;
        this->_capacity = 0;
        if (n < 0 || n > room) return false;
        bool ok;
        T** fresh = array_detail::allocate<T*>(room, ok, n);
        if (!ok) return false;
        this->_items = fresh;
        this->_capacity = room;
        long made = 0;
        try {
            write(fresh, made);
        } catch (...) {
            this->_count = made;
            for (long i = made; i < n; ++i) fresh[i] = nullptr;
            throw;
        }
        this->_count = n;
        return true;
    }

    // An owning array makes its own copies of the other's elements; an array
    // that owns nothing copies the pointers.
    MY_TIArrayAsVector& operator=(const MY_TIArrayAsVector& other) {
        if (this == &other) return *this;
        this->delete_elements();
        if (!this->replace_slots(other._capacity)) return *this;
        this->_delta = other._delta;
        this->_spare = other._spare;
        try {
            for (long i = 0; i < other._count; ++i) {
                const T* source = other._items[i];
                if (this->_owns && source != nullptr) {
                    T* copy = new T();
                    this->_items[i] = copy;
                    this->_count = i + 1;  // a failed assignment still frees the copy
                    *copy = *source;
                } else {
                    this->_items[i] = other._items[i];
                }
                this->_count = i + 1;
            }
        } catch (const std::bad_alloc&) {
            this->delete_elements();
            this->replace_slots(0);
        }
        return *this;
    }

    void quickSortArray() { array_detail::sort_slots(this->_items, this->_count, array_detail::pointee_less<T>); }

protected:
    // Starting in `room` slots the derived class keeps (see PointerSlots).
    MY_TIArrayAsVector(T** local, long room, long delta) : Base(local, room, delta) {}
};

template <class T>
class MY_TISArrayAsVector : private array_detail::PointerSlots<T> {
    using Base = array_detail::PointerSlots<T>;

public:
    using Base::capacity;
    using Base::count;
    using Base::delta;
    using Base::not_found;
    using Base::operator[];
    using Base::owns;
    using Base::Remove;
    using Base::set_owns;

    MY_TISArrayAsVector() : Base(10, 10) {}
    MY_TISArrayAsVector(const long& upper, const long& delta) : Base(upper, delta) {}

    // Inserts p behind every element that is not greater than it and returns
    // its position; 0, without storing p, when a full array could not grow.
    long Add(T* p) {
        if (!this->append(p)) return 0;
        long at = this->_count - 1;
        T** items = this->_items;
        while (at > 0 && array_detail::pointee_less<T>(items[at], items[at - 1])) {
            std::swap(items[at], items[at - 1]);
            --at;
        }
        return at;
    }

    // Deletes owned elements and returns to the capacity given at construction.
    void Flush() {
        this->delete_elements();
        this->replace_slots(this->_init_capacity);
    }
};

}  // namespace ombrecalc

#endif
