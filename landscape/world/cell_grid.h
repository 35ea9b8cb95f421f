#ifndef TARNWICK_CELL_GRID_H
#define TARNWICK_CELL_GRID_H

#include <cstddef>
#include <memory>

namespace tarnwick {

class cell;

// The World's grid: rows x columns of owned cells, null where no cell is.
// Row 0 is the first data row of the maps (north), column 0 the west edge.
// The cells are made together in one piece of memory, in row order: a
// world holds millions of them, and one allocation each costs a third of a
// cell again and as much time as the build's own work.
class CellGrid {
public:
    CellGrid() = default;
    ~CellGrid() { release(); }
    CellGrid(const CellGrid&) = delete;
    CellGrid& operator=(const CellGrid&) = delete;

    // rows x cols empty entries in place of any grid before; false (and no
    // grid) when they cannot be had.
    bool allocate(int rows, int cols);
    // A cell in every entry, each knowing its row and column; false (and
    // the entries left empty) when they cannot be had.
    bool makeCells();
    // The cell at (r, c) is destroyed and its entry becomes null; nothing
    // where no cell is.
    void remove(int r, int c);
    // Gives the system back the memory of the removed cells where a whole
    // page of them lies together (a sea, the land beyond a map's outline).
    void giveBackRemoved();
    // Destroys every cell; false when there was no grid.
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
    void releaseCells();

    std::unique_ptr<cell*[]> entries;
    int numRows = 0, numCols = 0;
    // The cells' memory (rows x cols of them once made), and whether a cell
    // of it lives at each place.
    cell* cells = nullptr;
    std::size_t cellBytes = 0;
    std::unique_ptr<bool[]> living;
};

}  // namespace tarnwick

#endif
