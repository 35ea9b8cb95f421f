#ifndef OMBRECALC_OWNED_APPEND_H
#define OMBRECALC_OWNED_APPEND_H

#include "foundation/my_array_as_vector.h"

namespace ombrecalc {

// Appends an element the array is to hold. An array that cannot grow ends
// the program as the arrays themselves do when memory runs out, so that no
// element is lost silently.
template <class Array, class T>
void append_or_end(Array& array, T* element, const char* where) {
    const long before = array.count();
    array.Add(element);
    if (array.count() > before) return;
    if (array.owns()) delete element;
    array_detail::out_of_memory(where);
}

// Keeps the elements for which keep(element) holds, in their order; the
// others leave the array, deleted when the array owns them. The number
// removed.
template <class Array, class Keep>
long keep_if(Array& array, Keep keep) {
    const long n = array.count();
    long kept = 0;
    for (long i = 0; i < n; ++i) {
        if (keep(*array[i])) {
            array[kept++] = array[i];
        } else if (array.owns()) {
            delete array[i];
        }
    }
    // The slots beyond those kept hold pointers moved or deleted already.
    const bool owns = array.owns();
    array.set_owns(false);
    while (array.count() > kept) array.Remove(array.count() - 1);
    array.set_owns(owns);
    return n - kept;
}

// a * b for settings values: exact in 64 bits where the product fits there,
// a real product beyond.
inline double exact_product(long long a, long long b) {
    long long p;
    if (__builtin_mul_overflow(a, b, &p)) return static_cast<double>(a) * static_cast<double>(b);
    return static_cast<double>(p);
}

}  // namespace ombrecalc

#endif
