#include "world/cell_grid.h"

#include <new>

#include "world/cell.h"

namespace tarnwick {

bool CellGrid::allocate(int rows, int cols) {
    release();
    if (rows < 0 || cols < 0) return false;
    long n = static_cast<long>(rows) * cols;
    entries.reset(new (std::nothrow) cell*[n > 0 ? n : 1]());
    if (!entries) return false;
    numRows = rows;
    numCols = cols;
    return true;
}

bool CellGrid::release() {
    if (!entries) return false;
    long n = static_cast<long>(numRows) * numCols;
    for (long i = 0; i < n; ++i) {
        delete entries[i];
        entries[i] = nullptr;
    }
    entries.reset();
    numRows = numCols = 0;
    return true;
}

}  // namespace tarnwick
