#ifndef OMBRECALC_FREQUENCY_ROW_H
#define OMBRECALC_FREQUENCY_ROW_H

#include <cstddef>
#include <vector>

namespace ombrecalc {

// One allele's per-sample (or per-group) frequencies: absent until made,
// then a fixed number of values. A database makes the rows of all its
// alleles at once, in one block it keeps (`borrow`): thousands of alleles
// then cost one allocation, not one each. A row copied or assigned from
// values holds its own copy.
//
// It reads like the optional array it replaces: `if (row)`, `row->size()`,
// `(*row)[i]`.
class FrequencyRow {
public:
    FrequencyRow() = default;
    FrequencyRow(const FrequencyRow& other) { *this = other; }
    FrequencyRow& operator=(const FrequencyRow& other);
    FrequencyRow& operator=(const std::vector<double>& values);
    ~FrequencyRow() { release(); }

    bool has_value() const { return _present; }
    explicit operator bool() const { return _present; }
    FrequencyRow& operator*() { return *this; }
    const FrequencyRow& operator*() const { return *this; }
    FrequencyRow* operator->() { return this; }
    const FrequencyRow* operator->() const { return this; }

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    double& operator[](std::size_t i) { return _values[i]; }
    const double& operator[](std::size_t i) const { return _values[i]; }
    bool operator==(const std::vector<double>& values) const;

    // Absent again.
    void reset() {
        release();
        _values = nullptr;
        _size = 0;
        _present = false;
    }
    // Present with the n values at `values`, which someone else keeps alive
    // for as long as the row uses them.
    void borrow(double* values, std::size_t n) {
        release();
        _values = values;
        _size = static_cast<unsigned>(n);
        _present = true;
        _owned = false;
    }

private:
    void release() {
        if (_owned) delete[] _values;
        _owned = false;
    }
    void own_copy(const double* values, std::size_t n);

    double* _values = nullptr;
    unsigned _size = 0;
    bool _present = false;
    bool _owned = false;
};

}  // namespace ombrecalc

#endif
