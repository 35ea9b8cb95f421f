/*
 * Copies and compares frequency rows; both assignments go through own_copy, so a copy of a
 * borrowed row owns its values.
 */
#include "project/frequency_row.h"

#include <algorithm>

namespace ombrecalc {

void FrequencyRow::own_copy(const double* values, std::size_t n) {
    // The new values first: a failed allocation leaves the row as it was.
    double* copy = n > 0 ? new double[n] : nullptr;
    // Copied before the release, so `values` may lie in the row's own array.
    std::copy(values, values + n, copy);
    release();
    _values = copy;
    _size = static_cast<unsigned>(n);
    _present = true;
    _owned = n > 0;
}

FrequencyRow& FrequencyRow::operator=(const FrequencyRow& other) {
    if (this == &other) return *this;
    if (other._present)
        own_copy(other._values, other._size);
    else
        reset();
    return *this;
}

FrequencyRow& FrequencyRow::operator=(const std::vector<double>& values) {
    own_copy(values.data(), values.size());
    return *this;
}

bool FrequencyRow::operator==(const std::vector<double>& values) const {
    // An absent row equals nothing, not even an empty vector.
    return _present && values.size() == _size && std::equal(values.begin(), values.end(), _values);
}

}  // namespace ombrecalc
