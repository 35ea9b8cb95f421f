/*
 * Builds and tears down the grid in two stages: allocate() makes the table of null entries and
 * sets the dimensions, then makeCells() constructs the cells in one aligned block and points the
 * entries at them. A flag for each place in the block tells whether a cell is still constructed
 * there, and both teardown and the return of pages go by it. Removing a cell runs its destructor
 * but leaves its bytes in the block. giveBackRemoved() can then hand back the pages behind them,
 * while the address range stays reserved until the whole block is freed.
 */
#include "world/cell_grid.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "world/cell.h"

namespace tarnwick {

namespace {

// Used for both the allocation and the matching delete, which must be given the same alignment.
constexpr std::size_t CellAlignment = alignof(cell) > 4096 ? alignof(cell) : 4096;

}  // namespace

bool CellGrid::allocate(int rows, int cols) {
    release();
    if (rows < 0 || cols < 0) return false;
    long n = static_cast<long>(rows) * cols;
    // An empty grid still gets one entry, so that exists() is true for 0 x 5 as well. The trailing
    // parentheses make every entry null.
    entries.reset(new (std::nothrow) cell*[n > 0 ? n : 1]());
    if (!entries) return false;
    numRows = rows;
    numCols = cols;
    return true;
}

bool CellGrid::makeCells() {
    if (!entries) return false;
    releaseCells();
    const long n = static_cast<long>(numRows) * numCols;
    if (n == 0) return true;
    // Keeps the byte count below from wrapping to a small block that the loop would overrun.
    if (static_cast<unsigned long>(n) > SIZE_MAX / sizeof(cell)) return false;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(cell);
    living.reset(new (std::nothrow) bool[n]());
    if (!living) return false;
    // On a page of its own, so that whole pages of removed cells can go back.
    cells = static_cast<cell*>(::operator new(bytes, std::align_val_t(CellAlignment), std::nothrow));
    if (cells == nullptr) {
        living.reset();
        return false;
    }
    cellBytes = bytes;
    for (long k = 0; k < n; ++k) {
        cell* made = new (cells + k) cell();
        living[k] = true;
        // With 3 columns, k = 7 is row 2, column 1.
        made->row = static_cast<int>(k / numCols);
        made->col = static_cast<int>(k % numCols);
        entries[k] = made;
    }
    return true;
}

void CellGrid::remove(int r, int c) {
    if (!entries || r < 0 || c < 0 || r >= numRows || c >= numCols) return;
    const long k = static_cast<long>(r) * numCols + c;
    if (entries[k] == nullptr) return;
    entries[k]->~cell();
    // Without this, releaseCells() would destroy the cell a second time.
    living[k] = false;
    entries[k] = nullptr;
}

void CellGrid::giveBackRemoved() {
    if (cells == nullptr) return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    const auto first = reinterpret_cast<std::uintptr_t>(cells);
    const std::uintptr_t end = first + cellBytes;
    const long n = static_cast<long>(numRows) * numCols;
    // Runs of removed cells, the whole pages inside each.
    for (long k = 0; k < n;) {
        if (living[k]) {
            ++k;
            continue;
        }
        long last = k;
        while (last < n && !living[last]) ++last;
        // The start is rounded up and the end down, so a page shared with a living cell is kept:
        // with 4096-byte pages, a run from 1000 to 13000 past a page start gives back 4096 to
        // 12288.
        const std::uintptr_t from = (first + k * sizeof(cell) + page - 1) / page * page;
        const std::uintptr_t to = std::min(end, first + last * sizeof(cell)) / page * page;
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        k = last;
    }
}

void CellGrid::releaseCells() {
    const long n = static_cast<long>(numRows) * numCols;
    if (cells != nullptr)
        for (long k = 0; k < n; ++k)
            if (living[k]) cells[k].~cell();
    if (entries)
        for (long k = 0; k < n; ++k) entries[k] = nullptr;
    ::operator delete(cells, std::align_val_t(CellAlignment));
    cells = nullptr;
    cellBytes = 0;
    living.reset();
}

bool CellGrid::release() {
    if (!entries) return false;
    // Must come before the dimensions are zeroed, since releaseCells() takes its number of places
    // from them.
    releaseCells();
    entries.reset();
    numRows = numCols = 0;
    return true;
}

}  // namespace tarnwick
