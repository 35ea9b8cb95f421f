#ifndef TARNWICK_GRID_HEADER_H
#define TARNWICK_GRID_HEADER_H

#include <istream>
#include <string>

#include "world/number_reader.h"

namespace tarnwick {

// The nodata value of the grid header read last; -9999 before any.
extern int NoDataValue;

// The six header lines of an ASCII-grid map: the size and position of the
// grid. Each line is known by its keyword, in any order and letter case.
class TGridHeader {
public:
    double cellsize = 0;
    double xllcorner = 0, yllcorner = 0;
    // Derived: ncols x cellsize + xllcorner, nrows x cellsize + yllcorner.
    double xmax = 0, ymax = 0;
    int nrows = 0, ncols = 0;

    // Reads the six lines into the header and NoDataValue: ncols, nrows,
    // xllcorner or xllcenter, yllcorner or yllcenter, cellsize and
    // nodata_value, each once, followed after blanks or tabs by its value,
    // which must read whole (readWhole); the rest of a line is not read. A
    // centre lies half a cell inside the corner kept. Unless `first`,
    // compares ncols, nrows, xllcorner, yllcorner and cellsize exactly with
    // the values held before and logs the first difference. False for a
    // stream already failed, a line without a known keyword, a keyword given
    // twice or a value that does not read (logged, and given in `unread`
    // when asked for), or a difference (the header then holds the new
    // values).
    bool readGridHeader(std::istream& in, bool first, UnreadField* unread = nullptr);

    // Why a grid of this header cannot be built from a file of that many
    // bytes, "" when it can: a grid needs a row and a column, a cell size
    // above 0, and a file that can hold its values (each at least a
    // character and a separator).
    std::string refusal(long long fileBytes) const;

    // A place (easting x, northing y) lies on the grid: within the corners,
    // edges included, of a grid whose cell size is above 0.
    bool contains(double x, double y) const {
        return cellsize > 0 && x >= xllcorner && x <= xmax && y >= yllcorner && y <= ymax;
    }
    // The row and column of a place on the grid; the east and north edges
    // belong to the last column and the first row.
    void placeOf(double x, double y, int& row, int& col) const {
        col = static_cast<int>((x - xllcorner) / cellsize);
        int fromBottom = static_cast<int>((y - yllcorner) / cellsize);
        if (col >= ncols) col = ncols - 1;
        if (fromBottom >= nrows) fromBottom = nrows - 1;
        row = nrows - 1 - fromBottom;
    }
};

}  // namespace tarnwick

#endif
