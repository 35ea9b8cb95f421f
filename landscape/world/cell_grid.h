#ifndef TARNWICK_CELL_GRID_H
#define TARNWICK_CELL_GRID_H

#include <memory>

namespace tarnwick {

class cell;

// The World's grid: rows x columns of owned cells, null where no cell is.
// Row 0 is the first data row of the maps (north), column 0 the west edge.
class CellGrid {
public:
    CellGrid() = default;
    ~CellGrid() { release(); }
    CellGrid(const CellGrid&) = delete;
    CellGrid& operator=(const CellGrid&) = delete;

    // rows x cols empty entries in place of any grid before; false (and no
    // grid) when they cannot be had.
    bool allocate(int rows, int cols);
    // Deletes every cell made; false when there was no grid.
    bool release();

    bool exists() const { return entries != nullptr; }
    int rows() const { return numRows; }
    int cols() const { return numCols; }

    // Unchecked.
    cell*& operator()(int r, int c) { return entries[static_cast<long>(r) * numCols + c]; }
    // Null outside the grid.
    cell* at(int r, int c) const {
        if (!entries || r < 0 || c < 0 || r >= numRows || c >= numCols) return nullptr;
        return entries[static_cast<long>(r) * numCols + c];
    }

private:
    std::unique_ptr<cell*[]> entries;
    int numRows = 0, numCols = 0;
};

}  // namespace tarnwick

#endif
